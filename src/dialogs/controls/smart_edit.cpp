#include "dialogs/controls/smart_edit.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <cmath>

#include "dialogs/base/dialog_beep.h"
#include "dialogs/base/field_exchange.h"
#include "dialogs/base/property_sheet.h"
#include "dialogs/base/vel_dialog.h"
#include "engine/services/shell_services.h"
#include "interaction/sketch_keyboard.h"
#include "interaction/speed_field_text.h"
#include "values/number_format.h"

namespace vel {
namespace {

// The field whose bad expression is being reported (or whose focus the
// report took back), and whether the report's box is up.
SmartEdit* g_fieldInError = nullptr;
bool g_errorShowing = false;

std::u16string FieldUnits(const QString& text) {
  return text.toStdU16String();
}

QString FieldQText(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

// The page or dialog the field belongs to, whichever is nearer.
void FindFieldOwner(const QWidget* field, PropertyPage** page, VelDialog** dialog) {
  *page = nullptr;
  *dialog = nullptr;
  for (QWidget* w = field->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* p = qobject_cast<PropertyPage*>(w)) {
      *page = p;
      return;
    }
    if (auto* d = qobject_cast<VelDialog*>(w)) {
      *dialog = d;
      return;
    }
    if (w->isWindow()) return;
  }
}

bool IsFieldArrowKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

SmartEdit::SmartEdit(QWidget* parent, const char16_t* allowed, bool escapeToMain)
    : QLineEdit(parent), escapeToMain_(escapeToMain) {
  g_fieldInError = nullptr;
  g_errorShowing = false;
  if (allowed == nullptr) {
    allowed_ = ExpressionFieldCharacters();
  } else {
    AllowMoreCharacters(allowed);
  }
  connect(this, &QLineEdit::textEdited, this, [this] { OnTextEdited(); });
  // Any change but SetValue's own makes the text the user's to evaluate.
  connect(this, &QLineEdit::textChanged, this, [this] {
    // The text as it is now: the notice of a user's edit comes after the
    // field's filter (or a reload of the dialog) has already replaced it.
    const QString now = text();
    if (!settingText_ && now != valueText_) edited_ = true;
    if (now != shown_) {
      before_ = shown_;
      shown_ = now;
    }
  });
}

SmartEdit::~SmartEdit() {
  if (g_fieldInError == this) g_fieldInError = nullptr;
}

SmartEdit* SmartEdit::FieldInError() {
  return g_fieldInError;
}

void SmartEdit::AllowMoreCharacters(std::u16string_view characters) {
  for (char16_t c : characters) {
    // The set holds what typing produces: p is stored as pi's symbol.
    MapGreekShortcutChar(&c);
    allowed_.push_back(c);
  }
}

bool SmartEdit::IsAllowedChar(char16_t c) const {
  return allowed_.find(c) != std::u16string::npos;
}

void SmartEdit::Beep() {
  if (beep_) {
    beep_();
  } else {
    DialogBeep();
  }
}

void SmartEdit::OnTextEdited() {
  edited_ = true;
  bool removed = false;
  std::u16string kept = FilterExpressionFieldText(FieldUnits(text()), allowed_, &removed);
  // A text too long for the field is refused whole: cutting it could leave
  // a different expression.
  const bool tooLong = kept.size() > kExpressionFieldRoom;
  // The text before this edit, whether or not its change was announced yet.
  if (tooLong) kept = FieldUnits(shown_ == text() ? before_ : shown_);
  if (removed || tooLong) {
    Beep();
    const bool wasSetting = settingText_;
    settingText_ = true;
    setText(FieldQText(kept));
    settingText_ = wasSetting;
    end(false);
  }
  NotifyParent();
}

void SmartEdit::NotifyParent() {
  if (notifying_) return;
  notifying_ = true;
  PropertyPage* page = nullptr;
  VelDialog* dialog = nullptr;
  FindFieldOwner(this, &page, &dialog);
  if (page != nullptr) {
    page->FieldChanged();
  } else if (dialog != nullptr) {
    dialog->FieldChanged();
  }
  notifying_ = false;
}

bool SmartEdit::ParentSuppressesCommit() const {
  PropertyPage* page = nullptr;
  VelDialog* dialog = nullptr;
  FindFieldOwner(this, &page, &dialog);
  if (page != nullptr) return page->SuppressCommit();
  return dialog != nullptr && dialog->SuppressCommit();
}

bool SmartEdit::GetFloatValue(float* value, bool report) {
  double number = 0;
  if (!GetValue(&number, report)) return false;
  if (value != nullptr) *value = static_cast<float>(number);
  return true;
}

bool SmartEdit::GetValue(double* value, bool report) {
  if (value != nullptr) *value = stored_;
  if (!edited_) return true;
  const QString current = text();
  double number = 0;
  int32_t decimals = -1;
  if (EvaluateExpressionFieldText(FieldUnits(current), allowed_, &number, &decimals)) {
    valueKind_ = decimals;
    if (value != nullptr) *value = number;
    return true;
  }
  if (!report || notifying_ || quiet_ || ParentSuppressesCommit()) return false;
  g_fieldInError = this;
  g_errorShowing = true;
  ShellSvc().ShowErrorBox(kErrorBoxOkOnly, kFieldExpressionMessage, kFieldErrorCaption, 0, 0);
  if (current.isEmpty()) {
    SetValue(stored_);
    selectAll();
  }
  g_errorShowing = false;
  setFocus(Qt::OtherFocusReason);
  return false;
}

void SmartEdit::SetValue(double value) {
  stored_ = value;
  char16_t buffer[kExpressionFieldRoom + 1] = {};
  FormatNumber(buffer, value, static_cast<int32_t>(kExpressionFieldRoom + 1), precision_);
  std::u16string shown(buffer);
  const char16_t separator = ShellSvc().DecimalSeparator();
  // A field without the separator shows whole numbers only.
  if (!IsAllowedChar(separator)) {
    const size_t at = shown.rfind(separator);
    if (at != std::u16string::npos) shown.resize(at);
    if (shown.empty()) shown.push_back(u'0');
  }
  double parsed = 0;
  int32_t decimals = -1;
  valueKind_ = ParseNumberText(shown.c_str(), &parsed, &decimals) != 0 ? decimals : -1;
  settingText_ = true;
  valueText_ = FieldQText(shown);
  setText(valueText_);
  settingText_ = false;
  edited_ = false;
}

void SmartEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && escapeToMain_) {
    if (QWidget* main = VelDialog::MainWindow()) {
      main->setFocus(Qt::OtherFocusReason);
    } else {
      clearFocus();
    }
    event->accept();
    return;
  }
  if (selectOnClick_ && IsFieldArrowKey(event->key())) {
    QLineEdit::keyPressEvent(event);
    SelectAllLater();
    return;
  }
  const QString typed = event->text();
  const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
  if (plain && typed.size() == 1) {
    const char16_t original = typed.at(0).unicode();
    const char16_t mapped = MapExpressionFieldChar(original);
    if (mapped != original) {
      QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(QChar(mapped)),
                         event->isAutoRepeat(), static_cast<ushort>(event->count()));
      QLineEdit::keyPressEvent(&replaced);
      event->setAccepted(replaced.isAccepted());
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void SmartEdit::SelectAllLater() {
  // After the field has placed its caret for the key or click.
  QTimer::singleShot(0, this, [this] { selectAll(); });
}

void SmartEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  if (selectOnClick_ && event->button() == Qt::LeftButton) SelectAllLater();
}

void SmartEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  if (selectOnClick_ && event->button() == Qt::LeftButton) SelectAllLater();
}

void SmartEdit::RepaintOutline() {
  if (QWidget* parent = parentWidget()) parent->update(geometry().adjusted(-2, -2, 2, 2));
}

void SmartEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (g_fieldInError == this) g_fieldInError = nullptr;
  if (outlineOnFocus_) RepaintOutline();
}

void SmartEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The field's own context menu: the user has not left the field.
  if (event->reason() == Qt::PopupFocusReason) return;
  // The focus went to the report's box, or the report takes it back.
  if (g_fieldInError != nullptr) {
    g_fieldInError = nullptr;
    OnValueCommitted();
    return;
  }
  if (!ParentSuppressesCommit()) {
    float value = 0;
    if (!GetFloatValue(&value, true)) return;
  }
  if (outlineOnFocus_) RepaintOutline();
  OnValueCommitted();
}

bool FieldTextIsNumber(const SmartEdit* field) {
  if (field == nullptr) return false;
  return EvaluateExpressionFieldText(field->text().toStdU16String(), field->AllowedCharacters(),
                                     nullptr, nullptr);
}

void RoundFieldToTenth(SmartEdit* field) {
  if (field == nullptr) return;
  double value = 0;
  if (!field->GetValue(&value, false)) return;
  // std::round takes halves away from zero.
  field->SetValue(std::round(value * 10.0) / 10.0);
}

SliderEdit::SliderEdit(QAbstractSlider* slider, PropertyPage* page, QWidget* parent)
    : SmartEdit(parent, nullptr, true), slider_(slider), page_(page) {}

void SliderEdit::SetLimits(double minimum, double maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
}

void SliderEdit::FollowValue() {
  double value = StoredValue();
  // A text that does not evaluate leaves the stored value.
  if (!GetValue(&value, false)) value = StoredValue();
  if (value < minimum_ || value > maximum_) {
    value = value < minimum_ ? minimum_ : maximum_;
    SetValue(value);
  }
  if (slider_ == nullptr) return;
  const int positions = slider_->maximum();
  const double share = maximum_ != 0 ? value / maximum_ : 0.0;
  slider_->setValue(static_cast<int>(std::floor(share * positions + 0.5)));
  slider_->update();
}

void SliderEdit::OnValueCommitted() {
  FollowValue();
  if (page_ != nullptr) page_->DataExchange(true);
}

}  // namespace vel
