#pragma once
// The selection commands: Show All Hidden, Trace, Select Parents and
// Children, Erase Traces, and the state of the Erase Traces item. Select
// All lives with the edit commands, which own the text edit it also serves.
#include <cstdint>

namespace vel {

class Modules;
struct Sketch;
struct CommandState;

// Shows every object the user hid as one step, flashes them and selects
// them; objects the program hid stay hidden.
void ShowAllHiddenCommand(Sketch* sketch, int32_t argument);
// Traces every traceable selected object, or stops tracing them all when
// every one already traces.
void ToggleTraceCommand(Sketch* sketch, int32_t argument);
// Replaces the selection by the shown, defined parents (argument 0) or
// children (1) of its objects; an object without any stays selected.
void SelectRelativesCommand(Sketch* sketch, int32_t argument);
// Erases the traces of the views of the sketch's document.
void EraseTracesCommand(Sketch* sketch, int32_t argument);
// Enabled while the sketch has traces to erase.
int32_t EraseTracesCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);

void InstallSelectionCommands(Modules& modules);

}  // namespace vel
