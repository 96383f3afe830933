#include "text/text_editor_clipboard.h"

namespace vel {

bool CopyToClipboard(TextEditor& editor, TextClipboard& clipboard) {
  TextClipboardTexts texts;
  if (!editor.CopySelection(&texts)) return false;
  return clipboard.Put(texts);
}

bool CutToClipboard(TextEditor& editor, TextClipboard& clipboard) {
  // The clipboard is filled before the text loses the selection: a refused
  // clipboard must not lose the user's text.
  TextClipboardTexts texts;
  if (!editor.CopySelection(&texts) || !clipboard.Put(texts)) return false;
  return editor.CutSelection(nullptr);
}

bool PasteFromClipboard(TextEditor& editor, TextClipboard& clipboard) {
  std::string text;
  if (clipboard.TemplateText(&text)) return editor.PasteTemplateText(text, true) != 0;
  if (clipboard.PlainText(&text)) return editor.PasteTemplateText(text, false) != 0;
  if (editor.Callbacks().beep) editor.Callbacks().beep();
  return false;
}

}  // namespace vel
