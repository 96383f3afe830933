// The toolbox and symbol bar pictures: each draws at its size, its greyed
// form differs from it, and an index out of range yields no picture and
// is not present. The program's icon, drawn size by size when asked, shows
// what an icon of all its sizes drawn at once showed.
#include "app/frame/button_pictures.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace vel {
namespace {

struct BarCase {
  const char* name;
  QPixmap (*picture)(int, bool, qreal);
  bool (*present)(int);
  int count;
  int size;
};

const BarCase kBars[] = {
    {"toolbox", &ToolboxPicture, &HasToolboxPicture, kToolboxPictureCount, kToolboxPictureSize},
    {"symbols", &SymbolPicture, &HasSymbolPicture, kSymbolPictureCount, kSymbolPictureSize},
};

bool HasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

TEST(ButtonPictures, EveryPictureDrawsAtItsSizeAndItsGreyedFormDiffers) {
  for (const auto& bar : kBars) {
    for (int n = 0; n < bar.count; ++n) {
      SCOPED_TRACE(testing::Message() << bar.name << " " << n);
      EXPECT_TRUE(bar.present(n));
      const QPixmap normal = bar.picture(n, false, 1.0);
      const QPixmap greyed = bar.picture(n, true, 1.0);
      ASSERT_FALSE(normal.isNull());
      ASSERT_FALSE(greyed.isNull());
      EXPECT_EQ(normal.size(), QSize(bar.size, bar.size));
      EXPECT_EQ(greyed.size(), QSize(bar.size, bar.size));
      const QImage normalImage = normal.toImage().convertToFormat(QImage::Format_ARGB32);
      const QImage greyedImage = greyed.toImage().convertToFormat(QImage::Format_ARGB32);
      EXPECT_TRUE(HasInk(normalImage));
      EXPECT_TRUE(HasInk(greyedImage));
      EXPECT_NE(normalImage, greyedImage);
    }
  }
}

TEST(ButtonPictures, AnIndexOutOfRangeHasNoPicture) {
  for (const auto& bar : kBars) {
    for (const int n : {-1, bar.count, 1000}) {
      SCOPED_TRACE(testing::Message() << bar.name << " " << n);
      EXPECT_TRUE(bar.picture(n, false, 1.0).isNull());
      EXPECT_TRUE(bar.picture(n, true, 1.0).isNull());
      EXPECT_FALSE(bar.present(n));
    }
  }
}

TEST(ButtonPictures, APixelRatioDrawsMorePixelsAtTheSameLogicalSize) {
  const QPixmap sharp = ToolboxPicture(6, false, 2.0);
  ASSERT_FALSE(sharp.isNull());
  EXPECT_EQ(sharp.size(), QSize(2 * kToolboxPictureSize, 2 * kToolboxPictureSize));
  EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(kToolboxPictureSize, kToolboxPictureSize));
  // A ratio that is no sane number draws at 1 rather than failing or
  // asking for an absurd pixmap.
  for (const qreal ratio : {0.0, -2.0, qQNaN(), qInf()}) {
    SCOPED_TRACE(ratio);
    const QPixmap picture = SymbolPicture(3, false, ratio);
    ASSERT_FALSE(picture.isNull());
    EXPECT_LE(picture.width(), 8 * kSymbolPictureSize);
  }
}

TEST(ButtonPictures, APictureIsDrawnOnceAndThenReused) {
  const QPixmap first = SymbolPicture(5, true);
  const QPixmap second = SymbolPicture(5, true);
  EXPECT_EQ(first.cacheKey(), second.cacheKey());
}

TEST(ButtonPictures, TheProgramIconShowsWhatAllItsSizesDrawnAtOnceShowed) {
  QSvgRenderer renderer(QStringLiteral(":/velora-vel5.svg"));
  ASSERT_TRUE(renderer.isValid());
  QIcon eager;
  for (int side : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    painter.end();
    eager.addPixmap(picture);
  }
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
    EXPECT_EQ(icon.availableSizes(mode), eager.availableSizes(mode)) << mode;
    // Sizes of the set, between them, beyond them and not square.
    for (const QSize size : {QSize(16, 16), QSize(10, 10), QSize(20, 20), QSize(32, 32),
                             QSize(100, 100), QSize(256, 256), QSize(300, 300), QSize(40, 20)}) {
      SCOPED_TRACE(testing::Message()
                   << "mode " << mode << " size " << size.width() << "x" << size.height());
      EXPECT_EQ(icon.actualSize(size, mode), eager.actualSize(size, mode));
      EXPECT_EQ(icon.pixmap(size, 1.0, mode).toImage(), eager.pixmap(size, 1.0, mode).toImage());
    }
  }
}

// Before the main window first paints, the icon leaves out its large
// sizes; the sizes it keeps are the whole icon's, pixel for pixel.
TEST(ButtonPictures, TheProgramIconUpToASizeIsTheWholeIconUpToThatSize) {
  const QIcon whole = ProgramIcon();
  const QIcon small = ProgramIconUpTo(64);
  ASSERT_FALSE(small.isNull());
  EXPECT_EQ(small.availableSizes(),
            (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
  for (const QSize size : {QSize(10, 10), QSize(16, 16), QSize(20, 20), QSize(64, 64)}) {
    EXPECT_EQ(small.pixmap(size).toImage(), whole.pixmap(size).toImage()) << size.width();
  }
  // Larger requests take the largest size kept, as the whole icon does.
  EXPECT_EQ(small.actualSize(QSize(128, 128)), QSize(64, 64));
  EXPECT_EQ(ProgramIconUpTo(1).availableSizes(), QList<QSize>{QSize(16, 16)});
}

}  // namespace
}  // namespace vel
