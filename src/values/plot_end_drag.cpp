/*
 * Lets the user stretch or shrink the domain of a point locus by pulling one of its marked ends. A
 * press goes through the hit test; when it lands on a handle, the begin function measures the
 * curve's screen direction there, turns it into domain units per pixel, records an undo step and
 * keeps the state in one heap block held by g_drag. Moves compute the new domain from the values
 * stored at the press, write it to the locus and recompute the dependents array. Ending the drag
 * frees the block, and a move without a drag in progress does nothing.
 */
#include "values/plot_end_drag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "constructions/locus.h"
#include "constructions/plot_domain_undo.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/undo_record.h"
#include "values/locus_evaluation.h"
#include "values/plot_breaks.h"

namespace vel {
namespace {

constexpr int32_t kHandleReach = 4;
constexpr uint16_t kDomainStepName = 9;  // "调整绘图尺寸"

PlotEndDrag* g_drag = nullptr;

// Requires at least one sample and a stride wide enough for a PlotSample, because the hit test
// reads the first and last records through that type.
bool IsPointLocus(const GObj* obj) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Locus) return false;
  const Locus* l = AsLocus(obj);
  return l->TracesPoint() && l->samples != nullptr && l->sampleCount > 0 &&
         l->sampleStride >= sizeof(PlotSample);
}

// Halves go upwards, 2.5 to 3 and -2.5 to -2. The clamp comes before the cast, which is undefined
// for a double outside the 16-bit range.
ScreenPoint Rounded(const PlotSample* s) {
  const auto round = [](double v) {
    return static_cast<int16_t>(std::clamp(std::floor(v + 0.5), -32768.0, 32767.0));
  };
  return ScreenPoint{round(s->x), round(s->y)};
}

bool Near(ScreenPoint a, ScreenPoint b) {
  return std::abs(a.x - b.x) <= kHandleReach && std::abs(a.y - b.y) <= kHandleReach;
}

struct PlotOnSketch {
  const Sketch* sketch;
  GObj* plot;
};

bool SampledPoint(void* data, double u, PointD* point) {
  const auto* at = static_cast<const PlotOnSketch*>(data);
  return LocusEvaluation::SampleAt(*at->sketch, at->plot, u, point);
}

}  // namespace

int32_t PlotHitTestEndpoint(ScreenPoint point, GObj* plot, ScreenPoint* handle) {
  if (!IsPointLocus(plot)) return 0;
  const Locus* l = AsLocus(plot);
  const PlotSample* first = l->PointSample(0);
  const PlotSample* last = l->PointSample(l->sampleCount - 1);
  // The start is tested first, so where both handles lie within reach the press takes the start.
  if (l->startEnd == kEndMarked && Near(Rounded(first), point)) {
    if (handle != nullptr) *handle = Rounded(first);
    return 1;
  }
  if (l->endEnd == kEndMarked && Near(Rounded(last), point)) {
    if (handle != nullptr) *handle = Rounded(last);
    return 2;
  }
  return 0;
}

bool PlotRecordDomainUndo(Sketch& sketch, GObj* plot) {
  if (plot == nullptr || ClassOf(plot) != ObjectClass::Locus) return false;
  UndoDescriptor descriptor;
  descriptor.nameId = kDomainStepName;
  descriptor.genusSelector = kGenusSelectorNone;
  uint8_t* write = nullptr;
  UndoRecord* record = UndoRecord::Create(&sketch, descriptor, 0,
                                          static_cast<int32_t>(kPlotDomainUndoBytes), &write);
  if (record == nullptr) return false;
  const Locus* l = AsLocus(plot);
  // Has to run before the domain changes, since the record takes the limits as they stand now.
  WritePlotDomainUndo(&write, PlotDomainUndo{plot->self, l->domainMin, l->domainMax});
  UndoRecord::Close(record, write);
  PushUndoRecord(sketch, record, false);
  return true;
}

bool PlotBeginEndpointDrag(Sketch& sketch, GObj* plot, ScreenPoint press) {
  if (g_drag != nullptr) PlotEndEndpointDrag();
  ScreenPoint handle{};
  const int32_t which = PlotHitTestEndpoint(press, plot, &handle);
  if (which == 0) return false;
  const Locus* l = AsLocus(plot);
  const double span = l->domainMax - l->domainMin;
  if (!(span != 0.0) || !std::isfinite(span)) return false;
  const PlotSample* end = l->PointSample(which == 1 ? 0 : l->sampleCount - 1);
  // Around the end in the path parameter: h in driver units is span / (2n).
  PlotOnSketch at{&sketch, plot};
  CurveSource source;
  source.pointAt = &SampledPoint;
  source.data = &at;
  PointD before{};
  PointD after{};
  double used = 0.0;
  // The end as a fraction of the domain: with limits 2 and 6 and t = 6, u = 4 / 4 = 1.
  const double u = (end->t - l->domainMin) / span;
  if (!FindEndChord(source, u, 1.0 / (2.0 * l->sampleCount), &before, &after, &used)) return false;
  const double dx = after.x - before.x;
  const double dy = after.y - before.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  // The chord covers 2 * used of the path parameter. With used = 0.005, span = 10 and length = 5
  // pixels the scale is 0.1 / 5 = 0.02 units per pixel. A zero length gives 0, which the next test
  // rejects.
  const double scale = length > 0.0 ? 2.0 * used * span / length : 0.0;
  if (!(scale != 0.0) || !std::isfinite(scale)) return false;
  auto* drag = static_cast<PlotEndDrag*>(AllocWithReserve(sizeof(PlotEndDrag), kAllocZero));
  if (drag == nullptr) return false;
  drag = new (drag) PlotEndDrag;
  drag->dependents = CollectDependentsArray(sketch, plot);
  // The undo step comes last, when nothing after it can fail, so a refused drag leaves no entry in
  // the history.
  if (drag->dependents == nullptr || !PlotRecordDomainUndo(sketch, plot)) {
    FreeMemory(drag->dependents);
    FreeMemory(drag);
    return false;
  }
  drag->sketch = &sketch;
  drag->plot = plot;
  drag->domainMin = l->domainMin;
  drag->domainMax = l->domainMax;
  drag->startEnd = which == 1 ? 1 : 0;
  drag->scale = scale;
  drag->tangentX = dx;
  drag->tangentY = dy;
  drag->handle = handle;
  g_drag = drag;
  return true;
}

void PlotDragEndpoint(ScreenPoint pointer) {
  PlotEndDrag* drag = g_drag;
  if (drag == nullptr || drag->plot == nullptr) return;
  const double dx = pointer.x - drag->handle.x;
  const double dy = pointer.y - drag->handle.y;
  const double c = std::sqrt(dx * dx + dy * dy);
  Locus* l = AsLocus(drag->plot);
  double low = drag->domainMin;
  double high = drag->domainMax;
  if (c == 0.0) {
    // Back on the handle: the domain the drag began with (the last step
    // would otherwise stay, a pixel or two off).
    if (l->domainMin == low && l->domainMax == high) return;
  } else {
    // The whole pointer distance counts, not its projection; the tangent decides just the sign. An
    // offset of 3 and 4 pixels moves the end by 5 pixels' worth of domain.
    const double move =
        (dx * drag->tangentX + dy * drag->tangentY >= 0.0 ? 1.0 : -1.0) * c * drag->scale;
    if (drag->startEnd) {
      low += move;
    } else {
      high += move;
    }
    if (high < low) {
      if (l->domainMode == kDomainStartOnly) {
        high = low;  // the start stays
      } else {
        // The dragged end has passed the other one. The stored limits are not exchanged, so moving
        // the pointer back restores the old order.
        std::swap(low, high);
      }
    }
  }
  l->domainMin = low;
  l->domainMax = high;
  Sketch& sketch = *drag->sketch;
  for (GObj** at = drag->dependents; *at != nullptr; ++at) {
    InvalidateObject(sketch, *at);
    GObj::Recompute(sketch, *at, nullptr, true);
    InvalidateObject(sketch, *at);
  }
}

void PlotEndEndpointDrag() {
  if (g_drag == nullptr) return;
  FreeMemory(g_drag->dependents);
  FreeMemory(g_drag);
  g_drag = nullptr;
}

const PlotEndDrag* CurrentPlotEndDrag() {
  return g_drag;
}

}  // namespace vel
