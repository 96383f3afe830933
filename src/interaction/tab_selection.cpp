/*
 * Moves the selection between objects on screen by giving the scored search a filter, a score and
 * a tie-break. The category of the current object fixes which objects compete and whether centre
 * distance or edge gap ranks them. SelectNextByTab first brings the screen geometry up to date,
 * because all three callbacks lead to code that reads screenRect, then searches and rebuilds the
 * selection.
 */
#include "interaction/tab_selection.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "engine/objects/object_search.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// A row's position is its category number, so moving a row changes both the search order and which
// category claims an object.
struct TabCategory {
  std::array<int32_t, 3> genera;  // zero-terminated
  bool byEdgeGap;                 // larger edge gap, then top to bottom and left to right
};

constexpr std::array<TabCategory, kTabCategoryCount> kTabCategories{{
    {{ToIndex(Genus::Point), 0, 0}, false},
    {{ToIndex(Genus::Text), ToIndex(Genus::ActionButton), 0}, true},
    {{ToIndex(Genus::Straight), 0, 0}, false},
    {{ToIndex(Genus::Curve), 0, 0}, false},
    {{ToIndex(Genus::Picture), ToIndex(Genus::TransformedPicture), 0}, true},
    {{ToIndex(Genus::Polygon), 0, 0}, false},
    {{ToIndex(Genus::Object), 0, 0}, false},
}};

// A genus can fit several rows, since the last one takes any object; TabCategoryOf settles it by
// taking the first match.
bool InCategory(int32_t genus, int32_t category) {
  for (int32_t g : kTabCategories[static_cast<size_t>(category)].genera) {
    if (g == 0) break;
    if (GenusIsA(genus, g)) return true;
  }
  return false;
}

// Only the upper end is capped, which suffices because gaps and squared distances are never
// negative.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

ShortRect VisibleArea(const Sketch& sketch) {
  return sketch.visibleRect.IsEmpty() ? sketch.canvas : sketch.visibleRect;
}

// Gap between two spans along one axis; 0 when they overlap.
int64_t Gap(int32_t aLow, int32_t aHigh, int32_t bLow, int32_t bHigh) {
  // Spans 10..20 and 26..30 give differences of 6 and -20, hence a gap of 6.
  return std::max<int64_t>({0, int64_t{bLow} - aHigh, int64_t{aLow} - bHigh});
}

// What the scored search hands its callbacks.
struct TabSearchContext {
  const Sketch* sketch;
  int32_t category;
};

int32_t SearchFilter(GObj* obj, void* context) {
  const auto* c = static_cast<const TabSearchContext*>(context);
  return IsTabCandidate(*c->sketch, obj, c->category) ? 1 : 0;
}
int32_t SearchScore(GObj* reference, GObj* candidate, void* context) {
  const auto* c = static_cast<const TabSearchContext*>(context);
  return TabScore(*c->sketch, c->category, reference, candidate);
}
int32_t SearchTieBreak(GObj*, GObj* candidate, GObj* best, void* context) {
  return TabPrefers(static_cast<const TabSearchContext*>(context)->category, candidate, best) ? 1
                                                                                              : 0;
}
constexpr ObjectSearchOps kTabSearch{&SearchFilter, &SearchScore, &SearchTieBreak};

}  // namespace

int32_t TabCategoryOf(int32_t genus) {
  // The last row is the fallback and is not tested, so a genus that fits no other row still gets
  // category 6.
  for (int32_t c = 0; c < kTabCategoryCount - 1; ++c) {
    if (InCategory(genus, c)) return c;
  }
  return kTabCategoryCount - 1;
}

bool IsTabCandidate(const Sketch& sketch, const GObj* obj, int32_t category) {
  if (obj == nullptr || category < 0 || category >= kTabCategoryCount) {
    return false;
  }
  if (obj->defined == 0 || obj->hidden != kShown || IsSelected(obj) || obj->unpickable != 0) {
    return false;
  }
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->DrawSelection == nullptr) return false;
  // Objects of an earlier category are not candidates of a later one.
  if (TabCategoryOf(obj->genus) != category) return false;
  const int32_t r = GetHitRadius();
  const ShortRect& s = obj->screenRect;
  const ShortRect area = VisibleArea(sketch);
  if (s.IsEmpty()) return false;
  // The bounds are inclusive: with a radius of 3 and area.left at 0, an object whose right edge is
  // at -3 still counts and one at -4 does not.
  return s.left - r <= area.right && s.right + r >= area.left && s.top - r <= area.bottom &&
         s.bottom + r >= area.top;
}

int32_t TabScore(const Sketch& sketch, int32_t category, const GObj* reference,
                 const GObj* candidate) {
  if (candidate == nullptr || category < 0 || category >= kTabCategoryCount) {
    return std::numeric_limits<int32_t>::max();
  }
  const ShortRect& c = candidate->screenRect;
  ShortRect from;
  if (reference != nullptr) {
    from = reference->screenRect;
  } else {
    const ShortRect area = VisibleArea(sketch);
    // An empty rectangle at the corner lets both measures below run unchanged without a reference.
    from = ShortRect{area.left, area.top, area.left, area.top};
  }
  if (kTabCategories[static_cast<size_t>(category)].byEdgeGap) {
    // The larger axis gap counts: 6 across and 2 down score 6, and overlapping objects score 0.
    return Clamp32(std::max(Gap(from.left, from.right, c.left, c.right),
                            Gap(from.top, from.bottom, c.top, c.bottom)));
  }
  // Squared distance between centres, in doubled coordinates.
  const int64_t dx = (int64_t{c.left} + c.right) - (int64_t{from.left} + from.right);
  const int64_t dy = (int64_t{c.top} + c.bottom) - (int64_t{from.top} + from.bottom);
  // Doubling avoids halving odd sums before squaring: centres 5 and 15.5 become 10 and 31, so the
  // score is 21 * 21 / 4 = 110.
  return Clamp32((dx * dx + dy * dy) / 4);
}

bool TabPrefers(int32_t category, const GObj* candidate, const GObj* best) {
  if (category < 0 || category >= kTabCategoryCount || candidate == nullptr || best == nullptr ||
      !kTabCategories[static_cast<size_t>(category)].byEdgeGap) {
    return false;
  }
  const ShortRect& c = candidate->screenRect;
  const ShortRect& b = best->screenRect;
  // At equal top and left the candidate wins, so this is not a strict ordering.
  return c.top < b.top || (c.top == b.top && c.left <= b.left);
}

bool SelectNextByTab(Sketch& sketch, bool extend) {
  StopActivity(kActivityConstruction);
  StopActivity(kActivityTracking);
  EnsureScreenGeometry(sketch);
  GObj* first = sketch.At(sketch.selectionHead);
  if (first == nullptr) {
    for (int32_t category = 0; category < kTabCategoryCount; ++category) {
      GObj* found = nullptr;
      TabSearchContext context{&sketch, category};
      FindObjectsByScore(sketch, kTabSearch, &context, kSearchBest, &found);
      if (found != nullptr) {
        SelectObject(sketch, found);
        return true;
      }
    }
    return false;
  }
  TabSearchContext context{&sketch, TabCategoryOf(first->genus)};
  // IsTabCandidate refuses selected objects, so the reference must be deselected to take part in
  // its own walk; the other selected ones stay selected and are passed over.
  DeselectObject(sketch, first);
  GObj* next = first;
  FindObjectsByScore(sketch, kTabSearch, &context, kSearchNext, &next);
  if (next == nullptr) next = first;  // not a candidate itself (off screen): keep it
  if (extend) {
    SelectObject(sketch, first);
  } else {
    ClearSelection(sketch);
  }
  // Selected last so that it heads the selection list, from which the next Tab starts.
  SelectObject(sketch, next);
  return true;
}

}  // namespace vel
