/*
 * Joins custom transformations to the main frame: the name dialog, the list editor, the Transform
 * menu's section and its digit keys. The editor works on a copy of the command's list and writes
 * it back only on OK. Menu items and keys meet through command ids, one consecutive range from
 * kFirstCustomTransformItemId, where an item's place in the section gives its id. Whether the
 * section is enabled is kept in the workspace, so a rebuilt section gets the same state again.
 */
#include "app/wiring/custom_transform_wiring.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "app/frame/main_frame.h"
#include "app/shell/frame_access.h"
#include "commands/command_host.h"
#include "commands/transform/custom_transforms.h"
#include "dialogs/custom_tools/tool_name_dialog.h"
#include "dialogs/transform/custom_transform_editor.h"
#include "engine/services/modules.h"
#include "engine/sketch/workspace.h"
#include "view/view_updates.h"

namespace vel {
namespace {

constexpr char kKeyName[] = "velCustomTransformKeys";
// Whether the Transform menu's custom-transformation section is enabled.
struct CustomTransformSection {
  bool sectionEnabled = false;
};

// Looked up at each call and not cached, so the answer follows whichever workspace is current.
CustomTransformSection& TransformSection() {
  return CurrentWorkspace().Part<CustomTransformSection>();
}

bool RunTransformNameDialog(Sketch& /*sketch*/, std::u16string* name) {
  TransformNameDialog dialog(name, FrameWindow());
  return dialog.exec() == QDialog::Accepted;
}

// What the editor's list reports back to the command while it runs.
struct EditorCallbacks {
  // Lives on RunTransformEditor's stack and reaches the callbacks as the list's userData, so it is
  // valid only until that function returns.
  CustomTransformEditorState* state;
  Sketch* sketch;
};

// List ids start at 1 and the state's places at 0, so id 3 highlights entry 2. The view update is
// what brings the new highlight to the screen.
void OnEditorSelection(int32_t id, void* user) {
  auto* callbacks = static_cast<EditorCallbacks*>(user);
  HighlightTransformPair(callbacks->state, id - 1);
  RequestViewUpdate(callbacks->sketch, true);
}

// Returns 1 to let the name stand, 0 when it was replaced by the stored one. With three names, ids
// 1 to 3 are looked up, while 0 and 4 return 1 at once.
int32_t OnEditorRename(int32_t id, char16_t* name, void* user) {
  auto* callbacks = static_cast<EditorCallbacks*>(user);
  const auto at = static_cast<size_t>(id - 1);
  if (id < 1 || at >= callbacks->state->names.size()) return 1;
  if (ValidateTransformRename(callbacks->state, id - 1, name)) return 1;
  // Spaces only: the entry keeps the last name it took.
  UserStringList::Name kept;
  StoreUserString(&kept, QString::fromStdU16String(callbacks->state->names[at]));
  // Copies the whole fixed-size array, not just the text, so the caller's buffer must hold a full
  // UserStringList::Name.
  std::copy(kept.begin(), kept.end(), name);
  return 0;
}

// The editor works on a list whose ids are the entries' places in the
// command's state plus one; OK hands the list back in its new order.
bool RunTransformEditor(Sketch& sketch, CustomTransformEditorState* state) {
  // Copied because the state's own vector is cleared below, while the list's ids still refer to
  // places in the old order.
  const std::vector<CustomTransform*> nodes = state->nodes;
  EditorCallbacks callbacks{state, &sketch};
  UserStringList list;
  list.count = static_cast<int32_t>(state->names.size());
  list.names.resize(state->names.size());
  for (size_t i = 0; i < state->names.size(); ++i) {
    StoreUserString(&list.names[i], QString::fromStdU16String(state->names[i]));
    list.ids.push_back(static_cast<int32_t>(i + 1));
  }
  list.editable = 1;
  list.dragAllowed = 1;
  list.userData = &callbacks;
  list.selectionChanged = &OnEditorSelection;
  list.checkName = &OnEditorRename;
  CustomTransformEditor editor(&list, FrameWindow());
  // Leaving before the clears keeps the state's nodes and their order as they were on any result
  // but OK.
  if (editor.RunModal() != VelDialog::kResultOk) return false;
  state->names.clear();
  state->nodes.clear();
  // With A, B, C under ids 1, 2, 3, a list that comes back as 3, 1 rebuilds the state as C, A, and
  // B drops out.
  for (int32_t k = 0; k < list.count; ++k) {
    const auto at = static_cast<size_t>(list.ids[static_cast<size_t>(k)] - 1);
    // An id with no original entry is skipped for nodes and names alike, which keeps the two
    // vectors parallel; id 0 wraps to a huge value and is caught here too.
    if (at >= nodes.size()) continue;
    state->nodes.push_back(nodes[at]);
    state->names.push_back(UserStringText(list.names[static_cast<size_t>(k)]).toStdU16String());
  }
  return true;
}

bool IsSectionId(uint32_t id) {
  return id >= kFirstCustomTransformItemId &&
         id < kFirstCustomTransformItemId + static_cast<uint32_t>(kMaxCustomTransformItems);
}

// The search goes down through nested menus, since findChildren is recursive by default. The
// callback is a plain function pointer, so a lambda passed here cannot capture anything.
void ForEachSectionAction(MainFrame* frame, void (*fn)(QAction*)) {
  for (QAction* action : frame->menuBar()->findChildren<QAction*>()) {
    if (!action->isSeparator() && IsSectionId(action->data().toUInt())) fn(action);
  }
}

// Ctrl+1..9 run the first nine items, as their labels say; made once per
// frame.
void AddDigitKeys(MainFrame* frame) {
  // The named holder marks a frame that already has its keys. A second set would make each
  // shortcut ambiguous, and Qt then does not emit activated.
  if (frame->findChild<QObject*>(QLatin1String(kKeyName)) != nullptr) return;
  auto* holder = new QObject(frame);
  holder->setObjectName(QLatin1String(kKeyName));
  for (int digit = 1; digit <= 9; ++digit) {
    auto* key =
        new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + digit)), frame);
    key->setContext(Qt::WindowShortcut);
    // The shortcuts belong to the frame, not to the holder, so this ties them to it: when the
    // holder goes, they go too.
    QObject::connect(holder, &QObject::destroyed, key, &QObject::deleteLater);
    // Digit 1 gives the first id and digit 9 the first id plus 8, the same ids the section's items
    // carry.
    const uint32_t id = kFirstCustomTransformItemId + static_cast<uint32_t>(digit - 1);
    QObject::connect(key, &QShortcut::activated, frame,
                     [frame, id] { frame->OnUserCommand(id, CommandSource::kAccelerator); });
  }
}

}  // namespace

bool RunCustomTransformNameDialog(Sketch& sketch, std::u16string* name) {
  return RunTransformNameDialog(sketch, name);
}

bool RunCustomTransformEditor(Sketch& sketch, CustomTransformEditorState* state) {
  return RunTransformEditor(sketch, state);
}

void RebuildCustomTransformSection() {
  MainFrame* frame = MainFrame::Instance();
  if (frame == nullptr) return;
  AddDigitKeys(frame);
  // The model's items are remade before the menu bar, with the stored enabled state.
  RebuildTransformSectionItems(frame->Menus(), TransformSection().sectionEnabled);
  frame->RebuildMenuBar();
}

void SetCustomTransformSectionEnabled(bool enabled) {
  // Stored before the frame is looked for, so a state set while there is no frame still reaches
  // the next rebuild.
  TransformSection().sectionEnabled = enabled;
  MainFrame* frame = MainFrame::Instance();
  if (frame == nullptr) return;
  // The items change state in place: rebuilding the bar here could take
  // out a menu that is opening.
  ForEachSectionAction(
      frame, enabled ? +[](QAction* a) { a->setEnabled(true); }
                     : +[](QAction* a) { a->setEnabled(false); });
  // The menu model gets the same state as the live actions, so the two agree.
  MenuModel& model = frame->Menus();
  MenuHandle menu = kNoMenu;
  int32_t position = 0;
  for (size_t i = 0; i < TransformSectionNames().size(); ++i) {
    if (model.FindCommand(frame->Builder().MenuBar(),
                          kFirstCustomTransformItemId + static_cast<uint32_t>(i), &menu,
                          &position)) {
      if (MenuItem* item = model.MutableItem(menu, position)) item->enabled = enabled;
    }
  }
}

void InstallCustomTransformWiring(Modules& modules) {
  InstallCustomTransformCommands(modules);
}

}  // namespace vel
