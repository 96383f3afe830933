#pragma once
// The genus a parent must have where a row's parents follow the object's
// own data rather than a parent template: iteration rules (rows Iterate and
// IterateToDepth) and action buttons (row ActionButton). Their classes install the function; custom
// tools ask it when they work out the genera of their givens.
#include <cstdint>

#include "engine/sketch/constraint_table.h"

namespace vel {

struct GObj;
struct Sketch;

// The genus parent `parent` of obj (of the sketch) must have; 0 asks
// nothing.
using RowParentGenusFn = int32_t (*)(const Sketch& sketch, const GObj* obj, int32_t parent);
// One function for each row that takes one, set by the row's class.
struct RowParentGenusHooks {
  RowParentGenusFn iterate = nullptr;         // row Iterate
  RowParentGenusFn iterateToDepth = nullptr;  // row IterateToDepth
  RowParentGenusFn actionButton = nullptr;    // row ActionButton
};
// The installed function, or null (also for other rows).
RowParentGenusFn GetRowParentGenus(const Sketch& sketch, int32_t row);

// An iteration rule's parents: for row IterateToDepth first the depth value, then the
// pre-images, the images (mapCount groups of preImageCount), then the
// chain. A pre-image or image slot asks a point when the object now in it
// is one (slotIsPoint), else a value; the chain asks any object.
int32_t IterationParentGenus(int32_t row, int32_t preImageCount, int32_t mapCount, int32_t parent,
                             bool slotIsPoint);

// Action-button kinds.
enum ButtonKind : int32_t {
  kButtonHide = 0,
  kButtonShow = 1,
  kButtonAnimate = 2,
  kButtonMove = 3,
  kButtonScroll = 4,
  kButtonPageLink = 5,
  kButtonWebLink = 6,
  kButtonSeries = 7,
  kButtonSoundOne = 8,
  kButtonSoundTwo = 9,
};
// The genus target `index` of a button must have. targetGenus is the genus
// of the object now at the index; pairIsPoint tells for a move button's
// destination whether the object it moves is a point. 0 for kinds without
// targets.
int32_t ButtonTargetGenus(int32_t kind, int32_t index, int32_t targetGenus, bool pairIsPoint);

}  // namespace vel
