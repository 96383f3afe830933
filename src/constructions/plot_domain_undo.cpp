#include "constructions/plot_domain_undo.h"

#include <cmath>

#include "constructions/locus.h"
#include "engine/recompute.h"
#include "engine/reserve_alloc.h"
#include "engine/status.h"

namespace vel {
namespace {

Locus* PlotOf(ObjRef ref) {
  GObj* obj = ObjectAt(ref);
  if (obj == nullptr || obj->classIndex != kClassLocus || obj->allocatedSize < sizeof(Locus)) {
    return nullptr;
  }
  return AsLocus(obj);
}

int32_t ApplyPlotDomain(const UndoSubRecord& sub, bool /*undo*/) {
  PlotDomainUndo stored;
  if (!ReadPlotDomainUndo(sub.payload, sub.length, &stored)) return kStatusMalformed;
  Locus* plot = PlotOf(stored.plot);
  if (plot == nullptr) return kStatusMissingBlock;
  // A damaged record must not leave a domain evaluation cannot walk.
  if (!std::isfinite(stored.domainMin) || !std::isfinite(stored.domainMax)) {
    return kStatusMalformed;
  }
  uint8_t* write = sub.payload - 4;
  WritePlotDomainUndo(&write, PlotDomainUndo{stored.plot, plot->domainMin, plot->domainMax});
  plot->domainMin = stored.domainMin;
  plot->domainMax = stored.domainMax;
  GObj** objects = CollectDependentsArray(plot);
  if (objects != nullptr) {
    RecomputeObjectArray(objects);
    FreeMemory(objects);
  } else {
    GObj::RecomputeAndInvalidate(plot);
  }
  return kStatusOk;
}

}  // namespace

void InstallPlotDomainUndo() {
  RegisterUndoKind(kPlotDomainUndoKind, UndoKindHandler{&ApplyPlotDomain, nullptr});
}

}  // namespace vel
