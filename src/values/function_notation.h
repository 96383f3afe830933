#pragma once
// A function's notation: "f(x) = …" or the equation form "y = …". The
// switch carries the derivatives that follow the function along.
#include "engine/gobj.h"

namespace vel {

struct Function {
  // Flips the notation of the function and of the derivatives of it.
  static void ToggleNotation(GObj* function);
  // The same as an undo step; false when the step cannot be recorded.
  static bool RecordNotationToggle(GObj* function);
};

}  // namespace vel
