#pragma once
// What a sketch holds when it is a custom tool (or a source sketch lending
// its arrays while a tool is built from it): the comment, the steps in the
// order they run (givens first) and the givens in the order the user
// matches them. Objects outside any tool have step index -1 in
// GObj::givenIndex; objects of a tool carry their position in `steps`.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/handles.h"
#include "engine/base/tool_givens.h"
#include "engine/sketch/gobj.h"

namespace vel {

// Instantiation modes (the sketch's creation context while tool code runs).
inline constexpr int32_t kToolModeBuild = 3;  // building a tool from the selection
inline constexpr int32_t kToolModeCopy = 4;   // the tool-shaped copy of a selection
inline constexpr int32_t kToolModeApply = 5;  // applying a tool
inline constexpr int32_t kToolModePaste = 6;  // pasting a script
inline constexpr int32_t kToolModeIdle = 7;   // after a build

// A tool never has this many givens: the matching and the given
// references of label formulas count them in two decimal digits.
inline constexpr int32_t kMaxToolGivens = 100;

struct ToolRecord {
  bool hasComment = false;
  std::u16string comment;
  std::vector<ObjRef> steps;      // givens first, then constructed steps
  std::vector<ToolGiven> givens;  // automatic givens first after a build
  // The tool sketch's id and flag from its file header, written back as
  // they were read.
  uint16_t sketchId = 0;
  bool sketchFlag = false;

  int32_t GivenCount() const { return static_cast<int32_t>(givens.size()); }
  int32_t StepCount() const { return static_cast<int32_t>(steps.size()); }
  void Clear() {
    hasComment = false;
    comment.clear();
    steps.clear();
    givens.clear();
    sketchId = 0;
    sketchFlag = false;
  }
};

// The label word that tools read as a flag: on a given, match it by label
// (the marked coordinate system for a coordinate-system given); on a step,
// the created object takes the step's label.
inline bool UsesLabel(const GObj* obj) {
  return obj != nullptr && obj->label.word != 0;
}
inline void SetUsesLabel(GObj* obj, bool on) {
  obj->label.word = on ? 1 : 0;
}

}  // namespace vel
