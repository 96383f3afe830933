#include "constructions/plot_domain_undo.h"

#include <cmath>

#include "constructions/locus.h"
#include "engine/dirty_rect.h"
#include "engine/little_endian.h"
#include "engine/recompute.h"
#include "engine/reserve_alloc.h"
#include "engine/status.h"
#include "engine/undo_record.h"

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
  if (sub.length < kPlotDomainUndoBytes) return kStatusMalformed;
  PlotDomainUndo stored = ReadPlotDomainUndoPayload(sub.payload);
  Locus* plot = PlotOf(stored.plot);
  if (plot == nullptr) return kStatusMissingBlock;
  // A damaged record must not leave a domain evaluation cannot use.
  if (!std::isfinite(stored.domainMin) || !std::isfinite(stored.domainMax)) {
    return kStatusMalformed;
  }
  const PlotDomainUndo live{stored.plot, plot->domainMin, plot->domainMax};
  plot->domainMin = stored.domainMin;
  plot->domainMax = stored.domainMax;
  WritePlotDomainUndoPayload(sub.payload, live);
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

void WritePlotDomainUndoPayload(uint8_t* payload, const PlotDomainUndo& record) {
  le::Put32(payload, static_cast<uint32_t>(record.plot));
  le::Put32(payload + 4, 0);
  le::PutDouble(payload + 8, record.domainMin);
  le::PutDouble(payload + 16, record.domainMax);
}

PlotDomainUndo ReadPlotDomainUndoPayload(const uint8_t* payload) {
  PlotDomainUndo record;
  record.plot = static_cast<ObjRef>(le::Get32(payload));
  record.domainMin = le::GetDouble(payload + 8);
  record.domainMax = le::GetDouble(payload + 16);
  return record;
}

void AppendPlotDomainUndo(uint8_t** write, const PlotDomainUndo& record) {
  le::Put32(*write, UndoHeaderWord(kUndoPlotDomain, kPlotDomainUndoBytes));
  WritePlotDomainUndoPayload(*write + 4, record);
  *write += kPlotDomainUndoRecordBytes;
}

void InstallPlotDomainUndo() {
  RegisterUndoKind(kUndoPlotDomain, UndoKindHandler{&ApplyPlotDomain, nullptr});
}

}  // namespace vel
