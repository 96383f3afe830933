/*
 * Turns presses, moves and releases on the list into a request to move one entry, which the
 * subclass carries out in MoveEntryTo. A left press stores the row, a long enough move starts the
 * drag, further moves keep the insert mark up to date, and the release works out the target and
 * ends the drag. Insert positions count the gaps between entries, while pressed_ and MoveEntryTo
 * use row numbers; -1 means none for both the mark and the pressed row.
 */
#include "dialogs/controls/drag_order_list_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace vel {

DragOrderListBox::DragOrderListBox(QWidget* parent) : QListWidget(parent) {
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setMouseTracking(true);
}

int32_t DragOrderListBox::PositionAt(const QPoint& point) const {
  const int32_t n = DragEntryCount();
  const QModelIndex hit = indexAt(point);
  if (hit.isValid() && hit.row() < n) return hit.row();
  // A row that takes no part in dragging also gets here, so a point on the first such row can
  // still mean the place after the last draggable entry.
  if (n == 0 || point.x() < 0 || point.x() >= viewport()->width()) return -1;
  // Just below the last entry, within one entry's height: after it.
  const QRect last = visualItemRect(item(n - 1));
  if (point.y() > last.bottom() && point.y() <= last.bottom() + last.height()) return n;
  return -1;
}

QRect DragOrderListBox::InsertBarRect(int32_t position) const {
  const int32_t n = DragEntryCount();
  if (position < 0 || position > n || n == 0) return QRect();
  // QRect::bottom() is the last pixel row inside the item, hence the + 1. A last entry with top 40
  // and height 20 has bottom 59, so the edge is 60 and the band covers 58 to 61.
  const int y = position < n ? visualItemRect(item(position)).top()
                             : visualItemRect(item(n - 1)).bottom() + 1;
  return QRect(0, y - kInsertBarHeight / 2, viewport()->width(), kInsertBarHeight)
      .intersected(viewport()->rect());
}

void DragOrderListBox::SetInsertMark(int32_t position) {
  if (position == insertMark_) return;
  // The old band has to be invalidated before insertMark_ is overwritten, or it would stay on
  // screen.
  viewport()->update(InsertBarRect(insertMark_));
  insertMark_ = position;
  viewport()->update(InsertBarRect(insertMark_));
}

void DragOrderListBox::BeginDrag() {
  if (!DragAllowed()) return;
  dragging_ = true;
  viewport()->setCursor(Qt::SizeVerCursor);
}

int32_t DragOrderListBox::Dragging(const QPoint& point) {
  if (!dragging_) return -1;
  if (point.y() < 0) {
    verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
  } else if (point.y() >= viewport()->height()) {
    verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
  }
  // Looked up after the scroll step, so the position matches the rows as they now stand.
  const int32_t position = PositionAt(point);
  SetInsertMark(position);
  viewport()->setCursor(position < 0 ? Qt::ForbiddenCursor : Qt::SizeVerCursor);
  return position;
}

void DragOrderListBox::CancelDrag() {
  dragging_ = false;
  SetInsertMark(-1);
  viewport()->unsetCursor();
}

void DragOrderListBox::Dropped(int32_t from, const QPoint& point) {
  const int32_t target = PositionAt(point);
  // The drag ends before the checks, so a drop that changes nothing also clears the band, and
  // MoveEntryTo runs with dragging_ already false.
  CancelDrag();
  if (target < 0 || from < 0 || from >= DragEntryCount() || target == from || target == from + 1) {
    return;
  }
  // The target was counted with the entry still in place; taking it out moves later gaps down by
  // one. Entry 1 dropped at position 4 ends at index 3, while entry 3 dropped at position 1 ends
  // at index 1.
  MoveEntryTo(from, target > from ? target - 1 : target);
}

void DragOrderListBox::mousePressEvent(QMouseEvent* event) {
  QListWidget::mousePressEvent(event);
  const QModelIndex hit = indexAt(event->position().toPoint());
  pressed_ = event->button() == Qt::LeftButton && hit.isValid() ? hit.row() : -1;
  pressPoint_ = event->position().toPoint();
}

void DragOrderListBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (!dragging_ && pressed_ >= 0 && (event->buttons() & Qt::LeftButton) != 0 &&
      (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
    BeginDrag();
  }
  if (dragging_) {
    Dragging(point);
    return;
  }
  // Entries that may be dragged show a hand over them.
  if (DragAllowed() && indexAt(point).isValid()) {
    viewport()->setCursor(Qt::OpenHandCursor);
  } else {
    viewport()->unsetCursor();
  }
  QListWidget::mouseMoveEvent(event);
}

void DragOrderListBox::mouseReleaseEvent(QMouseEvent* event) {
  const int32_t from = pressed_;
  pressed_ = -1;
  if (dragging_) {
    Dropped(from, event->position().toPoint());
    return;
  }
  QListWidget::mouseReleaseEvent(event);
}

void DragOrderListBox::keyPressEvent(QKeyEvent* event) {
  if (dragging_ && event->key() == Qt::Key_Escape) {
    // The button may still be held; without this the next move would start the drag again.
    pressed_ = -1;
    CancelDrag();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void DragOrderListBox::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  if (insertMark_ < 0) return;
  QPainter painter(viewport());
  painter.fillRect(InsertBarRect(insertMark_),
                   QBrush(palette().color(QPalette::Text), Qt::Dense4Pattern));
}

}  // namespace vel
