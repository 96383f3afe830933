#pragma once
// Objects made one per selected object in one batch: equations, coordinates, values of points,
// intersections of paths, and a drawing's function.
#include <cstdint>

namespace vel {

class Modules;
struct Sketch;

// Each makes its objects as one undo step, selected; the default
// coordinate system they hang on is made (or shown) within that step when
// it is missing. Selected objects of other kinds are passed over.

// An equation per selected line (row LinearEquation) or circle (row
// CircleEquation), on the coordinate system.
void EquationCommand(Sketch* sketch, int32_t argument);
// Two measurements per selected point: x and y, or with bit 0 of the
// argument its polar distance and direction.
void CoordinateValuesCommand(Sketch* sketch, int32_t argument);
// The value of each selected point on a path, along that path.
void ValueOfPointCommand(Sketch* sketch, int32_t argument);
// A point at every crossing of the two selected paths, numbered in the
// order the crossings are found.
void PathIntersectionCommand(Sketch* sketch, int32_t argument);
// The function whose graph is the top edge of the selected drawing or
// picture; one without a transparent pixel asks first.
void DefineDrawingFunctionCommand(Sketch* sketch, int32_t argument);

void InstallMeasureBatchCommands(Modules& modules);

}  // namespace vel
