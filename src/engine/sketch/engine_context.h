#pragma once
// The engine-wide context: the displayed sketch, the one the user sees in
// the active window. Work on a sketch is handed that sketch; this is asked
// only where a command or notice starts from what is on screen.
#include <cstdint>

namespace vel {

struct Sketch;
struct PageRecord;

Sketch* DisplayedSketch();
PageRecord* DisplayedPage();

// Makes the sketch (or none) the displayed one; the previously displayed
// sketch ends its pointer tracking first.
void ActivateSketch(Sketch* sketch);
uint32_t ActivationCount();

// Cancels the lazy Locus command state when a sketch becomes the displayed
// one; the module that arms it answers.
struct LocusStateTimerCanceller {
  void (*cancel)() = nullptr;
};

}  // namespace vel
