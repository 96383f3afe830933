// The Transform menu's Iterate item in the shell on the offscreen platform:
// on the triangle sample, a vertex and its image under the translation by
// two other vertices are iterated to depth 3 through the command (its
// dialog answered by the test), the images are made, the Increase
// Iterations action deepens them, and undo takes the iteration away.
#include <QImage>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "commands/command_table.h"
#include "commands/construct_commands.h"
#include "commands/iterate_command.h"
#include "commands/iterate_grid.h"
#include "constructions/point.h"
#include "constructions/trace_samples.h"
#include "engine/constraint_table.h"
#include "engine/gobj_create.h"
#include "engine/selection.h"
#include "engine/sketch_heap.h"
#include "engine/undo_apply.h"
#include "shell_fixture.h"
#include "values/iteration.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kIterateRecord = 118;
constexpr int32_t kIncreaseIterationsRecord = 134;
constexpr int32_t kDecreaseIterationsRecord = 135;
constexpr int32_t kRowTranslateByVector = 20;

GObj* g_pickedImage = nullptr;

class IterateMenu : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallIterateCommands();
    // The terminal point is a Construct recipe.
    InstallConstructCommands();
    // The dialog as a user answers it: the image for the one pre-image,
    // then Iterate.
    SetIterateDialogRunner([](IterateGrid* grid) {
      grid->PickAccept(g_pickedImage);
      return 1;
    });
  }
  void TearDown() override {
    SetIterateDialogRunner(nullptr);
    ShellFixture::TearDown();
  }
  static GObj* NewPoint(double x, double y) {
    GObj* point = CreateObjectWithDefaults(kRowFree, 0, 0, nullptr, 0, true, false, nullptr);
    if (point == nullptr) return nullptr;
    Point::MoveTo(point, 1, nullptr, false, x, y);
    GObj::Recompute(point, nullptr, true);
    return point;
  }
  static GObj* Build(int32_t row, std::initializer_list<GObj*> parents) {
    HeapHandle block = 0;
    for (GObj* parent : parents)
      SketchHeap::AppendPointer(&block, static_cast<uint32_t>(parent->self));
    GObj* obj = CreateObjectWithDefaults(row, block, 0, nullptr, 0, true, false, nullptr);
    if (obj != nullptr) GObj::Recompute(obj, nullptr, false);
    return obj;
  }
};

TEST_F(IterateMenu, IteratesATranslatedVertexAndDeepensAndUndoesIt) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  const TriangleObjects triangle = Objects(sketch);
  ASSERT_EQ(triangle.vertices.size(), 3u);
  GObj* vertex = triangle.vertices[0];
  ASSERT_EQ(vertex->row, kRowFree);
  const PointD2 start = At(vertex);
  // A short vector, so that the images stay on screen.
  GObj* image = Build(kRowTranslateByVector, {vertex, NewPoint(500, 400), NewPoint(540, 430)});
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->defined, 0);
  g_pickedImage = image;
  ClearSelection();
  FrameTick();
  SketchView* view = manager->FrameOf(document)->View();
  const QImage before = view->viewport()->grab().toImage();

  SelectObject(vertex);
  FlushCommandRefresh();
  ASSERT_TRUE(window->RunCommandRecord(kIterateRecord));
  GObj* iterated = ObjectAt(sketch->selectionHead);
  ASSERT_NE(iterated, nullptr);
  ASSERT_TRUE(IsIteratedImage(iterated));
  GObj* rule = ParentAt(iterated, 1);
  ASSERT_TRUE(IsIterationRule(rule));
  EXPECT_EQ(AsIterationRule(rule)->depth, 3);
  EXPECT_EQ(AsIteratedImage(iterated)->sampleCount, 3);
  EXPECT_NE(iterated->defined, 0);
  // The vertex is where it was.
  EXPECT_EQ(At(vertex).x, start.x);
  EXPECT_EQ(At(vertex).y, start.y);

  // The images exist where the translation takes the vertex, and are
  // drawn there.
  IteratedPointSample first{};
  std::memcpy(&first, AsIteratedImage(iterated)->samples, sizeof first);
  EXPECT_EQ(first.defined, 1);
  EXPECT_FALSE(iterated->screenRect.IsEmpty());
  FrameTick();
  const QImage after = view->viewport()->grab().toImage();
  for (int32_t i = 0; i < 3; ++i) {
    IteratedPointSample sample{};
    std::memcpy(&sample, AsIteratedImage(iterated)->samples + i * sizeof sample, sizeof sample);
    const QPoint at = view->ToClient(ScreenPoint{static_cast<int16_t>(std::lround(sample.x)),
                                                 static_cast<int16_t>(std::lround(sample.y))});
    // A point's image is inked where the plain sketch was not.
    ASSERT_TRUE(view->viewport()->rect().contains(at)) << i;
    bool changed = false;
    for (int dy = -2; dy <= 2 && !changed; ++dy) {
      for (int dx = -2; dx <= 2 && !changed; ++dx) {
        const QPoint p = at + QPoint(dx, dy);
        changed = before.pixel(p) != after.pixel(p);
      }
    }
    EXPECT_TRUE(changed) << "sample " << i << " at " << at.x() << "," << at.y();
  }

  // Increase Iterations, as the context menu offers it, on the selected
  // image.
  ClearSelection();
  SelectObject(iterated);
  FlushCommandRefresh();
  ASSERT_TRUE(window->RunCommandRecord(kIncreaseIterationsRecord));
  EXPECT_EQ(AsIterationRule(rule)->depth, 4);
  EXPECT_EQ(AsIteratedImage(iterated)->sampleCount, 4);
  // Decrease Iterations takes it back down.
  FlushCommandRefresh();
  ASSERT_TRUE(window->RunCommandRecord(kDecreaseIterationsRecord));
  EXPECT_EQ(AsIterationRule(rule)->depth, 3);
  ASSERT_TRUE(window->RunCommandRecord(kIncreaseIterationsRecord));

  // The image of a point under one map gives Iterate's terminal point.
  FlushCommandRefresh();
  ASSERT_TRUE(window->RunCommandRecord(kIterateRecord));
  GObj* terminal = ObjectAt(sketch->selectionHead);
  ASSERT_NE(terminal, nullptr);
  EXPECT_EQ(terminal->row, kRowIterationTerminal);
  EXPECT_EQ(ParentAt(terminal, 0), iterated);
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(terminal));

  const ObjRef ruleRef = rule->self;
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  GObj* gone = ObjectAt(ruleRef);
  EXPECT_TRUE(gone == nullptr || !GObj::IsLinked(gone));
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
