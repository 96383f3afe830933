// Field records moved into Qt controls and read back.
#include "dialogs/field_exchange.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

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

}  // namespace
}  // namespace vel
