#pragma once
// The formatted text editor's clipboard on QClipboard: the template text
// and the plain text with long symbol names under private MIME types, the
// plain text as ordinary text for other programs.
#include "text/text_editor_clipboard.h"

class QClipboard;

namespace vel {

inline constexpr char kTextTemplateMimeType[] = "application/x-velora-text-template";
inline constexpr char kTextLongNamesMimeType[] = "application/x-velora-text-long-names";

class QtTextClipboard : public TextClipboard {
 public:
  // Null: the application's clipboard.
  explicit QtTextClipboard(QClipboard* clipboard = nullptr);
  bool Put(const TextClipboardTexts& texts) override;
  bool TemplateText(std::string* utf8) override;
  bool PlainText(std::string* utf8) override;

 private:
  QClipboard* Board() const;
  QClipboard* clipboard_;
};

}  // namespace vel
