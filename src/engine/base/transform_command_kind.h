#pragma once
// The transforms the Transform menu runs: the three with a dialog and the
// reflection that takes its mirror from the marks. The numbers are the
// command table's arguments and the dialog record's kind field.
#include <cstdint>

namespace vel {

enum class TransformCommandKind : int32_t {
  Translate = 0,
  Rotate = 1,
  Dilate = 2,
  Reflect = 3,
};

}  // namespace vel
