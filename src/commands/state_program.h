#pragma once
// The interpreter of the command state programs (StateHandler::EvalByteCode): the
// first clause of a record's program whose tests all hold gives the
// command's text, text kind, enabled state, action and argument.
#include <cstdint>
#include <span>

#include "commands/command_table.h"

namespace vel {

class Modules;

struct SelectionCensus;

// Text kinds that the style slot results use as check marks.
inline constexpr uint16_t kKindChecked = 10;
inline constexpr uint16_t kKindNoMark = 11;

// Runs a program for a row of the given record against a summary of the
// sketch (null: none), whose selection the predicates read; non-zero
// when the command is enabled. A malformed program (a clause that runs
// past the program, an empty clause, a clause without a result, operands
// missing) leaves the record's disabled text and answers 0.
int32_t EvalStateProgram(Sketch* sketch, std::span<const uint8_t> program, int32_t row,
                         int32_t record, const SelectionCensus& census, CommandState* out);

// State handler 1: the row's record program at `parameter` in the store.
int32_t EvalCommandByteCode(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);

// Fills state handler slot 1 and the selection-summary updater of the
// command rows.
void InstallStateProgram(Modules& modules);

}  // namespace vel
