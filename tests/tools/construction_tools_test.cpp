// The construction tools driven as the view drives them: clicks and
// strokes build points, segments, circles and polygons, snapping to what
// lies under the pointer, each construction one history step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "commands/command_state_handlers.h"
#include "commands/command_table.h"
#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/path_samplers.h"
#include "constructions/straight.h"
#include "custom_tools/tool_scripts.h"
#include "engine/base/constants.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/geometry/angles.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/services/tool_script_services.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_timed.h"
#include "fakes/scoped_service.h"
#include "interaction/construction_tool_state.h"
#include "interaction/current_tool.h"
#include "support/test_workspace.h"
#include "tool_fixture.h"

namespace vel::testing {
namespace {

// Feeds clicks, strokes, moves and double clicks to the construction tools and checks what they
// leave in the sketch: objects, parents, selection and undo steps. A test picks a tool with
// UseTool, sends pointer events and reads the results back by class, new objects coming last in
// the list. While a construction is unfinished, ToolState gives its preview, entries and
// placement. LinkedObjects counts the tool's own objects too, which Objects leaves out. The custom
// tool tests put a small script behind the service interface, so that the tool's requests for
// givens and its building step can be followed.
class ConstructionToolsTest : public ToolFixture {};

// The direction runs from parent 0 to parent 1, so swapping the parents turns the result by 180
// degrees. From (100, 100) to (200, 150) it is atan2(50, 100), about 26.57 degrees.
double SegmentAngleDegrees(const Sketch& sketch, const GObj* segment) {
  const GObj* a = ParentAt(sketch, segment, 0);
  const GObj* b = ParentAt(sketch, segment, 1);
  return std::atan2(AsPoint(b)->y - AsPoint(a)->y, AsPoint(b)->x - AsPoint(a)->x) * 180.0 /
         3.1415926535898;
}

TEST_F(ConstructionToolsTest, TwoClicksAndOneStrokeEachDrawASegmentAsOneHistoryStep) {
  UseTool(kToolSegment);
  Click(100, 100);
  Click(200, 150);
  // A fatal check, because the next line indexes the list and would read past its end if no
  // segment had been built.
  ASSERT_EQ(OfClass(ObjectClass::Straight).size(), 1u);
  GObj* segment = OfClass(ObjectClass::Straight)[0];
  EXPECT_EQ(segment->row, ToIndex(ConstraintRow::Segment));
  EXPECT_EQ(At(ParentAt(*sketch, segment, 0)).x, 100);
  EXPECT_EQ(At(ParentAt(*sketch, segment, 1)).y, 150);
  EXPECT_TRUE(IsSelected(segment));
  EXPECT_EQ(UndoSteps(), 1);

  // One drag supplies both givens, the press the first point and the release the second.
  Stroke(300, 300, 400, 320);
  ASSERT_EQ(OfClass(ObjectClass::Straight).size(), 2u);
  GObj* second = OfClass(ObjectClass::Straight)[1];
  EXPECT_EQ(At(ParentAt(*sketch, second, 0)).x, 300);
  EXPECT_EQ(At(ParentAt(*sketch, second, 1)).x, 400);
  // Two segments with two end points each; the construction that the tool may already have begun
  // is not counted.
  EXPECT_EQ(Objects().size(), 6u);
  EXPECT_EQ(UndoSteps(), 2);

  // Undo takes each construction back whole; redo brings it back.
  StopTool();
  // The first undo takes the stroke's segment together with both its end points, from 6 objects to
  // 3.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(Objects().size(), 3u);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_TRUE(Objects().empty());
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_EQ(Objects().size(), 6u);
  EXPECT_EQ(OfClass(ObjectClass::Straight).size(), 2u);
}

TEST_F(ConstructionToolsTest, ShiftHoldsTheSecondPointToMultiplesOfFifteenDegrees) {
  UseTool(kToolSegment);
  Click(100, 100);
  // The offset is (131, 47). Its 19.7 degrees lie 4.7 from 15 and 10.3 from 30, so 15 must win.
  Click(231, 147, kShift);  // about 19.7 degrees
  ASSERT_EQ(OfClass(ObjectClass::Straight).size(), 1u);
  const double angle = SegmentAngleDegrees(*sketch, OfClass(ObjectClass::Straight)[0]);
  // std::remainder measures from the nearest multiple, so an angle a hair under 15 gives a tiny
  // negative number. With fmod it would give almost 15 and fail.
  EXPECT_NEAR(std::remainder(angle, 15.0), 0.0, 1e-9) << angle;
  // The check above would also pass at 0 or 30 degrees; this one fixes which multiple was chosen.
  EXPECT_NEAR(angle, 15.0, 1e-9);

  // Without Shift the point lands where the pointer is.
  Click(100, 300);
  // The same offset (131, 47) as in the Shift case, so the key is the only difference between the
  // two angles.
  Click(231, 347);
  EXPECT_NEAR(SegmentAngleDegrees(*sketch, OfClass(ObjectClass::Straight)[1]),
              std::atan2(47.0, 131.0) * 180.0 / 3.1415926535898, 1e-9);
}

// A square grid of 50 units.
class FiftyGrid : public ConstructionGridSnap {
 public:
  // Each coordinate is rounded on its own: (112, 89) gives 2.24 and 1.78, hence (100, 100), and
  // (130, 170) gives 2.6 and 3.4, hence (150, 150).
  bool NearestGridPoint(const Sketch&, PointD p, PointD* grid) override {
    *grid = PointD{std::round(p.x / 50.0) * 50.0, std::round(p.y / 50.0) * 50.0};
    // A grid point is offered at any distance, so it is the tool that has to turn down one that is
    // too far away.
    return true;
  }
};

TEST_F(ConstructionToolsTest, ANewFreePointNearAGridPointLandsOnIt) {
  // Declared before the scoped registration and therefore destroyed after it, so the service never
  // refers to a dead grid.
  FiftyGrid grid;
  fakes::ScopedService<ConstructionGridSnap> snapping(&grid);
  UseTool(kToolPoint);
  Click(112, 89);   // 12 and 11 from (100, 100)
  Click(130, 170);  // 20 from the nearest grid point in x
  const std::vector<GObj*> points = OfClass(ObjectClass::Point);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(At(points[0]).x, 100);
  EXPECT_EQ(At(points[0]).y, 100);
  // The offered grid point (150, 150) is 20 away in both directions, so the point stays exactly
  // where it was clicked.
  EXPECT_EQ(At(points[1]).x, 130);
  EXPECT_EQ(At(points[1]).y, 170);
}

TEST_F(ConstructionToolsTest, ThePointToolOnAnExistingPointCreatesNothing) {
  GObj* a = Pt(150, 150);
  UseTool(kToolPoint);
  // One unit off in each direction, which still counts as pointing at the existing point.
  Click(151, 149);
  EXPECT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0], a);
  // Zero also shows that Pt records no history step, so tests can count the tool's steps from
  // nothing.
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(ConstructionToolsTest, ThePointToolWhereTwoCirclesCrossMakesTheirIntersection) {
  GObj* c1 = Build(ConstraintRow::CircleCenterPoint, {Pt(200, 200), Pt(300, 200)});
  GObj* c2 = Build(ConstraintRow::CircleCenterPoint, {Pt(360, 200), Pt(260, 200)});
  // The circles of radius 100 and centres 160 apart cross at x 280, y 200 -+ 60.
  UseTool(kToolPoint);
  // The placement is read after the move and before the click, since it is settled while the
  // pointer hovers.
  Move(281, 141);
  EXPECT_EQ(ToolState().placement, kPlaceIntersection);
  Click(281, 141);
  const std::vector<GObj*> points = OfClass(ObjectClass::Point);
  // Four points that define the circles and the new crossing, which is the last one.
  ASSERT_EQ(points.size(), 5u);
  GObj* crossing = points.back();
  // Either row will do, and below either order of parents: the test fixes where the point lies,
  // not which of the two solutions the tool names.
  EXPECT_TRUE(RowOf(*crossing) == ConstraintRow::IntersectCircles1 ||
              RowOf(*crossing) == ConstraintRow::IntersectCircles2)
      << crossing->row;
  EXPECT_NEAR(At(crossing).x, 280.0, 1e-9);
  // The click was at y 141, so 140 within 1e-9 shows that the position comes from the circles and
  // not from the pointer.
  EXPECT_NEAR(At(crossing).y, 140.0, 1e-9);
  EXPECT_TRUE((ParentAt(*sketch, crossing, 0) == c1 && ParentAt(*sketch, crossing, 1) == c2) ||
              (ParentAt(*sketch, crossing, 0) == c2 && ParentAt(*sketch, crossing, 1) == c1));
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(ConstructionToolsTest, ThePointToolOnASegmentPlacesAPointOnIt) {
  GObj* segment = Build(ConstraintRow::Segment, {Pt(100, 100), Pt(300, 100)});
  UseTool(kToolPoint);
  // Two units off the segment; the point must be brought onto it, at y 100, while its x stays 180.
  Click(180, 102);
  GObj* on = OfClass(ObjectClass::Point).back();
  EXPECT_EQ(on->row, ToIndex(ConstraintRow::PointOnPath));
  EXPECT_EQ(ParentAt(*sketch, on, 0), segment);
  EXPECT_NEAR(At(on).x, 180.0, 1e-9);
  EXPECT_NEAR(At(on).y, 100.0, 1e-9);
}

TEST_F(ConstructionToolsTest, ASegmentEndsOnAnExistingPointWithoutANewOne) {
  GObj* b = Pt(250, 250);
  UseTool(kToolSegment);
  Click(100, 100);
  Click(252, 249);
  ASSERT_EQ(OfClass(ObjectClass::Straight).size(), 1u);
  EXPECT_EQ(ParentAt(*sketch, OfClass(ObjectClass::Straight)[0], 1), b);
  // The existing end point and the one made by the first click.
  EXPECT_EQ(OfClass(ObjectClass::Point).size(), 2u);
  // Only the new point was offered its automatic label.
  EXPECT_EQ(services.Matching("AutoShowPointLabel").size(), 1u);
}

// A preview is under construction in the sketch the tool works on, and in
// no other.
TEST_F(ConstructionToolsTest, ThePreviewIsUnderConstructionOnlyInTheToolsSketch) {
  UseTool(kToolSegment);
  Click(100, 100);
  Move(250, 80);
  Sketch* toolSketch = sketch;
  GObj* preview = sketch->At(ToolState().preview);
  ASSERT_NE(preview, nullptr);
  // The second sketch is a raw pointer owned by this test. Only non-fatal checks stand between
  // here and DestroySketch, so a failure there cannot skip the release.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(IsUnderConstruction(*toolSketch, preview));
  // The same object asked about in another sketch must give the opposite answer, so the sketch has
  // to take part in the decision.
  EXPECT_FALSE(IsUnderConstruction(*other, preview));
  DestroySketch(other);
}

TEST_F(ConstructionToolsTest, NewPointsAreOfferedTheirAutomaticLabels) {
  UseTool(kToolSegment);
  Click(100, 100);
  Click(200, 100);
  EXPECT_EQ(services.Matching("AutoShowPointLabel").size(), 2u);
}

TEST_F(ConstructionToolsTest, ThePreviewFollowsThePointerWithTheSegmentBuiltOnIt) {
  UseTool(kToolSegment);
  Click(100, 100);
  Move(250, 80);
  // Kept as a reference, since the placement is read through it again after later moves.
  const ConstructionToolState& state = ToolState();
  GObj* preview = sketch->At(state.preview);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(IsUnderConstruction(*sketch, preview));
  EXPECT_EQ(preview->hidden, 0);
  EXPECT_EQ(At(preview).x, 250);
  EXPECT_EQ(At(preview).y, 80);
  // The segment on it is drawn already and moves with it.
  GObj* building = nullptr;
  // The entries hold references rather than pointers, and one may resolve to null, so the object
  // is tested before its class is asked.
  for (const WorkEntry& e : state.entries) {
    GObj* obj = sketch->At(e.object);
    if (obj != nullptr && ClassOf(obj) == ObjectClass::Straight) building = obj;
  }
  ASSERT_NE(building, nullptr);
  // The preview is the segment's second parent, which is why moving the preview alone moves the
  // segment's end.
  EXPECT_EQ(ParentAt(*sketch, building, 1), preview);
  Move(300, 200);
  EXPECT_EQ(AsStraight(building)->line.x1, 300);
  EXPECT_EQ(AsStraight(building)->line.y1, 200);
  // Over an existing point the preview hides and the point is emphasized.
  GObj* c = Pt(400, 400);
  Move(401, 400);
  // The preview is hidden rather than removed, so the pointer taken earlier can still be read
  // here.
  EXPECT_NE(preview->hidden, 0);
  EXPECT_EQ(state.placement, kPlaceExistingPoint);
  EXPECT_NE(c->displayFlags & kDisplayEmphasized, 0);
  Move(500, 500);
  // The emphasis belongs to the hover and must go when the pointer leaves, or the point would stay
  // highlighted.
  EXPECT_EQ(c->displayFlags & kDisplayEmphasized, 0);
}

TEST_F(ConstructionToolsTest, ChangingTheToolAbandonsTheConstructionLeavingNothing) {
  GObj* a = Pt(50, 50);
  UseTool(kToolSegment);
  Click(100, 100);
  Move(200, 200);
  // Reads the sketch's own object store, because Objects leaves out what the tool has not
  // finished.
  EXPECT_GT(sketch->objects.size(), 0u);
  UseTool(kToolCompass);
  EXPECT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0], a);
  EXPECT_EQ(UndoSteps(), 0);
  StopTool();
  // Nothing of either tool is left in the sketch, preview included.
  int linked = 0;
  // Walks the sketch's links directly, as a forgotten preview would not show up in Objects. A
  // reference of zero or less ends the chain.
  for (ObjRef ref = sketch->firstObject; ref > 0; ref = sketch->At(ref)->next) ++linked;
  EXPECT_EQ(linked, 1);
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);
}

TEST_F(ConstructionToolsTest, ClickingTheFirstPointAgainEndsTheSegmentQuietly) {
  UseTool(kToolSegment);
  Click(100, 100);
  // Moving away first matters: a second click on the same spot without a move supplies nothing,
  // and the repeated point would go untested.
  Move(100, 130);
  Click(100, 100);  // back on the first point: parents would not be distinct
  EXPECT_TRUE(OfClass(ObjectClass::Straight).empty());
  // The refused segment does not end the tool; it stays ready for another construction.
  EXPECT_EQ(Machine().State(), PointerStateId::Constructing);
}

TEST_F(ConstructionToolsTest, APolygonEdgesToolClosedAfterTwoPointsMakesOneSegment) {
  UseTool(kToolPolygonEdges);
  Click(100, 100);
  Click(200, 100);
  // Closing after two vertices would give edges 1-2 and 2-1 over the same points, so just one
  // segment is expected.
  Click(101, 101);  // the first vertex again
  ASSERT_EQ(OfClass(ObjectClass::Straight).size(), 1u);
  EXPECT_EQ(OfClass(ObjectClass::Point).size(), 2u);
  EXPECT_TRUE(IsSelected(OfClass(ObjectClass::Straight)[0]));
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(ConstructionToolsTest, ThePolygonToolClosesOnItsFirstVertexOrByADoubleClick) {
  UseTool(kToolPolygon);
  Click(100, 100);
  Click(200, 100);
  Click(150, 200);
  EXPECT_TRUE(OfClass(ObjectClass::Polygon).empty());  // still open
  // A click on the first vertex closes the polygon and adds no vertex, hence three parents.
  Click(100, 100);
  ASSERT_EQ(OfClass(ObjectClass::Polygon).size(), 1u);
  EXPECT_EQ(ParentCount(*sketch, OfClass(ObjectClass::Polygon)[0]), 3);
  EXPECT_EQ(UndoSteps(), 1);

  Click(300, 300);
  Click(400, 300);
  Click(400, 400);
  // The double click first supplies the fourth vertex and then closes, hence four parents rather
  // than three.
  DoubleClick(300, 400);
  ASSERT_EQ(OfClass(ObjectClass::Polygon).size(), 2u);
  EXPECT_EQ(ParentCount(*sketch, OfClass(ObjectClass::Polygon)[1]), 4);
  EXPECT_EQ(UndoSteps(), 2);
}

TEST_F(ConstructionToolsTest, PolygonAndEdgesBuildsBothAndADoubleClickAfterOnePointBuildsNothing) {
  UseTool(kToolPolygonAndEdges);
  Click(100, 100);
  Click(200, 100);
  DoubleClick(150, 200);
  EXPECT_EQ(OfClass(ObjectClass::Polygon).size(), 1u);
  // Three vertices give three edges, the closing edge from the last vertex to the first included.
  EXPECT_EQ(OfClass(ObjectClass::Straight).size(), 3u);
  EXPECT_EQ(UndoSteps(), 1);

  DoubleClick(400, 400);
  // Still 3 points, 3 segments and 1 polygon: the lone point of the abandoned construction is
  // gone, and no step was recorded for it.
  EXPECT_EQ(Objects().size(), 7u);
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(ConstructionToolsTest, TheStatusBarSaysWhatAClickWillDo) {
  struct Sink : ConstructionStatusSink {
    void ShowConstructionStatus(const std::u16string& text) override { shown = text; }
    void ClearConstructionStatus() override { shown.clear(); }
    std::u16string shown;
  } sink;
  // The sink goes with the test body, before the fixture ends the tool.
  fakes::ScopedService<ConstructionStatusSink> statusBar(&sink);
  Build(ConstraintRow::Segment, {Pt(100, 100), Pt(300, 100)});
  services.command.strings.push_back({{StringList::ToolStatus, 10}, u"…在^A上构造一点。"});
  services.command.strings.push_back(
      {{StringList::ToolStatus, 8}, u"…此点与要构造的点正好重合保留先前的点标签…"});
  UseTool(kToolPoint);
  Move(200, 101);
  // Only the text before the ^A placeholder is compared, so the check does not depend on what is
  // put in its place.
  EXPECT_EQ(sink.shown.rfind(u"…在", 0), 0u);
  // This is the segment's end point and also lies on the segment; the message must be the one for
  // the point.
  Move(300, 100);
  EXPECT_EQ(sink.shown, u"…此点与要构造的点正好重合保留先前的点标签…");
  StopTool();
  EXPECT_TRUE(sink.shown.empty());
}

TEST_F(ConstructionToolsTest, CancellingThePointerEndsTheConstruction) {
  UseTool(kToolSegment);
  Click(100, 100);
  Machine().CancelPointerInteraction(sketch);
  // The point already placed by the click goes as well, not just the preview.
  EXPECT_TRUE(Objects().empty());
  EXPECT_FALSE(ToolState().running);
  // A real move wakes the tool again.
  Move(200, 200);
  EXPECT_TRUE(ToolState().running);
  EXPECT_EQ(Machine().State(), PointerStateId::Constructing);
}

TEST_F(ConstructionToolsTest, AnUndoBehindTheToolsBackDropsTheConstructionAtTheNextMove) {
  UseTool(kToolPoint);
  Click(100, 100);
  ASSERT_EQ(OfClass(ObjectClass::Point).size(), 1u);
  UseTool(kToolSegment);
  // The click takes the existing point as the first given, so the construction now depends on an
  // object from an earlier history step.
  Click(100, 100);  // the point is the segment's first given
  Move(200, 150);
  ASSERT_EQ(ToolState().pointsPlaced, 1);
  // An undo that the tool was not told of takes the point away.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  Move(220, 170);
  EXPECT_TRUE(ToolState().running);
  // The move finds that the first given no longer exists, so the tool starts again from zero
  // points instead of building on a stale reference.
  EXPECT_EQ(ToolState().pointsPlaced, 0);
  EXPECT_TRUE(Objects().empty());
  Click(300, 300);
  Click(400, 300);
  EXPECT_EQ(OfClass(ObjectClass::Straight).size(), 1u);
}

TEST_F(ConstructionToolsTest, WithoutACurrentCustomToolTheCustomToolRefuses) {
  EXPECT_NE(CheckCustomToolApplication(TestMachine(), *sketch), 0);
  // The tool is set directly in the settings, without UseTool, so that the result of Activate
  // itself can be checked.
  Machine().Settings().tool = kToolAppliedCustom;
  EXPECT_NE(
      PointerTools().For(kToolAppliedCustom).Activate(TestMachine(), *sketch, kToolAppliedCustom),
      0);
  EXPECT_EQ(GetToolStepObject(*sketch, 0), nullptr);
}

// A custom tool of two givens, a point and then a segment, whose one step
// is the perpendicular to the segment through the point.
class PerpendicularToolScript : public ToolScript {
 public:
  int32_t GivenCount() const override { return 2; }
  int32_t GivenGenus(int32_t index) const override {
    return index == 0 ? ToIndex(Genus::Point) : 14;
  }
  std::u16string Name() const override { return u"垂线工具"; }
  // An automatic given stands first among the tool's givens.
  int32_t SourceGivenIndex(int32_t index) const override { return index + 1; }
  // Builds only for index 1; any other index succeeds without adding a step. A line that cannot be
  // created is reported as 100, and a finished one reaches the caller through the built list.
  int32_t InstantiateSteps(Sketch& sketch, int32_t index, const std::vector<GObj*>& givens,
                           std::vector<ToolStepResult>* built) override {
    if (index != 1) return 0;
    HeapHandle parents = 0;
    // The order of the parents matters: the point goes first and the segment second, as the test
    // later checks with ParentAt.
    sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(givens[0]->self));
    sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(givens[1]->self));
    GObj* line = CreateObjectWithDefaults(sketch, ToIndex(ConstraintRow::Perpendicular), parents, 0,
                                          nullptr, 0, true, false, nullptr);
    if (line == nullptr) return 100;
    // Works out the line from its parents before it is handed over, so the caller receives an
    // object with its geometry in place.
    GObj::Recompute(sketch, line, nullptr, true);
    built->push_back(ToolStepResult{line, 0, true});
    return 0;
  }
};

// Stands in for the script source. Each script is returned in a unique_ptr, so the caller owns it,
// and loads counts how often the custom tool was fetched.
class CustomToolScripts : public ToolScriptServices {
 public:
  std::unique_ptr<ToolScript> LoadBuiltInScript(int32_t index, int32_t genus) override {
    return MakeBuiltInToolScript(index + 1, genus);
  }
  std::unique_ptr<ToolScript> LoadCustomTool(Sketch&) override {
    ++loads;
    return std::make_unique<PerpendicularToolScript>();
  }
  int loads = 0;
};

TEST_F(ConstructionToolsTest, ACustomToolTakesAPointThenASegmentPointedAt) {
  UseTool(kToolSegment);
  Click(100, 300);
  Click(500, 300);
  ASSERT_EQ(OfClass(ObjectClass::Straight).size(), 1u);
  GObj* segment = OfClass(ObjectClass::Straight)[0];
  StopTool();
  CustomToolScripts scripts;
  fakes::ScopedService<ToolScriptServices> scriptsInPlace(&scripts);
  // Drawing the segment already made a step, so the custom tool's step is counted from here.
  const int steps = UndoSteps();

  // Static because the hook below is a lambda without captures and could not reach a local vector.
  // It is cleared so that a repeated run in the same process starts empty.
  static std::vector<std::pair<int32_t, bool>> told;
  told.clear();
  ProgramModules().Hooks<CustomToolGivenHook>().Install(
      {[](int32_t given, bool mayConstruct) { told.emplace_back(given, mayConstruct); }});
  static const int kTool = 0;
  SelectCustomToolMode(TestMachine(), &kTool);
  ASSERT_EQ(CurrentTool(TestMachine()), kToolAppliedCustom);
  // The point given is placed as a new free point; the segment given is
  // matched by a click on a segment.
  Click(250, 150);
  EXPECT_EQ(scripts.loads, 1);
  // The two ends of the segment and the new point, which is therefore at index 2.
  ASSERT_EQ(OfClass(ObjectClass::Point).size(), 3u);
  GObj* point = OfClass(ObjectClass::Point)[2];
  EXPECT_EQ(GetToolStepObject(*sketch, 0), point);
  EXPECT_EQ(ToolState().phase, kPhaseMatchObject);
  // The middle of the segment, away from its end points at x 100 and 500.
  Click(300, 300);
  ASSERT_EQ(OfClass(ObjectClass::Straight).size(), 2u);
  GObj* line = OfClass(ObjectClass::Straight)[1];
  EXPECT_EQ(line->row, ToIndex(ConstraintRow::Perpendicular));
  EXPECT_EQ(ParentAt(*sketch, line, 0), point);
  EXPECT_EQ(ParentAt(*sketch, line, 1), segment);
  EXPECT_TRUE(IsSelected(line));
  // One history step, named after the tool; the tool starts over.
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(ToolState().pointsPlaced, 0);
  EXPECT_EQ(CurrentTool(TestMachine()), kToolAppliedCustom);
  StopTool();
  // The script view heard which given was wanted: the point (which a
  // click may make), the segment (which clicked points may build), the
  // point again, and the end.
  const std::vector<std::pair<int32_t, bool>> expected = {
      {1, true}, {2, true}, {1, true}, {-1, false}};
  // The numbers are those of SourceGivenIndex: given 0 of the script is heard as 1 and given 1 as
  // 2, with -1 once the tool stops.
  EXPECT_EQ(told, expected);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(OfClass(ObjectClass::Straight).size(), 1u);
  // The perpendicular's point went with it in the one undo; the segment's two end points remain.
  EXPECT_EQ(OfClass(ObjectClass::Point).size(), 2u);
}

TEST_F(ConstructionToolsTest, SelectAllFollowsTheCurrentTool) {
  struct Row {
    int32_t tool, genus;
    uint16_t text;
  };
  // Each row holds a tool, then the genus and the text number expected for it. Tools 1, 12 and 16
  // expect the same pair.
  for (const Row& row : {Row{1, 1, 116}, Row{4, 4, 117}, Row{5, 22, 121}, Row{6, 14, 118},
                         Row{7, 13, 119}, Row{8, 12, 120}, Row{10, 15, 123}, Row{12, 1, 116},
                         Row{13, 17, 122}, Row{16, 1, 116}, Row{17, 73, 124}}) {
    Machine().Settings().tool = row.tool;
    // A fresh state for each row, so that a value left from the row before cannot satisfy the
    // checks.
    CommandState state;
    SelectAllCommandState(sketch, 48, 0, &state);
    EXPECT_EQ(state.argument, row.genus) << row.tool;
    EXPECT_EQ(state.text, row.text) << row.tool;
    EXPECT_EQ(state.action, CommandAction::SelectAll);
  }
}

// Every object linked into the current sketch, the tool's own included.
size_t LinkedObjects(const Sketch& sketch) {
  size_t n = 0;
  // Follows references through the sketch from the first object; an empty sketch, whose first
  // reference is not positive, gives 0.
  for (ObjRef ref = sketch.firstObject; ref > 0; ref = sketch.At(ref)->next) ++n;
  return n;
}

TEST_F(ConstructionToolsTest, AMenuCommandEndsTheConstructionLeavingTheToolReady) {
  GObj* a = Pt(50, 50);
  UseTool(kToolSegment);
  Click(100, 100);
  Move(200, 200);
  ASSERT_NE(sketch->At(ToolState().preview), nullptr);
  EXPECT_TRUE(ActivityRunning(kActivityConstruction));
  // More than the point made by Pt must be linked here, or the later count of 1 would prove
  // nothing.
  ASSERT_GT(LinkedObjects(*sketch), 1u);

  StopActivities(30);  // as every menu command does first
  EXPECT_FALSE(ActivityRunning(kActivityConstruction));
  EXPECT_FALSE(ToolState().running);
  EXPECT_EQ(LinkedObjects(*sketch), 1u);  // neither the first point, the preview nor the segment
  EXPECT_EQ(Objects(), std::vector<GObj*>{a});
  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);

  // The tool is still current and builds the next segment from scratch.
  Click(300, 300);
  // Two clicks suffice, so the first point of the ended construction was not carried over as a
  // given.
  Click(400, 300);
  ASSERT_EQ(OfClass(ObjectClass::Straight).size(), 1u);
  EXPECT_EQ(At(ParentAt(*sketch, OfClass(ObjectClass::Straight)[0], 0)).x, 300);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_TRUE(ActivityRunning(kActivityConstruction));  // the next one has begun
}

TEST_F(ConstructionToolsTest, ADocumentSavedThroughTheCommandPathHoldsNoPreview) {
  Pt(50, 50);
  UseTool(kToolCompass);
  Click(100, 100);
  Move(180, 120);
  // Ends the compass construction before saving, so its first point and preview are out of the
  // sketch when the bytes are written.
  StopActivities(30);
  const std::vector<uint8_t> bytes = SaveSketch();
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(bytes, loaded.get()).status, kStatusOk);
  // Just the point made by Pt comes back.
  EXPECT_EQ(ObjectCount(PageSketch(loaded, 0)), 1u);
}

TEST_F(ConstructionToolsTest, UndoFirstEndsTheConstructionInProgress) {
  UseTool(kToolPoint);
  Click(60, 60);
  ASSERT_EQ(OfClass(ObjectClass::Point).size(), 1u);
  UseTool(kToolSegment);
  Click(100, 100);
  Move(200, 200);
  // Unlike StepUndoRedo, which leaves a running tool untold, this call ends the construction and
  // then undoes the last recorded step.
  ASSERT_EQ(TimedUndoRedo(sketch, 0), kStatusOk);
  // The construction went without a step of its own; the point's step was undone.
  EXPECT_FALSE(ToolState().running);
  EXPECT_EQ(LinkedObjects(*sketch), 0u);
  ASSERT_EQ(TimedUndoRedo(sketch, kUndoArgumentRedo), kStatusOk);
  EXPECT_EQ(OfClass(ObjectClass::Point).size(), 1u);
  // The redo restores the point's step alone; the ended segment was never recorded and cannot come
  // back.
  EXPECT_EQ(OfClass(ObjectClass::Straight).size(), 0u);
}

TEST_F(ConstructionToolsTest, AToolChangeLeavesNoConstructionActivity) {
  UseTool(kToolSegment);
  Click(100, 100);
  EXPECT_TRUE(ActivityRunning(kActivityConstruction));
  StopTool();
  EXPECT_FALSE(ActivityRunning(kActivityConstruction));
  // Zero covers the first point and the preview together, as nothing else was in the sketch.
  EXPECT_EQ(LinkedObjects(*sketch), 0u);
}

}  // namespace
}  // namespace vel::testing
