/*
 * Answers which genus a parent slot must hold when that depends on the object's own data.
 * GetRowParentGenus hands out the function installed for a row, while the two rule functions
 * compute the answer from plain numbers and need no sketch. A result of 0 asks nothing.
 */
#include "engine/objects/row_parent_genus.h"

#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// A moved or animated object: its own genus, points as points.
int32_t MovedGenus(int32_t targetGenus) {
  return GenusIsA(targetGenus, Genus::Point) ? ToIndex(Genus::Point) : targetGenus;
}

}  // namespace

RowParentGenusFn GetRowParentGenus(const Sketch& sketch, int32_t row) {
  const RowParentGenusHooks& hooks = sketch.modules.Hooks<RowParentGenusHooks>().Get();
  switch (static_cast<ConstraintRow>(row)) {
    case ConstraintRow::Iterate:
      return hooks.iterate;
    case ConstraintRow::IterateToDepth:
      return hooks.iterateToDepth;
    case ConstraintRow::ActionButton:
      return hooks.actionButton;
    default:
      return nullptr;
  }
}

int32_t IterationParentGenus(int32_t row, int32_t preImageCount, int32_t mapCount, int32_t parent,
                             bool slotIsPoint) {
  // With 2 pre-images and 3 maps there are 2 * (1 + 3) = 8 slots, so parents 0 to 7 are points or
  // values and 8 onwards is the chain. IterateToDepth shifts this by one for the depth. The
  // product is taken in 64 bits to avoid overflow.
  if (parent < 0 || preImageCount < 0 || mapCount < 0) return 0;
  if (row == ToIndex(ConstraintRow::IterateToDepth)) {
    if (parent == 0) return ToIndex(Genus::Value);
    --parent;
  }
  const int64_t slots = static_cast<int64_t>(preImageCount) * (1 + static_cast<int64_t>(mapCount));
  if (parent >= slots) return ToIndex(Genus::Object);
  return slotIsPoint ? ToIndex(Genus::Point) : ToIndex(Genus::Value);
}

int32_t ButtonTargetGenus(int32_t kind, int32_t index, int32_t targetGenus, bool pairIsPoint) {
  switch (kind) {
    case kButtonHide:
    case kButtonShow:
      return ToIndex(Genus::Object);
    case kButtonAnimate:
      return MovedGenus(targetGenus);
    case kButtonMove:
      // Targets come in pairs: even indices are moved objects, odd ones their destinations.
      if (index % 2 == 0) return MovedGenus(targetGenus);
      return pairIsPoint ? ToIndex(Genus::Point) : ToIndex(Genus::MeasurementText);
    case kButtonScroll:
      return ToIndex(Genus::Point);
    case kButtonSeries:
      return ToIndex(Genus::ActionButton);
    case kButtonSoundOne:
    case kButtonSoundTwo:
      return ToIndex(Genus::Function);
    default:
      return 0;
  }
}

}  // namespace vel
