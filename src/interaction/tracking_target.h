#pragma once
// A tracking target: an object-reference link of formatted text the pointer
// hovers over or presses on. The target's object is emphasised and the
// link lit while it is the target; a press that ends back on its target
// completes it.
#include <cstdint>

namespace vel {

struct Sketch;

// Target states.
inline constexpr int32_t kTrackingNone = 0;
inline constexpr int32_t kTrackingHovered = 1;
inline constexpr int32_t kTrackingPressed = 2;
inline constexpr int32_t kTrackingPressedAway = 3;  // pressed, then moved off it

// Cursor kinds of a tracking session.
inline constexpr int32_t kCursorTrackingTarget = 21;
inline constexpr int32_t kCursorTrackingNoTarget = 18;

// Owned by the caller.
struct TrackingTarget {
  void* node = nullptr;  // the link (opaque here)
  int32_t state = kTrackingNone;
};

// The pointer is over the link node (null: none), with the button held or
// not. *completed (or null) receives the node when a press ends on its
// target, else null. True when the target or its state changed. The
// linked objects are emphasised in the sketch.
bool SetTrackingTarget(Sketch* sketch, void* node, TrackingTarget* target, bool pressed,
                       void** completed);

// Shows a cursor kind at once; the view answers through the program's
// modules (nothing until then).
using CursorApplier = void (*)(int32_t kind);
struct CursorApplierHook {
  CursorApplier apply = nullptr;
};
void ApplyCursorShape(int32_t kind);

}  // namespace vel
