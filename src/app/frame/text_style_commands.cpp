/*
 * Runs style and font commands on the current text of a sketch and shows that text's style in the
 * menu items. A command id is first turned into a partial style, which is applied; then the hover
 * is replayed and a view update requested. The keyboard shortcuts do none of this themselves: they
 * hand a command id to the function they were installed with.
 */
#include "app/frame/text_style_commands.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>

#include "commands/command_rows.h"
#include "commands/display/font_menu.h"
#include "commands/display/text_style_menu.h"
#include "engine/base/text_style.h"
#include "interaction/pointer_state.h"
#include "text/font_table.h"
#include "text/in_place_edit.h"
#include "view/sketch_view.h"
#include "view/view_updates.h"

namespace vel {
namespace {

constexpr char kDocumentKeysName[] = "DocumentKeys";

void AfterTextChange(Sketch* sketch, SketchView* view) {
  ReplayHover(view);
  RequestViewUpdate(sketch, true);
}

// Walks submenus recursively; a null style means there is no current text. Items that are not text
// style commands keep their state, apart from the dialog item, which is enabled by whether a style
// exists.
void UpdateItems(const QList<QAction*>& actions, const TextStyle* current) {
  for (QAction* action : actions) {
    if (QMenu* sub = action->menu()) {
      UpdateItems(sub->actions(), current);
      continue;
    }
    const uint32_t id = action->data().toUInt();
    // The dialog needs a text to style.
    if (id == kTextStyleDialogCommand) action->setEnabled(current != nullptr);
    if (!IsTextStyleCommand(id)) continue;
    const TextItemState state = TextStyleItemState(id, current);
    action->setEnabled(state.enabled);
    action->setCheckable(true);
    action->setChecked(state.checked);
  }
}

}  // namespace

bool RunTextStyleCommand(Sketch* sketch, uint32_t id, SketchView* view) {
  if (!IsTextStyleCommand(id)) return false;
  // The style read must include a selection changed since the last refresh.
  FlushCommandRefresh();
  TextStyle current;
  if (!GetCurrentTextStyle(sketch, &current)) return false;
  // A size step travels beside the change rather than inside it, and stays 0 unless the command
  // sets one.
  TextStyle change;
  int32_t sizeStep = 0;
  if (!TextStyleCommandChange(id, current, &change, &sizeStep)) return false;
  ApplyTextStyle(sketch, change, false, sizeStep);
  AfterTextChange(sketch, view);
  return true;
}

bool RunFontFaceCommand(Sketch* sketch, uint32_t id, SketchView* view) {
  const int32_t entry = FontEntryOfCommand(id);
  if (entry < 1) return false;
  TextStyle change;
  // The style holds a font one above its entry number, so entry 1 is stored as 2.
  change.font = static_cast<int16_t>(entry + 1);
  ApplyTextStyle(sketch, change, false);
  MarkFontRecentlyUsed(entry);
  AfterTextChange(sketch, view);
  return true;
}

void UpdateTextMenuItems(QMenu* menu, Sketch* sketch) {
  if (menu == nullptr) return;
  TextStyle current;
  const bool known = GetCurrentTextStyle(sketch, &current);
  UpdateItems(menu->actions(), known ? &current : nullptr);
}

void ReplayHover(SketchView* view) {
  if (view == nullptr) return;
  // Done before the visibility test, so a hidden view drops its remembered position too.
  PointerMachineOf(view->ViewWorkspace()).ForgetPointerPosition();
  if (!view->isVisible()) return;
  QWidget* client = view->viewport();
  const QPoint at = client->mapFromGlobal(QCursor::pos());
  if (!client->rect().contains(at)) return;
  QMouseEvent move(QEvent::MouseMove, at, QCursor::pos(), Qt::NoButton,
                   QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
  // Delivered synchronously, which is why the event can live on the stack.
  QApplication::sendEvent(client, &move);
}

void InstallDocumentKeys(QWidget* window, const std::function<void(uint32_t)>& run) {
  // The named holder marks a window that has its keys. A second set would make each key ambiguous,
  // and Qt then does not emit activated for it.
  if (window == nullptr || window->findChild<QObject*>(QLatin1String(kDocumentKeysName)) != nullptr)
    return;
  auto* holder = new QObject(window);
  holder->setObjectName(QLatin1String(kDocumentKeysName));
  struct Key {
    QKeyCombination keys;
    uint32_t id;
  };
  const Key keys[] = {
      {Qt::CTRL | Qt::Key_B, kTextBoldCommand},
      {Qt::CTRL | Qt::Key_I, kTextItalicCommand},
      {Qt::CTRL | Qt::Key_U, kTextUnderlineCommand},
      {Qt::ALT | Qt::Key_Comma, kTextSmallerCommand},
      {Qt::ALT | Qt::Key_Less, kTextSmallerCommand},
      {Qt::ALT | Qt::Key_Period, kTextLargerCommand},
      {Qt::ALT | Qt::Key_Greater, kTextLargerCommand},
      {Qt::CTRL | Qt::Key_Backslash, kStopAllMotionsCommand},
  };
  for (const Key& key : keys) {
    auto* shortcut = new QShortcut(QKeySequence(key.keys), window);
    // The shortcuts are children of the window, not of the holder, so this ties their life to the
    // holder as well.
    QObject::connect(holder, &QObject::destroyed, shortcut, &QObject::deleteLater);
    shortcut->setContext(Qt::WindowShortcut);
    const uint32_t id = key.id;
    QObject::connect(shortcut, &QShortcut::activated, holder, [run, id] { run(id); });
  }
}

}  // namespace vel
