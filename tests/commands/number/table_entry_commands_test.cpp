// The table commands over their dialogs' records: what the add dialog
// proposes, entries now or on a timer, removing the last or every entry,
// and each change of the rows as one step of the history.
#include <gtest/gtest.h>

#include <vector>

#include "commands/number/table_commands.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "values/table_test_support.h"

namespace vel {
namespace {

using testing::FakeNowMs;

// Answers the two dialogs with a chosen record, counting the runs.
class ScriptedDialogs : public DialogServices {
 public:
  int32_t RunTableAddDialog(TableAddRecord* record) override {
    // Keeps the command's proposal before the chosen record replaces it, so a test can check both
    // sides of the dialog. A refused dialog leaves the record as proposed.
    proposed = *record;
    ++runs;
    if (answer == 1) *record = addChoice;
    return answer;
  }
  int32_t RunTableRemoveDialog(TableRemoveRecord* record) override {
    ++runs;
    if (answer == 1) *record = removeChoice;
    return answer;
  }
  int32_t answer = 1;
  int32_t runs = 0;
  TableAddRecord proposed;
  // Copied over the whole record, so a field the test does not set reaches the command with its
  // default, not with the proposed value.
  TableAddRecord addChoice;
  TableRemoveRecord removeChoice;
};

class TableEntryCommands : public testing::TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    ProgramModules().Service<DialogServices>().Install(&dialogs);
  }
  // A selected table of one value with entries 1 .. n frozen and the
  // value at n + 1 in the live row (or, not following, n + 1 frozen too).
  Table* TableWithEntries(int n, bool follows = true) {
    // With n = 2 the value runs 1, 2, 3: each append freezes the current row, then the change
    // fills the next one. shownRows is 2 header rows + n + 1, here 5.
    value = Value(u"1");
    Table* t = NewTable({value});
    Eval(t);
    for (int i = 1; i <= n; ++i) {
      EXPECT_TRUE(TableAppendRow(*sketch, t));
      Change(value, std::u16string(1, static_cast<char16_t>(u'1' + i)));
      Eval(t);
    }
    t->followsValues = follows ? 1 : 0;
    ClearSelection(*sketch);
    SelectObject(*sketch, t);
    return t;
  }
  std::vector<std::u16string> Column(const Table* t) {
    std::vector<std::u16string> out;
    // Rows 0 and 1 are headers, so the entries start at row 2, the live row included.
    for (int32_t row = 2; row < t->shownRows; ++row) out.push_back(Cell(t, row, 1));
    return out;
  }

  ScriptedDialogs dialogs;
  GObj* value = nullptr;
};

TEST_F(TableEntryCommands, AddDialogProposesPendingEntriesAndThePeriodInSeconds) {
  Table* t = TableWithEntries(0);
  struct Case {
    int32_t pending, intervalMs, count, countMin, period;
  };
  // With nothing pending the proposal is 10; otherwise it is the pending count. The minimum is 2
  // but drops to 1 for a pending count of 1, which would otherwise lie below it. 3000 ms becomes 3
  // s.
  for (const Case& c : {Case{0, 1000, 10, 2, 1}, Case{7, 3000, 7, 2, 3}, Case{1, 0, 1, 1, 0}}) {
    t->pendingEntries = c.pending;
    t->entryInterval = c.intervalMs;
    TableAddRecord record;
    record.mode = kTableAddWhenChanged;
    FillTableAddRecord(t, &record);
    EXPECT_EQ(record.mode, kTableAddOneEntry);
    EXPECT_EQ(record.count, c.count);
    EXPECT_EQ(record.countMin, c.countMin);
    EXPECT_EQ(record.countMax, 25);
    EXPECT_EQ(record.periodSeconds, c.period);
  }
}

TEST_F(TableEntryCommands, CancelAddsNothingAndOneEntryIsAnUndoStep) {
  Table* t = TableWithEntries(0);
  dialogs.answer = 2;
  AddTableDataCommand(sketch, 0);
  EXPECT_EQ(dialogs.runs, 1);
  EXPECT_EQ(t->shownRows, 3);

  dialogs.answer = 1;
  dialogs.addChoice.mode = kTableAddOneEntry;
  AddTableDataCommand(sketch, 0);
  EXPECT_EQ(dialogs.proposed.count, 10);
  EXPECT_EQ(t->shownRows, 4);
  EXPECT_EQ(t->pendingEntries, 0);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(t->shownRows, 3);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(t->shownRows, 4);
}

TEST_F(TableEntryCommands, EntryStepsJoinTheTablesSketchWhateverIsCurrent) {
  Table* t = TableWithEntries(1);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  dialogs.addChoice.mode = kTableAddOneEntry;
  AddTableDataCommand(sketch, 0);
  dialogs.removeChoice.mode = kTableRemoveAll;
  RemoveTableDataCommand(sketch, 0);
  EXPECT_EQ(other->undoCurrent, nullptr) << "no step in the other sketch's history";
  // The table shows 4 rows at first, 5 after the addition and 3 after the removal; the undos go
  // back in reverse order through 5 to 4.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(t->shownRows, 5) << "the removal undone";
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(t->shownRows, 4) << "the addition undone";
  DestroySketch(other);
}

TEST_F(TableEntryCommands, EntriesWhenValuesChangeComeOnePerPeriod) {
  Table* t = TableWithEntries(0, false);
  dialogs.addChoice.mode = kTableAddWhenChanged;
  dialogs.addChoice.count = 2;
  dialogs.addChoice.periodSeconds = 2;
  AddTableDataCommand(sketch, 0);
  EXPECT_EQ(t->pendingEntries, 2);
  EXPECT_EQ(t->entryInterval, 2000);
  // Not due before the first period has passed, even with a new value.
  FakeNowMs() += 1500;
  Change(value, u"a");
  Eval(t);
  EXPECT_EQ(t->shownRows, 3);
  // 1500 + 600 = 2100 ms passes the 2000 ms period, so the new value becomes an entry. The next
  // 2000 ms reach 4100, a full period later whether it is counted from the due time or from the
  // entry.
  FakeNowMs() += 600;
  Change(value, u"b");
  Eval(t);
  EXPECT_EQ(t->shownRows, 4);
  FakeNowMs() += 2000;
  Change(value, u"c");
  Eval(t);
  EXPECT_EQ(t->shownRows, 5);
  EXPECT_EQ(t->pendingEntries, 0);
}

TEST_F(TableEntryCommands, APeriodOfZeroIsDueAtOnceAndBadRecordsAreRefused) {
  Table* t = TableWithEntries(0, false);
  TableAddRecord record;
  record.mode = kTableAddWhenChanged;
  record.count = 3;
  record.periodSeconds = 0;
  ASSERT_TRUE(ApplyTableAddRecord(*sketch, t, record));
  // A next time of 0 counts as due, so the first changed value is entered without the clock
  // moving.
  EXPECT_EQ(t->nextEntryTime, 0);
  Change(value, u"a");
  Eval(t);
  EXPECT_EQ(t->shownRows, 4);

  // Milliseconds that would wrap, a count beyond the limit, or none.
  for (TableAddRecord bad :
       {TableAddRecord{kTableAddWhenChanged, 3, 2, 25, kTableMaxPeriodSeconds + 1},
        TableAddRecord{kTableAddWhenChanged, 26, 2, 25, 1},
        TableAddRecord{kTableAddWhenChanged, 0, 2, 25, 1},
        TableAddRecord{kTableAddWhenChanged, 3, 2, 25, -1}}) {
    // The valid record above left entries pending, so the count is cleared before each attempt to
    // show that a refused record sets nothing.
    t->pendingEntries = 0;
    EXPECT_FALSE(ApplyTableAddRecord(*sketch, t, bad));
    EXPECT_EQ(t->pendingEntries, 0);
    EXPECT_GE(t->entryInterval, 0);
  }
}

TEST_F(TableEntryCommands, RemoveAllKeepsTheLiveRowOfATableThatFollowsValues) {
  Table* t = TableWithEntries(3);
  ASSERT_EQ(Column(t), (std::vector<std::u16string>{u"1", u"2", u"3", u"4"}));
  dialogs.removeChoice.mode = kTableRemoveAll;
  RemoveTableDataCommand(sketch, 0);
  // The four rows were three entries and the live 4; the live row stays, which makes 2 headers + 1
  // = 3.
  EXPECT_EQ(t->shownRows, 3);
  // One step brings every entry back with the value it held.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Column(t), (std::vector<std::u16string>{u"1", u"2", u"3", u"4"}));
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(t->shownRows, 3);
  // Nothing left to remove: no step.
  EXPECT_EQ(RemoveTableEntries(*sketch, t, 1), 0);
}

TEST_F(TableEntryCommands, RemoveAllFromAFrozenTableLeavesOnlyTheHeaders) {
  Table* t = TableWithEntries(2, false);
  dialogs.removeChoice.mode = kTableRemoveAll;
  RemoveTableDataCommand(sketch, 0);
  // Here the last row is frozen like the others and goes with them, leaving the 2 headers.
  EXPECT_EQ(t->shownRows, 2);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Column(t), (std::vector<std::u16string>{u"1", u"2", u"3"}));
}

TEST_F(TableEntryCommands, RemoveLastRestartsThePendingPeriod) {
  Table* t = TableWithEntries(2);
  t->pendingEntries = 4;
  t->entryInterval = 5000;
  // 0 is a time already due. The removal has to move it to now + 5000 ms, so it is not reached
  // until the clock has advanced by that much, while the 4 pending entries stay.
  t->nextEntryTime = 0;
  dialogs.removeChoice.mode = kTableRemoveLast;
  RemoveTableDataCommand(sketch, 0);
  // Read with no new evaluation after the removal, so the column simply loses its last row, 3.
  EXPECT_EQ(Column(t), (std::vector<std::u16string>{u"1", u"2"}));
  EXPECT_EQ(t->pendingEntries, 4);
  EXPECT_FALSE(TimeReached(t->nextEntryTime));
  FakeNowMs() += 5000;
  EXPECT_TRUE(TimeReached(t->nextEntryTime));
}

}  // namespace
}  // namespace vel
