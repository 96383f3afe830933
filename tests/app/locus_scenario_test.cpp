// The Construct menu's Locus item in the shell on the offscreen platform:
// on the triangle sample, a point riding the sample's circle drives the
// midpoint of its segment to a vertex, and the item traces that midpoint's
// path, which shows in the view.
#include <QImage>
#include <cmath>
#include <initializer_list>

#include "commands/command_rows.h"
#include "commands/locus_command.h"
#include "constructions/locus.h"
#include "engine/constraint_table.h"
#include "engine/gobj_create.h"
#include "engine/path_class.h"
#include "engine/selection.h"
#include "engine/sketch_heap.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

class LocusMenu : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The Locus item as the program registers it.
    InstallLocusCommand();
  }
  void TearDown() override {
    ResetLocusCommandState();
    ShellFixture::TearDown();
  }

  static GObj* Build(int32_t row, std::initializer_list<GObj*> parents, HeapHandle params = 0) {
    HeapHandle block = 0;
    for (GObj* parent : parents) {
      if (parent == nullptr ||
          SketchHeap::AppendPointer(&block, static_cast<uint32_t>(parent->self)) != 1) {
        SketchHeap::Free(&block);
        SketchHeap::Free(&params);
        return nullptr;
      }
    }
    GObj* obj = CreateObjectWithDefaults(row, block, 0, nullptr, params, true, false, nullptr);
    if (obj != nullptr) GObj::Recompute(obj, nullptr, false);
    return obj;
  }
  // Where a point rides a circle: the direction from the centre.
  static HeapHandle Direction(double angle) {
    HeapHandle block = 0;
    if (SketchHeap::AllocCounted(4, &block, 4) != 1) return 0;
    uint32_t count = 0;
    uint32_t* data = SketchHeap::GetBlockData(block, &count);
    StoreParameterDouble(data, std::cos(angle));
    StoreParameterDouble(data + 2, std::sin(angle));
    return block;
  }
  // How many of the 3 × 3 pixels about the sketch point differ.
  static int ChangedAround(SketchView* view, const QImage& before, const QImage& after, double x,
                           double y) {
    const QPoint at = view->ToClient(
        ScreenPoint{static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y))});
    int changed = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const QPoint p = at + QPoint(dx, dy);
        if (after.pixelColor(p) != before.pixelColor(p)) ++changed;
      }
    }
    return changed;
  }
};

TEST_F(LocusMenu, TracesAMidpointDrivenRoundTheCircle) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  const TriangleObjects triangle = Objects(sketch);
  ASSERT_EQ(triangle.vertices.size(), 3u);
  GObj* circle = nullptr;
  for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
    if (obj->row == kRowCircleCenterPoint) circle = obj;
  }
  ASSERT_NE(circle, nullptr);
  GObj* apex = triangle.vertices[2];
  GObj* rider = Build(kRowPointOnPath, {circle}, Direction(0.5));
  ASSERT_NE(rider, nullptr);
  GObj* side = Build(kRowSegment, {rider, apex});
  ASSERT_NE(side, nullptr);
  GObj* traced = Build(kRowMidpoint, {side});
  ASSERT_NE(traced, nullptr);
  ASSERT_NE(traced->defined, 0);
  ClearSelection();
  FrameTick();

  // Where the midpoint passes while the rider is at the circle's far left:
  // away from every object of the sample.
  const PointD2 centre = At(triangle.vertices[0]);
  const PointD2 through = At(triangle.vertices[1]);
  const double radius = std::hypot(through.x - centre.x, through.y - centre.y);
  const PointD2 top = At(apex);
  const double onLocusX = (centre.x + radius * std::cos(kPi) + top.x) / 2;
  const double onLocusY = (centre.y + top.y) / 2;
  const QImage before = view->viewport()->grab().toImage();

  SelectObject(rider);
  SelectObject(traced);
  FlushCommandRefresh();
  LocusCommand::FinishState();
  ASSERT_TRUE(window->RunCommandRecord(kLocusCommandRecord));
  GObj* locus = ObjectAt(sketch->selectionHead);
  ASSERT_NE(locus, nullptr);
  EXPECT_EQ(locus->row, kRowLocusOnPath);
  EXPECT_NE(locus->defined, 0);
  // Drawn in its own colour once it is no longer selected.
  ClearSelection();
  FrameTick();
  const QImage after = view->viewport()->grab().toImage();
  EXPECT_GT(ChangedAround(view, before, after, onLocusX, onLocusY), 0);
  // Outside the locus' circle nothing changed.
  EXPECT_EQ(ChangedAround(view, before, after, onLocusX - 60, onLocusY), 0);
  SetCurrentSketch(previous, nullptr);
}

TEST_F(LocusMenu, TheLocusSampleOpensWithItsLocusDrawn) {
  VelAppDoc* document = OpenChecked(QStringLiteral(VELORA_SAMPLES_DIR "/locus.vel"));
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  GObj* locus = nullptr;
  GObj* centre = nullptr;
  GObj* through = nullptr;
  GObj* apex = nullptr;
  for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
    if (obj->row == kRowLocusOnPath) locus = obj;
    if (obj->row != kRowFree) continue;
    if (centre == nullptr) {
      centre = obj;
    } else if (through == nullptr) {
      through = obj;
    } else {
      apex = obj;
    }
  }
  ASSERT_NE(locus, nullptr);
  ASSERT_NE(apex, nullptr);
  EXPECT_NE(locus->defined, 0);
  FrameTick();
  const QImage shown = view->viewport()->grab().toImage();
  // The locus is the circle of half the radius about the midpoint of the
  // centre and the apex: its point opposite the apex is drawn.
  const PointD2 c = At(centre);
  const PointD2 t = At(through);
  const PointD2 a = At(apex);
  const double radius = std::hypot(t.x - c.x, t.y - c.y) / 2;
  const double mx = (c.x + a.x) / 2;
  const double my = (c.y + a.y) / 2;
  const double away = std::hypot(c.x - a.x, c.y - a.y);
  const double x = mx + radius * (c.x - a.x) / away;
  const double y = my + radius * (c.y - a.y) / away;
  const QColor background = shown.pixelColor(view->ToClient(ScreenPoint{5, 5}));
  int drawn = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint p = view->ToClient(ScreenPoint{static_cast<int16_t>(std::lround(x)),
                                                  static_cast<int16_t>(std::lround(y))}) +
                       QPoint(dx, dy);
      if (shown.pixelColor(p) != background) ++drawn;
    }
  }
  EXPECT_GT(drawn, 0);
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
