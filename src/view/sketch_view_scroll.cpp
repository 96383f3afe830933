// The view's scroll bars, scroll origin and scrolling by bars, wheel and
// program.
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "engine/sketch/sketch.h"
#include "view/sketch_view.h"
#include "view/view_host.h"
#include "view/view_registry.h"
#include "view/view_updates.h"

namespace vel {
namespace {

int32_t RoundScaled(int32_t v, double scale) {
  return ClampViewCoord(static_cast<double>(v) * scale);
}

// MulDiv: a × b / c rounded to the nearest integer, halves away from zero.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  // A zero divisor gives -1 instead of a division fault.
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  const int64_t half = std::abs(static_cast<int64_t>(c)) / 2;
  // Half the divisor is added to the magnitude before the truncating division, then the sign is
  // put back: 7 × 1 / 2 gives (7 + 1) / 2 = 4, and -7 × 1 / 2 gives -4.
  const int64_t q = (p >= 0) == (c > 0)
                        ? (std::abs(p) + half) / std::abs(static_cast<int64_t>(c))
                        : -((std::abs(p) + half) / std::abs(static_cast<int64_t>(c)));
  return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

}  // namespace

// Moves a bar without scrolling the picture: while silentScroll_ is set, scrollContentsBy returns
// at once. The range is widened first because setValue would clamp the value to it;
// UpdateScrollAndOrigin must follow to recompute the range and carry the position into the
// geometry.
void SketchView::SetBarSilently(Qt::Orientation orientation, int32_t value) {
  QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
  silentScroll_ = true;
  bar->setRange(std::min(bar->minimum(), value), std::max(bar->maximum(), value));
  bar->setValue(value);
  silentScroll_ = false;
}

// Takes the bars' positions as given and brings the ranges, geometry_, context_ and the buffer's
// origin into line, so callers move the bars first. Each range is stretched to hold the current
// position, which keeps setRange from moving the bar: with a range of 0 to 1000, a width of 800
// and a position of 500, maximum is 1300 and the bar's own maximum 500.
void SketchView::UpdateScrollAndOrigin() {
  if (sketch_ == nullptr) return;
  if (geometry_.scaleX <= 0.0 || geometry_.scaleY <= 0.0) ApplyViewScale();
  const ShortRect range = ports_.Host().ScrollRange(sketch_, geometry_.scaleX, geometry_.scaleY);
  const int32_t w = viewport()->width();
  const int32_t h = viewport()->height();
  const bool primary = PrimaryView(sketch_) == this;
  silentScroll_ = true;
  {
    QScrollBar* bar = horizontalScrollBar();
    const int32_t pos = bar->value();
    const int32_t minimum = std::min<int32_t>(range.left, pos);
    const int32_t maximum = std::max<int32_t>(range.right, pos + w);
    // The bar's maximum is the last position: the range's end less a page.
    bar->setRange(minimum, maximum - w);
    bar->setPageStep(std::max(w, 1));
    bar->setSingleStep(kScrollLinePixels);
    geometry_.scrollX = ShortRect::Saturate(pos);
    // Only the primary view, once its initial update is done, writes the sketch's visible
    // rectangle. Dividing by the scale turns view pixels into sketch units: position 300 at scale
    // 2 gives 150.
    if (primary && initialUpdateDone_) {
      sketch_->visibleRect.left = static_cast<int16_t>(ClampViewCoord(pos / geometry_.scaleX));
      sketch_->visibleRect.right =
          static_cast<int16_t>(ClampViewCoord((pos + w) / geometry_.scaleX));
    }
  }
  {
    QScrollBar* bar = verticalScrollBar();
    const int32_t pos = bar->value();
    const int32_t minimum = std::min<int32_t>(range.top, pos);
    const int32_t maximum = std::max<int32_t>(range.bottom, pos + h);
    bar->setRange(minimum, maximum - h);
    bar->setPageStep(std::max(h, 1));
    bar->setSingleStep(kScrollLinePixels);
    geometry_.scrollY = ShortRect::Saturate(pos);
    if (primary && initialUpdateDone_) {
      sketch_->visibleRect.top = static_cast<int16_t>(ClampViewCoord(pos / geometry_.scaleY));
      sketch_->visibleRect.bottom =
          static_cast<int16_t>(ClampViewCoord((pos + h) / geometry_.scaleY));
    }
  }
  silentScroll_ = false;
  context_.scrollX = geometry_.scrollX;
  context_.scrollY = geometry_.scrollY;
  if (bufferDc_ != nullptr) bufferDc_->SetWindowOrg(geometry_.scrollX, geometry_.scrollY);
  context_.bufferRect = ShortRect::FromEdges(geometry_.scrollX, geometry_.scrollY,
                                             geometry_.scrollX + w, geometry_.scrollY + h);
}

bool SketchView::UpdateSketchVisibleRect() {
  if (!initialUpdateDone_ || sketch_ == nullptr || PrimaryView(sketch_) != this) return false;
  sketch_->visibleRect = VisibleSketchRect();
  return true;
}

// Shifts the picture already in the buffer, positive values to the right and down. The uncovered
// strip keeps its old pixels until it is repainted.
void SketchView::ScrollBufferPixels(int32_t dx, int32_t dy) {
  if (bufferDc_ == nullptr || (dx == 0 && dy == 0)) return;
  bufferDc_->Finish();
  // The source is a deep copy, since the old and new places overlap; Source mode replaces pixels
  // instead of blending them.
  const QImage before = buffer_.copy();
  QPainter painter(&buffer_);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(dx, dy), before);
}

// Qt calls this once a bar has moved, with the old position less the new, so UpdateScrollAndOrigin
// can read the new position from the bars.
void SketchView::scrollContentsBy(int dx, int dy) {
  if (silentScroll_ || sketch_ == nullptr) return;
  ScrollBufferPixels(dx, dy);
  viewport()->scroll(dx, dy);
  UpdateScrollAndOrigin();
  EnsureOffscreenBuffer();
  ScrollSketchView(&context_, sketch_, dx, dy);
  // The stored origin follows the bars, so that the wheel and later
  // programmatic scrolls start from here.
  ports_.Host().SetScrollOrigin(sketch_,
                                QPoint(ClampViewCoord(geometry_.scrollX / geometry_.scaleX),
                                       ClampViewCoord(geometry_.scrollY / geometry_.scaleY)));
}

// Works the opposite way to scrollContentsBy: the host's stored origin is carried to the bars.
void SketchView::ScrollSketch(bool smooth) {
  if (sketch_ == nullptr) return;
  if (geometry_.scaleX <= 0.0 || geometry_.scaleY <= 0.0) ApplyViewScale();
  const QPoint origin = ports_.Host().ScrollOrigin(sketch_);
  const int32_t targetX = RoundScaled(origin.x(), geometry_.scaleX);
  const int32_t targetY = RoundScaled(origin.y(), geometry_.scaleY);
  // Taken before the bars move, as the shift needs their old values: a bar at 100 with a target of
  // 140 gives -40, and the picture moves left.
  const int32_t dx = horizontalScrollBar()->value() - targetX;
  const int32_t dy = verticalScrollBar()->value() - targetY;
  SetBarSilently(Qt::Horizontal, targetX);
  SetBarSilently(Qt::Vertical, targetY);
  UpdateScrollAndOrigin();
  if (smooth) {
    ScrollBufferPixels(dx, dy);
    viewport()->scroll(dx, dy);
    EnsureOffscreenBuffer();
    ScrollSketchView(&context_, sketch_, dx, dy);
  } else {
    // Nothing of the old picture is kept: everything visible is repainted.
    EnsureOffscreenBuffer();
    InvalidateSketchRect(nullptr, false, false);
    RequestViewUpdate(sketch_, false);
  }
}

// Changes the host's stored origin and leaves the bars to ApplySketchScroll. A delta of
// kWheelNotch moves by lines × kWheelPixelsPerLine; a positive delta lowers y but raises x.
void SketchView::ScrollByWheel(int32_t delta, bool horizontal) {
  if (sketch_ == nullptr) return;
  int32_t lines = QApplication::wheelScrollLines();
  if (lines <= 0) lines = 3;
  const int32_t d = MulDiv(delta, lines * kWheelPixelsPerLine, kWheelNotch);
  QPoint origin = ports_.Host().ScrollOrigin(sketch_);
  const int32_t limit = kViewCoordLimit;
  if (horizontal) {
    origin.setX(std::clamp(origin.x() + d, -limit, limit));
  } else {
    origin.setY(std::clamp(origin.y() - d, -limit, limit));
  }
  ports_.Host().SetScrollOrigin(sketch_, origin);
  ports_.Host().ApplySketchScroll(sketch_);
}

// The base class is not called, so its own wheel handling does not run as well; a turn on both
// axes makes two scrolls.
void SketchView::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  // Qt counts a turn to the right as negative; the wheel routine counts it
  // as positive.
  if (delta.y() != 0) ScrollByWheel(delta.y(), false);
  if (delta.x() != 0) ScrollByWheel(-delta.x(), true);
  event->accept();
}

}  // namespace vel
