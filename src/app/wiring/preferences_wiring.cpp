/*
 * Runs the preference sheet over a copy of the application's record and, on OK, carries the result
 * to the application, the sketch or both. RunPreferences fills a context, lets the dialog edit it,
 * has the pages stored, and then compares the working copy with the live record before assigning
 * it. ApplyPreferencesToSketch does the sketch's share and likewise works from the difference
 * between old and new values. Differences must be taken before the old record is overwritten, and
 * the engine is refreshed only afterwards. Installation connects the sheet runner, the colour
 * set-up of new views and the menu command.
 */
#include "app/wiring/preferences_wiring.h"

#include <cstring>

#include "app/documents/view_setup_hook.h"
#include "app/frame/font_dialog.h"
#include "app/shell/modal_dialogs.h"
#include "app/shell/open_documents.h"
#include "app/wiring/sketch_color_scheme.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "custom_tools/tool_folder.h"
#include "dialogs/preferences/preference_pages.h"
#include "dialogs/preferences/preference_sheet.h"
#include "document/document_environment.h"
#include "document/document_services_impl.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "interaction/construction_tools.h"
#include "render/gl_back_buffer.h"
#include "text/labels.h"
#include "text/text_colors.h"
#include "text/text_node.h"
#include "view/sketch_view.h"
#include "view/view_updates.h"

namespace vel {
namespace {

constexpr int32_t kPreferencesHelpTopic = 24;
constexpr int32_t kResolutionAfterRestartMessage = 139;
// The colours of the per-sketch block that the Colour page edits.
constexpr int32_t kEditedColors = 9;

// The label of every object built and measured again (italics changed).
void RelabelAll(Sketch* sketch) {
  for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
    ShortRect rect;
    // The label's area is marked dirty before and after the rebuild, because the new text can take
    // up a different rectangle and the old one must be erased too.
    if (LabelSvc().GetLabelRect(sketch, obj, &rect)) AddDirtyRect(*sketch, rect);
    if (obj->label.node != nullptr) FreeTextNode(obj->label.node);
    // Cleared straight after the free, so that EnsureLabelNode does not find a dangling node.
    obj->label.node = nullptr;
    obj->labelWidth = -1;
    EnsureLabelNode(sketch, obj);
    LabelSvc().RefreshLabel(sketch, obj);
    if (LabelSvc().GetLabelRect(sketch, obj, &rect)) AddDirtyRect(*sketch, rect);
    MarkPaintChange(*sketch, obj->self);
  }
}

// The engine reads the application record through the document services.
void RefreshEnginePreferences() {
  // When the installed document services are of another kind the cast gives null and there is
  // nothing to refresh.
  if (auto* services = dynamic_cast<PreferenceServices*>(&DocumentSvc())) services->Refresh();
}

// Every open document's sketch recomputed and all its views repainted now.
void RecomputeAndRepaint(Sketch* sketch, void*) {
  if (sketch == nullptr) return;
  RecomputeAll(*sketch);
  AddDirtyRect(*sketch, nullptr);
  RequestViewUpdate(sketch, true);
}

// A new view shows its sketch's own background and selection colours; the
// set-up it wraps (the drop target) runs first.
ViewSetupHook g_wrappedViewSetUp = nullptr;
void SetUpViewColors(SketchView* view) {
  if (g_wrappedViewSetUp != nullptr) g_wrappedViewSetUp(view);
  if (view == nullptr || view->ViewSketch() == nullptr) return;
  SketchColorSet colors;
  GetSketchColorScheme(view->ViewSketch(), &colors);
  view->SetSurfaceColors(colors);
}

bool RunSheet(void* context, bool advanced, int32_t helpTopic) {
  return RunPreferenceSheet(static_cast<PreferenceSheetContext*>(context), advanced, helpTopic,
                            ProgramFontDialogShell());
}

}  // namespace

void ApplyPreferencesToSketch(Sketch* sketch, const DocumentPreferences& next) {
  if (sketch == nullptr) return;
  // A copy, taken before the page's block is overwritten below; the comparisons need the old
  // values.
  const DocumentPreferences old = SketchPreferences(sketch);
  // True only on the step from off to on: 0 to 5 starts the timers, 5 to 10 does not.
  const bool fadingOn = old.fadeTime <= 0 && next.fadeTime > 0;
  const bool italicsChanged = (old.italicLabels != 0) != (next.italicLabels != 0);
  bool colorChanged[kEditedColors] = {};
  for (int32_t i = 0; i < kEditedColors; ++i) {
    const auto at = static_cast<size_t>(i);
    // Only the low 24 bits count. 0xFF102030 against 0x00102030 differs by 0xFF000000, which the
    // mask turns into 0, so the colour is taken as unchanged.
    colorChanged[i] = ((old.colors[at] ^ next.colors[at]) & 0xFFFFFF) != 0;
  }
  // A sketch without a page keeps no block of its own, but its defaults are still updated by the
  // next call.
  if (sketch->page != nullptr) sketch->page->preferences = next;
  ApplyToSketchDefaults(next, &sketch->defaults);
  for (int32_t i = 0; i < kEditedColors; ++i) {
    if (!colorChanged[i]) continue;
    // The selection and background colours are the view's own; the others
    // show as the sketch is drawn again.
    if (!ApplySketchColorScheme(sketch, i)) AddDirtyRect(*sketch, nullptr);
  }
  if (italicsChanged) RelabelAll(sketch);
  RecomputeAll(*sketch);
  if (fadingOn) {
    // The timers start in all open documents, not just in the sketch whose preferences changed.
    ForEachOpenDocumentSketch(
        [](Sketch* open, void*) {
          if (open != nullptr) SketchStartFrameTimer(open);  // a running timer stays
        },
        nullptr);
  }
  if (sketch->page != nullptr && sketch->page->document != nullptr) {
    SketchDocument::SetModified(sketch->page->document, 1);
  }
  // The command state is refreshed only for the active sketch.
  if (ActiveSketch() == sketch) MarkCommandClassDirty(RefreshClass::Document);
  RequestViewUpdate(sketch, false);
}

void RunPreferences(Sketch* sketch, bool advanced) {
  PreferenceSheetContext context;
  Preferences& app = AppPreferences();
  // The sheet edits this copy, so Cancel leaves the application's record as it was.
  context.working = app;
  if (sketch != nullptr) {
    // With a sketch open, the per-sketch block shown is the sketch's own, not the application's
    // default for new sketches.
    context.working.doc = SketchPreferences(sketch);
    context.scope = kApplyToSketch;
    context.scopeAvailable = true;
  } else {
    context.scope = kApplyToNewSketches;
    context.scopeAvailable = false;
  }
  const int32_t desktop = DocumentEnv().DesktopPixelsPerInch();
  // 96 stands in when the desktop reports no usable resolution.
  context.screenResolution = desktop > 0 ? desktop : 96;
  PreparePreferencePages(&context, advanced);
  const bool ok = RunModalDialog(
      nullptr, nullptr, advanced ? DialogKind::AdvancedPreferences : DialogKind::Preferences,
      &context, kPreferencesHelpTopic);
  SetRememberedPreferencePage(context.currentPage);
  // This runs after Cancel as well: the pages are then freed without being stored. They are
  // handled from the last to the first.
  for (int32_t page = kPreferencePageCount - 1; page >= 0; --page) {
    LoadStorePreferencePage(&context, page, ok ? kPageStore : kPageFree);
  }
  if (ok) {
    const Preferences& working = context.working;
    // Both comparisons must come before the switch, which may overwrite the application's values
    // they read.
    const bool folderChanged =
        std::strncmp(working.toolFolder.data(), app.toolFolder.data(), app.toolFolder.size()) != 0;
    const bool accelerationChanged = working.graphicsAcceleration != app.graphicsAcceleration;
    switch (context.scope) {
      case kApplyToSketch:
        if (advanced) {
          // The advanced sheet's program-wide settings are taken over, but the working copy's
          // per-sketch block belongs to the sketch. The application's own block is put back, so
          // new sketches keep their defaults.
          const DocumentPreferences kept = app.doc;
          app = working;
          app.doc = kept;
        } else {
          // Only the Tools page's settings go to the application.
          app.selectability = working.selectability;
          app.doubleClickDeselects = working.doubleClickDeselects;
          app.showNewPolygonBoundary = working.showNewPolygonBoundary;
          app.infoObjectKind = working.infoObjectKind;
          app.markerInk = working.markerInk;
          app.markerWidth = working.markerWidth;
          app.polygonOpacity = working.polygonOpacity;
        }
        break;
      default:
        // In the other scopes the whole record is taken, the per-sketch block included, which then
        // serves new sketches.
        app = working;
        break;
    }
    // Must follow the assignments above, since the engine reads the application's record.
    RefreshEnginePreferences();
    if (context.scope != kApplyToNewSketches) ApplyPreferencesToSketch(sketch, working.doc);
    if (context.resolutionChanged) ShowEngineMessage(kResolutionAfterRestartMessage, 0);
    if (folderChanged) {
      ResetToolState(true, true, false, false);
      FreeToolFolderLists(ProgramModules());
      ScheduleToolFolderScan(ProgramModules(), false);
    }
    if (accelerationChanged) {
      SetAccelerationPreference(app.graphicsAcceleration);
      ForEachOpenDocumentSketch(&RecomputeAndRepaint, nullptr);
    }
  }
  // Comes last, as the code above still reads the context and its working copy.
  FreePreferencePages(&context);
}

void InstallPreferencesCommand(Modules& modules) {
  modules.Hooks<PreferenceSheetRunnerHook>().Install({&RunSheet});
  // Replace hands back the set-up installed before, which SetUpViewColors calls first. Install
  // once only: a second time it would wrap itself and recurse without end.
  g_wrappedViewSetUp =
      modules.Hooks<ViewSetupHooks>().Replace(&ViewSetupHooks::setUp, &SetUpViewColors);
  InstallCommandAction(
      modules, CommandAction::OpenPreferences,
      [](Sketch* sketch, int32_t argument) { RunPreferences(sketch, argument == 1); });
}

}  // namespace vel
