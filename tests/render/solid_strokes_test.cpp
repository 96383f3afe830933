// The ring and line rasterisers cover what the painter's stroked ellipse
// and line cover, to within antialiasing levels on edge pixels; they write
// nothing outside their clip and nothing for degenerate shapes.
#include "render/solid_strokes.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <limits>

#include "render_test_support.h"

namespace vel::testing {
namespace {

PixelTarget Over(QImage* image, QRect clip) {
  return PixelTarget{image->bits(), image->bytesPerLine(), clip};
}

// The painter's picture of the same ring, pixel centres at half-integers.
QImage PainterRing(QSize size, QPointF centre, double radius, double width, QColor colour) {
  QImage image = MakeImage(size.width(), size.height());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(colour);
  pen.setWidthF(width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.drawEllipse(centre, radius, radius);
  return image;
}

struct Ink {
  int worst = 0;    // the largest difference of a channel
  double ours = 0;  // ink, in pixels
  double painter = 0;
};

Ink Compare(const QImage& ours, const QImage& painter) {
  Ink ink;
  for (int y = 0; y < ours.height(); ++y) {
    for (int x = 0; x < ours.width(); ++x) {
      const QColor a = ours.pixelColor(x, y);
      const QColor b = painter.pixelColor(x, y);
      ink.worst = std::max({ink.worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                            std::abs(a.blue() - b.blue())});
      ink.ours += (255 - a.red()) / 255.0;
      ink.painter += (255 - b.red()) / 255.0;
    }
  }
  return ink;
}

TEST(SolidStrokes, RingsMatchThePaintersStrokedEllipseWithinAntialiasing) {
  struct Case {
    QPointF centre;
    double radius;
    double width;
  };
  const Case cases[] = {
      {{40, 40}, 10, 3},    {{40.25, 39.7}, 13.3, 3}, {{41.5, 40.5}, 30, 2},
      {{40.9, 40.1}, 4, 5}, {{40, 40}, 1.2, 3},       {{40.3, 40.6}, 35.7, 1.5},
  };
  for (const Case& c : cases) {
    const QImage painter = PainterRing(QSize(82, 82), c.centre, c.radius, c.width, Qt::black);
    QImage ours = MakeImage(82, 82);
    StrokeCircle(Over(&ours, ours.rect()), c.centre, c.radius, c.width / 2, 0xff000000u);
    const Ink ink = Compare(ours, painter);
    // Edge pixels only: a whole pixel of difference would be a shifted or
    // missing ring.
    EXPECT_LE(ink.worst, 110) << c.radius << " at " << c.centre.x();
    // The painter's stroked ring carries some 4 % less ink than the true
    // ring; ours carries the true ring's area.
    EXPECT_NEAR(ink.ours, ink.painter, 0.07 * ink.painter + 1) << c.radius;
    const double inner = std::max(c.radius - c.width / 2, 0.0);
    const double area = M_PI * (std::pow(c.radius + c.width / 2, 2) - inner * inner);
    EXPECT_NEAR(ink.ours, area, 0.01 * area + 0.5) << c.radius;
  }
}

TEST(SolidStrokes, BlendsATranslucentColourOverThePixels) {
  QImage image = MakeImage(40, 40, QColor(0, 0, 200));
  // Red at half opacity, premultiplied.
  StrokeCircle(Over(&image, image.rect()), QPointF(20, 20), 10, 2, 0x80800000u);
  const QColor core = image.pixelColor(30, 20);  // on the ring, fully covered
  EXPECT_NEAR(core.red(), 128, 2);
  EXPECT_NEAR(core.blue(), 100, 2);
  EXPECT_EQ(core.alpha(), 255);
  EXPECT_EQ(image.pixelColor(20, 20), QColor(0, 0, 200)) << "the hole stays";
}

TEST(SolidStrokes, WritesOnlyInsideItsClip) {
  QImage image = MakeImage(60, 60, Qt::white);
  const QRect clip(10, 15, 25, 20);
  // Reaching past every side of the clip and of the image.
  for (QPointF centre : {QPointF(22, 25), QPointF(-5, 30), QPointF(58, 62)}) {
    StrokeCircle(Over(&image, clip), centre, 18, 2, 0xff000000u);
  }
  int inside = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      if (image.pixelColor(x, y) == Qt::white) continue;
      ASSERT_TRUE(clip.contains(x, y)) << x << "," << y;
      ++inside;
    }
  }
  EXPECT_GT(inside, 50);
}

TEST(SolidStrokes, DegenerateCirclesDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    QPointF centre;
    double radius;
    double halfWidth;
  };
  const Case cases[] = {{{20, 20}, 0, 1.5},
                        {{20, 20}, -3, 1.5},
                        {{20, 20}, nan, 1.5},
                        {{20, 20}, inf, 1.5},
                        {{20, 20}, 8, 0},
                        {{20, 20}, 8, nan},
                        {{20, 20}, 8, inf},
                        {{nan, 20}, 8, 1.5},
                        {{20, inf}, 8, 1.5},
                        {{1e300, -1e300}, 1e300, 1.5},
                        // Beyond the rasteriser's reach, though the ring
                        // would cross the image.
                        {{20 + 3e6, 20}, 3e6, 1.5}};
  for (const Case& c : cases) {
    QImage image = MakeImage(40, 40, Qt::white);
    StrokeCircle(Over(&image, image.rect()), c.centre, c.radius, c.halfWidth, 0xff000000u);
    EXPECT_EQ(image, MakeImage(40, 40, Qt::white)) << c.radius << " " << c.halfWidth;
  }
  QImage image = MakeImage(40, 40, Qt::white);
  StrokeCircle(Over(&image, QRect()), QPointF(20, 20), 8, 1.5, 0xff000000u);
  EXPECT_EQ(image, MakeImage(40, 40, Qt::white)) << "empty clip";
}

// The painter's picture of the same straight stroke.
QImage PainterLine(QSize size, QPointF a, QPointF b, double width, bool square) {
  QImage image = MakeImage(size.width(), size.height());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::black);
  pen.setWidthF(width);
  pen.setCapStyle(square ? Qt::SquareCap : Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.drawLine(QLineF(a, b));
  return image;
}

TEST(SolidStrokes, LinesMatchThePaintersStrokedLineWithinAntialiasing) {
  struct Case {
    QPointF a;
    QPointF b;
    double width;
    bool square;
  };
  const Case cases[] = {
      {{5, 40}, {75, 40}, 3, false},          // along a row, on pixel edges
      {{5, 40.5}, {75, 40.5}, 3, false},      // along a row, on pixel centres
      {{40.3, 4}, {40.3, 77}, 3, false},      // down a column
      {{6, 8}, {74, 70}, 3, false},           // steep and shallow diagonals
      {{3.7, 60.2}, {78.1, 21.9}, 3, false},  //
      {{10, 10}, {70, 70}, 2, true},          // square ends
      {{20.5, 70.25}, {60.75, 12.5}, 5, true},
      {{30, 40}, {31.5, 40.2}, 3, false},  // shorter than it is wide
      {{12, 30}, {66, 52}, 1.5, false},
  };
  for (const Case& c : cases) {
    const QImage painter = PainterLine(QSize(82, 82), c.a, c.b, c.width, c.square);
    QImage ours = MakeImage(82, 82);
    ASSERT_TRUE(StrokeLine(Over(&ours, ours.rect()), c.a, c.b, c.width / 2, c.square, 0xff000000u));
    const Ink ink = Compare(ours, painter);
    EXPECT_LE(ink.worst, 110) << c.a.x() << "," << c.a.y();
    EXPECT_NEAR(ink.ours, ink.painter, 0.03 * ink.painter + 1) << c.a.x() << "," << c.a.y();
    const double length = std::hypot(c.b.x() - c.a.x(), c.b.y() - c.a.y());
    const double area = (length + (c.square ? c.width : 0)) * c.width;
    EXPECT_NEAR(ink.ours, area, 0.01 * area + 0.5) << c.a.x() << "," << c.a.y();
  }
}

TEST(SolidStrokes, LinesBlendAndKeepToTheirClip) {
  QImage image = MakeImage(60, 60, QColor(0, 0, 200));
  const QRect clip(10, 15, 25, 20);
  // Half-opaque red across the whole image; only the clip takes it.
  ASSERT_TRUE(
      StrokeLine(Over(&image, clip), QPointF(-20, 25), QPointF(90, 25), 2, false, 0x80800000u));
  ASSERT_TRUE(
      StrokeLine(Over(&image, clip), QPointF(22, -30), QPointF(22, 99), 2, false, 0x80800000u));
  const QColor core = image.pixelColor(15, 24);
  EXPECT_NEAR(core.red(), 128, 2);
  EXPECT_NEAR(core.blue(), 100, 2);
  EXPECT_EQ(core.alpha(), 255);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      if (image.pixelColor(x, y) == QColor(0, 0, 200)) continue;
      ASSERT_TRUE(clip.contains(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(image.pixelColor(5, 24), QColor(0, 0, 200));
}

TEST(SolidStrokes, LinesItCannotDrawAreLeftToTheCaller) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    QPointF a;
    QPointF b;
    double halfWidth;
  };
  const Case cases[] = {{{20, 20}, {20, 20}, 1.5},   {{20, 20}, {30, 20}, 0},
                        {{20, 20}, {30, 20}, -1},    {{20, 20}, {30, 20}, nan},
                        {{nan, 20}, {30, 20}, 1.5},  {{20, 20}, {30, inf}, 1.5},
                        {{-3e6, 20}, {3e6, 20}, 1.5}};
  for (const Case& c : cases) {
    QImage image = MakeImage(40, 40, Qt::white);
    EXPECT_FALSE(StrokeLine(Over(&image, image.rect()), c.a, c.b, c.halfWidth, false, 0xff000000u));
    EXPECT_EQ(image, MakeImage(40, 40, Qt::white)) << c.a.x() << " " << c.halfWidth;
  }
}

}  // namespace
}  // namespace vel::testing
