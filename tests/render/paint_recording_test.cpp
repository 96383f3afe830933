// A recording played back paints what painting straight paints, pixel for
// pixel; played in bands on several threads it paints what the same bands
// played one after another paint; calls that cannot leave the GUI thread
// make it unplayable.
#include "render/paint_recording.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QPixmap>
#include <QThreadPool>
#include <cmath>
#include <functional>
#include <random>

#include "render/band_replay.h"
#include "render/solid_strokes.h"
#include "render_test_support.h"

namespace vel::testing {
namespace {

constexpr int kRecordingWidth = 320;
constexpr int kRecordingHeight = 240;

QPen StylePen(QColor colour, double width) {
  QPen pen(colour);
  pen.setCosmetic(false);
  pen.setWidthF(width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

QImage Sprite() {
  QImage sprite(9, 9, QImage::Format_ARGB32_Premultiplied);
  sprite.fill(Qt::transparent);
  QPainter p(&sprite);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 40, 40, 220));
  p.drawEllipse(QRectF(0.7, 0.7, 7.3, 7.3));
  return sprite;
}

// Shapes whose pixels do not depend on the clip they are painted under:
// curves and paths with pens wider than a pixel, polygons, images and
// fills. (The painter's fast line paths, for straight lines with flat caps
// and for pens of a pixel or less, start over at the clip's edge: such a
// line painted in bands differs from one painted whole by the rounding of
// a partly covered pixel, as it does in any repaint of a smaller area.)
void PaintShapes(QPainter& p) {
  p.fillRect(QRect(0, 0, kRecordingWidth, kRecordingHeight), QColor(250, 250, 240));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.setTransform(QTransform::fromTranslate(0.5, 0.5));
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(-20, kRecordingWidth + 20);
  std::uniform_real_distribution<double> y(-20, kRecordingHeight + 20);
  std::uniform_real_distribution<double> r(2, 70);
  for (int i = 0; i < 60; ++i) {
    p.setPen(StylePen(QColor(20 * (i % 12), 60, 200 - 3 * i), 2 + i % 4));
    p.setBrush(i % 3 == 0 ? QBrush(QColor(30, 160, 60, 90)) : QBrush(Qt::NoBrush));
    const double radius = r(rng);
    p.drawEllipse(QRectF(x(rng) - radius, y(rng) - radius, 2 * radius, 2 * radius));
  }
  QPainterPath path;
  path.moveTo(10, 200);
  path.cubicTo(90, -40, 200, 300, 310, 30);
  path.quadTo(200, 220, 40, 120);
  p.setPen(StylePen(QColor(120, 0, 120), 3));
  p.setBrush(QColor(250, 200, 0, 120));
  p.drawPath(path);
  const QPointF polygon[] = {{30, 20}, {300, 60}, {160, 230}, {60, 150}, {250, 140}};
  p.setOpacity(0.6);
  p.drawPolygon(polygon, 5, Qt::OddEvenFill);
  p.setOpacity(1);
  p.setPen(Qt::NoPen);
  const QPoint whole[] = {{200, 10}, {230, 200}, {150, 120}};
  p.drawConvexPolygon(whole, 3);
  // Sprites land on whole pixels.
  p.resetTransform();
  const QImage sprite = Sprite();
  for (int i = 0; i < 40; ++i) {
    p.drawImage(QPointF(std::floor(x(rng)), std::floor(y(rng))), sprite);
  }
  p.drawImage(QRectF(100.25, 40.5, 60, 45), sprite, QRectF(0, 0, 9, 9));
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(QRectF(5, 5, 40, 30), QColor(0, 0, 255, 100));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// What a repaint does besides: device-pixel clips, pixel-aligned lines and
// rectangles, antialiased 3-pixel lines across the area, a clip path.
void PaintViewLike(QPainter& p) {
  p.resetTransform();
  p.setClipRegion(QRegion(QRect(10, 12, 280, 200)));
  PaintShapes(p);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.resetTransform();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QLine(0, 100, 319, 140));
  p.drawRect(QRect(40, 40, 50, 30));
  const QPoint dots[] = {{3, 3}, {150, 150}, {300, 200}};
  p.drawPoints(dots, 3);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setTransform(QTransform::fromTranslate(0.5, 0.5));
  for (int i = 0; i < 30; ++i) {
    p.setPen(StylePen(QColor(10 * i, 100, 50), 3));
    p.drawLine(QLineF(-5, i * 8.37, kRecordingWidth + 5, 240 - i * 5.11));
    p.drawLine(QLineF(i * 10.7, -5, 200 - i * 3.3, kRecordingHeight + 5));
  }
  QPainterPath hole;
  hole.addEllipse(QRectF(120, 80, 90, 70));
  p.setClipPath(hole, Qt::IntersectClip);
  p.setPen(StylePen(QColor(200, 0, 0), 5));
  p.drawLine(QLineF(100, 70, 230, 160));
  p.setClipping(false);
  // Dashed pens and a path shared by every band.
  QPen dashed = StylePen(QColor(0, 90, 160), 2);
  dashed.setDashPattern({6.0, 4.0});
  p.setPen(dashed);
  p.drawEllipse(QRectF(20, 20, 280, 200));
  QPainterPath loop;
  loop.moveTo(5, 5);
  loop.cubicTo(400, 60, -80, 180, 315, 235);
  p.drawPath(loop);
  const QPointF wave[] = {{0, 230}, {80, 190}, {160, 235}, {240, 185}, {320, 225}};
  p.drawPolyline(wave, 5);
}

QImage PaintedStraight(const std::function<void(QPainter&)>& paint) {
  QImage image = MakeImage(kRecordingWidth, kRecordingHeight, Qt::gray);
  QPainter p(&image);
  paint(p);
  p.end();
  return image;
}

std::unique_ptr<PaintRecording> Recorded(const QImage& model,
                                         const std::function<void(QPainter&)>& paint) {
  auto recording = std::make_unique<PaintRecording>(model);
  QPainter p(recording.get());
  paint(p);
  p.end();
  return recording;
}

QImage Played(const PaintRecording& recording, int bands, QThreadPool* pool) {
  QImage image = MakeImage(kRecordingWidth, kRecordingHeight, Qt::gray);
  PlayInBands(recording, &image, bands, pool);
  return image;
}

TEST(PaintRecording, PlayedWholePaintsWhatPaintingStraightPaints) {
  for (const auto& paint : {std::function<void(QPainter&)>(PaintShapes),
                            std::function<void(QPainter&)>(PaintViewLike)}) {
    const QImage straight = PaintedStraight(paint);
    const auto recording = Recorded(straight, paint);
    ASSERT_TRUE(recording->Playable());
    EXPECT_EQ(Played(*recording, 1, nullptr), straight);
  }
}

TEST(PaintRecording, BandsPaintShapesAsPaintingStraightDoes) {
  const QImage straight = PaintedStraight(PaintShapes);
  const auto recording = Recorded(straight, PaintShapes);
  for (int bands : {2, 5, 8, 13}) {
    EXPECT_EQ(Played(*recording, bands, nullptr), straight) << bands << " bands";
  }
}

TEST(PaintRecording, ThreadsPaintTheBandsAsOneThreadDoes) {
  const QImage model = MakeImage(kRecordingWidth, kRecordingHeight);
  const auto recording = Recorded(model, PaintViewLike);
  QThreadPool pool;
  for (int bands : {3, 8}) {
    const QImage serial = Played(*recording, bands, nullptr);
    for (int threads : {2, 4, 7}) {
      pool.setMaxThreadCount(threads - 1);
      for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(Played(*recording, bands, &pool), serial)
            << bands << " bands on " << threads << " threads";
      }
    }
  }
}

TEST(PaintRecording, APainterBegunLaterStartsWithoutTheEarlierOnesClip) {
  auto twoPainters = [](QPaintDevice* device) {
    QPainter first(device);
    first.setClipRect(QRect(10, 10, 50, 40));
    first.fillRect(QRect(0, 0, kRecordingWidth, kRecordingHeight), Qt::red);
    first.end();
    QPainter second(device);
    second.fillRect(QRect(100, 100, 60, 60), Qt::blue);
  };
  QImage straight = MakeImage(kRecordingWidth, kRecordingHeight, Qt::gray);
  twoPainters(&straight);
  PaintRecording recording(straight);
  twoPainters(&recording);
  EXPECT_EQ(Played(recording, 3, nullptr), straight);
}

TEST(PaintRecording, BandsCoverEveryRowOnce) {
  for (int height : {1, 7, 240, 1001}) {
    for (int count : {1, 3, 8}) {
      int next = 0;
      for (int band = 0; band < count; ++band) {
        const BandRows rows = BandOf(height, count, band);
        EXPECT_EQ(rows.top, next);
        EXPECT_GE(rows.bottom, rows.top);
        next = rows.bottom;
      }
      EXPECT_EQ(next, height) << count << " bands over " << height;
    }
  }
}

TEST(PaintRecording, TextAndPixmapsMakeItUnplayable) {
  const QImage model = MakeImage(kRecordingWidth, kRecordingHeight);
  const std::function<void(QPainter&)> unplayable[] = {
      [](QPainter& p) { p.drawText(QPointF(20, 20), QStringLiteral("AB")); },
      [](QPainter& p) {
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::red);
        p.drawPixmap(QPointF(3, 3), pixmap);
      },
  };
  for (const auto& paint : unplayable) {
    auto recording = Recorded(model, [&](QPainter& p) {
      p.drawLine(QLineF(0, 0, 10, 10));
      paint(p);
    });
    EXPECT_FALSE(recording->Playable());
    recording->Clear();
    EXPECT_TRUE(recording->Playable());
    EXPECT_TRUE(recording->Empty());
  }
}

}  // namespace
}  // namespace vel::testing

namespace vel::testing {
namespace {

// Circles as a sketch strokes them, some translucent, some under a
// rectangular clip.
void PaintCircles(QPainter& p) {
  p.fillRect(QRect(0, 0, kRecordingWidth, kRecordingHeight), QColor(250, 250, 240));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setTransform(QTransform::fromTranslate(0.5, 0.5));
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> x(-20, kRecordingWidth + 20);
  std::uniform_real_distribution<double> y(-20, kRecordingHeight + 20);
  std::uniform_real_distribution<double> r(2, 60);
  for (int i = 0; i < 50; ++i) {
    if (i == 30) p.setClipRect(QRect(40, 30, 200, 150));
    p.setPen(StylePen(QColor(20 * (i % 12), 60, 200 - 3 * i, i % 4 == 0 ? 140 : 255), 2 + i % 3));
    p.setBrush(Qt::NoBrush);
    p.setOpacity(i % 5 == 0 ? 0.6 : 1);
    const double radius = r(rng);
    p.drawEllipse(QPointF(x(rng), y(rng)), radius, radius);
    // Lines, and segments drawn as two-point paths, between the circles;
    // none under the clip, where the painter draws them, since its wide
    // lines differ by a level between a band and the whole.
    if (i >= 30) continue;
    const QPointF a(x(rng), y(rng));
    const QPointF b(x(rng), y(rng));
    if (i % 2 == 0) {
      p.drawLine(QLineF(a, b));
    } else {
      QPainterPath segment;
      segment.moveTo(a);
      segment.lineTo(b);
      p.drawPath(segment);
    }
  }
}

int WorstChannelDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QColor c = a.pixelColor(x, y);
      const QColor d = b.pixelColor(x, y);
      worst = std::max({worst, std::abs(c.red() - d.red()), std::abs(c.green() - d.green()),
                        std::abs(c.blue() - d.blue())});
    }
  }
  return worst;
}

TEST(PaintRecording, DirectStrokesPaintTheSameInAnyBandsAndCloseToStraight) {
  const QImage straight = PaintedStraight(PaintCircles);
  const auto recording = Recorded(straight, PaintCircles);
  recording->SetDirectStrokes(true);
  const QImage whole = Played(*recording, 1, nullptr);
  EXPECT_NE(whole, straight) << "the rings and lines come from the rasterisers";
  EXPECT_LE(WorstChannelDifference(whole, straight), 110);
  QThreadPool pool;
  pool.setMaxThreadCount(3);
  for (int bands : {3, 8, 13}) {
    EXPECT_EQ(Played(*recording, bands, nullptr), whole) << bands << " bands";
    EXPECT_EQ(Played(*recording, bands, &pool), whole) << bands << " bands on threads";
  }
  // The strokes drawn under the clip leave the rest alone, as the
  // painter's do: outside it, only the earlier strokes' edges differ.
  QImage outside = whole;
  QImage outsideStraight = straight;
  for (QImage* image : {&outside, &outsideStraight}) {
    QPainter p(image);
    p.fillRect(QRect(40, 30, 200, 150), Qt::black);
  }
  EXPECT_LE(WorstChannelDifference(outside, outsideStraight), 110);
}

// Played in bands, a direct stroke lands exactly where the rasteriser puts
// it when handed the points the painter's transform maps, its colour at
// the painter's opacity: the translations (the view's origin, each band's
// rows) and the colours worked out once per pen change no pixel.
TEST(PaintRecording, DirectStrokesLandWhereThePaintersTransformPutsThem) {
  struct Case {
    QPointF origin;
    double opacity;
  };
  const Case cases[] = {{{0, 0}, 1.0}, {{-37.25, 18.5}, 1.0}, {{120.375, -61.125}, 0.6}};
  for (const Case& c : cases) {
    const QTransform transform = QTransform::fromTranslate(c.origin.x(), c.origin.y());
    const QPen ring = StylePen(QColor(30, 40, 200, 230), 3);
    QPen line = StylePen(QColor(200, 90, 20), 2.5);
    line.setCapStyle(Qt::SquareCap);
    const QPointF centre(101.3, 77.8);
    const QLineF across(-20.2, 190.4, 300.6, -10.1);
    QPainterPath segment;
    segment.moveTo(35.5, 20.25);
    segment.lineTo(250.5, 160.75);
    const auto paint = [&](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setTransform(transform);
      p.setOpacity(c.opacity);
      p.setBrush(Qt::NoBrush);
      p.setPen(ring);
      p.drawEllipse(centre, 52.5, 52.5);
      p.setPen(line);
      p.drawLine(across);
      p.drawPath(segment);
    };
    QImage expected = MakeImage(kRecordingWidth, kRecordingHeight, Qt::gray);
    const PixelTarget target{expected.bits(), expected.bytesPerLine(), expected.rect()};
    const auto colour = [&](const QPen& pen) {
      QColor premultiplied = pen.color();
      premultiplied.setAlphaF(static_cast<float>(premultiplied.alphaF() * c.opacity));
      return qPremultiply(premultiplied.rgba());
    };
    StrokeCircle(target, transform.map(centre), 52.5, 1.5, colour(ring));
    ASSERT_TRUE(StrokeLine(target, transform.map(across.p1()), transform.map(across.p2()), 1.25,
                           true, colour(line)));
    ASSERT_TRUE(StrokeLine(target, transform.map(QPointF(35.5, 20.25)),
                           transform.map(QPointF(250.5, 160.75)), 1.25, true, colour(line)));
    const auto recording = Recorded(expected, paint);
    recording->SetDirectStrokes(true);
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    for (int bands : {1, 7, 16}) {
      EXPECT_EQ(Played(*recording, bands, &pool), expected)
          << bands << " bands, origin " << c.origin.x() << "," << c.origin.y();
    }
  }
}

// What the rasterisers do not draw is left to the painter: played with
// direct strokes on, such ellipses, lines and paths paint exactly what
// painting straight does.
TEST(PaintRecording, DirectStrokesLeaveOtherCallsToThePainter) {
  auto ellipse = [](const std::function<void(QPainter&)>& setUp) {
    return [setUp](QPainter& p) {
      p.fillRect(QRect(0, 0, kRecordingWidth, kRecordingHeight), Qt::white);
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setTransform(QTransform::fromTranslate(0.5, 0.5));
      p.setPen(StylePen(QColor(30, 40, 200), 3));
      p.setBrush(Qt::NoBrush);
      setUp(p);
      p.drawEllipse(QPointF(150.3, 110.6), 60, 60);
      p.drawEllipse(QPointF(20, 30), 45, 45);
      // A line takes no fill: under a brush it is still the rasteriser's.
      if (p.brush().style() == Qt::NoBrush) p.drawLine(QLineF(10.2, 170.4, 280.6, 20.1));
      QPainterPath segment;
      segment.moveTo(30, 20);
      segment.lineTo(250.5, 160.25);
      p.drawPath(segment);
    };
  };
  const std::pair<const char*, std::function<void(QPainter&)>> cases[] = {
      {"dashed",
       [](QPainter& p) {
         QPen pen = p.pen();
         pen.setDashPattern({6.0, 4.0});
         p.setPen(pen);
       }},
      {"filled", [](QPainter& p) { p.setBrush(QColor(0, 200, 0, 100)); }},

      {"cosmetic",
       [](QPainter& p) {
         QPen pen = p.pen();
         pen.setCosmetic(true);
         p.setPen(pen);
       }},
      {"one pixel", [](QPainter& p) { p.setPen(StylePen(Qt::black, 1)); }},
      {"scaled", [](QPainter& p) { p.scale(1.3, 0.8); }},
      {"turned", [](QPainter& p) { p.rotate(20); }},
      {"not antialiased", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing, false); }},
      {"copied", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Source); }},
      {"gradient pen",
       [](QPainter& p) {
         QLinearGradient g(0, 0, kRecordingWidth, kRecordingHeight);
         g.setColorAt(0, Qt::red);
         g.setColorAt(1, Qt::blue);
         QPen pen = p.pen();
         pen.setBrush(g);
         p.setPen(pen);
       }},
      {"clip path",
       [](QPainter& p) {
         QPainterPath hole;
         hole.addEllipse(QRectF(100, 60, 120, 90));
         p.setClipPath(hole);
       }},
      {"clip region of two rectangles",
       [](QPainter& p) {
         p.resetTransform();
         p.setClipRegion(QRegion(QRect(0, 0, 150, 100)) + QRegion(QRect(120, 90, 100, 100)));
         p.setTransform(QTransform::fromTranslate(0.5, 0.5));
       }},
  };
  for (const auto& [name, setUp] : cases) {
    const auto paint = ellipse(setUp);
    const QImage straight = PaintedStraight(paint);
    const auto recording = Recorded(straight, paint);
    recording->SetDirectStrokes(true);
    EXPECT_EQ(Played(*recording, 1, nullptr), straight) << name;
  }
  // An ellipse that is not a circle.
  const auto oval = [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(StylePen(Qt::black, 3));
    p.drawEllipse(QPointF(150, 110), 60, 40);
  };
  const QImage straight = PaintedStraight(oval);
  const auto recording = Recorded(straight, oval);
  recording->SetDirectStrokes(true);
  EXPECT_EQ(Played(*recording, 1, nullptr), straight) << "oval";
  // Paths of more than one piece (an arrow's head, a corner) have joins;
  // round ends are left to the painter too.
  const auto arrow = [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(StylePen(Qt::black, 3));
    QPainterPath path;
    path.moveTo(20, 150);
    path.lineTo(200, 40);
    path.moveTo(185, 38);
    path.lineTo(200, 40);
    path.lineTo(192, 53);
    p.drawPath(path);
    QPainterPath corner;
    corner.moveTo(30, 30);
    corner.lineTo(120, 30);
    corner.lineTo(120, 120);
    p.drawPath(corner);
    QPen round = StylePen(Qt::black, 3);
    round.setCapStyle(Qt::RoundCap);
    p.setPen(round);
    p.drawLine(QLineF(40.5, 170.2, 260.3, 100.7));
  };
  const QImage arrowStraight = PaintedStraight(arrow);
  const auto arrowRecording = Recorded(arrowStraight, arrow);
  arrowRecording->SetDirectStrokes(true);
  EXPECT_EQ(Played(*arrowRecording, 1, nullptr), arrowStraight) << "arrow";
}

}  // namespace
}  // namespace vel::testing

namespace vel::testing {
namespace {

// Enough calls that bands are played while the recording goes on, from a
// recording that starts empty, so that its storage moves meanwhile.
void PaintMany(QPainter& p) {
  for (int i = 0; i < 20; ++i) {
    p.save();
    p.translate(7 * i, -5 * i);
    PaintViewLike(p);
    p.restore();
    PaintCircles(p);
  }
}

TEST(BandStream, BandsPlayedWhileRecordingPaintWhatPlayingAfterwardsPaints) {
  const QImage model = MakeImage(kRecordingWidth, kRecordingHeight);
  const auto whole = Recorded(model, PaintMany);
  ASSERT_GT(whole->CallCount(), 2 * BandStream::kStartCalls);
  QThreadPool pool;
  for (int bands : {3, 32}) {
    const QImage afterwards = Played(*whole, bands, nullptr);
    for (int threads : {2, 8}) {
      pool.setMaxThreadCount(threads - 1);
      for (int run = 0; run < 2; ++run) {
        PaintRecording recording(model);
        QImage image = MakeImage(kRecordingWidth, kRecordingHeight, Qt::gray);
        BandStream stream(&recording, &image, bands, &pool);
        QPainter p(&recording);
        PaintMany(p);
        p.end();
        stream.Finish(true);
        EXPECT_EQ(image, afterwards) << bands << " bands on " << threads << " threads";
      }
    }
  }
}

// A recording that turns out unplayable stops the stream; what the bands
// played so far is painted over by painting straight, as the view does.
TEST(BandStream, StoppedForTextTheStraightPaintGivesTheWholePicture) {
  const auto paint = [](QPainter& p) {
    PaintMany(p);
    p.drawText(QPointF(20, 20), QStringLiteral("AB"));
  };
  const QImage straight = PaintedStraight(paint);
  QThreadPool pool;
  pool.setMaxThreadCount(3);
  PaintRecording recording(straight);
  QImage image = MakeImage(kRecordingWidth, kRecordingHeight, Qt::gray);
  {
    BandStream stream(&recording, &image, 8, &pool);
    QPainter p(&recording);
    paint(p);
    p.end();
    ASSERT_FALSE(recording.Playable());
    stream.Finish(false);
  }
  QPainter p(&image);
  paint(p);
  p.end();
  EXPECT_EQ(image, straight);
}

}  // namespace
}  // namespace vel::testing
