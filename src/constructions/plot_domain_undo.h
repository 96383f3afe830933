#pragma once
// The history's record of a plot's domain (undo kind 9): the plot, a zero
// word and the domain minimum and maximum to put back, 24 bytes of payload.
// Applying it swaps the stored domain with the plot's, so the same record
// serves undo and redo. End-handle drags push one; a function's change of
// form writes one per dependent plot.
#include <cstdint>

#include "engine/handles.h"

namespace vel {

inline constexpr uint32_t kPlotDomainUndoBytes = 24;
// A sub-record: its header word and its payload.
inline constexpr uint32_t kPlotDomainUndoRecordBytes = 4 + kPlotDomainUndoBytes;

struct PlotDomainUndo {
  ObjRef plot = kNoObject;
  double domainMin = 0.0;
  double domainMax = 0.0;
};

// Field by field, little-endian.
void WritePlotDomainUndoPayload(uint8_t* payload, const PlotDomainUndo& record);
PlotDomainUndo ReadPlotDomainUndoPayload(const uint8_t* payload);
// Writes the header word and payload at *write and moves it past them.
void AppendPlotDomainUndo(uint8_t** write, const PlotDomainUndo& record);

// Registers the routine that applies kind 9.
void InstallPlotDomainUndo();

}  // namespace vel
