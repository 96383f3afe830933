/*
 * Provides a GDI-style device context on top of QPainter. Callers change a logical state (pen,
 * brush, font, colours, clip, current point), and drawing calls pass through Prepared and Setup,
 * which open the painter on demand and bring it in line with that state. A second record,
 * applied_, remembers what the painter was last given, so unchanged settings are not sent again.
 * Anything that alters the painter behind Setup's back must invalidate that record. Finish ends
 * the painter and has to run before the device is painted on by someone else.
 */
#include "render/device_context.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

#include "render/qt_rect.h"

namespace vel {
namespace {

// Dividing by the radii gives the ellipse's parametric angle, and flipping y makes angles grow
// counter-clockwise as in QPainterPath. With centre (50, 50) and radii 40 and 20, the point (50,
// 30) gives 90 degrees. A zero radius is replaced by 1 to avoid dividing by zero.
double ParametricAngleDegrees(QPointF centre, double rx, double ry, QPoint p) {
  const double dx = (p.x() - centre.x()) / (rx > 0 ? rx : 1);
  const double dy = (centre.y() - p.y()) / (ry > 0 ? ry : 1);
  if (dx == 0 && dy == 0) return 0;
  return std::atan2(dy, dx) * 180.0 / 3.1415926535898;
}

}  // namespace

// The three resource slots are filled at once because the drawing methods dereference them without
// a null check; SelectObject refuses null handles for the same reason.
DeviceContext::DeviceContext(QPaintDevice* device) : device_(device), ownDevice_(device) {
  state_.pen = StockBlackPen();
  state_.brush = StockWhiteBrush();
  state_.font = StockDefaultFont();
}

DeviceContext::~DeviceContext() {
  Finish();
}

// The caller may change anything on the returned painter, so the applied record is dropped and the
// next Setup sends all its settings again.
QPainter* DeviceContext::Painter() {
  QPainter* p = BeginPainter();
  applied_.valid = false;
  return p;
}

QPainter* DeviceContext::BeginPainter() {
  if (painter_ && painter_->isActive()) return painter_.get();
  // A new painter starts with Qt's defaults, so nothing recorded for the previous one holds.
  applied_ = Applied{};
  if (device_ == nullptr || beginFailed_) return nullptr;
  if (device_->paintingActive()) {
    // Another painter owns the device; drawing here would fail anyway.
    return nullptr;
  }
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(device_)) {
    painter_.reset();
    // A failed begin is remembered, so later drawing calls return early instead of retrying;
    // Finish clears the flag.
    beginFailed_ = true;
    return nullptr;
  }
  return painter_.get();
}

void DeviceContext::Finish() {
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
  beginFailed_ = false;
  applied_ = Applied{};
}

// The painter is bound to the old device and must end before the switch. The logical state and
// saved stack carry over to the new device, and null returns to the constructor's device.
void DeviceContext::Redirect(QPaintDevice* device) {
  Finish();
  device_ = device != nullptr ? device : ownDevice_;
}

int32_t DeviceContext::DpiX() const {
  return device_ ? device_->logicalDpiX() : 96;
}

// Returns the object it replaces so the caller can select it back. A null handle changes nothing
// and returns null.
PaintResourceHandle DeviceContext::SelectObject(const PaintResourceHandle& obj) {
  if (!obj) return nullptr;
  PaintResourceHandle* slot = nullptr;
  switch (obj->kind) {
    case PaintResourceKind::kPen:
      slot = &state_.pen;
      break;
    case PaintResourceKind::kBrush:
      slot = &state_.brush;
      break;
    case PaintResourceKind::kFont:
      slot = &state_.font;
      break;
  }
  PaintResourceHandle previous = *slot;
  *slot = obj;
  return previous;
}

ColorRef DeviceContext::SetTextColor(ColorRef colour) {
  const ColorRef previous = state_.textColor;
  state_.textColor = colour;
  return previous;
}

int32_t DeviceContext::SetBkMode(int32_t mode) {
  const int32_t previous = state_.bkMode;
  // An unknown mode is ignored, though the current one is still returned.
  if (mode == kBkTransparent || mode == kBkOpaque) state_.bkMode = mode;
  return previous;
}

ColorRef DeviceContext::SetBkColor(ColorRef colour) {
  const ColorRef previous = state_.bkColor;
  state_.bkColor = colour;
  return previous;
}

int32_t DeviceContext::SetROP2(int32_t rop) {
  const int32_t previous = state_.rop2;
  state_.rop2 = rop;
  return previous;
}

int32_t DeviceContext::SaveDC() {
  saved_.push_back(state_);
  return static_cast<int32_t>(saved_.size());
}

bool DeviceContext::RestoreDC(int32_t index) {
  const int32_t depth = static_cast<int32_t>(saved_.size());
  // Indices are 1-based, and negative ones count back from the newest save: at depth 3, -1 means
  // level 3 and -3 means level 1.
  const int32_t target = index < 0 ? depth + index + 1 : index;
  if (target < 1 || target > depth) return false;
  state_ = saved_[static_cast<size_t>(target - 1)];
  // Drops the restored level and those saved after it, so restoring level 1 of 3 empties the
  // stack.
  saved_.resize(static_cast<size_t>(target - 1));
  // The restored clip may differ from the painter's, and a new generation number makes Setup apply
  // it again.
  ++clipGeneration_;
  return true;
}

void DeviceContext::SelectClipRect(const ShortRect* rect) {
  ++clipGeneration_;
  if (rect == nullptr) {
    state_.hasClip = false;
    state_.clip = QRegion();
    return;
  }
  state_.hasClip = true;
  state_.clip = QRegion(ToQRect(*rect));
}

void DeviceContext::IntersectClipRect(const ShortRect& rect) {
  ++clipGeneration_;
  const QRegion add(ToQRect(rect));
  // Without a clip there is nothing to intersect, so the rectangle itself becomes the clip.
  state_.clip = state_.hasClip ? state_.clip.intersected(add) : add;
  state_.hasClip = true;
}

QTransform DeviceContext::OriginTransform() const {
  if (state_.origin.isNull()) return QTransform();
  return QTransform::fromTranslate(-state_.origin.x(), -state_.origin.y());
}

QPainter* DeviceContext::Setup(const PainterSetup& setup) {
  QPainter* p = BeginPainter();
  if (p == nullptr) return nullptr;
  if (!applied_.valid) {
    p->setRenderHint(QPainter::TextAntialiasing, true);
    applied_.clipValid = false;
    applied_.smoothPixmapKnown = false;
  }
  const bool withPath = setup.clipPath != nullptr;
  // The origin counts just when a path is present, since the path is placed under it while the
  // region is in device pixels.
  const bool clipChanged = !applied_.clipValid || applied_.clipGeneration != clipGeneration_ ||
                           applied_.clipPath != withPath ||
                           (withPath && (applied_.clipPathKey != setup.clipPathKey ||
                                         applied_.clipOrigin != state_.origin));
  bool transformKnown = applied_.valid;
  if (clipChanged) {
    // The region is in device pixels, the path in the space before the
    // device origin: each is set under its own transform.
    p->resetTransform();
    if (state_.hasClip) {
      p->setClipRegion(state_.clip);
    } else {
      p->setClipping(false);
    }
    if (withPath) {
      p->setTransform(OriginTransform());
      p->setClipPath(*setup.clipPath, state_.hasClip ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    applied_.clipValid = true;
    applied_.clipGeneration = clipGeneration_;
    applied_.clipPath = withPath;
    applied_.clipPathKey = setup.clipPathKey;
    applied_.clipOrigin = state_.origin;
    // Installing the clip replaced the painter's transform, so the requested one must be set again
    // even if it equals the recorded one.
    transformKnown = false;
  }
  if (!transformKnown || applied_.transform != setup.transform) {
    p->setTransform(setup.transform);
    applied_.transform = setup.transform;
  }
  if (!applied_.valid || applied_.antialias != setup.antialias) {
    p->setRenderHint(QPainter::Antialiasing, setup.antialias);
    applied_.antialias = setup.antialias;
  }
  // Callers that do not ask for a pixmap setting leave the painter's current one in place.
  if (setup.setsSmoothPixmap &&
      (!applied_.smoothPixmapKnown || applied_.smoothPixmap != setup.smoothPixmap)) {
    p->setRenderHint(QPainter::SmoothPixmapTransform, setup.smoothPixmap);
    applied_.smoothPixmapKnown = true;
    applied_.smoothPixmap = setup.smoothPixmap;
  }
  if (!applied_.valid || applied_.mode != setup.mode) {
    p->setCompositionMode(setup.mode);
    applied_.mode = setup.mode;
  }
  applied_.valid = true;
  return p;
}

// Of the raster operations, kRop2Not alone has an effect, inverting the destination; others draw
// normally. Fills and text pass false, so they are never inverted.
QPainter* DeviceContext::Prepared(bool withRop) {
  PainterSetup setup;
  setup.transform = OriginTransform();
  const bool invert = withRop && state_.rop2 == kRop2Not;
  setup.mode = invert ? QPainter::RasterOp_NotDestination : QPainter::CompositionMode_SourceOver;
  return Setup(setup);
}

void DeviceContext::FillRect(const ShortRect& rect, ColorRef colour) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  QPainter* p = Prepared(false);
  if (p == nullptr) return;
  p->fillRect(ToQRect(rect), ToQColor(colour));
}

void DeviceContext::PatBlt(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || state_.brush->brush.style() == Qt::NoBrush) return;
  QPainter* p = Prepared(false);
  if (p == nullptr) return;
  p->fillRect(QRect(x, y, width, height), state_.brush->brush);
}

void DeviceContext::Rectangle(const ShortRect& rect) {
  if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) return;
  QPainter* p = Prepared();
  if (p == nullptr) return;
  p->fillRect(ToQRect(rect), state_.brush->brush);
  if (state_.pen->pen.style() != Qt::NoPen) {
    p->setPen(state_.pen->pen);
    p->setBrush(Qt::NoBrush);
    // A one-pixel outline drawn by Qt extends one pixel past the given size. For edges 10 to 20
    // the fill covers pixels 10 to 19, and a width of 9 puts the right line on 19.
    p->drawRect(QRect(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1));
  }
}

void DeviceContext::MoveTo(int32_t x, int32_t y) {
  state_.current = QPoint(x, y);
}

void DeviceContext::LineTo(int32_t x, int32_t y) {
  const QPoint from = state_.current;
  // The current point moves even when nothing can be drawn, so a following LineTo starts from the
  // right place.
  state_.current = QPoint(x, y);
  if (from == state_.current || state_.pen->pen.style() == Qt::NoPen) return;
  QPainter* p = Prepared();
  if (p == nullptr) return;
  p->setPen(state_.pen->pen);
  // The end pixel is left out: the line stops one step short of it.
  const double dx = x - from.x();
  const double dy = y - from.y();
  // The zero-length case has already returned, so steps is at least 1. From (0, 0) to (10, 5) it
  // is 10, the shortened end is (9, 4.5), and rounding gives (9, 5).
  const double steps = std::max(std::abs(dx), std::abs(dy));
  const QPointF end(x - dx / steps, y - dy / steps);
  const QPointF last(std::round(end.x()), std::round(end.y()));
  if (last == QPointF(from)) {
    p->drawPoint(from);
  } else {
    p->setPen([&] {
      QPen pen = state_.pen->pen;
      // A flat cap would leave out the end point of a thin line, which here has already been
      // pulled back by one pixel.
      if (pen.width() <= 1) pen.setCapStyle(Qt::SquareCap);
      return pen;
    }());
    p->drawLine(QLineF(QPointF(from), last));
  }
}

// Since LineTo leaves out each segment's end pixel, a thin pen paints a joint once, which matters
// when inverting. The last point stays unpainted but becomes the current point.
void DeviceContext::Polyline(const QPoint* points, int32_t count) {
  if (points == nullptr || count < 2) return;
  MoveTo(points[0].x(), points[0].y());
  for (int32_t i = 1; i < count; ++i) LineTo(points[i].x(), points[i].y());
}

void DeviceContext::Polygon(const QPoint* points, int32_t count) {
  if (points == nullptr || count < 2) return;
  QPainter* p = Prepared();
  if (p == nullptr) return;
  p->setPen(state_.pen->pen);
  p->setBrush(state_.brush->brush);
  p->drawPolygon(points, count, Qt::OddEvenFill);
}

void DeviceContext::Arc(const ShortRect& box, QPoint start, QPoint end) {
  if (box.right <= box.left || box.bottom <= box.top) return;
  if (state_.pen->pen.style() == Qt::NoPen) return;
  QPainter* p = Prepared();
  if (p == nullptr) return;
  const QRectF r(box.left, box.top, box.right - box.left - 1, box.bottom - box.top - 1);
  const QPointF c = r.center();
  const double a0 = ParametricAngleDegrees(c, r.width() / 2, r.height() / 2, start);
  const double a1 = ParametricAngleDegrees(c, r.width() / 2, r.height() / 2, end);
  double sweep = a1 - a0;
  // Keeps the arc counter-clockwise from start to end: angles 90 and -90 give -180, which becomes
  // 180. Equal angles give a full ellipse.
  if (sweep <= 0) sweep += 360;
  QPainterPath path;
  path.arcMoveTo(r, a0);
  path.arcTo(r, a0, sweep);
  p->setPen(state_.pen->pen);
  p->setBrush(Qt::NoBrush);
  p->drawPath(path);
}

void DeviceContext::TextOut(int32_t x, int32_t y, const QString& text) {
  if (text.isEmpty()) return;
  QPainter* p = Prepared(false);
  if (p == nullptr) return;
  const QFont& font = state_.font->font;
  p->setFont(font);
  const QFontMetricsF fm(font, device_);
  if (state_.bkMode == kBkOpaque) {
    p->fillRect(QRectF(x, y, fm.horizontalAdvance(text), fm.height()), ToQColor(state_.bkColor));
  }
  p->setPen(ToQColor(state_.textColor));
  // Qt places text by its baseline, while y here is the top of the line, hence the added ascent.
  p->drawText(QPointF(x, y + fm.ascent()), text);
}

int32_t DeviceContext::DrawText(const QString& text, ShortRect* rect, uint32_t flags) {
  if (rect == nullptr) return 0;
  int32_t width = 0;
  int32_t height = 0;
  GetTextExtent(text, &width, &height);
  // Measuring mode resizes the rectangle from its top left corner and draws nothing.
  if ((flags & kDtCalcRect) != 0) {
    *rect = ShortRect::FromEdges(rect->left, rect->top, int64_t{rect->left} + width,
                                 int64_t{rect->top} + height);
    return height;
  }
  if (text.isEmpty()) return height;
  QPainter* p = Prepared(false);
  if (p == nullptr) return height;
  if ((flags & kDtNoClip) == 0) {
    // This clip is set directly on the painter, bypassing the logical state. Forgetting the
    // applied clip makes the next Setup put the proper one back.
    p->setClipRect(ToQRect(*rect), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    ForgetAppliedClip();
  }
  const QFont& font = state_.font->font;
  p->setFont(font);
  const QFontMetricsF fm(font, device_);
  if (state_.bkMode == kBkOpaque) {
    p->fillRect(QRectF(rect->left, rect->top, width, height), ToQColor(state_.bkColor));
  }
  p->setPen(ToQColor(state_.textColor));
  p->drawText(QPointF(rect->left, rect->top + fm.ascent()), text);
  return height;
}

bool DeviceContext::GetTextExtent(const QString& text, int32_t* width, int32_t* height) const {
  if (device_ == nullptr) return false;
  const QFontMetricsF fm(state_.font->font, device_);
  if (width) *width = static_cast<int32_t>(std::lround(fm.horizontalAdvance(text)));
  // Rounding the parts separately keeps this equal to the height from GetTextMetrics: 11.4 and 3.4
  // give 14, though their sum would round to 15.
  if (height) *height = static_cast<int32_t>(std::lround(fm.ascent()) + std::lround(fm.descent()));
  return true;
}

bool DeviceContext::GetTextExtentEx(const QString& text, int32_t maxExtent, int32_t* fit,
                                    std::vector<int32_t>* extents) const {
  if (device_ == nullptr) return false;
  QTextLayout layout(text, state_.font->font, device_);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // The very large width keeps the text from wrapping, so all positions lie on one line.
  if (line.isValid()) line.setLineWidth(1.0e6);
  layout.endLayout();
  int32_t count = 0;
  if (extents) extents->assign(static_cast<size_t>(text.size()), 0);
  for (int32_t i = 0; i < text.size(); ++i) {
    const double x = line.isValid() ? line.cursorToX(i + 1) : 0.0;
    const int32_t extent = static_cast<int32_t>(std::lround(x));
    if (extents) (*extents)[static_cast<size_t>(i)] = extent;
    // The count grows just while no earlier position has exceeded the limit. Extents 6, 12 and 18
    // with a limit of 13 give a fit of 2.
    if (extent <= maxExtent && count == i) count = i + 1;
  }
  if (fit) *fit = count;
  return true;
}

bool DeviceContext::GetTextMetrics(TextMetricsInfo* out) const {
  if (out == nullptr) return false;
  *out = TextMetricsInfo{};
  if (device_ == nullptr) return false;
  const QFont& font = state_.font->font;
  const QFontMetricsF fm(font, device_);
  out->ascent = static_cast<int32_t>(std::lround(fm.ascent()));
  out->descent = static_cast<int32_t>(std::lround(fm.descent()));
  out->height = out->ascent + out->descent;
  // Qt reports no positive pixel size for a font set in points, so the size is converted: 9 points
  // at 96 dpi are 12 pixels. A height of 15 then leaves an internal leading of 3.
  double em =
      font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * device_->logicalDpiY() / 72.0;
  out->internalLeading = std::max(0, out->height - static_cast<int32_t>(std::lround(em)));
  out->symbolCharset = state_.font->symbolCharset;
  return true;
}

void DeviceContext::AddComment(const std::vector<uint8_t>& bytes) {
  comments_.push_back(bytes);
}

}  // namespace vel
