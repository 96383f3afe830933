/*
 * Keeps an edit and an object field stacked on the same rectangle and shows the one that chosen_
 * calls for. Whatever changes chosen_ here calls Update afterwards, which swaps the two controls,
 * moves the focus proxy and hands over the focus. Keys pressed on the object field pass through
 * eventFilter first, where they can drop the object or start a number in the edit. User changes
 * leave through the Edited signal, while values set by the program do not raise it.
 */
#include "dialogs/controls/value_or_object_field.h"

#include <QKeyEvent>
#include <QPalette>
#include <cmath>

#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/smart_edit.h"

namespace vel {

ValueOrObjectField::ValueOrObjectField(Sketch* sketch, bool typing, int32_t mode, QWidget* parent)
    : QWidget(parent), sketch_(sketch), typing_(typing) {
  edit_ = new SmartEdit(this);
  edit_->SetQuiet(true);
  edit_->SetOutlineOnFocus(true);
  // Whole numbers show without decimals, others with theirs.
  edit_->SetPrecision(0);
  edit_->setReadOnly(!typing_);
  edit_->installEventFilter(this);
  // The object field gets the address of chosen_, not a copy, so chosen_ has to be assigned before
  // Update calls its SetObject without an argument.
  object_ = new ChosenObjectField(sketch_, &chosen_, mode, true, this);
  object_->installEventFilter(this);
  // The focus goes to the one that shows (the focus proxy).
  setFocusPolicy(Qt::NoFocus);
  // QLineEdit sends textEdited for user input but not for setText or clear, so filling the field
  // from code stays silent.
  connect(edit_, &QLineEdit::textEdited, this, [this] { emit Edited(); });
  setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("MARKED1")) * 2);
  Update();
}

QWidget* ValueOrObjectField::VisibleControl() const {
  return HasObject() ? static_cast<QWidget*>(object_) : edit_;
}

bool ValueOrObjectField::Holds(const QWidget* widget) const {
  return widget != nullptr && (widget == this || widget == edit_ || widget == object_);
}

void ValueOrObjectField::SetObject(ObjRef object) {
  chosen_ = object;
  Update();
}

bool ValueOrObjectField::HasContent() const {
  double unused = 0.0;
  return HasObject() || TypedValue(&unused);
}

bool ValueOrObjectField::TypedValue(double* value) const {
  if (!typing_ || HasObject() || edit_->text().isEmpty() || !FieldTextIsNumber(edit_)) {
    return false;
  }
  return edit_->GetValue(value, false);
}

void ValueOrObjectField::SetTypedValue(double value) {
  // Text being typed stays while it says the same number, or no number yet.
  double shown = 0.0;
  const bool number = TypedValue(&shown);
  // With "2+3" in the edit, a value of 5 leaves the expression as typed. A value that is not
  // finite likewise leaves half-typed text alone.
  if ((number && shown == value) || (!number && !std::isfinite(value))) return;
  if (!typing_ || !std::isfinite(value)) {
    edit_->clear();
    return;
  }
  if (!HasObject()) edit_->SetValue(value);
}

void ValueOrObjectField::ClearTyped() {
  edit_->clear();
}

void ValueOrObjectField::Update() {
  // The window's focus widget, active or not: a click on the sketch leaves
  // the dialog's focus where it was.
  const bool hadFocus = Holds(window()->focusWidget());
  QWidget* shown = nullptr;
  QWidget* hidden = nullptr;
  if (HasObject()) {
    object_->SetObject();
    // Emptied so that an old number does not come back when the object is dropped later.
    edit_->clear();
    shown = object_;
    hidden = edit_;
  } else {
    object_->SetContent(nullptr);
    shown = edit_;
    hidden = object_;
  }
  // Hiding a control that has the focus makes Qt move it elsewhere, which is why hadFocus is read
  // before this.
  hidden->setEnabled(false);
  hidden->hide();
  shown->setEnabled(true);
  shown->setGeometry(rect());
  shown->show();
  setFocusProxy(shown);
  if (hadFocus) shown->setFocus(Qt::OtherFocusReason);
  updateGeometry();
}

void ValueOrObjectField::ClearObject() {
  object_->ClearObject();
  edit_->clear();
}

void ValueOrObjectField::Focus() {
  if (HasObject()) {
    object_->setFocus(Qt::OtherFocusReason);
    return;
  }
  edit_->setFocus(Qt::OtherFocusReason);
  edit_->selectAll();
}

void ValueOrObjectField::SetText(QChar character) {
  // The object goes first, so that Update shows the edit and gives it the focus; the keys that
  // follow then reach the edit directly.
  chosen_ = kNoObject;
  Update();
  if (!typing_ || !edit_->IsAllowedChar(character.unicode())) return;
  edit_->setText(QString(character));
  edit_->setCursorPosition(1);
  // Typed by the user: the text, not a stored value, is what the edit holds.
  emit edit_->textEdited(edit_->text());
}

QSize ValueOrObjectField::GetMinSize() const {
  return minimumSize().expandedTo(object_->FormattedTextButton::ContentSize());
}

QSize ValueOrObjectField::sizeHint() const {
  return edit_->sizeHint().expandedTo(GetMinSize());
}

QSize ValueOrObjectField::minimumSizeHint() const {
  return edit_->minimumSizeHint().expandedTo(GetMinSize());
}

// The hidden control is sized too, so both stay on the same rectangle.
void ValueOrObjectField::resizeEvent(QResizeEvent* /*event*/) {
  edit_->setGeometry(rect());
  object_->setGeometry(rect());
}

void ValueOrObjectField::PaintEdit(bool focused) {
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Base, focused ? ChosenObjectField::LightRed() : QColor(Qt::white));
  edit_->setPalette(palette);
}

bool ValueOrObjectField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    if (event->type() == QEvent::FocusIn) PaintEdit(true);
    if (event->type() == QEvent::FocusOut) PaintEdit(false);
    // The focus events only recolour the edit; false lets it handle them as usual.
    return false;
  }
  if (watched == object_ && event->type() == QEvent::KeyPress && HasObject()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
      chosen_ = kNoObject;
      Update();
      emit Edited();
      return true;
    }
    const QString typed = key->text();
    // Modifier keys have no text and Ctrl combinations give control characters, which are not
    // printable, so both pass on to the object field.
    if (typing_ && !typed.isEmpty() && typed.at(0).isPrint()) {
      SetText(typed.at(0));
      return true;
    }
  }
  return false;
}

}  // namespace vel
