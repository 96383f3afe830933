#pragma once
// Number fields that take a small arithmetic expression: typing is
// filtered to the field's characters (p types pi, "." the locale's decimal
// separator), values show with the program's number formatting, the text
// is evaluated on demand with the program's number parser, and a bad
// expression is reported with the program's message once per attempt to
// leave the field or read the dialog. Every edit tells the field's dialog,
// which can apply itself to the sketch at once.
#include <QLineEdit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dialogs/base/expression_value_field.h"

class QAbstractSlider;

namespace vel {

class PropertyPage;

class SmartEdit : public QLineEdit, public ExpressionValueField {
  Q_OBJECT

 public:
  // allowed: the characters the field takes, each mapped as typing maps
  // it; null: the default expression set. escapeToMain: Escape gives the
  // focus to the main window.
  explicit SmartEdit(QWidget* parent = nullptr, const char16_t* allowed = nullptr,
                     bool escapeToMain = false);
  ~SmartEdit() override;

  void AllowMoreCharacters(std::u16string_view characters);
  const std::u16string& AllowedCharacters() const { return allowed_; }
  virtual bool IsAllowedChar(char16_t c) const;

  // The value as a float; false when the text does not evaluate.
  bool GetFloatValue(float* value, bool report);
  // The stored value while the text is unedited, else the evaluated text.
  // With report, a bad expression shows the message (unless the field is
  // notifying its dialog, quiet, or its dialog leaves without validating),
  // an emptied field gets its stored value back, and the focus returns.
  bool GetValue(double* value, bool report) override;
  // Shows the value at the field's precision; the text is unedited.
  void SetValue(double value) override;
  // Decimals of the last parsed plain number; -1 for anything else.
  int32_t GetValueKind() const { return valueKind_; }
  void SetPrecision(int32_t decimals) { precision_ = decimals; }
  int32_t Precision() const { return precision_; }
  double StoredValue() const { return stored_; }
  bool IsEdited() const { return edited_; }

  // Clicks and arrow keys select the whole text.
  void SetSelectOnClick(bool on) { selectOnClick_ = on; }
  // A failed evaluation reports nothing.
  void SetQuiet(bool on) { quiet_ = on; }
  bool IsQuiet() const { return quiet_; }
  // Gaining and losing the focus repaint the parent around the field.
  void SetOutlineOnFocus(bool on) { outlineOnFocus_ = on; }
  // How the field beeps at a refused character (the dialogs' beep when
  // none is set).
  void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

  // Whether the dialog or page holding the field leaves without
  // validating.
  bool ParentSuppressesCommit() const;

  // The field whose error message is showing or whose focus it took back.
  static SmartEdit* FieldInError();

 protected:
  // At the end of leaving the field.
  virtual void OnValueCommitted() {}

  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void OnTextEdited();
  void NotifyParent();
  void Beep();
  void SelectAllLater();
  void RepaintOutline();

  double stored_ = 0;
  bool edited_ = false;
  bool notifying_ = false;
  bool settingText_ = false;
  bool selectOnClick_ = false;
  bool outlineOnFocus_ = false;
  bool escapeToMain_ = false;
  bool quiet_ = false;
  int32_t valueKind_ = -1;
  int32_t precision_ = 1;
  std::u16string allowed_;
  // The text shown and the one before it: a refused edit puts back what
  // the field held.
  QString shown_;
  QString before_;
  // What SetValue showed last.
  QString valueText_;
  std::function<void()> beep_;
};

// Whether the field's text evaluates (at most the field's room is read).
bool FieldTextIsNumber(const SmartEdit* field);

// The field's value brought to one decimal (halves away from zero) and
// shown.
void RoundFieldToTenth(SmartEdit* field);

// A field coupled to a slider: each committed value is kept within the
// limits, moves the slider and makes the owning page save its fields.
class SliderEdit : public SmartEdit {
  Q_OBJECT

 public:
  SliderEdit(QAbstractSlider* slider, PropertyPage* page, QWidget* parent = nullptr);
  void SetLimits(double minimum, double maximum);
  // Keeps the value within the limits and moves the slider there (also
  // what the owner runs once after setting the field up).
  void FollowValue();

 protected:
  void OnValueCommitted() override;

 private:
  QAbstractSlider* slider_;
  PropertyPage* page_;
  double minimum_ = 0;
  double maximum_ = 0;
};

}  // namespace vel
