#pragma once
// A function's notation: "f(x) = …" or the equation form "y = …". The
// switch carries the derivatives that follow the function along.
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

struct Function {
  // Flips the notation of the function and of the derivatives of it.
  static void ToggleNotation(Sketch& sketch, GObj* function);
  // The same as an undo step; false when the step cannot be recorded.
  // The function is the sketch's, the current one.
  static bool RecordNotationToggle(Sketch& sketch, GObj* function);
};

}  // namespace vel
