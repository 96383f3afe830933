// Field records moved into Qt controls and read back.
#include "dialogs/base/field_exchange.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <string>

#include "dialogs/base/control_id.h"
#include "dialogs/base/expression_value_field.h"
#include "dialogs/base/formatted_text_control.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/strings/wide_string.h"
#include "fakes/failing_allocator.h"
#include "fakes/scoped_service.h"
#include "recording_shell.h"
#include "text/font_table.h"

namespace vel {
namespace {

TEST(FieldExchange, RadioGroupWithNothingCheckedKeepsItsValue) {
  QWidget parent;
  auto* a = new QRadioButton(&parent);
  auto* b = new QRadioButton(&parent);
  auto* c = new QRadioButton(&parent);
  // Radio buttons with one parent exclude each other by default, and Qt then refuses to uncheck
  // the checked one. Turning this off makes the state with nothing checked reachable.
  a->setAutoExclusive(false);
  b->setAutoExclusive(false);
  c->setAutoExclusive(false);
  DialogField field;
  field.kind = kFieldRadioGroup;
  // The value is the zero-based index of the checked button, so three buttons give an upper bound
  // of 2.
  field.upper = 2;
  field.value.i = 1;
  std::vector<QWidget*> group{a, b, c};
  // The third argument gives the direction: true puts the value into the controls, false reads it
  // back.
  ASSERT_TRUE(ExchangeDialogField(group, &field, true, true));
  EXPECT_TRUE(b->isChecked());
  EXPECT_FALSE(a->isChecked());
  c->setChecked(true);
  b->setChecked(false);
  ExchangeDialogField(group, &field, false, true);
  EXPECT_EQ(field.value.i, 2);
  c->setChecked(false);
  // No button is checked now, so there is no index to read and the earlier 2 stays.
  ExchangeDialogField(group, &field, false, true);
  EXPECT_EQ(field.value.i, 2);
}

TEST(FieldExchange, ReadingADisabledFieldChangesNothing) {
  QWidget parent;
  auto* edit = new QLineEdit(&parent);
  DialogField field;
  field.kind = kFieldInteger;
  field.upper = 15;
  field.value.i = 4;
  // 9 is within the bound of 15, so only the disabled state can be what keeps it from being read.
  edit->setText("9");
  edit->setEnabled(false);
  field.flags = 0;  // would hide and disable, were the read to go on
  // Skipping a disabled field counts as success, so it does not hold up the other fields of a
  // dialog.
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  EXPECT_EQ(field.value.i, 4);
  EXPECT_FALSE(edit->isHidden());
}

TEST(FieldExchange, FlagsDecideShownAndEnabled) {
  QWidget parent;
  auto* box = new QCheckBox(&parent);
  DialogField field;
  field.kind = kFieldCheckBox;
  field.value.i = 1;
  // Shown without enabled: the value is still put into the box, which is then greyed. The two
  // flags work independently of each other.
  field.flags = kFieldShown;
  ExchangeDialogField({box}, &field, true, true);
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(box->isEnabled());
  // isHidden tells whether the widget itself was hidden. isVisible would be false here in any
  // case, because the parent is never shown.
  EXPECT_FALSE(box->isHidden());
  field.flags = kFieldEnabled;
  ExchangeDialogField({box}, &field, true, true);
  EXPECT_TRUE(box->isHidden());
}

TEST(FieldExchange, SelectionReadsMinusOneWhenEmpty) {
  QWidget parent;
  auto* combo = new QComboBox(&parent);
  combo->addItems({"a", "b", "c"});
  DialogField field;
  field.kind = kFieldSelection;
  field.value.i = 2;
  ExchangeDialogField({combo}, &field, true, true);
  EXPECT_EQ(combo->currentIndex(), 2);
  // Qt's index for no selection is passed on unchanged, unlike the radio group, which keeps its
  // old value.
  combo->setCurrentIndex(-1);
  ExchangeDialogField({combo}, &field, false, true);
  EXPECT_EQ(field.value.i, -1);
}

TEST(FieldExchange, RealFieldParsesOrRestoresTheOldValue) {
  // Collects the messages the exchange shows, so a test can count and compare them.
  RecordingShell shell;
  QWidget parent;
  auto* edit = new QLineEdit(&parent);
  DialogField field;
  field.kind = kFieldReal;
  field.value.d = 2.5;
  // The text is evaluated as an expression, not just parsed as a number, hence 6.
  edit->setText("2*3");
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  EXPECT_EQ(field.value.d, 6.0);
  struct Case {
    const char* typed;
    bool strict;
    bool ok;
  };
  // An empty field fails only under a strict read; a lenient one succeeds silently and keeps the
  // old value. The case with broken syntax is tried under a strict read.
  const Case cases[] = {{"", true, false}, {"", false, true}, {"x+", true, false}};
  for (const Case& c : cases) {
    // Messages and value are reset so that each case is judged on its own outcome.
    shell.texts.clear();
    field.value.d = 2.5;
    edit->setText(c.typed);
    EXPECT_EQ(ExchangeDialogField({edit}, &field, false, c.strict), c.ok) << c.typed;
    EXPECT_EQ(field.value.d, 2.5);
    if (!c.ok) {
      // After a failure the field shows the old value again, fully selected, so that the next
      // typing replaces it.
      EXPECT_EQ(edit->text(), "2.5");
      EXPECT_EQ(edit->selectedText(), "2.5");
      ASSERT_EQ(shell.texts.size(), 1u);
      EXPECT_EQ(shell.texts[0], QString::fromUtf16(u"请键入一个合法的数字。"));
    } else {
      EXPECT_TRUE(shell.texts.empty());
    }
  }
}

TEST(FieldExchange, StringBufferIsCutToItsCapacityAndLabelsAreNeverRead) {
  QWidget parent;
  auto* edit = new QLineEdit(&parent);
  auto* label = new QLabel(&parent);
  char16_t buffer[6] = u"abc";
  DialogField field;
  field.kind = kFieldStringBuffer;
  field.value.text = buffer;
  // The capacity includes the terminator, so at most five units of text fit.
  field.upper = 6;
  ExchangeDialogField({edit}, &field, true, true);
  EXPECT_EQ(edit->text(), "abc");
  edit->setText("abcdefgh");
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  EXPECT_EQ(std::u16string(buffer), u"abcde");  // five characters and the terminator
  // A pair that does not fit whole is left out, not halved.
  edit->setText(QString::fromStdU16String(u"abcd\U0001D4D0"));
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  // Four letters and a pair need six units where five fit. The pair is dropped whole, leaving one
  // unit of the buffer unused.
  EXPECT_EQ(std::u16string(buffer), u"abcd");
  // Fills the buffer again, so that the label below has a known text to show.
  edit->setText("abcdefgh");
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  ExchangeDialogField({label}, &field, true, true);
  EXPECT_EQ(label->text(), "abcde");
  label->setText("changed");
  // The label's changed text is not taken over: for a label the exchange only goes from field to
  // control.
  ExchangeDialogField({label}, &field, false, true);
  EXPECT_EQ(std::u16string(buffer), u"abcde");
  field.value.text = nullptr;  // no buffer: shown empty, nothing read
  ExchangeDialogField({edit}, &field, true, true);
  EXPECT_EQ(edit->text(), "");
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
}

// An allocation function that reports out of memory for every size.
void* RefuseMemory(size_t) {
  return nullptr;
}

TEST(FieldExchange, OwnedStringIsReplacedOnlyWhenTheTextChanged) {
  QWidget parent;
  auto* edit = new QLineEdit(&parent);
  DialogField field;
  field.kind = kFieldOwnedString;
  ExchangeDialogField({edit}, &field, true, true);  // null shows as empty
  EXPECT_EQ(edit->text(), "");
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  // Reading compares the texts first and treats null and empty as equal, so an untouched empty
  // field costs no allocation.
  EXPECT_EQ(field.value.text, nullptr);  // empty equals null: nothing allocated
  edit->setText("x1");
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  ASSERT_NE(field.value.text, nullptr);
  EXPECT_EQ(std::u16string(field.value.text), u"x1");
  // Comparing addresses rather than texts shows that an unchanged string is neither freed nor
  // allocated again.
  char16_t* kept = field.value.text;
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  EXPECT_EQ(field.value.text, kept);
  // Out of memory: the field fails and keeps its string.
  {
    fakes::StandInAllocator refusing(&RefuseMemory);
    edit->setText("x2");
    // The new string has to be obtained before the old one is given up; otherwise a refused
    // allocation would lose the field's text.
    EXPECT_FALSE(ExchangeDialogField({edit}, &field, false, true));
  }
  EXPECT_EQ(field.value.text, kept);
  // The field record does not release its string, so whoever holds the record frees it with
  // FreeMemory.
  FreeMemory(field.value.text);
}

// Stands in for a text node. copyOf counts the copying steps from the original, so 0 is the
// original itself and 1 a direct copy.
struct FakeNode {
  int copyOf = 0;
};

// Counts clones and hands out its own member as the copy, so each clone overwrites the one before
// and the pointer is valid only while this object lives. inPlace_ is declared last, so it is built
// after the members a clone uses and destroyed before them.
class CloningText : public TextNodeServices {
 public:
  TextNode* CloneTextNode(TextNode* node) override {
    ++clones;
    copy.copyOf = reinterpret_cast<FakeNode*>(node)->copyOf + 1;
    return reinterpret_cast<TextNode*>(&copy);
  }
  FakeNode copy;
  int clones = 0;

 private:
  fakes::ScopedService<TextNodeServices> inPlace_{this};
};

// Both a widget and a FormattedTextControl, so the exchange is given a QWidget pointer and has to
// find the second interface itself. It records the nodes it receives without taking them over.
class ContentButton : public QPushButton, public FormattedTextControl {
 public:
  using QPushButton::QPushButton;
  void SetContent(TextNode* node) override { shown.push_back(node); }
  std::vector<TextNode*> shown;
};

TEST(FieldExchange, FormattedTextControlsGetTheirOwnCopy) {
  CloningText text;
  QWidget parent;
  auto* button = new ContentButton(&parent);
  FakeNode original;
  DialogField field;
  field.kind = kFieldFormattedText;
  field.value.p = &original;
  ExchangeDialogField({button}, &field, true, true);
  field.value.p = nullptr;
  ExchangeDialogField({button}, &field, true, true);
  // Two calls, two contents: the first is a copy one step from the original, the second is the
  // null passed straight through. That is why only one clone is counted.
  ASSERT_EQ(button->shown.size(), 2u);
  EXPECT_EQ(reinterpret_cast<FakeNode*>(button->shown[0])->copyOf, 1);
  EXPECT_EQ(button->shown[1], nullptr);
  EXPECT_EQ(text.clones, 1);
  // Reading leaves the node alone; a plain button shows nothing.
  EXPECT_TRUE(ExchangeDialogField({button}, &field, false, true));
  // A button without the FormattedTextControl interface cannot take a node, so its own caption
  // must survive.
  auto* plain = new QPushButton("keep", &parent);
  field.value.p = &original;
  ExchangeDialogField({plain}, &field, true, true);
  EXPECT_EQ(plain->text(), "keep");
}

// String list 23 with three named symbols, installed while it lives.
class SymbolNameList : public CommandServices {
 public:
  // Even items are names and the odd item after each is its symbol: 4 gives {angle} and 5 gives ∠.
  // Another list or an item outside 0 to 5 yields an empty string and returns 0. The result is the
  // length without the terminator.
  int32_t LoadListString(StringList list, int32_t item, char16_t* out, int32_t capacity) override {
    static const char16_t* const kPairs[] = {u"{alpha}", u"α", u"{pi}", u"π", u"{angle}", u"∠"};
    const char16_t* text =
        list == StringList::SymbolName && item >= 0 && item < 6 ? kPairs[item] : u"";
    int32_t n = 0;
    // Stops one short of the capacity to leave room for the terminator, which is written in every
    // case, so the capacity must be at least 1.
    while (text[n] != 0 && n < capacity - 1) {
      out[n] = text[n];
      ++n;
    }
    out[n] = 0;
    return n;
  }

 private:
  fakes::ScopedService<CommandServices> inPlace_{this};
};

// An edit field that holds its value apart from its text, so a test can tell whether the exchange
// used SetValue and GetValue or went through the text.
class FakeExpressionField : public QLineEdit, public ExpressionValueField {
 public:
  using QLineEdit::QLineEdit;
  void SetValue(double value) override { shown = value; }
  bool GetValue(double* value, bool report) override {
    // Noted before the outcome is decided, so it is known for failed reads as well. On failure the
    // caller's value is left untouched.
    reported = report;
    if (!good) return false;
    *value = evaluated;
    return true;
  }
  double shown = 0;
  double evaluated = 0;
  bool good = true;
  bool reported = false;
};

TEST(FieldExchange, RealFieldsOnExpressionFieldsUseTheFieldsOwnValue) {
  RecordingShell shell;
  QWidget parent;
  auto* edit = new FakeExpressionField(&parent);
  DialogField field;
  field.kind = kFieldReal;
  field.value.d = 1.5;
  ExchangeDialogField({edit}, &field, true, true);
  EXPECT_EQ(edit->shown, 1.5);
  EXPECT_EQ(edit->text(), "");  // the field formats itself
  edit->evaluated = 8;
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  EXPECT_EQ(field.value.d, 8.0);
  // The exchange asks the field to report its own errors, which is why no message of the shell is
  // expected further down.
  EXPECT_TRUE(edit->reported);
  edit->good = false;
  EXPECT_FALSE(ExchangeDialogField({edit}, &field, false, true));
  // A failed read keeps the 8 of the last good one.
  EXPECT_EQ(field.value.d, 8.0);
  EXPECT_TRUE(shell.texts.empty());  // the field reports for itself
}

// The letter after the ampersand is compared without regard to case, since h matches &H, but any
// of the tested modifiers rules the match out. An ampersand at the very end has no letter after
// it, and a control that does not exist has no mnemonic.
TEST(FieldExchange, ACharacterIsTheMnemonicOfTheControlAfterItsFirstAmpersand) {
  QWidget window;
  auto* hide = new QPushButton(QString::fromUtf8("隐藏(&H)"), &window);
  SetControlId(hide, 1201);
  auto* last = new QPushButton(QString::fromUtf8("末尾&"), &window);
  SetControlId(last, 1202);
  auto* plain = new QPushButton(QString::fromUtf8("显示"), &window);
  SetControlId(plain, 1203);
  struct Case {
    const char* name;
    uint16_t id;
    QString typed;
    Qt::KeyboardModifiers modifiers;
    bool mnemonic;
  };
  const Case cases[] = {
      {"h for (&H)", 1201, QStringLiteral("h"), Qt::NoModifier, true},
      {"another letter", 1201, QStringLiteral("x"), Qt::NoModifier, false},
      {"with Shift", 1201, QStringLiteral("H"), Qt::ShiftModifier, false},
      {"with Ctrl", 1201, QStringLiteral("h"), Qt::ControlModifier, false},
      {"with Alt", 1201, QStringLiteral("h"), Qt::AltModifier, false},
      {"an ampersand at the end", 1202, QStringLiteral("&"), Qt::NoModifier, false},
      {"no ampersand", 1203, QString::fromUtf8("显"), Qt::NoModifier, false},
      {"no such control", 1299, QStringLiteral("h"), Qt::NoModifier, false},
  };
  for (const Case& c : cases) {
    // The key code is 0, so only the typed text and the modifiers can decide the result.
    const QKeyEvent key(QEvent::KeyPress, 0, c.modifiers, c.typed);
    EXPECT_EQ(IsMnemonicKey(key, &window, c.id), c.mnemonic) << c.name;
  }
}

TEST(FieldExchange, CutsNeverSplitASurrogatePair) {
  const std::u16string smile = u"\U0001F600";
  // The pair takes units 255 and 256. A limit of 255 falls between its halves and steps back to
  // 254, while 256 keeps it whole and drops only the b.
  const std::u16string text = std::u16string(254, u'a') + smile + u"b";
  EXPECT_EQ(CutAtCodePoint(text, 255), std::u16string(254, u'a'));
  EXPECT_EQ(CutAtCodePoint(text, 256), std::u16string(254, u'a') + smile);
  // A text shorter than the limit comes back unchanged.
  EXPECT_EQ(CutAtCodePoint(u"ab", 255), u"ab");

  // A label field read at its room of 256 keeps whole characters only.
  QLineEdit edit;
  // A face no table holds: no glyph is replaced back.
  QFont font = edit.font();
  font.setFamily(QStringLiteral("No Such Face"));
  edit.setFont(font);
  // The name takes 7 units and the letters 249, which fills all 256, so the pair behind them is
  // left out. The cut must come before the name is replaced: α with the letters and the pair would
  // be just 252 units and would fit.
  edit.setText(QString::fromStdU16String(u"{alpha}" + std::u16string(249, u'a') + smile));
  // Must be alive while the field is expanded, as it supplies the pairing of {alpha} with α.
  SymbolNameList names;
  ExpandLabelField(&edit);
  const std::u16string after = edit.text().toStdU16String();
  // Stops the test here if the text is empty, because back() needs at least one character.
  ASSERT_FALSE(after.empty());
  EXPECT_FALSE(QChar::isHighSurrogate(after.back()));
  EXPECT_EQ(after, u"α" + std::u16string(249, u'a'));
}

// Faces that show every character but the listed ones.
std::u16string g_faceMissing;
// Answers with one flag per UTF-16 unit, in the order of chars, true meaning that the face can
// show it. Only the face Narrow lacks anything, namely what g_faceMissing lists.
bool QueryGlyphs(const FontTableEntry& entry, const std::u16string& chars,
                 std::vector<bool>* shown) {
  // The caller's vector may hold earlier answers; without clearing it the flags would no longer
  // line up with the characters.
  shown->clear();
  for (char16_t c : chars) {
    const bool missing =
        entry.faceName == u"Narrow" && g_faceMissing.find(c) != std::u16string::npos;
    shown->push_back(!missing);
  }
  return true;
}

TEST(FieldExchange, GlyphsAFaceLacksBecomeTheirNames) {
  SymbolNameList names;
  // The hook and the font table are shared by the whole program, so the earlier hook is kept for
  // putting back at the end.
  const GlyphQueryFn previous =
      ProgramModules().Hooks<GlyphQueryHook>().Replace(&GlyphQueryHook::query, &QueryGlyphs);
  ClearFontTable();
  // Faces are added between BeginFontTable and FinishFontTable, after the table has been emptied,
  // so it holds just these two.
  BeginFontTable(kAnsiCharset);
  for (const char16_t* face : {u"Narrow", u"Wide"}) {
    EnumeratedFace f;
    f.name = face;
    f.pitchAndFamily = kVariablePitch | kFamilySwiss;
    ASSERT_TRUE(AddEnumeratedFont(f));
  }
  FinishFontTable();
  // Set before any text is converted, because QueryGlyphs reads it at each call.
  g_faceMissing = u"∠";
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string face;
    std::u16string replaced;
  };
  // Only symbols the face lacks turn into names: α stays while ∠ becomes {angle}. A face not in
  // the table leaves the text alone. In the last case 250 letters and the 7 units of {angle} make
  // 257, and the cut at 255 leaves {angl.
  const Case cases[] = {
      {"a face without the symbol", u"∠ABC", u"Narrow", u"{angle}ABC"},
      {"a face with it", u"∠ABC", u"Wide", u"∠ABC"},
      {"shown symbols stay", u"α∠", u"Narrow", u"α{angle}"},
      {"a face the table lacks", u"∠", u"Nowhere", u"∠"},
      {"cut at 255", std::u16string(250, u'x') + u"∠", u"Narrow",
       std::u16string(250, u'x') + u"{angl"},
  };
  for (const Case& c : cases) {
    // ReplaceMissingGlyphs rewrites its argument, so it works on a copy of the constant case.
    std::u16string text = c.text;
    ReplaceMissingGlyphs(&text, c.face);
    EXPECT_EQ(text, c.replaced) << c.name;
  }
  // A field shows its text in its own font's glyphs.
  QLineEdit edit;
  QFont font = edit.font();
  // The family of the field's font is what selects the table entry, here the face without ∠.
  font.setFamily(QStringLiteral("Narrow"));
  edit.setFont(font);
  edit.setText(QString::fromUtf8("∠ABC"));
  RefreshFieldGlyphs(&edit);
  EXPECT_EQ(edit.text(), QStringLiteral("{angle}ABC"));
  ClearFontTable();
  ProgramModules().Hooks<GlyphQueryHook>().Replace(&GlyphQueryHook::query, previous);
}

}  // namespace
}  // namespace vel
