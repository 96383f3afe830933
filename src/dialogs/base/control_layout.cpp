/*
 * Moves and stretches dialog controls after a change of the client size, as a table of anchors
 * directs. LayoutDialogControls collects the rectangles of the controls, lets LayoutControlRects
 * change them and writes them back, so the arithmetic itself needs no widgets. Each call works
 * from the difference to the size stored by the previous one, which means the same LayoutSize must
 * be passed every time.
 */
#include "dialogs/base/control_layout.h"

#include <QWidget>
#include <algorithm>

#include "dialogs/base/control_id.h"

namespace vel {

namespace {

// Keeps centred controls on the pixel grid the same way for both
// directions of an odd change.
int32_t RoundingTerm(int32_t delta, int32_t size) {
  // Halving an odd change drops half a pixel, and this term makes growing and shrinking cancel
  // out. From 97 to 100 the shift is 3 / 2 + 1 = 2, and back to 97 it is -3 / 2 - 1 = -2. From 100
  // to 103 it is 1, and back it is -1.
  if (delta % 2 == 0) return 0;
  if (delta > 0 && size % 2 == 0) return 1;
  if (delta < 0 && size % 2 != 0) return -1;
  return 0;
}

struct SplitShares {
  int32_t upper = 0;
  int32_t lower = 0;
};

// The group met last gets what its minimum heights need; the other group
// takes the rest of the height change.
SplitShares ComputeSplitShares(const ControlLayoutEntry* table,
                               const std::vector<std::optional<ShortRect>>& rects, int32_t dy) {
  enum class Group { kNone, kUpper, kLower };
  Group current = Group::kNone;
  SplitShares shares;
  for (size_t i = 0; table[i].id != 0; ++i) {
    const ControlLayoutEntry& entry = table[i];
    if ((entry.anchors & kAnchorStretchBottom) == 0 || i >= rects.size() || !rects[i]) continue;
    int32_t* share = nullptr;
    if ((entry.anchors & kAnchorUpperSplit) != 0) {
      // A share starts at the full change whenever its group begins, and further entries of the
      // same run can only raise it.
      if (current != Group::kUpper) shares.upper = dy;
      current = Group::kUpper;
      share = &shares.upper;
    } else if ((entry.anchors & kAnchorLowerSplit) != 0) {
      if (current != Group::kLower) shares.lower = dy;
      current = Group::kLower;
      share = &shares.lower;
    } else {
      continue;
    }
    const int32_t height = rects[i]->bottom - rects[i]->top;
    // With height 100, minimum 80 and dy -50, the share rises from -50 to -20, so the pane stops
    // at 80. The other group then takes the remaining -30.
    if (entry.minHeight != 0 && height + dy < entry.minHeight) {
      *share = std::max(*share, entry.minHeight - height);
    }
  }
  switch (current) {
    case Group::kNone:
      shares = {dy, dy};
      break;
    case Group::kUpper:
      shares.lower = dy - shares.upper;
      break;
    case Group::kLower:
      shares.upper = dy - shares.lower;
      break;
  }
  return shares;
}

void MoveHorizontally(uint16_t anchors, int32_t dx, int32_t rx, ShortRect* r) {
  // The first matching flag wins: stretch, then move, then centre.
  if ((anchors & kAnchorStretchRight) != 0) {
    r->right += dx;
  } else if ((anchors & kAnchorMoveRight) != 0) {
    r->left += dx;
    r->right += dx;
  } else if ((anchors & kAnchorCentreX) != 0) {
    r->left += dx / 2 + rx;
    r->right += dx / 2 + rx;
  }
}

void MoveVertically(uint16_t anchors, int32_t dy, int32_t ry, const SplitShares& shares,
                    ShortRect* r) {
  const bool upper = (anchors & kAnchorUpperSplit) != 0;
  const bool lower = (anchors & kAnchorLowerSplit) != 0;
  if ((anchors & kAnchorStretchBottom) != 0) {
    if (upper) {
      r->bottom += shares.upper;
    } else if (lower) {
      // The lower pane's top follows the upper pane's bottom, so the gap between them stays. With
      // dy -50 and an upper share of -20, the lower pane loses 30 in height.
      r->top += shares.upper;
      r->bottom += dy;
    } else {
      r->bottom += dy;
    }
  } else if ((anchors & kAnchorMoveBottom) != 0) {
    if (lower) {
      r->top += shares.upper;
      r->bottom += shares.upper + shares.lower;
    } else {
      r->top += dy;
      r->bottom += dy;
    }
  } else if ((anchors & kAnchorCentreY) != 0) {
    r->top += dy / 2 + ry;
    r->bottom += dy / 2 + ry;
  } else if (upper) {
    r->bottom += shares.upper;
  }
}

}  // namespace

std::vector<ControlLayoutEntry> CopyLayoutTable(const ControlLayoutEntry* table) {
  std::vector<ControlLayoutEntry> copy;
  if (table == nullptr) return copy;
  for (size_t i = 0;; ++i) {
    copy.push_back(table[i]);
    if (table[i].id == 0) break;
  }
  return copy;
}

void LayoutControlRects(const ControlLayoutEntry* table,
                        std::vector<std::optional<ShortRect>>* rects, LayoutSize* size, int32_t cx,
                        int32_t cy) {
  if (table == nullptr) return;
  // The deltas need the old size, so they are taken before size is overwritten.
  const int32_t dx = cx - size->width;
  const int32_t dy = cy - size->height;
  const int32_t rx = RoundingTerm(dx, cx);
  const int32_t ry = RoundingTerm(dy, cy);
  const SplitShares shares = ComputeSplitShares(table, *rects, dy);
  *size = {cx, cy};
  for (size_t i = 0; table[i].id != 0 && i < rects->size(); ++i) {
    std::optional<ShortRect>& rect = (*rects)[i];
    if (!rect) continue;
    MoveHorizontally(table[i].anchors, dx, rx, &*rect);
    MoveVertically(table[i].anchors, dy, ry, shares, &*rect);
  }
}

void OffsetDialogControl(QWidget* control, int32_t dx, int32_t dy) {
  if (control == nullptr) return;
  control->move(control->pos() + QPoint(dx, dy));
  control->update();
}

void LayoutDialogControls(QWidget* window, const ControlLayoutEntry* table, LayoutSize* size,
                          int32_t cx, int32_t cy) {
  if (window == nullptr || table == nullptr) return;
  std::vector<QWidget*> controls;
  std::vector<std::optional<ShortRect>> rects;
  for (size_t i = 0; table[i].id != 0; ++i) {
    QWidget* control = FindControl(window, table[i].id);
    controls.push_back(control);
    if (control == nullptr) {
      rects.emplace_back();
    } else {
      const QRect g = control->geometry();
      // The exclusive edges are position plus size, because QRect::right() is one less. Adding in
      // 64 bits keeps the sums from overflowing.
      rects.emplace_back(ShortRect::FromEdges(g.x(), g.y(), int64_t{g.x()} + g.width(),
                                              int64_t{g.y()} + g.height()));
    }
  }
  LayoutControlRects(table, &rects, size, cx, cy);
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i] == nullptr) continue;
    // A control that was found has a rectangle at the same index, so this access is valid.
    const ShortRect& r = *rects[i];
    controls[i]->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    controls[i]->update();
  }
}

}  // namespace vel
