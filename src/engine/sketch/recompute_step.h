#pragma once
// One object's evaluation once its parents are at hand; the walk over the
// sketch list and the flat plan of a full recompute share it.
#include <cstdint>

#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/gobj.h"

namespace vel {
namespace detail {

// The label's share of a recompute, for an object whose label is shown.
void RefreshShownLabel(Sketch& sketch, GObj* obj);

// Whether an object is defined before its row evaluates it: `present` false
// when a parent dangles, `needsDefined` when the row asks every parent to
// be defined.
inline int32_t ResolvedDefined(GObj* const* parents, uint32_t count, bool present,
                               bool needsDefined) {
  int32_t defined = present ? 1 : 0;
  if (needsDefined) {
    for (uint32_t i = 0; i < count && defined; ++i) {
      if (!parents[i]->defined) defined = 0;
    }
  }
  return defined;
}

// The evaluation with its parents' standing known: `present` false when a
// parent dangles (the object is then undefined), `needsDefined` when the
// row asks every parent to be defined. The caller has already skipped
// given objects and counted the recompute.
inline void EvaluateResolved(Sketch& sketch, GObj* obj, const ConstraintDesc* desc, GObj** parents,
                             uint32_t count, bool present, bool needsDefined, ShortRect* bounds,
                             bool updateLabel) {
  const int32_t defined = ResolvedDefined(parents, count, present, needsDefined);
  obj->defined = defined;
  if (defined && desc != nullptr && desc->Evaluate != nullptr) desc->Evaluate(sketch, obj, parents);
  if (updateLabel && obj->label.shown) RefreshShownLabel(sketch, obj);
  if (bounds != nullptr) AddScreenBounds(sketch, obj, bounds);
}

inline bool NeedsDefinedParents(const ConstraintDesc* desc) {
  return desc != nullptr && (desc->rowFlags & kRowNeedsDefinedParents) != 0;
}

// parents[i] is null for a dangling parent, which leaves the object
// undefined. desc is the object's row, as GetConstraint(obj->row) answers it.
inline void EvaluateStep(Sketch& sketch, GObj* obj, const ConstraintDesc* desc, GObj** parents,
                         uint32_t count, ShortRect* bounds, bool updateLabel) {
  bool present = true;
  for (uint32_t i = 0; i < count; ++i) {
    if (parents[i] == nullptr) present = false;
  }
  EvaluateResolved(sketch, obj, desc, parents, count, present, NeedsDefinedParents(desc), bounds,
                   updateLabel);
}

inline void EvaluateStep(Sketch& sketch, GObj* obj, GObj** parents, uint32_t count,
                         ShortRect* bounds, bool updateLabel) {
  EvaluateStep(sketch, obj, GetConstraint(obj->row), parents, count, bounds, updateLabel);
}

}  // namespace detail
}  // namespace vel
