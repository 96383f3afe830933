#pragma once
// What changed on screen since the painter last looked: the areas dirtied,
// the objects that were recomputed or invalidated, and whether something
// wholesale happened (a full recompute, objects linked into or out of the
// layer rings). The painter's index of screen bounds (engine/paint/
// paint_index.h) brings itself up to date from it before each repaint.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

class PaintIndex;

struct PaintChanges {
  // Every rectangle added to the dirty rectangle since the last look: the
  // old bounds of an object that moved or changed are among them.
  ShortRect dirtied;
  // Objects recomputed or invalidated since the last look (their bounds
  // may have grown where nothing was dirtied yet, as when one is shown).
  std::vector<ObjRef> marked;
  // The rings or every object changed: the index is made anew.
  bool wholesale = true;
  // The painter's index made from these changes.
  std::shared_ptr<PaintIndex> index;

  void Mark(ObjRef ref) {
    if (wholesale || ref <= 0) return;
    // Past this many a fresh index costs less than the list.
    if (marked.size() >= kMarkLimit) {
      SetWholesale();
      return;
    }
    marked.push_back(ref);
  }
  void SetWholesale() {
    wholesale = true;
    marked.clear();
    dirtied = ShortRect::Empty();
  }
  static constexpr size_t kMarkLimit = 1u << 16;
};

}  // namespace vel
