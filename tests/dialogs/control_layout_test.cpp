// Controls following a change of a resizable dialog's client size.
#include "dialogs/base/control_layout.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSizeGrip>
#include <QTimer>
#include <optional>
#include <vector>

#include "dialogs/base/control_id.h"
#include "dialogs/base/vel_dialog.h"

namespace vel {
namespace {

using Rects = std::vector<std::optional<ShortRect>>;

// Lays out a single control through a table of one entry, ended by the entry with id 0, and
// returns where it landed. LayoutControlRects writes the new size back through its pointer; from
// is a by-value copy, so the two expectations check that update without touching the caller's
// size.
ShortRect MoveOne(uint16_t anchors, ShortRect start, LayoutSize from, int32_t cx, int32_t cy) {
  const ControlLayoutEntry table[] = {{7, anchors, 0}, {0, 0, 0}};
  Rects rects{start};
  LayoutControlRects(table, &rects, &from, cx, cy);
  EXPECT_EQ(from.width, cx);
  EXPECT_EQ(from.height, cy);
  return *rects[0];
}

// Growth is 60 across and 40 down. A stretch moves only the far edge (50 + 60 = 110), a move
// shifts both edges, and centring shifts both by half the growth, 30 or 20.
TEST(ControlLayout, EachAnchorFollowsTheSizeChange) {
  const ShortRect start{10, 10, 50, 30};
  struct Case {
    uint16_t anchors;
    ShortRect moved;
  };
  // 200 x 100 grows to 260 x 140.
  const Case cases[] = {
      {0, {10, 10, 50, 30}},
      {kAnchorStretchRight, {10, 10, 110, 30}},
      {kAnchorMoveRight, {70, 10, 110, 30}},
      {kAnchorCentreX, {40, 10, 80, 30}},
      {kAnchorStretchBottom, {10, 10, 50, 70}},
      {kAnchorMoveBottom, {10, 50, 50, 70}},
      {kAnchorCentreY, {10, 30, 50, 50}},
      {kAnchorStretchRight | kAnchorMoveBottom, {10, 50, 110, 70}},
      {kAnchorStretchRight | kAnchorMoveRight, {10, 10, 110, 30}},  // stretching wins
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoveOne(c.anchors, start, {200, 100}, 260, 140), c.moved) << c.anchors;
  }
}

// The odd change cannot be halved evenly. The expected shift is the difference of the halved
// sizes, 250/2 - 199/2 = 125 - 99 = 26 in whole numbers, so the way back is exactly -26 and no
// pixel drifts.
TEST(ControlLayout, CentredControlsComeBackAfterAnOddChangeAndItsReverse) {
  const ShortRect start{40, 40, 60, 50};
  const uint16_t centred = kAnchorCentreX | kAnchorCentreY;
  // 199 -> 250 (+51 onto an even size) and back (-51 onto an odd size).
  const ShortRect there = MoveOne(centred, start, {199, 99}, 250, 150);
  EXPECT_EQ(there, (ShortRect{66, 66, 86, 76}));
  EXPECT_EQ(MoveOne(centred, there, {250, 150}, 199, 99), start);
}

TEST(ControlLayout, TheSplitGroupMetLastKeepsItsMinimumAndTheOtherTakesTheRest) {
  const ShortRect upperPane{0, 0, 100, 100};
  const ShortRect lowerPane{0, 100, 100, 150};  // 50 high, at least 80 wanted
  const ShortRect button{0, 160, 40, 180};
  const ControlLayoutEntry table[] = {
      {1, kAnchorStretchBottom | kAnchorUpperSplit, 0},
      {2, kAnchorStretchBottom | kAnchorLowerSplit, 80},
      {3, kAnchorMoveBottom, 0},
      {0, 0, 0},
  };
  // Rectangles are matched to table entries by position, not by id, so both lists must keep the
  // same order.
  Rects rects{upperPane, lowerPane, button};
  LayoutSize size{100, 200};
  LayoutControlRects(table, &rects, &size, 100, 220);
  // The height grows by 20, taking the lower pane's bottom from 150 to 170. Its minimum of 80 puts
  // its top at 90, and the upper pane gives way and ends there too. The button just moves down by
  // 20.
  EXPECT_EQ(*rects[0], (ShortRect{0, 0, 100, 90}));
  EXPECT_EQ(*rects[1], (ShortRect{0, 90, 100, 170}));
  EXPECT_EQ(*rects[2], (ShortRect{0, 180, 40, 200}));

  // Listed the other way round, the upper pane is met last and wins.
  const ControlLayoutEntry reversed[] = {
      {2, kAnchorStretchBottom | kAnchorLowerSplit, 0},
      {1, kAnchorStretchBottom | kAnchorUpperSplit, 130},
      {0, 0, 0},
  };
  Rects swapped{lowerPane, upperPane};
  // The first call left 100 x 220 here; without this reset the second call would see no change of
  // size.
  size = {100, 200};
  LayoutControlRects(reversed, &swapped, &size, 100, 220);
  // The minimum of 130 now fixes the upper pane's bottom, and the lower pane keeps what is left,
  // 130 to 170.
  EXPECT_EQ(*swapped[1], (ShortRect{0, 0, 100, 130}));
  EXPECT_EQ(*swapped[0], (ShortRect{0, 130, 100, 170}));
}

TEST(ControlLayout, MissingControlsAndANullTableAreLeftAlone) {
  const ControlLayoutEntry table[] = {
      {1, kAnchorStretchBottom | kAnchorUpperSplit, 500}, {2, kAnchorMoveRight, 0}, {0, 0, 0}};
  // An empty slot marks an entry whose control is absent. It stays empty, its minimum of 500
  // affects nothing, and the entry after it is still moved by 20.
  Rects rects{std::nullopt, ShortRect{0, 0, 10, 10}};
  LayoutSize size{100, 100};
  LayoutControlRects(table, &rects, &size, 120, 100);
  EXPECT_FALSE(rects[0].has_value());
  EXPECT_EQ(*rects[1], (ShortRect{20, 0, 30, 10}));
  // A null table returns before the size is updated, so the width is still the 120 of the call
  // above.
  LayoutControlRects(nullptr, &rects, &size, 500, 500);
  EXPECT_EQ(size.width, 120);
  QWidget window;
  LayoutDialogControls(&window, table, &size, 300, 300);  // no such controls
}

TEST(ControlLayout, CopyingATableKeepsItsTerminator) {
  const ControlLayoutEntry table[] = {{4, 1, 0}, {9, 2, 3}, {0, 0, 0}, {5, 5, 5}};
  const std::vector<ControlLayoutEntry> copy = CopyLayoutTable(table);
  // Two entries plus the terminator; the entry behind the terminator must not be copied. The
  // assertion also guards the indexing below.
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy[1].minHeight, 3);
  EXPECT_EQ(copy[2].id, 0);
  EXPECT_TRUE(CopyLayoutTable(nullptr).empty());
}

class ResizableDialog : public VelDialog {
 public:
  explicit ResizableDialog(bool grip, bool withTable) {
    resize(200, 120);
    button = new QPushButton("OK", this);
    button->setGeometry(140, 90, 50, 20);
    SetControlId(button, 10);
    label = new QLabel("x", this);
    label->setGeometry(10, 10, 100, 60);
    SetControlId(label, 11);
    // Static storage keeps the entries valid after the constructor returns.
    static const ControlLayoutEntry kTable[] = {
        {10, kAnchorMoveRight | kAnchorMoveBottom, 0},
        {11, kAnchorStretchRight | kAnchorStretchBottom, 0},
        {0, 0, 0},
    };
    SetResizeLayout(grip, withTable ? kTable : nullptr);
  }
  QPushButton* button;
  QLabel* label;
};

TEST(ResizableDialogTest, ControlsFollowTheUserResizingAndTheGripShowsOnlyWithATable) {
  struct Case {
    bool grip;
    bool table;
    bool gripShown;
    QRect button;
  };
  const Case cases[] = {
      {true, true, true, QRect(180, 130, 50, 20)},
      {false, true, false, QRect(180, 130, 50, 20)},
      {true, false, false, QRect(140, 90, 50, 20)},
  };
  for (const Case& c : cases) {
    ResizableDialog dialog(c.grip, c.table);
    QSize minimum;
    QRect grip;
    // Runs once exec() is processing events. The results go into locals because the grip can only
    // be seen while the dialog is open, and reject() is what lets exec() return.
    QTimer::singleShot(0, &dialog, [&] {
      minimum = dialog.minimumSize();
      dialog.resize(240, 160);
      // When no grip is visible the rectangle stays null, which is how the check after exec()
      // tells the cases apart.
      if (dialog.SizeGrip() != nullptr && dialog.SizeGrip()->isVisible()) {
        grip = dialog.SizeGrip()->geometry();
      }
      dialog.reject();
    });
    dialog.exec();
    // The starting size becomes the minimum in all three cases, with or without a table.
    EXPECT_EQ(minimum, QSize(200, 120));
    EXPECT_EQ(dialog.button->geometry(), c.button);
    EXPECT_EQ(dialog.LastClientSize().width, 240);
    EXPECT_EQ(!grip.isNull(), c.gripShown);
    if (c.gripShown) {
      // The bottom-right square.
      EXPECT_EQ(grip.bottomRight(), QPoint(239, 159));
      EXPECT_EQ(grip.width(), grip.height());
    }
  }
}

}  // namespace
}  // namespace vel
