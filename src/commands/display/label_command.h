#pragma once
// The Label and Reset Next Label items of the Display menu (action Label):
// with nothing selected the sketch's automatic labels start again from the
// first after the user agrees; several selected objects are labelled in
// turn from one start label (the label-multiple dialog); one object shows
// its label and opens its Properties on the label page. Show/Hide Labels
// (action ToggleLabels) switches the labels of the selection.
#include <cstdint>

namespace vel {

struct Sketch;
class Modules;

// The question before the counters are reset: StringList::DialogText entries 144
// (caption) and 145 (text).
inline constexpr int32_t kResetLabelsCaptionEntry = 144;
inline constexpr int32_t kResetLabelsTextEntry = 145;

// Action Label; the argument is not used.
void LabelCommand(Sketch* sketch, int32_t argument);

// Show (argument 1) or hide (0) the labels of the selected objects whose
// class draws a label (action ToggleLabels), as one undo step.
void ToggleLabelsCommand(Sketch* sketch, int32_t argument);

// Fills actions Label and ToggleLabels.
void InstallLabelCommand(Modules& modules);

}  // namespace vel
