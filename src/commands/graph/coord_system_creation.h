#pragma once
// Building and showing coordinate systems for the Graph menu: the
// construction of origin, unit points or lengths, two axes and the grid
// object in one batch, fitted to data when asked; and showing or hiding a
// system with its axes, origin and unit points as one step. The
// coordinate-system finder creates its systems through the first once
// InstallCoordSystemCreation has run.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

class Modules;

// What the selection gives, counted in selection-list order (most recently
// selected first).
enum CoordSystemSelectionForm : int32_t {
  kSelectionOrigin = 1,       // the first point is the origin
  kSelectionXLength = 2,      // a segment or distance value is the x unit
  kSelectionYLength = 4,      // the first such object is the y unit
  kSelectionUnitCircle = 8,   // the first selected object is the unit circle
  kSelectionXUnitPoint = 16,  // the second point is the x unit point
};

// The unit length a new system starts from: the sketch's pixels per
// distance unit, raised by factors of 10 to at least 10 pixels.
double DefaultCoordSystemUnit(const Sketch& sketch);

// Builds a coordinate system of the grid form with the trig flags on its
// axes from the objects the selection form names (and new ones for the
// rest). With both extents, a selection form of 0 and a view that reports
// the visible area, the units are fitted so that the extents show with a
// 10 % margin. The created objects are selected when selectAfter is set;
// withUndo makes the batch one undo step. Null when a step failed (every
// step is then taken back) or the result is not a coordinate system.
GObj* CreateCoordinateSystem(Sketch& sketch, int32_t trigX, int32_t form, int32_t trigY,
                             int32_t selectionForm, bool selectAfter, bool withUndo,
                             const double* xExtent, const double* yExtent);

// Shows or hides the system with its axes, origin and unit points as one
// undo step. Hiding leaves the origin and unit points shown when other
// objects still use them; objects hidden by the program stay as they are.
void SetGridShown(Sketch& sketch, GObj* system, bool show);

// Lets the coordinate-system finder create systems.
void InstallCoordSystemCreation(Modules& modules);

}  // namespace vel
