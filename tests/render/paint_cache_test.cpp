// The faster ways of painting the same picture: points copied from
// sprites, strokes skipped when they cannot reach the damaged area, and
// still objects kept in bands while others move.
#include <gtest/gtest.h>

#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

#include "constructions/circle.h"
#include "constructions/straight.h"
#include "draw_test_support.h"
#include "engine/paint/paint_split.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "render/band_cache.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/paint_recording.h"
#include "render/point_sprites.h"

namespace vel {
namespace {

using testing::PaintTarget;
constexpr ColorRef kCacheRed = Rgb(200, 30, 30);
constexpr ColorRef kCacheBlue = Rgb(20, 60, 200);
constexpr ColorRef kCacheGreen = Rgb(20, 140, 60);

int MaxChannelDifference(const QImage& a, const QImage& b, int* differing = nullptr) {
  int worst = 0;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      worst = std::max(worst, d);
      count += d != 0;
    }
  }
  if (differing != nullptr) *differing = count;
  return worst;
}

class PaintCache : public testing::SketchScene {
 protected:
  void SetUp() override {
    SketchScene::SetUp();
    ClearPointSprites();
  }
  // Every object of the sketch drawn by its Draw slot into a fresh target;
  // in place: a clip path that changes no pixel keeps points off sprites.
  QImage DrawAll(int w, int h, bool inPlace) {
    PaintTarget target(w, h);
    target.context.BeginPaint(nullptr, nullptr);
    if (inPlace)
      target.context.CurrentGraphics()->SetClipRect(QRectF(-100, -100, w + 200, h + 200));
    for (GObj* obj : drawn) GetClass(obj->classIndex)->Draw(&target.context, obj);
    target.context.EndPaint();
    target.dc.Finish();
    return target.image;
  }
  std::vector<GObj*> drawn;
};

// Points at whole, half and odd positions in every style and look: copied
// from a sprite they differ from points drawn in place by rounding only.
TEST_F(PaintCache, SpritePointsMatchPointsDrawnInPlace) {
  const double fractions[] = {0.0, 0.5, 0.25, 0.1, 0.37, 0.66, 0.9, 0.999};
  int i = 0;
  for (int32_t style = 0; style < 4; ++style) {
    for (double fx : fractions) {
      for (double fy : {0.0, 0.3, 0.5, 0.81}) {
        GObj* p = FreePoint(10 + 18 * (i % 16) + fx, 10 + 18 * (i / 16) + fy,
                            i % 2 ? kCacheRed : kCacheBlue);
        p->pointStyle = style;
        if (i % 7 == 3) p->opacity = 0.4f;
        if (i % 11 == 5) p->displayFlags = kDisplayEmphasized;
        drawn.push_back(p);
        ++i;
      }
    }
  }
  const QImage sprites = DrawAll(300, 200, false);
  EXPECT_GT(PointSpriteCount(), 0);
  const QImage inPlace = DrawAll(300, 200, true);
  // The phase is kept to 1/64 pixel, and a sprite composites the disc and
  // its ring in one step where drawing in place blends them one by one.
  EXPECT_LE(MaxChannelDifference(sprites, inPlace), 8);
  int beyondRounding = 0;
  for (int y = 0; y < sprites.height(); ++y) {
    for (int x = 0; x < sprites.width(); ++x) {
      const QRgb p = sprites.pixel(x, y);
      const QRgb q = inPlace.pixel(x, y);
      beyondRounding += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))}) > 2;
    }
  }
  EXPECT_LT(beyondRounding, static_cast<int>(drawn.size()) * 3);
}

TEST_F(PaintCache, PointsOfOneLookAndPhaseShareASprite) {
  for (int k = 0; k < 50; ++k) drawn.push_back(FreePoint(10 + 5 * k, 20 + 3 * k));
  for (GObj* p : drawn) p->pointStyle = 2;
  DrawAll(300, 200, false);
  EXPECT_EQ(PointSpriteCount(), 1);
  drawn.push_back(FreePoint(40.5, 40.25));
  drawn.back()->pointStyle = 2;
  DrawAll(300, 200, false);
  EXPECT_EQ(PointSpriteCount(), 2);
}

TEST_F(PaintCache, APointHalfOutsideTheLineClipIsDrawnInPlace) {
  drawn.push_back(FreePoint(-5, 50));
  drawn.back()->pointStyle = 3;
  const QImage image = DrawAll(100, 100, false);
  EXPECT_EQ(PointSpriteCount(), 0);
  EXPECT_NE(image.pixelColor(1, 50), QColor(Qt::white));
}

// Long lines, circles and points around a small damaged area: what is
// skipped could not have reached it.
TEST_F(PaintCache, CullingStrokesLeavesTheDamagedAreaUnchanged) {
  for (int k = 0; k < 12; ++k) {
    GObj* a = FreePoint(20 + 37 * k, 15 + 23 * (k % 5));
    GObj* b = FreePoint(60 + 29 * k, 200 - 17 * (k % 7));
    Make(ConstraintRow::Line, {a, b}, kCacheBlue)->lineWidth = k % 4;
    Make(ConstraintRow::Segment, {a, b}, kCacheRed)->lineWidth = 2;
    GObj* circle = Make(ConstraintRow::CircleCenterPoint, {a, b}, kCacheGreen);
    circle->lineWidth = 3;
    if (k % 3 == 0) Make(ConstraintRow::Perpendicular, {a, Make(ConstraintRow::Line, {a, b})});
  }
  RecomputeAll(*sketch);
  for (const ShortRect& area :
       {ShortRect{100, 60, 140, 90}, ShortRect{0, 0, 30, 30}, ShortRect{250, 150, 400, 220}}) {
    auto paint = [&](bool cull) {
      PaintTarget target(420, 240);
      const ShortRect clip{area.left, area.top, area.right, area.bottom};
      target.context.BeginPaint(&area, &clip);
      target.context.culling = cull && target.context.culling;
      PaintSketch(*sketch, &target.context, &area, kPaintScreen, nullptr);
      target.context.EndPaint();
      target.dc.Finish();
      return target.image;
    };
    EXPECT_EQ(paint(true), paint(false)) << area.left << "," << area.top;
  }
}

// A sketch whose still objects lie in layers below, between and above the
// moving ones, some selected, one interior and one hidden.
class Bands : public PaintCache {
 protected:
  void Build() {
    a = FreePoint(40, 40, kCacheBlue);
    b = FreePoint(200, 60, kCacheBlue);
    c = FreePoint(120, 170, kCacheRed);
    GObj* ab = Make(ConstraintRow::Segment, {a, b});
    bc = Make(ConstraintRow::Segment, {b, c});
    bc->lineWidth = 2;
    ca = Make(ConstraintRow::Segment, {c, a});
    GObj* mid = Make(ConstraintRow::Midpoint, {ab}, kCacheGreen);
    circle = Make(ConstraintRow::CircleCenterPoint, {mid, c}, kCacheRed);
    disc = Make(ConstraintRow::CircleInterior, {circle}, Rgb(240, 150, 20));
    line = Make(ConstraintRow::Line, {c, mid}, kCacheBlue);
    // Still objects crossing the moving ones, in the layers of both.
    Make(ConstraintRow::CircleCenterPoint, {a, mid}, kCacheGreen)->lineWidth = 2;
    FreePoint(118, 120, kCacheGreen)->pointStyle = 3;
    GObj* hidden = FreePoint(130, 100);
    GObj::SetHiddenState(*sketch, hidden, 1, false);
    SelectObject(*sketch, b);
    SelectObject(*sketch, line);
    for (GObj* p : {a, b, c, mid}) p->pointStyle = 2;
    RecomputeAll(*sketch);
  }
  // Dragging c: c, its sides, the circle through it, its interior and the
  // line through it move; the rest stays.
  PaintSplit Plan() {
    PaintSplit plan;
    for (GObj* obj : {c, bc, ca, circle, disc, line}) plan.MarkLive(obj);
    plan.Plan(*sketch);
    return plan;
  }
  void MoveC(double dx, double dy) {
    AsPoint(c)->x += dx;
    AsPoint(c)->y += dy;
    Point::UpdateScreenPosition(c);
    RecomputeAll(*sketch);
  }
  // The whole image painted plainly (the picture before), then the area
  // painted by the live pass over bands made for the whole image.
  QImage PaintSplitArea(const PaintSplit& plan, const ShortRect& area) {
    PaintTarget target(kW, kH);
    BandCache cache;
    cache.Split() = plan;
    BandCache::Key key;
    key.sketch = sketch;
    key.width = kW;
    key.height = kH;
    key.clipRect = target.context.clipRect;
    const ShortRect whole{0, 0, kW, kH};
    EXPECT_TRUE(
        cache.Build(*sketch, &target.context, whole, ShortRect::FromEdges(0, 0, kW, kH), key));
    EXPECT_EQ(cache.BandCount(), plan.BandCount());
    target.Paint(*sketch, whole);
    const ShortRect clip{area.left, area.top, area.right, area.bottom};
    target.context.bands = &cache;
    target.context.fillBackground = false;
    target.context.BeginPaint(&area, &clip);
    PaintSketchLive(*sketch, &target.context, &area, cache.Split());
    target.context.EndPaint();
    target.context.fillBackground = true;
    target.context.bands = nullptr;
    target.dc.Finish();
    return target.image;
  }
  // The whole image painted plainly, then the area painted plainly again.
  QImage PaintPlainArea(const ShortRect& area) {
    PaintTarget target(kW, kH);
    target.Paint(*sketch, ShortRect{0, 0, kW, kH});
    const ShortRect clip{area.left, area.top, area.right, area.bottom};
    target.context.BeginPaint(&area, &clip);
    PaintSketch(*sketch, &target.context, &area, kPaintScreen, nullptr);
    target.context.EndPaint();
    target.dc.Finish();
    return target.image;
  }

  static constexpr int kW = 240;
  static constexpr int kH = 200;
  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* c = nullptr;
  GObj* bc = nullptr;
  GObj* ca = nullptr;
  GObj* circle = nullptr;
  GObj* disc = nullptr;
  GObj* line = nullptr;
};

TEST_F(Bands, ALivePassOverTheBandsMatchesAPlainPaint) {
  Build();
  const PaintSplit plan = Plan();
  // Moving objects in the interiors, the straights and circles and the
  // points: three spans, four bands.
  EXPECT_EQ(plan.SpanCount(), 3);
  for (const ShortRect& area :
       {ShortRect{0, 0, kW, kH}, ShortRect{60, 30, 200, 150}, ShortRect{100, 150, 140, 190}}) {
    MoveC(area.left % 7 + 3, -5);
    const QImage split = PaintSplitArea(plan, area);
    // The reference repaints the same area plainly: the painter rounds thick
    // lines a little differently under another clip.
    const QImage plain = PaintPlainArea(area);
    int differing = 0;
    const int worst = MaxChannelDifference(split, plain, &differing);
    // Where two still objects of a transparent band cover a pixel partly,
    // compositing the band rounds once where drawing in order rounds twice.
    EXPECT_LE(worst, 1) << area.left << "," << area.top;
    EXPECT_LT(differing, 40) << area.left << "," << area.top;
  }
}

// A view's bands show the sketch of their key, with another sketch open.
TEST_F(Bands, BandsPaintTheSketchOfTheirKey) {
  Build();
  const auto drawnTiles = [&] {
    PaintTarget target(kW, kH);
    BandCache cache;
    cache.Split() = Plan();
    BandCache::Key key;
    key.sketch = sketch;
    key.width = kW;
    key.height = kH;
    EXPECT_TRUE(cache.Build(*key.sketch, &target.context, ShortRect{0, 0, kW, kH},
                            ShortRect::FromEdges(0, 0, kW, kH), key));
    int drawn = 0;
    for (int band = 1; band < cache.BandCount(); ++band) drawn += cache.DrawnTileCount(band);
    return drawn;
  };
  const int own = drawnTiles();
  ASSERT_GT(own, 0);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  const int behind = drawnTiles();
  DestroySketch(other);
  EXPECT_EQ(behind, own);
}

TEST_F(Bands, BandsAreMadeOnlyForAPlannedSplitAndDropped) {
  Build();
  PaintTarget target(kW, kH);
  BandCache cache;
  cache.Split() = Plan();
  BandCache::Key key;
  key.sketch = sketch;
  key.width = 0;
  EXPECT_FALSE(cache.Build(*sketch, &target.context, ShortRect{0, 0, kW, kH},
                           ShortRect::FromEdges(0, 0, kW, kH), key));
  EXPECT_FALSE(cache.Valid());
  key.width = kW;
  key.height = kH;
  EXPECT_TRUE(cache.Build(*sketch, &target.context, ShortRect{0, 0, kW, kH},
                          ShortRect::FromEdges(0, 0, kW, kH), key));
  EXPECT_TRUE(cache.Valid());
  EXPECT_EQ(cache.CacheKey(), key);
  // Band 0 holds the background; the others only what they draw, and know
  // which of their tiles hold any of it.
  QImage composited(kW, kH, QImage::Format_ARGB32_Premultiplied);
  composited.fill(Qt::black);
  {
    DeviceContext dc(&composited);
    cache.Composite(0, &dc, ShortRect{0, 0, kW, kH});
    dc.Finish();
  }
  EXPECT_EQ(composited.pixelColor(2, 2), QColor(Qt::white));
  EXPECT_TRUE(cache.BandEmpty(1) || cache.Band(1).pixelColor(2, 2).alpha() == 0);
  const int tiles = ((kW + BandCache::kTile - 1) / BandCache::kTile) *
                    ((kH + BandCache::kTile - 1) / BandCache::kTile);
  int drawn = 0;
  for (int band = 1; band < cache.BandCount(); ++band) {
    EXPECT_LT(cache.DrawnTileCount(band), tiles);
    drawn += cache.DrawnTileCount(band);
  }
  EXPECT_GT(drawn, 0);
  cache.Drop();
  EXPECT_FALSE(cache.Valid());
  EXPECT_EQ(cache.BandCount(), 0);
}

TEST_F(Bands, CompositingOnlyTheDrawnTilesGivesTheWholeBandsPicture) {
  Build();
  PaintTarget target(kW, kH);
  BandCache cache;
  cache.Split() = Plan();
  BandCache::Key key;
  key.sketch = sketch;
  key.width = kW;
  key.height = kH;
  ASSERT_TRUE(cache.Build(*sketch, &target.context, ShortRect{0, 0, kW, kH},
                          ShortRect::FromEdges(0, 0, kW, kH), key));
  ASSERT_GT(cache.BandCount(), 2);
  // Areas cut across tiles, end on the image's partial last tiles, or
  // hold a single row.
  for (const ShortRect& area : {ShortRect{0, 0, kW, kH}, ShortRect{30, 20, 170, 130},
                                ShortRect{63, 64, kW, kH}, ShortRect{0, 120, kW, 121}}) {
    for (int32_t band = 1; band < cache.BandCount(); ++band) {
      // Over a picture of band 0 (the background alone, when empty).
      QImage below(kW, kH, QImage::Format_ARGB32_Premultiplied);
      below.fill(Qt::black);
      {
        DeviceContext dc(&below);
        cache.Composite(0, &dc, ShortRect{0, 0, kW, kH});
        dc.Finish();
      }
      QImage expected = below.copy();
      {
        QPainter painter(&expected);
        const QRect rect(area.left, area.top, area.right - area.left, area.bottom - area.top);
        painter.drawImage(rect.topLeft(), cache.Band(band), rect);
      }
      QImage composited = below.copy();
      DeviceContext dc(&composited);
      cache.Composite(band, &dc, area);
      dc.Finish();
      EXPECT_TRUE(composited == expected)
          << "band " << band << " at " << area.left << "," << area.top;
    }
  }
}

// Bands recorded and played in rows, on threads or one after another,
// hold what painting them straight does, to antialiasing levels where the
// ring rasteriser draws the circles and the painter's wide lines start
// over at a row's edge, whatever the threads.
TEST_F(Bands, BandsPlayedFromARecordingMatchPaintingThemStraight) {
  Build();
  PaintTarget target(kW, kH);
  BandCache::Key key;
  key.sketch = sketch;
  key.width = kW;
  key.height = kH;
  const ShortRect whole{0, 0, kW, kH};
  const ShortRect device = ShortRect::FromEdges(0, 0, kW, kH);
  BandCache straight;
  straight.Split() = Plan();
  ASSERT_TRUE(straight.Build(*sketch, &target.context, whole, device, key));
  PaintRecording recording(target.image);
  recording.SetDirectStrokes(true);
  QThreadPool pool;
  pool.setMaxThreadCount(3);
  BandCache alone;
  alone.Split() = Plan();
  ASSERT_TRUE(alone.Build(*sketch, &target.context, whole, device, key, {&recording, 7, nullptr}));
  BandCache threaded;
  threaded.Split() = Plan();
  ASSERT_TRUE(threaded.Build(*sketch, &target.context, whole, device, key, {&recording, 7, &pool}));
  ASSERT_EQ(threaded.BandCount(), straight.BandCount());
  EXPECT_EQ(target.context.bufferDc, &target.dc) << "the context paints its own target again";
  int rasterised = 0;
  for (int32_t band = 0; band < straight.BandCount(); ++band) {
    EXPECT_TRUE(threaded.Band(band) == alone.Band(band)) << "band " << band;
    int differing = 0;
    EXPECT_LE(MaxChannelDifference(threaded.Band(band), straight.Band(band), &differing), 110)
        << "band " << band;
    rasterised += differing;
    EXPECT_EQ(threaded.DrawnTileCount(band), straight.DrawnTileCount(band)) << "band " << band;
  }
  EXPECT_GT(rasterised, 0) << "the bands were played with the ring rasteriser";
}

// Everything but the last point moves: the bands below and between the
// moving spans hold nothing, need no picture, and the live pass over them
// still paints what a plain paint does (band 0 as the background alone).
TEST_F(Bands, EmptyBandsHaveNoPictureAndStillCompositeAsPainted) {
  Build();
  GObj* still = FreePoint(180, 150, kCacheGreen);
  still->pointStyle = 3;
  RecomputeAll(*sketch);
  PaintSplit plan;
  for (size_t i = 0; i < sketch->objects.size(); ++i) {
    GObj* obj = sketch->At(static_cast<ObjRef>(i));
    if (obj != nullptr && obj != still) plan.MarkLive(obj);
  }
  plan.Plan(*sketch);
  ASSERT_GT(plan.BandCount(), 1);
  EXPECT_TRUE(plan.BandEmpty(0));
  EXPECT_FALSE(plan.BandEmpty(plan.BandCount() - 1));
  PaintTarget target(kW, kH);
  BandCache cache;
  cache.Split() = plan;
  BandCache::Key key;
  key.sketch = sketch;
  key.width = kW;
  key.height = kH;
  ASSERT_TRUE(cache.Build(*sketch, &target.context, ShortRect{0, 0, kW, kH},
                          ShortRect::FromEdges(0, 0, kW, kH), key));
  EXPECT_TRUE(cache.BandEmpty(0));
  EXPECT_TRUE(cache.Band(0).isNull());
  EXPECT_FALSE(cache.BandEmpty(cache.BandCount() - 1));
  EXPECT_LT(cache.KeptPictureCount(kW, kH), cache.BandCount());
  for (const ShortRect& area : {ShortRect{0, 0, kW, kH}, ShortRect{150, 120, 220, 190}}) {
    MoveC(3, -4);
    const QImage split = PaintSplitArea(plan, area);
    const QImage plain = PaintPlainArea(area);
    int differing = 0;
    EXPECT_LE(MaxChannelDifference(split, plain, &differing), 1) << area.left;
    EXPECT_LT(differing, 40) << area.left;
  }
}

// The pictures' memory outlives the bands: the next bands of the same size
// paint into the same pictures, and pictures made ready beforehand are
// the ones the bands take; another size replaces them.
TEST_F(Bands, BandPicturesAreKeptFromOneDragToTheNext) {
  Build();
  PaintTarget target(kW, kH);
  BandCache cache;
  cache.ReservePictures(kW, kH, 4);
  ASSERT_EQ(cache.KeptPictureCount(kW, kH), 4);
  cache.Split() = Plan();
  BandCache::Key key;
  key.sketch = sketch;
  key.width = kW;
  key.height = kH;
  const ShortRect whole{0, 0, kW, kH};
  const ShortRect device = ShortRect::FromEdges(0, 0, kW, kH);
  ASSERT_TRUE(cache.Build(*sketch, &target.context, whole, device, key));
  EXPECT_EQ(cache.KeptPictureCount(kW, kH), 4);
  std::vector<const uchar*> first;
  std::vector<QImage> pictures;
  for (int32_t band = 0; band < cache.BandCount(); ++band) {
    first.push_back(cache.Band(band).constBits());
    pictures.push_back(cache.Band(band).copy());
  }
  cache.Drop();
  EXPECT_FALSE(cache.Valid());
  EXPECT_EQ(cache.KeptPictureCount(kW, kH), 4);
  MoveC(0, 0);
  ASSERT_TRUE(cache.Build(*sketch, &target.context, whole, device, key));
  for (int32_t band = 0; band < cache.BandCount(); ++band) {
    EXPECT_EQ(cache.Band(band).constBits(), first[static_cast<size_t>(band)]) << band;
    // Painted afresh: a reused picture holds nothing of its last band.
    EXPECT_TRUE(cache.Band(band) == pictures[static_cast<size_t>(band)]) << band;
  }
  cache.Drop();
  key.width = kW - 8;
  ASSERT_TRUE(cache.Build(*sketch, &target.context, whole, device, key));
  EXPECT_EQ(cache.KeptPictureCount(kW, kH), 0);
  EXPECT_EQ(cache.Band(cache.BandCount() - 1).width(), kW - 8);
  cache.ReleasePictures();
  EXPECT_FALSE(cache.Valid());
  EXPECT_EQ(cache.KeptPictureCount(kW - 8, kH), 0);
}

}  // namespace
}  // namespace vel
