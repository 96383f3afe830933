#pragma once
// The genera: the type hierarchy of parent checks, selection tests and type
// names (genus_table.h holds their rows). Objects, the constraint table and
// files store a genus as its integer.
#include <cstdint>

#include "engine/base/catalogue.h"

namespace vel {

enum class Genus : int32_t {
  // The tree: every genus below 77 descends from a smaller-numbered parent.
  None = 0,
  Object = 1,
  Geometric = 2,
  PointLike = 3,
  Point = 4,
  Path = 5,
  PathFigure = 6,
  Straight = 7,
  Curve = 8,
  Interior = 9,
  PointOnPath = 10,
  Midpoint = 11,
  Line = 12,
  Ray = 13,
  Segment = 14,
  Polygon = 15,
  CircleInterior = 16,
  Text = 17,
  MeasurementText = 18,
  Caption = 19,
  ActionButton = 20,
  AnalyticText = 21,
  Circle = 22,
  ArcFamily = 23,
  Arc = 24,
  ArcInterior = 25,
  Sector = 26,
  ArcSegment = 27,
  Value = 28,
  Coordinates = 29,
  Equation = 30,
  LinearEquation = 31,
  QuadraticEquation = 32,
  Axis = 33,
  CoordSystem = 34,
  UnitPoint = 35,
  OriginPoint = 36,
  Locus = 37,
  LocusSet = 38,
  BisectorRay = 39,
  IntersectionPoint = 40,
  ParallelLine = 41,
  PerpendicularLine = 42,
  DistanceValue = 43,
  AngleValue = 44,
  AreaValue = 45,
  ScalarValue = 46,
  Triangle = 47,
  Quadrilateral = 48,
  Pentagon = 49,
  Hexagon = 50,
  IterationRule = 51,
  IteratedImage = 52,
  PlottedPoint = 53,
  Function = 54,
  FunctionPlot = 55,
  ReferenceCaption = 56,
  DerivedFunction = 57,
  SymbolicDerivative = 58,
  ApproximateDerivative = 59,
  DataFunction = 60,
  Imported = 61,
  Picture = 62,
  Drawing = 63,
  Parameter = 64,
  DistanceParameter = 65,
  AngleParameter = 66,
  Table = 67,
  ValueTable = 68,
  TraceTable = 69,
  TransformedPoint = 70,
  TransformedLocus = 71,
  TransformedPicture = 72,
  Marker = 73,
  AngleMarker = 74,
  TickMark = 75,
  ParametricCurve = 76,
  // Unions of two alternatives (GenusDesc::parent and nameGenus).
  SegmentOrDistance = 77,
  CircleOrDisc = 78,
  CircleOrInterior = 79,
  FigureOrPointLike = 80,
  RoundOrArc = 81,
  RoundInteriorOrArcInterior = 82,
  PolygonOrArcInterior = 83,
  PlotOrLocus = 84,
  CircleOrArc = 85,
  CircularOrStraight = 86,
  AnyPathForIntersection = 87,
  Transformable = 88,
  RayOrSegment = 89,
};

inline constexpr int32_t kGenusCount = 90;
static_assert(ToIndex(Genus::RayOrSegment) + 1 == kGenusCount, "the genera are numbered 0..89");
inline constexpr int32_t kFirstCompoundGenus = ToIndex(Genus::SegmentOrDistance);
// What an unknown genus file code reads as.
inline constexpr int32_t kGenusInvalid = 91;
// Genus columns of the constraint table that creation resolves per object:
// the genus the creation request gives (an affine picture image takes its
// picture's), ...
inline constexpr int32_t kGenusAsRequested = 91;
// ... the first parent's genus above its derived genera, ...
inline constexpr int32_t kGenusOfFirstParent = 92;
// ... and Genus::Locus when the first parent is a point, else Genus::LocusSet.
inline constexpr int32_t kGenusLocusByFirstParent = 93;

}  // namespace vel
