// The table entry dialogs: the record in and out, the count and period
// taking input only for entries on change, a count outside its limits
// refused with the range message while the dialog stays open, and the
// remove dialog's two modes.
#include "dialogs/graph/table_entry_dialogs.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

#include "dialogs/base/field_exchange.h"
#include "recording_shell.h"

namespace vel {
namespace {

// Gives the dialogs a visible main window to open over, and a shell that records message texts
// instead of showing them, so a refused value can be checked without a message box blocking the
// test.
class TableEntryDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.resize(800, 600);
    main.show();
    VelDialog::SetMainWindow(&main);
  }
  // The dialog base keeps a plain pointer to the window, so it is cleared here, before main is
  // destroyed with the fixture.
  void TearDown() override { VelDialog::SetMainWindow(nullptr); }
  QMainWindow main;
  RecordingShell shell;
};

TEST_F(TableEntryDialogsTest, OneEntryLeavesTheCountAndPeriodAlone) {
  TableAddRecord record;
  record.count = 7;
  record.periodSeconds = 3;
  TableAddDialog dialog(&record);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("添加表中数据"));
  // The zero timer is queued before RunModal and fires inside its modal loop, so the lambda acts
  // on an open dialog. The OK click at its end is what lets RunModal return.
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_TRUE(dialog.OneEntryButton()->isChecked());
    EXPECT_FALSE(dialog.CountEdit()->isEnabled());
    EXPECT_FALSE(dialog.PeriodEdit()->isEnabled());
    EXPECT_EQ(dialog.CountEdit()->text(), QStringLiteral("7"));
    dialog.OkButton()->click();
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultOk);
  EXPECT_EQ(record.mode, kTableAddOneEntry);
  // The disabled fields still held 7 and 3, and OK leaves both as they were.
  EXPECT_EQ(record.count, 7);
  EXPECT_EQ(record.periodSeconds, 3);
}

TEST_F(TableEntryDialogsTest, ACountOutsideItsLimitsKeepsTheDialogOpen) {
  TableAddRecord record;
  TableAddDialog dialog(&record);
  bool stayedOpen = false;
  QTimer::singleShot(0, &dialog, [&] {
    // Choosing entries on change is what enables the count; the record starts in the other mode.
    dialog.WhenChangedButton()->click();
    ASSERT_TRUE(dialog.CountEdit()->isEnabled());
    // 30 is above the upper limit of 25, so the first OK must report the range 2 to 25 and leave
    // the dialog open. The 4 entered next lies inside it, and the second OK closes.
    dialog.CountEdit()->setText(QStringLiteral("30"));
    dialog.OkButton()->click();
    // Sampled between the two OK clicks, because after RunModal the dialog is closed in either
    // case.
    stayedOpen = dialog.isVisible();
    ASSERT_EQ(shell.texts.size(), 1u);
    EXPECT_EQ(shell.texts[0], FieldRangeText(2, 25));
    dialog.CountEdit()->setText(QStringLiteral("4"));
    dialog.PeriodEdit()->setText(QStringLiteral("5"));
    dialog.OkButton()->click();
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultOk);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(record.mode, kTableAddWhenChanged);
  EXPECT_EQ(record.count, 4);
  EXPECT_EQ(record.periodSeconds, 5);
}

TEST_F(TableEntryDialogsTest, CountAndPeriodTakeDigitsOnly) {
  TableAddRecord record;
  record.mode = kTableAddWhenChanged;
  TableAddDialog dialog(&record);
  // The validators are asked directly, so the dialog need not be opened. validate takes its text
  // and position by reference, hence the named variables.
  for (QLineEdit* edit : {dialog.CountEdit(), dialog.PeriodEdit()}) {
    int position = 0;
    QString text = QStringLiteral("-3");
    // Invalid, not Intermediate, means a line edit would not even let the minus sign and digit be
    // typed.
    EXPECT_EQ(edit->validator()->validate(text, position), QValidator::Invalid);
    text = QStringLiteral("1.5");
    EXPECT_EQ(edit->validator()->validate(text, position), QValidator::Invalid);
    text = QStringLiteral("15");
    EXPECT_EQ(edit->validator()->validate(text, position), QValidator::Acceptable);
  }
}

TEST_F(TableEntryDialogsTest, CancelKeepsTheRecord) {
  TableRemoveRecord record;
  TableRemoveDialog dialog(&record);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("删除表中数据"));
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_TRUE(dialog.LastButton()->isChecked());
    // Changes the choice before leaving, so an unchanged record proves that Cancel discards it.
    dialog.AllButton()->click();
    dialog.reject();
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultCancel);
  EXPECT_EQ(record.mode, kTableRemoveLast);

  // The same click on the same record, this time confirmed, shows that only the way of closing
  // made the difference.
  TableRemoveDialog again(&record);
  QTimer::singleShot(0, &again, [&] {
    again.AllButton()->click();
    again.OkButton()->click();
  });
  EXPECT_EQ(again.RunModal(), VelDialog::kResultOk);
  EXPECT_EQ(record.mode, kTableRemoveAll);
}

}  // namespace
}  // namespace vel
