/*
 * Tests the table of command rows from reserving and adding rows, through refreshing their states,
 * to running their commands. Adding a row or marking a refresh class sets a dirty bit and arms a
 * timer; each timer pass refreshes the rows of one class, asks their state handlers and passes
 * changes on to the host. The fixture installs a host that answers from plain fields and logs the
 * calls it gets, and replaced handlers and actions log into g_calls, so most checks compare whole
 * logs and thereby the order of calls. Handlers, rows and dirty bits outlive a single test, which
 * is why the fixture resets them after each one.
 */
#include "commands/command_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_host.h"
#include "commands/command_table.h"
#include "commands/commands_services.h"
#include "engine/base/catalogue.h"
#include "engine/base/refresh_class.h"
#include "engine/runtime/timers.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "fakes/failing_allocator.h"
#include "fakes/fake_services.h"

namespace vel {
namespace {

// A host with one active document whose state the tests set, recording
// what the rows ask of the windows.
class RecordingHost : public CommandHost {
 public:
  // The queries answer from the public fields below. Setting a field marks no class dirty, so a
  // test must mark the class or update the row itself before the change shows.
  Sketch* ActiveDocumentSketch() override { return sketch; }
  bool ActiveDocumentModified() override { return modified; }
  bool ActiveDocumentHasFileName() override { return named; }
  bool ToolboxShown() override { return toolbox; }
  void CloseTextEdit(Sketch*) override { log.push_back("CloseTextEdit"); }
  bool ReestablishMemoryReserve() override {
    // Logged before the answer, so a refused attempt leaves its trace too.
    log.push_back("Reserve");
    return reserveOk;
  }
  PointerStateId PointerState() override { return pointer; }
  // Leaves the pointer idle, as a completed action would, and logs a different text when it is
  // called for a sketch other than the active one.
  void CompletePendingPointerAction(Sketch* on) override {
    log.push_back(on == sketch ? "CompletePointer" : "CompletePointer elsewhere");
    pointer = PointerStateId::Idle;
  }
  bool LongOperationBusy() override { return busy; }
  void UpdateTransformSection(int32_t enabled) override {
    log.push_back("TransformSection(" + std::to_string(enabled) + ")");
  }
  void UpdateTextFormatBar(int32_t enabled) override {
    log.push_back("TextFormatBar(" + std::to_string(enabled) + ")");
  }
  // The entry reads row, text, enabled, and then whether the text changed or only the enabling:
  // Compose(0,4,0,enable) is row 0 with text 4, just disabled.
  void ComposeCommandText(const CommandRowChange& c) override {
    composedFor = c.sketch;
    log.push_back("Compose(" + std::to_string(c.row) + "," + std::to_string(c.text) + "," +
                  std::to_string(c.enabled) + "," + (c.textChanged ? "text" : "enable") + ")");
  }

  // Null stands for no active document.
  Sketch* sketch = nullptr;
  // The sketch of the last composed text. A test puts another sketch here first, so that a call
  // that never came can be told from one with the right sketch.
  Sketch* composedFor = nullptr;
  bool modified = false;
  bool named = true;
  bool toolbox = false;
  bool reserveOk = true;
  PointerStateId pointer = PointerStateId::Idle;
  bool busy = false;
  std::vector<std::string> log;
};

// The handlers below are plain functions and can't reach the fixture, so they share this log and
// the values after it through globals.
std::vector<std::string> g_calls;

// A state handler whose answer the tests choose; it logs the rows it runs for.
CommandState g_state;
// The enabling is a handler's return value, apart from the CommandState it fills in.
int32_t g_enabled = 1;
Sketch* g_stateSketch = nullptr;
// Stands in for a real state handler through ReplaceCommandStateHandler. Besides the row it keeps
// the sketch it was given, which shows whose document a state describes.
int32_t ChosenState(Sketch* sketch, int32_t row, uint16_t, CommandState* out) {
  g_calls.push_back("state(" + std::to_string(row) + ")");
  g_stateSketch = sketch;
  *out = g_state;
  return g_enabled;
}

// Logs the argument alone, which shows that the value stored in the row's state reaches the
// action.
void RecordAction(Sketch* /*sketch*/, int32_t argument) {
  g_calls.push_back("action(" + std::to_string(argument) + ")");
}

// Gives each test a fresh sketch, the recording host and the real command library on the program's
// modules; the other engine services stay fakes.
class CommandRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sketch = CreateSketch(nullptr, ProgramModules());
    host.sketch = sketch;
    ProgramModules().Service<CommandHost>().Install(&host);
    ProgramModules().Service<CommandServices>().Install(
        nullptr);  // the real commands in place of the fake
    InstallCommandsLibraryServices(ProgramModules());
    // The globals keep their values from one test to the next, so each test begins by clearing
    // them.
    g_calls.clear();
    g_state = CommandState{};
    g_enabled = 1;
  }
  void TearDown() override {
    SetCommandAlternateMode(0);
    FreeCommandRows();
    ResetCommandStateForTesting();
    // Some tests store the address of a local variable in these fields. Those locals are gone by
    // now, so the pointers are cleared before the sketch is destroyed and could follow them.
    sketch->editor = nullptr;
    sketch->undoCurrent = nullptr;
    sketch->undoRedo = nullptr;
    DestroySketch(sketch);
  }

  // Returns the new row's index, or -1 when the record is invalid or no row is free.
  int32_t Add(int32_t record, int32_t ownerKind = kRowOwnerMenuItem) {
    CommandRowOwner owner;
    owner.kind = ownerKind;
    return AddCommandRow(owner, record);
  }
  // Runs engine idle passes until the command refresh has nothing left.
  void Flush() { FlushCommandRefresh(); }
  // Counts the whole timer list, not just the command refresh, so a test that expects 1 also
  // relies on no other timer being armed.
  int32_t TimerCount() {
    int32_t n = 0;
    for (TimerTask* t = TimerListHead(); t != nullptr; t = t->next) ++n;
    return n;
  }

  // Declared before the host and the sketch, so it is built before them and before SetUp runs, and
  // is destroyed last.
  fakes::FakeServices services;  // engine services other than commands
  RecordingHost host;
  Sketch* sketch = nullptr;
};

// The argument of a reservation is the number of free rows wanted and not the new capacity: with
// all three rows taken, reserving 2 gives 5.
TEST_F(CommandRowTest, ReservedRowsAreTakenLowestFirstAndReachedByMenuId) {
  ASSERT_TRUE(ReserveCommandRows(3));
  EXPECT_EQ(CommandRowCapacity(), 3);
  EXPECT_EQ(Add(1), 0);
  EXPECT_EQ(Add(3), 1);
  EXPECT_EQ(Add(69), 2);
  EXPECT_EQ(Add(70), -1) << "no free row left";
  ASSERT_TRUE(ReserveCommandRows(2));
  EXPECT_EQ(CommandRowCapacity(), 5);
  EXPECT_EQ(Add(70), 3);
  EXPECT_EQ(GetCommandRowRecord(3), 70);

  // A menu id is 0x9000 plus the row, so row 2 has 0x9002.
  EXPECT_EQ(MenuIdOfCommandRow(2), 0x9002);
  EXPECT_EQ(CommandRowFromMenuId(0x9002), 2);
  // With a capacity of 5 the last row is 4. An id has to lie within the table and not only within
  // the id range.
  EXPECT_EQ(CommandRowFromMenuId(0x9000 + 5), -1) << "beyond the capacity";
  EXPECT_EQ(CommandRowFromMenuId(0x8FFF), -1);
  EXPECT_EQ(CommandRowFromMenuId(0xB000), -1);
  EXPECT_EQ(MenuIdOfCommandRow(-1), -1);
}

// Only the shortfall is added. With one of four rows in use, three are free: asking for 3 adds
// nothing, and asking for 5 adds two, which makes 6.
TEST_F(CommandRowTest, ReserveCountsRowsAlreadyFree) {
  ASSERT_TRUE(ReserveCommandRows(4));
  Add(1);
  ASSERT_TRUE(ReserveCommandRows(3));
  EXPECT_EQ(CommandRowCapacity(), 4) << "three rows were still free";
  ASSERT_TRUE(ReserveCommandRows(5));
  EXPECT_EQ(CommandRowCapacity(), 6);
  // One row is in use, so this would need kMaxCommandRows + 1 rows in all. The refusal must leave
  // the capacity as it was.
  EXPECT_FALSE(ReserveCommandRows(kMaxCommandRows)) << "rows beyond the menu-id range";
  EXPECT_EQ(CommandRowCapacity(), 6);
}

TEST_F(CommandRowTest, FailedReserveLeavesTheTableUntouched) {
  ASSERT_TRUE(ReserveCommandRows(2));
  const int32_t row = Add(24);
  {
    // The inner scope ends the failing allocator before the checks, which then run with normal
    // allocation.
    fakes::FailingAllocator failing(0);
    EXPECT_FALSE(ReserveCommandRows(50));
  }
  EXPECT_EQ(CommandRowCapacity(), 2);
  EXPECT_EQ(GetCommandRowRecord(row), 24);
  EXPECT_EQ(GetCommandRow(24), row);
  // The same failure from an empty table, where there is no earlier storage to fall back on.
  FreeCommandRows();
  {
    fakes::FailingAllocator failing(0);
    EXPECT_FALSE(ReserveCommandRows(3));
  }
  EXPECT_EQ(CommandRowCapacity(), 0);
}

// The cache keeps the row plus 2, so row 0 is stored as 2 and can't be mistaken for one of the two
// special values: unresolved, where a lookup must search, and none, where the record has no row.
TEST_F(CommandRowTest, RecordCacheFollowsAddAndRemove) {
  ASSERT_TRUE(ReserveCommandRows(4));
  const int32_t first = Add(24);
  const int32_t second = Add(24);
  EXPECT_EQ(CommandRowCache(24), first + 2) << "filled only while empty";
  EXPECT_EQ(GetCommandRow(24), first);
  EXPECT_EQ(CommandClassChainHead(RefreshClass::Static), second) << "newest first";

  // Removing the cached row makes the entry unresolved although a second row has the same record.
  // The next lookup finds that row and fills the cache again.
  RemoveCommandRow(first);
  EXPECT_EQ(CommandRowCache(24), kRowCacheUnresolved);
  EXPECT_EQ(GetCommandRow(24), second);
  EXPECT_EQ(CommandRowCache(24), second + 2);
  EXPECT_EQ(GetCommandRowRecord(first), -1);
  EXPECT_EQ(Add(33), first) << "a removed row is reused first";

  RemoveCommandRow(second);
  // The lookup finds no row left and stores that answer, so the entry is now none and no longer
  // unresolved.
  EXPECT_EQ(GetCommandRow(24), -1);
  EXPECT_EQ(CommandRowCache(24), kRowCacheNone);
  FreeCommandRows();
  EXPECT_EQ(CommandRowCache(33), kRowCacheNone);
  EXPECT_EQ(CommandRowCapacity(), 0);
}

// Rows 0, 1 and 2 share a class and are chained newest first, 2, 1, 0. Without row 1 the refresh
// must still get from 2 to 0, which the order of the logged calls shows.
TEST_F(CommandRowTest, RemovingFromTheMiddleKeepsTheChain) {
  ReplaceCommandStateHandler(ProgramModules(), StateHandler::EvalByteCode, &ChosenState);
  ASSERT_TRUE(ReserveCommandRows(3));
  Add(1);
  Add(3);
  Add(69);
  RemoveCommandRow(1);
  RemoveCommandRow(1);  // twice: already free
  Flush();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"state(2)", "state(0)"}));
}

// Each entry point must take an index that is negative, past the table or of a free row without
// touching anything, since menus and callers may hold stale numbers.
TEST_F(CommandRowTest, BadRowsAndRecordsAreIgnored) {
  ASSERT_TRUE(ReserveCommandRows(1));
  EXPECT_EQ(Add(kCommandRecordCount), -1);
  EXPECT_EQ(Add(-1), -1);
  RemoveCommandRow(-1);
  RemoveCommandRow(5);
  UpdateCommandRow(nullptr, 7);
  UpdateCommandRowNow(-3);
  SetCommandRowState(nullptr, 9, 1, 2, CommandAction::PointOnObject, 4);
  EXPECT_FALSE(RunCommandRow(sketch, 0)) << "a free row";
  EXPECT_FALSE(RunCommandRow(sketch, 100));
  EXPECT_FALSE(CommandRowSelectionTest(100, true, true));
  EXPECT_EQ(GetCommandRowState(-1), nullptr);
  // This takes a record number, not a row.
  EXPECT_EQ(GetCommandRow(500), -1);
  EXPECT_EQ(FindCommandRow(-2), -1);
  EXPECT_EQ(CommandClassChainHead(static_cast<RefreshClass>(kRefreshClassCount)), -1);
  MarkCommandClassDirty(static_cast<RefreshClass>(kRefreshClassCount));
  // A class number is a bit position in the dirty word, so one outside the range has to be turned
  // away before it is used as a shift.
  MarkCommandClassDirty(static_cast<RefreshClass>(0xFF));
  EXPECT_EQ(DirtyCommandClasses(), 0u);
  EXPECT_FALSE(CanRunCommand(sketch, kCommandRecordCount));
  EXPECT_FALSE(CanRunCommand(sketch, -1));
}

TEST_F(CommandRowTest, AddingARowMarksItsClassAndArmsTheTimer) {
  ASSERT_TRUE(ReserveCommandRows(1));
  Add(19);  // Save, class 4
  EXPECT_EQ(DirtyCommandClasses(), 1u << 4);
  EXPECT_TRUE(CommandRefreshTimerRunning());
  // Adding only marks the class. The row keeps the unset kind until its first refresh.
  EXPECT_EQ(GetCommandRowState(0)->kind, kRowKindUnset);
}

// The timer is stopped by hand while its bit stays set, a state that tells the two rules apart: a
// bit that is already set does nothing, and a newly set one arms the timer.
TEST_F(CommandRowTest, MarkingAnAlreadyDirtyClassDoesNotRearmTheTimer) {
  MarkCommandClassDirty(RefreshClass::AlternateWording);
  ASSERT_EQ(TimerCount(), 1);
  StopTimer(TimerListHead());
  MarkCommandClassDirty(RefreshClass::AlternateWording);
  EXPECT_FALSE(CommandRefreshTimerRunning()) << "bit already set";
  MarkCommandClassDirty(RefreshClass::Document);
  EXPECT_TRUE(CommandRefreshTimerRunning()) << "a newly set bit arms it";
  MarkCommandClassesDirty((1u << 5) | (1u << 6));
  EXPECT_EQ(TimerCount(), 1) << "while armed only the bits change";
  // 0x78 is bits 3 to 6: alternate wording, document, and the classes 5 and 6 marked together.
  EXPECT_EQ(DirtyCommandClasses(), 0x78u);
}

// A pass takes the lowest dirty class and all its rows, newest first. So rows 2 and 1 of class 1
// go before row 0 of class 4, although row 0 was added first, and the timer stays armed for the
// class that remains.
TEST_F(CommandRowTest, EachIdlePassRefreshesOneClass) {
  ReplaceCommandStateHandler(ProgramModules(), StateHandler::EvalByteCode, &ChosenState);
  ReplaceCommandStateHandler(ProgramModules(), StateHandler::Save, &ChosenState);
  ASSERT_TRUE(ReserveCommandRows(3));
  Add(19);  // class 4
  Add(1);   // class 1
  Add(3);   // class 1
  RunDueTimers();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"state(2)", "state(1)"})) << "class 1 first";
  EXPECT_EQ(DirtyCommandClasses(), 1u << 4);
  EXPECT_TRUE(CommandRefreshTimerRunning());
  g_calls.clear();
  RunDueTimers();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"state(0)"}));
  EXPECT_EQ(DirtyCommandClasses(), 0u);
  EXPECT_FALSE(CommandRefreshTimerRunning());
}

TEST_F(CommandRowTest, StatesDescribeTheActiveDocumentWhateverIsCurrent) {
  ReplaceCommandStateHandler(ProgramModules(), StateHandler::EvalByteCode, &ChosenState);
  ASSERT_TRUE(ReserveCommandRows(1));
  const int32_t row = Add(1);
  g_state.kind = 10;  // a checked item's text is composed on every update
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  // The second round has no active document. The handler must then get null and not the sketch of
  // an earlier call.
  for (Sketch* active : {sketch, static_cast<Sketch*>(nullptr)}) {
    host.sketch = active;
    g_stateSketch = other;
    host.composedFor = other;
    MarkCommandClassDirty(RefreshClass::Selection);
    FlushCommandRefresh();
    EXPECT_EQ(g_stateSketch, active) << "the refresh timer";
    EXPECT_EQ(host.composedFor, active) << "the menu text of the refresh";
    g_stateSketch = other;
    host.composedFor = other;
    // This path bypasses the timer, so it has to look up the active document for itself.
    UpdateCommandRowNow(row);
    EXPECT_EQ(g_stateSketch, active) << "an immediate update";
    EXPECT_EQ(host.composedFor, active) << "the menu text of the update";
  }
  DestroySketch(other);
}

// RefreshDirtyCommandClasses returns 1 while another class is still dirty and 0 once none is. A
// class with no rows uses up a pass like any other, and a call with nothing dirty is harmless.
TEST_F(CommandRowTest, AClassWithoutRowsIsClearedWithoutWork) {
  MarkCommandClassesDirty(RefreshClassBit(RefreshClass::ActiveSketch) |
                          RefreshClassBit(RefreshClass::Toolbox));
  host.log.clear();
  EXPECT_EQ(RefreshDirtyCommandClasses(), 1) << "the toolbox class still dirty";
  EXPECT_EQ(DirtyCommandClasses(), RefreshClassBit(RefreshClass::Toolbox));
  EXPECT_EQ(RefreshDirtyCommandClasses(), 0);
  EXPECT_EQ(RefreshDirtyCommandClasses(), 0);
  EXPECT_TRUE(host.log.empty());
}

// The two rows belong to different classes, so a single pass would not be enough; the flush has to
// repeat until the timer stops.
TEST_F(CommandRowTest, FlushRunsTheTimerToCompletion) {
  ReplaceCommandStateHandler(ProgramModules(), StateHandler::EvalByteCode, &ChosenState);
  ASSERT_TRUE(ReserveCommandRows(2));
  Add(1);
  Add(25);
  FlushCommandRefresh();
  EXPECT_EQ(DirtyCommandClasses(), 0u);
  EXPECT_FALSE(CommandRefreshTimerRunning());
  EXPECT_EQ(GetCommandRowState(1)->text, 68) << "Undo refreshed too";
}

// The engine reaches the rows through CommandSvc, so this shows that the service works on the same
// table and dirty bits as the direct calls.
TEST_F(CommandRowTest, EngineMarksAndRefreshesThroughTheService) {
  ASSERT_TRUE(ReserveCommandRows(1));
  Add(15);
  FlushCommandRefresh();
  CommandSvc().MarkCommandClassDirty(RefreshClass::Static);
  EXPECT_EQ(DirtyCommandClasses(), 1u);
  // Static is bit 0 and the only one marked, so one pass leaves nothing to do.
  EXPECT_EQ(CommandSvc().RefreshDirtyCommandClasses(), 0);
  CommandSvc().FreeCommandRows();
  EXPECT_EQ(CommandRowCapacity(), 0);
}

// The host hears of a row when its text or enabling changes, or when its kind is non-zero before
// or after the update. Everything else is left out, so that an unchanged menu isn't rewritten.
TEST_F(CommandRowTest, OnlyChangedStatesReachTheMenu) {
  ReplaceCommandStateHandler(ProgramModules(), StateHandler::EvalByteCode, &ChosenState);
  ASSERT_TRUE(ReserveCommandRows(1));
  const int32_t row = Add(1);
  g_state.text = 4;
  Flush();
  EXPECT_EQ(host.log, (std::vector<std::string>{"Compose(0,4,1,text)"})) << "first refresh";

  host.log.clear();
  UpdateCommandRow(nullptr, row);
  EXPECT_TRUE(host.log.empty()) << "same text, kind 0, same enabled";

  // The text stays 4, so the entry must say that only the enabling changed.
  g_enabled = 0;
  UpdateCommandRow(nullptr, row);
  EXPECT_EQ(host.log, (std::vector<std::string>{"Compose(0,4,0,enable)"}));

  host.log.clear();
  g_state.text = 5;
  UpdateCommandRow(nullptr, row);
  EXPECT_EQ(host.log, (std::vector<std::string>{"Compose(0,5,0,text)"}));

  host.log.clear();
  g_state.kind = 10;  // checked: rewritten every time
  UpdateCommandRow(nullptr, row);
  UpdateCommandRow(nullptr, row);
  EXPECT_EQ(host.log.size(), 2u);
  host.log.clear();
  g_state.kind = 0;  // leaving a non-zero kind rewrites once more
  // The first update goes from kind 10 to 0 and is still reported; the second goes from 0 to 0 and
  // is not, hence one entry.
  UpdateCommandRow(nullptr, row);
  UpdateCommandRow(nullptr, row);
  EXPECT_EQ(host.log.size(), 1u);
}

// Kinds 15 and 12 are passed to the transformation section and the text format bar with their
// enabling alone. No menu text is composed for either row.
TEST_F(CommandRowTest, SectionAndFormatBarRowsGoToTheirOwners) {
  ReplaceCommandStateHandler(ProgramModules(), StateHandler::EvalByteCode, &ChosenState);
  ASSERT_TRUE(ReserveCommandRows(2));
  Add(138);                         // custom transformation section
  Add(98, kRowOwnerTextFormatBar);  // drives the text format bar
  g_state.kind = 15;
  UpdateCommandRow(nullptr, 0);
  g_state.kind = 12;
  g_enabled = 0;
  UpdateCommandRow(nullptr, 1);
  EXPECT_EQ(host.log, (std::vector<std::string>{"TransformSection(1)", "TextFormatBar(0)"}));
}

// The refresh replaces the unset kind with 0 even when no handler answers, so the row ends in a
// definite, disabled state.
TEST_F(CommandRowTest, MissingHandlerShowsTheDisabledFallback) {
  ASSERT_TRUE(ReserveCommandRows(1));
  const int32_t row = Add(63);  // Plot Points On Path, program not yet installed
  Flush();
  const CommandRow* state = GetCommandRowState(row);
  EXPECT_EQ(state->text, 261);
  EXPECT_EQ(state->enabled, 0);
  EXPECT_EQ(state->kind, 0);
}

// A static state is enabled with no document at all, while the other needs an active sketch. Both
// carry their own record number as argument, 15 and 54.
TEST_F(CommandRowTest, StaticAndSketchStates) {
  ASSERT_TRUE(ReserveCommandRows(2));
  const int32_t quit = Add(15);
  const int32_t link = Add(54);
  host.sketch = nullptr;
  Flush();
  EXPECT_EQ(GetCommandRowState(quit)->text, 46);
  EXPECT_EQ(GetCommandRowState(quit)->action, CommandAction::Quit);
  EXPECT_EQ(GetCommandRowState(quit)->argument, 15);
  EXPECT_NE(GetCommandRowState(quit)->enabled, 0);
  EXPECT_EQ(GetCommandRowState(link)->enabled, 0) << "no current sketch";
  host.sketch = sketch;
  // A change of the host's sketch marks no class, so the row is updated directly.
  UpdateCommandRowNow(link);
  EXPECT_NE(GetCommandRowState(link)->enabled, 0);
  EXPECT_EQ(GetCommandRowState(link)->argument, 54);
}

TEST_F(CommandRowTest, ShiftSwitchesToTheAlternateFormsAfterTheNextRefresh) {
  UndoRecord step;
  // A non-null current step is what makes Undo available. The record is a local variable; TearDown
  // clears the pointer to it.
  sketch->undoCurrent = &step;
  ASSERT_TRUE(ReserveCommandRows(3));
  const int32_t saveAs = Add(20);
  const int32_t undo = Add(25);
  const int32_t prefs = Add(80);
  Flush();
  EXPECT_EQ(GetCommandRowState(saveAs)->text, 52);
  EXPECT_EQ(GetCommandRowState(undo)->text, 69);
  EXPECT_EQ(GetCommandRowState(undo)->kind, 5) << "the step's name is filled in";
  EXPECT_EQ(GetCommandRowState(prefs)->text, 162);

  SetCommandAlternateMode(1);
  // The switch marks five classes and changes no row by itself, so a reader of the states sees the
  // old forms until the refresh has run.
  EXPECT_EQ(DirtyCommandClasses(), (1u << 6) | (1u << 7) | (1u << 3) | (1u << 12) | (1u << 5));
  EXPECT_EQ(GetCommandRowState(saveAs)->text, 52) << "only after the refresh";
  Flush();
  EXPECT_EQ(GetCommandRowState(saveAs)->text, 53);
  EXPECT_EQ(GetCommandRowState(saveAs)->argument, 2);
  EXPECT_EQ(GetCommandRowState(undo)->text, 197);
  EXPECT_EQ(GetCommandRowState(undo)->argument, 0x200);
  EXPECT_EQ(GetCommandRowState(prefs)->text, 163);
  EXPECT_EQ(GetCommandRowState(prefs)->argument, 1);

  SetCommandAlternateMode(1);
  EXPECT_EQ(DirtyCommandClasses(), 0u) << "no change, nothing marked";
  SetCommandAlternateMode(0);
  Flush();
  EXPECT_EQ(GetCommandRowState(saveAs)->text, 52);
  EXPECT_EQ(GetCommandRowState(undo)->text, 69);
  EXPECT_EQ(GetCommandRowState(prefs)->text, 162);
}

// Alternate mode is on, yet without a step Undo keeps its plain text 68 and doesn't take the
// alternate 197: a missing history comes before the mode.
TEST_F(CommandRowTest, UndoWithoutHistoryIsDisabledWithThePlainText) {
  ASSERT_TRUE(ReserveCommandRows(2));
  const int32_t undo = Add(25);
  const int32_t redo = Add(26);
  SetCommandAlternateMode(1);
  Flush();
  EXPECT_EQ(GetCommandRowState(undo)->enabled, 0);
  EXPECT_EQ(GetCommandRowState(undo)->text, 68);
  EXPECT_EQ(GetCommandRowState(redo)->text, 70);
  EXPECT_EQ(GetCommandRowState(redo)->kind, 0);
}

TEST_F(CommandRowTest, SaveAndCloseFollowTheDocument) {
  ASSERT_TRUE(ReserveCommandRows(2));
  const int32_t save = Add(19);
  const int32_t close = Add(101);
  Flush();
  EXPECT_EQ(GetCommandRowState(save)->enabled, 0);
  EXPECT_EQ(GetCommandRowState(save)->text, 51);
  EXPECT_EQ(GetCommandRowState(close)->text, 201);
  host.modified = true;
  host.named = false;
  // The fields changed without notice, so the class is marked by hand. This one mark refreshes
  // both Save and Close.
  MarkCommandClassDirty(RefreshClass::Document);
  Flush();
  EXPECT_NE(GetCommandRowState(save)->enabled, 0);
  EXPECT_EQ(GetCommandRowState(save)->text, 50) << "an untitled document asks for a name";
  EXPECT_EQ(GetCommandRowState(close)->text, 200);
}

// The text edit is closed before the memory reserve is checked, and the flag 0x20 on Cut's record
// leaves it open, because that command works on the text being edited.
TEST_F(CommandRowTest, CommandsCloseAnOpenTextEditUnlessTheyActOnIt) {
  ReplaceCommandAction(ProgramModules(), CommandAction::HideObjects, &RecordAction);
  ReplaceCommandAction(ProgramModules(), CommandAction::Cut, &RecordAction);
  int dummy = 0;
  // Only whether the pointer is null matters here. It doesn't point to a real editor, so nothing
  // in this test may follow it.
  sketch->editor = reinterpret_cast<InPlaceEditor*>(&dummy);
  ASSERT_TRUE(ReserveCommandRows(2));
  const int32_t hide = Add(22);  // Hide Objects
  const int32_t cut = Add(111);  // Cut, flag 0x20
  // Sets the state by hand in place of a refresh: row, enabled, text, action and argument, in that
  // order.
  SetCommandRowState(nullptr, hide, 1, 65, CommandAction::HideObjects, 7);
  SetCommandRowState(nullptr, cut, 1, 217, CommandAction::Cut, 0);
  host.log.clear();
  EXPECT_TRUE(RunCommandRow(sketch, cut));
  EXPECT_EQ(host.log, (std::vector<std::string>{"Reserve"}));
  host.log.clear();
  EXPECT_TRUE(RunCommandRow(sketch, hide));
  EXPECT_EQ(host.log, (std::vector<std::string>{"CloseTextEdit", "Reserve"}));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"action(0)", "action(7)"}));
}

// A hover tracker and the pointer resting on a drag handle such as a
// parameter's value box are pending, not gestures: they end and the
// command runs.
TEST_F(CommandRowTest, APendingPointerActionCompletesBeforeTheCommand) {
  // The log shows the order: the reserve is checked first, then the pending pointer action is
  // completed, and then the action runs with its stored argument 3.
  ReplaceCommandAction(ProgramModules(), CommandAction::HideObjects, &RecordAction);
  ASSERT_TRUE(ReserveCommandRows(1));
  const int32_t hide = Add(22);
  SetCommandRowState(nullptr, hide, 1, 65, CommandAction::HideObjects, 3);
  for (PointerStateId pending : {PointerStateId::TrackerHover, PointerStateId::HandleHover}) {
    g_calls.clear();
    host.pointer = pending;
    host.log.clear();
    EXPECT_TRUE(RunCommandRow(sketch, hide)) << ToIndex(pending);
    EXPECT_EQ(host.log, (std::vector<std::string>{"Reserve", "CompletePointer"}))
        << ToIndex(pending);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"action(3)"})) << ToIndex(pending);
  }
}

// One row of the refusal table: the host's answers, the record asked about and the expected
// verdict. The first field labels a failure.
struct RefusalCase {
  const char* what;
  int32_t record;
  bool reserveOk;
  PointerStateId pointer;
  bool busy;
  bool allowed;
};

// CanRunCommand takes a record and not a row, so no rows are reserved. The records differ in what
// they ignore: 15 runs without the reserve, 29 despite the pointer and a long operation, 30
// despite all three.
TEST_F(CommandRowTest, CanRunCommandRefusals) {
  const RefusalCase cases[] = {
      {"idle", 22, true, PointerStateId::Idle, false, true},
      {"memory reserve lost", 22, false, PointerStateId::Idle, false, false},
      {"Quit runs without the reserve", 15, false, PointerStateId::Idle, false, true},
      {"pointer busy", 22, true, PointerStateId::DraggingLabel, false, false},
      {"button down on a drag handle", 22, true, PointerStateId::HandlePressed, false, false},
      {"long operation busy", 22, true, PointerStateId::Idle, true, false},
      {"Trace ignores pointer and busy state", 29, true, PointerStateId::DraggingLabel, true, true},
      {"Speed ignores everything", 30, false, PointerStateId::Constructing, true, true},
  };
  for (const RefusalCase& c : cases) {
    // All three answers are set for each case, so nothing carries over from the one before.
    host.reserveOk = c.reserveOk;
    host.pointer = c.pointer;
    host.busy = c.busy;
    EXPECT_EQ(CanRunCommand(sketch, c.record), c.allowed) << c.what;
  }
}

TEST_F(CommandRowTest, RefusedOrEmptyActionsDoNothing) {
  ASSERT_TRUE(ReserveCommandRows(2));
  const int32_t hide = Add(22);
  SetCommandRowState(nullptr, hide, 1, 65, CommandAction::HideObjects, 0);
  // An enabled row isn't enough: with no function in the action's slot the run reports false and
  // calls nothing.
  EXPECT_FALSE(RunCommandRow(sketch, hide)) << "action slot not filled yet";
  ReplaceCommandAction(ProgramModules(), CommandAction::HideObjects, &RecordAction);
  // The slot is filled now, so the long operation alone is the reason for this refusal.
  host.busy = true;
  EXPECT_FALSE(RunCommandRow(sketch, hide));
  EXPECT_TRUE(g_calls.empty());
  host.busy = false;
  const int32_t about = Add(33);
  SetCommandRowState(nullptr, about, 1, 87, CommandAction::NoCommand, 33);
  EXPECT_TRUE(RunCommandRow(sketch, about)) << "NoCommand is always there";
}

// The two flags of the test ask for the selection's menu and the background's menu. Flag 0x02 puts
// a record in the first and 0x04 in the second; with 0x08 the argument of the row's current state
// decides, so it can change with each update.
TEST_F(CommandRowTest, ContextMenuMembership) {
  ASSERT_TRUE(ReserveCommandRows(3));
  const int32_t hide = Add(22);     // flag 0x02
  const int32_t show = Add(23);     // flag 0x04
  const int32_t animate = Add(28);  // flag 0x08: the state decides
  SetCommandRowState(nullptr, hide, 1, 65, CommandAction::HideObjects, 0);
  SetCommandRowState(nullptr, show, 1, 66, CommandAction::ShowAllHidden, 0);
  SetCommandRowState(nullptr, animate, 1, 80, CommandAction::Animate,
                     static_cast<int32_t>(kRowArgBackgroundMenu));
  EXPECT_TRUE(CommandRowSelectionTest(hide, true, false));
  EXPECT_FALSE(CommandRowSelectionTest(hide, false, true));
  EXPECT_FALSE(CommandRowSelectionTest(show, true, false));
  EXPECT_TRUE(CommandRowSelectionTest(show, false, true));
  EXPECT_FALSE(CommandRowSelectionTest(animate, true, false));
  EXPECT_TRUE(CommandRowSelectionTest(animate, false, true));
  // The same row with the other argument moves to the selection's menu, with no change to its
  // record.
  SetCommandRowState(nullptr, animate, 1, 80, CommandAction::Animate,
                     static_cast<int32_t>(kRowArgSelectionMenu));
  EXPECT_TRUE(CommandRowSelectionTest(animate, true, false));
  // Asks for both menus at once, so only the disabled state can keep the row out.
  SetCommandRowState(nullptr, hide, 0, 64, CommandAction::HideObjects, 0);
  EXPECT_FALSE(CommandRowSelectionTest(hide, true, true)) << "disabled rows never appear";
}

}  // namespace
}  // namespace vel
