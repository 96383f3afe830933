#pragma once
// The displayed sketch, the one the user sees in the active window, kept
// in the workspace in force (workspace.h). Work on a sketch is handed that
// sketch; the engine asks only whether a sketch is the one on screen (to
// repaint it at once or mark the menus), and the shell asks for it where a
// command or notice starts from what is on screen.
#include <cstdint>

namespace vel {

struct Sketch;
struct PageRecord;

Sketch* DisplayedSketch();
// Whether the sketch is the one on screen (false for null).
bool IsDisplayedSketch(const Sketch* sketch);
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
