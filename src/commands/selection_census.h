#pragma once
// The selection summary the state programs read: per-genus counts rolled
// up the genus tree, the common genera, the style slots, the common text
// style and colour, and thirty summary flags. Recomputed once per refresh
// of a selection-dependent command class.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/genus.h"
#include "engine/base/text_style.h"

namespace vel {

struct GObj;
struct Sketch;

inline constexpr int32_t kCensusGenusCount = kFirstCompoundGenus;  // the tree genera
inline constexpr int32_t kCensusFlagCount = 30;

// Summary flags by number.
enum CensusFlag : int32_t {
  kFlagAlternate = 0,
  kFlagAllTraced = 1,
  kFlagSomeColored = 2,
  kFlagSomeTraced = 3,
  kFlagAllLabelsShown = 4,
  kFlagSomeLabelable = 5,
  kFlagAllTakeLabels = 6,
  kFlagTwoDistinctPoints = 7,
  kFlagMotionsRunning = 8,
  kFlagMotionsPaused = 9,
  kFlagValuesFinite = 10,
  kFlagSomeHaveParents = 11,
  kFlagSomeHaveChildren = 12,
  kFlagOneCalculation = 13,
  kFlagAllCarryText = 14,
  kFlagSomeCarryText = 15,
  kFlagTransformable = 16,
  kFlagCustomTransformable = 17,
  kFlagSomeColorCopy = 18,
  kFlagPointsOrLoci = 19,
  kFlagSomeInMotion = 20,
  kFlagAllDriven = 21,
  kFlagSomeGeometric = 22,
  kFlagAnyDocumentMotion = 23,
  kFlagMotionBarShown = 24,
  kFlagSomeFree = 25,
  kFlagSomeTraceable = 26,
  kFlagSomeUntraceable = 27,
  kFlagSomeSampled = 28,
  kFlagNotPolar = 29,
};

// Style groups and their slot counts.
enum StyleGroup : int32_t { kStyleLinePattern = 0, kStyleLineWidth = 1, kStylePointSize = 2 };
inline constexpr std::array<int32_t, 3> kStyleSlotCounts{3, 4, 4};

struct SelectionCensus {
  bool noSketch = true;
  const Sketch* sketch = nullptr;
  uint32_t changeCounter = 0;
  std::array<int32_t, kCensusGenusCount> counts{};  // N(g)
  int32_t total = 0;
  int32_t commonGenus = 0;  // 0 while nothing is selected
  int32_t geometricGenus = 0;
  int32_t geometricCount = 0;
  std::array<std::array<bool, 4>, 3> styleSlots{};
  bool hasTextStyle = false;
  TextStyle textStyle;
  bool hasColor = false;  // a colour shared by all coloured objects
  uint32_t color = 0;
  uint32_t flags = 0;

  // Per-summary caches of the predicates that measure.
  int32_t collinear = -1;  // -1 not yet computed
  bool projectionNegative = false;
  int32_t pathIntersections = -2;  // -2 not yet computed

  int32_t N(int32_t genus) const {
    return genus >= 0 && genus < kCensusGenusCount ? counts[static_cast<size_t>(genus)] : 0;
  }
  bool Flag(int32_t flag) const {
    return flag >= 0 && flag < kCensusFlagCount && (flags & (1u << flag)) != 0;
  }
  void SetFlag(int32_t flag, bool on) {
    if (flag < 0 || flag >= kCensusFlagCount) return;
    if (on)
      flags |= 1u << flag;
    else
      flags &= ~(1u << flag);
  }
  int32_t SetSlotCount(int32_t group) const;
};

// Recomputes the summary for `sketch` (null: no document; the
// selection-summary updater of the command rows).
void UpdateSelectionSummary(Sketch* sketch);
const SelectionCensus& CurrentCensus();
// For tests and for callers that build a summary by hand.
SelectionCensus& MutableCensus();

// The selected objects of the sketch in the order of the selection list
// (most recently selected first).
std::vector<GObj*> SelectedObjects(const Sketch& sketch);

// A free point (free or on a path) and a free parameter.
bool IsFreePointObject(const GObj* obj);
bool IsFreeParameterObject(const GObj* obj);

// Accessors of the summary.
bool CensusAlternateMode();
int32_t CensusCommonGenus(int32_t* total);
int32_t CensusGeometricGenus(int32_t* count);
// Only while the summary belongs to the sketch, that sketch is unchanged
// since and something is selected: the common genus and whether several
// objects are selected. 0 otherwise.
int32_t CensusStatusGenus(const Sketch* sketch, bool* plural);

}  // namespace vel
