// Where dialogs open: the default place and the move back onto the desktop.
#include "dialogs/base/dialog_position.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(DialogPosition, DefaultIsCentredAcrossAndAThirdDown) {
  // Main window edges 100..900 x 50..650 (right and bottom exclusive).
  const QRect main(100, 50, 800, 600);
  EXPECT_EQ(ComputeDefaultDialogPosition(main, QSize(300, 200)), QPoint(350, 166));
  // Truncation toward zero for negative sums.
  EXPECT_EQ(ComputeDefaultDialogPosition(QRect(-500, -400, 100, 100), QSize(1, 1)),
            QPoint(-450, -233));
}

TEST(DialogPosition, KeepOnDesktopShiftsBackInside) {
  const QRect desktop(0, 0, 1000, 800);
  struct Case {
    QPoint in;
    QPoint out;
  };
  const Case cases[] = {
      {{10, 10}, {10, 10}},    // already inside
      {{-50, 20}, {0, 20}},    // off the left edge
      {{900, 20}, {800, 20}},  // 900 + 200 passes the right edge by 100
      {{10, 750}, {10, 700}},  // passes the bottom by 50
      {{-5, -5}, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeepOnDesktop(c.in, QSize(200, 100), desktop), c.out);
  }
  EXPECT_EQ(KeepOnDesktop(QPoint(-50, -50), QSize(200, 100), QRect()), QPoint(-50, -50));
}

}  // namespace
}  // namespace vel
