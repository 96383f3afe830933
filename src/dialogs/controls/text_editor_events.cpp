/*
 * Translates Qt key, input method and mouse events into calls on a TextEditor. Keys are tried in a
 * fixed order: caret moves, clipboard shortcuts, editing keys, select all and undo, then plain
 * characters. False tells the caller that the event was not used here. The functions keep no state
 * of their own; selection, undo and mouse tracking live in the editor.
 */
#include "dialogs/controls/text_editor_events.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>

#include "text/text_editor.h"
#include "text/text_editor_clipboard.h"

namespace vel {
namespace {

// Zero stands for "not a move key", so no move command may have that value. Control changes only
// Left and Right.
int32_t MoveCommandOf(int key, bool control) {
  switch (key) {
    case Qt::Key_Left:
      return control ? kEditPreviousWordStart : kEditCaretLeft;
    case Qt::Key_Right:
      return control ? kEditNextWordEnd : kEditCaretRight;
    case Qt::Key_Up:
      return kEditLineUp;
    case Qt::Key_Down:
      return kEditLineDown;
    case Qt::Key_Home:
      return kEditTextStart;
    case Qt::Key_End:
      return kEditTextEnd;
    default:
      return 0;
  }
}

// The false variant has priority; the true one is tried only when the first is not available.
bool ToggleUndo(TextEditor& editor) {
  if (editor.CanUndo(false)) {
    editor.SwapUndo(false);
  } else if (editor.CanUndo(true)) {
    editor.SwapUndo(true);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool EditorKeyPress(TextEditor& editor, const QKeyEvent& event, TextClipboard* clipboard) {
  const Qt::KeyboardModifiers mods = event.modifiers();
  const bool shift = (mods & Qt::ShiftModifier) != 0;
  const bool control = (mods & Qt::ControlModifier) != 0;
  const int key = event.key();
  if (const int32_t move = MoveCommandOf(key, control)) {
    editor.HandleCommand(move, shift);
    return true;
  }
  // Must come before the switch below, which would otherwise take Shift+Delete as a plain delete.
  // That is what happens when clipboard is null.
  if (clipboard != nullptr) {
    if ((control && key == Qt::Key_C) || (control && key == Qt::Key_Insert)) {
      CopyToClipboard(editor, *clipboard);
      return true;
    }
    // Control+Shift+Delete is not a cut and goes on to the delete case.
    if ((control && key == Qt::Key_X) || (shift && !control && key == Qt::Key_Delete)) {
      CutToClipboard(editor, *clipboard);
      return true;
    }
    if ((control && key == Qt::Key_V) || (shift && !control && key == Qt::Key_Insert)) {
      PasteFromClipboard(editor, *clipboard);
      return true;
    }
  }
  switch (key) {
    case Qt::Key_Backspace:
      editor.HandleCommand(kEditBackspace, shift);
      return true;
    case Qt::Key_Delete:
      editor.HandleCommand(kEditDelete, shift);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      editor.HandleCommand(kEditNewLine, shift);
      return true;
    case Qt::Key_Tab:
      editor.HandleCommand(kEditNextPlaceholder, shift);
      return true;
    // Qt reports Shift+Tab as this key, so the backward direction is passed as a fixed true.
    case Qt::Key_Backtab:
      editor.HandleCommand(kEditNextPlaceholder, true);
      return true;
    default:
      break;
  }
  if (control && key == Qt::Key_A) {
    editor.HandleCommand(kEditSelectAll, false);
    return true;
  }
  if (control && key == Qt::Key_Z) {
    // The key counts as handled even when there is nothing to undo.
    ToggleUndo(editor);
    return true;
  }
  // Shortcuts not handled above go back to the caller; Shift alone passes, as capitals need it.
  if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) return false;
  const QString text = event.text();
  // Keys such as Escape carry a control character as text and must not be inserted.
  if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7f) return false;
  const std::u16string chars = text.toStdU16String();
  // The length counts UTF-16 units, so a character outside the basic plane counts as 2.
  editor.InsertText(chars.data(), static_cast<int32_t>(chars.size()));
  return true;
}

// Only committed text is inserted; an event that carries just a composition in progress returns
// false. Unlike a key press, the result depends on what InsertText returns.
bool EditorInputMethod(TextEditor& editor, const QInputMethodEvent& event) {
  const QString commit = event.commitString();
  if (commit.isEmpty()) return false;
  const std::u16string chars = commit.toStdU16String();
  return editor.InsertText(chars.data(), static_cast<int32_t>(chars.size())) != 0;
}

// The caller supplies the position in the editor's coordinates; the event's own position is not
// used.
bool EditorMouseEvent(TextEditor& editor, const QMouseEvent& event, const QPoint& textPosition) {
  const int x = textPosition.x();
  const int y = textPosition.y();
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Double clicks are the editor's own rule (time, distance, a caret),
      // so Qt's double-click event counts as a plain press.
      if (event.button() != Qt::LeftButton) return false;
      editor.MousePress(x, y, (event.modifiers() & Qt::ShiftModifier) != 0);
      return true;
    case QEvent::MouseMove:
      // Moves matter only between a press and its release, while the editor is tracking.
      if (!editor.Tracking()) return false;
      editor.MouseMove(x, y);
      return true;
    case QEvent::MouseButtonRelease:
      // Releasing another button during a drag does not end it.
      if (event.button() != Qt::LeftButton || !editor.Tracking()) return false;
      editor.MouseRelease(x, y);
      return true;
    default:
      return false;
  }
}

}  // namespace vel
