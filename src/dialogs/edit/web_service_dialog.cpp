/*
 * Asks for one line of text, either a link address or an exchange key, with wording chosen by the
 * form. Each change of the field runs ValidateInput, which sets the OK button from
 * WebServiceTextAcceptable, and accept relies on that button's state. The caller reads the result
 * through Text once the dialog is confirmed.
 */
#include "dialogs/edit/web_service_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/base/control_id.h"
#include "dialogs/base/field_exchange.h"

namespace vel {
namespace {

// The pointers refer to string literals, so the struct can be copied and returned freely.
struct WebServiceTexts {
  const char16_t* caption;
  const char16_t* prompt;
  const char16_t* hint;
  const char16_t* ok;
};

// Any form other than kExchangeKey gets the lesson link wording, so a new form needs its own
// branch here.
WebServiceTexts TextsOf(WebServiceForm form) {
  if (form == WebServiceForm::kExchangeKey) {
    return {u"绘台交换空间", u"交换密钥：", u"一个交换密钥标识一个发表在绘台交换空间的文件收藏。",
            u"从绘台交换空间打开"};
  }
  return {u"绘台课堂链接", u"链接地址：", u"请输入一个包含绘台课堂的远程服务器地址。",
          u"从网络打开"};
}

// QLineEdit takes at most this many units whatever the room.
constexpr size_t kLineEditMost = 32767;

}  // namespace

// The length test is strict: with room 5, four units pass and five fail, which leaves one unit of
// the caller's buffer free. Empty text fails because any_of finds nothing; a tab alone passes,
// since only U+0020 counts as a space.
bool WebServiceTextAcceptable(const QString& text, size_t room) {
  if (static_cast<size_t>(text.size()) >= room) return false;
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c != u' '; });
}

// The room is capped before it is stored, so it fits the int that setMaxLength takes, and the
// field limit, the OK test and Text all use the same number.
WebServiceDialog::WebServiceDialog(WebServiceForm form, size_t room, const std::u16string& text,
                                   int32_t helpTopic, QWidget* parent)
    : VelDialog(parent), form_(form), room_(std::min(room, kLineEditMost)) {
  const WebServiceTexts texts = TextsOf(form);
  const QString caption = QString::fromUtf16(texts.caption);
  SetTitle(caption);
  setWindowTitle(caption);
  SetHelpTopic(helpTopic);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* prompt = new QLabel(QString::fromUtf16(texts.prompt), this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("webServiceText"));
  // The field may reach the room, so that the user sees OK go grey there.
  field_->setMaxLength(static_cast<int>(room_));
  prompt->setBuddy(field_);
  SetControlId(prompt, kWebServiceCaptionId);
  SetControlId(field_, kWebServiceFieldId);
  row->addWidget(prompt);
  row->addWidget(field_, 1);
  layout->addLayout(row);
  hint_ = new QLabel(QString::fromUtf16(texts.hint), this);
  hint_->setWordWrap(true);
  layout->addWidget(hint_);
  QPushButton* cancel = nullptr;
  QHBoxLayout* buttons = AddOkCancelRow(layout, &ok_, &cancel);
  ok_->setText(QString::fromUtf16(texts.ok));
  AddHelpButton(buttons);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  // The text is set before textChanged is connected, so ValidateInput has to be called once by
  // hand below to give OK its first state.
  field_->setText(QString::fromStdU16String(CutAtCodePoint(text, room_)));
  field_->selectAll();
  // textChanged, unlike textEdited, also fires when code sets the text, so OK follows those
  // changes too.
  connect(field_, &QLineEdit::textChanged, this, &WebServiceDialog::ValidateInput);
  connect(ok_, &QPushButton::clicked, this, &WebServiceDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);
  ValidateInput();
  setMinimumWidth(360);
  adjustSize();
}

// The field's limit counts UTF-16 units and may fall inside a surrogate pair, hence the cut here
// as well.
std::u16string WebServiceDialog::Text() const {
  return CutAtCodePoint(field_->text().toStdU16String(), room_);
}

void WebServiceDialog::ValidateInput() {
  ok_->setEnabled(WebServiceTextAcceptable(field_->text(), room_));
}

void WebServiceDialog::accept() {
  // Enter cannot confirm what OK may not.
  if (!ok_->isEnabled()) return;
  VelDialog::accept();
}

}  // namespace vel
