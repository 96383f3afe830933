#pragma once
// Plotting points from the Graph menu: Plot Points (action PlotPoints) places a
// point at typed or measured coordinates of a rectangular or polar system,
// Plot Point at Value (action PlotPointAtValue) places one on an axis or another path at a
// typed or measured value. Each command fills its record, runs its dialog
// (installed by the dialogs library; without one the command is cancelled)
// and creates the point as one undo step. The
// dialogs call the completion callbacks and pick rules below.
#include <cstdint>

#include "engine/base/plot_dialog_records.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;
// Action PlotPoints. An argument with any of bits 0 to 29 set does nothing.
void CmdPlotPoints(Sketch* sketch, int32_t argument);
// Action PlotPointAtValue; the argument is ignored.
void CmdPlotValue(Sketch* sketch, int32_t argument);

// Creates the point the record describes in the current coordinate system,
// or in one found or made for it (fitted to the coordinates): rows PlotFixedXY to PlotPolar
// by mode and by which coordinates come from value objects. Selects it;
// null when nothing was made. Converts a typed angle in degrees to radians
// in the record.
GObj* CreatePlottedPoint(Sketch& sketch, PlotPointRecord* record);

// Whether the value (or the value object's, when given) lies in the
// parameter range of the path; paths without a bounded range take any
// finite value.
bool IsInPlotDomain(const Sketch& sketch, double value, GObj* path, GObj* valueObject);

// Completion callback of the Plot Points dialog: converts the typed
// coordinates when the mode changed and plots when the Plot button asked
// for it. Non-zero when the dialog must reload the record.
int32_t PlotPointFieldsChanged(Sketch& sketch, PlotPointRecord* record);
// Completion callback of the Plot Point at Value dialog: the range of the
// chosen path and the state of the Plot button. Non-zero when they changed.
int32_t PlotValueFieldsChanged(const Sketch& sketch, PlotValueRecord* record);

// Object picking while the dialogs are open: whether a click on the object
// fills the field (kPlotFirstField, kPlotSecondField) or, for a value on a
// path, the path or the value; the accept stores it and answers the field
// it filled plus one (0 when refused).
bool PlotPointPickTest(const GObj* obj, int32_t field, const PlotPointRecord& record);
int32_t PlotPointPickAccept(GObj* obj, int32_t field, PlotPointRecord* record);
bool PlotValuePickTest(const GObj* obj, const PlotValueRecord& record);
int32_t PlotValuePickAccept(const Sketch& sketch, GObj* obj, PlotValueRecord* record);

}  // namespace vel
