#pragma once
// The tie between a running motion and the action button that started it.
// A motion holds one run reference on its button from its start until it
// is freed (or the button goes away); the buttons module keeps the count.
// When the last reference of a button is released, its motions have ended.
// The buttons module answers through the program's modules.
#include <cstdint>

namespace vel {

struct GObj;

struct Sketch;

struct MotionButtonHooks {
  // One more motion runs for the button: the button draws as running when
  // this is its first reference.
  void (*acquire)(Sketch& sketch, GObj* button) = nullptr;
  // A motion of the button ended (freed, stopped, or the target went
  // away); the button learns that all its motions ended when its count
  // returns to 0.
  void (*release)(Sketch& sketch, GObj* button) = nullptr;
};

}  // namespace vel
