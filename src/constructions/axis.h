#pragma once
// Axes (ObjectClass::Axis): straight objects through an origin that carry a unit
// length, a tick spacing chosen from a progression, and the cached labels of
// their ticks. The horizontal and the vertical axis of a coordinate system
// are axes; their line, hit tests and point map are those of straights.
#include <array>
#include <cstdint>

#include "constructions/straight.h"
#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/base/text_style.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct TransferContext;
struct TextNode;

inline constexpr int32_t kTickLabelCacheSize = 60;
inline constexpr int32_t kTickLabelTemplateCount = 10;
// Labelled-tick number of cache entry 0 before any label was asked for.
inline constexpr int32_t kTickLabelCacheStart = -30;

// When tick labels switch to m x 10^e, and how many digits they show.
struct TickLabelFormat {
  int32_t precision = 6;
  int32_t zero = 0;
  double smallestPlain = 9.9e-07;
  double largestPlain = 9999999.0;
};

// One labelled tick of the sliding cache window.
struct TickLabelCacheEntry {
  int16_t offsetX = 0;
  int16_t offsetY = 0;
  int32_t width = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t valid = 0;
};

// A parsed label template and its two number fields: the number (digits,
// mantissa or numerator) and the exponent or denominator.
struct TickLabelTemplate {
  TextNode* text = nullptr;
  TextNode* number = nullptr;
  TextNode* exponentOrDenominator = nullptr;
};

struct Axis : Straight {
  double unitLength = 0.0;  // pixels per axis unit
  PointD origin;
  TextStyle labelStyle;  // the object's text style, size step one larger
  uint16_t labelStyleSpare = 0;
  int32_t horizontal = 1;  // 1 x axis, 0 y axis
  int32_t trig = 0;        // 1: ticks are multiples of pi
  TickLabelFormat labelFormat;
  int32_t labelExtentWidth = 0;
  int32_t labelExtentHeight = 0;
  int16_t labelMargins[4] = {0, 0, 0, 0};  // left, top, right, bottom
  uint32_t tickGeneration = 0;             // recomputeCount when ticks were chosen
  double tickBase = 1.0;                   // 1, or pi
  double minorSpacing = 0.0;               // pixels per minor step
  double labelSpacing = 0.0;               // pixels between labelled ticks
  int32_t tickPeriod = 1;                  // minor steps between ticks
  int32_t labelPeriod = 1;                 // minor steps between labels
  std::array<TickLabelCacheEntry, kTickLabelCacheSize> labelCache;
  int32_t cacheBase = kTickLabelCacheStart;
  std::array<TickLabelTemplate, kTickLabelTemplateCount> labelTemplates;
};
static_assert(IsObjectRecord<Axis>());

bool IsAxis(const GObj* obj);
inline Axis* AsAxis(GObj* obj) {
  return static_cast<Axis*>(obj);
}
inline const Axis* AsAxis(const GObj* obj) {
  return static_cast<const Axis*>(obj);
}

// The creation record of an axis.
struct AxisSettings {
  int32_t horizontal = 1;
  int32_t trig = 0;
};

// Drawing metrics at scale 1 (the shell rescales them with the output):
// minimum minor spacing, tick half-length, label gap.
struct AxisMetrics {
  double minMinorSpacing = 3.5;
  double tickHalfLength = 5.0;
  double labelGap = 2.0;
};
const AxisMetrics& CurrentAxisMetrics();
void SetAxisMetrics(const AxisMetrics& metrics);

namespace axis {

// Evaluators of rows Axis, AxisUnitLength and UnitCircleAxis.
void EvaluateUnitPoint(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateUnitLength(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateUnitCircle(Sketch& sketch, GObj* obj, GObj** parents);

int32_t Init(Sketch& sketch, GObj* obj, void* initData);  // initData: AxisSettings
void Destroy(Sketch& sketch, GObj* obj);
Status TransferClassData(TransferContext* context);

void Recompute(GObj* obj);
void EnsureTicksCurrent(GObj* obj);
void ChooseTickSpacing(GObj* obj);
void LayoutLabels(GObj* obj);
void SetLabelStyle(GObj* obj, const GObj* source);
// The axis's own style for its labels, its name laid out again in its
// sketch (the routine of text category 5).
void ApplyLabelStyle(Sketch& sketch, GObj* obj);
// The class's ResetLayout slot.
inline void ResetLayout(Sketch& sketch, GObj* obj) {
  ApplyLabelStyle(sketch, obj);
}
// Stores the flag and recomputes, the axis repainted in its sketch; true
// when it changed.
bool SetTrigScale(Sketch& sketch, int32_t trig, GObj* obj);

// Builds the ten label templates when they are missing; false when a
// template does not parse (then the axis has no labels).
bool EnsureLabelTemplates(GObj* obj);
// The label of tick k (in minor steps); *centred tells a pi fraction.
TextNode* BuildTickLabel(bool* centred, GObj* obj, int64_t tick, bool absolute);
// Fills cache entry of labelled tick n when needed; null for the origin or
// when no label can be built. The axis is the sketch's (its coordinate
// systems decide whether labels are polar).
const TickLabelCacheEntry* CachedTickLabel(const Sketch& sketch, GObj* obj, int64_t labelled);
// 0 at the origin or without labels.
int32_t TickLabelRect(const Sketch& sketch, GObj* obj, int64_t labelled, ShortRect* out);
// 0 when none; offset along the axis, value in axis units, label rectangle.
int32_t NearestTick(const Sketch& sketch, GObj* obj, double* offset, PointD point, double* value,
                    ShortRect* rect);
bool HitTestTickLabel(const Sketch& sketch, double* value, GObj* obj, PointD point);

// The unit point of an axis of row Axis whose second parent is a unit point.
bool UnitPoint(const Sketch& sketch, const GObj* obj, GObj** point);
// Every coordinate system among its dependents is polar (and there is one).
bool IsPolarOnly(const Sketch& sketch, const GObj* obj);

// The axis path: projection and normalized value; point at a value.
void NormalizedParameterOf(const GObj* obj, PointD point, PointD* projection, double* value);
void PointAtNormalized(const GObj* obj, const double* value, int32_t* status, PointD* point);

}  // namespace axis

void InstallAxisClass(Modules& modules);

}  // namespace vel
