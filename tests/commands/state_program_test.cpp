// State programs of the command table evaluated against real selections,
// the comparison codes and opcodes on hand-built summaries, and malformed
// programs.
#include "commands/state_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "commands/census_host.h"
#include "commands/command_host.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/selection_census.h"
#include "commands/state_predicates.h"
#include "construction_fixture.h"
#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/selection.h"

namespace vel::testing {
namespace {

// The records the tests below exercise.
enum Record : int32_t {
  // The values are row numbers in the command table: the same number goes to CommandStateProgram,
  // GetCommandRecord and AddCommandRow. Renumbering the table means renumbering here, and also the
  // bare records 8 and 21 used further down.
  kPointOnObject = 0,
  kMidpoint = 1,
  kIntersection = 2,
  kSegmentCmd = 3,
  kParallel = 4,
  kPerpendicular = 5,
  kAngleBisector = 6,
  kCircleByCenter = 7,
  kInterior = 9,
  kTranslate = 10,
  kMarkGeneric = 14,
  kHideObjects = 22,
  kAnimate = 28,
  kLength = 34,
  kDistance = 35,
  kCircumference = 37,
  kRadius = 43,
  kRatio = 44,
  kCalculate = 45,
  kMarkRatio = 77,
  kMarkVector = 79,
  kDotted = 87,
  kDashed = 88,
  kSolid = 89,
  kThin = 91,
  kMotionController = 105,
  kArcOnCircle = 115,
  kArcThrough3 = 116,
};

// One row of Check. The text and kind are compared in either state, but the action and argument
// only when the command is enabled, so what a disabled row gives for those two is filler.
struct Expect {
  int32_t record;
  uint16_t text;
  bool enabled;
  uint16_t kind;
  CommandAction action;
  int32_t argument;
};
using A = CommandAction;

std::string Describe(const Expect& e) {
  return "record " + std::to_string(e.record);
}

class StateProgramTest : public ConstructionFixture {
 protected:
  // The alternate mode is set without naming a sketch, so it would carry over from one test to the
  // next. It is put back to 0 on both sides of each test.
  void SetUp() override {
    ConstructionFixture::SetUp();
    SetCommandAlternateMode(0);
  }
  void TearDown() override {
    SetCommandAlternateMode(0);
    ClearSelection(*sketch);
    ConstructionFixture::TearDown();
  }

  GObj* Seg(double x0, double y0, double x1, double y1) { return Seg(*sketch, x0, y0, x1, y1); }
  // The same in another sketch.
  static GObj* Seg(Sketch& in, double x0, double y0, double x1, double y1) {
    // The two endpoints are new points on every call and are not selected along with the segment.
    // Two segments made here therefore never share an endpoint object, even at equal coordinates.
    return Build(in, ConstraintRow::Segment, {Pt(in, x0, y0), Pt(in, x1, y1)});
  }
  GObj* Circ(double cx, double cy, double r) {
    // The second point lies r to the right of the centre, which fixes the radius: Circ(100, 200,
    // 50) passes through (150, 200).
    return Build(ConstraintRow::CircleCenterPoint, {Pt(cx, cy), Pt(cx + r, cy)});
  }
  // Selects in the given order (the list ends up newest first).
  void Select(std::initializer_list<GObj*> objects) {
    // The summary has to be made last. Run hands CurrentCensus() to the evaluator, so without the
    // update a check would judge the previous selection.
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
    UpdateSelectionSummary(sketch);
  }

  // Evaluates the record's stored program against the current summary. The return value says
  // whether the command is enabled; the text, kind, action and argument come back through state.
  int32_t Run(int32_t record, CommandState* state) {
    return EvalStateProgram(sketch, CommandStateProgram(record), -1, record, CurrentCensus(),
                            state);
  }

  void Check(std::initializer_list<Expect> cases) {
    for (const Expect& e : cases) {
      // A fresh state for every row keeps values written for one record from satisfying the check
      // of the next.
      CommandState state;
      const int32_t enabled = Run(e.record, &state);
      EXPECT_EQ(enabled != 0, e.enabled) << Describe(e);
      EXPECT_EQ(state.text, e.text) << Describe(e);
      EXPECT_EQ(state.kind, e.kind) << Describe(e);
      if (e.enabled) {
        EXPECT_EQ(state.action, e.action) << Describe(e);
        EXPECT_EQ(state.argument, e.argument) << Describe(e);
      }
    }
  }
};

TEST_F(StateProgramTest, OneSegment) {
  // With one segment, Midpoint takes text 4 and recipe 10, while Ratio finds no clause that fits
  // and falls back to its disabled form, which keeps text 107.
  Select({Seg(0, 0, 100, 0)});
  Check({{kMidpoint, 4, true, 0, A::ConstructByRecipe, 10},
         {kLength, 88, true, 0, A::ConstructByRecipe, 44},
         {kPointOnObject, 23, true, 1, A::PointOnObject, 0},
         {kRatio, 107, false, 0, A::ConstructByRecipe, 0},
         {kHideObjects, 65, true, 1, A::HideObjects, 0},
         {kTranslate, 29, true, 0, A::Transform, 0}});
}

TEST_F(StateProgramTest, TwoSegments) {
  // A second segment moves Midpoint from text 4 to text 5 with the same recipe, and turns Ratio
  // on. The generic mark command resolves to the same action and argument as Mark Ratio, so the
  // two must stay in step for this selection.
  Select({Seg(0, 0, 100, 0), Seg(0, 50, 100, 50)});
  Check({{kMidpoint, 5, true, 0, A::ConstructByRecipe, 10},
         {kRatio, 107, true, 0, A::ConstructByRecipe, 88},
         {kMarkGeneric, 35, true, 0, A::Mark, 16},
         {kMarkRatio, 35, true, 0, A::Mark, 16},
         {kIntersection, 19, false, 0, A::ConstructByRecipe, 0}});  // parallel: no crossing
}

TEST_F(StateProgramTest, CrossingStraightsAndRoundObjects) {
  // The diagonals meet at (50, 50), inside both segments. Two straight objects get a recipe,
  // number 39, whereas a straight and a circle below go through the Intersect action.
  Select({Seg(0, 0, 100, 100), Seg(0, 100, 100, 0)});
  Check({{kIntersection, 19, true, 0, A::ConstructByRecipe, 39}});
  // A segment through a circle crosses it twice.
  Select({Seg(-100, 200, 300, 200), Circ(100, 200, 50)});
  // The line y = 200 runs through the centre (100, 200) with radius 50, so it meets the circle at
  // x = 50 and x = 150. Both lie within -100 to 300, which gives text 20. Starting the segment at
  // x = 100 instead leaves only x = 150, hence text 19 below.
  Check({{kIntersection, 20, true, 0, A::Intersect, 0}});
  // A segment that ends inside the circle crosses it once.
  Select({Seg(100, 200, 300, 200), Circ(100, 200, 50)});
  Check({{kIntersection, 19, true, 0, A::Intersect, 0}});
}

TEST_F(StateProgramTest, SegmentAndPoint) {
  // Midpoint goes off although a segment is selected, because the extra point no longer fits its
  // clauses. Distance uses recipe 47 for this pair and 102 for two points: the program picks the
  // recipe from the mix of objects, not from the command alone.
  Select({Seg(0, 0, 100, 0), Pt(50, 50)});
  Check({{kMidpoint, 4, false, 0, A::ConstructByRecipe, 0},
         {kParallel, 2, true, 0, A::ConstructByRecipe, 25},
         {kPerpendicular, 0, true, 0, A::ConstructByRecipe, 0},
         {kDistance, 90, true, 0, A::ConstructByRecipe, 47},
         {kTranslate, 29, true, 0, A::Transform, 0}});
}

TEST_F(StateProgramTest, ThreePoints) {
  // Three points on one line have no arc through them, but they do define a ratio, so the arc is
  // off and Ratio is on. Lifting the middle point to (50, 40) swaps the two, and the generic mark
  // command follows from argument 19 to argument 6.
  Select({Pt(0, 0), Pt(50, 0), Pt(100, 0)});
  Check({{kArcThrough3, 221, false, 0, A::ConstructByRecipe, 0},
         {kRatio, 107, true, 0, A::ConstructByRecipe, 88},
         {kMarkRatio, 36, true, 0, A::Mark, 19},
         {kMarkGeneric, 36, true, 0, A::Mark, 19},
         {kSegmentCmd, 12, true, 0, A::ConnectPoints, 2}});
  Select({Pt(0, 0), Pt(50, 40), Pt(100, 0)});
  Check({{kArcThrough3, 221, true, 0, A::ConstructByRecipe, 128},
         {kRatio, 107, false, 0, A::ConstructByRecipe, 0},
         {kMarkGeneric, 38, true, 0, A::Mark, 6},
         {kAngleBisector, 10, true, 0, A::ConstructByRecipe, 35}});
}

TEST_F(StateProgramTest, TwoPoints) {
  // The points are 50 apart, so they are distinct and every two-point command is available. The
  // coincident pair below has the same counts, which shows that the programs also test positions
  // and not just how many points there are.
  Select({Pt(0, 0), Pt(30, 40)});
  Check({{kSegmentCmd, 11, true, 0, A::ConnectPoints, 2},
         {kCircleByCenter, 6, true, 0, A::ConstructByRecipe, 13},
         {kDistance, 90, true, 0, A::ConstructByRecipe, 102},
         {kMarkVector, 40, true, 0, A::Mark, 3},
         {kTranslate, 29, true, 0, A::Transform, 0}});
  // Coincident points leave the two-point constructions off.
  Select({Pt(10, 10), Pt(10, 10)});
  Check({{kSegmentCmd, 11, false, 0, A::ConstructByRecipe, 0},
         {kCircleByCenter, 6, false, 0, A::ConstructByRecipe, 0}});
}

TEST_F(StateProgramTest, CircleAndPoints) {
  // Centre (100, 100) and radius 50 decide the rows below: (150, 100) and (100, 150) are exactly
  // 50 away and lie on the circle, (100, 170) is 70 away and does not.
  GObj* circle = Circ(100, 100, 50);
  Select({circle});
  Check({{kCircumference, 94, true, 0, A::ConstructByRecipe, 60},
         {kInterior, 15, true, 0, A::ConstructByRecipe, 41},
         {kRadius, 105, true, 0, A::ConstructByRecipe, 85},
         {kPointOnObject, 23, true, 1, A::PointOnObject, 0}});
  Select({circle, Pt(300, 300)});
  Check({{kCircumference, 94, false, 0, A::ConstructByRecipe, 0},
         {kIntersection, 19, false, 0, A::ConstructByRecipe, 0},
         {kArcOnCircle, 220, false, 0, A::ConstructByRecipe, 0}});
  // The selected points are not the ones the circle was built from. The arc is offered because of
  // where they lie, so the test does not depend on a construction link between point and circle.
  Select({circle, Pt(150, 100), Pt(100, 150)});
  Check({{kArcOnCircle, 220, true, 0, A::ConstructByRecipe, 122}});
  Select({circle, Pt(150, 100), Pt(100, 170)});  // the second point is off the circle
  Check({{kArcOnCircle, 220, false, 0, A::ConstructByRecipe, 0}});
}

TEST_F(StateProgramTest, NothingSelected) {
  // Hide Objects uses text 64 here and 65 when one segment is selected. Calculate stays enabled on
  // an empty selection as long as there is a sketch; the next test takes the sketch away.
  Select({});
  // Calculate offers itself in the background menu: bit 15 moves to bit 31.
  Check({{kMidpoint, 4, false, 0, A::ConstructByRecipe, 0},
         {kHideObjects, 64, false, 0, A::ConstructByRecipe, 0},
         {kCalculate, 108, true, 0, A::Calculate, static_cast<int32_t>(0x80000000u)},
         {kMotionController, 203, true, 0, A::ShowMotionController, 1}});
}

TEST_F(StateProgramTest, NoSketch) {
  Pt(0, 0);
  // The fixture's sketch still exists and Run still passes it to the evaluator. Only the summary
  // says that there is no sketch, and that alone is enough to send the programs to their
  // fallbacks.
  UpdateSelectionSummary(nullptr);
  EXPECT_TRUE(CurrentCensus().noSketch);
  // Every fallback is disabled, except the motion controller's.
  Check({{kCalculate, 108, false, 0, A::ConstructByRecipe, 0},
         {kMidpoint, 4, false, 0, A::ConstructByRecipe, 0},
         {kDotted, 180, false, 0, A::ConstructByRecipe, 0},
         {kMotionController, 203, true, 0, A::ShowMotionController, 1}});
}

TEST_F(StateProgramTest, StyleSlotsCheckOnlyASingleValue) {
  // Each style command is judged against all selected lines. With styles 0 and 1 both present,
  // Dotted and Dashed get kKindNoMark, Solid matches no line and gets 0, and the common width 1
  // makes Thin checked. The arguments carry the value in their low bits: 0x80 + style for lines,
  // 0xC0 + 1 for Thin.
  GObj* dotted = Seg(0, 0, 100, 0);
  GObj* dashed = Seg(0, 50, 100, 50);
  dotted->lineStyle = 0;
  dashed->lineStyle = 1;
  dotted->lineWidth = dashed->lineWidth = 1;
  Select({dotted, dashed});
  Check({{kDotted, 180, true, kKindNoMark, A::SetLineOrPointStyle, 0x80},
         {kDashed, 181, true, kKindNoMark, A::SetLineOrPointStyle, 0x81},
         {kSolid, 182, true, 0, A::SetLineOrPointStyle, 0x82},
         {kThin, 184, true, kKindChecked, A::SetLineOrPointStyle, 0xC1}});
  Select({dotted});
  Check({{kDotted, 180, true, kKindChecked, A::SetLineOrPointStyle, 0x80},
         {kDashed, 181, true, 0, A::SetLineOrPointStyle, 0x81}});
  // Alternate mode adds 0x100 to the style argument, so 0x80 becomes 0x180. The summary is made
  // again after the switch, before Check reads it, as the census has a flag of its own for this
  // mode.
  SetCommandAlternateMode(1);
  UpdateSelectionSummary(sketch);
  Check({{kDotted, 180, true, kKindChecked, A::SetLineOrPointStyle, 0x180}});
  // Nothing styled selected: the style commands are off.
  SetCommandAlternateMode(0);
  Select({});
  Check({{kDotted, 180, false, 0, A::SetLineOrPointStyle, 0}});
}

TEST_F(StateProgramTest, SummaryCountsRollUpAndCommonGenus) {
  // An object counts in its own genus and in those above it. The pair therefore gives 2 at genus
  // 1, which covers both, and 1 at each of 14, 7 and 4.
  GObj* seg = Seg(0, 0, 100, 0);
  GObj* p = Pt(5, 5);
  Select({seg, p});
  const SelectionCensus& c = CurrentCensus();
  EXPECT_EQ(c.total, 2);
  EXPECT_EQ(c.N(1), 2);
  EXPECT_EQ(c.N(14), 1);
  EXPECT_EQ(c.N(7), 1);
  EXPECT_EQ(c.N(4), 1);
  int32_t total = 0;
  EXPECT_EQ(CensusCommonGenus(&total), CommonGenus(seg->genus, p->genus));
  EXPECT_EQ(total, 2);
  bool plural = false;
  EXPECT_NE(CensusStatusGenus(sketch, &plural), 0);
  EXPECT_TRUE(plural);
  // One step of the counter is enough to make the summary stale: the status genus drops to 0
  // although the selection itself is unchanged.
  ++sketch->changeCounter;  // the summary no longer describes the sketch
  EXPECT_EQ(CensusStatusGenus(sketch, &plural), 0);
}

TEST_F(StateProgramTest, AnglesFromSharedEndpointsAndCollinearVertices) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* c = Pt(0, 100);
  // The segments are built from the same point object a. The Seg helper would give each its own
  // endpoints, and the shared-endpoint clauses tested here would have nothing to find.
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* ac = Build(ConstraintRow::Segment, {a, c});
  Select({ab, ac});
  Check({{kAngleBisector, 10, true, 0, A::ConstructByRecipe, 171},
         {kMarkGeneric, 35, true, 0, A::Mark, 16}});
  Select({ab, ac, a});  // the shared endpoint may be selected too
  Check({{kAngleBisector, 10, true, 0, A::ConstructByRecipe, 171},
         {kMarkGeneric, 39, true, 0, A::Mark, 10}});
  Select({ab, ac, b});  // but no other point
  Check({{kAngleBisector, 10, false, 0, A::ConstructByRecipe, 0}});
  // Collinear points: the bisector exists unless the vertex (the middle
  // one selected) lies between the others.
  Select({Pt(0, 0), Pt(50, 0), Pt(100, 0)});
  Check({{kAngleBisector, 10, false, 0, A::ConstructByRecipe, 0}});
  // The order of selection matters, because the second point is taken as the vertex. Here that is
  // (100, 0), which is not between 0 and 50, so both arms point the same way and the bisector
  // exists. Above, (50, 0) lay between the others.
  Select({Pt(0, 0), Pt(100, 0), Pt(50, 0)});
  Check({{kAngleBisector, 10, true, 0, A::ConstructByRecipe, 35}});
}

TEST_F(StateProgramTest, ValuesMustBeFinite) {
  GObj* v = Value(40);
  GObj* p = Pt(0, 0);
  Select({p, v});
  Check({{8, 7, true, 0, A::ConstructByRecipe, 15}});  // Circle By Center And Radius
  // The selection stays the same and only the number changes. The new summary is what lets the
  // evaluator see it, and an infinite radius sends the record to its disabled fallback with the
  // same text.
  SetValue(v, std::numeric_limits<double>::infinity());
  UpdateSelectionSummary(sketch);
  Check({{8, 7, false, 0, A::ConstructByRecipe, 0}});
}

// A host with motions, recording the deferred checks.
struct MotionHost : CensusHost {
  bool paused = false;
  bool running = false;
  int32_t state = 0;
  // The two lists grow together, one entry per call, so equal indexes in checks and checkedOn
  // describe the same deferred check.
  std::vector<int32_t> checks;
  std::vector<Sketch*> checkedOn;
  bool MotionsPaused(Sketch&) override { return paused; }
  bool MotionsRunning(Sketch&) override { return running; }
  int32_t MotionState(Sketch&, const GObj*) override { return state; }
  void ArmDeferredCheck(Sketch* on, int32_t, int32_t record) override {
    checks.push_back(record);
    checkedOn.push_back(on);
  }
};

TEST_F(StateProgramTest, MotionsAndTheDeferredCheck) {
  MotionHost host;
  // The host goes in before the first Select, since making the summary asks it about motions. For
  // the same reason each later change to its fields is followed by a new summary before the next
  // Check.
  ProgramModules().Service<CensusHost>().Install(&host);
  GObj* p = Pt(0, 0);
  Select({p});
  Check({{kAnimate, 80, true, 2, A::Animate, 0x40000000}});  // geometric, not driven
  host.state = 3;
  UpdateSelectionSummary(sketch);
  Check({{kAnimate, 79, false, 0, A::ConstructByRecipe, 0}});
  host.running = true;
  Select({});
  Check({{kAnimate, 159, true, 0, A::ToggleMotionPause, static_cast<int32_t>(0x80000000u)}});
  // Locus asks for the deferred check when the counts allow one.
  GObj* seg = Seg(0, 0, 100, 0);
  GObj* onPath = Build(ConstraintRow::PointOnPath, {seg}, Params({0.5}));
  Select({onPath, Pt(5, 5)});
  Check({{21, 54, true, 0, A::Locus, 0}});
  // The whole list is compared, so this also shows that the Animate rows evaluated earlier in the
  // test asked for no deferred check.
  EXPECT_EQ(host.checks, std::vector<int32_t>{21});
  EXPECT_EQ(host.checkedOn, std::vector<Sketch*>{sketch}) << "the row's own sketch";
}

// Pairs without a closed formula are counted numerically: one crossing
// offers Path Intersection under the singular text, several under the
// plural, none leaves the item off.
TEST_F(StateProgramTest, GeneralPathsCountTheirCrossings) {
  // The segment starts inside the square and leaves it once, at (100, 50). The circle of radius 60
  // reaches past the sides, 50 from its centre, but not to the corners at about 70.7, so it cuts
  // each side twice. The last circle is far away and meets nothing.
  GObj* square = Build(ConstraintRow::Polygon, {Pt(0, 0), Pt(100, 0), Pt(100, 100), Pt(0, 100)});
  Select({square, Seg(50, 50, 300, 50)});
  Check({{kIntersection, 19, true, 0, A::PathIntersection, 0}});
  Select({square, Circ(50, 50, 60)});
  Check({{kIntersection, 20, true, 0, A::PathIntersection, 0}});
  Select({square, Circ(500, 500, 10)});
  Check({{kIntersection, 19, false, 0, A::ConstructByRecipe, 0}});
}

// The predicates read the selection of the sketch they are asked about,
// not the current one's.
TEST_F(StateProgramTest, CrossingsAreCountedInTheSketchAsked) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* a = Seg(*other, 0, 0, 100, 100);
  GObj* b = Seg(*other, 0, 100, 100, 0);
  // No summary is made for this sketch. Counting the crossings must read the selection list of the
  // sketch passed in, since the shared census describes something else.
  SelectObject(*other, a);
  SelectObject(*other, b);
  EXPECT_EQ(CountSelectedCrossings(other), 1);
  EXPECT_EQ(EvalStatePredicate(other, 22, -1, 0), 0) << "two crossing segments share no end";
  EXPECT_EQ(CountSelectedCrossings(sketch), 0) << "nothing is selected in the current sketch";
  EXPECT_EQ(CountSelectedCrossings(nullptr), 0);
  DestroySketch(other);
}

TEST_F(StateProgramTest, RowsUseTheInterpreter) {
  struct Host : CommandHost {
    Sketch* s = nullptr;
    Sketch* ActiveDocumentSketch() override { return s; }
  } host;
  // The host supplies the sketch for the rows, and InstallStateProgram connects the interpreter to
  // them. Both must be in place, and room reserved, before the row is added and updated.
  host.s = sketch;
  ProgramModules().Service<CommandHost>().Install(&host);
  InstallStateProgram(ProgramModules());
  ASSERT_TRUE(ReserveCommandRows(2));
  const int32_t row = AddCommandRow(CommandRowOwner{}, kMidpoint);
  ASSERT_GE(row, 0);
  ClearSelection(*sketch);
  SelectObject(*sketch, Seg(0, 0, 10, 0));
  // The test makes no summary itself after selecting the segment. The row must still come out as
  // in the one-segment test above: enabled, text 4, recipe 10.
  UpdateCommandRowNow(row);
  const CommandRow* state = GetCommandRowState(row);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->enabled, 1);
  EXPECT_EQ(state->text, 4);
  EXPECT_EQ(state->argument, 10);
  FreeCommandRows();
}

// Hand-built summaries for the opcodes.
class StateProgramOpcodes : public ::testing::Test {
 protected:
  // The counts are chosen so that N(1) = 3 equals N(4) + N(7) = 2 + 1. That lets the single-count
  // and the sum opcodes be tried with the same comparison codes. No flag other than
  // kFlagTransformable is set here.
  void SetUp() override {
    census.noSketch = false;
    census.counts[1] = 3;
    census.counts[4] = 2;
    census.counts[7] = 1;
    census.SetFlag(kFlagTransformable, true);
  }
  // A one-test clause that passes to result text 1, then a fallback to
  // text 2 (disabled).
  int32_t RunTest(std::vector<uint8_t> test, CommandState* state) {
    std::vector<uint8_t> program;
    // A clause starts with its own length, which counts the length byte, the tests and the seven
    // result bytes. A two-byte test gives 1 + 2 + 7 = 10, and a failed clause is skipped by that
    // amount to reach the fallback.
    program.push_back(static_cast<uint8_t>(1 + test.size() + 7));
    program.insert(program.end(), test.begin(), test.end());
    // The 0 ends the tests and starts the result: text 1, then 0, then the enabled byte 1, action
    // 9 and argument 0x1234. The fallback has 0 in the enabled place.
    for (uint8_t b : {0, 1, 0, 1, 9, 0x12, 0x34}) program.push_back(b);
    for (uint8_t b : {8, 0, 2, 0, 0, 0, 0, 0}) program.push_back(b);
    return EvalStateProgram(nullptr, program, -1, kMidpoint, census, state);
  }
  bool Passes(std::vector<uint8_t> test) {
    CommandState state;
    const int32_t enabled = RunTest(std::move(test), &state);
    // Only the tested clause enables, so the enabled value and the text must agree. A mismatch
    // would mean that a result was put together from both clauses.
    EXPECT_EQ(enabled != 0, state.text == 1);
    return state.text == 1;
  }
  SelectionCensus census;
};

TEST_F(StateProgramOpcodes, ComparisonCodes) {
  struct Case {
    uint8_t code;
    bool expected;  // against N(1) = 3
  };
  // Codes up to 127 ask for exactly that count, 128 to 191 for at least code - 128, and 192 to 255
  // for at most code - 192. With a count of 3, code 131 passes (3 >= 3), 132 fails (3 >= 4), and
  // 194 fails (3 <= 2).
  for (const Case& c : std::initializer_list<Case>{{3, true},
                                                   {2, false},
                                                   {4, false},
                                                   {127, false},
                                                   {128, true},  // at least 0
                                                   {131, true},
                                                   {132, false},
                                                   {191, false},
                                                   {192, false},  // at most 0
                                                   {194, false},
                                                   {195, true},
                                                   {255, true}}) {
    EXPECT_EQ(Passes({1, 1, 1, c.code}), c.expected) << int(c.code);
    EXPECT_EQ(Passes({10, c.code, 2, 4, 7}), c.expected) << int(c.code);  // 2 + 1
  }
}

TEST_F(StateProgramOpcodes, Tests) {
  // Opcode 1 is followed by the number of pairs and then by genus and code for each; all pairs
  // must hold. N(4) = 2 and N(7) = 1 pass, and asking for 2 at genus 7 fails the whole test.
  EXPECT_TRUE(Passes({1, 2, 4, 2, 7, 1}));
  EXPECT_FALSE(Passes({1, 2, 4, 2, 7, 2}));  // the second pair fails
  // Opcode 2 compares a difference: N(1) - N(4) = 3 - 2 = 1, so code 1 passes and code 0 fails.
  EXPECT_TRUE(Passes({2, 1, 4, 1}));
  EXPECT_FALSE(Passes({2, 1, 4, 0}));
  // Opcode 3 wants the flag set and opcode 4 wants it clear. Opcodes 6 and 8 below form the same
  // kind of pair for predicates, which is why an unknown predicate fails one and passes the other.
  EXPECT_TRUE(Passes({3, kFlagTransformable}));
  EXPECT_FALSE(Passes({4, kFlagTransformable}));
  EXPECT_TRUE(Passes({4, kFlagAlternate}));
  EXPECT_FALSE(Passes({3, 200}));  // no such flag
  // Opcode 7 compares one count with a sum over a list: N(1) = 3 against N(4) + N(7) = 3. With
  // genus 4 alone the sum is 2 and the test fails.
  EXPECT_TRUE(Passes({7, 1, 2, 4, 7}));
  EXPECT_FALSE(Passes({7, 1, 1, 4}));
  EXPECT_TRUE(Passes({7, 0, 0}));       // an empty sum is 0 and N(0) is 0
  EXPECT_TRUE(Passes({1, 1, 200, 0}));  // genera beyond the tree count 0
  EXPECT_FALSE(Passes({6, 99}));        // unknown predicates are false
  EXPECT_TRUE(Passes({8, 99}));
  EXPECT_TRUE(Passes({11, 200, 3, kFlagTransformable}));  // unknown opcodes are skipped
}

TEST_F(StateProgramOpcodes, ResultFields) {
  // A single clause without tests, so it always gives its result. The byte 0x81 supplies both the
  // 256 added to 20 for text 276 and the kind 1; the argument is stored high byte first, 0x40 0x02
  // giving 0x4002.
  const std::vector<uint8_t> program{8, 0, 20, 0x81, 1, 77, 0x40, 0x02};
  CommandState state;
  EXPECT_EQ(EvalStateProgram(nullptr, program, -1, kMidpoint, census, &state), 1);
  EXPECT_EQ(state.text, 276);
  EXPECT_EQ(state.kind, 1);
  EXPECT_EQ(state.action, CommandAction::DefineDrawingFunction);
  EXPECT_EQ(state.argument, 0x4002);
  // A record with flag 0x08 carries bit 14 to bit 30.
  EXPECT_EQ(EvalStateProgram(nullptr, program, -1, kAnimate, census, &state), 1);
  // Bit 14 of 0x4002 is taken out and set again as bit 30, and the low bits stay: 0x4002 becomes
  // 0x40000002. Midpoint above has no such flag and keeps the argument as stored.
  EXPECT_EQ(state.argument, 0x40000002);
  // Animate in its pause form belongs to the background menu.
  census.SetFlag(kFlagMotionsPaused, true);
  EXPECT_EQ(EvalStateProgram(nullptr, CommandStateProgram(kAnimate), -1, kAnimate, census, &state),
            1);
  EXPECT_EQ(state.text, 160);
  // The stored argument 0x8001 has its bit 15 moved to bit 31 and keeps the 1. The cast avoids
  // comparing a negative number with an unsigned one.
  EXPECT_EQ(static_cast<uint32_t>(state.argument), 0x80000001u);
}

TEST_F(StateProgramOpcodes, MalformedProgramsEndDisabled) {
  // Several of these hold a result that would enable the command with text 4, which is also
  // Midpoint's disabled text, so only the returned 0 tells them apart. In the last one the second
  // clause is whole, yet evaluation ends at the first because its tests lead to no result.
  const std::vector<std::vector<uint8_t>> programs{
      {},
      {0, 0, 4, 0, 1, 0, 0, 0},               // a zero length would never advance
      {20, 0, 4, 0, 1, 0, 0, 0},              // runs past the program
      {6, 0, 4, 0, 1, 0, 0},                  // result cut short
      {3, 3, 16},                             // tests without a result
      {4, 1, 200, 1},                         // pairs missing
      {5, 7, 1, 9, 4},                        // sum operands missing
      {3, 9, 0},                              // style slot of a record without one
      {2, 11, 8, 0, 4, 0, 1, 0, 0, 10, 255},  // trailing garbage after a no-op clause
  };
  for (size_t i = 0; i < programs.size(); ++i) {
    CommandState state;
    // A value that no program here gives, so finding 4 afterwards proves that the evaluator wrote
    // the disabled text itself.
    state.text = 999;
    EXPECT_EQ(EvalStateProgram(nullptr, programs[i], -1, kMidpoint, census, &state), 0) << i;
    EXPECT_EQ(state.text, 4) << i;  // Midpoint's disabled text
  }
  // A failing clause followed by garbage still ends.
  const std::vector<uint8_t> failing{4, 3, 0, 0, 255};
  CommandState state;
  EXPECT_EQ(EvalStateProgram(nullptr, failing, -1, kMidpoint, census, &state), 0);
}

TEST_F(StateProgramOpcodes, EveryStoredProgramReachesAResult) {
  // With no sketch every program must reach its fallback; with a sketch,
  // whatever the summary, every program must reach some result.
  for (bool noSketch : {true, false}) {
    census.noSketch = noSketch;
    for (int32_t record = 0; record < kCommandRecordCount; ++record) {
      // Only records whose handler interprets byte code have a program to run; the others are
      // decided elsewhere and are passed over.
      if (StateHandlerOf(*GetCommandRecord(record)) != StateHandler::EvalByteCode) continue;
      if (record == kMotionController) continue;  // its test calls out
      CommandState state;
      state.text = 9999;
      const int32_t enabled =
          EvalStateProgram(nullptr, CommandStateProgram(record), -1, record, census, &state);
      EXPECT_NE(state.text, 9999) << record;
      if (noSketch) {
        // The return value is checked only without a sketch. With one, a program may end enabled
        // or disabled on this made-up summary, and the changed text is the only proof asked for.
        // The motion controller, skipped above, would break this rule, since it stays enabled
        // without a sketch.
        EXPECT_EQ(enabled, 0) << record;
      }
    }
  }
}

}  // namespace
}  // namespace vel::testing
