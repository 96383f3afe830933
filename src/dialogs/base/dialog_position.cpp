/*
 * Works out the corner a dialog opens at, shifts a corner so the dialog fits the desktop, and
 * holds two remembered corners in function statics.
 */
#include "dialogs/base/dialog_position.h"

namespace vel {

// A 400 by 200 dialog on a 1000 by 800 main window at (0, 0) opens at x = 600 / 2 = 300, y = 600 /
// 3 = 200.
QPoint ComputeDefaultDialogPosition(const QRect& mainWindow, const QSize& dialog) {
  const int left = mainWindow.left();
  const int right = mainWindow.left() + mainWindow.width();
  const int top = mainWindow.top();
  const int bottom = mainWindow.top() + mainWindow.height();
  return {(left + right - dialog.width()) / 2, (top + bottom - dialog.height()) / 3};
}

QPoint KeepOnDesktop(const QPoint& topLeft, const QSize& size, const QRect& desktop) {
  if (!desktop.isValid()) return topLeft;
  const int dLeft = desktop.left();
  const int dRight = desktop.left() + desktop.width();
  const int dTop = desktop.top();
  const int dBottom = desktop.top() + desktop.height();
  int x = topLeft.x();
  int y = topLeft.y();
  if (x < dLeft) {
    x = dLeft;
  } else if (x + size.width() > dRight) {
    // With dRight 1000, x 900 and width 200, the overhang is 100 and x becomes 800.
    x -= x + size.width() - dRight;
  }
  if (y < dTop) {
    y = dTop;
  } else if (y + size.height() > dBottom) {
    y -= y + size.height() - dBottom;
  }
  return {x, y};
}

DialogPositionSlot& SharedDialogPositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

DialogPositionSlot& TransformDialogPositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

}  // namespace vel
