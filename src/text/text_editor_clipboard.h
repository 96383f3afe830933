#pragma once
// The clipboard as the text editor's Copy, Cut and Paste see it: the three
// texts of a copy go out together; a paste takes the formatted template
// text when the clipboard holds one, else plain text. The window system's
// clipboard stands behind TextClipboard (dialogs/controls/text_clipboard_qt.h);
// tests use a fake.
#include <string>

#include "text/text_editor.h"

namespace vel {

class TextClipboard {
 public:
  virtual ~TextClipboard() = default;
  // Replaces the clipboard's content; false when the clipboard refused.
  virtual bool Put(const TextClipboardTexts& texts) = 0;
  // UTF-8 template text, when the clipboard holds the private format.
  virtual bool TemplateText(std::string* utf8) = 0;
  // UTF-8 plain text, when the clipboard holds text.
  virtual bool PlainText(std::string* utf8) = 0;
};

// False (the editor beeps) when there is no selection or nothing went out.
bool CopyToClipboard(TextEditor& editor, TextClipboard& clipboard);
bool CutToClipboard(TextEditor& editor, TextClipboard& clipboard);
// False (the editor beeps) when the clipboard holds no text or nothing
// could be inserted.
bool PasteFromClipboard(TextEditor& editor, TextClipboard& clipboard);

}  // namespace vel
