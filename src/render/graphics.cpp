/*
 * Draws shapes, paths and images through the painter of a device context, under a world transform,
 * clip and blending mode kept here. Each drawing call checks its arguments, then has Prepared hand
 * that state to the device context and return the painter, or null with lastStatus set. While the
 * device context is lent out by GetDC, drawing is refused until ReleaseDC. A successful call
 * leaves lastStatus as it was, so an earlier failure stays readable.
 */
#include "render/graphics.h"

#include <cmath>

namespace vel {
namespace {

// Clip keys are unique across graphics, since several may share a device
// context.
uint64_t NextClipKey() {
  // Counting starts at 1, so no clip gets the 0 that a new Graphics holds.
  static uint64_t next = 0;
  return ++next;
}

bool Finite(QPointF p) {
  return std::isfinite(p.x()) && std::isfinite(p.y());
}
bool Finite(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
         std::isfinite(r.height());
}

}  // namespace

Graphics::Graphics(DeviceContext* dc) : dc_(dc) {
  if (dc_ == nullptr || dc_->Painter() == nullptr) lastStatus = kGpGenericError;
}

std::unique_ptr<Graphics> Graphics::FromImage(QImage* image) {
  if (image == nullptr || image->isNull()) return nullptr;
  auto dc = std::make_unique<DeviceContext>(image);
  if (dc->Painter() == nullptr) return nullptr;
  auto g = std::make_unique<Graphics>(dc.get());
  // Moving the pointer does not move the device context, so the address given to the constructor
  // stays valid.
  g->ownDc_ = std::move(dc);
  return g;
}

Graphics::~Graphics() = default;

DeviceContext* Graphics::GetDC() {
  if (dc_ == nullptr) {
    lastStatus = kGpGenericError;
    return nullptr;
  }
  // Only one loan at a time: a second GetDC before ReleaseDC yields null and the wrong-state
  // status.
  if (lent_) {
    lastStatus = kGpWrongState;
    return nullptr;
  }
  lent_ = true;
  return dc_;
}

void Graphics::ReleaseDC(DeviceContext* dc) {
  // A pointer other than the one lent is ignored and the loan stays open.
  if (dc != nullptr && dc == dc_) lent_ = false;
}

void Graphics::ScaleTransform(double sx, double sy) {
  // Qt applies the left factor first. After a translation by 10, scaling by 2 takes x = 3 to 6 and
  // then to 16.
  world_ = QTransform::fromScale(sx, sy) * world_;
}

void Graphics::TranslateTransform(double dx, double dy) {
  world_ = QTransform::fromTranslate(dx, dy) * world_;
}

void Graphics::SetClipRect(const QRectF& rect) {
  QPainterPath path;
  path.addRect(rect);
  // Mapped with the transform of this moment, so later transform changes do not move the clip.
  clip_ = world_.map(path);
  hasClip_ = true;
  clipKey_ = NextClipKey();
}

void Graphics::ResetClip() {
  hasClip_ = false;
  clip_ = QPainterPath();
  clipKey_ = NextClipKey();
}

void Graphics::ExcludeClipPath(const QPainterPath& path) {
  const QPainterPath excluded = world_.map(path);
  // A path can only be subtracted from an area, so having no clip is first turned into a very
  // large rectangle.
  if (!hasClip_) {
    // Wide enough for any 16-bit surface, whatever its origin.
    constexpr double kFar = 1 << 20;
    clip_ = QPainterPath();
    clip_.addRect(QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar));
    hasClip_ = true;
  }
  clip_ = clip_.subtracted(excluded);
  clipKey_ = NextClipKey();
}

uint32_t Graphics::Save() {
  const uint32_t token = nextToken_++;
  saved_.push_back(SavedState{token, world_, smoothing_, compositingCopy_, hasClip_, clip_});
  return token;
}

void Graphics::Restore(uint32_t token) {
  // Searches from the newest state and also drops those saved after the match. With tokens 1, 2
  // and 3 saved, Restore(2) leaves only 1, and tokens 2 and 3 are then invalid. An unknown token
  // changes nothing but the status.
  for (size_t i = saved_.size(); i-- > 0;) {
    if (saved_[i].token != token) continue;
    world_ = saved_[i].world;
    smoothing_ = saved_[i].smoothing;
    compositingCopy_ = saved_[i].compositingCopy;
    hasClip_ = saved_[i].hasClip;
    clip_ = saved_[i].clip;
    // A new key even if the clip is the same as before, since the saved state does not record the
    // old one.
    clipKey_ = NextClipKey();
    saved_.resize(i);
    return;
  }
  lastStatus = kGpInvalidParameter;
}

QPainter* Graphics::PreparedIfValid(bool valid, bool vectorOffset) {
  if (!valid) {
    lastStatus = kGpInvalidParameter;
    return nullptr;
  }
  return Prepared(vectorOffset);
}

// Every drawing call except Clear gets its painter here, so transform, smoothing, blending and
// clip are passed on anew each time and setters need not touch the painter.
QPainter* Graphics::Prepared(bool vectorOffset) {
  if (dc_ == nullptr || lent_) {
    lastStatus = dc_ == nullptr ? kGpGenericError : kGpWrongState;
    return nullptr;
  }
  PainterSetup setup;
  setup.transform = world_ * dc_->OriginTransform();
  // Pixel centres sit on whole coordinates in this form, half a pixel from
  // where the painter puts them.
  if (vectorOffset) setup.transform = setup.transform * QTransform::fromTranslate(0.5, 0.5);
  setup.antialias = smoothing_;
  setup.setsSmoothPixmap = true;
  setup.smoothPixmap = true;
  setup.mode =
      compositingCopy_ ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver;
  if (hasClip_) {
    setup.clipPath = &clip_;
    setup.clipPathKey = clipKey_;
  }
  QPainter* p = dc_->Setup(setup);
  if (p == nullptr) lastStatus = kGpGenericError;
  return p;
}

void Graphics::Clear(const QColor& colour) {
  if (dc_ == nullptr || lent_) {
    lastStatus = kGpWrongState;
    return;
  }
  PainterSetup setup;
  // World transform and clip are left out of this setup, and the source mode makes a translucent
  // colour replace the pixels instead of blending with them.
  setup.transform = dc_->OriginTransform();
  setup.mode = QPainter::CompositionMode_Source;
  QPainter* p = dc_->Setup(setup);
  if (p == nullptr) {
    lastStatus = kGpGenericError;
    return;
  }
  p->fillRect(QRect(0, 0, dc_->Device()->width(), dc_->Device()->height()), colour);
}

void Graphics::DrawLine(const QPen& pen, QPointF a, QPointF b) {
  QPainter* p = PreparedIfValid(Finite(a) && Finite(b), true);
  if (p == nullptr) return;
  p->setPen(pen);
  p->drawLine(QLineF(a, b));
}

void Graphics::DrawLines(const QPen& pen, const QPointF* points, int32_t count) {
  QPainter* p = PreparedIfValid(points != nullptr && count >= 2, true);
  if (p == nullptr) return;
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  p->drawPolyline(points, count);
}

void Graphics::DrawPolygon(const QPen& pen, const QPointF* points, int32_t count) {
  // Two points are enough for an outline, while FillPolygon needs three to enclose an area.
  QPainter* p = PreparedIfValid(points != nullptr && count >= 2, true);
  if (p == nullptr) return;
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  p->drawPolygon(points, count, Qt::OddEvenFill);
}

void Graphics::FillPolygon(const QBrush& brush, const QPointF* points, int32_t count) {
  QPainter* p = PreparedIfValid(points != nullptr && count >= 3, true);
  if (p == nullptr) return;
  // The painter is shared between calls, so without this the pen of an earlier call would outline
  // the fill.
  p->setPen(Qt::NoPen);
  p->setBrush(brush);
  p->drawPolygon(points, count, Qt::OddEvenFill);
}

void Graphics::DrawRectangle(const QPen& pen, const QRectF& rect) {
  QPainter* p = PreparedIfValid(Finite(rect), true);
  if (p == nullptr) return;
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  p->drawRect(rect);
}

void Graphics::FillRectangle(const QBrush& brush, const QRectF& rect) {
  QPainter* p = PreparedIfValid(Finite(rect), true);
  if (p == nullptr) return;
  // Qt's fillRect takes the brush directly and draws no outline, so the painter's own pen and
  // brush need no setting.
  p->fillRect(rect, brush);
}

void Graphics::DrawEllipse(const QPen& pen, const QRectF& rect) {
  QPainter* p = PreparedIfValid(Finite(rect), true);
  if (p == nullptr) return;
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  p->drawEllipse(rect);
}

void Graphics::FillEllipse(const QBrush& brush, const QRectF& rect) {
  QPainter* p = PreparedIfValid(Finite(rect), true);
  if (p == nullptr) return;
  p->setPen(Qt::NoPen);
  p->setBrush(brush);
  p->drawEllipse(rect);
}

void Graphics::AddArc(QPainterPath* path, const QRectF& rect, double startDeg, double sweepDeg,
                      bool moveFirst) {
  // The painter counts angles counter-clockwise on the screen.
  if (moveFirst) path->arcMoveTo(rect, -startDeg);
  path->arcTo(rect, -startDeg, -sweepDeg);
}

void Graphics::DrawArc(const QPen& pen, const QRectF& rect, double startDeg, double sweepDeg) {
  if (!Finite(rect) || !std::isfinite(startDeg) || !std::isfinite(sweepDeg)) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  QPainterPath path;
  AddArc(&path, rect, startDeg, sweepDeg, true);
  DrawPath(pen, path);
}

void Graphics::DrawPie(const QPen& pen, const QRectF& rect, double startDeg, double sweepDeg) {
  if (!Finite(rect) || !std::isfinite(startDeg) || !std::isfinite(sweepDeg)) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  QPainterPath path;
  // Starting at the centre with moveFirst false makes arcTo draw the first radius, and closing the
  // subpath draws the second. A move to the arc's start would lose the first radius.
  path.moveTo(rect.center());
  AddArc(&path, rect, startDeg, sweepDeg, false);
  path.closeSubpath();
  DrawPath(pen, path);
}

void Graphics::FillPie(const QBrush& brush, const QRectF& rect, double startDeg, double sweepDeg) {
  if (!Finite(rect) || !std::isfinite(startDeg) || !std::isfinite(sweepDeg)) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  QPainterPath path;
  path.moveTo(rect.center());
  AddArc(&path, rect, startDeg, sweepDeg, false);
  path.closeSubpath();
  FillPath(brush, path);
}

void Graphics::DrawPath(const QPen& pen, const QPainterPath& path) {
  QPainter* p = Prepared(true);
  if (p == nullptr) return;
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  p->drawPath(path);
}

void Graphics::FillPath(const QBrush& brush, const QPainterPath& path) {
  QPainter* p = Prepared(true);
  if (p == nullptr) return;
  p->fillPath(path, brush);
}

void Graphics::DrawImageAt(const QImage& image, QPoint topLeft, double opacity) {
  // Opacity must be finite because NaN would fail both comparisons below and reach setOpacity.
  QPainter* p = PreparedIfValid(!image.isNull() && std::isfinite(opacity), false);
  if (p == nullptr) return;
  if (opacity >= 1.0) {
    p->drawImage(topLeft, image);
    return;
  }
  if (opacity <= 0.0) return;
  // Multiplied into the painter's present opacity and put back afterwards, as later calls use the
  // same painter. With 0.5 set and 0.5 asked for, the image draws at 0.25.
  const qreal before = p->opacity();
  p->setOpacity(before * opacity);
  p->drawImage(topLeft, image);
  p->setOpacity(before);
}

void Graphics::DrawImage(const QImage& image, const QRectF& dest, const QRectF& source,
                         double opacity) {
  QPainter* p = PreparedIfValid(
      !image.isNull() && Finite(dest) && Finite(source) && std::isfinite(opacity), false);
  // Zero or negative opacity draws nothing but is no error, so the status is left alone.
  if (p == nullptr || opacity <= 0.0) return;
  if (opacity >= 1.0) {
    p->drawImage(dest, image, source);
    return;
  }
  const qreal before = p->opacity();
  p->setOpacity(before * opacity);
  p->drawImage(dest, image, source);
  p->setOpacity(before);
}

}  // namespace vel
