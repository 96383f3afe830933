#pragma once
// The status bar's words for the selection: how many objects of which
// common kind are selected, or the kind and name of one labelled object.
// Made from the selection summary, and only while the summary still
// describes the sketch.
#include <cstdint>
#include <string>

namespace vel {

struct Sketch;

// Templates of StringList::PointerHint: ^A the common kind, ^B the count,
// ^C the name of the one selected object.
inline constexpr int32_t kSelectionCountHint = 48;  // several, or one without a name
inline constexpr int32_t kSelectionNameHint = 49;   // one object with a name

// Empty when nothing is selected or the summary is not the sketch's as it
// is now.
std::u16string SelectionStatusText(const Sketch* sketch);

// After each recomputation of the summary: when the text it gives
// changed, the shell makes the status text again (ScheduleStatusText).
void NoteSelectionStatusSubject(const Sketch* sketch);

}  // namespace vel
