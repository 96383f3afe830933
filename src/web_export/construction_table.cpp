/*
 * Finds the export name and layout for a sketch object by searching a fixed table.
 * FindConstructionRow compares the object's constraint row and class with each entry and leaves
 * the finer distinctions to ConstructionConditionHolds, which reads parent counts, button types,
 * axis direction, genus or colour mode. The first entry that passes wins, so the order of the
 * table is part of its meaning: a narrow entry has to stand before a broader one for the same
 * objects.
 */
#include "web_export/construction_table.h"

#include "constructions/axis.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/action_button.h"

namespace vel {
namespace {

// An entry with kAny leaves the class open and is chosen by constraint row and condition alone.
// The entries for constraint row 0 name a class instead, because points, calculations and captions
// share that row.
constexpr int32_t kAny = kAnyClass;

// Styles: 49 = hidden, traced, point style; 59 adds colour and line style
// and drops the point style; 57 is 59 without colour.
constexpr std::array<ConstructionRow, kConstructionRowCount> kRows = {{
    {0, ToIndex(ObjectClass::Point), kMatchNotDraggable, 0, "FixedPoint", {1}, 49},
    {0, ToIndex(ObjectClass::Point), kMatchAlways, 0, "Point", {1}, 49},
    {1, kAny, kMatchAlways, 0, "Midpoint", {2}, 59},
    {2, kAny, kMatchAlways, 0, "Segment", {3}, 59},
    {72, kAny, kMatchAlways, 0, "Ray", {3}, 59},
    {71, kAny, kMatchAlways, 0, "Line", {3}, 59},
    {3, kAny, kMatchAlways, 0, "Circle", {2}, 59},
    {4, kAny, kMatchAlways, 0, "Circle by radius", {2}, 59},
    {5, kAny, kMatchAlways, 0, "Perpendicular", {3}, 59},
    {6, kAny, kMatchAlways, 0, "Parallel", {3}, 59},
    {7, kAny, kMatchAlways, 0, "Bisector", {2}, 59},
    {8, kAny, kMatchAlways, 0, "Polygon", {2}, 59},
    {9, kAny, kMatchAlways, 0, "Intersect", {2}, 59},
    {10, kAny, kMatchAlways, 0, "Circle interior", {2}, 59},
    {11, kAny, kMatchAlways, 0, "Intersect1", {2}, 59},
    {12, kAny, kMatchAlways, 0, "Intersect2", {2}, 59},
    {13, kAny, kMatchAlways, 0, "Intersect1", {2}, 59},
    {14, kAny, kMatchAlways, 0, "Intersect2", {2}, 59},
    {15, kAny, kMatchAlways, 0, "Point on object", {2, 17}, 59},
    {41, kAny, kMatchAlways, 0, "Reflection", {2}, 59},
    {20, kAny, kMatchAlways, 0, "VectorTranslation", {2}, 59},
    {35, kAny, kMatchAlways, 0, "Rotation/MeasuredAngle", {2}, 59},
    {21, kAny, kMatchAlways, 0, "Translation", {2, 9, 9}, 59},
    {27, kAny, kMatchAlways, 0, "Translation/MarkedAngle/FixedDistance", {2, 9}, 59},
    {31, kAny, kMatchAlways, 0, "Translation/MarkedAngle/MarkedDistance", {2}, 59},
    {29, kAny, kMatchAlways, 0, "Translation/FixedAngle/MarkedDistance", {2, 10}, 59},
    {25, kAny, kMatchAlways, 0, "Translation", {2, 18}, 59},
    {60, kAny, kMatchAlways, 0, "UnitPoint", {2, 7}, 59},
    {62, kAny, kMatchAlways, 0, "SquareUnitPoint", {2}, 59},
    {66, kAny, kMatchAxisDirection, 0, "HorizontalAxis", {2}, 59},
    {66, kAny, kMatchAxisDirection, 1, "VerticalAxis", {2}, 59},
    {69, kAny, kMatchAlways, 0, "CoordSysByAxes", {2}, 59},
    {63, kAny, kMatchAlways, 0, "RectangularUnitPoint", {2, 7}, 59},
    {80, kAny, kMatchAlways, 0, "PlotXY", {4}, 59},
    {77, kAny, kMatchAlways, 0, "PlotFixedXY", {2, 7, 7}, 59},
    {57, kAny, kMatchAlways, 0, "Coordinates", {2, 1, 12}, 59},
    {73, kAny, kMatchAlways, 0, "Abscissa", {2, 1, 12}, 59},
    {74, kAny, kMatchAlways, 0, "Ordinate", {2, 1, 12}, 59},
    {102, kAny, kMatchAlways, 0, "CoordinateDistance", {2, 1, 12}, 59},
    {33, kAny, kMatchAlways, 0, "Rotation", {2, 10}, 59},
    {34, kAny, kMatchAlways, 0, "Rotation/MarkedAngle", {2}, 59},
    {37, kAny, kMatchAlways, 0, "Dilation", {2, 7}, 59},
    {38, kAny, kMatchAlways, 0, "Dilation/SegmentRatio", {2}, 59},
    {39, kAny, kMatchAlways, 0, "Dilation/3PtRatio", {2}, 59},
    {40, kAny, kMatchAlways, 0, "Dilation/MarkedRatio", {2}, 59},
    {43, kAny, kMatchAlways, 0, "Length", {2, 1, 12}, 59},
    {48, kAny, kMatchAlways, 0, "Angle", {2, 1, 12}, 59},
    {46, kAny, kMatchAlways, 0, "Perimeter", {2, 1, 12}, 59},
    {47, kAny, kMatchAlways, 0, "Circumference", {2, 1, 12}, 59},
    {54, kAny, kMatchAlways, 0, "Radius", {2, 1, 12}, 59},
    {50, kAny, kMatchAlways, 0, "Area", {2, 1, 12}, 59},
    {53, kAny, kMatchAlways, 0, "Slope", {2, 1, 12}, 59},
    {44, kAny, kMatchAlways, 0, "Distance", {3, 1, 12}, 59},
    {45, kAny, kMatchAlways, 0, "Distance", {3, 1, 12}, 59},
    {0,
     ToIndex(ObjectClass::Calculation),
     kMatchGenusIsNot,
     ToIndex(Genus::Function),
     "Parameter",
     {14, 1, 12},
     59},
    {0, ToIndex(ObjectClass::Caption), kMatchAlways, 0, "FixedText", {1, 13}, 59},
    {56, kAny, kMatchAlways, 0, "Calculate", {1, 12, 15, 6, 2}, 59},
    {0,
     ToIndex(ObjectClass::Calculation),
     kMatchGenusIs,
     ToIndex(Genus::Function),
     "Function",
     {1, 22, 15, 6, 2},
     59},
    {85, kAny, kMatchAlways, 0, "Function", {1, 22, 15, 6, 2}, 59},
    {90, kAny, kMatchAlways, 0, "Function", {1, 22, 15, 6, 2}, 59},
    {86, kAny, kMatchAlways, 0, "FunctionPlot", {2, 19, 23, 24}, 59},
    {55, kAny, kMatchParentCount, 2, "Ratio/Segments", {2, 1, 12}, 59},
    {55, kAny, kMatchParentCount, 3, "Ratio/Points", {2, 1, 12}, 59},
    {70, kAny, kMatchToggleButton, 0, "ToggleVisibilityButton", {16, 21, 6, 2}, 59},
    {70, kAny, kMatchKindField, 0, "HideButton", {16, 11, 6, 2}, 59},
    {70, kAny, kMatchKindField, 1, "ShowButton", {16, 11, 6, 2}, 59},
    {70, kAny, kMatchKindField, 3, "MoveButton", {16, 8, 11, 6, 3}, 59},
    {70, kAny, kMatchKindField, 2, "AnimateButton", {16, 11, 6, 25}, 59},
    {42, kAny, kMatchAlways, 0, "Locus", {5, 19}, 59},
    {115, kAny, kMatchAlways, 0, "Locus", {5, 19}, 59},
    {89, kAny, kMatchColorMode, 16, "Colorized_Spectrum", {2, 20}, 59},
    {89, kAny, kMatchColorMode, 32, "Colorized_Grayscale", {2, 20}, 57},
    {89, kAny, kMatchColorMode, 48, "Colorized_RGB", {2, 20}, 57},
    {89, kAny, kMatchColorMode, 64, "Colorized_HSV", {2, 20}, 57},
    {104, kAny, kMatchAlways, 0, "PeggedText", {2}, 57},
}};

// Bits 4-7 of the first word of a colour-by-value object's parameters.
int32_t ColorMode(const Sketch& sketch, const GObj* obj) {
  // Other kinds of object may keep different data in params, so their words are not read. The 0
  // returned here equals no colour entry in the table.
  if (RowOf(*obj) != ConstraintRow::DynamicColor) return 0;
  uint32_t count = 0;
  const uint32_t* words = sketch.heap.GetBlockData(obj->params, &count);
  if (words == nullptr || count == 0) return 0;
  // The bits are masked but not shifted, which is why the table lists 16, 32, 48 and 64. A first
  // word of 0x125 gives 0x20, or 32, and selects Colorized_Grayscale.
  return static_cast<int32_t>(words[0] & 0xF0u);
}

}  // namespace

// The array's length is fixed by kConstructionRowCount, so adding an entry means raising that
// constant as well; too many entries do not compile.
const std::array<ConstructionRow, kConstructionRowCount>& ConstructionTable() {
  return kRows;
}

// Tests only the entry's condition; constraint row and class are the caller's to check. The object
// must not be null, since several cases read it directly.
bool ConstructionConditionHolds(const Sketch& sketch, const ConstructionRow& row, const GObj* obj) {
  switch (row.match) {
    case kMatchAlways:
      return true;
    case kMatchParentCount:
      // Splits constraint row 55: two parents give Ratio/Segments and three give Ratio/Points,
      // while another count fits neither.
      return ParentCount(sketch, obj) == row.value;
    case kMatchKindField: {
      const ActionButton* button = AsButton(obj);
      return button != nullptr && button->type == row.value;
    }
    case kMatchAxisDirection: {
      // The class is tested first because the cast below is valid only for an Axis.
      if (ClassOf(obj) != ObjectClass::Axis) return false;
      const bool horizontal = static_cast<const Axis*>(obj)->horizontal != 0;
      // A row value of 0 asks for a horizontal axis and another value for a vertical one. For a
      // vertical axis, value 0 compares false with true and fails, while value 1 compares false
      // with false and holds.
      return horizontal == (row.value == 0);
    }
    case kMatchGenusIs:
      // This case and the next are exact opposites, so a calculation in constraint row 0 is
      // exported either as Function or as Parameter, never as both.
      return GenusIsA(obj->genus, row.value) != 0;
    case kMatchGenusIsNot:
      return GenusIsA(obj->genus, row.value) == 0;
    case kMatchColorMode:
      return ColorMode(sketch, obj) == row.value;
    case kMatchToggleButton: {
      const ActionButton* button = AsButton(obj);
      // A toggle button still has the hide or show type, so it could also pass the plain
      // HideButton or ShowButton entry. The toggle entry therefore has to stay ahead of those two
      // in the table.
      return button != nullptr && (button->flags & kHideShowToggle) != 0 &&
             (button->type == kButtonHide || button->type == kButtonShow);
    }
    case kMatchNotDraggable:
      // Picks FixedPoint for a point that cannot be dragged. The Point entry after it matches
      // unconditionally and takes the rest, so swapping the two would make FixedPoint unreachable.
      return obj->draggable == 0;
    default:
      // An entry with an unknown match kind is passed over, so a new kind has no effect until it
      // gets a case here.
      return false;
  }
}

const ConstructionRow* FindConstructionRow(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return nullptr;
  for (const ConstructionRow& row : kRows) {
    // The cheap comparisons come first and also protect the condition, which then looks only at
    // objects of the entry's own constraint row and class.
    if (row.constraintRow != obj->row) continue;
    if (row.classIndex != kAnyClass && row.classIndex != obj->classIndex) continue;
    // The pointer leads into the static table, so it stays valid for the whole run and is not the
    // caller's to free.
    if (ConstructionConditionHolds(sketch, row, obj)) return &row;
  }
  // Null tells the caller that the table has no entry for the object, as with a colour mode of 80
  // or an unlisted button type.
  return nullptr;
}

}  // namespace vel
