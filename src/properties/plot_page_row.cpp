/*
 * Moves the Plot page's block between a locus and the sheet. TransferPlotPage ignores objects that
 * are not loci and passes the rest to Load or Store; Release does nothing, as the page has no live
 * routine and allocates nothing. Load sets values and flags from what the object is, and Store
 * reads some of those enabled flags back, so it needs a block that Load has filled. Store writes
 * only what differs and recomputes the object and its dependents once at the end.
 */
#include "properties/plot_page_row.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "constructions/locus.h"
#include "constructions/locus_setup.h"
#include "constructions/transformed_picture.h"
#include "engine/base/constraint_row.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/base/refresh_class.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "properties/properties_run.h"
#include "values/plot_end_drag.h"

namespace vel {
namespace {

constexpr int32_t kShownEnabled = kFieldEnabled | kFieldShown;
// A locus traced by a locus follows the plot it traces.
constexpr int32_t kTracesLocus = 6;

bool IsGenusPlot(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::FunctionPlot) != 0;
}

bool IsParametricRow(const GObj* obj) {
  return RowOf(*obj) == ConstraintRow::ParametricPlot ||
         RowOf(*obj) == ConstraintRow::PolarParametricPlot;
}

// Judges the object alone; IsRangedPlot looks through a tracing locus to its parent before asking
// this.
bool RangedItself(const GObj* obj) {
  return IsGenusPlot(obj) || IsParametricRow(obj) || GenusIsA(obj->genus, Genus::Locus) != 0;
}

bool TracesLocus(const GObj* obj) {
  return IsLocus(obj) && AsLocus(obj)->tracedClass == kTracesLocus;
}

// Record units (radians, sketch lengths) in the user's and back.
double DomainFactor(const PropertiesRun& run, const Locus* l) {
  const Sketch& sketch = run.RunSketch();
  if (l->angleDomain != 0) {
    const int32_t unit = sketch.defaults.angleUnit;
    // Units 1 and 2 show degrees, so a stored bound of pi becomes 180; other units show the
    // radians as stored.
    return unit == 1 || unit == 2 ? 180.0 / std::numbers::pi : 1.0;
  }
  if (l->distanceDomain != 0) {
    const auto& factors = run.Ports().Document().Preferences().unitFactors;
    const int32_t unit = sketch.defaults.lengthUnit;
    if (unit <= 0 || unit >= static_cast<int32_t>(factors.size())) return 1.0;
    const double f = factors[static_cast<size_t>(unit)];
    // The table is inverted: with a factor of 4 a stored 8 shows as 2. A zero, negative or
    // non-finite entry falls back to 1, so Store never divides by zero.
    return f > 0.0 && std::isfinite(f) ? 1.0 / f : 1.0;
  }
  return 1.0;
}

// Runs once per new block, before its first Load. The field kinds are set here alone; Load
// rewrites flags and limits but not kinds.
void InitPlotPageFields(DialogField* block) {
  block[kPlotFieldSamples].kind = kFieldInteger;
  block[kPlotFieldSamples].flags = kShownEnabled;
  block[kPlotFieldSamples].upper = kPlotPageSampleLimit;
  block[kPlotFieldDiscrete].kind = kFieldRadioGroup;
  block[kPlotFieldDiscrete].upper = 1;
  block[kPlotFieldDiscrete].flags = kFieldShown;
  block[kPlotFieldFirstParent].kind = kFieldNone;
  block[kPlotFieldFirstParent].flags = 0;
  block[kPlotFieldDomainMin].kind = kFieldReal;
  block[kPlotFieldDomainMin].flags = 0;
  block[kPlotFieldDomainMax].kind = kFieldReal;
  block[kPlotFieldDomainMax].flags = 0;
  block[kPlotFieldSecondParent].kind = kFieldNone;
  block[kPlotFieldSecondParent].flags = 0;
  block[kPlotFieldArrows].kind = kFieldCheckBox;
  block[kPlotFieldArrows].flags = kFieldShown;
  block[kPlotFieldDistortion].kind = kFieldSelection;
  block[kPlotFieldDistortion].flags = 0;
}

// Narrower than IsRangedPlot: a locus can be ranged and still have no domain fields.
bool HasDomain(const GObj* obj) {
  return IsGenusPlot(obj) || RowOf(*obj) == ConstraintRow::ValueLocus || IsParametricRow(obj);
}

// A closed curve has no ends to mark.
bool OffersArrows(const Sketch& sketch, const GObj* obj) {
  return IsRangedPlot(sketch, obj) && !TracesLocus(obj) &&
         AsLocus(obj)->domainMode != kDomainClosed;
}

void Load(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  const Locus* l = AsLocus(obj);
  const bool ranged = IsRangedPlot(sketch, obj);
  const bool picture = RowOf(*obj) == ConstraintRow::TransformPicture;
  block[kPlotFieldSamples].value.i = l->sampleCount;
  // Clamping 0 yields the fewest samples this object may take.
  block[kPlotFieldSamples].lower = ClampLocusSampleCount(obj, 0);
  // The present count can widen the limit: with 12000 samples the field accepts up to 12000, while
  // smaller counts keep 10000.
  block[kPlotFieldSamples].upper = std::max(kPlotPageSampleLimit, l->sampleCount);
  block[kPlotFieldSamples].flags = kShownEnabled;
  block[kPlotFieldDiscrete].value.i = l->showAsPoints != 0 ? 1 : 0;
  block[kPlotFieldDiscrete].flags = ranged ? (kShownEnabled | kFieldOwnerBit) : kFieldShown;
  if (picture) {
    block[kPlotFieldDistortion].value.i = TransformedPicture::GetToleranceLevel(sketch, obj);
    block[kPlotFieldDistortion].flags = kShownEnabled;
    // Has to follow the assignment above, which would otherwise leave the curve-or-points choice
    // showing for a picture.
    block[kPlotFieldDiscrete].flags = 0;
  } else {
    block[kPlotFieldDistortion].flags = 0;
  }
  if (ranged) {
    block[kPlotFieldArrows].value.i = l->endpointMarks != 0 ? 1 : 0;
    block[kPlotFieldArrows].flags = OffersArrows(sketch, obj) ? kShownEnabled : kFieldShown;
  } else {
    block[kPlotFieldArrows].value.i = 0;
    block[kPlotFieldArrows].flags = picture ? 0 : kFieldShown;
  }
  const bool plot = IsGenusPlot(obj);
  const bool parametric = IsParametricRow(obj);
  const bool domain = HasDomain(obj);
  block[kPlotFieldFirstParent].flags =
      plot || RowOf(*obj) == ConstraintRow::ValueLocus ? kShownEnabled : 0;
  block[kPlotFieldDomainMin].flags = domain ? kShownEnabled : 0;
  block[kPlotFieldDomainMax].flags = domain ? kShownEnabled : 0;
  block[kPlotFieldSecondParent].flags = plot || parametric ? kShownEnabled : 0;
  if (domain) {
    const int32_t parents = ParentCount(sketch, obj);
    const GObj* first = plot ? ParentAt(sketch, obj, 0) : nullptr;
    const GObj* second =
        (plot || parametric || parents == 2) && parents > 1 ? ParentAt(sketch, obj, 1) : nullptr;
    block[kPlotFieldFirstParent].value.p = first;
    block[kPlotFieldSecondParent].value.p = second;
    const double f = DomainFactor(run, l);
    // The record may hold its ends in either order; the page gets the lower one first. Ends of pi
    // and 0 show as 0 and 180 in degrees.
    block[kPlotFieldDomainMin].value.d = std::min(l->domainMin, l->domainMax) * f;
    block[kPlotFieldDomainMax].value.d = std::max(l->domainMin, l->domainMax) * f;
  }
  // Comes last to override the flags set above. Without the enabled flag Store leaves the sample
  // count alone, and likewise the domain of a plot that does not run over angles.
  if (run.InToolSketch()) {
    block[kPlotFieldSamples].flags = kFieldShown;
    block[kPlotFieldSamples].lower = 0;
    if (plot && l->angleDomain == 0) {
      block[kPlotFieldDomainMin].flags = kFieldShown;
      block[kPlotFieldDomainMax].flags = kFieldShown;
    }
  }
}

void Store(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  Locus* l = AsLocus(obj);
  bool changed = false;
  // Kept before any write below, because the run later compares these bytes with the live ones to
  // decide what its undo step must hold.
  run.KeepField(obj, &l->showAsPoints, sizeof l->showAsPoints);
  run.KeepField(obj, &l->endpointMarks, sizeof l->endpointMarks);
  run.KeepField(obj, &l->sampleCount, sizeof l->sampleCount);
  if (IsRangedPlot(sketch, obj)) {
    const int32_t discrete = block[kPlotFieldDiscrete].value.i != 0 ? 1 : 0;
    if (discrete != (l->showAsPoints != 0 ? 1 : 0)) {
      l->showAsPoints = discrete;
      // Points and curves have their own looks: both start plain.
      l->lineWidth = 1;
      l->lineStyle = 2;
      l->pointStyle = 1;
      run.Ports().Commands().MarkCommandClassDirty(RefreshClass::SelectionDetail);
      AddDirtyRect(sketch, sketch.canvas);
      changed = true;
    }
  }
  if (RowOf(*obj) == ConstraintRow::TransformPicture) {
    const int32_t level = block[kPlotFieldDistortion].value.i;
    // This branch leaves changed alone, so a new level by itself does not start the recompute at
    // the end.
    if (level >= 0 && level < kToleranceLevels &&
        level != TransformedPicture::GetToleranceLevel(sketch, obj)) {
      TransformedPicture::ApplyToleranceLevel(sketch, obj, level);
    }
  }
  if (OffersArrows(sketch, obj)) {
    const int32_t arrows = block[kPlotFieldArrows].value.i != 0 ? 1 : 0;
    if (arrows != (l->endpointMarks != 0 ? 1 : 0)) {
      l->endpointMarks = arrows;
      changed = true;
    }
  }
  const int32_t samples = block[kPlotFieldSamples].value.i;
  if (samples != l->sampleCount && (block[kPlotFieldSamples].flags & kFieldEnabled) != 0) {
    // The call stands first so that it runs even when changed is already true; the other way
    // round, the || would skip it.
    changed = LocusSetSampleCountClamped(sketch, obj, samples) || changed;
  }
  if (HasDomain(obj) && (block[kPlotFieldDomainMin].flags & kFieldEnabled) != 0) {
    const double f = DomainFactor(run, l);
    // Division undoes Load's multiplication: 90 in degrees is divided by 180/pi and gives pi/2.
    const double a = block[kPlotFieldDomainMin].value.d / f;
    const double b = block[kPlotFieldDomainMax].value.d / f;
    // Equal ends leave no range to plot over.
    if (a != b && std::isfinite(a) && std::isfinite(b)) {
      const double lo = std::min(a, b);
      const double hi = std::max(a, b);
      if (lo != l->domainMin || hi != l->domainMax) {
        // The domain is not among the fields kept above, so it has its own undo record, taken
        // while the old ends are still in place.
        if (!run.InToolSketch() && obj != run.UndoExempt()) PlotRecordDomainUndo(sketch, obj);
        l->domainMin = lo;
        l->domainMax = hi;
        changed = true;
      }
    }
  }
  if (changed && !run.InToolSketch()) {
    // Invalidated before and after the recompute, so that both the old and the new extent are
    // repainted.
    InvalidateObject(sketch, obj);
    GObj::Recompute(sketch, obj, nullptr, true);
    GObj::RecomputeDependents(sketch, obj);
    InvalidateObject(sketch, obj);
  }
}

void TransferPlotPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  if (!IsLocus(obj)) return;
  if (mode == PageTransfer::Load) Load(run, obj, block);
  if (mode == PageTransfer::Store) Store(run, obj, block);
}

}  // namespace

bool IsRangedPlot(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return false;
  // Goes one step down only: the traced parent is judged by itself, so a chain of tracing loci
  // cannot loop here.
  if (TracesLocus(obj)) {
    const GObj* traced = ParentAt(sketch, obj, 0);
    return traced != nullptr && traced != obj && RangedItself(traced);
  }
  return RangedItself(obj);
}

int32_t PlotPageTemplate(const DialogField* block) {
  // Depends on the enabled flags, so the block must be loaded first. A function plot without an
  // angle domain in a tool sketch has these fields disabled and gets 168.
  const bool domain = (block[kPlotFieldDomainMin].flags & kFieldEnabled) != 0;
  if (domain && (block[kPlotFieldSecondParent].flags & kFieldEnabled) != 0) return 181;
  return domain ? 283 : 168;
}

PropertyPageRow PlotPageRow() {
  return {&TransferPlotPage, &InitPlotPageFields, nullptr};
}

}  // namespace vel
