// The ring and line rasterisers cover what the painter's stroked ellipse
// and line cover, to within antialiasing levels on edge pixels; they write
// nothing outside their clip and nothing for degenerate shapes.
#include "render/solid_strokes.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

// Lines of every slope and of several widths, long enough that most of
// their rows lie between the ends, and short ones, drawn in colours some
// translucent.
struct StrokeCase {
  QPointF a;
  QPointF b;
  double halfWidth;
  uint32_t src;
};

std::vector<StrokeCase> LinesOfEverySlope() {
  std::vector<StrokeCase> lines;
  const uint32_t colours[] = {0xff1020c0u, 0x80400020u, 0xff000000u, 0xc0a0a000u};
  int i = 0;
  for (double degrees : {0.0, 0.4, 1.5, 5.0, 21.8, 45.0, 68.2, 88.9, 90.0, 112.0, 158.2, 179.3}) {
    const double turn = degrees * M_PI / 180;
    const QPointF u(std::cos(turn), std::sin(turn));
    for (double halfWidth : {0.5, 0.6, 1.5, 2.5}) {
      const QPointF centre(40.3 + (i % 5) * 3.1, 31.7 + (i % 3) * 4.3);
      const uint32_t src = colours[i % 4];
      lines.push_back({centre - u * 3000, centre + u * 3000, halfWidth, src});
      lines.push_back({centre - u * 17.5, centre + u * 23.25, halfWidth, src});
      ++i;
    }
  }
  return lines;
}

// A picture of small random pixels, so that a pixel rewritten in the
// wrong colour shows.
QImage Noise(int w, int h) {
  QImage image = MakeImage(w, h);
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = 0xff000000u | (rng() & 0xffffffu);
  }
  return image;
}

// Strokes are drawn a row at a time and a row's pixels several at a time:
// what a pixel gets must not depend on which of its neighbours the clip
// leaves, as the bands of a repaint and the strips of a dirty area cut
// them.
TEST(SolidStrokes, StrokesPaintTheSameWhateverPartTheClipLeaves) {
  const QImage background = Noise(90, 70);
  for (const StrokeCase& line : LinesOfEverySlope()) {
    QImage whole = background;
    ASSERT_TRUE(
        StrokeLine(Over(&whole, whole.rect()), line.a, line.b, line.halfWidth, false, line.src));
    for (int strip : {1, 2, 3, 5, 7}) {
      QImage pieces = background;
      for (int x = 0; x < 90; x += strip) {
        StrokeLine(Over(&pieces, QRect(x, 0, strip, 70).intersected(whole.rect())), line.a, line.b,
                   line.halfWidth, false, line.src);
      }
      ASSERT_EQ(pieces, whole) << line.a.x() << "," << line.a.y() << " to " << line.b.x() << ","
                               << line.b.y() << " half width " << line.halfWidth << " in strips of "
                               << strip;
    }
  }
  for (double radius : {3.0, 6.5, 13.3, 31.7, 250.2}) {
    // Wider pens give runs of whole pixels, which are told apart from
    // the edge pixels without their distances' roots.
    for (double halfWidth : {0.5, 1.5, 4.25}) {
      const QPointF centre(44.6, 35.2 + (radius > 100 ? 240 : 0));
      QImage whole = background;
      StrokeCircle(Over(&whole, whole.rect()), centre, radius, halfWidth, 0xc0208040u);
      for (int strip : {1, 3, 6}) {
        QImage pieces = background;
        for (int x = 0; x < 90; x += strip) {
          StrokeCircle(Over(&pieces, QRect(x, 0, strip, 70).intersected(whole.rect())), centre,
                       radius, halfWidth, 0xc0208040u);
        }
        ASSERT_EQ(pieces, whole) << radius << " " << halfWidth << " in strips of " << strip;
      }
    }
  }
}

// Pixels whose centres lie beyond a stroke's reach (half its width and
// half a pixel's diagonal) keep their colours exactly, however the
// stroke's rows are blended.
TEST(SolidStrokes, PixelsBeyondAStrokesReachKeepTheirColours) {
  const QImage background = Noise(90, 70);
  const auto expectUntouchedBeyond = [&](const QImage& image, auto distance, double reach,
                                         const std::string& what) {
    int touched = 0;
    for (int y = 0; y < 70; ++y) {
      for (int x = 0; x < 90; ++x) {
        const bool same = image.pixel(x, y) == background.pixel(x, y);
        if (!same) ++touched;
        if (distance(x + 0.5, y + 0.5) >= reach) {
          ASSERT_TRUE(same) << what << ": pixel " << x << "," << y;
        }
      }
    }
    EXPECT_GT(touched, 0) << what;
  };
  for (const StrokeCase& line : LinesOfEverySlope()) {
    QImage image = background;
    ASSERT_TRUE(
        StrokeLine(Over(&image, image.rect()), line.a, line.b, line.halfWidth, false, line.src));
    const double length = std::hypot(line.b.x() - line.a.x(), line.b.y() - line.a.y());
    const QPointF u = (line.b - line.a) / length;
    // The distance from the stroke's rectangle.
    const auto distance = [&](double x, double y) {
      const double t = (x - line.a.x()) * u.x() + (y - line.a.y()) * u.y();
      const double d = std::fabs(-(x - line.a.x()) * u.y() + (y - line.a.y()) * u.x());
      const double along = t < 0 ? -t : (t > length ? t - length : 0);
      return std::hypot(along, std::max(d - line.halfWidth, 0.0));
    };
    expectUntouchedBeyond(image, distance, 0.7072,
                          "line at " + std::to_string(line.a.x()) + "," +
                              std::to_string(line.a.y()) + " half width " +
                              std::to_string(line.halfWidth));
  }
  for (double radius : {2.0, 6.5, 13.3, 31.7}) {
    for (double halfWidth : {0.5, 1.0, 1.5, 3.0}) {
      QImage image = background;
      const QPointF centre(44.6, 35.2);
      StrokeCircle(Over(&image, image.rect()), centre, radius, halfWidth, 0x80c02020u);
      const auto distance = [&](double x, double y) {
        return std::max(std::fabs(std::hypot(x - centre.x(), y - centre.y()) - radius) - halfWidth,
                        0.0);
      };
      expectUntouchedBeyond(image, distance, 0.7072,
                            "ring " + std::to_string(radius) + " " + std::to_string(halfWidth));
    }
  }
}

}  // namespace
}  // namespace vel::testing
