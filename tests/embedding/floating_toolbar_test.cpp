// The floating toolbar: its look pieced from the sprite, its buttons'
// pressed look and clicks, and that it shows only while the host covers
// the screen.
#include "embedding/floating_toolbar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace vel {
namespace {

// A sprite whose every region has a colour of its own, so that each pixel
// of the composed surface tells where it came from.
QImage RegionSprite() {
  QImage sprite(317, 148, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 148; ++y) {
    for (int x = 0; x < 317; ++x) sprite.setPixel(x, y, qRgb(x % 256, y, x < 256 ? 0 : 200));
  }
  return sprite;
}

TEST(ToolbarSurface, NineSliceTakesCornersEdgesAndTheButtonRow) {
  const QImage sprite = RegionSprite();
  struct Case {
    int width, height;
  };
  for (const Case size : {Case{310, 68}, Case{400, 90}}) {
    const QImage surface = ComposeToolbarSurface(sprite, size.width, size.height);
    ASSERT_EQ(surface.size(), QSize(size.width, size.height));
    const int w = size.width - 14;
    const int h = size.height - 16;
    struct Probe {
      QPoint at;
      QPoint from;
    };
    const Probe probes[] = {
        {{0, 0}, {0, 0}},                    // top left corner
        {{6, 5}, {6, 5}},                    //
        {{w + 7, 0}, {310, 0}},              // top right corner
        {{w + 13, 5}, {316, 5}},             //
        {{3, h + 6}, {3, 142}},              // bottom left corner
        {{w + 9, h + 11}, {312, 147}},       // bottom right corner
        {{7, 2}, {7, 2}},                    // top edge: one column stretched
        {{w + 6, 2}, {7, 2}},                //
        {{100, h + 8}, {7, 144}},            // bottom edge
        {{2, 6}, {2, 6}},                    // left edge: one row stretched
        {{2, h + 5}, {2, 6}},                // right edge
        {{w + 10, h + 5}, {313, 6}},         //
        {{7, 6}, {7, 16}},                   // the centre is the button row
        {{17 + 20, 6 + 20}, {17 + 20, 36}},  //
        {{300, 40}, {300, 50}},              //
    };
    for (const Probe& p : probes) {
      EXPECT_EQ(surface.pixel(p.at), sprite.pixel(p.from))
          << size.width << "x" << size.height << " at " << p.at.x() << "," << p.at.y();
    }
  }
}

TEST(ToolbarSurface, TooSmallOrMissingSpriteGivesAnEmptyLook) {
  const QImage surface = ComposeToolbarSurface(QImage(10, 10, QImage::Format_ARGB32), 310, 68);
  EXPECT_EQ(surface.size(), QSize(310, 68));
  EXPECT_EQ(qAlpha(surface.pixel(100, 30)), 0);
  EXPECT_EQ(ComposeToolbarSurface(RegionSprite(), 10, 10).size(), QSize(10, 10));
}

TEST(FloatingToolbar, ItsOwnSpriteHasTheLayoutTheCellsAreCutFrom) {
  const QImage sprite = MakeToolbarSprite();
  EXPECT_EQ(sprite.size(), QSize(317, 148));
  for (int left : kToolbarCellLeft) {
    const QPoint normal(left + 23, kToolbarNormalRow + 23);
    const QPoint pressed(left + 23, kToolbarPressedRow + 23);
    EXPECT_EQ(qAlpha(sprite.pixel(normal)), 255) << left;
    // The pressed look differs from the normal one.
    EXPECT_NE(sprite.pixel(normal + QPoint(-15, 0)), sprite.pixel(pressed + QPoint(-15, 0)))
        << left;
  }
}

TEST(FloatingToolbar, ButtonsPressFromTheSpritesLowerRowAndClickOnRelease) {
  FloatingToolbar toolbar;
  EXPECT_EQ(toolbar.windowTitle(), QStringLiteral("鼠标控制"));
  EXPECT_EQ(toolbar.size(), QSize(310, 68));
  toolbar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar));
  const QImage sprite = MakeToolbarSprite();
  QSignalSpy clicks(&toolbar, &FloatingToolbar::clicked);
  for (int button = 0; button < kToolbarButtonCount; ++button) {
    const int left = kToolbarCellLeft[button];
    const QPoint at(left + 8, 6 + 23);
    QTest::mousePress(&toolbar, Qt::LeftButton, {}, at);
    EXPECT_EQ(toolbar.Surface().pixel(at), sprite.pixel(left + 8, kToolbarPressedRow + 23))
        << button;
    QTest::mouseRelease(&toolbar, Qt::LeftButton, {}, at);
    EXPECT_EQ(toolbar.Surface().pixel(at), sprite.pixel(left + 8, kToolbarNormalRow + 23))
        << button;
    ASSERT_EQ(clicks.count(), button + 1);
    EXPECT_EQ(clicks.last().at(0).value<ToolbarButton>(), static_cast<ToolbarButton>(button));
  }
  // Released away from the button pressed: no click, the normal look back.
  QTest::mousePress(&toolbar, Qt::LeftButton, {}, QPoint(30, 29));
  QTest::mouseRelease(&toolbar, Qt::LeftButton, {}, QPoint(120, 29));
  EXPECT_EQ(clicks.count(), kToolbarButtonCount);
  EXPECT_EQ(toolbar.Surface().pixel(30, 29), sprite.pixel(30, kToolbarNormalRow + 23));
  // The gaps between and around the buttons are no buttons.
  for (QPoint point : {QPoint(10, 29), QPoint(63, 4), QPoint(63, 52), QPoint(295, 29)}) {
    EXPECT_EQ(FloatingToolbar::ButtonAt(point), -1) << point.x() << "," << point.y();
  }
  EXPECT_EQ(FloatingToolbar::ButtonAt(QPoint(292, 51)), 5);
}

TEST(FloatingToolbar, FollowsOnlyWhileTheHostCoversTheScreen) {
  FloatingToolbar toolbar;
  toolbar.Follow(false);
  EXPECT_FALSE(toolbar.isVisible());
  QCursor::setPos(toolbar.screen(), QPoint(10, 500));
  toolbar.Follow(true);
  ASSERT_TRUE(toolbar.isVisible());
  const QRect area = toolbar.screen()->geometry();
  // First step: from above the top edge down to its strip at the right.
  EXPECT_EQ(toolbar.x(), area.right() + 1 - 310);
  EXPECT_LT(toolbar.y(), 0);
  EXPECT_GT(toolbar.y() + toolbar.height(), 0);
  toolbar.Follow(false);
  EXPECT_FALSE(toolbar.isVisible());
}

}  // namespace
}  // namespace vel
