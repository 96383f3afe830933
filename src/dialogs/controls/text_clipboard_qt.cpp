/*
 * Carries the editor's texts to and from a QClipboard, writing all forms at once and reading back
 * one at a time. Board picks the clipboard anew for each call.
 */
#include "dialogs/controls/text_clipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vel {

QtTextClipboard::QtTextClipboard(QClipboard* clipboard) : clipboard_(clipboard) {}

QClipboard* QtTextClipboard::Board() const {
  return clipboard_ != nullptr ? clipboard_ : QGuiApplication::clipboard();
}

bool QtTextClipboard::Put(const TextClipboardTexts& texts) {
  QClipboard* board = Board();
  if (board == nullptr) return false;
  // One object holds all three forms because setMimeData replaces the whole clipboard content. The
  // clipboard takes ownership of it, so it is not deleted here.
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kTextTemplateMimeType),
                QByteArray::fromStdString(texts.templateText));
  data->setData(QString::fromLatin1(kTextLongNamesMimeType),
                QByteArray::fromStdString(texts.plainLongNames));
  data->setText(QString::fromStdString(texts.plainText));
  board->setMimeData(data);
  return true;
}

// Missing or empty data gives false and leaves utf8 untouched. A null utf8 only asks whether there
// is template text.
bool QtTextClipboard::TemplateText(std::string* utf8) {
  QClipboard* board = Board();
  const QMimeData* data = board != nullptr ? board->mimeData() : nullptr;
  const QString type = QString::fromLatin1(kTextTemplateMimeType);
  if (data == nullptr || !data->hasFormat(type)) return false;
  const QByteArray bytes = data->data(type);
  if (bytes.isEmpty()) return false;
  if (utf8 != nullptr) *utf8 = bytes.toStdString();
  return true;
}

bool QtTextClipboard::PlainText(std::string* utf8) {
  QClipboard* board = Board();
  const QMimeData* data = board != nullptr ? board->mimeData() : nullptr;
  if (data == nullptr || !data->hasText()) return false;
  // Text from any program is accepted here, converted from QString to UTF-8.
  const QString text = data->text();
  if (text.isEmpty()) return false;
  if (utf8 != nullptr) *utf8 = text.toStdString();
  return true;
}

}  // namespace vel
