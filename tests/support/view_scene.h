#pragma once
// A real sketch view on a sketch built in code: a triangle with the
// midpoints of its sides, with the real point, straight and circle classes
// and their drawing installed.
#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <initializer_list>
#include <memory>

#include "constructions/install.h"
#include "constructions/point.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "placed_point.h"
#include "render/class_drawing.h"
#include "render/colors.h"
#include "support/test_workspace.h"
#include "view/sketch_view.h"
#include "view/sketch_view_services.h"

namespace vel::testing {

inline constexpr int kViewWidth = 400;
inline constexpr int kViewHeight = 300;

class ViewScene : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClasses = ClassTable();
    InstallConstructions(ProgramModules());
    InstallClassDrawing(ProgramModules());
    InstallSketchViewServices(ProgramModules());
    sketch = CreateSketch(nullptr, ProgramModules());
    ASSERT_NE(sketch, nullptr);
    sketch->canvas = ShortRect{-2000, -2000, 4000, 4000};
  }
  void TearDown() override {
    view.reset();
    DestroySketch(sketch);
    ClassTable() = savedClasses;
  }

  void BuildTriangle() {
    a = FreePoint(60, 60);
    b = FreePoint(260, 80);
    c = FreePoint(150, 220);
    GObj* ab = Make(ConstraintRow::Segment, {a, b});
    GObj* bc = Make(ConstraintRow::Segment, {b, c});
    GObj* ca = Make(ConstraintRow::Segment, {c, a});
    midAB = Make(ConstraintRow::Midpoint, {ab});
    Make(ConstraintRow::Midpoint, {bc});
    Make(ConstraintRow::Midpoint, {ca});
  }

  // Shows the view with a client area of exactly kViewWidth × kViewHeight
  // and runs its initial update.
  void OpenView() {
    view = viewPointer != nullptr
               ? std::make_unique<SketchView>(ViewPorts(ProgramModules()), TestWorkspace(),
                                              *viewPointer, sketch)
               : std::make_unique<SketchView>(ViewPorts(ProgramModules()), TestWorkspace(), sketch);
    view->resize(kViewWidth + 40, kViewHeight + 40);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->resize(view->size() + (QSize(kViewWidth, kViewHeight) - view->viewport()->size()));
    QCoreApplication::processEvents();
    ASSERT_EQ(view->viewport()->size(), QSize(kViewWidth, kViewHeight));
    view->InitialUpdate();
  }

  // What the window shows, through its own paint.
  QImage Screen() { return view->viewport()->grab().toImage(); }

  QColor Background() const { return ToQColor(view->Context()->background); }

  GObj* FreePoint(double x, double y) {
    GObj* obj = fakes::CreatePlacedPoint(*sketch, x, y);
    EXPECT_NE(obj, nullptr);
    if (obj != nullptr) obj->color = 0;
    return obj;
  }

  GObj* Make(ConstraintRow row, std::initializer_list<GObj*> parents) {
    HeapHandle block = 0;
    for (GObj* p : parents) sketch->heap.AppendPointer(&block, static_cast<uint32_t>(p->self));
    GObj* obj =
        CreateObjectWithDefaults(*sketch, ToIndex(row), block, 0, nullptr, 0, true, false, nullptr);
    EXPECT_NE(obj, nullptr) << "row " << ToIndex(row);
    if (obj == nullptr) return nullptr;
    obj->color = 0;
    obj->lineStyle = 2;  // solid
    GObj::Recompute(*sketch, obj, nullptr, false);
    return obj;
  }

  // Moves a free point; with report, its old and new bounds become dirty
  // as an engine change reports them.
  void MovePoint(GObj* point, double x, double y, bool report) {
    if (report) InvalidateObject(*sketch, point);
    AsPoint(point)->x = x;
    AsPoint(point)->y = y;
    Point::UpdateScreenPosition(point);
    if (report) InvalidateObject(*sketch, point);
  }

  Sketch* sketch = nullptr;
  std::unique_ptr<SketchView> view;
  // Where the view's pointer events go; null: the workspace's machine.
  PointerInput* viewPointer = nullptr;
  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* c = nullptr;
  GObj* midAB = nullptr;
  std::array<GObjClass, kClassCount> savedClasses{};
};

// Whether any pixel within the radius of (x, y) differs from the colour.
inline bool InkNear(const QImage& image, int x, int y, const QColor& background, int radius = 2) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx;
      const int py = y + dy;
      if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) continue;
      if (image.pixelColor(px, py).rgb() != background.rgb()) return true;
    }
  }
  return false;
}

}  // namespace vel::testing
