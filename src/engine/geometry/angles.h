#pragma once
// Angles, pseudo-angles and the conversions into a sketch's units.
#include <cstdint>

#include "engine/sketch/class_table.h"

namespace vel {

// A value in [0, 8) that grows with the direction of p about c in the
// screen's sense (y downward): 0 right, 2 down, 4 left, 6 up. Cheaper than
// atan2 and exact at the axes; 0 when p = c, NaN for NaN input.
double PseudoAngle(PointD p, PointD c);

// Turns p about c to the nearest multiple of 15 degrees keeping its
// distance; the axis directions are made exact by copying c's coordinate.
// Answers 0 (p untouched) when p = c or a coordinate is not finite.
int32_t SnapAngle15(PointD* p, PointD c);

// A value in the angle unit (0 radian, 1 degree, 2 directed degree) in
// radians; 0 for another unit.
double AngleToRadians(int32_t unit, double value);
// Radians in the sketch's angle unit; plain degrees are unsigned unless the
// caller asks for a directed angle.
double AngleFromRadians(const Sketch& sketch, double value, int32_t directed);
// Pixels in the sketch's length unit, and back.
double DistanceToSketchUnits(const Sketch& sketch, double value);
double DistanceToPixels(const Sketch& sketch, double value);
// Pixels per unit of a length unit (0 pixel, 1 centimetre, 2 inch); 1 for
// pixels, an unknown unit or a broken preference.
double PixelsPerLengthUnit(int32_t unit);

// x - floor(x), in [0, 1).
double FractionalPart(double x);
// The non-negative greatest common divisor; 0 when either is 0 (and for
// the one pair, both INT32_MIN, whose answer does not fit).
int32_t GreatestCommonDivisor(int32_t a, int32_t b);

}  // namespace vel
