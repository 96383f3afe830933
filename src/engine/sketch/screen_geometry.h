#pragma once
// Screen geometry on demand. The screen copies of a point, straight or
// circle (screenRect, extentRect and the class's own rounded and clipped
// copies) follow from its model state alone. A full recompute leaves them to
// the first reader: it evaluates with their update held back and marks the
// sketch, and every reader of screen geometry calls EnsureScreenGeometry()
// first, which brings that sketch's objects up to date. Every other
// recompute updates them at once, since its dirty rectangle needs them.
#include <cstdint>

#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

namespace detail {
extern bool g_holdingBack;
}  // namespace detail

// True while a full recompute holds back the screen updates of the classes
// that can refresh their screen copies later (their RefreshScreenCopies slot).
inline bool ScreenUpdateHeldBack(const GObj* obj) {
  if (!detail::g_holdingBack || obj == nullptr) return false;
  const GObjClass* cls = GetClass(obj->classIndex);
  return cls != nullptr && cls->RefreshScreenCopies != nullptr;
}

// Holds back screen updates while it lives, then marks the sketch that was
// current when it began as awaiting them. Nested scopes add nothing.
class HeldBackScreenUpdates {
 public:
  // Holds back the sketch's screen copies until the scope ends.
  explicit HeldBackScreenUpdates(Sketch& sketch);
  ~HeldBackScreenUpdates();
  HeldBackScreenUpdates(const HeldBackScreenUpdates&) = delete;
  HeldBackScreenUpdates& operator=(const HeldBackScreenUpdates&) = delete;

 private:
  Sketch* sketch_;
};

namespace detail {
extern int32_t g_sketchesAwaitingScreenGeometry;
void RefreshAwaitedScreenGeometry(Sketch& sketch);
}  // namespace detail

// Brings the sketch's screen geometry up to date when a full recompute left
// it behind; a load and a compare otherwise.
inline void EnsureScreenGeometry(Sketch& sketch) {
  if (detail::g_sketchesAwaitingScreenGeometry != 0) detail::RefreshAwaitedScreenGeometry(sketch);
}

// A sketch that goes away no longer waits.
void ForgetAwaitedScreenGeometry(Sketch* sketch);

}  // namespace vel
