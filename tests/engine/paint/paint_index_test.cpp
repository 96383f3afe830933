// A repaint walks only the objects its area can meet: after each kind of
// change, made as the engine makes it (the old bounds invalidated, the
// change, the new bounds invalidated), a small repaint draws exactly what
// it draws over an index made afresh, and the extent it gathers is the
// same.
#include "engine/paint/paint_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "engine/base/object_class.h"
#include "engine/paint/paint.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/selection.h"
#include "paint_test_support.h"

namespace vel {
namespace {

using painttest::Log;
using painttest::Rec;

constexpr ShortRect kRepaintedArea{100, 100, 199, 199};

class PaintIndexTest : public painttest::PaintFixture {
 protected:
  void Paint(ShortRect rect = kRepaintedArea) {
    PaintSketch(*sketch, &dc, &rect, kPaintScreen, nullptr);
  }

  // What a repaint of the area draws now, then what it draws once the
  // index is made anew; each with the extent it left.
  struct Outcome {
    Log drawn;
    ShortRect extent;
  };
  Outcome RepaintArea() {
    log.clear();
    AddDirtyRect(*sketch, kRepaintedArea);
    Paint();
    return Outcome{Drawn(), sketch->extent};
  }
  Outcome RepaintAfresh() {
    MarkPaintWholesale(*sketch);
    return RepaintArea();
  }

  // Points on a 50-pixel grid over the canvas, ringed in layer 11, with a
  // few circles in layer 5 (its selected look is drawn first).
  void Populate() {
    std::vector<GObj*> points;
    std::vector<GObj*> circles;
    for (int16_t y = 10; y < 800; y += 50) {
      for (int16_t x = 10; x < 1000; x += 50) {
        const std::string name = "p" + std::to_string(x) + "_" + std::to_string(y);
        points.push_back(
            Make(ObjectClass::Point, name,
                 ShortRect{x, y, static_cast<int16_t>(x + 4), static_cast<int16_t>(y + 4)}));
        named[name] = points.back();
      }
    }
    for (int16_t x = 0; x < 1000; x += 120) {
      const std::string name = "c" + std::to_string(x);
      circles.push_back(
          Make(ObjectClass::Circle, name, ShortRect{x, 90, static_cast<int16_t>(x + 40), 130}));
      named[name] = circles.back();
    }
    Ring(11, points);
    Ring(5, circles);
  }

  std::map<std::string, GObj*> named;
};

// What a change case works on.
struct Scene {
  Sketch& sketch;
  std::map<std::string, GObj*>& named;
  std::function<void()> repaint;
  // Moves an object as the engine does: old bounds, change, new bounds.
  void Move(GObj* obj, ShortRect to) const {
    InvalidateObject(sketch, obj);
    obj->screenRect = to;
    obj->extentRect = to;
    InvalidateObject(sketch, obj);
  }
};

struct ChangeCase {
  const char* what;
  std::function<void(const Scene&)> change;
  const char* nowDrawn;    // an object the repaint must draw after the change
  const char* nowSkipped;  // one it must not draw any more
};

class PaintIndexChangeTest : public PaintIndexTest,
                             public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PaintIndexChangeTest, RepaintDrawsWhatAFreshIndexDraws) {
  Populate();
  Paint(ShortRect{0, 0, 999, 799});
  const Outcome before = RepaintArea();
  GetParam().change(Scene{*sketch, named, [this] { RepaintArea(); }});
  const Outcome now = RepaintArea();
  const Outcome fresh = RepaintAfresh();
  EXPECT_EQ(now.drawn, fresh.drawn);
  EXPECT_EQ(now.extent, fresh.extent);
  // The change shows in the area (the case tests something).
  EXPECT_NE(now.drawn, before.drawn);
  auto has = [](const Log& l, const std::string& name) {
    return std::find(l.begin(), l.end(), "Draw(" + name + ")") != l.end();
  };
  if (*GetParam().nowDrawn) {
    EXPECT_TRUE(has(now.drawn, GetParam().nowDrawn));
  }
  if (*GetParam().nowSkipped) {
    EXPECT_FALSE(has(now.drawn, GetParam().nowSkipped));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PaintIndexChangeTest,
    ::testing::Values(ChangeCase{"MovedIn",
                                 [](const Scene& t) {
                                   t.Move(t.named["p910_760"], ShortRect{150, 150, 154, 154});
                                 },
                                 "p910_760", ""},
                      ChangeCase{"MovedOut",
                                 [](const Scene& t) {
                                   t.Move(t.named["p110_110"], ShortRect{700, 700, 704, 704});
                                 },
                                 "", "p110_110"},
                      // Grown past the edge of the extent: the extent follows.
                      ChangeCase{"MovedInFromBeyondTheCanvas",
                                 [](const Scene& t) {
                                   t.Move(t.named["p960_760"], ShortRect{-400, 3000, -396, 3004});
                                   t.Move(t.named["p960_760"], ShortRect{160, 160, 164, 164});
                                 },
                                 "p960_760", ""},
                      // Moved while hidden (nothing dirtied), then shown where the
                      // area is: only its new bounds are dirtied.
                      ChangeCase{"MovedWhileHiddenThenShown",
                                 [](const Scene& t) {
                                   GObj* p = t.named["p510_510"];
                                   InvalidateObject(t.sketch, p);
                                   p->hidden = 1;
                                   t.repaint();
                                   t.Move(p, ShortRect{120, 180, 124, 184});
                                   p->hidden = 0;
                                   InvalidateObject(t.sketch, p);
                                 },
                                 "p510_510", ""},
                      ChangeCase{"Hidden",
                                 [](const Scene& t) {
                                   GObj* p = t.named["p160_160"];
                                   InvalidateObject(t.sketch, p);
                                   p->hidden = 1;
                                 },
                                 "", "p160_160"},
                      // A label that appears dirties only where it will be.
                      ChangeCase{"LabelShownIntoTheArea",
                                 [](const Scene& t) {
                                   GObj* p = t.named["p810_610"];
                                   Rec().labelRects[p] = ShortRect{170, 120, 190, 130};
                                   MarkPaintChange(t.sketch, p->self);
                                   AddDirtyRect(t.sketch, Rec().labelRects[p]);
                                 },
                                 "p810_610", ""},
                      // Selected in the layer whose selected look is drawn first.
                      ChangeCase{"CircleSelected",
                                 [](const Scene& t) {
                                   SelectObject(t.sketch, t.named["c120"]);
                                   InvalidateObject(t.sketch, t.named["c120"]);
                                 },
                                 "c120", ""},
                      // Taken out of its ring: every place after it moves up.
                      ChangeCase{"TakenOutOfItsRing",
                                 [](const Scene& t) {
                                   GObj::RemoveFromLayerRing(t.sketch, t.named["c120"]);
                                 },
                                 "", "c120"}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.what); });

// A caption lays its box out when first drawn: a later repaint of an area
// that only the laid-out box meets still draws it.
TEST_F(PaintIndexTest, ABoxLaidOutWhileDrawnIsFoundLater) {
  Populate();
  GObj* caption = Make(ObjectClass::Point, "caption", ShortRect{20, 20, 20, 20});
  Ring(4, {caption});
  ClassTable()[ToIndex(ObjectClass::Point)].Draw = [](DrawContext*, GObj* obj) {
    Rec().Add("Draw(" + Rec().Name(obj) + ")");
    if (Rec().Name(obj) == "caption") obj->screenRect = ShortRect{20, 20, 180, 130};
  };
  Paint(ShortRect{0, 0, 50, 50});
  const Outcome now = RepaintArea();
  EXPECT_NE(std::find(now.drawn.begin(), now.drawn.end(), "Draw(caption)"), now.drawn.end());
  EXPECT_EQ(now.drawn, RepaintAfresh().drawn);
}

// Repaints of one area look only at the objects near it, however many
// lie elsewhere; the index is made once.
TEST_F(PaintIndexTest, RepaintsLookOnlyAtObjectsNearTheArea) {
  class CountingText : public painttest::Text {
   public:
    bool GetLabelRect(const Sketch* s, const GObj* obj, ShortRect* out) override {
      ++asked;
      return Text::GetLabelRect(s, obj, out);
    }
    int64_t asked = 0;
  };
  CountingText counting;
  ProgramModules().Service<LabelServices>().Install(nullptr);
  ProgramModules().Service<LabelServices>().Install(&counting);
  Populate();
  std::vector<GObj*> far;
  for (int i = 0; i < 3000; ++i) {
    far.push_back(Make(ObjectClass::Point, "far", ShortRect{600, 600, 640, 640}));
  }
  Ring(9, far);
  Paint(ShortRect{0, 0, 999, 799});
  counting.asked = 0;
  for (int i = 0; i < 10; ++i) RepaintArea();
  // About twenty objects meet the area; none of the far ones is asked.
  EXPECT_LT(counting.asked, 10 * 60);
  EXPECT_GT(counting.asked, 0);
  EXPECT_EQ(PaintIndexOf(*sketch).Rebuilds(), 1);
  ProgramModules().Service<LabelServices>().Install(nullptr);
  ProgramModules().Service<LabelServices>().Install(&text);
}

}  // namespace
}  // namespace vel
