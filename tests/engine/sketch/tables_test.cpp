// The class table, constraint table and file-code maps.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "engine/objects/parent_templates.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/file_code_maps.h"
#include "engine/sketch/genus_table.h"

namespace vel {
namespace {

// Pins the size of each table and both edges of its lookup. The last valid index is one below the
// size, so 19 gives a class row while 20 and -1 give null.
TEST(TablesTest, RowCounts) {
  EXPECT_EQ(ClassTable().size(), 20u);
  EXPECT_EQ(ConstraintTable().size(), 123u);
  EXPECT_EQ(GenusTable().size(), 90u);
  // Template numbers run from 0 to 61, so the 62 found in some constraint rows lies just past the
  // last template.
  EXPECT_EQ(kTemplateCount, 62);
  EXPECT_EQ(GetClass(-1), nullptr);
  EXPECT_EQ(GetClass(20), nullptr);
  EXPECT_NE(GetClass(19), nullptr);
  EXPECT_EQ(GetConstraint(-1), nullptr);
  EXPECT_EQ(GetConstraint(123), nullptr);
  EXPECT_NE(GetConstraint(122), nullptr);
  EXPECT_EQ(GetGenus(-1), nullptr);
  EXPECT_EQ(GetGenus(90), nullptr);
  EXPECT_NE(GetGenus(89), nullptr);
}

// Expects a table into which no class routines have been installed, so it would fail in a program
// where some start-up code fills the slots.
TEST(TablesTest, ClassIdsAndSlotsStartEmpty) {
  for (int32_t i = 0; i < kClassCount; ++i) {
    const GObjClass& c = ClassTable()[static_cast<size_t>(i)];
    EXPECT_EQ(c.classId, i);
    EXPECT_EQ(c.Draw, nullptr);
    EXPECT_EQ(c.HitTest, nullptr);
    EXPECT_EQ(c.IsPathRoutine, nullptr);
    EXPECT_EQ(c.valueTextOps, nullptr);
    // A class either has a fixed layer within range or leaves the choice to the object, as Locus
    // does.
    EXPECT_TRUE(c.layer == kLayerPerObject || (c.layer >= 0 && c.layer < kLayerCount));
    EXPECT_GE(c.baseClass, 0);
    EXPECT_LT(c.baseClass, kClassCount);
    // MutableClass returns the table row itself and not a copy, so a write through it is seen by
    // every later lookup in the process.
    EXPECT_EQ(MutableClass(i), &c);
  }
}

// Every enumerator names its own class row, and every row has one; class
// file codes are the enumerators' numbers.
struct NamedClass {
  // The enumerator and its spelled name are kept side by side, so that the number and the text of
  // a table row can be checked against each other.
  ObjectClass objectClass;
  const char* name;
};
constexpr NamedClass kNamedClasses[] = {
    {ObjectClass::Caption, "Caption"},
    {ObjectClass::Point, "Point"},
    {ObjectClass::Straight, "Straight"},
    {ObjectClass::Circle, "Circle"},
    {ObjectClass::Polygon, "Polygon"},
    {ObjectClass::CircleInterior, "CircleInterior"},
    {ObjectClass::Locus, "Locus"},
    {ObjectClass::Measurement, "Measurement"},
    {ObjectClass::CoordSystem, "CoordSystem"},
    {ObjectClass::Axis, "Axis"},
    {ObjectClass::ActionButton, "ActionButton"},
    {ObjectClass::Calculation, "Calculation"},
    {ObjectClass::Arc, "Arc"},
    {ObjectClass::ArcInterior, "ArcInterior"},
    {ObjectClass::IterationRule, "IterationRule"},
    {ObjectClass::IteratedImage, "IteratedImage"},
    {ObjectClass::Picture, "Picture"},
    {ObjectClass::Table, "Table"},
    {ObjectClass::AngleMarker, "AngleMarker"},
    {ObjectClass::TickMark, "TickMark"},
};
// Stops the build when a class is added without an entry here, before any test runs.
static_assert(std::size(kNamedClasses) == kClassCount);

TEST(TablesTest, ClassCatalogueMatchesTheTable) {
  std::set<int32_t> seen;
  for (const NamedClass& e : kNamedClasses) {
    SCOPED_TRACE(e.name);
    const GObjClass* row = GetClass(e.objectClass);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, e.name);
    EXPECT_EQ(row->classId, ToIndex(e.objectClass));
    EXPECT_EQ(ClassFromFileCode(ToIndex(e.objectClass)), ToIndex(e.objectClass));
    // The second member of the insert result is false for a value already present, so two
    // enumerators with one number are caught here.
    EXPECT_TRUE(seen.insert(ToIndex(e.objectClass)).second);
  }
  // The values are distinct and there are kClassCount of them. With the smallest at 0 and the
  // largest at kClassCount - 1, no number in between can be missing.
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), kClassCount - 1);
  // The first code past the classes gives the invalid marker and not an index that a caller could
  // use.
  EXPECT_EQ(ClassFromFileCode(kClassCount), kClassInvalid);
}

TEST(TablesTest, ClassRowsSpotChecks) {
  const GObjClass& caption = ClassTable()[ToIndex(ObjectClass::Caption)];
  EXPECT_EQ(caption.shapeKind, 8);
  EXPECT_EQ(caption.layer, 8);
  EXPECT_EQ(caption.movesByPosition, 1);
  EXPECT_EQ(caption.textCategory, 1);
  EXPECT_EQ(caption.isPath, kIsPathNever);
  EXPECT_EQ(caption.placementKind, 0);
  EXPECT_EQ(caption.hasValueTextOps, 1);
  EXPECT_EQ(caption.classFlags, 4u);
  // The whole mask is compared, so a slot added to or dropped from a row's set fails the test, not
  // just a missing one.
  EXPECT_EQ(caption.emptySlots, uint32_t{kSlotCopyComputedState});

  const GObjClass& locus = ClassTable()[ToIndex(ObjectClass::Locus)];
  EXPECT_EQ(locus.shapeKind, 5);
  EXPECT_EQ(locus.layer, kLayerPerObject);
  EXPECT_EQ(locus.usesExtentRect, 1);
  EXPECT_EQ(locus.isPath, kIsPathRoutine);
  EXPECT_EQ(locus.emptySlots,
            uint32_t{kSlotTransferState | kSlotCreateShadowCopy | kSlotCopyComputedState |
                     kSlotApplyPointMap | kSlotHitDragHandle});

  const GObjClass& axis = ClassTable()[ToIndex(ObjectClass::Axis)];
  // 2 is the index of Straight, which makes the axis the one class that is not its own base.
  EXPECT_EQ(axis.baseClass, 2);
  EXPECT_EQ(axis.layer, 4);
  EXPECT_EQ(axis.textCategory, 5);
  EXPECT_EQ(axis.isPath, kIsPathAlways);
  EXPECT_EQ(axis.classFlags, 5u);

  const GObjClass& rule = ClassTable()[ToIndex(ObjectClass::IterationRule)];
  EXPECT_EQ(rule.layer, 0);
  EXPECT_EQ(rule.textCategory, 8);
  EXPECT_EQ(rule.classFlags, 0u);
  EXPECT_EQ(rule.emptySlots,
            uint32_t{kSlotDrawSelection | kSlotDrawScaled | kSlotResetLayout | kSlotHitTestRect |
                     kSlotTransferState | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy |
                     kSlotCopyComputedState | kSlotApplyPointMap | kSlotBuildLabelNode |
                     kSlotHitDragHandle});

  const GObjClass& picture = ClassTable()[ToIndex(ObjectClass::Picture)];
  EXPECT_EQ(picture.shapeKind, 6);
  EXPECT_EQ(picture.placementKind, 1);
  EXPECT_EQ(picture.emptySlots,
            uint32_t{kSlotResetLayout | kSlotCreateShadowCopy | kSlotCopyComputedState});

  const GObjClass& table = ClassTable()[ToIndex(ObjectClass::Table)];
  EXPECT_EQ(table.layer, 7);
  EXPECT_EQ(table.textCategory, 4);
  EXPECT_EQ(table.hasValueTextOps, 1);

  const GObjClass& tick = ClassTable()[ToIndex(ObjectClass::TickMark)];
  EXPECT_EQ(tick.layer, 6);
  EXPECT_EQ(tick.classFlags, 10u);
  EXPECT_EQ(ClassTable()[ToIndex(ObjectClass::AngleMarker)].classFlags, 2u);
  EXPECT_EQ(ClassTable()[ToIndex(ObjectClass::CoordSystem)].classFlags, 1u);

  // Value-text classes: caption, measurement, calculation, table.
  std::set<int32_t> valueClasses;
  for (const GObjClass& c : ClassTable()) {
    if (c.hasValueTextOps) valueClasses.insert(c.classId);
  }
  // Comparing complete sets catches a class that wrongly gained the flag as well as one that lost
  // it.
  EXPECT_EQ(valueClasses, (std::set<int32_t>{0, 7, 11, 17}));
  // Path classes.
  std::set<int32_t> always;
  for (const GObjClass& c : ClassTable()) {
    if (c.isPath == kIsPathAlways) always.insert(c.classId);
  }
  // These are straight, circle, polygon, axis and arc. Locus is absent because its answer depends
  // on the object and comes from a routine.
  EXPECT_EQ(always, (std::set<int32_t>{2, 3, 4, 9, 12}));
  // Every class but the axis is its own base class.
  for (const GObjClass& c : ClassTable()) {
    if (c.classId != ToIndex(ObjectClass::Axis)) {
      EXPECT_EQ(c.baseClass, c.classId);
    }
  }
}

// Uses a hidden value of 7 as a private signal between the test and this routine, so the answer
// can be switched through the object alone.
int32_t RoutineSaysPath(const Sketch&, GObj* obj) {
  return obj->hidden == 7 ? 1 : 0;
}

TEST(TablesTest, ClassIsPath) {
  // The point, circle and axis answers come from the class row, so an empty sketch and an object
  // outside any sketch are enough.
  const Sketch none(ProgramModules());
  GObj obj;
  obj.classIndex = ToIndex(ObjectClass::Point);
  EXPECT_EQ(ClassIsPath(none, &obj), 0);
  obj.classIndex = ToIndex(ObjectClass::Circle);
  EXPECT_EQ(ClassIsPath(none, &obj), 1);
  obj.classIndex = ToIndex(ObjectClass::Axis);
  EXPECT_EQ(ClassIsPath(none, &obj), 1);
  GObjClass* locus = MutableClass(ObjectClass::Locus);
  // The class table is shared by the whole program, so the slot's old value is kept and put back
  // below. Without that, later tests would find this test's routine in the Locus row.
  const auto installed = locus->IsPathRoutine;
  obj.classIndex = ToIndex(ObjectClass::Locus);
  locus->IsPathRoutine = nullptr;
  EXPECT_EQ(ClassIsPath(none, &obj), 0);  // routine not installed
  locus->IsPathRoutine = RoutineSaysPath;
  obj.hidden = 7;
  EXPECT_EQ(ClassIsPath(none, &obj), 1);
  obj.hidden = 0;
  EXPECT_EQ(ClassIsPath(none, &obj), 0);
  locus->IsPathRoutine = installed;
  // 25 lies outside the 20 classes. Such an index, like a null object, gives 0 instead of reading
  // past the table.
  obj.classIndex = 25;
  EXPECT_EQ(ClassIsPath(none, &obj), 0);
  EXPECT_EQ(ClassIsPath(none, nullptr), 0);
}

TEST(TablesTest, TransformationOfAxisIsStraight) {
  // Rows TranslateByVector..Reflect and DynamicColor create their image in the baseClass of parent
  // 0.
  for (int32_t row = 20; row <= 41; ++row) {
    EXPECT_EQ(ConstraintTable()[static_cast<size_t>(row)].classIndex, kClassOfParentBase) << row;
    EXPECT_EQ(ConstraintTable()[static_cast<size_t>(row)].genus, kGenusOfFirstParent) << row;
  }
  EXPECT_EQ(ConstraintTable()[89].classIndex, kClassOfParentBase);
  // For example, the image of an axis, class 9, takes base class 2 and becomes a plain straight
  // object. An image of a point stays a point, because its base class is its own.
  EXPECT_EQ(ClassTable()[ToIndex(ObjectClass::Axis)].baseClass, ToIndex(ObjectClass::Straight));
}

// The entries below are filled by position. Several neighbouring fields share a type, so two
// swapped numbers would still compile, and a change in field order must be made in the entries
// too.
struct RowExpect {
  int32_t row;
  const char* name;
  int32_t fileCode, classIndex, genus, dedupKind;
  uint16_t distinctRule, parentTemplate;
  // A bit mask, written in hexadecimal in the entries below, and compared as a whole rather than
  // bit by bit.
  uint32_t rowFlags;
  uint16_t transformKind, measureKind, undefinedText, incidence;
  // paramKind is compared with paramTransferKind in the table. paramBytes is nonzero just where
  // that kind is kParamsPlain, as in row 77 with 16 bytes.
  int32_t coincidenceKind, paramKind, paramBytes;
};

// Rows across the table, written out independently of the table source.
const RowExpect kRowExpects[] = {
    {0, "ConstraintFree", 0, 1, 4, 0, 0x0, 0, 0x400002, 27, 23, 0, 0x0, 4, kParamsNone, 0},
    {2, "ConstraintSegment", 2, 2, 14, 4, 0xff, 2, 0x404011, 27, 22, 6, 0x30, 0, kParamsNone, 0},
    {7, "ConstraintAngleBisector", 7, 2, 39, 1, 0x60c, 2, 0x1, 27, 22, 11, 0x20, 4, kParamsNone, 0},
    {8, "ConstraintPolygon", 8, 4, 15, 1, 0x1, 2, 0x1, 27, 22, 1, 0x70, 4, kParamsNone, 0},
    {15, "ConstraintPointOnPath", 15, 1, 10, 0, 0x0, 9, 0x40000d, 27, 22, 7, 0x1, 4, kParamsPath,
     0},
    {16, "ConstraintIterate", 76, 14, 51, 0, 0x0, 62, 0x40020, 27, 22, 1, 0x0, 4, kParamsNone, 0},
    {18, "ConstraintIteratedImage", 77, 15, 52, 1, 0x0, 26, 0x18100, 27, 22, 1, 0x0, 4, kParamsNone,
     0},
    {20, "ConstraintTranslateByVector", 16, 22, 92, 10, 0x0, 11, 0x400101, 0, 22, 1, 0x0, 4,
     kParamsNone, 0},
    {26, "ConstraintTranslateFixedDistance3PtAngle", 22, 22, 92, 2, 0xe, 11, 0x400101, 6, 22, 14,
     0x0, 4, kParamsTransform, 0},
    {28, "ConstraintTranslateFixedDistanceMarkedAngle2", 117, 22, 92, 2, 0x0, 15, 0x400141, 9, 22,
     4, 0x0, 4, kParamsTransform, 0},
    {34, "ConstraintRotate3PtAngle", 28, 22, 92, 1, 0x38, 11, 0x101, 16, 22, 14, 0x0, 4,
     kParamsNone, 0},
    {42, "ConstraintLocus", 35, 6, 93, 1, 0x0, 25, 0x0, 27, 22, 1, 0x0, 4, kParamsNone, 0},
    {49, "ConstraintMeasureMarkedAngle", 120, 7, 44, 13, 0x0, 10, 0x400001, 27, 21, 1, 0x0, 4,
     kParamsNone, 0},
    {56, "ConstraintCalculation", 48, 11, 28, 14, 0x0, 30, 0x400041, 27, 12, 1, 0x0, 4, kParamsNone,
     0},
    {62, "ConstraintUnitPointSquare", 54, 1, 35, 1, 0x0, 2, 0x8001, 25, 22, 1, 0x0, 4, kParamsPlain,
     8},
    {66, "ConstraintAxis", 58, 9, 33, 0, 0x0, 2, 0x20021, 27, 22, 1, 0x30, 4, kParamsNone, 0},
    {70, "ConstraintActionButton", 62, 10, 20, 0, 0xff, 62, 0x0, 27, 22, 0, 0x0, 4, kParamsOwn, 0},
    {72, "ConstraintRay", 64, 2, 13, 1, 0xff, 2, 0x404001, 27, 22, 6, 0x30, 1, kParamsNone, 0},
    {77, "ConstraintPlotFixedXY", 67, 1, 53, 3, 0x0, 38, 0x400009, 27, 22, 1, 0x0, 4, kParamsPlain,
     16},
    {89, "ConstraintDynamicColor", 75, 22, 92, 1, 0x0, 43, 0x400101, 26, 22, 4, 0x0, 4, kParamsOwn,
     0},
    {90, "ConstraintDerivative", 78, 11, 59, 12, 0x0, 44, 0x201, 27, 17, 1, 0x0, 4, kParamsNone, 0},
    {91, "ConstraintArcOnCircle", 79, 12, 24, 1, 0x6, 45, 0x6001, 27, 22, 10, 0x60, 3, kParamsNone,
     0},
    {97, "ConstraintPictureAtPoint", 99, 16, 91, 0, 0x0, 2, 0x9, 27, 22, 1, 0x10, 4, kParamsPlain,
     24},
    {101, "ConstraintHeightFunction", 122, 11, 60, 0, 0x0, 60, 0x400201, 27, 17, 1, 0x0, 4,
     kParamsPlain, 12},
    {104, "ConstraintPeggedText", 90, 0, 56, 0, 0x0, 52, 0x800081, 27, 22, 1, 0x10, 4, kParamsNone,
     0},
    {107, "ConstraintFirstBoundaryIntersection", 93, 1, 40, 1, 0xff, 53, 0x400009, 27, 22, 5, 0x3,
     4, kParamsNone, 0},
    {109, "ConstraintMeasurePointValue", 94, 7, 46, 13, 0x0, 54, 0x480001, 27, 20, 1, 0x0, 4,
     kParamsNone, 0},
    {111, "ConstraintPointAtFixedValue", 123, 1, 53, 3, 0x0, 9, 0x9, 27, 22, 21, 0x1, 4,
     kParamsPlain, 8},
    {114, "ConstraintTransformPoint", 101, 1, 70, 11, 0x0, 58, 0x1200000, 27, 22, 1, 0x0, 4,
     kParamsNone, 0},
    {116, "ConstraintMarkMinorAngle", 113, 18, 74, 1, 0x60c, 2, 0x404001, 27, 22, 1, 0x0, 4,
     kParamsNone, 0},
    {120, "ConstraintTickMark", 121, 19, 75, 15, 0x0, 9, 0x400001, 27, 22, 7, 0x0, 4, kParamsNone,
     0},
    {121, "ConstraintParametricPlot", 126, 6, 76, 1, 0x0, 61, 0x400001, 27, 22, 1, 0x0, 4,
     kParamsNone, 0},
    {122, "ConstraintPolarParametricPlot", 127, 6, 76, 1, 0x0, 61, 0x400001, 27, 22, 1, 0x0, 4,
     kParamsNone, 0},
};

TEST(TablesTest, ConstraintRowsSpotChecks) {
  for (const RowExpect& e : kRowExpects) {
    // Adds the row number to a failure message, since one loop checks every entry.
    SCOPED_TRACE(e.row);
    const ConstraintDesc& d = ConstraintTable()[static_cast<size_t>(e.row)];
    EXPECT_STREQ(d.name, e.name);
    EXPECT_EQ(d.fileCode, e.fileCode);
    EXPECT_EQ(d.classIndex, e.classIndex);
    EXPECT_EQ(d.genus, e.genus);
    EXPECT_EQ(d.dedupKind, e.dedupKind);
    EXPECT_EQ(d.distinctRule, e.distinctRule);
    EXPECT_EQ(d.parentTemplate, e.parentTemplate);
    EXPECT_EQ(d.rowFlags, e.rowFlags);
    EXPECT_EQ(d.transformKind, e.transformKind);
    EXPECT_EQ(d.measureKind, e.measureKind);
    EXPECT_EQ(d.undefinedText, e.undefinedText);
    EXPECT_EQ(d.incidence, e.incidence);
    EXPECT_EQ(d.coincidenceKind, e.coincidenceKind);
    EXPECT_EQ(d.paramTransferKind, e.paramKind);
    EXPECT_EQ(d.paramBytes, e.paramBytes);
  }
}

// Holds the rules that each constraint row must obey, so that a new row is checked even without an
// entry in kRowExpects. The sets gather names and codes across the loop and are judged at the end.
TEST(TablesTest, ConstraintColumnInvariants) {
  std::set<std::string> names;
  std::set<int32_t> codes;
  int32_t transferRows = 0;
  for (int32_t row = 0; row < kConstraintCount; ++row) {
    SCOPED_TRACE(row);
    const ConstraintDesc& d = ConstraintTable()[static_cast<size_t>(row)];
    // 10 is the length of the common prefix, so the rest of the name is left free.
    EXPECT_EQ(std::strncmp(d.name, "Constraint", 10), 0);
    names.insert(d.name);
    codes.insert(d.fileCode);
    EXPECT_GE(d.fileCode, 0);
    // File codes stay within 0 to 127, the range that the reverse lookup tests walk through.
    EXPECT_LT(d.fileCode, 128);
    // Besides a real class index, a row may hold the marker that takes the class from the first
    // parent's base. Code that indexes the class table with this field has to resolve the marker
    // first.
    EXPECT_TRUE(d.classIndex == kClassOfParentBase || (d.classIndex >= 0 && d.classIndex < 20));
    // Three markers stand beside the real genus numbers, and like the class marker they are not
    // valid indexes into the genus table.
    EXPECT_TRUE((d.genus >= 0 && d.genus < kGenusCount) || d.genus == kGenusAsRequested ||
                d.genus == kGenusOfFirstParent || d.genus == kGenusLocusByFirstParent);
    EXPECT_LE(d.parentTemplate, kNoTemplate);
    EXPECT_LE(d.transformKind, 27);
    EXPECT_LE(d.measureKind, 23);
    EXPECT_LE(d.coincidenceKind, 4);
    // A transformation transfer names a transformation row.
    if (d.paramTransferKind == kParamsTransform) {
      // 27 is the value of rows that are no transformation, such as ConstraintFree, so a row with
      // transform parameters must hold a lower one.
      EXPECT_NE(d.transformKind, 27);
      ++transferRows;
    }
    // Compares two truth values, so the rule works both ways: a plain transfer needs a size, and
    // any other kind must have 0.
    EXPECT_EQ(d.paramBytes != 0, d.paramTransferKind == kParamsPlain);
    // Only row Free is left out of iteration chains.
    EXPECT_EQ((d.rowFlags & kRowNotIterated) != 0, row == ToIndex(ConstraintRow::Free));
    // The point-mapping rows are TransformPicture..TransformLocus.
    EXPECT_EQ((d.rowFlags & kRowPointMapImage) != 0,
              row >= ToIndex(ConstraintRow::TransformPicture) &&
                  row <= ToIndex(ConstraintRow::TransformLocus));
    // As with the classes, the mutable lookup gives the very row in the table.
    EXPECT_EQ(MutableConstraint(row), &d);
  }
  // Sets drop duplicates, so a size equal to the row count means that no two rows share a name or,
  // below, a file code.
  EXPECT_EQ(names.size(), 123u);
  EXPECT_EQ(codes.size(), 123u);
  EXPECT_EQ(transferRows, 10);  // T1 T2 T3 T5 T6 T8 T9 T10 T15 T20
}

TEST(TablesTest, AttachedTextRows) {
  // Starts below 0 and runs beyond the last row, 122, so numbers outside the table must answer
  // false as well.
  for (int32_t row = -2; row < 130; ++row) {
    EXPECT_EQ(IsAttachedTextRow(row), row == ToIndex(ConstraintRow::HyperlinkText) ||
                                          row == ToIndex(ConstraintRow::PeggedText))
        << row;
  }
  EXPECT_STREQ(ConstraintTable()[87].name, "ConstraintHyperlinkText");
  EXPECT_STREQ(ConstraintTable()[104].name, "ConstraintPeggedText");
}

// Checks the map in both directions. The first loop proves that each row survives the trip through
// its code, the second that every other code below 128 is refused.
TEST(FileCodesTest, RowMapRoundTrips) {
  for (int32_t row = 0; row < kConstraintCount; ++row) {
    const int32_t code = FileCodeFromRow(row);
    EXPECT_EQ(code, ConstraintTable()[static_cast<size_t>(row)].fileCode);
    // This holds only while file codes are unique; with a shared code one of the two rows would
    // come back as the other.
    EXPECT_EQ(RowFromFileCode(code), row) << row;
  }
  int32_t unknown = 0;
  for (int32_t code = 0; code < 128; ++code) {
    const int32_t row = RowFromFileCode(code);
    if (row == ToIndex(ConstraintRow::Invalid)) {
      ++unknown;
      // The gap is tested by its position as well as its size, so a row that took one of these
      // codes would fail here.
      EXPECT_TRUE(code >= 103 && code <= 107) << code;
    } else {
      ASSERT_GE(row, 0);
      ASSERT_LT(row, kConstraintCount);
      EXPECT_EQ(FileCodeFromRow(row), code);
    }
  }
  // 128 codes less 123 rows leaves 5, which agrees with the codes 103 to 107.
  EXPECT_EQ(unknown, 5);
  EXPECT_EQ(FileCodeFromRow(-1), -1);
  // 123 is one past the last row. This direction reports failure with -1, unlike the lookup by
  // code, which returns the Invalid row.
  EXPECT_EQ(FileCodeFromRow(123), -1);
}

TEST(FileCodesTest, GenusMapRoundTrips) {
  for (int32_t g = 0; g < kGenusCount; ++g) {
    const int32_t code = FileCodeFromGenus(g);
    EXPECT_EQ(code, GenusTable()[static_cast<size_t>(g)].fileCode);
    EXPECT_EQ(GenusFromFileCode(code), g) << g;
  }
  // Ten codes below 100 have no genus, which leaves 90 for the 90 rows of the genus table.
  const std::set<int32_t> holes = {20, 21, 22, 24, 25, 26, 29, 30, 31, 32};
  for (int32_t code = 0; code < 100; ++code) {
    const int32_t g = GenusFromFileCode(code);
    if (holes.count(code)) {
      // A hole gives kGenusInvalid and must not fall through to a neighbouring genus.
      EXPECT_EQ(g, kGenusInvalid) << code;
    } else {
      ASSERT_GE(g, 0);
      ASSERT_LT(g, kGenusCount);
      EXPECT_EQ(FileCodeFromGenus(g), code);
    }
  }
  EXPECT_EQ(FileCodeFromGenus(-1), -1);
  EXPECT_EQ(FileCodeFromGenus(90), -1);
}

TEST(FileCodesTest, UnknownCodes) {
  // Written as plain numbers, so a shift in the enumerators is noticed even where the tests above
  // would follow it. The invalid row is 124, not 123, so a test for equality with the row count
  // would miss it.
  EXPECT_EQ(RowFromFileCode(105), 124);
  for (int32_t code = 103; code <= 107; ++code) EXPECT_EQ(RowFromFileCode(code), 124);
  EXPECT_EQ(RowFromFileCode(128), 124);
  EXPECT_EQ(RowFromFileCode(1000000), 124);
  EXPECT_EQ(RowFromFileCode(-1), 124);
  // The extremes guard the range check: a negative code must be refused before it can serve as an
  // index, even the smallest one.
  EXPECT_EQ(RowFromFileCode(INT32_MIN), 124);
  EXPECT_EQ(RowFromFileCode(127), 122);
  // Rows and codes do not run in step. Code 108, the first after the gap, belongs to row 100.
  EXPECT_EQ(RowFromFileCode(108), 100);

  // 91 is the invalid genus, again one above the count of 90.
  EXPECT_EQ(GenusFromFileCode(20), 91);
  EXPECT_EQ(GenusFromFileCode(32), 91);
  EXPECT_EQ(GenusFromFileCode(100), 91);
  EXPECT_EQ(GenusFromFileCode(-5), 91);
  EXPECT_EQ(GenusFromFileCode(23), 20);
  // The highest genus code maps to 76 and not to the last genus, 89, so the order of codes says
  // nothing about the order of genera.
  EXPECT_EQ(GenusFromFileCode(99), 76);

  // Class codes equal class indexes, so a change in the order of the classes would change the
  // meaning of stored codes.
  for (int32_t code = 0; code < 20; ++code) EXPECT_EQ(ClassFromFileCode(code), code);
  // The invalid class is 21, so code 20 must not come back as 20, although every code below it
  // maps to itself.
  EXPECT_EQ(ClassFromFileCode(20), 21);
  EXPECT_EQ(ClassFromFileCode(21), 21);
  EXPECT_EQ(ClassFromFileCode(-1), 21);
  EXPECT_EQ(ClassFromFileCode(INT32_MAX), 21);
}

}  // namespace
}  // namespace vel
