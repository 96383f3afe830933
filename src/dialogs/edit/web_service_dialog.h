#pragma once
// The entry of the File menu's two web-service items: the address of a
// lesson library ("绘台课堂链接") or the key of a collection in the exchange
// space ("绘台交换空间"). OK stays disabled until the text holds a character
// other than U+0020 and is shorter than the caller's room; the text comes
// back as typed (the command encodes it for the link).
#include <cstdint>
#include <string>

#include "dialogs/base/vel_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vel {

enum class WebServiceForm : int32_t {
  kLessonLink = 301,
  kExchangeKey = 314,
};

inline constexpr uint16_t kWebServiceCaptionId = 1060;
inline constexpr uint16_t kWebServiceFieldId = 1442;

// Whether OK may confirm the text: a non-space character (only U+0020 is a
// space) and fewer UTF-16 units than the room.
bool WebServiceTextAcceptable(const QString& text, size_t room);

class WebServiceDialog : public VelDialog {
  Q_OBJECT

 public:
  // room: the caller's buffer size in UTF-16 units (the text must stay
  // shorter); the field shows *text cut to it without splitting a pair.
  WebServiceDialog(WebServiceForm form, size_t room, const std::u16string& text, int32_t helpTopic,
                   QWidget* parent = nullptr);

  WebServiceForm Form() const { return form_; }
  QLineEdit* Field() const { return field_; }
  QPushButton* OkButton() const { return ok_; }
  QLabel* Hint() const { return hint_; }
  // The field's text, at most the room, never ending in half a pair.
  std::u16string Text() const;

  void accept() override;

 private:
  void ValidateInput();

  WebServiceForm form_;
  size_t room_;
  QLineEdit* field_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace vel
