/*
 * Reveals the objects the user hid, switches tracing, moves the selection to parents or children,
 * and erases traces. The commands that change objects or the selection first gather their targets
 * in a vector and then act, so no walk runs over a list that is being changed. Revealing and
 * moving to relatives both replace the old selection, and ShownAndDefined decides which objects
 * may enter the new one. The erase command works through the sketch's pending redraw area, which
 * also decides whether its menu item is enabled.
 */
#include "commands/display/selection_commands.h"

#include <vector>

#include "commands/command_table.h"
#include "commands/selection_census.h"
#include "engine/base/object_class.h"
#include "engine/base/refresh_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/paint/flash.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

// The shown objects come out of the highlight.
constexpr int32_t kFlashAppearing = 3;
// "擦除追踪踪迹(&E)" in StringList::CommandText.
constexpr uint16_t kTextEraseTraces = 157;
constexpr int32_t kSelectChildren = 1;

// Links the objects through nextInChain; the first, or null.
GObj* LinkChain(const std::vector<GObj*>& objects) {
  // Each link is rewritten and the last becomes kNoObject, so a value left from an earlier chain
  // cannot lengthen this one. For A, B and C, A leads to B, B to C, and C ends the chain.
  for (size_t i = 0; i < objects.size(); ++i) {
    objects[i]->nextInChain = i + 1 < objects.size() ? objects[i + 1]->self : kNoObject;
  }
  return objects.empty() ? nullptr : objects.front();
}

// The class answers for the particular object, so two objects of one class may differ; a class
// without GetStyleAttributes is not traceable.
bool Traceable(const Sketch& sketch, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  return cls != nullptr && cls->GetStyleAttributes != nullptr &&
         (cls->GetStyleAttributes(sketch, obj) & kStyleAttrTrace) != 0;
}

bool ShownAndDefined(const GObj* obj) {
  return obj != nullptr && obj->defined != 0 && obj->hidden == kShown;
}

// The shown, defined objects the object is made from or that are made
// from it, each once.
std::vector<GObj*> Relatives(const Sketch& sketch, const GObj* obj, bool children) {
  std::vector<GObj*> found;
  auto add = [&](GObj* other) {
    if (other == obj || !ShownAndDefined(other)) return;
    for (const GObj* seen : found)
      if (seen == other) return;
    found.push_back(other);
  };
  if (children) {
    uint32_t count = 0;
    // The call is made for the count it writes; the returned data is only tested for null, and the
    // entries are read one by one below.
    if (obj->dependents != 0 && sketch.heap.GetBlockData(obj->dependents, &count) != nullptr) {
      for (uint32_t i = 0; i < count; ++i) {
        add(sketch.At(static_cast<ObjRef>(
            sketch.heap.GetPointerAt(obj->dependents, static_cast<int32_t>(i)))));
      }
    }
  } else {
    const int32_t count = ParentCount(sketch, obj);
    for (int32_t i = 0; i < count; ++i) add(ParentAt(sketch, obj, i));
  }
  return found;
}

}  // namespace

void ShowAllHiddenCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  std::vector<GObj*> hidden;
  // The list is bounded by the object table; a damaged link cannot loop.
  size_t steps = sketch->objects.size();
  for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr && steps-- > 0;
       obj = sketch->At(obj->next)) {
    if (obj->hidden == kHiddenByUser) hidden.push_back(obj);
  }
  if (hidden.empty()) return;
  // The old selection goes first, so that only revealed objects are selected at the end.
  ClearSelection(*sketch);
  for (GObj* obj : hidden) GObj::SetHiddenState(*sketch, obj, kShown, false);
  FlashObjects(*sketch, kFlashAppearing, LinkChain(hidden), 0);
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(UndoKind::Shown);
  // Already shown: the step is recorded as done. The flash may have used
  // the chain links, so they are laid again.
  RecordObjectChainUndo(*sketch, descriptor, false, LinkChain(hidden));
  // Being shown does not make an object defined: an undefined one is revealed and recorded for
  // undo, but not selected.
  for (GObj* obj : hidden) {
    if (ShownAndDefined(obj)) SelectObject(*sketch, obj);
  }
}

void ToggleTraceCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  std::vector<GObj*> traceable;
  bool allTraced = true;
  for (GObj* obj : SelectedObjects(*sketch)) {
    if (!Traceable(*sketch, obj)) continue;
    traceable.push_back(obj);
    if (obj->traced == 0) allTraced = false;
  }
  if (traceable.empty()) return;
  for (GObj* obj : traceable) {
    // All objects get the same value, whatever each had before. With two traced and one not, the
    // first run leaves all three traced and the second clears all three.
    obj->traced = allTraced ? 0 : 1;
    if (!allTraced) InvalidateObject(*sketch, obj);
  }
  DocumentSvc().MarkSketchModified(sketch);
  CommandSvc().MarkCommandClassDirty(RefreshClass::Selection);
}

void SelectRelativesCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  const bool children = argument == kSelectChildren;
  std::vector<GObj*> next;
  // Keeps the first occurrence, so two segments built on one point add that point once. This also
  // covers an object that stays for lack of relatives and is itself a relative of another.
  auto add = [&next](GObj* obj) {
    for (const GObj* seen : next)
      if (seen == obj) return;
    next.push_back(obj);
  };
  for (GObj* obj : SelectedObjects(*sketch)) {
    const std::vector<GObj*> relatives = Relatives(*sketch, obj, children);
    if (relatives.empty()) {
      add(obj);
    } else {
      for (GObj* relative : relatives) add(relative);
    }
  }
  // Cleared only now, because the loop above reads the old selection to find the new one.
  ClearSelection(*sketch);
  for (GObj* obj : next) SelectObject(*sketch, obj);
}

void EraseTracesCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  // The views drop their trace buffers and repaint what the traces covered.
  FlushPendingRedraw(sketch);
  ViewSvc().RequestViewUpdate(sketch, 0);
  CommandSvc().MarkCommandClassDirty(RefreshClass::Traces);
}

int32_t EraseTracesCommandState(Sketch* sketch, int32_t /*row*/, uint16_t /*parameter*/,
                                CommandState* out) {
  // Filled in before the sketch is tested, so a null sketch still gets a complete, though
  // disabled, item.
  out->text = kTextEraseTraces;
  out->kind = 0;
  out->action = CommandAction::EraseTraces;
  out->argument = 0;
  return sketch != nullptr && !sketch->pendingRedraw.IsEmpty() ? 1 : 0;
}

void InstallSelectionCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::ShowAllHidden, &ShowAllHiddenCommand);
  InstallCommandAction(modules, CommandAction::ToggleTrace, &ToggleTraceCommand);
  InstallCommandAction(modules, CommandAction::SelectRelatives, &SelectRelativesCommand);
  InstallCommandAction(modules, CommandAction::EraseTraces, &EraseTracesCommand);
  InstallCommandStateHandler(modules, StateHandler::EraseTraces, &EraseTracesCommandState);
}

}  // namespace vel
