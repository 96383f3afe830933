#pragma once
// A list whose entries the user reorders by dragging one: a press and a
// move past the drag distance start it, a band between entries shows where
// it would land (just below the last entry: after it), Escape cancels, and
// a drop onto the entry itself or just below it changes nothing. The list
// scrolls on while the pointer is beyond its edges. Qt's own drag is not
// used: it runs a loop of its own and moves the items behind the owner's
// back.
#include <QListWidget>
#include <QPoint>
#include <QRect>
#include <cstdint>

namespace vel {

class DragOrderListBox : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int kInsertBarHeight = 4;

  explicit DragOrderListBox(QWidget* parent = nullptr);

  // Nothing unless the list allows dragging now.
  void BeginDrag();
  // The insert position under the point (0..count, count after the last
  // entry), or -1 for none; the band and the cursor follow it.
  int32_t Dragging(const QPoint& point);
  void CancelDrag();
  // Ends a drag of entry `from` at the point: MoveEntryTo with the entry's
  // final index, unless that changes nothing.
  void Dropped(int32_t from, const QPoint& point);
  bool IsDragging() const { return dragging_; }
  int32_t InsertMark() const { return insertMark_; }
  // The band's rectangle for a position (empty for -1).
  QRect InsertBarRect(int32_t position) const;

 protected:
  // The entries that take part (the first ones of the list).
  virtual int32_t DragEntryCount() const { return count(); }
  virtual bool DragAllowed() const { return true; }
  virtual void MoveEntryTo(int32_t from, int32_t to) = 0;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int32_t PositionAt(const QPoint& point) const;
  void SetInsertMark(int32_t position);

  bool dragging_ = false;
  int32_t insertMark_ = -1;
  int32_t pressed_ = -1;
  QPoint pressPoint_;
};

}  // namespace vel
