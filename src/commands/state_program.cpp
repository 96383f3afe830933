/*
 * Runs small byte programs that decide a command's text, kind, enabled state, action and argument.
 * A program is a row of clauses, each led by its own length; EvalStateProgram tries them in order
 * and RunOp executes a clause's opcodes against the selection census until one fails, gives a
 * result or finds its bytes missing. A failed test leads to the next clause, while malformed bytes
 * end the program and leave the state that Disabled writes. EvalCommandByteCode picks the program
 * for a row and passes the current census, and InstallStateProgram registers it as a state
 * handler.
 */
#include "commands/state_program.h"

#include "commands/command_rows.h"
#include "commands/selection_census.h"
#include "commands/state_predicates.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

constexpr int32_t kRecordMotionController = 105;
constexpr int32_t kFirstStyleRecord = 87;
constexpr int32_t kFirstLineWidthRecord = 90;
constexpr int32_t kFirstPointSizeRecord = 94;
constexpr int32_t kLastStyleRecord = 97;
constexpr uint16_t kFirstPatternText = 180;
constexpr uint16_t kFirstWidthText = 183;
constexpr uint16_t kFirstPointText = 187;
constexpr int32_t kAlternateStyleBit = 0x100;
constexpr int32_t kMenuBitsFrom = 14;
constexpr int32_t kMenuBitsTo = 30;

enum Opcode : uint8_t {
  kOpResult = 0,
  kOpCounts = 1,
  kOpCountPlus = 2,
  kOpFlagTrue = 3,
  kOpFlagFalse = 4,
  kOpCrossings = 5,
  kOpPredicateTrue = 6,
  kOpCountSum = 7,
  kOpPredicateFalse = 8,
  kOpStyleSlot = 9,
  kOpSumCompare = 10,
};

// One byte carries both relation and operand: below 128 asks for equality, 128 to 191 for at least
// code - 128, and 192 up for at most code - 192. So 2 means exactly two, 130 two or more and 194
// two or fewer; the bounds reach no higher than 63.
bool Compare(int32_t value, uint8_t code) {
  if (code < 128) return value == code;
  if (code < 192) return value >= code - 128;
  return value <= code - 192;
}

// Reads bytes of one clause; every read past the clause's end fails.
class ClauseReader {
 public:
  ClauseReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Next(uint8_t* out) {
    if (pos_ >= bytes_.size()) return false;
    *out = bytes_[pos_++];
    return true;
  }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // Has no bounds check, so AtEnd must be tested first, as EvalStateProgram does.
  uint8_t Peek() const { return bytes_[pos_]; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// kPass goes on to the clause's next opcode, kFail to the next clause; kResult and kMalformed both
// end the program, the first with the outcome, the second with the disabled state.
enum class Step { kPass, kFail, kResult, kMalformed };

struct Outcome {
  int32_t enabled = 0;
  CommandState state;
};

// Group and slot follow from the record number alone: 87 to 89 are patterns, 90 to 93 widths, 94
// to 97 point sizes. Record 91 becomes width slot 1 with text 184 and argument 0xC1. The larger
// ranges are tested first because each limit is only a lower bound.
Step StyleSlot(int32_t record, uint8_t operand, const SelectionCensus& c, Outcome* out) {
  if (record < kFirstStyleRecord || record > kLastStyleRecord) return Step::kMalformed;
  int32_t group = kStyleLinePattern;
  int32_t slot = record - kFirstStyleRecord;
  uint16_t text = static_cast<uint16_t>(kFirstPatternText + slot);
  int32_t argument = slot | 0x80;
  if (record >= kFirstPointSizeRecord) {
    group = kStylePointSize;
    slot = record - kFirstPointSizeRecord;
    text = static_cast<uint16_t>(kFirstPointText + slot);
    argument = slot;
  } else if (record >= kFirstLineWidthRecord) {
    group = kStyleLineWidth;
    slot = record - kFirstLineWidthRecord;
    text = static_cast<uint16_t>(kFirstWidthText + slot);
    argument = slot | 0xC0;
  }
  if (operand != 0) argument += kAlternateStyleBit;
  const int32_t set = c.noSketch ? 0 : c.SetSlotCount(group);
  const bool mine =
      !c.noSketch && c.styleSlots[static_cast<size_t>(group)][static_cast<size_t>(slot)];
  out->state.text = text;
  // The checked kind needs this slot to be the only one set in its group; with others set beside
  // it the kind is kKindNoMark, and a slot that is not set gets 0.
  out->state.kind = mine ? (set == 1 ? kKindChecked : kKindNoMark) : 0;
  out->state.action = CommandAction::SetLineOrPointStyle;
  out->state.argument = argument;
  // Any set slot of the group enables the command, not just this one, so a style the selection
  // lacks can still be chosen.
  out->enabled = !c.noSketch && set > 0 ? 1 : 0;
  return Step::kResult;
}

// Runs one opcode with its operands.
Step RunOp(Sketch* sketch, uint8_t op, ClauseReader& r, int32_t row, int32_t record,
           const SelectionCensus& c, Outcome* out) {
  uint8_t a = 0;
  uint8_t b = 0;
  uint8_t k = 0;
  switch (op) {
    case kOpResult: {
      uint8_t bytes[6];
      for (uint8_t& byte : bytes)
        if (!r.Next(&byte)) return Step::kMalformed;
      // The top bit of the second byte is the ninth bit of the text number, the rest is the kind:
      // bytes 25 and 0x8A give text 281 and kind 10.
      out->state.text = static_cast<uint16_t>(bytes[0] + ((bytes[1] & 0x80) ? 256 : 0));
      out->state.kind = bytes[1] & 0x7F;
      out->state.action = static_cast<CommandAction>(bytes[3]);
      out->state.argument = bytes[4] * 256 + bytes[5];
      const bool enable = bytes[2] != 0;
      // Without a sketch a result can enable nothing except the motion controller's record.
      out->enabled = enable && (record == kRecordMotionController || !c.noSketch) ? 1 : 0;
      return Step::kResult;
    }
    case kOpCounts: {
      if (!r.Next(&k)) return Step::kMalformed;
      bool pass = true;
      for (int32_t i = 0; i < k; ++i) {
        if (!r.Next(&a) || !r.Next(&b)) return Step::kMalformed;
        // The remaining pairs are still read after a failed comparison, so a clause cut short
        // counts as malformed and not merely as failed.
        if (pass && !Compare(c.N(a), b)) pass = false;
      }
      return pass ? Step::kPass : Step::kFail;
    }
    case kOpCountPlus:
      if (!r.Next(&a) || !r.Next(&b) || !r.Next(&k)) return Step::kMalformed;
      return c.N(a) == c.N(b) + k ? Step::kPass : Step::kFail;
    case kOpFlagTrue:
    case kOpFlagFalse:
      if (!r.Next(&a)) return Step::kMalformed;
      return c.Flag(a) == (op == kOpFlagTrue) ? Step::kPass : Step::kFail;
    case kOpCrossings:
      if (!r.Next(&a)) return Step::kMalformed;
      return CountSelectedCrossings(sketch) == a ? Step::kPass : Step::kFail;
    case kOpPredicateTrue:
    case kOpPredicateFalse: {
      if (!r.Next(&a)) return Step::kMalformed;
      const int32_t value = EvalStatePredicate(sketch, a, row, record);
      return value == (op == kOpPredicateTrue ? 1 : 0) ? Step::kPass : Step::kFail;
    }
    case kOpCountSum:
    case kOpSumCompare: {
      // {7, a, n, b1..bn}: N(a) = sum; {10, compare, n, g1..gn}: sum compared.
      if (!r.Next(&a) || !r.Next(&k)) return Step::kMalformed;
      int32_t sum = 0;
      for (int32_t i = 0; i < k; ++i) {
        if (!r.Next(&b)) return Step::kMalformed;
        sum += c.N(b);
      }
      const bool pass = op == kOpCountSum ? c.N(a) == sum : Compare(sum, a);
      return pass ? Step::kPass : Step::kFail;
    }
    case kOpStyleSlot:
      if (!r.Next(&a)) return Step::kMalformed;
      return StyleSlot(record, a, c, out);
    default:
      return Step::kPass;  // unknown opcodes are one-byte no-ops
  }
}

// Overwrites the whole state, so nothing of an abandoned clause survives. An unknown record leaves
// the state empty.
void Disabled(int32_t record, CommandState* out) {
  const CommandRecord* rec = GetCommandRecord(record);
  *out = CommandState{};
  if (rec == nullptr) return;
  out->text = rec->fallbackText;
  out->action = FirstRecordAction(*rec);
}

}  // namespace

int32_t EvalStateProgram(Sketch* sketch, std::span<const uint8_t> program, int32_t row,
                         int32_t record, const SelectionCensus& census, CommandState* out) {
  if (out == nullptr) return 0;
  // With no sketch, clauses that open with a test are passed over and only one that starts with a
  // result can answer; the motion controller's record is evaluated in full.
  const bool fallbackOnly = census.noSketch && record != kRecordMotionController;
  size_t start = 0;
  // Every clause is at least one byte long, so this ends.
  while (start < program.size()) {
    const size_t length = program[start];
    // The length counts its own byte, so a clause of length 4 has three bytes of code. Zero would
    // never advance, and comparing with the remaining size keeps subspan within the program.
    if (length == 0 || length > program.size() - start) break;
    ClauseReader reader(program.subspan(start + 1, length - 1));
    // Moves on before the clause runs, so that each continue below lands on the next clause.
    start += length;
    if (fallbackOnly) {
      if (reader.AtEnd()) continue;
      const uint8_t first = reader.Peek();
      if (first != kOpResult && first != kOpStyleSlot) continue;
    }
    // A fresh outcome for each clause; out itself is written only once a result is reached.
    Outcome outcome;
    Step step = Step::kPass;
    while (step == Step::kPass) {
      uint8_t op = 0;
      if (!reader.Next(&op)) {
        step = Step::kMalformed;  // tests without a result
        break;
      }
      step = RunOp(sketch, op, reader, row, record, census, &outcome);
    }
    if (step == Step::kFail) continue;
    if (step == Step::kMalformed) break;
    *out = outcome.state;
    const CommandRecord* rec = GetCommandRecord(record);
    if (rec != nullptr && (rec->flags & kCommandMenuChoiceByState)) {
      // The context-menu bits travel in the top of the row argument.
      const auto arg = static_cast<uint32_t>(out->argument);
      // Bits 14 and 15 move to 30 and 31 and their old places are cleared, so 0x4005 becomes
      // 0x40000005.
      const uint32_t menuBits = (arg >> kMenuBitsFrom) & 0x3;
      out->argument =
          static_cast<int32_t>((arg & ~(0x3u << kMenuBitsFrom)) | (menuBits << kMenuBitsTo));
    }
    return outcome.enabled;
  }
  Disabled(record, out);
  return 0;
}

int32_t EvalCommandByteCode(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out) {
  const int32_t record = GetCommandRowRecord(row);
  std::span<const uint8_t> program = CommandStateProgram(record);
  const CommandRecord* rec = GetCommandRecord(record);
  if (rec == nullptr || rec->parameter != parameter) {
    // A caller outside the rows: run from the offset to the end of the store.
    program = parameter < kCommandStateCode.size()
                  ? std::span<const uint8_t>(kCommandStateCode).subspan(parameter)
                  : std::span<const uint8_t>();
  }
  return EvalStateProgram(sketch, program, row, record, CurrentCensus(), out);
}

void InstallStateProgram(Modules& modules) {
  InstallCommandStateHandler(modules, StateHandler::EvalByteCode, &EvalCommandByteCode);
  modules.Hooks<SelectionSummaryHook>().Install({&UpdateSelectionSummary});
}

}  // namespace vel
