/*
 * Carries a dialog field's value to its controls and back. ExchangeDialogField is the entry: it
 * picks the direction, WriteField or ReadField then branches on the field's kind and on the Qt
 * class of the control, and the field's flags are applied last. A failed number read reports to
 * the user and yields false, which the caller must treat as "stay here". The label functions work
 * apart from that path, on the text of a line edit: they expand symbol names, replace glyphs the
 * font lacks and cut the result. The mnemonic tests compare a key press with a control's text.
 */
#include "dialogs/base/field_exchange.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <cstdint>

#include "dialogs/base/control_id.h"
#include "dialogs/base/expression_value_field.h"
#include "dialogs/base/formatted_text_control.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/shell_services.h"
#include "engine/services/text_node_services.h"
#include "engine/strings/wide_string.h"
#include "text/font_table.h"
#include "text/labels.h"
#include "values/number_format.h"

namespace vel {

const char16_t kFieldErrorCaption[] = u"必须是数值";
const char16_t kFieldRangeMessage[] = u"请输入一个在%d与%d之间的值。";
const char16_t kFieldNumberMessage[] = u"请键入一个合法的数字。";
const char16_t kFieldExpressionMessage[] = u"请输入一个合法的表达式。";

namespace {

constexpr int kRealTextLimit = 40;
// Label fields are read and expanded up to this many characters.
constexpr int kLabelFieldRoom = 256;

void ShowFieldError(const QString& text) {
  ShellSvc().ShowErrorBox(kErrorBoxOkOnly, reinterpret_cast<const char16_t*>(text.utf16()),
                          kFieldErrorCaption, 0, 0);
}

QString RealText(double x) {
  // One unit longer than the limit, so a text of kRealTextLimit characters still has room for its
  // terminator.
  char16_t buffer[kRealTextLimit + 1] = {};
  FormatNumber(buffer, x, kRealTextLimit + 1, 1);
  return QString::fromUtf16(buffer);
}

// Reads a slider as it stands, and parses a line edit as an unsigned number. With bounds 1 and 10,
// "25" shows the range box, turns the text into "10", stores 10 and returns false; "0" goes to 1
// in the same way. Text that is no number also fails, but the old value is kept and put back into
// the edit. An empty edit passes and leaves the value alone.
bool ReadInteger(QWidget* control, DialogField* field) {
  if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
    field->value.i = slider->value();
    return true;
  }
  auto* edit = qobject_cast<QLineEdit*>(control);
  if (edit == nullptr) return true;
  const QString text = edit->text();
  bool translated = false;
  const uint64_t number = text.toULongLong(&translated);
  const bool empty = text.isEmpty();
  // The comparison is unsigned, so a negative lower bound is raised to 0 first; cast directly it
  // would become a huge number and every input would seem too small.
  const bool outside = translated && (number < static_cast<uint64_t>(std::max(field->lower, 0)) ||
                                      static_cast<int64_t>(number) > field->upper);
  bool ok = true;
  if ((!empty && !translated) || outside) {
    ShowFieldError(FieldRangeText(field->lower, field->upper));
    if (translated) {
      const bool aboveLower = static_cast<int64_t>(number) >= field->lower;
      edit->setText(QString::number(aboveLower ? field->upper : field->lower));
    }
    edit->setFocus();
    ok = false;
  }
  if (translated) {
    // The parsed number is capped at INT64_MAX before it turns signed, so it cannot wrap to a
    // negative. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    const int64_t clamped =
        std::clamp<int64_t>(static_cast<int64_t>(std::min<uint64_t>(number, INT64_MAX)),
                            field->lower, std::max(field->lower, field->upper));
    field->value.i = static_cast<int32_t>(clamped);
  } else if (!empty) {
    edit->setText(QString::number(static_cast<uint32_t>(field->value.i)));
  }
  return ok;
}

// Strict only matters for an empty plain edit: when it is off, the empty edit passes and the old
// value stays. A failed read leaves value.d untouched in either branch.
bool ReadReal(QWidget* control, DialogField* field, bool strict) {
  // ExpressionValueField is not a QObject class, so dynamic_cast has to find it. This test comes
  // before the line edit test, so that an expression control is evaluated by its own rules;
  // passing true leaves it to report a bad expression, and no second box is shown here.
  if (auto* expression = dynamic_cast<ExpressionValueField*>(control)) {
    double number = 0;
    if (!expression->GetValue(&number, true)) return false;
    field->value.d = number;
    return true;
  }
  auto* edit = qobject_cast<QLineEdit*>(control);
  if (edit == nullptr) return true;
  const QString text = edit->text().left(kRealTextLimit);
  double number = 0;
  if (ParseNumberText(reinterpret_cast<const char16_t*>(text.utf16()), &number, nullptr) != 0) {
    field->value.d = number;
    return true;
  }
  if (text.isEmpty() && !strict) return true;
  // The last good number is restored and selected before the box opens, so that once it closes the
  // user can type over it.
  edit->setText(RealText(field->value.d));
  edit->selectAll();
  ShowFieldError(QString::fromUtf16(kFieldNumberMessage));
  edit->setFocus();
  return false;
}

QString FromWide(const char16_t* text) {
  return text == nullptr ? QString() : QString::fromUtf16(text);
}

// The text a window shows, whatever kind of control it is.
QString WindowText(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->toPlainText();
  if (auto* rich = qobject_cast<QTextEdit*>(control)) return rich->toPlainText();
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
  return control->windowTitle();
}

void SetWindowText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    plain->setPlainText(text);
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    rich->setPlainText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // Only an editable combo has a text of its own to set; one with a fixed list is left as it is
    // and is driven by its index.
    if (combo->isEditable()) combo->setEditText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else {
    control->setWindowTitle(text);
  }
}

// A label is never read back: it only shows the buffer.
void ReadStringBuffer(QWidget* control, DialogField* field) {
  if (qobject_cast<QLabel*>(control) != nullptr) return;
  // Upper is the buffer's capacity in UTF-16 units, terminator included. With upper 8 at most 7
  // units are copied and the null goes behind them; if the seventh is the first half of a
  // surrogate pair, only 6 are kept.
  if (field->value.text == nullptr || field->upper <= 0) return;
  QString text = WindowText(control).left(field->upper - 1);
  // A pair cut in two would leave half a character in the buffer.
  if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
  std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), field->value.text);
  field->value.text[text.size()] = u'\0';
}

// Replaces the field's string only when the control's text differs. A null string compares equal
// to an empty control, so it stays null. False here means that the copy could not be made, and no
// box is shown for it.
bool ReadOwnedString(QWidget* control, DialogField* field) {
  const QString text = WindowText(control);
  if (text == FromWide(field->value.text)) return true;
  char16_t* copy = WideStrDup(reinterpret_cast<const char16_t*>(text.utf16()));
  if (copy == nullptr) return false;
  // The old string is released only once the copy exists, so a failed copy leaves the field
  // intact. Because it is released here, a caller must bind a string that FreeMemory can take, and
  // must not keep its own pointer to it across a read.
  FreeMemory(field->value.text);
  field->value.text = copy;
  return true;
}

void WriteFormattedText(QWidget* control, const DialogField& field) {
  // A control that does not implement the interface is skipped without an error.
  auto* target = dynamic_cast<FormattedTextControl*>(control);
  if (target == nullptr) return;
  // The control gets its own copy: the field's node stays the caller's.
  TextNode* node = static_cast<TextNode*>(const_cast<void*>(field.value.p));
  target->SetContent(node != nullptr ? TextNodeSvc().CloneTextNode(node) : nullptr);
}

// An index of -1 clears the selection in either kind of control.
void WriteSelection(QWidget* control, int32_t index) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    combo->setCurrentIndex(index);
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    list->setCurrentRow(index);
  }
}

// Stores -1 when nothing is selected, so callers must check the index before using it. Another
// kind of control leaves the value alone.
void ReadSelection(QWidget* control, DialogField* field) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    field->value.i = combo->currentIndex();
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    field->value.i = list->currentRow();
  }
}

// Relies on ExchangeDialogField having checked that the list is not empty and that its first
// control is not null. Later entries of a radio group may be null; qobject_cast passes null
// through and they are skipped.
void WriteField(const std::vector<QWidget*>& controls, const DialogField& field) {
  QWidget* control = controls.front();
  switch (field.kind) {
    case kFieldRadioGroup:
      // For a radio group, upper is the index of the last button, not a count: upper 2 covers
      // buttons 0, 1 and 2.
      for (size_t i = 0; i < controls.size() && static_cast<int32_t>(i) <= field.upper; ++i) {
        if (auto* button = qobject_cast<QAbstractButton*>(controls[i])) {
          button->setChecked(static_cast<int32_t>(i) == field.value.i);
        }
      }
      break;
    case kFieldCheckBox:
      if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setChecked(field.value.i != 0);
      }
      break;
    case kFieldSelection:
    case kFieldSelectionAlt:
      WriteSelection(control, field.value.i);
      break;
    case kFieldLabel:
      if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(field.value.p == nullptr
                           ? QString()
                           : QString::fromUtf16(static_cast<const char16_t*>(field.value.p)));
      }
      break;
    case kFieldInteger:
      if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        // The range goes in before the value, because a slider clamps a new value to the range it
        // has at that moment.
        slider->setRange(field.lower, field.upper);
        slider->setValue(field.value.i);
      } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(QString::number(static_cast<uint32_t>(field.value.i)));
      }
      break;
    case kFieldReal:
      if (auto* expression = dynamic_cast<ExpressionValueField*>(control)) {
        expression->SetValue(field.value.d);
      } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(RealText(field.value.d));
      }
      break;
    case kFieldFormattedText:
      WriteFormattedText(control, field);
      break;
    case kFieldStringBuffer:
    case kFieldOwnedString:
      SetWindowText(control, FromWide(field.value.text));
      break;
    default:
      break;
  }
}

// Only the number and owned string kinds can return false. The other kinds return true even when
// there was nothing to read.
bool ReadField(const std::vector<QWidget*>& controls, DialogField* field, bool strict) {
  QWidget* control = controls.front();
  switch (field->kind) {
    case kFieldRadioGroup:
      // The first checked button gives the value; when none is checked the field keeps the index
      // it had.
      for (size_t i = 0; i < controls.size() && static_cast<int32_t>(i) <= field->upper; ++i) {
        auto* button = qobject_cast<QAbstractButton*>(controls[i]);
        if (button != nullptr && button->isChecked()) {
          field->value.i = static_cast<int32_t>(i);
          break;
        }
      }
      return true;
    case kFieldCheckBox:
      // Push buttons carry no value even when a template binds one.
      if (auto* button = qobject_cast<QAbstractButton*>(control);
          button != nullptr && button->isCheckable()) {
        field->value.i = button->isChecked() ? 1 : 0;
      }
      return true;
    case kFieldSelection:
    case kFieldSelectionAlt:
      ReadSelection(control, field);
      return true;
    case kFieldInteger:
      return ReadInteger(control, field);
    case kFieldReal:
      return ReadReal(control, field, strict);
    case kFieldStringBuffer:
      ReadStringBuffer(control, field);
      return true;
    case kFieldOwnedString:
      return ReadOwnedString(control, field);
    // Labels and formatted text end up here: they are display only, so reading them changes
    // nothing.
    default:
      return true;
  }
}

}  // namespace

QString FieldRangeText(int32_t lower, int32_t upper) {
  QString text = QString::fromUtf16(kFieldRangeMessage);
  // Each pass replaces the first "%d" still present. The lower bound has become digits by the
  // second pass, so the upper bound lands in the next placeholder.
  for (int32_t bound : {lower, upper}) {
    const qsizetype at = text.indexOf(QStringLiteral("%d"));
    if (at >= 0) text.replace(at, 2, QString::number(bound));
  }
  return text;
}

// Except for a radio group, the list must hold a non-null first control; ExchangeDialogField
// checks that before it calls.
bool IsFieldEnabled(const DialogField& field, const std::vector<QWidget*>& controls) {
  if (field.kind == kFieldRadioGroup) {
    return std::any_of(controls.begin(), controls.end(),
                       [](const QWidget* w) { return w != nullptr && w->isEnabled(); });
  }
  return controls.front()->isEnabled();
}

bool ExchangeDialogField(const std::vector<QWidget*>& controls, DialogField* field, bool toControls,
                         bool strict) {
  if (controls.empty() || controls.front() == nullptr) return true;
  // A read skips a disabled field completely, so its value survives and the flags below are not
  // applied either. A field whose kFieldEnabled bit was just set therefore becomes usable only
  // through a pass towards the controls.
  if (!toControls && !IsFieldEnabled(*field, controls)) return true;
  bool ok = true;
  if (toControls) {
    WriteField(controls, *field);
  } else {
    ok = ReadField(controls, field, strict);
  }
  // This runs after a failed read as well. It follows the transfer, so the enabled test above saw
  // the state the user was working with, not the one the flags ask for.
  for (QWidget* control : controls) {
    if (control == nullptr) continue;
    control->setVisible((field->flags & kFieldShown) != 0);
    control->setEnabled((field->flags & kFieldEnabled) != 0);
  }
  return ok;
}

void ExpandLabelField(QLineEdit* edit) {
  // The setText below can raise the edit's change notice and so call this function again; the flag
  // ends that nested call at once. It is shared by all label fields.
  static bool busy = false;
  if (edit == nullptr || busy) return;
  busy = true;
  const QString before = QString::fromStdU16String(
      CutAtCodePoint(edit->text().toStdU16String(), static_cast<size_t>(kLabelFieldRoom)));
  int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  int end = edit->hasSelectedText() ? start + static_cast<int>(edit->selectedText().size())
                                    : edit->cursorPosition();
  QChar typed;
  // The character left of the caret stands for the one just typed. With a selection, or with the
  // caret at the start, it stays null and the caret rules for braces do not apply.
  if (start == end && start > 0 && start <= before.size()) typed = before.at(start - 1);
  std::u16string text = before.toStdU16String();
  if (ExpandLabelSymbolNames(&text, kLabelFieldRoom)) {
    ReplaceMissingGlyphs(&text, edit->font().family().toStdU16String());
    text = CutAtCodePoint(std::move(text), kLabelFieldKept);
    const QString after = QString::fromStdU16String(text);
    if (after != before) {
      edit->setText(after);
      const auto length = static_cast<int>(after.size());
      // The caret moves by the change in length. With 10 units before, 5 after and the caret at 8,
      // the shift is -5 and the caret lands at 3, still behind the same symbol. The clamps keep it
      // inside the new text.
      if (typed == u'}') {
        const int shift = length - static_cast<int>(before.size());
        start = std::clamp(start + shift, 0, length);
        end = std::clamp(end + shift, start, length);
      } else if (typed == u'{') {
        start = end = std::clamp(start - 1, 0, length);
      } else {
        start = end = length;
      }
    }
    // setText moves the caret to the end, so the caret or selection has to be set again after it.
    edit->setSelection(start, end - start);
  }
  busy = false;
}

std::u16string CutAtCodePoint(std::u16string text, size_t units) {
  if (text.size() <= units) return text;
  // Cutting at 255 can leave the first half of a pair as the last unit; it is dropped too and 254
  // units remain.
  text.resize(units);
  if (!text.empty() && QChar::isHighSurrogate(text.back())) text.pop_back();
  return text;
}

void ReplaceMissingGlyphs(std::u16string* text, std::u16string_view face) {
  if (text == nullptr) return;
  // Without a built font table, or with a face that yields no positive index, the replacement loop
  // is skipped and only the cut at the end applies.
  const int32_t index = FontTableBuilt() ? FindFontFace(face) : 0;
  if (index > 0) {
    std::u16string replaced;
    replaced.reserve(text->size());
    std::u16string name;
    for (char16_t c : *text) {
      if (SymbolNameForChar(c, index, &name)) {
        replaced += name;
      } else {
        replaced.push_back(c);
      }
    }
    *text = std::move(replaced);
  }
  *text = CutAtCodePoint(std::move(*text), kLabelFieldKept);
}

void RefreshFieldGlyphs(QLineEdit* edit) {
  if (edit == nullptr) return;
  std::u16string text =
      CutAtCodePoint(edit->text().toStdU16String(), static_cast<size_t>(kLabelFieldRoom));
  ReplaceMissingGlyphs(&text, edit->font().family().toStdU16String());
  const QString shown = QString::fromStdU16String(text);
  // Setting the text moves the caret, so the edit is touched only when the text really changed.
  if (shown != edit->text()) edit->setText(shown);
}

bool IsMnemonicOf(const QKeyEvent& event, const QString& controlText) {
  if (event.type() != QEvent::KeyPress) return false;
  if ((event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0) {
    return false;
  }
  const QString typed = event.text();
  // Keys that type nothing, such as arrows, have an empty text and are turned away here.
  if (typed.size() != 1) return false;
  const qsizetype amp = controlText.indexOf(u'&');
  // An ampersand at the very end has no character behind it and so gives no mnemonic. For "OK(&O)"
  // the ampersand is at 3, and the character at 4 matches a typed "o" or "O".
  if (amp < 0 || amp + 1 >= controlText.size()) return false;
  return controlText.at(amp + 1).toLower() == typed.at(0).toLower();
}

bool IsMnemonicKey(const QKeyEvent& event, const QWidget* window, uint16_t controlId) {
  QWidget* control = FindControl(window, controlId);
  // A window without a control of that id simply gives no match.
  return control != nullptr && IsMnemonicOf(event, WindowText(control));
}

}  // namespace vel
