// The end handles of a plot: which handle is under the pointer, dragging
// one lengthens or shortens the domain (exchanging the ends when dragged
// past each other, except for a plot bounded at its start), and the drag is
// one undo step.
#include "values/plot_end_drag.h"

#include <cmath>

#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "locus_test_support.h"

namespace vel::testing {
namespace {

class PlotEndDragTest : public LocusFixture {
 protected:
  void TearDown() override {
    PlotEndEndpointDrag();
    LocusFixture::TearDown();
  }
  // y = x^2 over [-2, 2], 30 pixels per unit: handles at (340, 180) and
  // (460, 180).
  Locus* Parabola(int32_t mode = kDomainUnbounded) {
    system = System(30);
    return MakePlot(ConstraintRow::FunctionPlot, {Function("x ^ 2"), system.system}, -2, 2, 81,
                    mode);
  }
  // A pointer point `pixels` along the screen tangent from the handle.
  static ScreenPoint Along(const PlotEndDrag& d, double pixels) {
    const double length = std::hypot(d.tangentX, d.tangentY);
    return ScreenPoint{
        static_cast<int16_t>(std::lround(d.handle.x + pixels * d.tangentX / length)),
        static_cast<int16_t>(std::lround(d.handle.y + pixels * d.tangentY / length))};
  }
  static double Distance(const PlotEndDrag& d, ScreenPoint p) {
    return std::hypot(p.x - d.handle.x, p.y - d.handle.y);
  }

  BuiltSystem system;
};

TEST_F(PlotEndDragTest, HandlesAreHitWithinFourPixels) {
  Locus* plot = Parabola();
  ASSERT_EQ(plot->startEnd, kEndMarked);
  ASSERT_EQ(plot->endEnd, kEndMarked);
  ScreenPoint handle{};
  EXPECT_EQ(PlotHitTestEndpoint(ScreenPoint{344, 176}, plot, &handle), 1);
  EXPECT_EQ(handle, (ScreenPoint{340, 180}));
  EXPECT_EQ(PlotHitTestEndpoint(ScreenPoint{456, 184}, plot, &handle), 2);
  EXPECT_EQ(handle, (ScreenPoint{460, 180}));
  EXPECT_EQ(PlotHitTestEndpoint(ScreenPoint{345, 180}, plot, &handle), 0);
  // An end that is not marked has no handle.
  plot->startEnd = kEndPlain;
  EXPECT_EQ(PlotHitTestEndpoint(ScreenPoint{340, 180}, plot, &handle), 0);
  EXPECT_FALSE(PlotBeginEndpointDrag(*sketch, plot, ScreenPoint{340, 180}));
}

TEST_F(PlotEndDragTest, DraggingOutwardLengthensTheDomainAndUndoPutsItBack) {
  Locus* plot = Parabola();
  ASSERT_TRUE(PlotBeginEndpointDrag(*sketch, plot, ScreenPoint{460, 180}));
  const PlotEndDrag drag = *CurrentPlotEndDrag();
  // The tangent at x = 2 points right and up: (1, -4) in screen proportion.
  EXPECT_NEAR(drag.tangentY / drag.tangentX, -4, 1e-2);
  EXPECT_NEAR(drag.scale, 1 / (30 * std::sqrt(17.0)), 1e-5);
  const ScreenPoint out = Along(drag, 120);
  PlotDragEndpoint(out);
  const double expected = 2 + Distance(drag, out) * drag.scale;
  EXPECT_DOUBLE_EQ(plot->domainMax, expected);
  EXPECT_EQ(plot->domainMin, -2);
  // The plot was recomputed over its new domain.
  EXPECT_DOUBLE_EQ(plot->PointSample(80)->t, expected);
  PlotEndEndpointDrag();
  EXPECT_EQ(CurrentPlotEndDrag(), nullptr);

  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(plot->domainMax, 2);
  EXPECT_EQ(plot->PointSample(80)->t, 2);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_DOUBLE_EQ(plot->domainMax, expected);
  EXPECT_DOUBLE_EQ(plot->PointSample(80)->t, expected);
}

TEST_F(PlotEndDragTest, DraggingPastTheStartExchangesTheEnds) {
  Locus* plot = Parabola();
  ASSERT_TRUE(PlotBeginEndpointDrag(*sketch, plot, ScreenPoint{460, 180}));
  const PlotEndDrag drag = *CurrentPlotEndDrag();
  // Back along the curve by five units and more: the end passes the start.
  const ScreenPoint back = Along(drag, -700);
  PlotDragEndpoint(back);
  const double moved = 2 - Distance(drag, back) * drag.scale;
  ASSERT_LT(moved, -2);
  EXPECT_DOUBLE_EQ(plot->domainMin, moved);
  EXPECT_EQ(plot->domainMax, -2);
}

TEST_F(PlotEndDragTest, PlotBoundedAtItsStartKeepsTheStart) {
  Locus* plot = Parabola(kDomainStartOnly);
  ASSERT_EQ(plot->endEnd, kEndMarked);
  ASSERT_TRUE(PlotBeginEndpointDrag(*sketch, plot, ScreenPoint{460, 180}));
  const PlotEndDrag drag = *CurrentPlotEndDrag();
  PlotDragEndpoint(Along(drag, -700));
  EXPECT_EQ(plot->domainMin, -2);
  EXPECT_EQ(plot->domainMax, -2);
}

TEST_F(PlotEndDragTest, BackOnTheHandleTheDomainIsTheOneTheDragBeganWith) {
  Locus* plot = Parabola();
  ASSERT_TRUE(PlotBeginEndpointDrag(*sketch, plot, ScreenPoint{340, 180}));
  const PlotEndDrag drag = *CurrentPlotEndDrag();
  EXPECT_EQ(drag.startEnd, 1);
  // A press exactly on the handle changes nothing...
  PlotDragEndpoint(drag.handle);
  EXPECT_EQ(plot->domainMin, -2);
  // ...moving the start handle outward lowers the minimum...
  PlotDragEndpoint(Along(drag, -60));
  EXPECT_LT(plot->domainMin, -2);
  EXPECT_EQ(plot->domainMax, 2);
  // ...and coming back puts the domain back.
  PlotDragEndpoint(drag.handle);
  EXPECT_EQ(plot->domainMin, -2);
  EXPECT_EQ(plot->PointSample(0)->t, -2);
}

TEST_F(PlotEndDragTest, DependentsFollowTheDrag) {
  Locus* plot = Parabola();
  GObj* onPlot = Build(ConstraintRow::PointOnPath, {plot}, Params({1.0}));
  ASSERT_EQ(onPlot->defined, 1);
  EXPECT_NEAR(Pos(onPlot).x, 460, 1e-9);
  ASSERT_TRUE(PlotBeginEndpointDrag(*sketch, plot, ScreenPoint{460, 180}));
  const PlotEndDrag drag = *CurrentPlotEndDrag();
  PlotDragEndpoint(Along(drag, 60));
  EXPECT_NEAR(Pos(onPlot).x, 400 + 30 * plot->domainMax, 1e-9);
}

// The drag works on the plot's sketch, not on another open one: the plot
// and its dependents recompute there, and the step goes to its history.
TEST_F(PlotEndDragTest, TheDragStaysOnThePlotsSketchBesideAnother) {
  Locus* plot = Parabola();
  GObj* onPlot = Build(ConstraintRow::PointOnPath, {plot}, Params({1.0}));
  ASSERT_EQ(onPlot->defined, 1);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(PlotBeginEndpointDrag(*sketch, plot, ScreenPoint{460, 180}));
  const PlotEndDrag drag = *CurrentPlotEndDrag();
  EXPECT_EQ(drag.sketch, sketch);
  const ScreenPoint out = Along(drag, 60);
  PlotDragEndpoint(out);
  const double expected = 2 + Distance(drag, out) * drag.scale;
  PlotEndEndpointDrag();
  DestroySketch(other);
  EXPECT_DOUBLE_EQ(plot->PointSample(80)->t, expected);
  EXPECT_NEAR(Pos(onPlot).x, 400 + 30 * expected, 1e-9);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(plot->domainMax, 2);
  EXPECT_EQ(plot->PointSample(80)->t, 2);
}

}  // namespace
}  // namespace vel::testing
