#pragma once
// What a custom tool tells about its givens when it is applied: its name,
// the sketch that holds its own copies of the givens, and for each given
// its object there, the genus it must have and whether it is taken from a
// mark of the target sketch (the marked coordinate system, a marked
// centre...) rather than clicked by the user. The match table of an
// application has one entry per given index, nonzero once the given is
// matched.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/handles.h"

namespace vel {

struct Sketch;

inline constexpr size_t kMaxToolNameLength = 255;  // characters

struct ToolGiven {
  ObjRef object = kNoObject;  // in the tool's sketch
  int32_t genus = 0;          // genus table row, possibly a compound one
  bool fromMark = false;
};

struct ToolGivens {
  std::u16string name;  // read up to kMaxToolNameLength characters
  Sketch* sketch = nullptr;
  std::vector<ToolGiven> givens;
};

// A given with no entry in the match table counts as unmatched.
inline bool GivenMatched(const std::vector<int32_t>& matches, size_t index) {
  return index < matches.size() && matches[index] != 0;
}

}  // namespace vel
