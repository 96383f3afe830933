// The genus table and the genus tests.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "engine/sketch/genus_table.h"

namespace vel {
namespace {

// Checks the two halves of the table by different rules. Below kFirstCompoundGenus the parents
// form a tree with genus 0 as its root. From there on a row is a compound, and its parent and
// nameGenus columns hold the two alternatives it stands for instead of an ancestor and a naming
// genus.
TEST(GenusTest, TreeShape) {
  const auto& t = GenusTable();
  // The root is its own parent, so a climb has to stop on reaching 0; waiting for the parent to
  // change would never end.
  EXPECT_EQ(t[0].parent, 0);
  for (int32_t g = 1; g < kFirstCompoundGenus; ++g) {
    // A parent must come strictly before its child in the table. Each step up therefore lowers the
    // index, which rules out cycles and brings any climb to 0 in at most g steps: 33 goes to 12,
    // then to 7, and on down. Genus 0 is left out of the loop because its parent equals itself.
    EXPECT_LT(t[static_cast<size_t>(g)].parent, g) << g;
  }
  for (int32_t g = kFirstCompoundGenus; g < kGenusCount; ++g) {
    // Alternatives are valid genera.
    EXPECT_GE(t[static_cast<size_t>(g)].parent, 1) << g;
    // Only the range is checked, with no demand that an alternative comes earlier in the table.
    // Alternatives may be compounds themselves, as in row 87, which names 84 and 86.
    EXPECT_LT(t[static_cast<size_t>(g)].parent, kGenusCount) << g;
    EXPECT_GE(t[static_cast<size_t>(g)].nameGenus, 1) << g;
    EXPECT_LT(t[static_cast<size_t>(g)].nameGenus, kGenusCount) << g;
  }
  // Holding std::string and not const char* makes the set compare the text, so two rows with equal
  // names count once and the final size comes out too small.
  std::set<std::string> names;
  for (const GenusDesc& d : t) {
    // Compares just the first five characters, the prefix that the names share.
    EXPECT_EQ(std::strncmp(d.name, "Genus", 5), 0);
    names.insert(d.name);
  }
  EXPECT_EQ(names.size(), 90u);
}

// Every enumerator names its own table row, and every row has one.
struct NamedGenus {
  Genus genus;
  const char* name;
};
// The order of the entries does not matter to the test, which looks up each one by its enumerator.
// A new genus needs an entry here with the exact text of its table name.
constexpr NamedGenus kNamedGenera[] = {
    {Genus::None, "GenusNone"},
    {Genus::Object, "GenusObject"},
    {Genus::Geometric, "GenusGeometric"},
    {Genus::PointLike, "GenusPointLike"},
    {Genus::Point, "GenusPoint"},
    {Genus::Path, "GenusPath"},
    {Genus::PathFigure, "GenusPathFigure"},
    {Genus::Straight, "GenusStraight"},
    {Genus::Curve, "GenusCurve"},
    {Genus::Interior, "GenusInterior"},
    {Genus::PointOnPath, "GenusPointOnPath"},
    {Genus::Midpoint, "GenusMidpoint"},
    {Genus::Line, "GenusLine"},
    {Genus::Ray, "GenusRay"},
    {Genus::Segment, "GenusSegment"},
    {Genus::Polygon, "GenusPolygon"},
    {Genus::CircleInterior, "GenusCircleInterior"},
    {Genus::Text, "GenusText"},
    {Genus::MeasurementText, "GenusMeasurementText"},
    {Genus::Caption, "GenusCaption"},
    {Genus::ActionButton, "GenusActionButton"},
    {Genus::AnalyticText, "GenusAnalyticText"},
    {Genus::Circle, "GenusCircle"},
    {Genus::ArcFamily, "GenusArcFamily"},
    {Genus::Arc, "GenusArc"},
    {Genus::ArcInterior, "GenusArcInterior"},
    {Genus::Sector, "GenusSector"},
    {Genus::ArcSegment, "GenusArcSegment"},
    {Genus::Value, "GenusValue"},
    {Genus::Coordinates, "GenusCoordinates"},
    {Genus::Equation, "GenusEquation"},
    {Genus::LinearEquation, "GenusLinearEquation"},
    {Genus::QuadraticEquation, "GenusQuadraticEquation"},
    {Genus::Axis, "GenusAxis"},
    {Genus::CoordSystem, "GenusCoordSystem"},
    {Genus::UnitPoint, "GenusUnitPoint"},
    {Genus::OriginPoint, "GenusOriginPoint"},
    {Genus::Locus, "GenusLocus"},
    {Genus::LocusSet, "GenusLocusSet"},
    {Genus::BisectorRay, "GenusBisectorRay"},
    {Genus::IntersectionPoint, "GenusIntersectionPoint"},
    {Genus::ParallelLine, "GenusParallelLine"},
    {Genus::PerpendicularLine, "GenusPerpendicularLine"},
    {Genus::DistanceValue, "GenusDistanceValue"},
    {Genus::AngleValue, "GenusAngleValue"},
    {Genus::AreaValue, "GenusAreaValue"},
    {Genus::ScalarValue, "GenusScalarValue"},
    {Genus::Triangle, "GenusTriangle"},
    {Genus::Quadrilateral, "GenusQuadrilateral"},
    {Genus::Pentagon, "GenusPentagon"},
    {Genus::Hexagon, "GenusHexagon"},
    {Genus::IterationRule, "GenusIterationRule"},
    {Genus::IteratedImage, "GenusIteratedImage"},
    {Genus::PlottedPoint, "GenusPlottedPoint"},
    {Genus::Function, "GenusFunction"},
    {Genus::FunctionPlot, "GenusFunctionPlot"},
    {Genus::ReferenceCaption, "GenusReferenceCaption"},
    {Genus::DerivedFunction, "GenusDerivedFunction"},
    {Genus::SymbolicDerivative, "GenusSymbolicDerivative"},
    {Genus::ApproximateDerivative, "GenusApproximateDerivative"},
    {Genus::DataFunction, "GenusDataFunction"},
    {Genus::Imported, "GenusImported"},
    {Genus::Picture, "GenusPicture"},
    {Genus::Drawing, "GenusDrawing"},
    {Genus::Parameter, "GenusParameter"},
    {Genus::DistanceParameter, "GenusDistanceParameter"},
    {Genus::AngleParameter, "GenusAngleParameter"},
    {Genus::Table, "GenusTable"},
    {Genus::ValueTable, "GenusValueTable"},
    {Genus::TraceTable, "GenusTraceTable"},
    {Genus::TransformedPoint, "GenusTransformedPoint"},
    {Genus::TransformedLocus, "GenusTransformedLocus"},
    {Genus::TransformedPicture, "GenusTransformedPicture"},
    {Genus::Marker, "GenusMarker"},
    {Genus::AngleMarker, "GenusAngleMarker"},
    {Genus::TickMark, "GenusTickMark"},
    {Genus::ParametricCurve, "GenusParametricCurve"},
    {Genus::SegmentOrDistance, "GenusSegmentOrDistance"},
    {Genus::CircleOrDisc, "GenusCircleOrDisc"},
    {Genus::CircleOrInterior, "GenusCircleOrInterior"},
    {Genus::FigureOrPointLike, "GenusFigureOrPointLike"},
    {Genus::RoundOrArc, "GenusRoundOrArc"},
    {Genus::RoundInteriorOrArcInterior, "GenusRoundInteriorOrArcInterior"},
    {Genus::PolygonOrArcInterior, "GenusPolygonOrArcInterior"},
    {Genus::PlotOrLocus, "GenusPlotOrLocus"},
    {Genus::CircleOrArc, "GenusCircleOrArc"},
    {Genus::CircularOrStraight, "GenusCircularOrStraight"},
    {Genus::AnyPathForIntersection, "GenusAnyPathForIntersection"},
    {Genus::Transformable, "GenusTransformable"},
    {Genus::RayOrSegment, "GenusRayOrSegment"},
};
// Fails the build when kGenusCount changes without a matching entry above. The test below relies
// on this count for its proof that no row is missed.
static_assert(std::size(kNamedGenera) == kGenusCount);

// Proves a one-to-one match by counting. There are kGenusCount entries, their indices are all
// different, and the smallest and largest are 0 and kGenusCount - 1. That many different integers
// in that range leave no gap, so each table row has its enumerator.
TEST(GenusTest, CatalogueMatchesTheTable) {
  std::set<int32_t> seen;
  for (const NamedGenus& e : kNamedGenera) {
    const int32_t index = ToIndex(e.genus);
    SCOPED_TRACE(e.name);
    // Must be an ASSERT, since the next line dereferences the same lookup.
    ASSERT_NE(GetGenus(e.genus), nullptr);
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two const char* would compare addresses.
    EXPECT_STREQ(GetGenus(e.genus)->name, e.name);
    EXPECT_TRUE(seen.insert(index).second);
  }
  // std::set keeps its elements sorted, so begin() is the smallest index and rbegin() the largest.
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), kGenusCount - 1);
}

// One table row as the test expects it. The genus is a plain index here, so these checks do not
// lean on the Genus enumerators.
struct GenusExpect {
  int32_t genus;
  const char* name;
  // fileCode is separate from the index: genus 20 has code 23 and genus 26 has code 68. nameGenus
  // may be the genus itself, as for 12, or another one, as for 11, which gives 4.
  int32_t fileCode, parent, nameGenus, pathClass, figureKind, flags;
};

// Rows across the table, written out independently of the table source.
const GenusExpect kGenusExpects[] = {
    {0, "GenusNone", 0, 0, 0, -1, 6, 0},
    {5, "GenusPath", 5, 2, 5, -1, 0, 0},
    {8, "GenusCurve", 8, 6, 8, -1, 3, 0},
    {10, "GenusPointOnPath", 10, 4, 10, -1, 6, 1},
    {11, "GenusMidpoint", 11, 4, 4, -1, 6, 1},
    {12, "GenusLine", 12, 7, 12, 2, 2, 0},
    {13, "GenusRay", 13, 7, 13, 1, 1, 0},
    {16, "GenusCircleInterior", 16, 9, 16, 5, 6, 0},
    {20, "GenusActionButton", 23, 1, 20, -1, 6, 0},
    {22, "GenusCircle", 28, 8, 22, 5, 3, 0},
    {26, "GenusSector", 68, 25, 26, 7, 6, 0},
    {33, "GenusAxis", 38, 12, 33, 3, 6, 1},
    {39, "GenusBisectorRay", 44, 13, 13, 1, 6, 1},
    {43, "GenusDistanceValue", 48, 28, 43, -1, 6, 0},
    {50, "GenusHexagon", 55, 15, 15, 4, 6, 0},
    {55, "GenusFunctionPlot", 58, 5, 55, 6, 6, 0},
    {60, "GenusDataFunction", 97, 54, 54, -1, 6, 0},
    {63, "GenusDrawing", 98, 62, 63, -1, 6, 0},
    {66, "GenusAngleParameter", 81, 44, 66, -1, 6, 0},
    {69, "GenusTraceTable", 84, 67, 69, -1, 6, 1},
    {71, "GenusTransformedLocus", 90, 37, 37, 6, 6, 0},
    {76, "GenusParametricCurve", 99, 37, 37, 6, 6, 0},
    {77, "GenusSegmentOrDistance", 60, 14, 43, -1, 0, 0},
    {81, "GenusRoundOrArc", 72, 78, 23, -1, 3, 0},
    {83, "GenusPolygonOrArcInterior", 74, 15, 25, -1, 6, 0},
    {86, "GenusCircularOrStraight", 87, 85, 7, -1, 6, 0},
    {87, "GenusAnyPathForIntersection", 88, 84, 86, -1, 6, 0},
    {88, "GenusTransformable", 92, 80, 62, -1, 6, 0},
    {89, "GenusRayOrSegment", 93, 13, 14, -1, 1, 0},
};

TEST(GenusTest, RowsSpotChecks) {
  for (const GenusExpect& e : kGenusExpects) {
    SCOPED_TRACE(e.genus);
    // Taken by reference, because the last check in the loop compares its address with the pointer
    // from GetGenus; a copy would make that fail.
    const GenusDesc& d = GenusTable()[static_cast<size_t>(e.genus)];
    EXPECT_STREQ(d.name, e.name);
    EXPECT_EQ(d.fileCode, e.fileCode);
    EXPECT_EQ(d.parent, e.parent);
    EXPECT_EQ(d.nameGenus, e.nameGenus);
    EXPECT_EQ(d.pathClass, e.pathClass);
    EXPECT_EQ(d.figureKind, e.figureKind);
    EXPECT_EQ(d.flags, e.flags);
    // GetGenus must hand out the table's own entry, not a copy, so pointers to the same genus can
    // be compared.
    EXPECT_EQ(GetGenus(e.genus), &d);
  }
}

// Each tree genus counts as itself and as a descendant of genus 0. A compound in the first
// argument answers 0 for each tree genus, the root included, so compounds are useful only as the
// second argument.
TEST(GenusTest, IsAReflexiveAndRooted) {
  for (int32_t g = 0; g < kFirstCompoundGenus; ++g) {
    EXPECT_EQ(GenusIsA(g, g), 1) << g;
    EXPECT_EQ(GenusIsA(g, 0), 1) << g;
  }
  for (int32_t g = kFirstCompoundGenus; g < kGenusCount; ++g) {
    for (int32_t a = 0; a < kFirstCompoundGenus; ++a) EXPECT_EQ(GenusIsA(g, a), 0) << g << " " << a;
  }
}

// An answer of 1 means that the second genus is met while climbing from the first. Rows 33 and 12
// have the parents 12 and 7, so an axis is a line and a straight, but the climb never passes 14.
TEST(GenusTest, IsAClimbsTheTree) {
  EXPECT_EQ(GenusIsA(4, 3), 1);  // point is point-like
  EXPECT_EQ(GenusIsA(4, 2), 1);  // geometric
  EXPECT_EQ(GenusIsA(4, 1), 1);
  EXPECT_EQ(GenusIsA(3, 4), 0);    // not the other way
  EXPECT_EQ(GenusIsA(33, 12), 1);  // axis is a line
  EXPECT_EQ(GenusIsA(33, 7), 1);   // and a straight
  EXPECT_EQ(GenusIsA(33, 14), 0);  // not a segment
  EXPECT_EQ(GenusIsA(26, 23), 1);  // sector is in the arc family
  EXPECT_EQ(GenusIsA(26, 24), 0);  // but not an arc
  EXPECT_EQ(GenusIsA(65, 43), 1);  // distance parameter is a distance value
  EXPECT_EQ(GenusIsA(64, 28), 1);  // parameter is a value
  EXPECT_EQ(GenusIsA(64, 43), 0);
  EXPECT_EQ(GenusIsA(59, 54), 1);  // derivative is a function
  EXPECT_EQ(GenusIsA(54, 28), 0);  // a function is not a value
  EXPECT_EQ(GenusIsA(76, 5), 1);   // parametric curve is a path
  // An index outside the table on either side gives 0 rather than a read past the end. The last
  // genus is 89, so 90 is the first one beyond it.
  EXPECT_EQ(GenusIsA(-1, 0), 0);
  EXPECT_EQ(GenusIsA(4, -1), 0);
  EXPECT_EQ(GenusIsA(90, 0), 0);
  EXPECT_EQ(GenusIsA(4, 91), 0);
}

// For a compound second argument the answer is 1 when the first genus descends from either
// alternative, and alternatives that are compounds are opened in turn. Genus 24 against 87 goes
// through 86 and 85 before it meets 24.
TEST(GenusTest, IsACompound) {
  // 81 = 78 (22 circle or 16 disc) or 23 (arc family).
  EXPECT_EQ(GenusIsA(23, 81), 1);
  EXPECT_EQ(GenusIsA(22, 81), 1);
  EXPECT_EQ(GenusIsA(16, 81), 1);
  EXPECT_EQ(GenusIsA(24, 81), 1);
  EXPECT_EQ(GenusIsA(27, 81), 1);
  // Genus 9 is the parent of 16, which is one of the alternatives, but matching goes upward from
  // the first argument only. A broader genus does not match because one of its children would.
  EXPECT_EQ(GenusIsA(9, 81), 0);
  EXPECT_EQ(GenusIsA(4, 81), 0);
  // 87 = 84 (55 or 37) or 86 (85 (22 or 24) or 7): nested three deep.
  for (int32_t g : {55, 37, 71, 76, 22, 24, 7, 12, 13, 14, 33, 39}) {
    // 71 and 76 match through their parent 37, and 33 and 39 match by climbing to 7.
    EXPECT_EQ(GenusIsA(g, 87), 1) << g;
  }
  // 23 fails although its descendant 24 passes: the compound names 24, not the whole arc family.
  for (int32_t g : {4, 15, 16, 23, 25, 8, 5}) EXPECT_EQ(GenusIsA(g, 87), 0) << g;
  // 88 = 80 (6 figure or 3 point-like) or 62 (picture).
  for (int32_t g : {4, 10, 6, 12, 15, 22, 26, 62, 63}) EXPECT_EQ(GenusIsA(g, 88), 1) << g;
  for (int32_t g : {1, 2, 5, 37, 17, 61, 72}) EXPECT_EQ(GenusIsA(g, 88), 0) << g;
  // 77 = 14 or 43.
  EXPECT_EQ(GenusIsA(14, 77), 1);
  EXPECT_EQ(GenusIsA(65, 77), 1);
  EXPECT_EQ(GenusIsA(13, 77), 0);
  EXPECT_EQ(GenusIsA(46, 77), 0);
  // A compound genus as g is not a descendant of anything by the algorithm.
  EXPECT_EQ(GenusIsA(78, 81), 0);
}

// Finds the nearest genus that both arguments descend from. 65 climbs to 43 and 66 to 44, and
// these two meet at 28. When one argument is an ancestor of the other, it is the answer itself, as
// with 33 and 12.
TEST(GenusTest, CommonGenus) {
  EXPECT_EQ(CommonGenus(12, 14), 7);  // line, segment -> straight
  EXPECT_EQ(CommonGenus(14, 12), 7);
  EXPECT_EQ(CommonGenus(22, 24), 8);   // circle, arc -> curve
  EXPECT_EQ(CommonGenus(4, 14), 2);    // point, segment -> geometric
  EXPECT_EQ(CommonGenus(43, 44), 28);  // values
  EXPECT_EQ(CommonGenus(65, 66), 28);
  EXPECT_EQ(CommonGenus(17, 4), 1);
  EXPECT_EQ(CommonGenus(33, 12), 12);  // axis and line
  EXPECT_EQ(CommonGenus(0, 14), 14);   // a = 0 gives b
  EXPECT_EQ(CommonGenus(14, 0), 0);    // climbs to the root
  EXPECT_EQ(CommonGenus(15, 15), 15);
  // Compound genera.
  EXPECT_EQ(CommonGenus(81, 81), 81);
  // Once a compound is involved and the two differ, the answer is 1 without any climb, even though
  // 22 is one of the genera that 81 accepts.
  EXPECT_EQ(CommonGenus(81, 22), 1);
  EXPECT_EQ(CommonGenus(4, 88), 1);
  // The compound rule comes before the zero rule: with a = 0 and a tree genus the answer would be
  // b, but here it is 1.
  EXPECT_EQ(CommonGenus(0, 78), 1);
  // Tries each pair of tree genera. This shows that the result is an ancestor of both and, apart
  // from 0, does not depend on the order; that it is the nearest one is left to the examples
  // above.
  for (int32_t a = 0; a < kFirstCompoundGenus; ++a) {
    for (int32_t b = 0; b < kFirstCompoundGenus; ++b) {
      const int32_t c = CommonGenus(a, b);
      if (a == 0) {
        EXPECT_EQ(c, b);
        // Skips the ancestor checks, which would fail here: for a = 0 and b = 14 the result is 14,
        // and genus 0 does not descend from 14.
        continue;
      }
      EXPECT_EQ(GenusIsA(a, c), 1) << a << " " << b;
      EXPECT_EQ(GenusIsA(b, c), 1) << a << " " << b;
      // Zero is the one asymmetric case: CommonGenus(14, 0) is 0 while CommonGenus(0, 14) is 14.
      if (b != 0) {
        EXPECT_EQ(c, CommonGenus(b, a)) << a << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace vel
