/*
 * Records painter calls as a list of small ops and plays the list back onto horizontal bands of an
 * image. While painting, RecordingEngine copies each call's arguments into the recording's vectors
 * first and then appends an op that refers to them by index; pen, brush and transform are stored
 * again only after they changed. Every drawing op carries the device rows it may reach, so a band
 * skips the rest, while clip changes are played in every band because later calls depend on them.
 * BandPlayer::Run sends a call either to a QPainter on the band or straight into its pixels.
 * Vectors grow only through Room, which brackets each move of storage for the listener.
 */
#include "render/paint_recording.h"

#include <QLine>
#include <QPixmap>
#include <QTextItem>
#include <algorithm>
#include <cmath>
#include <limits>

#include "render/solid_strokes.h"

namespace vel {

namespace {

// What the direct rasterisers (solid_strokes.h) can draw under a state:
// an antialiased, solid, non-cosmetic pen wider than a pixel, laid over
// the pixels, moved but not turned or scaled; unfilled circles; lines and
// two-point paths with flat or square ends (paths unfilled).
enum DirectStroke : uint8_t { kDirectRing = 1, kDirectLine = 2, kDirectPathLine = 4 };
// Returns a mask, as the shapes have different needs: with no brush and round caps only rings
// qualify (1), with a brush and flat caps only plain lines (2), with no brush and flat caps all
// three (1 | 2 | 4 = 7). A brush does not rule out kDirectLine, since a line has no inside to
// fill.
uint8_t DirectStrokes(const QPen& pen, const QBrush& brush, const QTransform& transform,
                      QPainter::RenderHints hints, QPainter::CompositionMode composition) {
  // With a translation at most, the pen's width in user units is also its width in pixels, which
  // lets Add store half of it as the stroke's half width without scaling.
  const bool pixels = pen.style() == Qt::SolidLine && !pen.isCosmetic() && pen.widthF() > 1 &&
                      pen.widthF() < 1000 && pen.brush().style() == Qt::SolidPattern &&
                      transform.type() <= QTransform::TxTranslate &&
                      hints.testFlag(QPainter::Antialiasing) &&
                      composition == QPainter::CompositionMode_SourceOver;
  if (!pixels) return 0;
  const bool unfilled = brush.style() == Qt::NoBrush;
  const bool ends = pen.capStyle() == Qt::FlatCap || pen.capStyle() == Qt::SquareCap;
  return static_cast<uint8_t>((unfilled ? kDirectRing : 0) | (ends ? kDirectLine : 0) |
                              (unfilled && ends ? kDirectPathLine : 0));
}

// A path of its own: a painter caches what it derives from a path in the
// data that copies share, so threads must not draw one path's shared
// copies at once, and the recording keeps paths that the drawing code,
// going on meanwhile, does not share.
QPainterPath OwnCopy(const QPainterPath& path) {
  // The assignment alone shares the data. Writing the first element back at its own position is a
  // non-const call that detaches the copy and leaves the shape as it was; an empty path has no
  // element to write and stays shared.
  QPainterPath copy = path;
  if (copy.elementCount() > 0) {
    const QPainterPath::Element first = copy.elementAt(0);
    copy.setElementPositionAt(0, first.x, first.y);
  }
  return copy;
}

// Whether the ring rasteriser takes the circle (solid_strokes.h).
bool RingInReach(QPointF centre, double width) {
  // A NaN compares false with the limit, so such a circle is refused and goes to the painter.
  return std::fabs(centre.x()) < kRingLimit && std::fabs(centre.y()) < kRingLimit &&
         std::fabs(width) < kRingLimit;
}

// Whether the line rasteriser takes the line (solid_strokes.h): ends
// apart and within its reach.
bool LineInReach(QPointF a, QPointF b) {
  for (double v : {a.x(), a.y(), b.x(), b.y()}) {
    // Written as a negated "less than" so that NaN is refused along with values that are too
    // large.
    if (!(std::fabs(v) < kRingLimit)) return false;
  }
  // Ends closer than this give no usable direction for the stroke; the painter then decides what a
  // line without length looks like.
  return std::hypot(b.x() - a.x(), b.y() - a.y()) > 1e-9;
}

// The premultiplied colour of a solid pen painted at the opacity.
uint32_t PremultipliedPen(const QPen& pen, double opacity) {
  // The opacity goes into the alpha before premultiplying, so the colour channels shrink with it:
  // opaque red at opacity 0.5 ends with both alpha and red near 128. The clamp keeps the alpha
  // within the range setAlphaF takes.
  QColor colour = pen.color();
  colour.setAlphaF(static_cast<float>(colour.alphaF() * std::clamp(opacity, 0.0, 1.0)));
  return qPremultiply(colour.rgba());
}

}  // namespace

// Takes the painter's calls for the recording. The painter hands a plain
// engine its whole state before each call that follows a change, so the
// state is read from it as the call is recorded.
class RecordingEngine : public QPaintEngine {
 public:
  // Claiming all features makes the painter pass its calls on as they were made instead of
  // emulating some of them with simpler ones.
  explicit RecordingEngine(PaintRecording* recording)
      : QPaintEngine(QPaintEngine::AllFeatures), recording_(recording) {}

  bool begin(QPaintDevice*) override {
    // The new painter's state owes nothing to the last one's, so the next drawing call must store
    // its own.
    stateChanged_ = true;
    // A new painter starts without a clip; playback goes on in one.
    if (!recording_->ops_.empty()) AddClip(PaintRecording::Clip{});
    return true;
  }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  // Clip changes become ops at once, because their place among the drawing calls matters. Other
  // changes only raise a flag, and Add reads the state when something is drawn, so a change that
  // no drawing follows takes no room.
  void updateState(const QPaintEngineState& s) override {
    const QPaintEngine::DirtyFlags flags = s.state();
    // Clip flags are left out: a new clip between two lines of the same pen does not store that
    // pen's state a second time.
    if (flags & ~(DirtyClipRegion | DirtyClipPath | DirtyClipEnabled)) stateChanged_ = true;
    // The on/off change is recorded ahead of a region or path from the same update, so playback
    // sets the shape of the clip last.
    if (flags & DirtyClipEnabled) {
      PaintRecording::Clip clip;
      clip.kind =
          s.isClipEnabled() ? PaintRecording::Clip::Kind::kOn : PaintRecording::Clip::Kind::kOff;
      AddClip(std::move(clip));
    }
    if (flags & DirtyClipRegion) {
      PaintRecording::Clip clip;
      clip.kind = PaintRecording::Clip::Kind::kRegion;
      clip.operation = s.clipOperation();
      clip.region = s.clipRegion();
      // The region is in the coordinates of this moment, so the transform is kept with it; the one
      // in force at the next drawing call may differ.
      clip.transform = s.transform();
      AddClip(std::move(clip));
    }
    if (flags & DirtyClipPath) {
      PaintRecording::Clip clip;
      clip.kind = PaintRecording::Clip::Kind::kPath;
      clip.operation = s.clipOperation();
      clip.path = OwnCopy(s.clipPath());
      clip.transform = s.transform();
      AddClip(std::move(clip));
    }
  }

  // A QLineF is its two end points one after the other, so count lines can be read as count * 2
  // points.
  void drawLines(const QLineF* lines, int count) override {
    Lines(reinterpret_cast<const QPointF*>(lines), count, false);
  }
  // Whole coordinates are kept as doubles, which hold every int exactly; the integer flag makes
  // playback call the integer overload again.
  void drawLines(const QLine* lines, int count) override {
    std::vector<QPointF> points;
    points.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
      points.emplace_back(lines[i].p1());
      points.emplace_back(lines[i].p2());
    }
    Lines(points.data(), count, true);
  }
  void drawRects(const QRectF* rects, int count) override { Rects(rects, count, false); }
  void drawRects(const QRect* rects, int count) override {
    // The clamp keeps a negative count from making a backward range; Rects then returns without
    // recording anything.
    std::vector<QRectF> converted(rects, rects + std::max(count, 0));
    Rects(converted.data(), count, true);
  }
  void drawPoints(const QPointF* points, int count) override { Points(points, count, false); }
  void drawPoints(const QPoint* points, int count) override {
    std::vector<QPointF> converted(points, points + std::max(count, 0));
    Points(converted.data(), count, true);
  }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    Polygon(points, count, mode, false);
  }
  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
    std::vector<QPointF> converted(points, points + std::max(count, 0));
    Polygon(converted.data(), count, mode, true);
  }
  // The integer overload ends here too, with no integer flag, so ellipses are played with a QRectF
  // whichever way they were drawn.
  void drawEllipse(const QRectF& rect) override {
    PaintRecording::Op op;
    op.kind = PaintRecording::OpKind::kEllipse;
    op.rect = rect;
    Add(op, rect, true);
  }
  void drawEllipse(const QRect& rect) override { drawEllipse(QRectF(rect)); }
  // The index is the size before the push, hence the new path's place. The control points'
  // rectangle encloses the curves, as a Bézier curve stays within the hull of its control points,
  // so the rows drawn from it are never too few.
  void drawPath(const QPainterPath& path) override {
    PaintRecording::Op op;
    op.kind = PaintRecording::OpKind::kPath;
    op.extra = static_cast<int32_t>(recording_->paths_.size());
    recording_->Room(&recording_->paths_, 1);
    recording_->paths_.push_back(OwnCopy(path));
    Add(op, path.controlPointRect(), true);
  }
  void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                 Qt::ImageConversionFlags flags) override {
    PaintRecording::Op op;
    op.kind = PaintRecording::OpKind::kImage;
    op.rect = rect;
    op.source = source;
    op.imageFlags = flags;
    op.extra = static_cast<int32_t>(recording_->images_.size());
    recording_->Room(&recording_->images_, 1);
    recording_->images_.push_back(image);
    // An image has no outline, so the pen is left out of its reach and only the fixed margin of 2
    // pixels is added.
    Add(op, rect, false);
  }
  // Pixmaps belong to the GUI thread and text needs the font caches:
  // neither can be played elsewhere.
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {
    // The call is dropped and the flag stays down until Clear; later calls are still recorded,
    // though the list no longer holds all that was painted.
    recording_->playable_ = false;
  }
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {
    recording_->playable_ = false;
  }
  void drawTextItem(const QPointF&, const QTextItem&) override { recording_->playable_ = false; }

  // Clear empties the stored states, so the next drawing call has to store one afresh instead of
  // pointing at an index that is gone.
  void Reset() { stateChanged_ = true; }

 private:
  // The op counts points, not lines: 3 lines give count 6. The points go in before the op, so an
  // op that is in the list has its data in place.
  void Lines(const QPointF* points, int count, bool integer) {
    if (count <= 0) return;
    PaintRecording::Op op;
    op.kind = PaintRecording::OpKind::kLines;
    op.integer = integer;
    op.first = recording_->AddPoints(points, count * 2);
    op.count = count * 2;
    Add(op, Bounds(points, count * 2), true);
  }
  void Rects(const QRectF* rects, int count, bool integer) {
    if (count <= 0) return;
    PaintRecording::Op op;
    op.kind = PaintRecording::OpKind::kRects;
    op.integer = integer;
    op.first = static_cast<int32_t>(recording_->rects_.size());
    op.count = count;
    QRectF bounds;
    // Room is made for all rectangles at once, so no push_back in the loop can move the storage
    // without the listener knowing.
    recording_->Room(&recording_->rects_, static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      recording_->rects_.push_back(rects[i]);
      // The rectangle is stored as given, but its bounds are normalised so that a negative width
      // or height still counts with the area it covers. The null rectangle at the start adds
      // nothing to the union.
      bounds = bounds.united(rects[i].normalized());
    }
    Add(op, bounds, true);
  }
  void Points(const QPointF* points, int count, bool integer) {
    if (count <= 0) return;
    PaintRecording::Op op;
    op.kind = PaintRecording::OpKind::kPoints;
    op.integer = integer;
    op.first = recording_->AddPoints(points, count);
    op.count = count;
    Add(op, Bounds(points, count), true);
  }
  void Polygon(const QPointF* points, int count, PolygonDrawMode mode, bool integer) {
    if (count <= 0) return;
    PaintRecording::Op op;
    op.kind = PaintRecording::OpKind::kPolygon;
    op.integer = integer;
    op.polygonMode = mode;
    op.first = recording_->AddPoints(points, count);
    op.count = count;
    Add(op, Bounds(points, count), true);
  }
  // Needs at least one point, which the callers ensure by returning early on a count of zero or
  // less. Flat extents are kept: (3,5) to (9,5) gives left 3, right 9 and both top and bottom 5.
  static QRectF Bounds(const QPointF* points, int count) {
    double left = points[0].x();
    double right = left;
    double top = points[0].y();
    double bottom = top;
    for (int i = 1; i < count; ++i) {
      left = std::min(left, points[i].x());
      right = std::max(right, points[i].x());
      top = std::min(top, points[i].y());
      bottom = std::max(bottom, points[i].y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
  }
  // Gives the op the index of the state it is drawn in, storing a new state only if something
  // changed since the last: ten lines with one pen share one entry. The painter's state is live,
  // so it must be copied here, during the call.
  void Add(PaintRecording::Op op, const QRectF& bounds, bool stroked) {
    if (stateChanged_ || recording_->states_.empty()) {
      stateChanged_ = false;
      PaintRecording::State s;
      s.pen = state->pen();
      s.brush = state->brush();
      s.brushOrigin = state->brushOrigin();
      s.background = state->backgroundBrush();
      s.backgroundMode = state->backgroundMode();
      s.transform = state->transform();
      s.hints = state->renderHints();
      s.composition = state->compositionMode();
      s.opacity = state->opacity();
      // The pen computes its dash pattern on first use, into data its
      // copies share: computed here, before threads share it.
      static_cast<void>(s.pen.dashPattern());
      // Texture brushes may hold pixmaps.
      if (s.brush.style() == Qt::TexturePattern || s.pen.brush().style() == Qt::TexturePattern ||
          s.background.style() == Qt::TexturePattern) {
        recording_->playable_ = false;
      }
      recording_->Room(&recording_->states_, 1);
      // One entry is pushed for every state, even when nothing can be drawn directly, so that
      // op.state indexes states_ and directPens_ alike.
      PaintRecording::DirectPen direct;
      direct.can = DirectStrokes(s.pen, s.brush, s.transform, s.hints, s.composition);
      if (direct.can != 0) {
        direct.square = s.pen.capStyle() == Qt::SquareCap;
        direct.colour = PremultipliedPen(s.pen, s.opacity);
        direct.halfWidth = s.pen.widthF() / 2;
        direct.offset = QPointF(s.transform.dx(), s.transform.dy());
      }
      recording_->Room(&recording_->directPens_, 1);
      recording_->directPens_.push_back(direct);
      recording_->states_.push_back(std::move(s));
    }
    op.state = static_cast<int32_t>(recording_->states_.size()) - 1;
    recording_->Add(op, bounds, stroked);
  }
  // Goes to PushOp directly, since a clip carries its own transform and needs neither a stored
  // state nor bounds. Its rows are left open because it concerns whatever is drawn after it, in
  // any band.
  void AddClip(PaintRecording::Clip clip) {
    PaintRecording::Op op;
    op.kind = PaintRecording::OpKind::kClip;
    op.extra = static_cast<int32_t>(recording_->clips_.size());
    recording_->Room(&recording_->clips_, 1);
    recording_->clips_.push_back(std::move(clip));
    op.rowTop = std::numeric_limits<int32_t>::min();
    op.rowBottom = std::numeric_limits<int32_t>::max();
    recording_->PushOp(op);
  }

  // Not owned: the recording owns this engine and so outlives it.
  PaintRecording* recording_;
  bool stateChanged_ = true;
};

namespace {

// QPaintDevice::metric is protected, so another device can only be asked through its public
// accessors.
int Metric(const QPaintDevice& d, QPaintDevice::PaintDeviceMetric m) {
  switch (m) {
    case QPaintDevice::PdmWidth:
      return d.width();
    case QPaintDevice::PdmHeight:
      return d.height();
    case QPaintDevice::PdmDepth:
      return d.depth();
    case QPaintDevice::PdmDpiX:
      return d.logicalDpiX();
    case QPaintDevice::PdmDpiY:
      return d.logicalDpiY();
    case QPaintDevice::PdmPhysicalDpiX:
      return d.physicalDpiX();
    case QPaintDevice::PdmPhysicalDpiY:
      return d.physicalDpiY();
    default:
      return 0;
  }
}

// How far beyond its geometry a call can paint, in device pixels: the pen
// with its joins and caps, and a pixel of antialiasing on each side.
double StrokeReach(const QPen& pen, const QTransform& t) {
  // Errs on the large side: too wide a reach only plays a call in a band it does not touch, too
  // narrow a one would leave pixels out at a band's edge. A pen 4 wide with round joins and no
  // transform gives 4 * 2 * 2 + 2 = 18.
  if (pen.style() == Qt::NoPen) return 2;
  // A pen of width 0 still draws a line one pixel wide, so it counts as 1.
  const double width = pen.widthF() > 0 ? pen.widthF() : 1;
  // The sum of the four absolute factors is at least as large as any stretch the matrix makes,
  // rotation and shear included. A cosmetic pen keeps its width under a transform and is not
  // scaled.
  const double spread = pen.isCosmetic() ? 1.0
                                         : std::fabs(t.m11()) + std::fabs(t.m12()) +
                                               std::fabs(t.m21()) + std::fabs(t.m22());
  const double joins = pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin
                           ? std::max(pen.miterLimit(), 2.0)
                           : 2.0;
  return width * spread * joins + 2;
}

}  // namespace

// The model's figures are copied here and the model itself is not kept, so it may go away once the
// recording exists.
PaintRecording::PaintRecording(const QPaintDevice& model)
    : engine_(std::make_unique<RecordingEngine>(this)),
      width_(Metric(model, PdmWidth)),
      height_(Metric(model, PdmHeight)),
      depth_(Metric(model, PdmDepth)),
      dpiX_(Metric(model, PdmDpiX)),
      dpiY_(Metric(model, PdmDpiY)),
      physicalDpiX_(Metric(model, PdmPhysicalDpiX)),
      physicalDpiY_(Metric(model, PdmPhysicalDpiY)),
      devicePixelRatio_(model.devicePixelRatio()) {}

PaintRecording::~PaintRecording() = default;

// The size, the listener and the direct strokes setting stay. Clearing a vector keeps its
// capacity, so recording a similar picture again seldom has to move storage.
void PaintRecording::Clear() {
  playable_ = true;
  states_.clear();
  directPens_.clear();
  ops_.clear();
  points_.clear();
  rects_.clear();
  paths_.clear();
  images_.clear();
  clips_.clear();
  // Counting restarts with the empty list; an old, larger value would hold back the listener's
  // first reports.
  told_ = 0;
  static_cast<RecordingEngine*>(engine_.get())->Reset();
}

QPaintEngine* PaintRecording::paintEngine() const {
  return engine_.get();
}

// Answers as the model did, so a painter opened here works out sizes and resolution as it would on
// the target.
int PaintRecording::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth:
      return width_;
    case PdmHeight:
      return height_;
    case PdmDepth:
      return depth_;
    case PdmDpiX:
      return dpiX_;
    case PdmDpiY:
      return dpiY_;
    case PdmPhysicalDpiX:
      return physicalDpiX_;
    case PdmPhysicalDpiY:
      return physicalDpiY_;
    case PdmDevicePixelRatio:
      // The plain ratio loses its fraction and the scaled one keeps it: a ratio of 1.5 is told as
      // 1 here and as 1.5 * 65536 = 98304 below.
      return static_cast<int>(devicePixelRatio_);
    case PdmDevicePixelRatioScaled:
      return static_cast<int>(devicePixelRatio_ * devicePixelRatioFScale());
    default:
      return QPaintDevice::metric(metric);
  }
}

// Must come before every append, or the vector would move its elements itself while another thread
// reads them. Doubling keeps moves rare and the extra 64 spares the small early ones: an empty
// vector asks for 65 places, and once those are full for 65 * 2 + 64 = 194.
template <class Vector>
void PaintRecording::Room(Vector* v, size_t more) {
  if (v->size() + more <= v->capacity()) return;
  if (listener_ != nullptr) listener_->BeforeMove();
  v->reserve(std::max(v->capacity() * 2, v->size() + more) + 64);
  if (listener_ != nullptr) listener_->AfterMove();
}

// The op is appended after its data, so every call the listener hears of is complete. Reports come
// at 512 calls, then 1024 and so on, clip changes included; a tail shorter than a step is not
// reported, and CallCount gives the full number.
void PaintRecording::PushOp(const Op& op) {
  Room(&ops_, 1);
  ops_.push_back(op);
  const auto calls = static_cast<int32_t>(ops_.size());
  if (listener_ != nullptr && calls - told_ >= kListenerStep) {
    told_ = calls;
    listener_->Recorded(calls);
  }
}

// Returns an index and not a pointer, because a later Room may move the points.
int32_t PaintRecording::AddPoints(const QPointF* points, int32_t count) {
  Room(&points_, static_cast<size_t>(std::max(count, 0)));
  const auto first = static_cast<int32_t>(points_.size());
  points_.insert(points_.end(), points, points + count);
  return first;
}

// Maps the bounds from user to device coordinates, widens them by the reach and keeps the rows as
// a half-open range. Untransformed bounds from 10 to 20 under a round-joined pen of width 1 have a
// reach of 6, which gives rows [4, 27).
void PaintRecording::Add(Op op, const QRectF& userBounds, bool stroked) {
  const State& s = states_[static_cast<size_t>(op.state)];
  // Every row when the reach cannot be told.
  op.rowTop = std::numeric_limits<int32_t>::min();
  op.rowBottom = std::numeric_limits<int32_t>::max();
  if (!s.transform.isAffine()) {
    PushOp(op);
    return;
  }
  const QRectF device = s.transform.mapRect(userBounds);
  const double reach = stroked ? StrokeReach(s.pen, s.transform) : 2;
  const double top = std::floor(device.top() - reach);
  const double bottom = std::ceil(device.bottom() + reach) + 1;
  // Converting NaN or a double beyond int32_t is undefined, so such bounds leave the rows open and
  // the call is played in every band.
  if (std::isfinite(top) && std::isfinite(bottom) && top > -1e9 && bottom < 1e9) {
    op.rowTop = static_cast<int32_t>(top);
    op.rowBottom = static_cast<int32_t>(bottom);
  }
  PushOp(op);
}

// One band's playback: the painter, the pixels for direct drawing, and the clip and state reached
// so far. These carry over from one Play to the next, which is why the calls have to come in
// order. The band must exist until the painter ends in the destructor.
struct PaintRecording::BandPlayer::Run {
  Run(const PaintRecording& recording, QImage* band, int32_t bandTop)
      : r(recording),
        top(bandTop),
        bottom(bandTop + band->height()),
        bandRect(0, 0, band->width(), band->height()),
        clipRect(bandRect),
        shift(QTransform::fromTranslate(0, -bandTop)) {
    // Circles and lines are written into the pixels straight; the painter
    // writes its own calls at once, so both keep the calls' order.
    direct = r.directOn_ && (band->format() == QImage::Format_ARGB32_Premultiplied ||
                             band->format() == QImage::Format_RGB32);
    if (direct) {
      // bits() detaches an image that shares its data, so it is called before the painter begins
      // and both write to the same memory.
      pixels.bits = band->bits();
      pixels.stride = band->bytesPerLine();
    }
    begun = p.begin(band);
  }
  ~Run() {
    if (begun) p.end();
  }
  // Fetched anew on each use, as the pointer holds only until the points are next moved.
  const QPointF* points(const Op& op) const { return r.points_.data() + op.first; }
  // The clip as the painter has it, in band pixels, while it is a
  // rectangle; direct drawing stops while it is anything else.
  void ClipRegion(const Clip& c) {
    if (c.operation == Qt::NoClip) {
      clipOn = false;
      clipIsRect = true;
      clipRect = bandRect;
      return;
    }
    const QTransform t = c.transform * shift;
    // Only a move by whole pixels keeps the rectangle on pixel edges, where its integer copy is
    // exact. An empty region has no rectangles and passes too, giving an empty clipRect.
    const bool whole = t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) &&
                       t.dy() == std::round(t.dy()) && c.region.rectCount() <= 1;
    // The painter replaces the clip when clipping is off.
    const bool replace = c.operation == Qt::ReplaceClip || !clipOn;
    if (whole && (replace || (c.operation == Qt::IntersectClip && clipIsRect))) {
      const QRect rect =
          c.region.boundingRect().translated(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
      clipRect = (replace ? rect : clipRect.intersected(rect)).intersected(bandRect);
      clipIsRect = true;
    } else {
      clipIsRect = false;
    }
    clipOn = true;
  }
  void Play(int32_t from, int32_t to);
  // Writes the call into the pixels when a direct rasteriser takes it.
  bool DrawDirect(const Op& op);

  const PaintRecording& r;
  QPainter p;
  bool begun = false;
  bool direct = false;
  PixelTarget pixels;
  int32_t top;
  int32_t bottom;
  // Must stay declared before clipRect, which is initialised from it: members are set up in order
  // of declaration.
  QRect bandRect;
  bool clipOn = false;
  // Tells of clipRect only while clipOn is true; with clipping off the whole band is open.
  bool clipIsRect = true;
  QRect clipRect;
  // The band's row 0 is the target's row top.
  QTransform shift;
  // Index of the state last set on the painter, -1 before the first. Calls drawn directly leave it
  // alone, as they do not touch the painter.
  int32_t applied = -1;
  // Set when a clip change has put its own transform on the painter, which must be undone before
  // the next painter call even if the state is the same.
  bool transformStale = false;
};

// Returning false promises that no pixel was written, so that Play can hand the whole call to the
// painter.
bool PaintRecording::BandPlayer::Run::DrawDirect(const Op& op) {
  const DirectPen& pen = r.directPens_[static_cast<size_t>(op.state)];
  const uint8_t can = pen.can;
  if (can == 0) return false;
  // The state's transform is a translation: moved by it and by the band's
  // shift, rounded as the painter's transform maps points.
  const double dx = pen.offset.x();
  // With a translation of 300 down and a band that starts at row 256, dy is 44, and a point at y
  // 10 lands on the band's row 54.
  const double dy = pen.offset.y() - top;
  const auto map = [dx, dy](QPointF p) { return QPointF(p.x() + dx, p.y() + dy); };
  // Set for each call, since a clip change may have come since the last one.
  pixels.clip = clipOn ? clipRect : bandRect;
  const double halfWidth = pen.halfWidth;
  const bool square = pen.square;
  switch (op.kind) {
    case OpKind::kEllipse: {
      // The tolerance is relative, so a rectangle 100 wide may be off square by 1e-7; a true
      // ellipse goes to the painter.
      if ((can & kDirectRing) == 0 ||
          std::fabs(op.rect.width() - op.rect.height()) > 1e-9 * std::fabs(op.rect.width())) {
        return false;
      }
      const QPointF centre = map(op.rect.center());
      if (!RingInReach(centre, op.rect.width())) return false;
      StrokeCircle(pixels, centre, op.rect.width() / 2, halfWidth, pen.colour);
      return true;
    }
    case OpKind::kLines: {
      if ((can & kDirectLine) == 0) return false;
      const QPointF* ends = points(op);
      // All or none: a line the rasteriser refuses would otherwise be
      // painted out of order with the others.
      for (int32_t i = 0; i + 1 < op.count; i += 2) {
        // Rounded just as Play does for the painter, so both routes start from the same
        // coordinates.
        const QPointF a = op.integer ? QPointF(ends[i].toPoint()) : ends[i];
        const QPointF b = op.integer ? QPointF(ends[i + 1].toPoint()) : ends[i + 1];
        if (!LineInReach(map(a), map(b))) return false;
      }
      for (int32_t i = 0; i + 1 < op.count; i += 2) {
        const QPointF a = op.integer ? QPointF(ends[i].toPoint()) : ends[i];
        const QPointF b = op.integer ? QPointF(ends[i + 1].toPoint()) : ends[i + 1];
        StrokeLine(pixels, map(a), map(b), halfWidth, square, pen.colour);
      }
      return true;
    }
    case OpKind::kPath: {
      if ((can & kDirectPathLine) == 0) return false;
      // The elements are only read, and no painter gets the path, so it needs no OwnCopy here.
      const QPainterPath& path = r.paths_[static_cast<size_t>(op.extra)];
      if (path.elementCount() != 2 || !path.elementAt(0).isMoveTo() ||
          !path.elementAt(1).isLineTo()) {
        return false;
      }
      const QPointF a = map(QPointF(path.elementAt(0)));
      const QPointF b = map(QPointF(path.elementAt(1)));
      if (!LineInReach(a, b)) return false;
      StrokeLine(pixels, a, b, halfWidth, square, pen.colour);
      return true;
    }
    default:
      return false;
  }
}

// Runs have to follow each other without gaps: a clip change in a skipped range would be missing
// from all later calls.
void PaintRecording::BandPlayer::Run::Play(int32_t from, int32_t to) {
  if (!begun) return;
  // Calls up to `to` only: the recording may be growing meanwhile.
  for (int32_t call = std::max(from, 0); call < to; ++call) {
    const Op& op = r.ops_[static_cast<size_t>(call)];
    // Clip changes are handled before the row test, so a band keeps the right clip even through
    // calls it does not draw.
    if (op.kind == OpKind::kClip) {
      const Clip& c = r.clips_[static_cast<size_t>(op.extra)];
      switch (c.kind) {
        case Clip::Kind::kOff:
          p.setClipping(false);
          // clipRect and clipIsRect are kept, so that switching clipping on again resumes the clip
          // that was there.
          clipOn = false;
          break;
        case Clip::Kind::kOn:
          p.setClipping(true);
          clipOn = true;
          break;
        case Clip::Kind::kRegion:
          // The clip's own transform comes first and the band's shift after it, which maps the
          // region to the target's rows and then to the band's.
          p.setTransform(c.transform * shift);
          p.setClipRegion(c.region, c.operation);
          transformStale = true;
          ClipRegion(c);
          break;
        case Clip::Kind::kPath:
          p.setTransform(c.transform * shift);
          p.setClipPath(OwnCopy(c.path), c.operation);
          transformStale = true;
          clipOn = c.operation != Qt::NoClip;
          // A path clip is taken as no rectangle even if it happens to be one, so direct drawing
          // pauses until it is replaced or lifted.
          clipIsRect = !clipOn;
          if (!clipOn) clipRect = bandRect;
          break;
      }
      continue;
    }
    // Both ranges are half-open: for a band of rows [64, 128), a call with rows [40, 64) is
    // skipped and one with [40, 65) is played.
    if (op.rowBottom <= top || op.rowTop >= bottom) continue;
    if (direct && (!clipOn || clipIsRect) && DrawDirect(op)) continue;
    if (op.state != applied) {
      const State& s = r.states_[static_cast<size_t>(op.state)];
      p.setPen(s.pen);
      p.setBrush(s.brush);
      p.setBrushOrigin(s.brushOrigin);
      p.setBackground(s.background);
      p.setBackgroundMode(s.backgroundMode);
      p.setTransform(s.transform * shift);
      // setRenderHints only switches the hints it is given, so those left from the previous state
      // are turned off first; otherwise smoothing once asked for would stay on for every later
      // state.
      p.setRenderHints(p.renderHints() & ~s.hints, false);
      p.setRenderHints(s.hints, true);
      p.setCompositionMode(s.composition);
      p.setOpacity(s.opacity);
      applied = op.state;
      transformStale = false;
    } else if (transformStale) {
      p.setTransform(r.states_[static_cast<size_t>(applied)].transform * shift);
      transformStale = false;
    }
    switch (op.kind) {
      case OpKind::kLines:
        // Calls made with whole coordinates go back through the integer overload, so the painter
        // is called as it was when recording.
        if (op.integer) {
          std::vector<QLine> lines;
          lines.reserve(static_cast<size_t>(op.count / 2));
          for (int32_t i = 0; i + 1 < op.count; i += 2) {
            lines.emplace_back(points(op)[i].toPoint(), points(op)[i + 1].toPoint());
          }
          p.drawLines(lines.data(), static_cast<int>(lines.size()));
        } else {
          p.drawLines(reinterpret_cast<const QLineF*>(points(op)), op.count / 2);
        }
        break;
      case OpKind::kRects:
        if (op.integer) {
          std::vector<QRect> rects;
          for (int32_t i = 0; i < op.count; ++i) {
            rects.push_back(r.rects_[static_cast<size_t>(op.first + i)].toRect());
          }
          p.drawRects(rects.data(), op.count);
        } else {
          p.drawRects(r.rects_.data() + op.first, op.count);
        }
        break;
      case OpKind::kPoints:
        if (op.integer) {
          std::vector<QPoint> converted;
          for (int32_t i = 0; i < op.count; ++i) converted.push_back(points(op)[i].toPoint());
          p.drawPoints(converted.data(), op.count);
        } else {
          p.drawPoints(points(op), op.count);
        }
        break;
      case OpKind::kPolygon: {
        // Filled for integer calls only; the others read the recorded points in place.
        std::vector<QPoint> converted;
        if (op.integer) {
          for (int32_t i = 0; i < op.count; ++i) converted.push_back(points(op)[i].toPoint());
        }
        switch (op.polygonMode) {
          case QPaintEngine::PolylineMode:
            if (op.integer) {
              p.drawPolyline(converted.data(), op.count);
            } else {
              p.drawPolyline(points(op), op.count);
            }
            break;
          case QPaintEngine::ConvexMode:
            if (op.integer) {
              p.drawConvexPolygon(converted.data(), op.count);
            } else {
              p.drawConvexPolygon(points(op), op.count);
            }
            break;
          // The two modes left, odd-even and winding, are the same closed polygon and differ only
          // in the fill rule.
          default: {
            const Qt::FillRule rule =
                op.polygonMode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill;
            if (op.integer) {
              p.drawPolygon(converted.data(), op.count, rule);
            } else {
              p.drawPolygon(points(op), op.count, rule);
            }
            break;
          }
        }
        break;
      }
      case OpKind::kEllipse:
        p.drawEllipse(op.rect);
        break;
      case OpKind::kPath:
        // Several bands may play this path at once, so each hands its painter data of its own.
        p.drawPath(OwnCopy(r.paths_[static_cast<size_t>(op.extra)]));
        break;
      case OpKind::kImage:
        p.drawImage(op.rect, r.images_[static_cast<size_t>(op.extra)], op.source, op.imageFlags);
        break;
      case OpKind::kClip:
        break;
    }
  }
}

// Without a usable band there is no Run and Play does nothing. Otherwise the painter opens here
// and stays open until the player is destroyed.
PaintRecording::BandPlayer::BandPlayer(const PaintRecording& recording, QImage* band, int32_t top) {
  if (band != nullptr && !band->isNull()) run_ = std::make_unique<Run>(recording, band, top);
}

// Defined here because the header only declares Run, and the unique_ptr needs the full type to
// delete it.
PaintRecording::BandPlayer::~BandPlayer() = default;

void PaintRecording::BandPlayer::Play(int32_t from, int32_t to) {
  if (run_ != nullptr) run_->Play(from, to);
}

// Plays the whole list as a single run and ends the painter on return. It does not look at
// Playable: calls dropped while recording would simply be absent, so the caller has to ask first.
void PaintRecording::PlayBand(QImage* band, int32_t top) const {
  BandPlayer player(*this, band, top);
  player.Play(0, CallCount());
}

}  // namespace vel
