#pragma once
// The engine-wide context: the current sketch (whose heap is the heap base)
// and the displayed sketch that the user sees.
#include <cstdint>

namespace vel {

struct Sketch;
struct PageRecord;

Sketch* CurrentSketch();
// The current sketch, or an empty one (no objects, no heap) when none is:
// for the forms kept for callers that do not pass their sketch yet, which
// must answer "nothing there" rather than reach through a null sketch.
Sketch& CurrentSketchOrEmpty();
PageRecord* CurrentPage();
Sketch* DisplayedSketch();
PageRecord* DisplayedPage();
// 1 while the current sketch is the displayed one.
int32_t IsCurrentDisplayed();

// Makes a sketch (or none) current and reports the previous one. Callers
// bracket their work: switch, work, switch back to the reported sketch.
void SetCurrentSketch(Sketch* sketch, Sketch** previous);

// Makes a sketch (or none) current for a scope and makes the previous one
// current again when the scope ends, however it is left.
class ScopedCurrentSketch {
 public:
  explicit ScopedCurrentSketch(Sketch* sketch) { SetCurrentSketch(sketch, &previous_); }
  ~ScopedCurrentSketch() { SetCurrentSketch(previous_, nullptr); }
  ScopedCurrentSketch(const ScopedCurrentSketch&) = delete;
  ScopedCurrentSketch& operator=(const ScopedCurrentSketch&) = delete;

  Sketch* Previous() const { return previous_; }

 private:
  Sketch* previous_ = nullptr;
};
// Makes the sketch (or none) the displayed one and the current one; the
// previously displayed sketch ends its pointer tracking first.
void ActivateSketch(Sketch* sketch);
uint32_t ActivationCount();

// Cancels the lazy Locus command state when a sketch becomes the displayed
// one; the module that arms it answers.
struct LocusStateTimerCanceller {
  void (*cancel)() = nullptr;
};

// Clears the context entirely (used when a sketch is destroyed).
void ClearEngineContext();

}  // namespace vel
