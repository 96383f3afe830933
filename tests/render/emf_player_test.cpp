// Enhanced metafiles played into pictures: shapes, lines, text, bitmaps and
// the mapping modes land where their records say; metafiles whose records
// do not hold together play nothing, so the caller shows a placeholder.
#include "render/emf_player.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <string>
#include <vector>

#include "emf_writer.h"
#include "render/picture_image.h"

namespace vel {
namespace {

using test::EmfWriter;

// Record type numbers as the enhanced metafile format defines them. The writer takes them as plain
// integers, so a wrong value here would produce a different record, not a build error.
enum : uint32_t {
  kPolygon16 = 86,
  kPolyPolygon16 = 91,
  kSetWindowExtEx = 9,
  kSetViewportExtEx = 11,
  kSetMapMode = 17,
  kSetBkMode = 18,
  kSetTextColor = 24,
  kMoveToEx = 27,
  kSaveDc = 33,
  kRestoreDc = 34,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kEllipse = 42,
  kRectangle = 43,
  kLineTo = 54,
  kBeginPath = 59,
  kEndPath = 60,
  kFillPath = 62,
};
// The high bit marks a stock object, which is selected without being created first. With no pen,
// shapes have no outline and the sampled pixels show the brush alone.
constexpr int32_t kNullPen = static_cast<int32_t>(0x80000008u);

// A frame of one inch: 100 device pixels, played into 100 × 100.
EmfWriter Inch() {
  // Metafile frames are measured in hundredths of a millimetre, so 2540 is 25.4 mm.
  return EmfWriter(0, 0, 2540, 2540);
}

// Creates a solid brush in the given handle slot and selects it at once. The colour is a COLORREF
// with red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. Returns the writer so that
// calls can be chained.
EmfWriter& SolidBrush(EmfWriter& w, int32_t slot, uint32_t colorRef) {
  return w.Record(kCreateBrushIndirect, {slot, 0, static_cast<int32_t>(colorRef), 0})
      .Record(kSelectObject, {slot});
}

// Picture pixel (0, 0) is stored at (1, 1) of the bitmap, so tests can use metafile device
// coordinates unchanged.
QColor At(const PictureImage* p, int x, int y) {
  return QColor::fromRgba(p->bitmap.pixel(x + 1, y + 1));
}

// Plays the bytes on construction and frees the picture at the end of the scope, also when it is
// null, as it is for malformed input. It must not be copied, since both copies would free the same
// picture.
struct Played {
  explicit Played(const std::vector<uint8_t>& bytes, int w = 100, int h = 100)
      : image(PictureFromEmf(bytes.data(), bytes.size(), w, h)) {}
  ~Played() { FreePictureImage(image); }
  PictureImage* image;
};

TEST(EmfPlayer, DrawsFilledRectangleLineEllipseAndText) {
  EmfWriter w = Inch();
  SolidBrush(w, 1, 0x0000FF);  // red
  w.Record(kSelectObject, {kNullPen}).Record(kRectangle, {10, 10, 40, 40});
  w.Record(kCreatePen, {2, 0, 3, 0, 0xFF0000}).Record(kSelectObject, {2});  // blue, 3 wide
  w.Record(kMoveToEx, {50, 10}).Record(kLineTo, {90, 10});
  SolidBrush(w, 3, 0x00FF00);
  // The ellipse has its centre at (70, 70) and a radius of 20. The point (52, 52) is about 25 away
  // from the centre, so it lies inside the box but outside the shape.
  w.Record(kSelectObject, {kNullPen}).Record(kEllipse, {50, 50, 90, 90});
  w.Font(4, -24, "DejaVu Sans").Record(kSelectObject, {4});
  // Background mode 1 is transparent, so the text paints glyphs only and no box behind them.
  w.Record(kSetTextColor, {0}).Record(kSetBkMode, {1}).Text(5, 60, "WWW");
  Played played(w.Finish());
  ASSERT_NE(played.image, nullptr);
  EXPECT_EQ(played.image->width, 100);
  EXPECT_EQ(At(played.image, 25, 25), QColor(255, 0, 0));
  EXPECT_EQ(At(played.image, 70, 10), QColor(0, 0, 255));
  EXPECT_EQ(At(played.image, 70, 20).alpha(), 0);
  EXPECT_EQ(At(played.image, 70, 70), QColor(0, 255, 0));
  // The ellipse leaves its box's corners alone.
  EXPECT_EQ(At(played.image, 52, 52).alpha(), 0);
  EXPECT_EQ(At(played.image, 5, 5).alpha(), 0);
  // The text: dark opaque pixels below and right of its top-left corner.
  int dark = 0;
  // Text hangs from its top-left corner by default. If 60 were taken as the baseline, the letters
  // would sit above this area and the count would stay near zero. The columns stop at 50, where
  // the ellipse begins.
  for (int y = 60; y < 90; ++y) {
    for (int x = 5; x < 50; ++x) {
      const QColor c = At(played.image, x, y);
      if (c.alpha() > 200 && c.lightness() < 60) ++dark;
    }
  }
  EXPECT_GT(dark, 40);
  // Rows 92 to 99 lie below a 24 unit high line that starts at 60, so text placed too low shows up
  // here.
  int elsewhere = 0;
  for (int y = 92; y < 100; ++y) {
    for (int x = 0; x < 50; ++x) elsewhere += At(played.image, x, y).alpha() > 0 ? 1 : 0;
  }
  EXPECT_EQ(elsewhere, 0);
}

TEST(EmfPlayer, MapsLogicalUnitsThroughWindowAndViewport) {
  EmfWriter w = Inch();
  // Mode 8 scales both axes freely by viewport over window extent, here 100 / 1000. GDI ignores
  // extents set in the fixed modes, so the mode comes first. The rectangle from (600, 100) to
  // (900, 400) lands on (60, 10) to (90, 40).
  w.Record(kSetMapMode, {8})
      .Record(kSetWindowExtEx, {1000, 1000})
      .Record(kSetViewportExtEx, {100, 100});
  SolidBrush(w, 1, 0xFF0000);
  w.Record(kSelectObject, {kNullPen}).Record(kRectangle, {600, 100, 900, 400});
  // Saved and restored state: the brush chosen in between is forgotten.
  w.Record(kSaveDc, {});
  SolidBrush(w, 2, 0x0000FF);
  // -1 means the most recently saved state. The polygon below maps to (10, 60) to (40, 90) and
  // must be blue; red would mean that the second brush survived.
  w.Record(kRestoreDc, {-1});
  w.Poly(kPolygon16, {100, 600, 400, 600, 400, 900, 100, 900}, true);
  Played played(w.Finish());
  ASSERT_NE(played.image, nullptr);
  EXPECT_EQ(At(played.image, 75, 25), QColor(0, 0, 255));
  EXPECT_EQ(At(played.image, 25, 75), QColor(0, 0, 255));
  EXPECT_EQ(At(played.image, 25, 25).alpha(), 0);
}

TEST(EmfPlayer, FillsPathsAndPolyPolygonsAndStretchesBitmaps) {
  EmfWriter w = Inch();
  SolidBrush(w, 1, 0x00FFFF);  // yellow
  w.Record(kSelectObject, {kNullPen}).Record(kBeginPath, {});
  // Between the begin and end records the lines are collected, not drawn, and filling closes the
  // open figure into a triangle. A point is inside while x + y is below 30, so (5, 5) is filled
  // and (25, 25) is not.
  w.Record(kMoveToEx, {0, 0}).Record(kLineTo, {30, 0}).Record(kLineTo, {0, 30});
  w.Record(kEndPath, {}).Record(kFillPath, {0, 0, 0, 0});
  // Two squares in one record.
  std::vector<uint8_t> poly;
  // The numbers are the four bounds, the figure count 2, the total of 8 points, the points in each
  // figure (4 and 4), then the points. Each point packs x into the low 16 bits and y into the high
  // 16. The squares span 50 to 60 and 80 to 90, leaving (70, 70) clear.
  w.Record(kPolyPolygon16,
           {0, 0, 0, 0, 2, 8, 4, 4, (50 & 0xFFFF) | (50 << 16), (60 & 0xFFFF) | (50 << 16),
            (60 & 0xFFFF) | (60 << 16), (50 & 0xFFFF) | (60 << 16), (80 & 0xFFFF) | (80 << 16),
            (90 & 0xFFFF) | (80 << 16), (90 & 0xFFFF) | (90 << 16), (80 & 0xFFFF) | (90 << 16)});
  // A 2 × 2 bitmap stretched to 20 × 20 at (10, 60).
  w.Dib(10, 60, 20, 20, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  Played played(w.Finish());
  ASSERT_NE(played.image, nullptr);
  EXPECT_EQ(At(played.image, 5, 5), QColor(255, 255, 0));
  EXPECT_EQ(At(played.image, 25, 25).alpha(), 0);
  EXPECT_EQ(At(played.image, 55, 55), QColor(255, 255, 0));
  EXPECT_EQ(At(played.image, 85, 85), QColor(255, 255, 0));
  EXPECT_EQ(At(played.image, 70, 70).alpha(), 0);
  // Each source pixel covers a 10 × 10 block, so the colours change between x 19 and 20 and
  // between y 69 and 70.
  EXPECT_EQ(At(played.image, 13, 63), QColor(255, 0, 0));
  EXPECT_EQ(At(played.image, 27, 63), QColor(0, 255, 0));
  EXPECT_EQ(At(played.image, 13, 77), QColor(0, 0, 255));
  EXPECT_EQ(At(played.image, 27, 77), QColor(255, 255, 255));
  // Stretched without blending (no halftone mode was asked for).
  EXPECT_EQ(At(played.image, 19, 69), QColor(255, 0, 0));
  EXPECT_EQ(At(played.image, 20, 70), QColor(255, 255, 255));
}

// Each of these gives no picture (the caller's placeholder) and no crash.
TEST(EmfPlayer, MalformedMetafilesPlayNothing) {
  const std::vector<uint8_t> good = [] {
    EmfWriter w = Inch();
    SolidBrush(w, 1, 0x0000FF);
    w.Record(kRectangle, {10, 10, 40, 40});
    return w.Finish();
  }();
  {
    // The undamaged metafile must play first, otherwise the failures below would prove nothing
    // about the damage.
    Played played(good);
    ASSERT_NE(played.image, nullptr);
  }
  // The first record starts right after the header, with its type at offset 0 and its size at
  // offset 4.
  const size_t header = 88;
  // Returns a copy of the good metafile with one 32-bit little-endian value overwritten, so the
  // cases do not affect each other.
  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    le::Put32(bytes.data() + at, value);
    return bytes;
  };
  // An end record takes at least 20 bytes, so dropping 12 leaves only a part of it.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 12);
  std::vector<uint8_t> noEof = [] {
    EmfWriter w = Inch();
    w.Record(kRectangle, {10, 10, 40, 40});
    return w.Unfinished();
  }();
  std::vector<uint8_t> hugePoly = [] {
    EmfWriter w = Inch();
    w.Poly(kPolygon16, {1, 1, 5, 5, 9, 1}, true);
    std::vector<uint8_t> bytes = w.Finish();
    // The count follows the type, the size and 16 bytes of bounds, 24 bytes into the record. At 4
    // bytes a point, 0x40000000 points need 2^32 bytes, which wraps to 0 in 32-bit arithmetic and
    // would pass a careless size check.
    le::Put32(bytes.data() + 88 + 24, 0x40000000u);  // the point count
    return bytes;
  }();
  std::vector<uint8_t> hugeFigures = [] {
    EmfWriter w = Inch();
    w.Record(kPolyPolygon16, {0, 0, 0, 0, static_cast<int32_t>(0x7FFFFFFF), 3, 3, 0, 0, 0});
    return w.Finish();
  }();
  // A record size of zero would keep a player on the same record for ever. Offset 32 is the right
  // edge of the frame; setting it to 0, equal to the left edge, leaves no width.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"cut inside a record", truncated},
      {"no end record", noEof},
      {"record size past the end", with(header + 4, 0x1000)},
      {"record size zero", with(header + 4, 0)},
      {"record size not a multiple of four", with(header + 4, 18)},
      {"header size past the end", with(4, 0x7FFFFFF0)},
      {"no signature", with(40, 0x12345678)},
      {"a point count past the record", hugePoly},
      {"a figure count past the record", hugeFigures},
      {"empty frame", with(32, 0)},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + header)},
  };
  for (const auto& c : cases) {
    Played played(c.bytes);
    EXPECT_EQ(played.image, nullptr) << c.what;
  }
  // Any prefix of a good metafile is no picture, and no crash.
  for (size_t n = 0; n < good.size(); ++n) {
    // Length 0 is included, and the full length is left out because that one does play.
    Played played(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)));
    EXPECT_EQ(played.image, nullptr) << n;
  }
}

// A bitmap record's source rectangle is clipped to the bitmap, however far
// out its corner and extent reach (their sum does not fit an int).
TEST(EmfPlayer, BitmapSourcesFarOutsideDrawOnlyWhatOverlaps) {
  // In the first row 1952412531 + 1868983913 is 3821396444, above the int limit of 2147483647. In
  // the third row the clipped source must still fill the destination: shrinking that in
  // proportion, 2 pixels out of 2000000000, would leave nothing to see.
  const struct {
    const char* what;
    int32_t x, y, w, h;
    bool drawn;
  } cases[] = {
      {"far right, wide", 1952412531, 0, 1868983913, 2, false},
      {"far left, wide", -2000000000, 0, -2000000000, 2, false},
      {"whole bitmap and more", -5, -5, 2000000000, 2000000000, true},
      {"nothing wide", 0, 0, 0, 2, false},
  };
  for (const auto& c : cases) {
    EmfWriter w = Inch();
    w.Dib(10, 60, 20, 20, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    std::vector<uint8_t> bytes = w.Finish();
    const size_t record = 88;  // the bitmap is the first record
    for (size_t k = 0; k < 4; ++k) {
      const int32_t v[] = {c.x, c.y, c.w, c.h};
      // Source x, y, width and height are four consecutive 32-bit fields starting 32 bytes into
      // the record. The cast keeps the bit pattern of negative values.
      le::Put32(bytes.data() + record + 32 + 4 * k, static_cast<uint32_t>(v[k]));
    }
    Played played(bytes);
    // A source that misses the bitmap is not malformed, so a picture is returned even when nothing
    // is drawn.
    ASSERT_NE(played.image, nullptr) << c.what;
    EXPECT_EQ(At(played.image, 13, 63).alpha() != 0, c.drawn) << c.what;
  }
}

TEST(EmfPlayer, HugeHandleCountsAndTextsStayBounded) {
  EmfWriter w(0, 0, 2540, 2540, 0xFFFF);
  w.Record(kCreateBrushIndirect, {0xFFFE, 0, 0xFF, 0}).Record(kSelectObject, {0xFFFE});
  w.Font(1, -2000000000, "DejaVu Sans").Record(kSelectObject, {1}).Text(0, 0, "big");
  // Drawn after the text, so even a huge glyph cannot change the sampled pixel. Red there would
  // mean that the brush in slot 0xFFFE was accepted.
  w.Record(kRectangle, {10, 10, 40, 40});
  Played played(w.Finish());
  ASSERT_NE(played.image, nullptr);
  // A slot past the capped table is ignored: the default white brush fills.
  EXPECT_EQ(At(played.image, 25, 25), QColor(255, 255, 255));
}

// Writes the metafile fuzz target's seeds (run with
// --gtest_also_run_disabled_tests --gtest_filter=*WriteFuzzSeeds).
TEST(EmfPlayer, DISABLED_WriteFuzzSeeds) {
  const QString dir = QStringLiteral(VELORA_EMF_SEED_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    QFile file(dir + u'/' + QString::fromLatin1(name));
    // A failed ASSERT leaves only this lambda, so the remaining seeds are still written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  };
  {
    EmfWriter w = Inch();
    SolidBrush(w, 1, 0x0000FF);
    w.Record(kCreatePen, {2, 0, 3, 0, 0xFF0000}).Record(kSelectObject, {2});
    w.Record(kRectangle, {10, 10, 40, 40}).Record(kEllipse, {50, 50, 90, 90});
    w.Record(kMoveToEx, {50, 10}).Record(kLineTo, {90, 10});
    write("shapes", w.Finish());
  }
  {
    EmfWriter w = Inch();
    w.Record(kSetMapMode, {8})
        .Record(kSetWindowExtEx, {1000, 1000})
        .Record(kSetViewportExtEx, {100, 100});
    w.Record(kSaveDc, {}).Record(kBeginPath, {});
    w.Poly(kPolygon16, {100, 600, 400, 600, 400, 900}, true);
    w.Record(kEndPath, {}).Record(kFillPath, {0, 0, 0, 0}).Record(kRestoreDc, {-1});
    // One figure of three packed points, (1, 1), (9, 1) and (5, 9). It comes after the restore and
    // so lies outside the saved state that held the path.
    w.Record(kPolyPolygon16, {0, 0, 0, 0, 1, 3, 3, 1 | (1 << 16), 9 | (1 << 16), 5 | (9 << 16)});
    write("mapped_paths", w.Finish());
  }
  {
    EmfWriter w = Inch();
    w.Font(1, -12, "DejaVu Sans").Record(kSelectObject, {1}).Text(5, 60, "Ab");
    w.Dib(10, 60, 20, 20, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    write("text_and_bitmap", w.Finish());
  }
}

}  // namespace
}  // namespace vel
