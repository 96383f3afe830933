#pragma once
// The order of a full recompute, flattened: each object of the sketch list
// with the handles of its parents, built by one walk and kept while the
// sketch's structure stamp stands (objects registered or released, the
// list reordered, parents replaced). Running it reads neither the list
// links nor the sketch heap, and fetches the objects ahead of their turn.
#include <cstdint>
#include <vector>

#include "engine/handles.h"

namespace vel {

struct GObj;
struct Sketch;

class RecomputePlan {
 public:
  // Recomputes every object of the current sketch's list in order, as
  // GObj::Recompute(obj, nullptr, true) would one after the other.
  void Run(Sketch* sketch);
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
    uint32_t parentCount;
  };

  bool Build(Sketch* sketch);

  std::vector<Step> steps_;
  std::vector<ObjRef> parents_;
  uint32_t stamp_ = 0;
  bool built_ = false;
};

}  // namespace vel
