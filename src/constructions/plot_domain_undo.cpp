/*
 * Applies the undo record of a plot's domain by swapping it with the plot's current one. The
 * handler decodes the payload, swaps, and writes the old domain back only after success, so a
 * failed step leaves the record intact.
 */
#include "constructions/plot_domain_undo.h"

#include <cmath>
#include <utility>

#include "constructions/locus.h"
#include "engine/base/object_class.h"
#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

Locus* PlotOf(const Sketch& sketch, ObjRef ref) {
  GObj* obj = sketch.At(ref);
  // The block must also be large enough for a Locus, or the domain fields would lie outside it.
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Locus || obj->allocatedSize < sizeof(Locus)) {
    return nullptr;
  }
  return AsLocus(obj);
}

int32_t ApplyPlotDomain(Sketch& sketch, const UndoSubRecord& sub, bool /*undo*/) {
  PlotDomainUndo stored;
  if (!ReadPlotDomainUndo(sub.payload, sub.length, &stored)) return kStatusMalformed;
  const int32_t status = SwapPlotDomain(sketch, &stored);
  if (status != kStatusOk) return status;
  // The writer emits the header word too, so it starts 4 bytes before the payload.
  uint8_t* write = sub.payload - 4;
  WritePlotDomainUndo(&write, stored);
  return kStatusOk;
}

}  // namespace

int32_t SwapPlotDomain(Sketch& sketch, PlotDomainUndo* record) {
  Locus* plot = PlotOf(sketch, record->plot);
  if (plot == nullptr) return kStatusMissingBlock;
  // A damaged record must not leave a domain evaluation cannot walk.
  if (!std::isfinite(record->domainMin) || !std::isfinite(record->domainMax)) {
    return kStatusMalformed;
  }
  std::swap(plot->domainMin, record->domainMin);
  std::swap(plot->domainMax, record->domainMax);
  GObj* obj = plot;
  GObj** objects = CollectDependentsArray(sketch, obj);
  if (objects != nullptr) {
    RecomputeObjectArray(sketch, objects);
    FreeMemory(objects);
  } else {
    // Without a dependents array the plot alone is still brought up to date.
    GObj::RecomputeAndInvalidate(sketch, obj);
  }
  return kStatusOk;
}

void InstallPlotDomainUndo() {
  // The record owns nothing, so no discard routine is needed.
  RegisterUndoKind(kPlotDomainUndoKind, UndoKindHandler{&ApplyPlotDomain, nullptr});
}

}  // namespace vel
