// Marker ink: the point rings, pen packets and their pressure, the shapes
// strokes are drawn with, and the marker tool drawing, erasing and
// committing free strokes.
#include "interaction/marker_ink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "constructions/tick_mark.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/paint/overlays.h"
#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/selection.h"
#include "fakes/fake_clock.h"
#include "fakes/scoped_service.h"
#include "interaction/ink_geometry.h"
#include "interaction/ink_packets.h"
#include "interaction/marker_tool.h"
#include "interaction/pointer_input.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"
#include "interaction/whiteboard_input.h"
#include "interaction_fixture.h"
#include "support/test_workspace.h"

namespace vel::testing {
namespace {

// Ink is tested from the bottom up: the ring that stores points, the sink that queues pen packets,
// the geometry that makes curves, dots and bounds, then the marker tool and the routing of
// whiteboard contacts. The tool tests drive the pointer state machine with Down, Move and Up and
// read finished strokes from MarkerInkStrokes; stopping the tracking activity hands them to a
// recording host. Much of this state is program-wide, so the fixtures reset it around each test
// and put in their own doubles. Time comes from a variable the tests advance by hand.
InkPoint InkAt(float x, float y, float pressure = 0.5f) {
  return InkPoint{x, y, pressure};
}

TEST(InkPointRing, KeepsTheNewestPointsInOrderWhenFull) {
  InkPointRing ring;
  // One point more than fits, with its index as x: the point with x = 0 is pushed out and x = 1
  // becomes the oldest.
  for (int i = 0; i < kInkPointCapacity + 1; ++i) ring.Push(InkAt(static_cast<float>(i), 0));
  ASSERT_EQ(ring.Count(), kInkPointCapacity);
  EXPECT_EQ(ring.At(0).x, 1.0f);
  EXPECT_EQ(ring.At(kInkPointCapacity - 1).x, static_cast<float>(kInkPointCapacity));
  // Leaves the two newest points, whose x are capacity - 1 and capacity.
  ring.DropFront(kInkPointCapacity - 2);
  ASSERT_EQ(ring.Count(), 2);
  EXPECT_EQ(ring.At(0).x, static_cast<float>(kInkPointCapacity - 1));
}

// The raw value is clamped to its range, scaled to 0..1 and halved: 51 in 0..255 gives 0.2 * 0.5 =
// 0.1. Where max does not exceed min, the result is the full 0.5.
TEST(InkPressure, ScalesIntoHalfAndSurvivesAnEmptyRange) {
  struct Case {
    double raw, min, max;
    float expected;
  };
  const Case cases[] = {
      {0, 0, 255, 0.0f},  {255, 0, 255, 0.5f}, {51, 0, 255, 0.1f},
      {0.5, 0, 1, 0.25f}, {300, 0, 255, 0.5f},  // out of range: clamped
      {7, 7, 7, 0.5f},                          // max = min: no division by zero
      {5, 9, 3, 0.5f},                          // inverted range
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ScaleInkPressure(c.raw, c.min, c.max), c.expected, 1e-6)
        << c.raw << " in " << c.min << ".." << c.max;
  }
  // A himetric unit is a hundredth of a millimetre, so 2540 of them make one inch and give as many
  // pixels as the resolution says. A resolution of 0 counts as 96.
  EXPECT_NEAR(HimetricToPixels(2540, 96), 96.0, 1e-9);
  EXPECT_NEAR(HimetricToPixels(2540, 0), 96.0, 1e-9);
}

TEST(InkPackets, DrainHandsOverTheStrokeBeforeTheFirstEnd) {
  InkPacketSink sink;
  // The fields are x, y, whether the pen reported a pressure, and the raw pressure, which does not
  // count when the third field is false.
  const InkPacketSink::Packet first[] = {{10, 20, true, 128}, {11, 21, false, 0}};
  sink.AddPackets(first, 2, 0, 255);
  EXPECT_TRUE(sink.HadPressure());
  sink.EndStroke();
  const InkPacketSink::Packet second[] = {{50, 60, true, 255}};
  sink.AddPackets(second, 1, 0, 255);

  std::vector<InkPoint> out;
  int32_t ended = 0;
  // The result is true because an end was found. The two points before it are handed over, and the
  // point at (50, 60) that came after it is discarded, as nothing stays pending.
  EXPECT_TRUE(sink.Drain(&out, &ended, kDrainKeepEnded));
  EXPECT_EQ(ended, 1);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[0].pressure, 128.0 / 255 * 0.5, 1e-6);
  EXPECT_EQ(out[1].pressure, kInkDefaultPressure);
  EXPECT_EQ(sink.PendingCount(), 0);

  // Dropping completed strokes keeps the running one only; after an end
  // the ring restarts with a separator.
  sink.AddPackets(first, 2, 0, 255);
  sink.EndStroke();
  sink.AddPackets(second, 1, 0, 255);
  // The two points before the end are skipped and the running stroke's point is handed over. The
  // result is false although an end was passed, since the stroke handed over has not ended.
  EXPECT_FALSE(sink.Drain(&out, &ended, kDrainDropCompleted));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].x, 50.0f);
  // The one entry left is the separator. The next drain meets it as an end with no points before
  // it, so it returns true but leaves ended at 0.
  EXPECT_EQ(sink.PendingCount(), 1);
  EXPECT_TRUE(sink.Drain(&out, &ended, 0));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ended, 0);

  // A packet of zero pressure must not read as the end of a stroke.
  const InkPacketSink::Packet light[] = {{1, 1, true, 0}};
  sink.AddPackets(light, 1, 0, 255);
  EXPECT_FALSE(sink.Drain(&out, &ended, kDrainKeepEnded));
  ASSERT_EQ(out.size(), 1u);
  // ScaleInkPressure gives exactly 0 for this packet, so the sink has to store something above it.
  EXPECT_GT(out[0].pressure, 0.0f);

  // A disabled sink takes neither points nor ends; a stored end would show up in the pending
  // count.
  sink.SetEnabled(false);
  sink.AddPackets(first, 2, 0, 255);
  sink.EndStroke();
  EXPECT_EQ(sink.PendingCount(), 0);
}

TEST(InkPackets, HimetricPacketsFollowTheResolution) {
  InkPacketSink sink;
  // The axes are converted separately: x uses 192, and y falls back to 96 for the 0, so one inch
  // each way becomes (192, 96).
  sink.SetResolution(192, 0);
  const InkPacketSink::Packet p[] = {{2540, 2540, false, 0}};
  sink.AddHimetricPackets(p, 1, 0, 0);
  std::vector<InkPoint> out;
  int32_t ended = 0;
  sink.Drain(&out, &ended, kDrainKeepEnded);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].x, 192.0f);
  EXPECT_EQ(out[0].y, 96.0f);
}

TEST(InkGeometry, SmoothSegmentsUseNeighbourTangents) {
  const std::vector<InkPoint> pts = {InkAt(0, 0), InkAt(30, 0), InkAt(30, 30)};
  const std::vector<InkBezier> s = SmoothInkSegments(pts);
  ASSERT_EQ(s.size(), 2u);
  // End tangent: p1 − p0 = (30, 0); inner tangent (p2 − p0) / 4 = (7.5, 7.5).
  EXPECT_DOUBLE_EQ(s[0].c0.x, 10.0);
  EXPECT_DOUBLE_EQ(s[0].c0.y, 0.0);
  // A control point lies a third of the tangent from its end: (30, 0) - (7.5, 7.5) / 3 = (27.5,
  // -2.5). For the last segment the tangent is p2 - p1 = (0, 30), which gives (30, 30) - (0, 10) =
  // (30, 20).
  EXPECT_DOUBLE_EQ(s[0].c1.x, 27.5);
  EXPECT_DOUBLE_EQ(s[0].c1.y, -2.5);
  EXPECT_DOUBLE_EQ(s[1].c1.x, 30.0);
  EXPECT_DOUBLE_EQ(s[1].c1.y, 20.0);
  // A single point spans no segment, so there is no curve to return.
  EXPECT_TRUE(SmoothInkSegments({InkAt(1, 1)}).empty());
}

TEST(InkGeometry, DotsSpaceEvenlyWithInterpolatedPressure) {
  const std::vector<InkDot> one = InkDots({InkAt(5, 6, 0.5f)}, 8);
  ASSERT_EQ(one.size(), 1u);
  // Radius 1.8. The factor 0.9 belongs to the lone dot; the dots of a longer stroke below are
  // width * pressure / 2 without it.
  EXPECT_DOUBLE_EQ(one[0].radius, 0.9 * 8 * 0.5 / 2);

  const std::vector<InkDot> dots = InkDots({InkAt(0, 0, 0.1f), InkAt(3.5f, 0, 0.4f)}, 4);
  // Four dots leave three gaps of 3.5 / 3, about 1.17 pixels, so the last dot falls exactly on the
  // end point.
  ASSERT_EQ(dots.size(), 4u);  // floor(3.5) + 1
  EXPECT_DOUBLE_EQ(dots.front().centre.x, 0.0);
  EXPECT_DOUBLE_EQ(dots.back().centre.x, 3.5);
  EXPECT_NEAR(dots.front().radius, 4 * 0.1 / 2, 1e-6);
  EXPECT_NEAR(dots.back().radius, 4 * 0.4 / 2, 1e-6);
  // A wild sample does not ask for millions of dots.
  EXPECT_LT(InkDots({InkAt(0, 0), InkAt(1e9f, 0)}, 4).size(), 70000u);
}

TEST(InkGeometry, BoundsCoverTheCurveAndSevenPixels) {
  EXPECT_TRUE(InkStrokeBounds({}).IsEmpty());
  const ShortRect dot = InkStrokeBounds({InkAt(10, 20)});
  // A lone point gets one pixel and no margin, unlike a stroke with segments.
  EXPECT_EQ(dot, (ShortRect{10, 20, 11, 21}));
  const ShortRect r = InkStrokeBounds({InkAt(0, 0), InkAt(30, 0), InkAt(30, 30)});
  EXPECT_EQ(r.left, -7);
  // The bounds take in the control points, which enclose the curve: c1.y = -2.5 of the first
  // segment is rounded outwards to -3 before the margin is added.
  EXPECT_EQ(r.top, -3 - 7);    // the curve swings above the first segment
  // The second segment starts with c0.x = 30 + 7.5 / 3 = 32.5, rounded outwards to 33.
  EXPECT_EQ(r.right, 33 + 7);  // and to the right of the corner
  EXPECT_EQ(r.bottom, 37);
}

// --- the marker tool with a recording host ---

class RecordingInkHost : public MarkerInkHost {
 public:
  // Returns a copy of the current settings, so a test changes the ink of its next stroke by
  // assigning to the member.
  MarkerInkSettings Settings(const Sketch*) override { return settings; }
  // Reports no sample, and leaves the point untouched, until Move has stored one.
  bool LastPointerSample(InkPoint* point) override {
    if (!hasSample) return false;
    *point = sample;
    return true;
  }
  // Keeps the strokes and their area for the test and then returns false, leaving the picture
  // entry unfilled, so a commit can be checked without making an image.
  bool MakeInkImage(const std::vector<InkStroke>& strokes, const ShortRect& area,
                    PictureEntry*) override {
    committed.push_back(strokes);
    areas.push_back(area);
    return false;
  }
  MarkerInkSettings settings;
  bool hasSample = false;
  InkPoint sample;
  std::vector<std::vector<InkStroke>> committed;
  std::vector<ShortRect> areas;
};

// The time FakeClock returns. It is a global because the clock takes a plain function, which has
// nowhere else to keep state.
int64_t g_now = 0;
int64_t FakeClock() {
  return g_now;
}

class MarkerInkTest : public InteractionFixture {
 protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    AllocateReserves();
    fakes::UseClock(2, 1000, &FakeClock);
    g_now = 1000;
    // Takes out the pointer service in place, so that the real state machine installed next is the
    // one in use.
    fakes::ReplaceService<PointerServices>(nullptr);
    InstallPointerStateMachine(ProgramModules(), TestWorkspace());
    InstallMarkerTool(ProgramModules());
    InstallMarkerInk(ProgramModules());
    ProgramModules().Service<MarkerInkHost>().Install(&host);
    Machine().Reset(sketch);
    // Settings changed by an earlier test must not carry over, so they go back to their defaults
    // before the marker is chosen.
    Machine().Settings() = PointerSettings{};
    Machine().Settings().tool = kToolMarker;
  }
  // The machine is reset while the tool, the ink and the sketch are still there to be told of it;
  // the base class comes last, the reverse of SetUp.
  void TearDown() override {
    Machine().Reset(sketch);
    UninstallMarkerTool();
    UninstallMarkerInk();
    ResetWhiteboard();
    InteractionFixture::TearDown();
  }
  static PointerStateMachine& Machine() { return TestMachine(); }
  // What the view does with a pointer move: the machine hears of it and
  // the running stroke gets the sample.
  void Move(int x, int y, int32_t flags = 0) {
    Machine().OnPointerMove(Target(), flags, At(x, y));
    host.sample = InkAt(static_cast<float>(x), static_cast<float>(y));
    host.hasSample = true;
    // Asked only after the machine has handled the move, so the answer reflects the state that
    // move left behind.
    if (InkInput& ink = ProgramModules().Service<InkInput>().Get(); ink.InkActive()) {
      ink.InkAddPoint(At(x, y), 0.5f);
    }
  }
  // Moves to the spot first, so that the host already has a sample there when the button goes
  // down.
  void Down(int x, int y, int32_t flags = 0) {
    Move(x, y, flags);
    Machine().OnPointerDown(Target(), flags, At(x, y));
  }
  // Sends no move of its own, so the host's sample stays where the last Move put it.
  void Up(int x, int y, int32_t flags = 0) { Machine().OnPointerUp(Target(), flags, At(x, y)); }
  // The sketch the pointer events come from (the view's): the fixture's
  // unless a test draws on another.
  Sketch* Target() { return drawOn != nullptr ? drawOn : sketch; }
  Sketch* drawOn = nullptr;
  // Presses at the first pair, moves through the others and releases at the last. The list must
  // hold at least one pair, because its first element is read unchecked.
  void Stroke(std::initializer_list<std::pair<int, int>> points, int32_t flags = 0) {
    auto it = points.begin();
    Down(it->first, it->second, flags);
    for (++it; it != points.end(); ++it) Move(it->first, it->second, flags);
    const auto last = *(points.end() - 1);
    Up(last.first, last.second, flags);
  }
  // Collects the tick marks in list order, which shows whether a click made a mark instead of ink.
  std::vector<GObj*> Marks() {
    std::vector<GObj*> out;
    for (GObj* obj : ListOrder()) {
      if (ClassOf(obj) == ObjectClass::TickMark) out.push_back(obj);
    }
    return out;
  }

  RecordingInkHost host;
};

TEST_F(MarkerInkTest, AClickOnEmptyPaperLeavesOneDot) {
  Down(100, 120);
  Up(100, 120);
  // Releasing the button ends the stroke but not the session, which stays open to collect more.
  ASSERT_TRUE(MarkerSessionOpen());
  EXPECT_TRUE(ActivityRunning(kActivityTracking));
  const std::vector<InkStroke>& strokes = MarkerInkStrokes();
  ASSERT_EQ(strokes.size(), 1u);
  ASSERT_EQ(strokes[0].points.size(), 1u);  // the press point, once
  EXPECT_EQ(strokes[0].points[0], InkAt(100, 120));
  EXPECT_FALSE(MarkerInk().inkArea.IsEmpty());
  EXPECT_FALSE(MarkerInk().drawing);
}

TEST_F(MarkerInkTest, StrokesCollectUntilTheSessionEndsAsOnePicture) {
  Stroke({{100, 100}, {120, 110}, {140, 100}});
  Stroke({{300, 300}, {310, 320}});
  ASSERT_EQ(MarkerInkStrokes().size(), 2u);
  EXPECT_EQ(MarkerInkStrokes()[0].points.size(), 3u);
  // The settings are untouched here, so this is the width their default index selects.
  EXPECT_EQ(MarkerInkStrokes()[0].width, kMarkerWidths[1]);
  // A copy, because ending the session resets the ink state while the host's record is still to be
  // compared with this area.
  const ShortRect area = MarkerInk().inkArea;
  // The area joins both strokes with their margin of 7: the leftmost point has x = 100 and the
  // lowest, with y growing downwards, y = 320.
  EXPECT_LE(area.left, 100 - 7);
  EXPECT_GE(area.bottom, 320 + 7);
  EXPECT_NE(PaintOverlayList(), nullptr);

  // Another tool (or any command) ends the session: the ink is offered as
  // one image of the whole area, then everything is reset.
  StopActivity(kActivityTracking);
  ASSERT_EQ(host.committed.size(), 1u);
  EXPECT_EQ(host.committed[0].size(), 2u);
  EXPECT_EQ(host.areas[0], area);
  EXPECT_FALSE(MarkerSessionOpen());
  EXPECT_FALSE(ActivityRunning(kActivityTracking));
  EXPECT_TRUE(MarkerInkStrokes().empty());
  EXPECT_EQ(PaintOverlayList(), nullptr);
}

TEST_F(MarkerInkTest, APressWithTheCommitFlagEndsTheSessionBeforeItDraws) {
  Stroke({{100, 100}, {140, 100}});
  ASSERT_TRUE(MarkerSessionOpen());
  Down(200, 200, 0x80);
  EXPECT_EQ(Machine().CursorKind(), 24);  // drawing
  // The commit has already happened while the button is down, and it holds the earlier stroke
  // only.
  ASSERT_EQ(host.committed.size(), 1u);
  EXPECT_EQ(host.committed[0].size(), 1u);
  Move(220, 210, 0x80);
  Up(220, 210, 0x80);
  // The new stroke begins a session of its own.
  ASSERT_EQ(MarkerInkStrokes().size(), 1u);
  EXPECT_EQ(MarkerInkStrokes()[0].points.front(), InkAt(200, 200));
}

TEST_F(MarkerInkTest, ShiftErasesOnlyWhileASessionIsOpen) {
  // Without a session Shift draws.
  Stroke({{100, 100}, {140, 100}}, kPointerShift);
  ASSERT_EQ(MarkerInkStrokes().size(), 1u);
  EXPECT_NE(MarkerInkStrokes()[0].mode, kInkErasing);
  // Only hovering: with a session open Shift changes the cursor before any press.
  Move(120, 100, kPointerShift);
  EXPECT_EQ(Machine().CursorKind(), 25);
  Stroke({{110, 100}, {130, 100}}, kPointerShift);
  // An erasing stroke is added to the list like a drawn one and told apart by its mode; the stroke
  // it passes over stays in the list.
  ASSERT_EQ(MarkerInkStrokes().size(), 2u);
  EXPECT_EQ(MarkerInkStrokes()[1].mode, kInkErasing);
  // Erasing adds nothing to the area and the mode returns to drawing.
  EXPECT_EQ(MarkerInk().mode, MarkerInk().defaultMode);
}

TEST_F(MarkerInkTest, PressureDotsFollowTheSettingAndTheWhiteboard) {
  struct Case {
    int32_t ink;
    bool board;
    int32_t mode;
  };
  // Ink mode 0 stays smooth even with a board connected, 1 gives dots even without one, and 2
  // follows the board.
  for (const Case c : {Case{0, true, kInkSmooth}, Case{1, false, kInkPressureDots},
                       Case{2, false, kInkSmooth}, Case{2, true, kInkPressureDots}}) {
    host.settings.inkMode = c.ink;
    host.settings.widthIndex = 0;
    WhiteboardBoardStatus(c.board);
    Stroke({{10, 10}, {20, 20}});
    ASSERT_FALSE(MarkerInkStrokes().empty());
    EXPECT_EQ(MarkerInkStrokes().back().mode, c.mode) << c.ink << " " << c.board;
    EXPECT_EQ(MarkerInkStrokes().back().width, kMarkerWidths[0]);
    // Ends the session, so the next case starts with an empty list of strokes.
    StopActivity(kActivityTracking);
  }
  WhiteboardBoardStatus(false);
}

TEST_F(MarkerInkTest, APenColourOverridesTheSketchColour) {
  host.settings.hasSketchColor = true;
  host.settings.sketchColor = 0x00112233;
  Stroke({{10, 10}, {20, 20}});
  EXPECT_EQ(MarkerInkStrokes().back().color, 0x00112233u);
  StopActivity(kActivityTracking);
  // The colour itself keeps its old value, yet the stroke takes the default: the flag alone
  // decides whether it counts.
  host.settings.hasSketchColor = false;
  Stroke({{10, 10}, {20, 20}});
  EXPECT_EQ(MarkerInkStrokes().back().color, kDefaultMarkerColor);
}

TEST_F(MarkerInkTest, AStrokeKeepsItsNewestTenThousandPoints) {
  Down(0, 0);
  // Gets the stroke under way before points are fed straight to the ink service.
  Move(1, 0);
  for (int i = 0; i < kInkPointCapacity + 1; ++i) {
    ProgramModules().Service<InkInput>().Get().InkAddPoint(At(i % 500, i / 500), 0.5f);
  }
  EXPECT_EQ(MarkerStrokeBuffer().Count(), kInkPointCapacity);
  // The last index equals the capacity, so the newest point has x = capacity % 500 and y =
  // capacity / 500 = 20. The loop adds more points than fit, so those from Down and Move are gone.
  EXPECT_EQ(MarkerStrokeBuffer().At(kInkPointCapacity - 1), InkAt(kInkPointCapacity % 500, 20));
  Up(0, 0);
}

TEST_F(MarkerInkTest, PenPacketsJoinTheRunningStroke) {
  Down(10, 10);
  Move(12, 10);
  const InkPacketSink::Packet packets[] = {{20, 10, true, 0.8}, {30, 10, true, 1.0}};
  // The range is 0..1 here, so 0.8 becomes a pressure of 0.4 and 1.0 the highest value, 0.5.
  TheInkPacketSink().AddPackets(packets, 2, 0, 1);
  TheInkPacketSink().EndStroke();
  Up(30, 10);
  const InkStroke& stroke = MarkerInkStrokes().back();
  // The two packets join at least one point from the pointer; how many pointer points are kept is
  // left open.
  ASSERT_GE(stroke.points.size(), 3u);
  EXPECT_EQ(stroke.points.back().x, 30.0f);
  EXPECT_NEAR(stroke.points.back().pressure, 0.5, 1e-6);
}

TEST_F(MarkerInkTest, APressHeldOnAPathDrawsInkInsteadOfAMark) {
  Segment(Pt(100, 100), Pt(300, 100));
  Down(150, 100);
  // The clock moves only here. These 600 units between press and release make it a hold, while the
  // later click takes no time at all.
  g_now += 600;
  Up(150, 100);
  EXPECT_TRUE(Marks().empty());
  ASSERT_EQ(MarkerInkStrokes().size(), 1u);
  // A quick click on the path adds a tick mark, ending the ink session first.
  Down(200, 100);
  Up(200, 100);
  EXPECT_EQ(Marks().size(), 1u);
  EXPECT_EQ(host.committed.size(), 1u);
  EXPECT_FALSE(MarkerSessionOpen());
}

TEST_F(MarkerInkTest, ACancelledStrokeKeepsNoPoint) {
  Down(50, 50);
  host.hasSample = false;
  // Goes to the machine directly, because Move would store a sample again and give the stroke a
  // point.
  Machine().OnPointerMove(sketch, 0, At(60, 60));
  Machine().CancelPointerInteraction(sketch);
  EXPECT_FALSE(MarkerInk().drawing);
  EXPECT_TRUE(MarkerInkStrokes().empty());
}

TEST_F(MarkerInkTest, ASketchThatGoesAwayTakesItsUncommittedInkWithIt) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  // Drawn in a view of the other sketch, not the fixture's.
  drawOn = other;
  // Both dirty areas are emptied first, so whatever is dirty afterwards was caused by the stroke.
  sketch->dirty = ShortRect::Empty();
  other->dirty = ShortRect::Empty();
  Stroke({{10, 10}, {40, 20}});
  ASSERT_TRUE(MarkerSessionOpen());
  EXPECT_EQ(MarkerInk().sketch, other);
  // Its ink is repainted in that sketch alone.
  EXPECT_FALSE(other->dirty.IsEmpty());
  EXPECT_TRUE(sketch->dirty.IsEmpty());
  // Put back before the sketch is destroyed, or Target would pass the freed pointer on with the
  // next event.
  drawOn = nullptr;
  DestroySketch(other);
  // Nothing may still point at the freed sketch: no overlay paints its ink
  // and a later end of the session offers nothing to commit.
  EXPECT_FALSE(MarkerSessionOpen());
  EXPECT_EQ(PaintOverlayList(), nullptr);
  EXPECT_TRUE(MarkerInkStrokes().empty());
  EXPECT_FALSE(ActivityRunning(kActivityTracking));
  StopActivity(kActivityTracking);
  EXPECT_TRUE(host.committed.empty());
  // The tool draws on in the sketch that is left.
  Stroke({{100, 100}, {120, 100}});
  EXPECT_EQ(MarkerInk().sketch, sketch);
  EXPECT_EQ(MarkerInkStrokes().size(), 1u);
}

// --- whiteboard contact routing ---

class RecordingBoardView : public WhiteboardView {
 public:
  // Shifts x by 1000, so a logged value shows its coordinates: 50 is a client position, 1050 the
  // same place in the sketch.
  PointD ClientToSketch(PointD client) override { return PointD{client.x + 1000, client.y}; }
  void SendPointer(int32_t event, int32_t flags, PointD client) override {
    sent.push_back({event, flags, client.x});
  }
  // Null unless a test sets the sketch the view shows.
  Sketch* ContactSketch() override { return shows; }
  Sketch* shows = nullptr;
  struct Sent {
    int32_t event, flags;
    double x;
    bool operator==(const Sent&) const = default;
  };
  std::vector<Sent> sent;
};

class RecordingTouchTarget : public WhiteboardTouchTarget {
 public:
  void Begin(Sketch* s, PointD point, int32_t id) override {
    log.push_back({'b', id, point.x});
    sketches.push_back(s);
  }
  void Move(int32_t id, PointD sketch) override { log.push_back({'m', id, sketch.x}); }
  // Lifting a contact has no position, so the log entry gets 0 for x.
  void End(int32_t id) override { log.push_back({'e', id, 0}); }
  bool MarkerStrokeActive() override { return strokeActive; }
  void EnableInk(bool on) override { inkOn = on; }
  struct Entry {
    char kind;
    int32_t id;
    double x;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> log;
  std::vector<Sketch*> sketches;  // of each Begin
  bool strokeActive = false;
  // Starts as true, so that a false seen later proves the board status switched the ink off.
  bool inkOn = true;
};

// Tests the routing alone: the view and the touch target only record what reaches them. Contacts
// and attached views outlive a test, so they are reset before and after it.
class WhiteboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWhiteboard();
    ProgramModules().Service<WhiteboardTouchTarget>().Install(&touch);
    AttachWhiteboardView(&view);
  }
  void TearDown() override { ResetWhiteboard(); }
  // Makes a contact on the attached view with y fixed at 5; a test that needs another view, a
  // colour or another id changes its copy.
  WhiteboardContact C(int32_t id, double x, int32_t tool = kWhiteboardFinger) {
    WhiteboardContact c;
    c.id = id;
    c.tool = tool;
    c.destination = &view;
    c.client = PointD{x, 5};
    return c;
  }
  RecordingBoardView view;
  RecordingTouchTarget touch;
};

TEST_F(WhiteboardTest, TheFirstContactIsThePointerAndTheSecondATouchContact) {
  using S = RecordingBoardView::Sent;
  using E = RecordingTouchTarget::Entry;
  Sketch* shown = CreateSketch(nullptr, ProgramModules());
  view.shows = shown;
  WhiteboardContactDown(C(1, 10));
  WhiteboardContactDown(C(2, 50));
  WhiteboardContactMove(C(1, 12));
  WhiteboardContactMove(C(2, 55));
  EXPECT_TRUE(WhiteboardContactsDown());
  // Lifting the first releases the button; the second keeps moving.
  WhiteboardContactUp(C(1, 12));
  // 0 means that no contact is the pointer. The second one is not promoted: it goes on as a touch
  // contact, and no second press reaches the view.
  EXPECT_EQ(WhiteboardPrimaryContact(), 0);
  WhiteboardContactMove(C(2, 60));
  WhiteboardContactUp(C(2, 60));
  EXPECT_EQ(view.sent, (std::vector<S>{{kWhiteboardPointerDown, 0, 10},
                                       {kWhiteboardPointerMove, 0, 12},
                                       {kWhiteboardPointerUp, 0, 12}}));
  EXPECT_EQ(touch.log,
            (std::vector<E>{{'b', 2, 1050}, {'m', 2, 1055}, {'m', 2, 1060}, {'e', 2, 0}}));
  // The second contact acts on the sketch of the view it landed on.
  EXPECT_EQ(touch.sketches, (std::vector<Sketch*>{shown}));
  EXPECT_FALSE(WhiteboardContactsDown());
  DestroySketch(shown);
}

TEST_F(WhiteboardTest, TheEraserActsOnlyDuringAMarkerStrokeAndPressesShift) {
  WhiteboardContactDown(C(3, 10, kWhiteboardEraser));
  // Outside a stroke the contact is dropped altogether: no event is sent and it does not become
  // the pointer.
  EXPECT_TRUE(view.sent.empty());
  EXPECT_EQ(WhiteboardPrimaryContact(), 0);
  touch.strokeActive = true;
  // The same id lands again without having been lifted, so the dropped contact must not have been
  // remembered.
  WhiteboardContactDown(C(3, 10, kWhiteboardEraser));
  ASSERT_EQ(view.sent.size(), 1u);
  EXPECT_EQ(view.sent[0].flags, kPointerShift);
}

TEST_F(WhiteboardTest, APenColourHoldsWhileThePenIsDown) {
  WhiteboardContact pen = C(4, 10, kWhiteboardPen);
  pen.hasColor = true;
  pen.color = 0x0000FF00;
  WhiteboardContactDown(pen);
  uint32_t color = 0;
  ASSERT_TRUE(GetMarkerColorOverride(&color));
  EXPECT_EQ(color, 0x0000FF00u);
  WhiteboardContactUp(pen);
  // The override goes with the lifted pen. The result says whether there is one, so the colour is
  // to be read only after true.
  EXPECT_FALSE(GetMarkerColorOverride(&color));
}

TEST_F(WhiteboardTest, ContactsOnViewsNotAttachedAreIgnoredAndTheBoardSwitchesPenInk) {
  RecordingBoardView other;
  WhiteboardContact c = C(5, 10);
  c.destination = &other;
  WhiteboardContactDown(c);
  EXPECT_TRUE(other.sent.empty());
  EXPECT_EQ(WhiteboardPrimaryContact(), 0);
  // This contact takes the pointer role, so the next one goes the touch way, where a view that is
  // not attached must be turned down as well.
  WhiteboardContactDown(C(6, 10));
  c.id = 7;
  WhiteboardContactDown(c);  // a second contact on no attached view
  EXPECT_TRUE(touch.log.empty());
  DetachWhiteboardView(&view);
  EXPECT_FALSE(WhiteboardViewAttached(&view));

  WhiteboardBoardStatus(true);
  EXPECT_TRUE(IsBoardConnected());
  // Pen ink is off while a board is connected and comes back on when the board goes.
  EXPECT_FALSE(touch.inkOn);
  WhiteboardBoardStatus(false);
  EXPECT_TRUE(touch.inkOn);
}

}  // namespace
}  // namespace vel::testing
