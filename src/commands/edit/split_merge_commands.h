#pragma once
// The Split/Merge row of the Edit menu: its state (StateHandler::SplitMerge) asks
// the engine's redefinition which split or merge the selection allows;
// actions Split and Merge run the split or merge with the variant offered.
#include <cstdint>

#include "commands/command_table.h"

namespace vel {

struct Sketch;
class Modules;

inline constexpr int32_t kTextMergeTextToPoint = 78;  // "合并文本到点(&M)"

int32_t SplitMergeCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
void SplitAction(Sketch* sketch, int32_t variant);
void MergeAction(Sketch* sketch, int32_t variant);

void InstallSplitMergeCommands(Modules& modules);

}  // namespace vel
