/*
 * Serves as a library of slot routines for object classes, plus the coincidence, colour and
 * sample-count logic beside them. The rectangle routines call EnsureScreenGeometry before they
 * read screenRect. MarkCoincidentObjects runs a new chain through FindCoincidentCandidates and
 * shares one pass number with it through the objects' generation fields, then restyles what was
 * found. The random routines advance a single seed, so a colour pick also shifts the numbers
 * NextRandom15 gives next. Sample buffers and free calculations are reached through module hooks,
 * which may be unset.
 */
#include "engine/objects/shared_slots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/object_class.h"
#include "engine/base/random_state.h"
#include "engine/geometry/screen_tests.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

uint32_t g_seed = 1;
// Where the object's class keeps its samples; false when it keeps none.
bool LocateSamples(const Sketch& sketch, GObj* obj, SampleBuffer* out) {
  const auto locate = sketch.modules.Hooks<SampleBufferLocator>().Get().locate;
  return locate != nullptr && locate(obj, out);
}

// The factor counts in sixteenths, so the default of 16 leaves the locus sample count as it is. A
// genus of -1 means that no genus gets the reduced count.
struct ShapeSampleRow {
  int32_t factor = 16;
  int32_t genus = -1;
};
ShapeSampleRow g_shapeRows[11];

// Bit n of flags demands that parent n of the new object is incident with the candidate; bit 0
// also makes parent 0, rather than parent 1, the anchor of the search. Zeros in genera are
// padding.
struct CoincidenceTest {
  int32_t genera[4];
  uint8_t flags;
  bool sameCentre;
};
// Indexed by coincidenceKind, so the order must match the values 0 to 3 used in the constraint
// table. Flags 7 in row 2 test parents 0, 1 and 2; flags 2 in row 3 test only parent 1, with the
// equal centre making up for the rest.
constexpr CoincidenceTest kCoincidenceTests[4] = {
    {{7, 0, 0, 0}, 3, false},
    {{12, 33, 0, 0}, 3, false},
    {{22, 24, 0, 0}, 7, false},
    {{22, 24, 0, 0}, 2, true},
};

// All four edges count as inside, but an empty canvas contains nothing.
bool InCanvas(const Sketch* sketch, ScreenPoint p) {
  const ShortRect& c = sketch->canvas;
  return !c.IsEmpty() && p.x >= c.left && p.x <= c.right && p.y >= c.top && p.y <= c.bottom;
}

// The centre point of a circle or arc construction, through parent 0 of an
// arc on a circle.
const GObj* CentreOf(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return nullptr;
  if (RowOf(*obj) == ConstraintRow::ArcOnCircle) obj = ParentAt(sketch, obj, 0);
  if (obj == nullptr) return nullptr;
  if (RowOf(*obj) == ConstraintRow::CircleCenterPoint ||
      RowOf(*obj) == ConstraintRow::CircleCenterRadius ||
      RowOf(*obj) == ConstraintRow::ArcCenterPoints) {
    return ParentAt(sketch, obj, 0);
  }
  return nullptr;
}

// Matches through GenusIsA, and skips zeros so that padding is never taken for a genus.
bool GenusInTest(int32_t genus, const CoincidenceTest& test) {
  for (int32_t g : test.genera) {
    if (g != 0 && GenusIsA(genus, g)) return true;
  }
  return false;
}

bool IsPathGenus(int32_t genus) {
  const GenusDesc* desc = GetGenus(genus);
  return desc != nullptr && desc->pathClass >= 0;
}

}  // namespace

int32_t HitTestScreenRect(Sketch& sketch, ScreenPoint p, GObj* obj) {
  EnsureScreenGeometry(sketch);
  return ShortRect::ContainsPoint(obj->screenRect, p.x, p.y);
}

int32_t HitTestRectOverlap(Sketch& sketch, const ShortRect* rect, GObj* obj) {
  EnsureScreenGeometry(sketch);
  return rect != nullptr && ShortRect::Overlaps(*rect, obj->screenRect);
}

int32_t HitTestNever(Sketch&, ScreenPoint, GObj*) {
  return 0;
}
void DrawNothing(DrawContext*, GObj*) {}
int32_t ClassSlotTrue(const Sketch&, GObj*) {
  return 1;
}
int32_t ClassSlotFalse(const Sketch&, GObj*) {
  return 0;
}
float DefaultOpacityOne(const Sketch&, GObj*) {
  return 1.0f;
}

// Only objects on layer 1 take the opacity from the preferences; on other layers interiors default
// to opaque.
float InteriorDefaultOpacity(const Sketch& sketch, GObj* obj) {
  return GObj::GetLayer(sketch, obj) == 1 ? DocumentSvc().Preferences().interiorOpacity : 1.0f;
}

// 13 is 15 without bit 0x02, the same bit InteriorStyleAttributes withholds from the DynamicColor
// row.
uint32_t StraightStyleAttributes(const Sketch&, GObj* obj) {
  return RowOf(*obj) == ConstraintRow::DynamicColor ? 13 : 15;
}

// Starts from 0x41 and adds bits by case: with styleFlags bit 0 set, a row other than DynamicColor
// and a genus that is not a 15, the result is 0x41 + 0x08 + 0x02 = 0x4B.
uint32_t InteriorStyleAttributes(const Sketch&, GObj* obj) {
  uint32_t bits = 0x41;
  if (obj->styleFlags & 1) bits |= 0x08;
  if (RowOf(*obj) != ConstraintRow::DynamicColor) bits |= 0x02;
  if (GenusIsA(obj->genus, 15)) bits |= 0x20;
  return bits;
}

int32_t ColorSlotCurve(const Sketch&, GObj*) {
  return 2;
}
// The same index PickRandomInteriorColor writes in the sketch's default colours; the two must
// change together.
int32_t ColorSlotInterior(const Sketch&, GObj*) {
  return 3;
}
int32_t ColorSlotIteration(const Sketch&, GObj*) {
  return 6;
}

// Only the centre of the source goes through the map; the target is then shifted so that its own
// centre lands there, without scaling or turning. A source centre mapped to x = 30 moves a target
// centred at x = 12 by 18. A missing or failing map returns 0 and leaves the target untouched.
int32_t ApplyPointMapToRect(Sketch& sketch, GObj* source, GObj* target, void* argument,
                            PointMapFn map) {
  EnsureScreenGeometry(sketch);
  const ShortRect& s = source->screenRect;
  double centre[2] = {(s.left + s.right) / 2.0, (s.top + s.bottom) / 2.0};
  // Input and output are the same array, so the map must cope with working in place.
  if (map == nullptr || !map(centre, centre, 1, argument)) return 0;
  ShortRect& t = target->screenRect;
  const double targetX = (t.left + t.right) / 2.0;
  const double targetY = (t.top + t.bottom) / 2.0;
  const int32_t dx = ToScreenCoordinate(centre[0] - targetX);
  const int32_t dy = ToScreenCoordinate(centre[1] - targetY);
  // Saturates at the 16-bit limits instead of wrapping: 32760 moved by 10 becomes 32767, not a
  // negative coordinate.
  auto shift = [](int16_t v, int32_t d) {
    const int32_t moved = v + d;
    return static_cast<int16_t>(moved < -32768 ? -32768 : (moved > 32767 ? 32767 : moved));
  };
  t.left = shift(t.left, dx);
  t.right = shift(t.right, dx);
  t.top = shift(t.top, dy);
  t.bottom = shift(t.bottom, dy);
  return 1;
}

// The copy gets its own block of parent references, made first so that a failed object allocation
// has just that block to give back. Since the parents do not list the copy as a dependent, a walk
// down from them does not reach it.
GObj* CreateShadowCopy(Sketch& sketch, GObj* obj) {
  HeapHandle parents = 0;
  if (!sketch.heap.CopyBlock(obj->parents, &parents)) return nullptr;
  GObj* copy = GObj::Alloc(sketch, obj->classIndex, *obj);
  if (copy == nullptr) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  copy->parents = parents;  // not registered with the parents
  copy->params = obj->params;
  copy->genus = obj->genus;
  copy->isShadow = 1;
  return copy;
}

// Candidates lie at mid-height: the middle, or a third (1) or two thirds (2) of the width. With
// left 10 and right 40 these are x = 25, 20 and 30. If the point is off the canvas, the centre of
// the visible part is used instead, or the canvas centre when nothing is visible. The result is 1
// only for an on-canvas point with which other than 2.
int32_t GetRectAnchorPoint(Sketch& sketch, GObj* obj, int32_t which, ScreenPoint* out) {
  EnsureScreenGeometry(sketch);
  const ShortRect& r = obj->screenRect;
  const int32_t width = r.right - r.left;
  int32_t x = (r.left + r.right) / 2;
  if (which == 1) x = r.left + width / 3;
  if (which == 2) x = r.left + 2 * width / 3;
  ScreenPoint p{static_cast<int16_t>(x), static_cast<int16_t>((r.top + r.bottom) / 2)};
  if (InCanvas(&sketch, p)) {
    *out = p;
    return which == 2 ? 0 : 1;
  }
  ShortRect area = sketch.canvas;
  if (!r.IsEmpty() && HitTestRectOverlap(sketch, &sketch.canvas, obj)) {
    area = ShortRect{std::max(r.left, area.left), std::max(r.top, area.top),
                     std::min(r.right, area.right), std::min(r.bottom, area.bottom)};
  }
  *out = ScreenPoint{static_cast<int16_t>((area.left + area.right) / 2),
                     static_cast<int16_t>((area.top + area.bottom) / 2)};
  return 0;
}

// Drops the inner result and returns 0, although the point is always written.
int32_t GetCenterAnchor(Sketch& sketch, GObj* obj, int32_t, ScreenPoint* out) {
  GetRectAnchorPoint(sketch, obj, 0, out);
  return 0;
}

int32_t PathAnchorPoint(Sketch& sketch, GObj* obj, int32_t which, ScreenPoint* out) {
  return GetPathAnchorPoint(sketch, obj, which, out);
}

void SetInteriorColorSeed(uint32_t seed) {
  g_seed = seed;
}

uint32_t InteriorColorSeed() {
  return g_seed;
}

// A linear congruential step modulo 2^32, relying on unsigned wraparound; the result is bits 16 to
// 30 of the new seed. Seed 1 becomes 1103527590 and yields 16838.
int32_t NextRandom15() {
  g_seed = g_seed * 1103515245u + 12345u;
  return static_cast<int32_t>((g_seed >> 16) & 0x7fff);
}

void PickRandomInteriorColor(Sketch& sketch) {
  const EnginePreferences& prefs = DocumentSvc().Preferences();
  const int32_t count = prefs.interiorPaletteCount;
  // With fewer than two colours there is nothing to choose, and a count beyond the palette array
  // would index past its end; the default colour then stays.
  if (count < 2 || count > static_cast<int32_t>(prefs.interiorPalette.size())) {
    return;
  }
  for (int tries = 0; tries < 10; ++tries) {
    g_seed = g_seed * 1103515245u + 12345u;
    // A draw of 16838 with 8 colours gives 4.11, so index 4. The top draw, 32767, gives exactly
    // count, which is out of range; this is why the loop draws again.
    const auto index = static_cast<int32_t>(count * (((g_seed >> 16) & 0x7fff) / 32767.0));
    if (index >= 0 && index < count) {
      sketch.defaults.colors[3] = prefs.interiorPalette[static_cast<size_t>(index)];
      return;
    }
  }
}

// Looks only at direct parents and dependents of one anchor parent, then keeps those incident with
// each parent the flags name. At most capacity entries are written and returned; further matches
// are dropped.
int32_t FindCoincidentCandidates(const Sketch& sketch, uint32_t pass, GObj* obj, GObj** out,
                                 int32_t capacity) {
  const ConstraintDesc* desc = GetConstraint(obj->row);
  if (desc == nullptr || desc->coincidenceKind < 0 || desc->coincidenceKind > 3) return 0;
  if (!obj->defined || obj->hidden != 0) return 0;
  const CoincidenceTest& test = kCoincidenceTests[desc->coincidenceKind];
  GObj* anchor = ParentAt(sketch, obj, (test.flags & 1) ? 0 : 1);
  if (anchor == nullptr) return 0;
  anchor->generation = pass;
  std::vector<GObj*> found;
  auto consider = [&](GObj* candidate) {
    if (candidate == nullptr || candidate->generation == pass || candidate->hidden != 0 ||
        !candidate->defined || !IsPathGenus(candidate->genus) ||
        !GenusInTest(candidate->genus, test)) {
      return;
    }
    if (test.sameCentre) {
      const GObj* centre = CentreOf(sketch, obj);
      if (centre == nullptr || centre != CentreOf(sketch, candidate)) return;
    }
    // Stamped at once, so an object linked to the anchor twice is collected once.
    candidate->generation = pass;
    found.push_back(candidate);
  };
  for (int32_t i = 0; i < ParentCount(sketch, anchor); ++i) consider(ParentAt(sketch, anchor, i));
  uint32_t dependents = 0;
  sketch.heap.GetBlockData(anchor->dependents, &dependents);
  for (uint32_t i = 0; i < dependents; ++i) {
    consider(sketch.At(static_cast<ObjRef>(
        sketch.heap.GetPointerAt(anchor->dependents, static_cast<int32_t>(i)))));
  }
  int32_t kept = 0;
  for (GObj* candidate : found) {
    bool keep = true;
    for (int32_t bit = 0; bit < 8 && keep; ++bit) {
      if ((test.flags & (1u << bit)) == 0) continue;
      const GObj* parent = ParentAt(sketch, obj, bit);
      keep = parent != nullptr && IncidentByConstruction(sketch, candidate, parent);
    }
    if (!keep) {
      // Clears the stamp so that a later object of the same pass can still match this candidate.
      // Accepted ones stay stamped and are not reported again.
      candidate->generation = 0;
      continue;
    }
    if (kept < capacity) out[kept] = candidate;
    ++kept;
  }
  return kept < capacity ? kept : capacity;
}

// The whole chain is stamped before the search starts, so new objects do not match one another.
// Matches other than axes go from line style 2 to 1; a new object lying on an axis is itself
// widened by one, up to 3.
void MarkCoincidentObjects(Sketch& sketch, GObj* chain) {
  const uint32_t pass = ++sketch.passCounter;
  std::vector<GObj*> kept;
  for (GObj* at = chain; at != nullptr; at = sketch.At(at->nextInChain)) {
    at->generation = pass;
    const ConstraintDesc* desc = GetConstraint(at->row);
    if (desc != nullptr && desc->coincidenceKind != 4) kept.push_back(at);
    if (kept.size() > (1u << 24)) break;
  }
  std::vector<GObj*> collected;
  std::vector<GObj*> onAxis;
  GObj* candidates[64];
  for (GObj* obj : kept) {
    const int32_t n = FindCoincidentCandidates(sketch, pass, obj, candidates, 64);
    bool axis = false;
    for (int32_t i = 0; i < n; ++i) {
      if (ClassOf(candidates[i]) == ObjectClass::Axis) {
        axis = true;
      } else {
        collected.push_back(candidates[i]);
      }
    }
    if (axis) onAxis.push_back(obj);
  }
  for (GObj* obj : collected) {
    if (obj->lineStyle == 2) {
      obj->lineStyle = 1;
      InvalidateObject(sketch, obj);
    }
  }
  for (GObj* obj : onAxis) {
    if (obj->lineWidth < 3) {
      ++obj->lineWidth;
      InvalidateObject(sketch, obj);
    }
  }
}

// Zero bytes still allocate one, so null means failure and not an empty buffer.
void* AllocPlotSamples(int32_t count, int32_t size) {
  if (count < 0 || size < 0) return nullptr;
  const auto bytes = static_cast<size_t>(count) * static_cast<size_t>(size);
  return AllocWithReserve(bytes == 0 ? 1 : bytes, kAllocZero | kAllocNoReserve);
}

void FreePlotSamples(void* buffer) {
  FreeMemory(buffer);
}

int32_t CopyPlotSamples(const Sketch& sketch, GObj* obj, void** copy) {
  *copy = nullptr;
  SampleBuffer buffer{};
  if (!LocateSamples(sketch, obj, &buffer) || *buffer.data == nullptr) {
    return 0;
  }
  void* fresh = AllocPlotSamples(*buffer.count, *buffer.size);
  if (fresh == nullptr) return 0;
  std::memcpy(fresh, *buffer.data,
              static_cast<size_t>(*buffer.count) * static_cast<size_t>(*buffer.size));
  *copy = fresh;
  return 1;
}

// Takes ownership of newBuffer: it is stored in place of the freed old one, or freed when the
// object has no place for samples. Count and size are left as they are.
void SetPlotSamples(const Sketch& sketch, GObj* obj, void* newBuffer) {
  SampleBuffer buffer{};
  if (!LocateSamples(sketch, obj, &buffer)) {
    FreePlotSamples(newBuffer);
    return;
  }
  FreePlotSamples(*buffer.data);
  *buffer.data = newBuffer;
}

void SetShapeSampleFactor(int32_t shapeKind, int32_t factor, int32_t genus) {
  if (shapeKind >= 0 && shapeKind < 11) g_shapeRows[shapeKind] = {factor, genus};
}

// Kind 0 picks between the plot and locus preferences. Other kinds scale the locus count: factor 8
// with 500 samples gives 250, and 62 when the row's genus matches. The result is never below 5,
// and an unknown kind uses the default row.
int32_t DefaultSampleCount(int32_t shapeKind, int32_t genus) {
  const EnginePreferences& prefs = DocumentSvc().Preferences();
  if (shapeKind == 0) {
    return genus < kFirstCompoundGenus && GenusIsA(genus, Genus::FunctionPlot)
               ? prefs.plotSampleCount
               : prefs.locusSampleCount;
  }
  const ShapeSampleRow row =
      shapeKind > 0 && shapeKind < 11 ? g_shapeRows[shapeKind] : ShapeSampleRow{};
  // In 64 bits: a large sample count times the factor overflows 32.
  int64_t count = static_cast<int64_t>(row.factor) * prefs.locusSampleCount / 16;
  if (row.genus >= 0 && GenusIsA(genus, row.genus)) count /= 4;
  return static_cast<int32_t>(std::clamp<int64_t>(count, 5, INT32_MAX));
}

void EvaluateFreeObject(Sketch& sketch, GObj* obj, GObj**) {
  // Free points (most free objects) do not look the evaluator up.
  if (ClassOf(obj) != ObjectClass::Calculation) return;
  if (auto evaluate = sketch.modules.Hooks<FreeCalculationEvaluator>().Get().evaluate) {
    evaluate(sketch, obj);
  }
}

void EvaluateNothing(Sketch&, GObj*, GObj**) {}

void InstallCoreEvaluators() {
  ConstraintTable()[ToIndex(ConstraintRow::Free)].Evaluate = &EvaluateFreeObject;
  ConstraintTable()[ToIndex(ConstraintRow::ActionButton)].Evaluate = &EvaluateNothing;
}

}  // namespace vel
