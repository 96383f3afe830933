#pragma once
// Selecting the next object with Tab: seven categories of genera, each
// with its own order (the scored object search walks it). Without a
// selection the first candidate of the first category that has one is
// selected; otherwise the object after the first selected one in its
// category's order, keeping the old selection when extending.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

inline constexpr int32_t kTabCategoryCount = 7;

// The first category whose genus list holds the genus (6, any object, holds
// every genus).
int32_t TabCategoryOf(int32_t genus);
// Whether the object is a candidate of the category now: defined, shown,
// unselected, selectable, on the visible part of the sketch (grown by the
// pick radius), of a genus of the category and of none before it.
bool IsTabCandidate(const Sketch& sketch, const GObj* obj, int32_t category);
// Score of the candidate in the category's order from the reference (null:
// from the visible area's top-left corner), and the tie-break.
int32_t TabScore(const Sketch& sketch, int32_t category, const GObj* reference,
                 const GObj* candidate);
bool TabPrefers(int32_t category, const GObj* candidate, const GObj* best);

// True when something was selected.
bool SelectNextByTab(Sketch& sketch, bool extend);

}  // namespace vel
