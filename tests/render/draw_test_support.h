#pragma once
// A current sketch with the real point, straight and circle classes and
// their drawing installed, and painting of that sketch into an image the
// way a view paints its offscreen buffer.
#include <gtest/gtest.h>

#include <QImage>
#include <initializer_list>

#include "constructions/install.h"
#include "constructions/point.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/paint/paint.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "placed_point.h"
#include "render/class_drawing.h"
#include "render/device_context.h"
#include "render/render_context.h"

namespace vel::testing {

inline constexpr ColorRef kWhite = 0xFFFFFF;
inline constexpr ColorRef kHighlightBlue = 0xFF0000;  // COLORREF: blue in the high byte

// A view-like context painting into an image of its own.
struct PaintTarget {
  QImage image;
  DeviceContext dc;
  RenderContext context;

  PaintTarget(int w, int h) : image(w, h, QImage::Format_ARGB32_Premultiplied), dc(&image) {
    image.fill(Qt::white);
    context.target = TargetKind::kBitmap;
    context.windowDc = &dc;
    context.bufferDc = &dc;
    context.bufferRect = ShortRect::FromEdges(0, 0, w, h);
    context.clipRect = ShortRect::FromEdges(0, 0, w, h);
    context.SetColorScheme(SketchColorScheme(kWhite, kHighlightBlue));
  }
  // The whole image of the sketch painted as a view repaints a damaged area.
  const QImage& PaintAll(Sketch& painted) {
    const ShortRect area{0, 0, static_cast<int16_t>(image.width()),
                         static_cast<int16_t>(image.height())};
    return Paint(painted, area);
  }
  const QImage& Paint(Sketch& painted, const ShortRect& area) {
    context.sketch = &painted;
    context.BeginPaint(&area, nullptr);
    PaintSketch(painted, &context, &area, kPaintScreen, nullptr);
    context.EndPaint();
    dc.Finish();
    return image;
  }
};

class SketchScene : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClasses = ClassTable();
    InstallConstructions(ProgramModules());
    InstallClassDrawing(ProgramModules());
    sketch = CreateSketch(nullptr, ProgramModules());
    sketch->canvas = ShortRect{0, 0, 1600, 1000};
    sketch->visibleRect = sketch->canvas;
  }
  void TearDown() override {
    DestroySketch(sketch);
    ClassTable() = savedClasses;
  }

  GObj* FreePoint(double x, double y, ColorRef colour = 0) {
    GObj* obj = fakes::CreatePlacedPoint(*sketch, x, y);
    EXPECT_NE(obj, nullptr);
    if (obj != nullptr) obj->color = colour;
    return obj;
  }

  GObj* Make(ConstraintRow row, std::initializer_list<GObj*> parents, ColorRef colour = 0) {
    HeapHandle block = 0;
    for (GObj* p : parents) sketch->heap.AppendPointer(&block, static_cast<uint32_t>(p->self));
    GObj* obj =
        CreateObjectWithDefaults(*sketch, ToIndex(row), block, 0, nullptr, 0, true, false, nullptr);
    EXPECT_NE(obj, nullptr) << "row " << ToIndex(row);
    if (obj == nullptr) return nullptr;
    obj->color = colour;
    // The do-nothing preferences give dotted lines; sketches start solid.
    obj->lineStyle = 2;
    GObj::Recompute(*sketch, obj, nullptr, false);
    return obj;
  }

  Sketch* sketch = nullptr;
  std::array<GObjClass, kClassCount> savedClasses{};
};

}  // namespace vel::testing
