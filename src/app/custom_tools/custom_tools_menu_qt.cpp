/*
 * Turns the custom tools' menu model into Qt menus and carries the chosen item back to the shell.
 * A menu is built in two steps, first a ToolMenu from the open documents and the tool folder, then
 * actions holding the model's ids. The id picked goes with that same model to RunToolMenuChoice,
 * which acts through ShellToolMenuActions. The import menu of Document Options takes the same path
 * with a target document and no toolbox. InstallCustomToolsShell hands the import functions and
 * the New Tool shell to the program's modules.
 */
#include "app/custom_tools/custom_tools_menu_qt.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <utility>

#include "app/custom_tools/script_view_toggle.h"
#include "app/custom_tools/tool_folder_wiring.h"
#include "app/custom_tools/tool_naming.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/documents/document_options.h"
#include "app/shell/frame_access.h"
#include "app/shell/live_sketch.h"
#include "app/shell/open_documents.h"
#include "app/shell/tool_commands.h"
#include "commands/command_rows.h"
#include "commands/menu_item_text.h"
#include "custom_tools/new_tool_command.h"
#include "custom_tools/tool_application.h"
#include "custom_tools/tool_folder.h"
#include "document/engine_document.h"
#include "document/tool_import.h"
#include "engine/base/refresh_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"
#include "view/view_updates.h"

namespace vel {
namespace {

// Recurses into submenus. Separators and submenu titles get no id, so neither can be taken for a
// chosen tool.
void AddToolItems(QMenu* menu, const std::vector<ToolMenuItem>& items) {
  for (const ToolMenuItem& item : items) {
    // QMenu reads an ampersand as a mnemonic mark, so text flagged literal is escaped first; other
    // text is passed on with its marks.
    const QString text =
        QString::fromStdU16String(item.literal ? EscapeMenuText(item.text) : item.text);
    if (item.type == kToolMenuSeparator) {
      menu->addSeparator();
    } else if (!item.submenu.empty()) {
      QMenu* sub = menu->addMenu(text);
      AddToolItems(sub, item.submenu);
    } else {
      QAction* action = menu->addAction(text);
      action->setData(item.id);
      // An item of another type than kToolMenuItem stays visible but greyed, whatever its enabled
      // flag says.
      action->setEnabled(item.type == kToolMenuItem && item.enabled);
      if (item.checked) {
        action->setCheckable(true);
        action->setChecked(true);
      }
    }
  }
}

ToolList* ToolsOf(VelAppDoc* document) {
  if (document == nullptr || document->Engine() == nullptr) return nullptr;
  return document->Engine()->tools;
}

// Runs fn on the active sketch (nothing without one), then updates its
// views unless fn closed it. The sketch is also current for the while: the
// tool's steps and a new tool's script still reach the engine through it.
template <typename Fn>
auto InActiveSketch(Fn fn, decltype(fn(std::declval<Sketch&>())) otherwise) {
  // The fallback is typed as fn's own result, so a caller without a sketch gets an answer of the
  // same kind: ApplyTool gets kMessageSilentCancel, the selection test gets 0.
  Sketch* sketch = ActiveSketch();
  if (sketch == nullptr) return otherwise;
  const LiveSketch live(sketch);
  auto result = fn(*sketch);
  // Asks live, not the local pointer, which dangles once fn has closed the sketch.
  RequestViewUpdate(live.Get(), false);
  return result;
}

class ShellToolMenuActions : public ToolMenuActions {
 public:
  // machine: that of the workspace whose toolbox takes the tools chosen
  // (null for an import, which chooses none); target: the document an
  // import goes into (null: the active one).
  explicit ShellToolMenuActions(PointerStateMachine* machine, SketchDocument* target = nullptr)
      : machine_(machine), target_(target) {}

  bool SelectTool(ToolList* list, int32_t index) override {
    // The custom-tool button's entry first, then the tool on it.
    int32_t item = 0;
    int32_t entry = 0;
    if (machine_ == nullptr) return false;
    if (FindToolButton(kToolCustomButton, &item, &entry)) {
      SelectToolboxEntryIfChanged(*machine_, item, entry);
    }
    return SelectCustomTool(list, index);
  }
  void SelectDefaultTool() override {
    if (machine_ != nullptr) vel::SelectDefaultTool(*machine_);
  }
  int32_t ApplyTool(Sketch* tool) override {
    return InActiveSketch(
        [tool](Sketch& sketch) { return ApplyToolToSelection(sketch, tool, nullptr); },
        static_cast<int32_t>(kMessageSilentCancel));
  }
  void NewTool() override {
    InActiveSketch([](Sketch& sketch) { return NewToolCommand(sketch); }, 0);
  }
  void ChooseToolFolder() override { ChooseToolFolderCommand(FrameWindow()); }
  void IgnoreToolFolder() override { IgnoreToolFolderCommand(); }
  void ToolOptions() override {
    // Document Options opened on the active document's tools.
    if (const std::function<void()> run =
            ProgramModules().Hooks<ToolOptionsRunnerHook>().Get().run) {
      run();
    } else {
      ShowDocumentOptions(false, ActiveSketchDocument());
    }
  }
  bool ScriptViewShown() override { return vel::ScriptViewShown(); }
  void ShowScriptView(bool show) override { SetScriptViewShown(show); }
  int32_t ImportTool(Sketch* tool) override {
    SketchDocument* target = target_ != nullptr ? target_ : ActiveSketchDocument();
    const Status status = ImportToolIntoDocument(target, tool);
    // The document class is marked dirty after a success alone; the status goes back to the caller
    // in both cases.
    if (!IsFailure(status)) MarkCommandClassDirty(RefreshClass::Document);
    return status;
  }
  void ShowMessage(int32_t code) override { ShowEngineMessage(code, 0); }

 private:
  PointerStateMachine* machine_ = nullptr;
  SketchDocument* target_ = nullptr;
};

// Gives the address of the engine document's field, not the list in it, so a document whose list
// is still null has a slot where a caller can put one.
ToolList** ActiveDocumentToolListSlot() {
  FrameAccess* frame = FrameAccess::Instance();
  VelAppDoc* document = frame != nullptr ? frame->ActiveDocument() : nullptr;
  if (document == nullptr || document->Engine() == nullptr) return nullptr;
  return &document->Engine()->tools;
}

bool ToolboxTakesTool(PointerStateMachine& machine, Sketch* tool) {
  return SelectCustomToolMode(machine, tool);
}

void DirtyCommandClass(RefreshClass refreshClass) {
  MarkCommandClassDirty(refreshClass);
}

}  // namespace

// With a parent the menu belongs to it; with none the caller must delete it.
QMenu* BuildToolMenuWidget(const ToolMenu& model, QWidget* parent) {
  auto* menu = new QMenu(parent);
  AddToolItems(menu, model.items);
  return menu;
}

void AddToolMenuItems(QMenu* menu, const ToolMenu& model) {
  AddToolItems(menu, model.items);
}

ToolMenu BuildImportToolMenu(const SketchDocument* target) {
  ToolMenuContext context;
  // The target's own list goes in as the active one and the loop below leaves the target out, so
  // its tools are not listed twice.
  context.active = target != nullptr ? target->tools : nullptr;
  FrameAccess* frame = FrameAccess::Instance();
  if (frame != nullptr && frame->Documents() != nullptr) {
    for (VelAppDoc* document : frame->Documents()->Documents()) {
      if (document == nullptr || document->Engine() == target) continue;
      context.others.push_back(
          OtherDocumentTools{document->Title().toStdU16String(), ToolsOf(document)});
    }
  }
  for (const ToolFolderDocument& document : ToolFolderDocuments())
    context.folder.push_back(OtherDocumentTools{document.title, document.list});
  return BuildCustomToolsMenu(kToolMenuImport, context);
}

bool RunImportToolChoice(const ToolMenu& model, uint32_t id, SketchDocument* target) {
  // Ids have meaning within the model they came from, so a model of another mode is turned away.
  // The null machine below is enough, since an import selects no tool.
  if (model.mode != kToolMenuImport || target == nullptr) return false;
  ShellToolMenuActions actions(nullptr, target);
  return RunToolMenuChoice(model, id, false, actions);
}

ToolMenu BuildToolMenuForShell(int32_t mode, bool shift) {
  ToolMenuContext context;
  context.shift = shift;
  FrameAccess* frame = FrameAccess::Instance();
  VelAppDoc* active = frame != nullptr ? frame->ActiveDocument() : nullptr;
  context.active = ToolsOf(active);
  Sketch* sketch = ActiveSketch();
  context.hasActiveSketch = sketch != nullptr;
  context.hasSelection = sketch != nullptr && sketch->selectionHead != kNoObject;
  context.scriptViewShown = ScriptViewShown();
  if (frame != nullptr && frame->Documents() != nullptr) {
    for (VelAppDoc* document : frame->Documents()->Documents()) {
      if (document == active) continue;
      context.others.push_back(
          OtherDocumentTools{document->Title().toStdU16String(), ToolsOf(document)});
    }
  }
  for (const ToolFolderDocument& document : ToolFolderDocuments())
    context.folder.push_back(OtherDocumentTools{document.title, document.list});
  // Tests one tool against the current selection. A result above 0 counts as a fit, so the 0 given
  // without a sketch means no; the details left in match are not used.
  context.fitsSelection = [](Sketch* tool) {
    ToolMatch match;
    return InActiveSketch([&](Sketch& sketch) { return MatchSelection(sketch, tool, &match); }, 0) >
           0;
  };
  return BuildCustomToolsMenu(mode, context);
}

bool ShowCustomToolsMenu(PointerStateMachine& machine, QWidget* owner, QPoint at,
                         Qt::KeyboardModifiers modifiers) {
  // Alt as the menu opens fixes the mode for the whole model; it is not read again at the choice.
  const int32_t mode = (modifiers & Qt::AltModifier) != 0 ? kToolMenuApplyNow : kToolMenuButton;
  const ToolMenu model = BuildToolMenuForShell(mode, (modifiers & Qt::ShiftModifier) != 0);
  // The owner can be destroyed while the menu is open and takes its child with it, so the pointer
  // is tracked and tested before deleteLater.
  QPointer<QMenu> menu = BuildToolMenuWidget(model, owner);
  const ToolMenuPicker pick = ProgramModules().Hooks<ToolMenuPickerHook>().Get().pick;
  QAction* chosen = pick ? pick(menu) : menu->exec(at);
  // A dismissed menu gives no action and an action without data gives 0; both mean that nothing
  // was chosen.
  const uint32_t id = chosen != nullptr ? chosen->data().toUInt() : 0;
  if (menu) menu->deleteLater();
  if (id == 0) return false;
  // Shift is read as the choice is made, not as the menu opened.
  const bool shift = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0 ||
                     (modifiers & Qt::ShiftModifier) != 0;
  ShellToolMenuActions actions(&machine);
  return RunToolMenuChoice(model, id, shift, actions);
}

namespace {

// Builds the whole import model to ask one question, so the answer follows the same rules as the
// menu that CopyToolFromMenu shows.
bool ImportOffersTools(const SketchDocument* target) {
  return !BuildImportToolMenu(target).entries.empty();
}

bool CopyToolFromMenu(QMenu* menu, QPoint at, SketchDocument* target) {
  const ToolMenu model = BuildImportToolMenu(target);
  AddToolMenuItems(menu, model);
  const ToolMenuPicker pick = ProgramModules().Hooks<ToolMenuPickerHook>().Get().pick;
  QAction* chosen = pick ? pick(menu) : menu->exec(at);
  const uint32_t id = chosen != nullptr ? chosen->data().toUInt() : 0;
  if (id == 0) return false;
  // Success is judged by the list growing, not by the choice having run: 3 tools before and 4
  // after is a copy, 3 and 3 is none. A missing list counts as 0, so the first tool a document
  // receives counts too.
  const int32_t before = target != nullptr && target->tools != nullptr ? target->tools->Count() : 0;
  RunImportToolChoice(model, id, target);
  return target != nullptr && target->tools != nullptr && target->tools->Count() > before;
}

// The name dialogs, the toolbox, the active document's list and the menus'
// state for the New Tool command.
class AppNewToolShell final : public NewToolShell {
 public:
  // TakeTool dereferences this, so it has to be set before the shell is installed.
  PointerStateMachine* machine = nullptr;  // that of the workspace installed for
  bool AskName(ToolList* list, std::u16string* name) override {
    return NewToolNameWithDialogs(list, name);
  }
  bool TakeTool(Sketch* tool) override { return ToolboxTakesTool(*machine, tool); }
  ToolList** ToolListSlot() override { return ActiveDocumentToolListSlot(); }
  void MarkClassDirty(RefreshClass refreshClass) override { DirtyCommandClass(refreshClass); }
};

}  // namespace

void InstallCustomToolsShell(Modules& modules, Workspace& workspace) {
  modules.Hooks<ToolImportHook>().Install(ToolImportHook{&ImportOffersTools, &CopyToolFromMenu});
  // Static, since the service is handed its address and uses it after this call. A second install
  // reuses the object, so TakeTool then goes to the newer workspace's toolbox.
  static AppNewToolShell shell;
  shell.machine = &PointerMachineOf(workspace);
  modules.Service<NewToolShell>().Install(&shell);
}

}  // namespace vel
