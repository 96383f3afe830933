// The polygon trace row's family drawing: each present member filled in the
// family's look or its own colour, nothing for absent members, and the
// selection hatch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "constructions/trace_kind.h"
#include "draw_test_support.h"
#include "render/draw_rules.h"

namespace vel {
namespace {

using testing::PaintTarget;

// Two squares of 20 pixels at x 10 and 60 and an absent member between.
struct Members {
  std::vector<uint8_t> bytes;
  int32_t stride = 4 + 4 * 4 + 4;  // flag, vertices, colour
  TraceScratch scratch;

  Members() {
    scratch.count = 4;
    bytes.assign(static_cast<size_t>(stride) * 3, 0);
    Put(0, 10, 0x0000FF);
    Put(2, 60, 0x00FF00);
  }
  void Put(int i, int16_t x, uint32_t colour) {
    uint8_t* at = bytes.data() + i * stride;
    const int32_t present = 1;
    const ScreenPoint v[4] = {
        {x, 10}, {static_cast<int16_t>(x + 20), 10}, {static_cast<int16_t>(x + 20), 30}, {x, 30}};
    std::memcpy(at, &present, 4);
    std::memcpy(at + 4, v, sizeof v);
    std::memcpy(at + 20, &colour, 4);
  }
  static void Iterate(void* data, TraceSampleVisit visit, void* state) {
    auto* m = static_cast<Members*>(data);
    for (int i = 0; i < 3; ++i) {
      if (!visit(state, m->bytes.data() + i * m->stride)) return;
    }
  }
};

class FamilyDrawing : public testing::SketchScene {
 protected:
  void TearDown() override {
    ResetTraceKinds();
    SketchScene::TearDown();
  }
  QImage Draw(GObj* owner, int32_t colours, bool selected) {
    PaintTarget target(100, 40);
    target.context.BeginPaint(nullptr, nullptr);
    const TraceFamily family{owner, &members.scratch, &Members::Iterate, &members, colours};
    const TraceKind* row = GetTraceKind(kTraceKindPolygon);
    (selected ? row->drawFamilySelected : row->drawFamily)(&target.context, family);
    target.context.EndPaint();
    target.dc.Finish();
    return target.image;
  }
  Members members;
};

TEST_F(FamilyDrawing, MembersAreFilledInTheFamilysOrTheirOwnColour) {
  GObj* owner = FreePoint(0, 0, 0x000000FF);  // red
  owner->opacity = 1.0f;
  const QImage plain = Draw(owner, 0, false);
  EXPECT_GT(plain.pixelColor(20, 20).red(), 200);
  EXPECT_LT(plain.pixelColor(20, 20).green(), 50);
  EXPECT_GT(plain.pixelColor(70, 20).red(), 200);
  EXPECT_EQ(plain.pixelColor(45, 20), QColor(Qt::white));  // the absent member
  EXPECT_EQ(plain.pixelColor(20, 35), QColor(Qt::white));
  const QImage coloured = Draw(owner, 1, false);
  EXPECT_GT(coloured.pixelColor(20, 20).red(), 200);
  EXPECT_GT(coloured.pixelColor(70, 20).green(), 200);
  EXPECT_LT(coloured.pixelColor(70, 20).red(), 50);
  // Selected: the hatch leaves white between its lines.
  const QImage hatch = Draw(owner, 0, true);
  int white = 0;
  int blue = 0;
  for (int x = 11; x < 30; ++x) {
    for (int y = 11; y < 30; ++y) {
      const QColor c = hatch.pixelColor(x, y);
      white += c == QColor(Qt::white) ? 1 : 0;
      blue += c.blue() > 200 && c.red() < 100 ? 1 : 0;
    }
  }
  EXPECT_GT(white, 0);
  EXPECT_GT(blue, 0);
  EXPECT_EQ(hatch.pixelColor(45, 20), QColor(Qt::white));
}

}  // namespace
}  // namespace vel
