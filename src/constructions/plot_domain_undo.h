#pragma once
// The history's record of a plot's domain (UndoKind::PlotDomain): the plot, a
// zero word and the domain minimum and maximum to restore, 24 bytes of
// payload. Applying it swaps the stored domain with the plot's, so one
// record serves undo and redo. The end-handle drag pushes one for its plot;
// a function changing its form plans one for each of its plots before the
// plots take their new default domains.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/base/little_endian.h"
#include "engine/base/status.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/undo_record.h"

namespace vel {

inline constexpr UndoKind kPlotDomainUndoKind = UndoKind::PlotDomain;
// Payload bytes, and the bytes a record needs for one (header and payload).
inline constexpr uint32_t kPlotDomainUndoPayload = 24;
inline constexpr uint32_t kPlotDomainUndoBytes = 4 + kPlotDomainUndoPayload;

struct PlotDomainUndo {
  ObjRef plot = kNoObject;
  double domainMin = 0.0;
  double domainMax = 0.0;
};

// Writes the header and payload at *write and moves it on.
inline void WritePlotDomainUndo(uint8_t** write, const PlotDomainUndo& record) {
  uint8_t* at = *write;
  le::Put32(at, UndoHeaderWord(kPlotDomainUndoKind, kPlotDomainUndoPayload));
  le::Put32(at + 4, static_cast<uint32_t>(record.plot));
  le::Put32(at + 8, 0);
  le::PutDouble(at + 12, record.domainMin);
  le::PutDouble(at + 20, record.domainMax);
  *write = at + kPlotDomainUndoBytes;
}

// Reads a payload of `length` bytes; false when it is too short.
inline bool ReadPlotDomainUndo(const uint8_t* payload, uint32_t length, PlotDomainUndo* out) {
  if (payload == nullptr || length < kPlotDomainUndoPayload) return false;
  out->plot = static_cast<ObjRef>(le::Get32(payload));
  out->domainMin = le::GetDouble(payload + 8);
  out->domainMax = le::GetDouble(payload + 16);
  return true;
}

// Exchanges the record's domain with its plot's and recomputes the plot
// and its dependents. kStatusOk; kStatusMissingBlock when the plot is gone,
// kStatusMalformed for a domain that is not finite (nothing changes).
int32_t SwapPlotDomain(Sketch& sketch, PlotDomainUndo* record);

// Registers the routine that applies UndoKind::PlotDomain: the stored domain and the
// plot's change places, and the plot and its dependents are recomputed.
void InstallPlotDomainUndo();

}  // namespace vel
