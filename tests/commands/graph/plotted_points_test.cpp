// Plotting from the Graph menu: points by coordinates (rows PlotFixedXY to PlotPolar), the
// conversions of the Plot Points dialog, points at a value on a path with
// the range rules, and parametric curves with their domain.
#include "commands/graph/plotted_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/graph/graph_commands.h"
#include "commands/string_lists.h"
#include "construction_fixture.h"
#include "constructions/locus.h"
#include "constructions/mark_slot_ops.h"
#include "coord_system_builder.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/objects/batch.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "fakes/fake_command_dialogs.h"
#include "fakes/scoped_service.h"
#include "free_objects.h"

namespace vel::testing {
namespace {

class PlotAnswerShell : public ShellServices {
 public:
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t* title) override {
    titles.emplace_back(title != nullptr ? title : u"");
    texts.emplace_back(text != nullptr ? text : u"");
    return answer;
  }
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t* caption, int32_t,
                       int32_t) override {
    titles.emplace_back(caption != nullptr ? caption : u"");
    texts.emplace_back(text != nullptr ? text : u"");
    return 0;
  }
  std::vector<std::u16string> titles;
  std::vector<std::u16string> texts;
  bool answer = true;
};

class PlotTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    InstallGraphCommands(ProgramModules());
    // The message strings are copied into the fixture's command strings, because several tests
    // compare the exact titles and texts shown; items without a text are skipped.
    for (int32_t item = 0; item < StringListLength(StringList::Message); ++item) {
      if (const char16_t* text = ListStringText(StringList::Message, item)) {
        services.command.strings.push_back({{StringList::Message, item}, text});
      }
    }
    // Typed polar angles are read in this unit. Tests that need radians set it to 0 themselves.
    sketch->defaults.angleUnit = 1;  // degrees
  }
  void TearDown() override {
    ClearSelection(*sketch);
    ConstructionFixture::TearDown();
  }

  // A snapshot by pointer of the objects now in the sketch's list, to be taken just before the
  // command under test.
  std::set<GObj*> Linked() const {
    std::set<GObj*> out;
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      out.insert(obj);
    }
    return out;
  }
  // Lists what is linked now but was not in the snapshot. The result keeps list order, so a test
  // can take the last entry as the object linked last; objects that have gone are not reported.
  std::vector<GObj*> MadeSince(const std::set<GObj*>& before) const {
    std::vector<GObj*> out;
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      if (before.count(obj) == 0) out.push_back(obj);
    }
    return out;
  }
  // Objects are selected in the order given, which matters to commands that assign roles by order,
  // such as the two functions of a parametric curve.
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  // Marks the new system, so that the commands plot in it, and keeps its parts in the system
  // member for later comparison of parents.
  GObj* MarkedSystem(int32_t form) {
    BuiltSystem b = BuildUnitPointSystem(*sketch, 300, 300, 40, 40, form);
    EXPECT_NE(SetMark(*sketch, kSlotCoordSystem, b.system, nullptr, false), 0);
    system = b;
    return b.system;
  }
  GObj* Function() {
    GObj* f = fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::Calculation),
                                      ToIndex(Genus::Function));
    EXPECT_NE(f, nullptr);
    return f;
  }
  // Gives the parents as references in their stored order, so that one comparison checks both
  // which parents there are and how they are arranged.
  std::vector<ObjRef> Parents(const GObj* obj) const {
    std::vector<ObjRef> out;
    for (int32_t i = 0; i < ParentCount(*sketch, obj); ++i)
      out.push_back(ParentAt(*sketch, obj, i)->self);
    return out;
  }

  // The value dialog closed with OK on the record the command proposed.
  void AcceptValueDialog() {
    // The record is left untouched, so the path and value proposed by the command are the ones
    // that get plotted.
    dialogs.plotValue = [](Sketch&, PlotValueRecord*) { return 1; };
  }

  BuiltSystem system;
  // The shell and the dialogs are declared before the scoped services that point to them. Members
  // are destroyed in reverse order, so each object outlives its service entry.
  PlotAnswerShell shell;
  fakes::ScopedService<ShellServices> shellService{&shell};
  fakes::FakeCommandDialogs dialogs;
  fakes::ScopedService<CommandDialogs> dialogsService{&dialogs};
};

TEST_F(PlotTest, WithoutADialogNothingIsPlotted) {
  MarkedSystem(kGridSquare);
  // With a marked system and a selected path both commands have what they need, so the absent
  // dialog handlers are the only thing that stops them.
  Select({Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)})});
  const std::set<GObj*> before = Linked();
  CmdPlotPoints(sketch, std::numeric_limits<int32_t>::min());
  CmdPlotValue(sketch, 0);
  EXPECT_TRUE(MadeSince(before).empty());
}

TEST_F(PlotTest, PlotPointsTakesItsDefaultsAndIgnoresOnlyTheMenuBits) {
  MarkedSystem(kGridSquare);
  dialogs.plotPoint = [](Sketch&, PlotPointRecord*) { return 1; };
  const std::set<GObj*> before = Linked();
  CmdPlotPoints(sketch, 1);  // a low bit: nothing
  // Bit 29 stops the command just as a low bit does; bit 31 below is the one that is let through.
  CmdPlotPoints(sketch, 1 << 29);
  EXPECT_TRUE(MadeSince(before).empty());
  CmdPlotPoints(sketch,
                std::numeric_limits<int32_t>::min());  // bit 31 alone, as the menu passes it
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->row, ToIndex(ConstraintRow::PlotFixedXY));
  // The handler accepts the proposed coordinates, 1 and 1: 300 + 40 gives x 340 and 300 - 40 gives
  // y 260.
  EXPECT_DOUBLE_EQ(Pos(made[0]).x, 340.0);
  EXPECT_DOUBLE_EQ(Pos(made[0]).y, 260.0);
  EXPECT_TRUE(IsSelected(made[0]));
  EXPECT_EQ(sketch->undoCurrent->GenusSelector(),
            UndoTextCode(ToIndex(Genus::PlottedPoint), false));
  // A single undo step takes the point out of the list again.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(made[0]));
}

TEST_F(PlotTest, APolarSystemPlotsAtFortyFiveDegreesOrAQuarterPi) {
  MarkedSystem(kGridPolar);
  std::vector<PlotPointRecord> seen;
  // The handler captures nothing, so it reaches the test's vector and hands back the sketch
  // through static pointers. They must be set before the command runs.
  static std::vector<PlotPointRecord>* record = nullptr;
  static Sketch* openedOn = nullptr;
  record = &seen;
  dialogs.plotPoint = [](Sketch& on, PlotPointRecord* r) {
    openedOn = &on;
    // The record is copied before the handler returns, so the checks see the proposal itself.
    record->push_back(*r);
    return 1;
  };
  // Degrees come first and radians second, which fixes the order of the records in seen.
  for (int32_t unit : {1, 0}) {
    sketch->defaults.angleUnit = unit;
    const std::set<GObj*> before = Linked();
    CmdPlotPoints(sketch, 0);
    const std::vector<GObj*> made = MadeSince(before);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->row, ToIndex(ConstraintRow::PlotFixedPolar));
    // Both units describe radius 1 at an eighth of a turn: the offset is 40 times 0.7071, or about
    // 28.28, giving roughly 328.28 and 271.72.
    EXPECT_NEAR(Pos(made[0]).x, 300.0 + 40.0 * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(Pos(made[0]).y, 300.0 - 40.0 * std::sqrt(0.5), 1e-9);
    // The same point again would be the same construction.
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(openedOn, sketch) << "the dialog opens on the command's sketch";
  EXPECT_EQ(seen[0].mode, kPlotPolar);
  EXPECT_EQ(seen[0].secondValue, 45.0);
  // The radian default is this rounded constant and not the full quarter of pi, so it can be
  // compared exactly, while the positions above need a tolerance.
  EXPECT_EQ(seen[1].secondValue, 0.78539816339745);
}

TEST_F(PlotTest, CancelledDialogsPlotNothing) {
  MarkedSystem(kGridSquare);
  Select({Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)})});
  // Both commands could plot here, as a system is marked and a path is selected; the answer 2 is
  // what stops them.
  dialogs.plotPoint = [](Sketch&, PlotPointRecord*) { return 2; };
  dialogs.plotValue = [](Sketch&, PlotValueRecord*) { return 2; };
  const std::set<GObj*> before = Linked();
  CmdPlotPoints(sketch, 0);
  CmdPlotValue(sketch, 0);
  EXPECT_TRUE(MadeSince(before).empty());
}

// The row follows the mode and which coordinates are measured; typed
// coordinates go into the parameter block in order.
TEST_F(PlotTest, PlottedPointRowsFollowModeAndMeasuredCoordinates) {
  struct Case {
    int32_t mode;
    bool firstMeasured;
    bool secondMeasured;
    int32_t row;
  };
  MarkedSystem(kGridSquare);
  // In radians the typed 3.0 and the measured 3.0 mean the same angle, so one expected position
  // serves all the polar forms.
  sketch->defaults.angleUnit = 0;
  GObj* a = Value(2.0);
  GObj* b = Value(3.0);
  // The row is 77, plus 4 for polar, plus 2 when the first coordinate is measured, plus 1 when the
  // second is. Polar with both measured gives 77 + 4 + 2 + 1 = 84.
  const Case cases[] = {
      {kPlotRectangular, false, false, 77}, {kPlotRectangular, false, true, 78},
      {kPlotRectangular, true, false, 79},  {kPlotRectangular, true, true, 80},
      {kPlotPolar, false, false, 81},       {kPlotPolar, false, true, 82},
      {kPlotPolar, true, false, 83},        {kPlotPolar, true, true, 84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    PlotPointRecord record;
    record.mode = c.mode;
    record.firstValue = 2.0;
    record.secondValue = 3.0;
    // The typed numbers stay in the record even when an object is set; the object takes
    // precedence, as the rows and parents show.
    if (c.firstMeasured) record.firstObject = a->self;
    if (c.secondMeasured) record.secondObject = b->self;
    GObj* point = CreatePlottedPoint(*sketch, &record);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->row, c.row);
    std::vector<ObjRef> parents;
    if (c.firstMeasured) parents.push_back(a->self);
    if (c.secondMeasured) parents.push_back(b->self);
    // Measured coordinates come first, in coordinate order, and the coordinate system is the last
    // parent in every form.
    parents.push_back(system.system->self);
    EXPECT_EQ(Parents(point), parents);
    uint32_t words = 0;
    sketch->heap.GetBlockData(point->params, &words);
    // One typed coordinate takes the same 4 words as two; the block is empty only when both
    // coordinates are measured.
    EXPECT_EQ(words, c.firstMeasured && c.secondMeasured ? 0u : 4u);
    // Every form lands on the same coordinates (radians for polar).
    ASSERT_NE(point->defined, 0);
    // For polar, radius 2 at 3 radians is about (-1.98, 0.28), which lands near 220.8 and 288.7.
    const double x = c.mode == kPlotPolar ? 2.0 * std::cos(3.0) : 2.0;
    const double y = c.mode == kPlotPolar ? 2.0 * std::sin(3.0) : 3.0;
    EXPECT_NEAR(Pos(point).x, 300.0 + 40.0 * x, 1e-9);
    EXPECT_NEAR(Pos(point).y, 300.0 - 40.0 * y, 1e-9);
    // The system was there: the point's batch is the only step.
    EXPECT_EQ(sketch->undoCurrent->GenusSelector(),
              UndoTextCode(ToIndex(Genus::PlottedPoint), false));
  }
}

TEST_F(PlotTest, ATypedPolarAngleInDegreesIsStoredInRadians) {
  MarkedSystem(kGridPolar);
  PlotPointRecord record;
  record.mode = kPlotPolar;
  record.firstValue = 2.0;
  record.secondValue = 90.0;
  GObj* point = CreatePlottedPoint(*sketch, &record);
  ASSERT_NE(point, nullptr);
  // Radius 2 at 90 degrees is straight up, from 300 to 220, with x unchanged. Were 90 taken as
  // radians, x would come out near 264.
  EXPECT_NEAR(Pos(point).x, 300.0, 1e-9);
  EXPECT_NEAR(Pos(point).y, 300.0 - 80.0, 1e-9);
}

TEST_F(PlotTest, SwitchingModesConvertsOnlyTypedCoordinates) {
  PlotPointRecord record;
  record.firstValue = 3.0;
  record.secondValue = 4.0;
  // The conversion runs when mode differs from previousMode, which is then brought up to date. The
  // typed pair (3, 4) becomes radius 5 at 53.13 degrees, in the sketch's angle unit.
  record.mode = kPlotPolar;
  EXPECT_NE(PlotPointFieldsChanged(*sketch, &record), 0);
  EXPECT_DOUBLE_EQ(record.firstValue, 5.0);
  EXPECT_NEAR(record.secondValue, 53.13010235415598, 1e-9);
  EXPECT_EQ(record.previousMode, kPlotPolar);
  // Going back restores the pair only within a tolerance, since it has passed through a root and
  // an angle.
  record.mode = kPlotRectangular;
  PlotPointFieldsChanged(*sketch, &record);
  EXPECT_NEAR(record.firstValue, 3.0, 1e-12);
  EXPECT_NEAR(record.secondValue, 4.0, 1e-12);
  EXPECT_EQ(PlotPointFieldsChanged(*sketch, &record), 0);  // nothing changed

  // Quadrants: x < 0 adds pi, y < 0 alone 2 pi; x = 0 points up or down.
  struct Case {
    double x;
    double y;
    double degrees;
  };
  // For (-1, 1) the arctangent is -45 and adding 180 gives 135; for (1, -1) it is -45 again and
  // adding 360 gives 315. The point straight down stays at -90 and gets no full turn added.
  for (const Case& c : {Case{-1, 1, 135}, Case{1, -1, 315}, Case{0, 2, 90}, Case{0, -2, -90}}) {
    record.firstValue = c.x;
    record.secondValue = c.y;
    record.mode = kPlotPolar;
    PlotPointFieldsChanged(*sketch, &record);
    EXPECT_NEAR(record.secondValue, c.degrees, 1e-9) << c.x << "," << c.y;
    // Switching back brings previousMode to rectangular, so the next case is converted again
    // instead of counting as unchanged.
    record.mode = kPlotRectangular;
    PlotPointFieldsChanged(*sketch, &record);
  }

  // A measured x stays measured; only the typed y is converted, from its value.
  GObj* measured = Value(3.0);
  record = PlotPointRecord{};
  record.firstObject = measured->self;
  // This number must be ignored, because the object supplies x. With x = 3 the angle is 53.13
  // degrees; with 99 it would be about 2.3.
  record.firstValue = 99.0;
  record.secondValue = 4.0;
  record.mode = kPlotPolar;
  PlotPointFieldsChanged(*sketch, &record);
  EXPECT_EQ(record.firstObject, measured->self);
  EXPECT_EQ(record.firstValue, 99.0);
  EXPECT_NEAR(record.secondValue, 53.13010235415598, 1e-9);
}

TEST_F(PlotTest, ThePlotButtonPlotsAndEmptiesTheChoices) {
  MarkedSystem(kGridSquare);
  GObj* measured = Value(1.0);
  PlotPointRecord record;
  record.firstObject = measured->self;
  record.secondValue = 2.0;
  // The flag stands for a press of the Plot button. The field handler makes the point itself, then
  // clears the flag and the chosen object, so a later call does not plot again.
  record.plotNow = 1;
  const std::set<GObj*> before = Linked();
  EXPECT_NE(PlotPointFieldsChanged(*sketch, &record), 0);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->row, ToIndex(ConstraintRow::PlotValueXFixedY));
  EXPECT_EQ(record.plotNow, 0);
  EXPECT_EQ(record.firstObject, kNoObject);
  // Only value objects fill the fields, and not twice the same.
  EXPECT_TRUE(PlotPointPickTest(measured, kPlotFirstField, record));
  // Accepting a pick returns the next field, so picking can move on from the first coordinate to
  // the second.
  EXPECT_EQ(PlotPointPickAccept(measured, kPlotFirstField, &record), kPlotFirstField + 1);
  EXPECT_FALSE(PlotPointPickTest(measured, kPlotFirstField, record));
  // The check for repeats is made per field: the value that already fills the first field may
  // still be picked for the second.
  EXPECT_TRUE(PlotPointPickTest(measured, kPlotSecondField, record));
  // The plotted point is no value object, so it is refused although the second field is empty.
  EXPECT_FALSE(PlotPointPickTest(made[0], kPlotSecondField, record));
}

TEST_F(PlotTest, IsInPlotDomainChecksBoundedRanges) {
  GObj* segment = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)});
  GObj* ray = Build(ConstraintRow::Ray, {Pt(0, 50), Pt(100, 50)});
  GObj* line = Build(ConstraintRow::Line, {Pt(0, 80), Pt(100, 80)});
  GObj* inside = Value(0.25);
  GObj* outside = Value(2.0);
  // An infinite number serves here as a measurement that has no usable value.
  GObj* nothing = Value(std::numeric_limits<double>::infinity());
  struct Case {
    const char* name;
    double value;
    GObj* path;
    // When a value object is given it replaces the plain number: 5.0 with a measured 0.25 is
    // inside the segment, and 0.5 with a measured 2.0 is outside.
    GObj* valueObject;
    bool in;
  };
  // Both ends of a segment, 0 and 1, belong to its range; a ray is limited only below 0 and a line
  // not at all. Comparisons with a NaN are false, so it needs to be refused even on the unbounded
  // line.
  const Case cases[] = {
      {"segment start", 0.0, segment, nullptr, true},
      {"segment end", 1.0, segment, nullptr, true},
      {"beyond the segment", 1.5, segment, nullptr, false},
      {"before the segment", -0.1, segment, nullptr, false},
      {"measured inside", 5.0, segment, inside, true},
      {"measured outside", 0.5, segment, outside, false},
      {"measured without a value", 0.5, segment, nothing, false},
      {"far along a ray", 1e9, ray, nullptr, true},
      {"behind a ray", -1.0, ray, nullptr, false},
      {"anywhere on a line", -1e6, line, nullptr, true},
      {"not a number", std::nan(""), line, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInPlotDomain(*sketch, c.value, c.path, c.valueObject), c.in) << c.name;
  }
}

TEST_F(PlotTest, TheValueDialogEnablesPlotByRange) {
  GObj* segment = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)});
  GObj* ray = Build(ConstraintRow::Ray, {Pt(0, 50), Pt(100, 50)});
  GObj* outside = Value(2.0);
  PlotValueRecord record;
  // A new record names no path, so there is no range to test and Plot stays disabled.
  PlotValueFieldsChanged(*sketch, &record);
  EXPECT_EQ(record.plotState, kPlotButtonDisabled);  // no path
  record.path = segment->self;
  record.value = 3.0;
  // A nonzero result reports that the record changed. The typed 3.0 lies beyond the segment's
  // range of 0 to 1, and a typed number outside the range disables Plot.
  EXPECT_NE(PlotValueFieldsChanged(*sketch, &record), 0);
  EXPECT_EQ(record.rangeState, kPlotRangeOutside);
  EXPECT_EQ(record.plotState, kPlotButtonDisabled);
  EXPECT_DOUBLE_EQ(record.rangeMin, 0.0);
  EXPECT_DOUBLE_EQ(record.rangeMax, 1.0);
  EXPECT_EQ(PlotValueFieldsChanged(*sketch, &record), 0);  // unchanged
  // A measurement may lie outside now: Plot stays enabled.
  EXPECT_EQ(PlotValuePickAccept(*sketch, outside, &record), kPlotValueField + 1);
  EXPECT_EQ(record.rangeState, kPlotRangeOutside);
  EXPECT_EQ(record.plotState, kPlotButtonEnabled);
  // A ray is bounded below only.
  EXPECT_EQ(PlotValuePickAccept(*sketch, ray, &record), kPlotPathField + 1);
  EXPECT_EQ(record.rangeOpenAbove, 1);
  // The measured 2.0 that was outside the segment is inside the ray, so changing the path alone
  // recomputes the state.
  EXPECT_EQ(record.rangeState, kPlotRangeInside);
  // The ray is already the record's path, so it cannot be picked a second time.
  EXPECT_FALSE(PlotValuePickTest(ray, record));
}

TEST_F(PlotTest, AMeasuredValueOutsideThePathAsksFirst) {
  AcceptValueDialog();
  GObj* segment = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)});
  GObj* value = Value(2.0);
  Select({value, segment});
  const std::set<GObj*> before = Linked();
  // Kept to show that a refusal leaves the undo history alone and that acceptance adds exactly one
  // record after this one.
  UndoRecord* previous = sketch->undoCurrent;
  // The measured 2.0 is outside the segment's 0 to 1, so the dialog's OK is followed by a
  // question, and the answer no must leave the sketch as it was.
  shell.answer = false;
  CmdPlotValue(sketch, 0);
  ASSERT_EQ(shell.titles.size(), 1u);
  EXPECT_EQ(shell.titles[0], u"绘制给定数值的点");
  EXPECT_EQ(shell.texts[0],
            u"这是超出当前的路径所要求的参数范围。\n\n"
            u"不管后来数值如何变化，无论如何您都要作出它的图像?");
  EXPECT_TRUE(MadeSince(before).empty());
  EXPECT_EQ(sketch->undoCurrent, previous);

  shell.answer = true;
  CmdPlotValue(sketch, 0);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->row, ToIndex(ConstraintRow::PointAtValue));
  // The measurement is the first parent and the path the second, so the point can follow the value
  // as it changes.
  EXPECT_EQ(Parents(made[0]), (std::vector<ObjRef>{value->self, segment->self}));
  EXPECT_EQ(sketch->undoCurrent->prev, previous);
  EXPECT_EQ(sketch->undoCurrent->GenusSelector(),
            UndoTextCode(ToIndex(Genus::PlottedPoint), false));
}

TEST_F(PlotTest, ATypedValueOnASelectedPathIsAFixedValuePoint) {
  AcceptValueDialog();
  GObj* segment = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)});
  Select({segment});
  const std::set<GObj*> before = Linked();
  // Only the path is selected, so the number comes from the dialog's proposal, 0.5, and is stored
  // as a fixed value.
  CmdPlotValue(sketch, 0);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->row, ToIndex(ConstraintRow::PointAtFixedValue));
  EXPECT_TRUE(IsSelected(made[0]));
  ASSERT_NE(made[0]->defined, 0);
  // 0.5 along a segment from 0 to 100 is x = 50. That is inside the range, so no question is
  // asked.
  EXPECT_DOUBLE_EQ(Pos(made[0]).x, 50.0);
  EXPECT_TRUE(shell.titles.empty());
}

TEST_F(PlotTest, WithoutAnAxisOrPathThePlotOffersNewAxes) {
  AcceptValueDialog();
  const std::set<GObj*> before = Linked();
  shell.answer = false;
  CmdPlotValue(sketch, 0);
  ASSERT_EQ(shell.titles.size(), 1u);
  EXPECT_EQ(shell.titles[0], u"缺少轴");
  // Only the opening six characters are compared, so the rest of the text may differ without
  // failing this check.
  EXPECT_EQ(shell.texts[0].substr(0, 6), u"这命令是赋给");
  EXPECT_TRUE(MadeSince(before).empty());

  shell.answer = true;
  CmdPlotValue(sketch, 0);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 7u);  // the system's six objects and the point
  GObj* point = made.back();
  EXPECT_EQ(point->row, ToIndex(ConstraintRow::PointAtFixedValue));
  // This local hides the fixture member of the same name: it is the system the command has just
  // created and marked, not one built by MarkedSystem.
  GObj* system = MarkedSlotObject(*sketch, kSlotCoordSystem);
  ASSERT_TRUE(IsCoordSystem(system));
  EXPECT_EQ(ParentAt(*sketch, point, 0), ParentAt(*sketch, system, 0));
  // The point lies on the new system's x axis at the proposed value 0.5, half a unit to the right
  // of the origin.
  EXPECT_DOUBLE_EQ(Pos(point).x,
                   AsCoordSystem(system)->origin.x + 0.5 * AsCoordSystem(system)->unitX);

  // Now the marked system's x axis is the path: no question.
  CmdPlotValue(sketch, 0);
  // The two questions are the refused and the accepted one; the third run adds none.
  EXPECT_EQ(shell.titles.size(), 2u);
}

TEST_F(PlotTest, AVisiblePathIsLeftForTheDialogToPick) {
  Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)});
  // Static because the handler captures nothing and must still pass the record out to the checks.
  static PlotValueRecord seen;
  dialogs.plotValue = [](Sketch&, PlotValueRecord* r) {
    seen = *r;
    return 2;
  };
  CmdPlotValue(sketch, 0);
  EXPECT_TRUE(shell.titles.empty());
  // Nothing is selected, so no path is proposed. The visible segment can still be picked, which is
  // why no new axes are offered.
  EXPECT_EQ(seen.path, kNoObject);
  EXPECT_EQ(seen.value, 0.5);
}

TEST_F(PlotTest, AParametricCurveNeedsFunctionsAndAProperDomain) {
  // The curve command is reached through the action table, so this also checks that installing the
  // graph commands registers it.
  CommandActionFn curve = GetCommandAction(CommandAction::PlotParametricCurve);
  ASSERT_NE(curve, nullptr);
  curve(sketch, 0);
  ASSERT_EQ(shell.titles.size(), 1u);
  EXPECT_EQ(shell.titles[0], u"缺少函数");

  GObj* f = Function();
  GObj* g = Function();
  Select({g, f});  // g first: it is the x function
  static PlotCurveRecord offered;
  static double low = 0.0;
  static double high = 0.0;
  dialogs.plotCurve = [](Sketch&, PlotCurveRecord* r) {
    // The offer is saved before the bounds are overwritten; otherwise the checks below would see
    // the test's own numbers.
    offered = *r;
    r->domainMin = low;
    r->domainMax = high;
    return 1;
  };
  MarkedSystem(kGridPolar);
  const std::set<GObj*> before = Linked();
  // Equal bounds leave no interval to draw over, so OK makes nothing. The functions stay selected
  // and the next run can use them.
  low = high = 2.0;
  curve(sketch, 0);
  EXPECT_TRUE(MadeSince(before).empty());
  EXPECT_EQ(offered.first, g->self);
  EXPECT_EQ(offered.second, f->self);
  // The polar form is proposed because the marked system is polar.
  EXPECT_EQ(offered.polar, 1);
  EXPECT_EQ(offered.domainMin, 0.0);
  EXPECT_EQ(offered.domainMax, 1.0);

  // The bounds are given in reverse; the command orders them, so the curve and the remembered
  // domain both run from -1 to 5.
  low = 5.0;
  high = -1.0;
  curve(sketch, 0);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->row, ToIndex(ConstraintRow::PolarParametricPlot));
  EXPECT_EQ(Parents(made[0]), (std::vector<ObjRef>{g->self, f->self, system.system->self}));
  EXPECT_EQ(AsLocus(made[0])->domainMin, -1.0);
  EXPECT_EQ(AsLocus(made[0])->domainMax, 5.0);
  // The curve heads the selection and has no successor, so it has replaced the two functions as
  // the only selected object.
  EXPECT_EQ(sketch->selectionHead, made[0]->self);
  EXPECT_EQ(made[0]->nextSelected, kNoObject);
  // The ordered domain is offered next time.
  double a = 0.0;
  double b = 0.0;
  RememberedCurveDomain(&a, &b);
  EXPECT_EQ(a, -1.0);
  EXPECT_EQ(b, 5.0);
}

}  // namespace
}  // namespace vel::testing
