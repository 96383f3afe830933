// The row catalogue against the constraint table: every name has its row,
// every row its name.
#include "engine/base/constraint_row.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "engine/sketch/constraint_table.h"
#include "engine/sketch/file_code_maps.h"

namespace vel {
namespace {

// Each enumerator with the name column of its row (without the common
// "Constraint" prefix), spelled out so that a shifted row shows.
const std::pair<ConstraintRow, const char*> kRowNames[] = {
    {ConstraintRow::Free, "Free"},
    {ConstraintRow::Midpoint, "Midpoint"},
    {ConstraintRow::Segment, "Segment"},
    {ConstraintRow::CircleCenterPoint, "CircleCenterPoint"},
    {ConstraintRow::CircleCenterRadius, "CircleCenterRadius"},
    {ConstraintRow::Perpendicular, "Perpendicular"},
    {ConstraintRow::Parallel, "Parallel"},
    {ConstraintRow::AngleBisector, "AngleBisector"},
    {ConstraintRow::Polygon, "Polygon"},
    {ConstraintRow::IntersectStraights, "IntersectStraights"},
    {ConstraintRow::CircleInterior, "CircleInterior"},
    {ConstraintRow::IntersectLineCircle1, "IntersectLineCircle1"},
    {ConstraintRow::IntersectLineCircle2, "IntersectLineCircle2"},
    {ConstraintRow::IntersectCircles1, "IntersectCircles1"},
    {ConstraintRow::IntersectCircles2, "IntersectCircles2"},
    {ConstraintRow::PointOnPath, "PointOnPath"},
    {ConstraintRow::Iterate, "Iterate"},
    {ConstraintRow::IterateToDepth, "IterateToDepth"},
    {ConstraintRow::IteratedImage, "IteratedImage"},
    {ConstraintRow::IterationTerminalPoint, "IterationTerminalPoint"},
    {ConstraintRow::TranslateByVector, "TranslateByVector"},
    {ConstraintRow::TranslateRectFixed, "TranslateRectFixed"},
    {ConstraintRow::TranslateRectFixedMarked, "TranslateRectFixedMarked"},
    {ConstraintRow::TranslateRectMarkedFixed, "TranslateRectMarkedFixed"},
    {ConstraintRow::TranslateRectMarked, "TranslateRectMarked"},
    {ConstraintRow::TranslatePolarFixed, "TranslatePolarFixed"},
    {ConstraintRow::TranslateFixedDistance3PtAngle, "TranslateFixedDistance3PtAngle"},
    {ConstraintRow::TranslateFixedDistanceMarkedAngle, "TranslateFixedDistanceMarkedAngle"},
    {ConstraintRow::TranslateFixedDistanceMarkedAngle2, "TranslateFixedDistanceMarkedAngle2"},
    {ConstraintRow::TranslateMarkedDistanceFixedAngle, "TranslateMarkedDistanceFixedAngle"},
    {ConstraintRow::TranslateMarkedDistance3PtAngle, "TranslateMarkedDistance3PtAngle"},
    {ConstraintRow::TranslateMarkedDistanceMarkedAngle, "TranslateMarkedDistanceMarkedAngle"},
    {ConstraintRow::TranslateMarkedDistanceMarkedAngle2, "TranslateMarkedDistanceMarkedAngle2"},
    {ConstraintRow::RotateFixed, "RotateFixed"},
    {ConstraintRow::Rotate3PtAngle, "Rotate3PtAngle"},
    {ConstraintRow::RotateMarkedAngle, "RotateMarkedAngle"},
    {ConstraintRow::RotateMarkedAngle2, "RotateMarkedAngle2"},
    {ConstraintRow::DilateFixed, "DilateFixed"},
    {ConstraintRow::DilateSegmentRatio, "DilateSegmentRatio"},
    {ConstraintRow::Dilate3PtRatio, "Dilate3PtRatio"},
    {ConstraintRow::DilateMarkedRatio, "DilateMarkedRatio"},
    {ConstraintRow::Reflect, "Reflect"},
    {ConstraintRow::Locus, "Locus"},
    {ConstraintRow::MeasureLength, "MeasureLength"},
    {ConstraintRow::MeasureDistance, "MeasureDistance"},
    {ConstraintRow::MeasurePointLineDistance, "MeasurePointLineDistance"},
    {ConstraintRow::MeasurePerimeter, "MeasurePerimeter"},
    {ConstraintRow::MeasureCircumference, "MeasureCircumference"},
    {ConstraintRow::MeasureAngle, "MeasureAngle"},
    {ConstraintRow::MeasureMarkedAngle, "MeasureMarkedAngle"},
    {ConstraintRow::MeasureArea, "MeasureArea"},
    {ConstraintRow::MeasureArcAngle, "MeasureArcAngle"},
    {ConstraintRow::MeasureArcLength, "MeasureArcLength"},
    {ConstraintRow::MeasureSlope, "MeasureSlope"},
    {ConstraintRow::MeasureRadius, "MeasureRadius"},
    {ConstraintRow::MeasureRatio, "MeasureRatio"},
    {ConstraintRow::Calculation, "Calculation"},
    {ConstraintRow::Coordinates, "Coordinates"},
    {ConstraintRow::LinearEquation, "LinearEquation"},
    {ConstraintRow::CircleEquation, "CircleEquation"},
    {ConstraintRow::UnitPointX, "UnitPointX"},
    {ConstraintRow::UnitPointY, "UnitPointY"},
    {ConstraintRow::UnitPointSquare, "UnitPointSquare"},
    {ConstraintRow::UnitPointRect, "UnitPointRect"},
    {ConstraintRow::UnitPointSquare2, "UnitPointSquare2"},
    {ConstraintRow::UnitPointRect2, "UnitPointRect2"},
    {ConstraintRow::Axis, "Axis"},
    {ConstraintRow::AxisUnitLength, "Axis2"},
    {ConstraintRow::UnitCircleAxis, "UnitCircleAxis"},
    {ConstraintRow::CoordinateSystem, "CoordinateSystem"},
    {ConstraintRow::ActionButton, "ActionButton"},
    {ConstraintRow::Line, "Line"},
    {ConstraintRow::Ray, "Ray"},
    {ConstraintRow::MeasureAbscissa, "MeasureAbscissa"},
    {ConstraintRow::MeasureOrdinate, "MeasureOrdinate"},
    {ConstraintRow::MeasurePolarDistance, "MeasurePolarDistance"},
    {ConstraintRow::MeasurePolarAngle, "MeasurePolarAngle"},
    {ConstraintRow::PlotFixedXY, "PlotFixedXY"},
    {ConstraintRow::PlotFixedXValueY, "PlotFixedXValueY"},
    {ConstraintRow::PlotValueXFixedY, "PlotValueXFixedY"},
    {ConstraintRow::PlotXY, "PlotXY"},
    {ConstraintRow::PlotFixedPolar, "PlotFixedPolar"},
    {ConstraintRow::PlotFixedRValueTheta, "PlotFixedRValueTheta"},
    {ConstraintRow::PlotValueRFixedTheta, "PlotValueRFixedTheta"},
    {ConstraintRow::PlotPolar, "PlotPolar"},
    {ConstraintRow::Function, "Function"},
    {ConstraintRow::FunctionPlot, "FunctionPlot"},
    {ConstraintRow::HyperlinkText, "HyperlinkText"},
    {ConstraintRow::PolarCoordinates, "PolarCoordinates"},
    {ConstraintRow::DynamicColor, "DynamicColor"},
    {ConstraintRow::Derivative, "Derivative"},
    {ConstraintRow::ArcOnCircle, "ArcOnCircle"},
    {ConstraintRow::ArcCenterPoints, "ArcCenterPoints"},
    {ConstraintRow::ArcThreePoints, "ArcThreePoints"},
    {ConstraintRow::Sector, "Sector"},
    {ConstraintRow::ArcSegment, "ArcSegment"},
    {ConstraintRow::PictureHanging, "PictureFree"},
    {ConstraintRow::PictureAtPoint, "PictureAtPoint"},
    {ConstraintRow::PictureTwoPoints, "PictureTwoPoints"},
    {ConstraintRow::PictureThreePoints, "PictureThreePoints"},
    {ConstraintRow::PictureCrop, "PictureAffine"},
    {ConstraintRow::HeightFunction, "HeightFunction"},
    {ConstraintRow::MeasureCoordinateDistance, "MeasureCoordinateDistance"},
    {ConstraintRow::MeasureCoordinateSlope, "MeasureCoordinateSlope"},
    {ConstraintRow::PeggedText, "PeggedText"},
    {ConstraintRow::Table, "Table"},
    {ConstraintRow::TableTrace, "TableTrace"},
    {ConstraintRow::FirstBoundaryIntersection, "FirstBoundaryIntersection"},
    {ConstraintRow::ValueLocus, "ValueLocus"},
    {ConstraintRow::MeasurePointValue, "MeasurePointValue"},
    {ConstraintRow::PointAtValue, "PointAtValue"},
    {ConstraintRow::PointAtFixedValue, "PointAtFixedValue"},
    {ConstraintRow::IntersectGeneral, "IntersectGeneral"},
    {ConstraintRow::TransformPicture, "TransformPicture"},
    {ConstraintRow::TransformPoint, "TransformPoint"},
    {ConstraintRow::TransformLocus, "TransformLocus"},
    {ConstraintRow::MarkMinorAngle, "MarkMinorAngle"},
    {ConstraintRow::MarkMajorAngle, "MarkMajorAngle"},
    {ConstraintRow::MarkAngleCcw, "MarkAngleCcw"},
    {ConstraintRow::MarkAngleCw, "MarkAngleCw"},
    {ConstraintRow::TickMark, "TickMark"},
    {ConstraintRow::ParametricPlot, "ParametricPlot"},
    {ConstraintRow::PolarParametricPlot, "PolarParametricPlot"},
};

// Walks the hand-written pairs rather than the enum alone, because an enumerator's value cannot
// tell whether it still points at the right row. If a row is put into the table without its
// enumerator, the later rows move by one and their names stop matching. Enumerator and name column
// are allowed to differ: AxisUnitLength expects ConstraintAxis2, PictureHanging expects
// ConstraintPictureFree and PictureCrop expects ConstraintPictureAffine, so renaming an enumerator
// must not change the string beside it.
TEST(ConstraintRowTest, EveryEnumeratorNamesItsTableRow) {
  for (const auto& [row, name] : kRowNames) {
    const ConstraintDesc* desc = GetConstraint(row);
    // ASSERT rather than EXPECT, because the next check reads desc->name: a null row has to end
    // the test before that. The streamed name tells which pair failed.
    ASSERT_NE(desc, nullptr) << name;
    // Both sides are std::string so that characters are compared and not two pointers. EXPECT lets
    // the loop go on, so a shifted table shows as a run of failures starting at the first
    // displaced row.
    EXPECT_EQ(std::string(desc->name), std::string("Constraint") + name)
        << "enumerator " << ToIndex(row);
  }
}

// Ties three lists together: the pairs above, the table and kAllConstraintRows. The distinct
// indices of the pairs must be as many as the table has rows, and must be the same set as the
// indices of all enumerators. With the test above, which shows that each index reaches a row of
// the right name, equal numbers mean that no row is left without an enumerator.
TEST(ConstraintRowTest, EveryTableRowHasOneEnumerator) {
  std::set<int32_t> seen;
  for (const auto& [row, name] : kRowNames) {
    // insert() returns a pair whose second part is false when the index was already present, so
    // this catches two pairs with one enumerator, and also two enumerators that share a value.
    EXPECT_TRUE(seen.insert(ToIndex(row)).second) << name << " listed twice";
  }
  // The size of the set is compared, not the length of the array, so a pair listed twice cannot
  // make up for one that was left out. A new table row needs its pair in kRowNames before this
  // passes again.
  EXPECT_EQ(seen.size(), ConstraintTable().size());
  std::set<int32_t> all;
  // The second set comes from the catalogue's own list, independent of the pairs. Collecting
  // indices in a set makes the order of kAllConstraintRows irrelevant.
  for (ConstraintRow row : kAllConstraintRows) all.insert(ToIndex(row));
  // Compares contents and not just sizes: an enumerator added to kAllConstraintRows but not to
  // kRowNames fails here, and so does one that is only in kRowNames.
  EXPECT_EQ(all, seen);
}

// Invalid has an index, so it can be stored and compared like a row, but nothing stands behind it.
// Both lookups, the read-only and the mutable one, answer null for it, which means a caller has to
// test the pointer before using a row that came from a file code.
TEST(ConstraintRowTest, InvalidIsNoRowAndWhatUnknownCodesRead) {
  EXPECT_EQ(GetConstraint(ConstraintRow::Invalid), nullptr);
  EXPECT_EQ(MutableConstraint(ConstraintRow::Invalid), nullptr);
  // Codes without a row are reported by value and not by a failure: a negative code, a far too
  // large one such as 5000 and the unassigned ones between them all give the index of Invalid. A
  // code from this list that is later given a row must be taken out here.
  for (int32_t code : {-1, 103, 107, 128, 5000}) {
    EXPECT_EQ(RowFromFileCode(code), ToIndex(ConstraintRow::Invalid)) << code;
  }
}

}  // namespace
}  // namespace vel
