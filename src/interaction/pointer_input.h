#pragma once
// Where the view sends its input: pointer events to the pointer state
// machine of the view's workspace, keys typed on the sketch to the keyboard
// module, pen strokes to the marker ink. The keys and the ink are services
// of their own with one implementation; until a module installs itself the
// input reaches nothing.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct MarkedObject;
struct Sketch;

// Pointer flags as the pointer state machine reads them.
inline constexpr int32_t kPointerShift = 0x123;
inline constexpr int32_t kPointerSecondary = 0x4;
inline constexpr int32_t kPointerAlt = 0x10;

// Each event carries the sketch it acts on: the view's (null while the view
// shows none).
class PointerInput {
 public:
  virtual ~PointerInput() = default;
  virtual void OnPointerMove(Sketch* /*sketch*/, int32_t /*flags*/, ScreenPoint /*point*/) {}
  virtual void OnPointerDown(Sketch* /*sketch*/, int32_t /*flags*/, ScreenPoint /*point*/) {}
  virtual void OnPointerUp(Sketch* /*sketch*/, int32_t /*flags*/, ScreenPoint /*point*/) {}
  virtual void OnPointerDoubleClick(Sketch* /*sketch*/, int32_t /*flags*/, ScreenPoint /*point*/) {}
  // The cursor kind (0..36) the interaction code chose.
  virtual int32_t CursorKind() { return 0; }
  // Every object a drag from the press now armed would recompute, parents
  // first, for the view to prepare before the pointer moves; null when
  // none. The caller frees the list.
  virtual MarkedObject* PlanPressedDrag(Sketch& /*sketch*/) { return nullptr; }
  // The same for the drag a plain press where the pointer rests would arm,
  // so that the view can make its still bands while the pointer rests;
  // null when none. The caller frees the list.
  virtual MarkedObject* PlanHoverDrag(Sketch& /*sketch*/) { return nullptr; }
  // Whether a press on an object is armed and the pointer has not moved yet.
  virtual bool ObjectPressArmed() const { return false; }
};

// Sketch key codes of HandleSketchKey.
inline constexpr int32_t kSketchKeyTab = 9;

class SketchKeyInput {
 public:
  virtual ~SketchKeyInput() = default;
  // Printable characters (32 and up) typed on the sketch.
  virtual void OnSketchChar(Sketch* /*sketch*/, char16_t /*ch*/) {}
  // Control characters and keys the sketch's key translator handles.
  virtual void TranslateSketchKey(Sketch* /*sketch*/, int32_t /*key*/) {}
  // The delete (forward) and backspace commands on the sketch.
  virtual void DeleteCommand(Sketch* /*sketch*/, bool /*backward*/) {}
  // Navigation keys by their sketch key code (9 Tab), with Shift; true
  // when the key was handled.
  virtual bool HandleSketchKey(Sketch* /*sketch*/, bool /*shift*/, int32_t /*code*/) {
    return false;
  }
};

class InkInput {
 public:
  virtual ~InkInput() = default;
  // Marker ink drawn with the mouse: a sample at a sketch point.
  virtual bool InkActive() { return false; }
  virtual void InkAddPoint(ScreenPoint /*point*/, float /*pressure*/) {}
};

}  // namespace vel
