#pragma once
// Where a dialog opens: a remembered top-left corner per slot for the
// running program, else centred horizontally on the main window and a
// third of the way down it; always moved back onto the desktop.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace vel {

struct DialogPositionSlot {
  // The client area's top-left corner, which a window frame added later
  // does not move.
  QPoint topLeft;
  bool valid = false;
};

// x = (M.left + M.right - W) / 2, y = (M.top + M.bottom - H) / 3, with the
// main window's edges as the native rectangle gives them (right and bottom
// exclusive).
QPoint ComputeDefaultDialogPosition(const QRect& mainWindow, const QSize& dialog);

// The top-left corner shifted so that a window of this size lies on the
// desktop; an invalid desktop leaves it unchanged.
QPoint KeepOnDesktop(const QPoint& topLeft, const QSize& size, const QRect& desktop);

// The slot shared by every dialog that keeps no slot of its own, and the
// one shared by the three transformation dialogs.
DialogPositionSlot& SharedDialogPositionSlot();
DialogPositionSlot& TransformDialogPositionSlot();

}  // namespace vel
