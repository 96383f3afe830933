#pragma once
// The tie between a running motion and the action button that started it.
// A motion holds one run reference on its button from its start until it
// is freed (or the button goes away); the buttons module keeps the count.
// When the last reference of a button is released, its motions have ended.
// The buttons module answers, a service of the program's modules; without
// it no button keeps a count.
#include <cstdint>

namespace vel {

struct GObj;

struct Sketch;

class MotionButtonLink {
 public:
  virtual ~MotionButtonLink() = default;
  // One more motion runs for the button: the button draws as running when
  // this is its first reference.
  virtual void Acquire(Sketch& /*sketch*/, GObj* /*button*/) {}
  // A motion of the button ended (freed, stopped, or the target went
  // away); the button learns that all its motions ended when its count
  // returns to 0.
  virtual void Release(Sketch& /*sketch*/, GObj* /*button*/) {}
};

}  // namespace vel
