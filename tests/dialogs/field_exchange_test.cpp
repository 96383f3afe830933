// Field records moved into Qt controls and read back.
#include "dialogs/field_exchange.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <string>

#include "dialogs/expression_value_field.h"
#include "dialogs/formatted_text_control.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/strings/wide_string.h"
#include "recording_shell.h"

namespace vel {
namespace {

TEST(FieldExchange, RadioGroupWithNothingCheckedKeepsItsValue) {
  QWidget parent;
  auto* a = new QRadioButton(&parent);
  auto* b = new QRadioButton(&parent);
  auto* c = new QRadioButton(&parent);
  a->setAutoExclusive(false);
  b->setAutoExclusive(false);
  c->setAutoExclusive(false);
  DialogField field;
  field.kind = kFieldRadioGroup;
  field.upper = 2;
  field.value.i = 1;
  std::vector<QWidget*> group{a, b, c};
  ASSERT_TRUE(ExchangeDialogField(group, &field, true, true));
  EXPECT_TRUE(b->isChecked());
  EXPECT_FALSE(a->isChecked());
  c->setChecked(true);
  b->setChecked(false);
  ExchangeDialogField(group, &field, false, true);
  EXPECT_EQ(field.value.i, 2);
  c->setChecked(false);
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
  edit->setText("9");
  edit->setEnabled(false);
  field.flags = 0;  // would hide and disable, were the read to go on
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
  field.flags = kFieldShown;
  ExchangeDialogField({box}, &field, true, true);
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(box->isEnabled());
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
  combo->setCurrentIndex(-1);
  ExchangeDialogField({combo}, &field, false, true);
  EXPECT_EQ(field.value.i, -1);
}

TEST(FieldExchange, RealFieldParsesOrRestoresTheOldValue) {
  RecordingShell shell;
  QWidget parent;
  auto* edit = new QLineEdit(&parent);
  DialogField field;
  field.kind = kFieldReal;
  field.value.d = 2.5;
  edit->setText("2*3");
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  EXPECT_EQ(field.value.d, 6.0);
  struct Case {
    const char* typed;
    bool strict;
    bool ok;
  };
  const Case cases[] = {{"", true, false}, {"", false, true}, {"x+", true, false}};
  for (const Case& c : cases) {
    shell.texts.clear();
    field.value.d = 2.5;
    edit->setText(c.typed);
    EXPECT_EQ(ExchangeDialogField({edit}, &field, false, c.strict), c.ok) << c.typed;
    EXPECT_EQ(field.value.d, 2.5);
    if (!c.ok) {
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
  field.upper = 6;
  ExchangeDialogField({edit}, &field, true, true);
  EXPECT_EQ(edit->text(), "abc");
  edit->setText("abcdefgh");
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  EXPECT_EQ(std::u16string(buffer), u"abcde");  // five characters and the terminator
  ExchangeDialogField({label}, &field, true, true);
  EXPECT_EQ(label->text(), "abcde");
  label->setText("changed");
  ExchangeDialogField({label}, &field, false, true);
  EXPECT_EQ(std::u16string(buffer), u"abcde");
  field.value.text = nullptr;  // no buffer: shown empty, nothing read
  ExchangeDialogField({edit}, &field, true, true);
  EXPECT_EQ(edit->text(), "");
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
}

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
  EXPECT_EQ(field.value.text, nullptr);  // empty equals null: nothing allocated
  edit->setText("x1");
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  ASSERT_NE(field.value.text, nullptr);
  EXPECT_EQ(std::u16string(field.value.text), u"x1");
  char16_t* kept = field.value.text;
  EXPECT_TRUE(ExchangeDialogField({edit}, &field, false, true));
  EXPECT_EQ(field.value.text, kept);
  // Out of memory: the field fails and keeps its string.
  SetSystemAllocatorForTesting({&RefuseMemory, nullptr});
  edit->setText("x2");
  EXPECT_FALSE(ExchangeDialogField({edit}, &field, false, true));
  SetSystemAllocatorForTesting({});
  EXPECT_EQ(field.value.text, kept);
  FreeMemory(field.value.text);
}

struct FakeNode {
  int copyOf = 0;
};

class CloningText : public TextNodeServices {
 public:
  CloningText() { ProgramModules().Service<TextNodeServices>().Install(this); }
  ~CloningText() override { ProgramModules().Service<TextNodeServices>().Install(nullptr); }
  TextNode* CloneTextNode(TextNode* node) override {
    ++clones;
    copy.copyOf = reinterpret_cast<FakeNode*>(node)->copyOf + 1;
    return reinterpret_cast<TextNode*>(&copy);
  }
  FakeNode copy;
  int clones = 0;
};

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
  ASSERT_EQ(button->shown.size(), 2u);
  EXPECT_EQ(reinterpret_cast<FakeNode*>(button->shown[0])->copyOf, 1);
  EXPECT_EQ(button->shown[1], nullptr);
  EXPECT_EQ(text.clones, 1);
  // Reading leaves the node alone; a plain button shows nothing.
  EXPECT_TRUE(ExchangeDialogField({button}, &field, false, true));
  auto* plain = new QPushButton("keep", &parent);
  field.value.p = &original;
  ExchangeDialogField({plain}, &field, true, true);
  EXPECT_EQ(plain->text(), "keep");
}

class FakeExpressionField : public QLineEdit, public ExpressionValueField {
 public:
  using QLineEdit::QLineEdit;
  void SetValue(double value) override { shown = value; }
  bool GetValue(double* value, bool report) override {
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
  EXPECT_TRUE(edit->reported);
  edit->good = false;
  EXPECT_FALSE(ExchangeDialogField({edit}, &field, false, true));
  EXPECT_EQ(field.value.d, 8.0);
  EXPECT_TRUE(shell.texts.empty());  // the field reports for itself
}

}  // namespace
}  // namespace vel
