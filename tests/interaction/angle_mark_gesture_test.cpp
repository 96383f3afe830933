// The angle-mark gesture on small sketches: which presses start it, how it
// follows the pointer around a vertex or across a crossing, the batch it
// makes (and takes back), the marker click, the preview overlay, and the
// marker tool driving it through the pointer machine with one undo step.
#include "interaction/angle_mark_gesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "constructions/angle_marker.h"
#include "constructions/style_metrics.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/creation_list.h"
#include "engine/paint/overlays.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/undo_apply.h"
#include "fakes/recording_draw_context.h"
#include "fakes/scoped_service.h"
#include "interaction/angle_rays.h"
#include "interaction/marker_tool.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"
#include "interaction_fixture.h"
#include "support/test_workspace.h"

namespace vel::testing {
namespace {

constexpr double kQuarter = 1.5707963267949;
constexpr double kHalf = 3.1415926535898;

ScreenPoint P(int x, int y) {
  return ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

std::vector<AngleArcRequest>& PaintedArcs() {
  static std::vector<AngleArcRequest> arcs;
  return arcs;
}
void RecordArc(DrawContext*, const AngleArcRequest& arc) {
  PaintedArcs().push_back(arc);
}

class AngleMarkTest : public InteractionFixture {
 protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    savedDefaults = DefaultMarkerSettings();
    SetDefaultMarkerSettings(1, 0);
    PaintedArcs().clear();
    ProgramModules().Hooks<AngleArcPainterHook>().Install({&RecordArc});
    radius = PointMetrics(DocumentSvc().Preferences().defaultPointStyle).markerRadius;
  }
  void TearDown() override {
    FreeAngleMarkGesture(gesture);
    sketch->heap.Free(&list);
    SetDefaultMarkerSettings(savedDefaults.arcCount, savedDefaults.flags);
    InteractionFixture::TearDown();
  }

  GObj* Line(GObj* a, GObj* b) { return Build(ConstraintRow::Line, {a, b}); }
  GObj* OnPath(GObj* path, double t) {
    return Build(ConstraintRow::PointOnPath, {path}, Params({t}));
  }

  // Two lines meeting at (300, 300), their defining points behind the
  // crossing: line 1 runs in +x, line 2 in +y.
  void CrossingLines() {
    line1 = Line(Pt(100, 300), Pt(200, 300));
    line2 = Line(Pt(300, 100), Pt(300, 200));
  }

  void Begin(GObj* obj, ScreenPoint press) {
    ASSERT_EQ(BeginAngleMarkGesture(*sketch, false, obj, &gesture, press), 1);
    ASSERT_NE(gesture, nullptr);
  }
  int32_t Step(int x, int y) {
    return StepAngleMarkGesture(TestMachine(), *sketch, P(x, y), gesture);
  }
  // Makes the mark; the gesture is gone afterwards whatever the result.
  GObj* Create() {
    GObj* marker = nullptr;
    const int32_t made = CreateAngleMark(*sketch, gesture, &list, &marker);
    gesture = nullptr;
    EXPECT_EQ(made != 0, marker != nullptr);
    return marker;
  }
  std::vector<GObj*> ListObjects() {
    std::vector<GObj*> out;
    for (int32_t i = 0; i < CreationListCount(*sketch, list); ++i) {
      out.push_back(CreationListItem(*sketch, i, &list, nullptr));
    }
    return out;
  }
  std::set<GObj*> ParentsOf(GObj* obj) const {
    std::set<GObj*> out;
    for (int32_t i = 0; i < ParentCount(*sketch, obj); ++i) out.insert(ParentAt(*sketch, obj, i));
    return out;
  }
  static void ExpectAt(const GObj* point, double x, double y) {
    EXPECT_NEAR(Pos(point).x, x, 1e-9);
    EXPECT_NEAR(Pos(point).y, y, 1e-9);
  }

  AngleMarkerSettings savedDefaults;
  AngleMarkGesture* gesture = nullptr;
  HeapHandle list = 0;
  double radius = 0;
  GObj* line1 = nullptr;
  GObj* line2 = nullptr;
};

TEST_F(AngleMarkTest, APointEndingOneSegmentStartsNothingAndTwoDirectionsDo) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 100);
  Segment(a, b);
  int32_t kind = -1;
  EXPECT_EQ(QualifyAnglePress(*sketch, nullptr, a, &kind), 0);
  EXPECT_EQ(BeginAngleMarkGesture(*sketch, false, a, &gesture, P(100, 100)), 0);
  EXPECT_EQ(gesture, nullptr);
  // A second segment from the same point gives the second direction.
  Segment(a, Pt(100, 200));
  EXPECT_EQ(QualifyAnglePress(*sketch, nullptr, a, &kind), 1);
  EXPECT_EQ(kind, kAnglePressVertex);
  // The press must hit the object.
  EXPECT_EQ(QualifyAnglePress(*sketch, nullptr, a, nullptr), 1);
  const ScreenPoint far = P(150, 150);
  EXPECT_EQ(QualifyAnglePress(*sketch, &far, a, nullptr), 0);
}

TEST_F(AngleMarkTest, NearASegmentEndOnlyTheDirectionTowardTheOtherEndLeaves) {
  GObj* segment = Segment(Pt(100, 100), Pt(300, 100));
  struct Case {
    double x;
    int32_t index;
    double angle;
  } cases[] = {{103, 0, 0.0}, {297, 1, kHalf}};
  for (const Case& c : cases) {
    AngleRay rays[2];
    ASSERT_EQ(RayDirectionsOfStraight(segment, PointD{c.x, 100}, rays), 1) << c.x;
    EXPECT_EQ(rays[0].index, c.index) << c.x;
    EXPECT_NEAR(rays[0].angle, c.angle, 1e-12) << c.x;
    int32_t seen = 0;
    ForEachRayAtVertex(*sketch, PointD{c.x, 100}, [&](const AngleRay&) { return ++seen > 0; });
    EXPECT_EQ(seen, 1) << c.x;
  }
  // Away from both ends: both directions.
  AngleRay rays[2];
  EXPECT_EQ(RayDirectionsOfStraight(segment, PointD{105, 100}, rays), 2);
}

TEST_F(AngleMarkTest, AVertexMarkFollowsThePointerAndWidensBeyond120) {
  GObj* a = Pt(200, 200);
  Segment(a, Pt(300, 200));  // angle 0
  Segment(a, Pt(200, 100));  // angle -pi/2
  Begin(a, P(200, 200));
  ASSERT_NE(gesture, nullptr);
  // Over the point's own disc nothing shows.
  EXPECT_EQ(Step(202, 199), 0);
  // Near: the angle between the two neighbours of the pointer's direction.
  EXPECT_EQ(Step(230, 170), 1);
  EXPECT_EQ(gesture->wideRadius, 0.0);
  EXPECT_NEAR(gesture->firstRay.angle, -kQuarter, 1e-12);
  EXPECT_NEAR(gesture->secondRay.angle, 0.0, 1e-12);
  EXPECT_EQ(TestMachine().CursorKind(), kCursorAngleGesture);
  // 130 away: the extension arc spans 0.0825 pi either side of the pointer.
  EXPECT_EQ(Step(200 + 78, 200 - 104), 1);
  const double a0 = std::atan2(-104.0, 78.0);
  EXPECT_NEAR(gesture->wideRadius, 1.5 * radius, 1e-6);
  EXPECT_NEAR(gesture->wideStart, a0 - 0.0825 * kHalf, 1e-9);
  EXPECT_NEAR(gesture->wideEnd, a0 + 0.0825 * kHalf, 1e-9);
  const int16_t half = static_cast<int16_t>(std::trunc(1.5 * radius) + 10);
  EXPECT_EQ(gesture->extent.left, 200 - half);
  EXPECT_EQ(gesture->extent.bottom, 200 + half);
  // Released there: a marker of the quarter angle on two new points... the
  // segments' far ends lie on the rays and are reused.
  GObj* marker = Create();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->row, ToIndex(ConstraintRow::MarkMinorAngle));
  EXPECT_EQ(ParentAt(*sketch, marker, 1), a);
  EXPECT_EQ(CreationListCount(*sketch, list), 1);  // only the marker is new
}

// The marks a crossing gesture makes, from the press on line 1 right of the
// crossing, out below it and onto line 2.
TEST_F(AngleMarkTest, ACrossingWithNoPointsMakesTheCrossingTwoRayPointsAndTheMarkerInOneBatch) {
  CrossingLines();
  int32_t kind = -1;
  ASSERT_EQ(QualifyAnglePress(*sketch, nullptr, line1, &kind), 1);
  EXPECT_EQ(kind, kAnglePressCrossing);
  Begin(line1, P(350, 300));
  ASSERT_NE(gesture, nullptr);
  EXPECT_EQ(gesture->directed, 1);
  EXPECT_EQ(Step(352, 305), 0);  // still on the line: not started
  EXPECT_EQ(gesture->started, 0);
  Step(330, 330);
  EXPECT_EQ(gesture->started, 1);
  EXPECT_EQ(Step(300, 350), 1);
  EXPECT_EQ(gesture->exchanged, 0);
  GObj* marker = Create();
  ASSERT_NE(marker, nullptr);
  const std::vector<GObj*> made = ListObjects();
  ASSERT_EQ(made.size(), 4u);
  GObj* crossing = made[0];
  EXPECT_EQ(RowOf(*crossing), ConstraintRow::IntersectStraights);
  EXPECT_EQ(ParentsOf(crossing), (std::set<GObj*>{line1, line2}));
  ExpectAt(crossing, 300, 300);
  // 2.5 first-arc radii along the dominant axis.
  std::set<std::pair<double, double>> rayPoints;
  for (GObj* p : {made[1], made[2]}) {
    EXPECT_EQ(p->row, ToIndex(ConstraintRow::PointOnPath));
    rayPoints.insert({Pos(p).x, Pos(p).y});
  }
  EXPECT_EQ(rayPoints, (std::set<std::pair<double, double>>{{300 + 2.5 * radius, 300},
                                                            {300, 300 + 2.5 * radius}}));
  EXPECT_EQ(made[3], marker);
  EXPECT_EQ(marker->row, ToIndex(ConstraintRow::MarkMinorAngle));
  EXPECT_EQ(ParentAt(*sketch, marker, 1), crossing);
  EXPECT_EQ(ParentsOf(marker), (std::set<GObj*>{made[0], made[1], made[2]}));
  // The crossing press draws the marker with its direction tick; the
  // default for later markers is left as it was.
  EXPECT_EQ(AsAngleMarker(marker)->flags & 1, 1);
  EXPECT_EQ(DefaultMarkerSettings().flags, 0);
}

TEST_F(AngleMarkTest, TheAngleOfTwoCrossingSegmentsRunsTowardTheirBodiesOverPointsOnThem) {
  // The crossing (300, 300) lies at 0.4 of the first segment and 0.75 of
  // the second: the sides run toward (600, 300) and toward (300, 0), and
  // points already there serve.
  GObj* far = Pt(600, 300);
  GObj* top = Pt(300, 0);
  GObj* across = Segment(Pt(100, 300), far);
  GObj* upright = Segment(top, Pt(300, 400));
  GObj* onAcross = OnPath(across, 0.7);
  GObj* first = nullptr;
  GObj* vertex = nullptr;
  GObj* second = nullptr;
  ASSERT_EQ(FindOrCreateAngleOfStraights(*sketch, across, upright, &list, &first, &vertex, &second),
            1);
  EXPECT_EQ(RowOf(*vertex), ConstraintRow::IntersectStraights);
  ExpectAt(vertex, 300, 300);
  EXPECT_TRUE(first == far || first == onAcross);
  EXPECT_EQ(second, top);
  EXPECT_EQ(ListObjects(), std::vector<GObj*>{vertex});  // only the crossing is new

  // A side with no point on it gets one 2.5 first-arc radii along it.
  HeapHandle more = 0;
  GObj* line = Line(Pt(100, 200), Pt(200, 200));
  ASSERT_EQ(FindOrCreateAngleOfStraights(*sketch, line, upright, &more, &first, &vertex, &second),
            1);
  ExpectAt(vertex, 300, 200);
  ExpectAt(first, 300 + 2.5 * radius, 200);
  EXPECT_EQ(second, top);
  sketch->heap.Free(&more);

  // Segments that do not meet leave the list as it was.
  const int32_t before = CreationListCount(*sketch, list);
  GObj* apart = Segment(Pt(100, 100), Pt(200, 100));
  GObj* short_ = Segment(Pt(300, 0), Pt(300, 50));
  EXPECT_EQ(FindOrCreateAngleOfStraights(*sketch, apart, short_, &list, &first, &vertex, &second),
            0);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(CreationListCount(*sketch, list), before);
}

TEST_F(AngleMarkTest, BackOverAPointOfThePressedLineMarksItsStraightAngle) {
  GObj* a = Pt(100, 300);
  GObj* b = Pt(200, 300);
  line1 = Line(a, b);
  GObj* on = OnPath(line1, 3);       // (400, 300)
  Line(Pt(700, 100), Pt(700, 200));  // a crossing makes line 1 a crossing press
  Begin(line1, P(500, 300));
  ASSERT_NE(gesture, nullptr);
  Step(450, 340);
  ASSERT_EQ(gesture->started, 1);
  EXPECT_EQ(Step(350, 300), 1);
  EXPECT_EQ(gesture->lineVertex, on->self);
  GObj* marker = Create();
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(RowOf(*marker) == ConstraintRow::MarkAngleCcw ||
              RowOf(*marker) == ConstraintRow::MarkAngleCw)
      << marker->row;
  EXPECT_EQ(ParentAt(*sketch, marker, 1), on);
  // Behind the vertex the nearer defining point is reused; ahead a new
  // point is made.
  std::set<GObj*> parents = ParentsOf(marker);
  EXPECT_TRUE(parents.count(b));
  EXPECT_EQ(CreationListCount(*sketch, list), 2);
  // A point beyond the pointer (outside 0.1..0.9 of the way) is no vertex.
  TruncateCreationList(*sketch, 0, &list);
  Begin(line1, P(500, 300));
  ASSERT_NE(gesture, nullptr);
  Step(450, 340);
  EXPECT_EQ(Step(420, 300), 0);
}

TEST_F(AngleMarkTest, TakenAroundTheCrossingToTheFarSideTheReflexAngleIsMarked) {
  CrossingLines();
  Begin(line1, P(350, 300));
  ASSERT_NE(gesture, nullptr);
  Step(350, 330);  // out below line 1, right of the crossing
  Step(250, 330);  // round below the crossing
  Step(250, 270);  // over line 1 on the far side of the crossing
  EXPECT_EQ(gesture->sideChanges, 1);
  EXPECT_NEAR(gesture->crossingParameter, 1.5, 1e-12);
  EXPECT_EQ(Step(300, 250), 1);  // onto line 2 above
  EXPECT_EQ(gesture->exchanged, 1);
  EXPECT_NEAR(gesture->secondRay.angle - gesture->firstRay.angle, 3 * kQuarter, 1e-9);
  GObj* marker = Create();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->row, ToIndex(ConstraintRow::MarkMajorAngle));
  EXPECT_NEAR(std::fabs(AsAngleMarker(marker)->sweep), 3 * kQuarter, 1e-9);
  // Straight onto line 2 above, without going round: the quarter angle.
  TruncateCreationList(*sketch, 0, &list);
  Begin(line1, P(350, 300));
  ASSERT_NE(gesture, nullptr);
  Step(350, 270);
  EXPECT_EQ(Step(300, 250), 1);
  EXPECT_EQ(gesture->exchanged, 0);
}

TEST_F(AngleMarkTest, AHiddenPointOnTheRayIsShownForTheBatchAndHiddenAgainOnRollback) {
  CrossingLines();
  GObj* hidden = OnPath(line1, 3);  // (400, 300), ahead of the crossing
  GObj::SetHiddenState(*sketch, hidden, 1, false);
  Begin(line1, P(350, 300));
  ASSERT_NE(gesture, nullptr);
  Step(330, 330);
  ASSERT_EQ(Step(300, 350), 1);
  GObj* marker = Create();
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(ParentsOf(marker).count(hidden));
  EXPECT_EQ(hidden->hidden, 0);
  uint32_t flags = 0;
  bool listed = false;
  for (int32_t i = 0; i < CreationListCount(*sketch, list); ++i) {
    if (CreationListItem(*sketch, i, &list, &flags) == hidden) {
      listed = true;
      EXPECT_EQ(flags, kShownForList);
    }
  }
  EXPECT_TRUE(listed);
  const ObjRef markerRef = marker->self;
  TruncateCreationList(*sketch, 0, &list);
  EXPECT_EQ(hidden->hidden, 1);
  EXPECT_EQ(sketch->At(markerRef), nullptr);
  // The sketch list holds exactly what was there before.
  std::vector<GObj*> order = ListOrder();
  EXPECT_EQ(order.size(), 7u);
  EXPECT_EQ(sketch->hiddenCount, 1);
}

TEST_F(AngleMarkTest, ClickingAMarkerStepsItsArcsAndShiftKeepsTheDefault) {
  GObj* a = Pt(200, 200);
  GObj* marker = Build(ConstraintRow::MarkMinorAngle, {Pt(300, 200), a, Pt(200, 100)});
  ASSERT_NE(marker, nullptr);
  struct Case {
    int32_t before;
    int32_t flags;
    int32_t after;
    int32_t defaultAfter;
  } cases[] = {{4, 0, 1, 1}, {1, 0, 2, 2}, {2, 0x123, 3, 2}, {3, 0x2, 4, 2}};
  SetDefaultMarkerSettings(2, 0);
  for (const Case& c : cases) {
    if (c.flags == 0) SetDefaultMarkerSettings(9, 0);
    AsAngleMarker(marker)->arcCount = c.before;
    const size_t marked = services.Matching("MarkSketchModified").size();
    CycleAngleMarkCount(*sketch, marker, c.flags);
    EXPECT_EQ(AsAngleMarker(marker)->arcCount, c.after) << c.before;
    if (c.flags == 0) {
      EXPECT_EQ(DefaultMarkerSettings().arcCount, c.after) << c.before;
    } else {
      EXPECT_EQ(DefaultMarkerSettings().arcCount, c.defaultAfter) << c.before;
    }
    EXPECT_EQ(services.Matching("MarkSketchModified").size(), marked + 1) << c.before;
  }
}

TEST_F(AngleMarkTest, ThePreviewIsPaintedOnlyWhileAMarkShows) {
  GObj* a = Pt(200, 200);
  Segment(a, Pt(300, 200));
  Segment(a, Pt(200, 100));
  std::vector<std::string> log;
  fakes::RecordingDrawContext dc(&log);
  const ShortRect everything{0, 0, 800, 600};
  Begin(a, P(200, 200));
  ASSERT_NE(gesture, nullptr);
  EXPECT_EQ(PaintOverlayList(), &gesture->overlay);
  PaintOverlays(sketch, everything, &dc);
  EXPECT_TRUE(PaintedArcs().empty());
  ASSERT_EQ(Step(230, 170), 1);
  PaintOverlays(sketch, ShortRect{600, 500, 700, 560}, &dc);  // away from the mark
  EXPECT_TRUE(PaintedArcs().empty());
  PaintOverlays(sketch, everything, &dc);
  ASSERT_EQ(PaintedArcs().size(), 1u);
  const AngleArcRequest arc = PaintedArcs()[0];
  EXPECT_EQ(arc.radius, radius);
  EXPECT_EQ(arc.opacity, 0.25);
  EXPECT_TRUE(arc.hasColour);
  EXPECT_EQ(arc.colour, sketch->defaults.colors[13]);
  EXPECT_EQ(arc.headDirection, 0);  // undirected by default
  EXPECT_NEAR(arc.start, -kQuarter, 1e-12);
  EXPECT_NEAR(arc.end, 0.0, 1e-12);
  // Wide: the faint extension arc as well.
  PaintedArcs().clear();
  Step(200 + 78, 200 - 104);
  PaintOverlays(sketch, everything, &dc);
  ASSERT_EQ(PaintedArcs().size(), 2u);
  EXPECT_FALSE(PaintedArcs()[1].hasColour);
  EXPECT_EQ(PaintedArcs()[1].penWidth, 0.5);
  // Back over the point: nothing.
  PaintedArcs().clear();
  EXPECT_EQ(Step(201, 201), 0);
  PaintOverlays(sketch, everything, &dc);
  EXPECT_TRUE(PaintedArcs().empty());
  sketch->dirty = ShortRect::Empty();
  FreeAngleMarkGesture(gesture);
  gesture = nullptr;
  EXPECT_EQ(PaintOverlayList(), nullptr);
  EXPECT_FALSE(sketch->dirty.IsEmpty());  // the preview's area is repainted
}

// The marker tool through the pointer machine.
class MarkerToolTest : public AngleMarkTest {
 protected:
  void SetUp() override {
    AngleMarkTest::SetUp();
    AllocateReserves();
    fakes::ReplaceService<PointerServices>(nullptr);
    InstallPointerStateMachine(ProgramModules(), TestWorkspace());
    InstallMarkerTool(ProgramModules());
    Machine().Reset(sketch);
    Machine().Settings() = PointerSettings{};
    Machine().Settings().tool = kToolMarker;
  }
  void TearDown() override {
    Machine().Reset(sketch);
    UninstallMarkerTool();
    AngleMarkTest::TearDown();
  }
  static PointerStateMachine& Machine() { return TestMachine(); }
  int32_t CountObjects() { return static_cast<int32_t>(ListOrder().size()); }
};

TEST_F(MarkerToolTest, ACrossingGestureIsOneUndoStep) {
  CrossingLines();
  const int32_t before = CountObjects();
  Machine().OnPointerMove(sketch, 0, P(350, 300));
  EXPECT_EQ(Machine().State(), PointerStateId::TrackerHover);
  EXPECT_EQ(Machine().CursorKind(), 27);
  Machine().OnPointerDown(sketch, 0, P(350, 300));
  EXPECT_EQ(Machine().State(), PointerStateId::TrackerPressed);
  Machine().OnPointerMove(sketch, 0, P(330, 330));
  Machine().OnPointerMove(sketch, 0, P(300, 350));
  EXPECT_EQ(Machine().CursorKind(), kCursorAngleGesture);
  Machine().OnPointerUp(sketch, 0, P(300, 350));
  EXPECT_EQ(CountObjects(), before + 4);
  EXPECT_EQ(PaintOverlayList(), nullptr);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(CountObjects(), before);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(CountObjects(), before + 4);
}

TEST_F(MarkerToolTest, AClickOnAStraightAddsATickMarkACancelMakesNothingAndAMarkerClickCycles) {
  CrossingLines();
  const int32_t before = CountObjects();
  // A click without a drag: the gesture never follows; a tick mark goes
  // on the line where it was clicked, as one undo step.
  Machine().OnPointerDown(sketch, 0, P(350, 300));
  Machine().OnPointerUp(sketch, 0, P(350, 300));
  EXPECT_EQ(CountObjects(), before + 1);
  EXPECT_EQ(PaintOverlayList(), nullptr);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(CountObjects(), before);
  // A cancel in the middle of a shown mark.
  Machine().OnPointerDown(sketch, 0, P(350, 300));
  Machine().OnPointerMove(sketch, 0, P(330, 330));
  Machine().OnPointerMove(sketch, 0, P(300, 350));
  ASSERT_NE(PaintOverlayList(), nullptr);
  Machine().CancelPointerInteraction(sketch);
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);
  EXPECT_EQ(PaintOverlayList(), nullptr);
  EXPECT_EQ(CountObjects(), before);
  EXPECT_NE(StepUndoRedo(*sketch, true), kStatusOk);
  // Over a marker: a click adds an arc.
  GObj* a = Pt(500, 500);
  GObj* marker = Build(ConstraintRow::MarkMinorAngle, {Pt(560, 500), a, Pt(500, 440)});
  ASSERT_NE(marker, nullptr);
  Machine().OnPointerMove(sketch, 0, P(508, 492));
  EXPECT_EQ(Machine().CursorKind(), 30);
  Machine().OnPointerDown(sketch, 0, P(508, 492));
  Machine().OnPointerUp(sketch, 0, P(508, 492));
  EXPECT_EQ(AsAngleMarker(marker)->arcCount, 2);
  // Another tool ends the hover tracker.
  Machine().Settings().tool = kToolPoint;
  Machine().OnPointerMove(sketch, 0, P(509, 492));
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);
}

TEST_F(MarkerToolTest, AVertexPressFollowsAtOnce) {
  GObj* a = Pt(200, 200);
  Segment(a, Pt(300, 200));
  Segment(a, Pt(200, 100));
  const int32_t before = CountObjects();
  Machine().OnPointerMove(sketch, 0, P(200, 200));
  EXPECT_EQ(Machine().CursorKind(), kCursorAngleGesture);
  Machine().OnPointerDown(sketch, 0, P(200, 200));
  Machine().OnPointerMove(sketch, 0, P(230, 170));
  Machine().OnPointerUp(sketch, 0, P(230, 170));
  EXPECT_EQ(CountObjects(), before + 1);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(CountObjects(), before);
}

}  // namespace
}  // namespace vel::testing
