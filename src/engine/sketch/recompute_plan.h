#pragma once
// The order of a full recompute, flattened: each object of the sketch list
// with its row and its parents' addresses, built by one walk and kept while
// the sketch's structure stamp stands (objects registered or released, the
// list reordered, parents replaced). Objects stay where they are while
// registered, so running it reads neither the list links, the object table
// nor the sketch heap, and fetches the objects ahead of their turn. Two
// objects in a row on the same parents whose rows share a pair evaluator
// (both crossings of a line and a circle) are evaluated together.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/handles.h"

namespace vel {

struct ConstraintDesc;
struct GObj;
struct Sketch;

class RecomputePlan {
 public:
  // Recomputes every object of the sketch's list in order, as
  // GObj::Recompute(sketch, obj, nullptr, true) would one after the other.
  void Run(Sketch& sketch);
  void Clear();
  bool Built() const { return built_; }

 private:
  struct Step {
    GObj* object;
    // What the step was built from; an object found changed is recomputed
    // through its own parent list and the plan is rebuilt next time.
    HeapHandle parentsBlock;
    int32_t row;
    uint32_t firstParent;
    // A parent block holds at most 65535 parents.
    uint16_t parentCount;
    // What the build found out once: kStepDangling, kStepNeedsDefined,
    // kStepPairFirst, kStepPairSecond.
    uint16_t flags;
  };
  static constexpr uint16_t kStepDangling = 1;
  static constexpr uint16_t kStepNeedsDefined = 2;
  // This step and the next have the same parents and rows with the same
  // pair evaluator: they are evaluated together.
  static constexpr uint16_t kStepPairFirst = 4;
  static constexpr uint16_t kStepPairSecond = 8;

  bool Build(Sketch& sketch);
  // Marks the last two steps a pair when they can be evaluated together.
  void PairWithPrevious();
  // Steps i and i + 1 (a pair) when both objects stand as planned; false
  // leaves them to be evaluated one by one.
  bool RunPair(Sketch& sketch, size_t i);

  std::vector<Step> steps_;
  // Null for a dangling parent, as the object table answers it.
  std::vector<GObj*> parents_;
  uint32_t stamp_ = 0;
  bool built_ = false;
};

}  // namespace vel
