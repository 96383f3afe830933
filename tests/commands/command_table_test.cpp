/*
 * Checks the static command table three ways: the records themselves, the byte programs that
 * decide a command's state, and the slots that hold the functions answering actions and states.
 * The record tests compare fields, refresh classes and packed parameters with literal
 * expectations. The program tests split the shared code array into clauses with WalkProgram and
 * check that the clauses agree with the records that point at them. The slot tests install and
 * replace answers in the modules in force, so unlike the others they change shared state, and each
 * works on slots of its own.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/string_lists.h"
#include "engine/base/refresh_class.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

std::u16string Text(int32_t index) {
  // A missing catalogue entry becomes an empty string, which the record test then reports as a
  // failure instead of building a string from null.
  const char16_t* text = ListStringText(StringList::CommandText, index);
  return text != nullptr ? text : u"";
}

// Unpacks the class's bit set into record numbers. Record r is bit r % 64 of word r / 64, so
// record 148 is bit 20 of word 2. The one must be 64 bits wide, because the shift goes up to 63.
std::set<int32_t> Members(RefreshClass refreshClass) {
  const auto bits = RecordsOfRefreshClass(refreshClass);
  std::set<int32_t> out;
  for (int32_t r = 0; r < kCommandRecordCount; ++r) {
    if (bits[static_cast<size_t>(r / 64)] & (uint64_t{1} << (r % 64))) out.insert(r);
  }
  return out;
}

// Both ends are included: Range(87, 97) gives eleven records. A first above last gives an empty
// set.
std::set<int32_t> Range(int32_t first, int32_t last) {
  std::set<int32_t> out;
  for (int32_t r = first; r <= last; ++r) out.insert(r);
  return out;
}

TEST(CommandTableRecords, HoldsEveryRecordWithValidFields) {
  ASSERT_EQ(kCommandRecords.size(), 149u);
  for (int32_t r = 0; r < kCommandRecordCount; ++r) {
    const CommandRecord& rec = *GetCommandRecord(r);
    EXPECT_LT(rec.refreshClass, kRefreshClassCount) << r;
    EXPECT_LT(rec.stateHandler, kStateHandlerCount) << r;
    // Only the low six bits are flags; a set bit above them fails here.
    EXPECT_EQ(rec.flags & ~0x3F, 0) << r;
    EXPECT_EQ(rec.reserved, 0) << r;
    EXPECT_FALSE(Text(rec.fallbackText).empty()) << r;
    // The first slot must be filled, while later slots may hold kNoAction as padding.
    EXPECT_NE(rec.actions[0], kNoAction) << r;
    for (uint8_t a : rec.actions) EXPECT_TRUE(a == kNoAction || a < kCommandActionCount) << r;
  }
  // The lookup answers null on both sides of the table, so -1 and the count itself are valid
  // questions.
  EXPECT_EQ(GetCommandRecord(-1), nullptr);
  EXPECT_EQ(GetCommandRecord(kCommandRecordCount), nullptr);
}

// One expected row. The actions list holds only the filled slots, in slot order, without the
// padding.
struct RecordCase {
  int32_t record;
  const char16_t* text;
  int32_t refreshClass;
  int32_t handler;
  uint8_t flags;
  std::vector<int32_t> actions;
};

TEST(CommandTableRecords, SpotChecksMatchTheTable) {
  const RecordCase cases[] = {
      {0, u"对象上的点(&P)", 1, 1, 0x00, {3}},
      {2, u"交点(&I)", 1, 1, 0x00, {0, 2, 68}},
      {15, u"退出(&Q)", 0, 0, 0x01, {6}},
      {19, u"保存(&S)", 4, 14, 0x05, {9}},
      {25, u"撤消(&U)", 6, 2, 0x25, {14}},
      {27, u"分离/合并(&S)", 7, 3, 0x02, {15, 16, 17}},
      {33, u"关于维创绘图(&A)…", 0, 0, 0x25, {22}},
      {63, u"在^A上绘制点(&V)…", 1, 1, 0x08, {0, 30}},
      {82, u"显示工具箱(&O)", 9, 5, 0x35, {38}},
      {113, u"粘贴(&P)", 5, 18, 0x24, {55}},
      {138, u"垂线(&D)", 1, 1, 0x00, {0}},
      {145, u"左箭头", 1, 20, 0x02, {76}},
      {147, u"绘制参数曲线(&C)…", 2, 13, 0x04, {79}},
      {148, u"格点(&O)", 11, 7, 0x04, {78}},
  };
  for (const RecordCase& c : cases) {
    const CommandRecord& rec = *GetCommandRecord(c.record);
    EXPECT_EQ(Text(rec.fallbackText), std::u16string(c.text)) << c.record;
    EXPECT_EQ(rec.refreshClass, c.refreshClass) << c.record;
    EXPECT_EQ(rec.stateHandler, c.handler) << c.record;
    EXPECT_EQ(rec.flags, c.flags) << c.record;
    // Dropping the empty slots lets a row with one action and a row with three be compared in the
    // same way, with their order still checked.
    std::vector<int32_t> actions;
    for (uint8_t a : rec.actions)
      if (a != kNoAction) actions.push_back(a);
    EXPECT_EQ(actions, c.actions) << c.record;
  }
}

TEST(CommandTableRecords, RefreshClassesHoldTheirCommands) {
  // Every class of the catalogue with the records it holds; the selection
  // class holds the rest.
  const std::pair<RefreshClass, std::set<int32_t>> cases[] = {
      {RefreshClass::Static, {15, 16, 17, 18, 24, 33}},
      {RefreshClass::ActiveSketch, {54, 107, 108, 109, 110, 122, 147}},
      {RefreshClass::AlternateWording, {20, 80}},
      {RefreshClass::Document, {19, 101}},
      {RefreshClass::Clipboard, {113}},
      {RefreshClass::History, {25, 26}},
      {RefreshClass::SelectionDetail,
       [] {
         // Nine single records and the run 87 to 97 make twenty. The lambda is called on the spot
         // because a braced list cannot hold a run.
         std::set<int32_t> s{27, 28, 46, 51, 72, 104, 118, 123, 127};
         for (int32_t r : Range(87, 97)) s.insert(r);
         return s;
       }()},
      {RefreshClass::Motion, {30, 31, 105}},
      {RefreshClass::Toolbox, {82}},
      {RefreshClass::SelectAll, {48}},
      {RefreshClass::Grid, {60, 65, 66, 67, 68, 148}},
      {RefreshClass::ShowHide, {23, 59}},
      {RefreshClass::Traces, {71}},
      {RefreshClass::TextEdit, {98, 111, 112, 114}},
      {RefreshClass::TextPalette, {99}},
      {RefreshClass::CustomTransforms, {137}},
  };
  size_t listed = 0;
  for (const auto& [refreshClass, records] : cases) {
    EXPECT_EQ(Members(refreshClass), records) << "class " << ToIndex(refreshClass);
    // The sixteen classes listed add up to 60 records, which leaves 149 - 60 = 89 for the
    // selection class. A record moved between classes must be moved here too.
    listed += records.size();
  }
  // Everything else depends on the selection only.
  EXPECT_EQ(std::size(cases), static_cast<size_t>(kRefreshClassCount - 1));
  EXPECT_EQ(Members(RefreshClass::Selection).size(), kCommandRecords.size() - listed);
  // A class number one past the last yields no records.
  EXPECT_TRUE(Members(static_cast<RefreshClass>(kRefreshClassCount)).empty());
}

// For these two handlers the parameter repeats the record's fallback text and first action in
// packed form, so a change to either field needs the parameter changed with it.
TEST(CommandTableRecords, StaticStatesPackTheirTextAndAction) {
  int32_t statics = 0;
  for (const CommandRecord& rec : kCommandRecords) {
    if (StateHandlerOf(rec) != StateHandler::Static &&
        StateHandlerOf(rec) != StateHandler::NeedsSketch)
      continue;
    ++statics;
    EXPECT_EQ(StaticStateText(rec.parameter), rec.fallbackText) << rec.name;
    EXPECT_EQ(StaticStateAction(rec.parameter), FirstRecordAction(rec)) << rec.name;
  }
  // The fixed count keeps the loop from passing because it matched too few records.
  EXPECT_EQ(statics, 13);
  // 277 does not fit in eight bits, so this record also proves that the packing keeps the higher
  // text bit.
  EXPECT_EQ(StaticStateText(GetCommandRecord(147)->parameter), 277);
  EXPECT_EQ(StaticStateAction(GetCommandRecord(147)->parameter),
            CommandAction::PlotParametricCurve);
}

TEST(CommandTableRecords, HandlerParametersSelectTheVariant) {
  const std::pair<int32_t, uint16_t> cases[] = {
      {25, 0}, {26, 1}, {128, 0}, {129, 1}, {140, 0}, {141, 1}, {144, 4}, {145, 5},
  };
  for (const auto& [record, parameter] : cases)
    EXPECT_EQ(GetCommandRecord(record)->parameter, parameter) << record;
}

// Walks one program from its offset: clauses with tests, then the first
// clause without tests ends it. Returns the end offset, or 0 on a fault.
size_t WalkProgram(size_t at, std::vector<std::vector<uint8_t>>* clauses) {
  while (at < kCommandStateCode.size()) {
    const uint8_t length = kCommandStateCode[at];
    // The length byte counts itself and the code after it, so less than 2 is malformed, and a
    // length of 0 would never advance. Returning 0 is unambiguous, since a good walk ends at least
    // two bytes in.
    if (length < 2 || at + length > kCommandStateCode.size()) return 0;
    clauses->emplace_back(kCommandStateCode.begin() + static_cast<ptrdiff_t>(at),
                          kCommandStateCode.begin() + static_cast<ptrdiff_t>(at + length));
    // Read before the offset moves on. Codes 0 and 9 in this place mean a clause without tests,
    // which closes the program.
    const uint8_t op = kCommandStateCode[at + 1];
    at += length;
    if (op == 0 || op == 9) return at;
  }
  // The code ran out before a closing clause was found.
  return 0;
}

// For a byte code record the parameter is the offset of its program. Record 1's program is 38
// bytes long, so record 2 must start 38 bytes after it. Changing the length of one program shifts
// the parameter of every later one.
TEST(CommandTablePrograms, ProgramsLieBackToBackInRecordOrder) {
  size_t at = 0;
  int32_t programs = 0;
  for (int32_t r = 0; r < kCommandRecordCount; ++r) {
    const CommandRecord& rec = kCommandRecords[static_cast<size_t>(r)];
    if (StateHandlerOf(rec) != StateHandler::EvalByteCode) {
      EXPECT_TRUE(CommandStateProgram(r).empty()) << r;
      continue;
    }
    ++programs;
    // Stops at the first wrong offset, because all later ones would be measured from a bad
    // position.
    ASSERT_EQ(rec.parameter, at) << "record " << r;
    std::vector<std::vector<uint8_t>> clauses;
    const size_t end = WalkProgram(at, &clauses);
    ASSERT_NE(end, 0u) << "record " << r;
    EXPECT_EQ(CommandStateProgram(r).size(), end - at) << r;
    at = end;
  }
  // The last program must end exactly at the end of the array, with no bytes left over.
  EXPECT_EQ(at, kCommandStateCode.size());
  EXPECT_EQ(programs, 107);
}

TEST(CommandTablePrograms, ResultsAgreeWithTheRecords) {
  for (int32_t r = 0; r < kCommandRecordCount; ++r) {
    const CommandRecord& rec = kCommandRecords[static_cast<size_t>(r)];
    if (StateHandlerOf(rec) != StateHandler::EvalByteCode) continue;
    std::vector<std::vector<uint8_t>> clauses;
    ASSERT_NE(WalkProgram(rec.parameter, &clauses), 0u);
    std::set<int32_t> enabledActions;
    for (const auto& clause : clauses) {
      // A full result takes the last seven bytes: 0, text, kind, enabled, action and two argument
      // bytes. With the length byte that needs at least eight, so the shorter style clauses are
      // passed over.
      if (clause.size() < 8 || clause[clause.size() - 7] != 0) continue;
      const size_t res = clause.size() - 7;
      // In the 14-byte first clause of record 1 the result starts at 7, enabled is byte 10 and the
      // action byte 11. A disabled clause is skipped, as its zero action byte would otherwise
      // count as action 0.
      if (clause[res + 3] != 0) enabledActions.insert(clause[res + 4]);
    }
    const auto& last = clauses.back();
    if (last[1] == 9) {
      // Style items: the action comes with the slot.
      EXPECT_TRUE(r >= 87 && r <= 97) << r;
      continue;
    }
    // The closing clause has no tests, so its text is at byte 2 and its kind at byte 3. Bit 7 of
    // the kind adds 256: text byte 4 with that bit set is text 260.
    const int32_t fallbackText = last[2] + ((last[3] & 0x80) ? 256 : 0);
    EXPECT_EQ(fallbackText, rec.fallbackText) << r;
    std::set<int32_t> recordActions;
    for (uint8_t a : rec.actions)
      if (a != kNoAction) recordActions.insert(a);
    // Sets are compared because several clauses may enable one action, as both enabling clauses of
    // record 1 do with action 0.
    EXPECT_EQ(enabledActions, recordActions) << r;
  }
}

TEST(CommandTablePrograms, SpotChecksAreByteExact) {
  const std::vector<uint8_t> midpoint{
      14, 1, 2, 1,  1,   14, 1, 0,  4, 0, 1, 0, 0, 10,         // N(1)=1, N(14)=1 -> t4 a0(10)
      16, 1, 1, 14, 129, 2,  1, 14, 0, 0, 5, 0, 1, 0,  0, 10,  // N(14)>=1, N(1)=N(14) -> t5
      8,  0, 4, 0,  0,   0,  0, 0,                             // otherwise -> t4 off
  };
  const auto program = CommandStateProgram(1);
  EXPECT_EQ(std::vector<uint8_t>(program.begin(), program.end()), midpoint);
  // Plot Points On Path, first clause: N(28)=1, N(5)>=1, N(1)=N(5)+1 ->
  // t260 k14 a0(0x40a2): the text above 255 sets bit 7 of the kind.
  const std::vector<uint8_t> plotOnPath{18, 1, 2, 28, 1,         5, 129, 2,    1,
                                        5,  1, 0, 4,  0x80 | 14, 1, 0,   0x40, 0xA2};
  const auto program63 = CommandStateProgram(63);
  // Must hold before the 18-byte prefix is taken below, or the copy would read past the program.
  ASSERT_GE(program63.size(), plotOnPath.size());
  EXPECT_EQ(std::vector<uint8_t>(program63.begin(), program63.begin() + 18), plotOnPath);
  // Style items: F0 -> slot with 0x100; otherwise -> slot.
  const std::vector<uint8_t> dotted{5, 3, 0, 9, 1, 3, 9, 0};
  const auto program87 = CommandStateProgram(87);
  EXPECT_EQ(std::vector<uint8_t>(program87.begin(), program87.end()), dotted);
}

// Numbers no action has: the first past the catalogue, and a record's
// empty slot.
constexpr auto kPastTheActions = static_cast<CommandAction>(kCommandActionCount);
constexpr auto kEmptyActionSlot = static_cast<CommandAction>(kNoAction);

TEST(CommandTableSlots, ActionNamesAndSlotsByNumber) {
  EXPECT_STREQ(CommandActionName(CommandAction::ConstructByRecipe), "RunConstructionRecipe");
  EXPECT_STREQ(CommandActionName(CommandAction::NoCommand), "NoCommand");
  EXPECT_STREQ(CommandActionName(CommandAction::PlotParametricCurve), "PlotParametricCurveCommand");
  EXPECT_EQ(CommandActionName(kPastTheActions), nullptr);
  EXPECT_EQ(CommandActionName(kEmptyActionSlot), nullptr);
  // This library fills only the slots it owns; the rest wait for theirs.
  EXPECT_NE(GetCommandAction(CommandAction::NoCommand), nullptr);
  EXPECT_EQ(GetCommandAction(CommandAction::ConstructByRecipe), nullptr);
  EXPECT_NE(GetCommandStateHandler(StateHandler::Static), nullptr);
  EXPECT_EQ(GetCommandStateHandler(StateHandler::EvalByteCode), nullptr);
}

void FirstMarkAnswer(Sketch* /*sketch*/, int32_t) {}
void SecondMarkAnswer(Sketch* /*sketch*/, int32_t) {}
int32_t OwnSaveAnswer(Sketch*, int32_t, uint16_t, CommandState*) {
  return 1;
}

TEST(CommandTableSlots, EachSlotTakesOneAnswerInTheModulesInForce) {
  Modules& modules = ProgramModules();
  EXPECT_FALSE(InstallCommandAction(modules, kPastTheActions, &FirstMarkAnswer));
  EXPECT_FALSE(InstallCommandAction(modules, kEmptyActionSlot, &FirstMarkAnswer));
  EXPECT_EQ(GetCommandAction(kPastTheActions), nullptr);
  EXPECT_TRUE(InstallCommandAction(modules, CommandAction::Mark, &FirstMarkAnswer));
  EXPECT_TRUE(InstallCommandAction(modules, CommandAction::Mark,
                                   &FirstMarkAnswer));  // the same again: no change
  EXPECT_EQ(GetCommandAction(CommandAction::Mark), &FirstMarkAnswer);
  // A second module answering the same slot is a wiring mistake: refused,
  // not a silent replacement of the first.
  [[maybe_unused]] bool accepted = true;
  // In a debug build the call dies in a child process, so accepted stays true here and goes
  // unread. With NDEBUG the call runs in place and its refusal is checked below.
  EXPECT_DEBUG_DEATH(
      accepted = InstallCommandAction(modules, CommandAction::Mark, &SecondMarkAnswer), "");
#ifdef NDEBUG
  EXPECT_FALSE(accepted);
#endif
  EXPECT_EQ(GetCommandAction(CommandAction::Mark), &FirstMarkAnswer);
  // Another program's modules hold none of it.
  {
    // The lookups take no modules argument; they ask the modules in force, which the scope
    // switches until the block ends.
    Modules other;
    ModulesScope scope(other);
    EXPECT_EQ(GetCommandAction(CommandAction::Mark), nullptr);
    EXPECT_NE(GetCommandAction(CommandAction::NoCommand), nullptr);
  }
  EXPECT_EQ(GetCommandAction(CommandAction::Mark), &FirstMarkAnswer);
}

TEST(CommandTableSlots, AWrapperReplacesAnAnswerAndGivesItBack) {
  Modules& modules = ProgramModules();
  ASSERT_TRUE(InstallCommandAction(modules, CommandAction::Split, &FirstMarkAnswer));
  // Replacing returns the answer it displaced, which a wrapper must keep to restore it later.
  EXPECT_EQ(ReplaceCommandAction(modules, CommandAction::Split, &SecondMarkAnswer),
            &FirstMarkAnswer);
  EXPECT_EQ(GetCommandAction(CommandAction::Split), &SecondMarkAnswer);
  EXPECT_EQ(ReplaceCommandAction(modules, CommandAction::Split, &FirstMarkAnswer),
            &SecondMarkAnswer);
  EXPECT_EQ(GetCommandAction(CommandAction::Split), &FirstMarkAnswer);
  EXPECT_EQ(ReplaceCommandAction(modules, kPastTheActions, &SecondMarkAnswer), nullptr);
  // This library's own handler stands behind an answer that overrides it
  // and comes back when the answer is emptied.
  const CommandStateHandler own = GetCommandStateHandler(StateHandler::Save);
  ASSERT_NE(own, nullptr);
  // Null here means that no override was installed; the library's own handler is not reported, so
  // a caller that needs it must look it up first, as above.
  EXPECT_EQ(ReplaceCommandStateHandler(modules, StateHandler::Save, &OwnSaveAnswer), nullptr);
  EXPECT_EQ(GetCommandStateHandler(StateHandler::Save), &OwnSaveAnswer);
  ReplaceCommandStateHandler(modules, StateHandler::Save, nullptr);
  EXPECT_EQ(GetCommandStateHandler(StateHandler::Save), own);
}

}  // namespace
}  // namespace vel
