// The genus table and the genus tests. Genera 0..76 form a tree
// (every parent has a smaller number); 77..89 are unions of two alternatives
// held in `parent` (left) and `nameGenus` (right).
#include "engine/sketch/genus_table.h"

#include <cstddef>

namespace vel {
namespace {

// Columns: fileCode, parent (left alternative), nameGenus (right
// alternative), pathClass (-1 none), figureKind, flags, name.
constexpr std::array<GenusDesc, kGenusCount> kGenusData = {{
    {0, 0, 0, -1, 6, 0, "GenusNone"},                           // 0
    {1, 0, 1, -1, 6, 0, "GenusObject"},                         // 1
    {2, 1, 2, -1, 6, 0, "GenusGeometric"},                      // 2
    {3, 2, 3, -1, 6, 0, "GenusPointLike"},                      // 3
    {4, 3, 4, -1, 6, 0, "GenusPoint"},                          // 4
    {5, 2, 5, -1, 0, 0, "GenusPath"},                           // 5
    {6, 5, 6, -1, 0, 0, "GenusPathFigure"},                     // 6
    {7, 6, 7, -1, 0, 0, "GenusStraight"},                       // 7
    {8, 6, 8, -1, 3, 0, "GenusCurve"},                          // 8
    {9, 6, 9, -1, 6, 0, "GenusInterior"},                       // 9
    {10, 4, 10, -1, 6, 1, "GenusPointOnPath"},                  // 10
    {11, 4, 4, -1, 6, 1, "GenusMidpoint"},                      // 11
    {12, 7, 12, 2, 2, 0, "GenusLine"},                          // 12
    {13, 7, 13, 1, 1, 0, "GenusRay"},                           // 13
    {14, 7, 14, 0, 0, 0, "GenusSegment"},                       // 14
    {15, 9, 15, 4, 4, 0, "GenusPolygon"},                       // 15
    {16, 9, 16, 5, 6, 0, "GenusCircleInterior"},                // 16
    {17, 1, 17, -1, 6, 0, "GenusText"},                         // 17
    {18, 17, 18, -1, 6, 0, "GenusMeasurementText"},             // 18
    {19, 17, 19, -1, 6, 0, "GenusCaption"},                     // 19
    {23, 1, 20, -1, 6, 0, "GenusActionButton"},                 // 20
    {27, 17, 21, -1, 6, 0, "GenusAnalyticText"},                // 21
    {28, 8, 22, 5, 3, 0, "GenusCircle"},                        // 22
    {66, 8, 23, -1, 6, 0, "GenusArcFamily"},                    // 23
    {67, 23, 24, 7, 6, 0, "GenusArc"},                          // 24
    {71, 23, 25, 7, 6, 0, "GenusArcInterior"},                  // 25
    {68, 25, 26, 7, 6, 0, "GenusSector"},                       // 26
    {69, 25, 27, 7, 6, 0, "GenusArcSegment"},                   // 27
    {33, 18, 28, -1, 6, 0, "GenusValue"},                       // 28
    {34, 21, 29, -1, 6, 0, "GenusCoordinates"},                 // 29
    {35, 21, 30, -1, 6, 0, "GenusEquation"},                    // 30
    {36, 30, 31, -1, 6, 0, "GenusLinearEquation"},              // 31
    {37, 30, 32, -1, 6, 0, "GenusQuadraticEquation"},           // 32
    {38, 12, 33, 3, 6, 1, "GenusAxis"},                         // 33
    {39, 2, 34, -1, 6, 0, "GenusCoordSystem"},                  // 34
    {40, 4, 35, -1, 6, 1, "GenusUnitPoint"},                    // 35
    {41, 4, 4, -1, 6, 1, "GenusOriginPoint"},                   // 36
    {42, 5, 37, 6, 6, 0, "GenusLocus"},                         // 37
    {43, 2, 38, -1, 6, 0, "GenusLocusSet"},                     // 38
    {44, 13, 13, 1, 6, 1, "GenusBisectorRay"},                  // 39
    {45, 4, 4, -1, 6, 1, "GenusIntersectionPoint"},             // 40
    {46, 12, 12, 2, 6, 1, "GenusParallelLine"},                 // 41
    {47, 12, 12, 2, 6, 1, "GenusPerpendicularLine"},            // 42
    {48, 28, 43, -1, 6, 0, "GenusDistanceValue"},               // 43
    {49, 28, 44, -1, 6, 0, "GenusAngleValue"},                  // 44
    {50, 28, 45, -1, 6, 0, "GenusAreaValue"},                   // 45
    {51, 28, 46, -1, 6, 0, "GenusScalarValue"},                 // 46
    {52, 15, 15, 4, 6, 0, "GenusTriangle"},                     // 47
    {53, 15, 15, 4, 6, 0, "GenusQuadrilateral"},                // 48
    {54, 15, 15, 4, 6, 0, "GenusPentagon"},                     // 49
    {55, 15, 15, 4, 6, 0, "GenusHexagon"},                      // 50
    {64, 1, 51, -1, 6, 0, "GenusIterationRule"},                // 51
    {65, 2, 52, -1, 6, 0, "GenusIteratedImage"},                // 52
    {56, 4, 4, -1, 6, 1, "GenusPlottedPoint"},                  // 53
    {57, 30, 54, -1, 6, 0, "GenusFunction"},                    // 54
    {58, 5, 55, 6, 6, 0, "GenusFunctionPlot"},                  // 55
    {59, 19, 56, -1, 6, 0, "GenusReferenceCaption"},            // 56
    {70, 54, 54, -1, 6, 0, "GenusDerivedFunction"},             // 57
    {75, 57, 54, -1, 6, 0, "GenusSymbolicDerivative"},          // 58
    {76, 57, 54, -1, 6, 0, "GenusApproximateDerivative"},       // 59
    {97, 54, 54, -1, 6, 0, "GenusDataFunction"},                // 60
    {77, 1, 61, -1, 6, 0, "GenusImported"},                     // 61
    {78, 61, 62, -1, 6, 0, "GenusPicture"},                     // 62
    {98, 62, 63, -1, 6, 0, "GenusDrawing"},                     // 63
    {79, 46, 64, -1, 6, 0, "GenusParameter"},                   // 64
    {80, 43, 65, -1, 6, 0, "GenusDistanceParameter"},           // 65
    {81, 44, 66, -1, 6, 0, "GenusAngleParameter"},              // 66
    {82, 1, 67, -1, 6, 1, "GenusTable"},                        // 67
    {83, 67, 68, -1, 6, 1, "GenusValueTable"},                  // 68
    {84, 67, 69, -1, 6, 1, "GenusTraceTable"},                  // 69
    {89, 4, 4, -1, 6, 0, "GenusTransformedPoint"},              // 70
    {90, 37, 37, 6, 6, 0, "GenusTransformedLocus"},             // 71
    {91, 2, 72, -1, 6, 0, "GenusTransformedPicture"},           // 72
    {94, 1, 73, -1, 6, 0, "GenusMarker"},                       // 73
    {95, 73, 74, -1, 6, 0, "GenusAngleMarker"},                 // 74
    {96, 73, 75, -1, 6, 0, "GenusTickMark"},                    // 75
    {99, 37, 37, 6, 6, 0, "GenusParametricCurve"},              // 76
    {60, 14, 43, -1, 0, 0, "GenusSegmentOrDistance"},           // 77
    {61, 22, 16, -1, 3, 0, "GenusCircleOrDisc"},                // 78
    {62, 22, 9, -1, 3, 0, "GenusCircleOrInterior"},             // 79
    {63, 6, 3, -1, 6, 0, "GenusFigureOrPointLike"},             // 80
    {72, 78, 23, -1, 3, 0, "GenusRoundOrArc"},                  // 81
    {73, 79, 25, -1, 3, 0, "GenusRoundInteriorOrArcInterior"},  // 82
    {74, 15, 25, -1, 6, 0, "GenusPolygonOrArcInterior"},        // 83
    {85, 55, 37, -1, 6, 0, "GenusPlotOrLocus"},                 // 84
    {86, 22, 24, -1, 6, 0, "GenusCircleOrArc"},                 // 85
    {87, 85, 7, -1, 6, 0, "GenusCircularOrStraight"},           // 86
    {88, 84, 86, -1, 6, 0, "GenusAnyPathForIntersection"},      // 87
    {92, 80, 62, -1, 6, 0, "GenusTransformable"},               // 88
    {93, 13, 14, -1, 1, 0, "GenusRayOrSegment"},                // 89
}};

// Guards each index into kGenusData. It accepts tree genera and unions alike, so code that climbs
// parents must also compare with kFirstCompoundGenus.
constexpr bool ValidGenus(int32_t g) {
  return g >= 0 && g < kGenusCount;
}

}  // namespace

// Hands out the constant table itself, with rows in genus order, so an index into it is a genus
// number.
const std::array<GenusDesc, kGenusCount>& GenusTable() {
  return kGenusData;
}

// The pointer leads into constant static data, so it stays valid for the whole run and the caller
// frees nothing. Null is the answer for a number outside the table.
const GenusDesc* GetGenus(int32_t genus) {
  if (!ValidGenus(genus)) return nullptr;
  return &kGenusData[static_cast<std::size_t>(genus)];
}

// Answers 1 when g is a or descends from it, or, for a union a, when g fits either alternative;
// otherwise 0. An invalid number on either side gives 0. Since the climb can reach genus 0, each
// tree genus counts as a GenusNone.
int32_t GenusIsA(int32_t g, int32_t a) {
  if (!ValidGenus(g) || !ValidGenus(a)) return 0;
  if (a < kFirstCompoundGenus) {
    // For a union, `parent` is an alternative and not an ancestor, so climbing from it would
    // wrongly make 77 a segment (14). As each union test ends in tree tests, a union g fails
    // against unions too, even itself: GenusIsA(77, 77) is 0.
    if (g >= kFirstCompoundGenus) return 0;
    // Parents are smaller-numbered, so the climb ends at a or below it.
    while (g > a) g = kGenusData[static_cast<std::size_t>(g)].parent;
    // Stopping below a means a was not on the path. For g = 33 and a = 7 the climb goes 33, 12, 7
    // and gives 1; for g = 24 and a = 22 it goes 24, 23, 8 and gives 0.
    return g == a ? 1 : 0;
  }
  // Alternatives may be unions themselves, but they have smaller numbers than the union holding
  // them, so the recursion ends. For g = 24 and a = 87, the left side 84 fails with 55 and 37; the
  // right side 86 leads to 85, whose right alternative is 24, giving 1.
  const GenusDesc& compound = kGenusData[static_cast<std::size_t>(a)];
  if (GenusIsA(g, compound.parent)) return 1;
  return GenusIsA(g, compound.nameGenus);
}

// Finds the nearest genus that both arguments descend from. For 14 and 12, a climbs to 7, then b
// climbs to 7, and 7 is returned.
int32_t CommonGenus(int32_t a, int32_t b) {
  // Compound (and, defensively, unknown) genera have no tree position.
  if (!ValidGenus(a) || !ValidGenus(b) || a >= kFirstCompoundGenus || b >= kFirstCompoundGenus) {
    // Equal numbers come back unchanged, even when they are outside the table. Different ones fall
    // back to Object, also where one is an alternative of the other, as with 77 and 14.
    return a == b ? a : ToIndex(Genus::Object);
  }
  // Lets a caller start from None and fold in one genus after another. This holds for the first
  // argument only: (0, 14) gives 14, but (14, 0) climbs down to 0. A union b was already answered
  // above, so (0, 77) gives Object.
  if (a == ToIndex(Genus::None)) return b;
  // Only the larger number moves, because it cannot be an ancestor of the smaller one, so no
  // shared ancestor is skipped. Each step lowers a number, and nonzero genera meet at 1 at the
  // latest. A new tree row whose parent has a larger number would break this loop and the climb in
  // GenusIsA.
  while (a != b) {
    if (a > b) {
      a = kGenusData[static_cast<std::size_t>(a)].parent;
    } else {
      b = kGenusData[static_cast<std::size_t>(b)].parent;
    }
  }
  return a;
}

}  // namespace vel
