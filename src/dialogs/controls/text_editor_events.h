#pragma once
// Qt's key, pointer and input-method events for the formatted text editor
// (text/text_editor.h): the in-place editing forwards its view's events
// here. Positions are in the editor's text coordinates (the caller takes
// the view's scroll off first).
class QKeyEvent;
class QInputMethodEvent;
class QMouseEvent;
class QPoint;

namespace vel {

class TextEditor;
class TextClipboard;

// A key press: caret moves (Shift extends, Ctrl moves by words or to the
// ends), Backspace, Delete, Enter, Tab (Shift+Tab: the previous "?"),
// Ctrl+A, Ctrl+Z (undo, again: back), the clipboard keys (Ctrl+C, Ctrl+X,
// Ctrl+V, Ctrl+Insert, Shift+Delete, Shift+Insert; without a clipboard they
// are not taken), and typed characters. True when the editor took the key.
bool EditorKeyPress(TextEditor& editor, const QKeyEvent& event, TextClipboard* clipboard);
// An input-method commit (Chinese input and the like) is typed as text;
// the preedit string stays with the input method. True when text went in.
bool EditorInputMethod(TextEditor& editor, const QInputMethodEvent& event);
// Left-button presses, moves and releases drive mouse selection (Shift on
// a press extends). True when the editor took the event.
bool EditorMouseEvent(TextEditor& editor, const QMouseEvent& event, const QPoint& textPosition);

}  // namespace vel
