/*
 * Shows one sketch in a scrolling widget and feeds it the user's input. Changed areas gather in
 * the sketch's dirty rectangle; FlushRedraw grows and clips them into pending_, RedrawRegion
 * paints pending_ into an offscreen image, and paintEvent copies that image to the window.
 * InitialUpdate has to run before any of this makes a buffer. Mouse, touch and pen events meet in
 * the same press, move and release functions, which drive the pointer machine, while keys go to
 * the text input first and then to the keyboard module. Most handlers finish by kicking the timer
 * pump.
 */
#include "view/sketch_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabletEvent>
#include <QThread>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "constructions/style_metrics.h"
#include "engine/paint/paint.h"
#include "engine/runtime/clock.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "interaction/ink_packets.h"
#include "interaction/marker_ink.h"
#include "interaction/pointer_input.h"
#include "interaction/pointer_state.h"
#include "interaction/touch_input.h"
#include "interaction/whiteboard_input.h"
#include "render/qt_rect.h"
#include "view/cursor_shapes.h"
#include "view/sketch_key_codes.h"
#include "view/timer_pump.h"
#include "view/view_host.h"
#include "view/view_registry.h"
#include "view/view_text_input.h"
#include "view/view_updates.h"

namespace vel {
namespace {

// Grows an edge outward by the margin while it lies inside the usable range.
int16_t GrowEdge(int16_t edge, int32_t by) {
  // Edges beyond 29999 either way stay as they are, so growing never moves an edge that already
  // stands for far outside. An edge of 100 with a margin of -12 becomes 88.
  if (edge < -29999 || edge > 29999) return edge;
  return ShortRect::Saturate(edge + by);
}

// Rectangles that do not meet give crossed edges: 0 to 10 and 20 to 30 give left 20 and right 10.
// EdgeEmpty recognises that, so test the result before using it.
ShortRect Intersected(const ShortRect& a, const ShortRect& b) {
  return ShortRect::FromEdges(std::max(a.left, b.left), std::max(a.top, b.top),
                              std::min(a.right, b.right), std::min(a.bottom, b.bottom));
}

bool EdgeEmpty(const ShortRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

bool Contains(const ShortRect& outer, const ShortRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

int32_t ShiftFlags(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier) ? kPointerShift : 0;
}

}  // namespace

SketchView::SketchView(const ViewPorts& ports, Workspace& workspace, Sketch* sketch,
                       QWidget* parent)
    : SketchView(ports, workspace, PointerMachineOf(workspace), sketch, parent) {}

SketchView::SketchView(const ViewPorts& ports, Workspace& workspace, PointerInput& pointer,
                       Sketch* sketch, QWidget* parent)
    : QAbstractScrollArea(parent),
      ports_(ports),
      workspace_(workspace),
      pointer_(pointer),
      sketch_(sketch) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // All painting comes from the offscreen buffer; the background is never erased.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Input-method text reaches an in-place text edit (inputMethodQuery).
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking Qt reports moves only while a button is down, and hovering would neither
  // reach the pointer machine nor change the cursor.
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
  setFocusPolicy(Qt::StrongFocus);
  horizontalScrollBar()->setSingleStep(kScrollLinePixels);
  verticalScrollBar()->setSingleStep(kScrollLinePixels);

  // The context's window device draws into this small image and not on the widget, so a device
  // exists before there is a buffer.
  measureImage_ = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
  measureImage_.fill(Qt::white);
  measureDc_ = std::make_unique<DeviceContext>(&measureImage_);
  context_.window = this;
  context_.sketch = sketch_;
  context_.target = TargetKind::kWindow;
  context_.windowDc = measureDc_.get();
  for (size_t i = 0; i < layers_.size(); ++i) {
    layers_[i].Init();
    context_.overlays[i].buffer = &layers_[i];
  }
  printSettings_.Init();
  paintThreads_ = std::clamp(QThread::idealThreadCount(), 1, kMaxPaintThreads);
  ApplyViewScale();
  RefreshColours();
  // The four timers fire once per start, and starting a running one begins its delay again. Work
  // put on them therefore waits until the calls that start them pause.
  settleTimer_.setSingleShot(true);
  connect(&settleTimer_, &QTimer::timeout, this, &SketchView::SettleSplitPaint);
  bandPictureTimer_.setSingleShot(true);
  connect(&bandPictureTimer_, &QTimer::timeout, this, &SketchView::ReadyBandPictures);
  hoverBandsTimer_.setSingleShot(true);
  connect(&hoverBandsTimer_, &QTimer::timeout, this, &SketchView::PrepareHoverBands);
  pieceTimer_.setSingleShot(true);
  connect(&pieceTimer_, &QTimer::timeout, this, &SketchView::PaintPieces);
  // Registered last, when the context, layers and timers that others may reach through the view
  // are set up.
  RegisterSketchView(this);
  AttachWhiteboardView(this);
}

// The view leaves the registries and stops its timers before anything is taken apart, so none of
// them calls into a half-destroyed view. The context then drops its pointers to devices and
// layers, and the buffer's painter is closed while its image still exists.
SketchView::~SketchView() {
  DetachWhiteboardView(this);
  settleTimer_.stop();
  bandPictureTimer_.stop();
  hoverBandsTimer_.stop();
  pieceTimer_.stop();
  UnregisterSketchView(this);
  context_.EndPaint();
  context_.bufferDc = nullptr;
  context_.windowDc = nullptr;
  for (RenderContext::OverlaySlot& slot : context_.overlays) slot.buffer = nullptr;
  if (bufferDc_) bufferDc_->Finish();
}

void SketchView::ApplyViewScale() {
  if (sketch_ == nullptr) return;
  double sx = 1.0;
  double sy = 1.0;
  ports_.Host().ViewScale(sketch_, &sx, &sy);
  // A scale that is zero, negative or not a number counts as 1.
  geometry_.scaleX = sx > 0.0 ? sx : 1.0;
  geometry_.scaleY = sy > 0.0 ? sy : 1.0;
}

void SketchView::RefreshColours() {
  // Colours set on the view itself win over the host's for as long as the view lives.
  context_.SetColorScheme(surfaceColors_ ? *surfaceColors_ : ports_.Host().SketchColors(sketch_));
}

void SketchView::SetSurfaceColors(const ColorScheme& scheme) {
  surfaceColors_ = scheme;
  RefreshColours();
}

void SketchView::InitialUpdate() {
  if (sketch_ == nullptr) return;
  SketchView* active = ActiveSketchView(sketch_);
  // A second view of the same sketch does not take over from the one already active.
  if (active == nullptr || active == this) SetActiveSketchView(this);
  // The buffer waits for the first repaint: until then the view's size is
  // seldom the one it will show at (the window's layout runs after this,
  // whether the view is shown yet or not), and each buffer made is filled.
  holdBuffer_ = true;
  ScrollSketch(false);
  UpdateScrollAndOrigin();
  EnsureOffscreenBuffer();
  RecomputeAll(*sketch_);
  // Until this is set, resizeEvent does nothing beyond the base class and RedrawRegion makes no
  // buffer.
  initialUpdateDone_ = true;
  UpdateSketchVisibleRect();
  TimerPump::Instance().Kick();
}

ShortRect SketchView::ClientRect() const {
  return ShortRect::FromEdges(0, 0, viewport()->width(), viewport()->height());
}

ShortRect SketchView::VisibleSketchRect() const {
  return ClientToSketchRect(geometry_, ClientRect());
}

// --- repaint ---

void SketchView::FlushRedraw(bool repaint) {
  // The calls below can lead back here, for instance through the repaint; the flag makes such a
  // nested call return at once.
  if (flushing_ || sketch_ == nullptr) return;
  flushing_ = true;
  // Works on a copy: the growing and clipping below do not alter the sketch's own rectangle.
  ShortRect dirty = sketch_->dirty;
  if (!dirty.IsEmpty()) {
    const int32_t margin = RedrawMargin() + kFlushPadding;
    dirty.left = GrowEdge(dirty.left, -margin);
    dirty.top = GrowEdge(dirty.top, -margin);
    dirty.right = GrowEdge(dirty.right, margin);
    dirty.bottom = GrowEdge(dirty.bottom, margin);
    // Narrows the copy to the part on view; a change wholly outside it leaves pending_ untouched.
    if (ShortRect::Intersect(VisibleSketchRect(), &dirty)) {
      InvalidateSketchRect(&dirty, false, false);
      UnionRect(&pending_, dirty);
      if (repaint) {
        // The buffer is brought up to date before the window is asked to repaint, so that
        // paintEvent normally has only to copy. Inside a paint event no repaint is asked for,
        // since Qt does not allow it to recurse.
        RedrawRegion();
        if (!insidePaint_ && viewport()->isVisible()) viewport()->repaint();
      }
    }
  }
  flushing_ = false;
}

bool SketchView::RedrawRegion() {
  if (sketch_ == nullptr) return false;
  // A buffer held back at set-up is made now, blank: all of it is painted.
  // A view on screen makes it at its first paint, once the window's layout
  // has given it its size (an earlier repaint, at idle, would be at the
  // size before); a hidden one when a repaint asks for its picture.
  if (bufferDc_ == nullptr && initialUpdateDone_ && (insidePaint_ || !isVisible())) {
    holdBuffer_ = false;
    // The repaint below fills the whole visible rectangle with the
    // background first: a buffer it covers exactly needs no fill of its own.
    const ShortRect visible = VisibleSketchRect();
    // The buffer may go unfilled only if the visible rectangle, scaled back to the client, matches
    // it exactly. Rounding at some scales could otherwise leave a strip of undefined pixels at an
    // edge.
    EnsureOffscreenBuffer(!visible.IsEmpty() &&
                          SketchToClientRect(geometry_, visible) == ClientRect());
    if (bufferDc_ != nullptr) pending_ = visible;
  }
  ShortRect rect = pending_;
  // On this return and the next pending_ keeps its area, so a later call can still paint it.
  if (rect.IsEmpty() || !ShortRect::Intersect(VisibleSketchRect(), &rect)) return false;
  if (bufferDc_ == nullptr) return false;  // painted straight at the next paint event
  QElapsedTimer frameTimer;
  if (FrameTimeReportOn()) frameTimer.start();
  const ShortRect device = SketchToClientRect(geometry_, rect);
  // Read at every repaint, so a changed scheme shows without a separate notice to the view.
  RefreshColours();
  // Emptied before painting starts: area added while the painting runs then stays for the next
  // repaint.
  pending_ = ShortRect::Empty();
  // Three ways to paint, tried in turn: in pieces, through bands, and plainly in one go. Each
  // later one runs only when the one before declined.
  if (!StartPieces(rect)) {
    SetLineClipFor(rect);
    if (!PaintThroughBands(rect, device)) PaintPlain(rect, device);
  }
  // The buffer is read by the window's paint: no painter may stay open on it.
  bufferDc_->Finish();
  ++repaintCount_;
  lastRepaint_ = rect;
  // Counted from the last repaint, so that a resize or a motion that keeps
  // repainting is not held up by it.
  const int32_t kept = bands_.KeptPictureCount(buffer_.width(), buffer_.height());
  // With split painting wanted the timer starts while fewer than kReadyBandPictures pictures are
  // kept; without it, while any is kept.
  if (SplitPaintWanted() ? kept < kReadyBandPictures : kept > 0) {
    bandPictureTimer_.start(kBandPictureDelayMs);
  }
  if (FrameTimeReportOn()) AddFramePaintTime(static_cast<double>(frameTimer.nsecsElapsed()) / 1e6);
  return true;
}

void SketchView::SetLineClipFor(const ShortRect& rect) {
  // Lines are clipped to three times the repainted area; the rectangle is
  // kept while repaints stay inside it, so nearby repaints clip alike.
  const ShortRect& logical = rect;
  if (!Contains(context_.clipRect, logical)) {
    const int32_t w = logical.right - logical.left;
    const int32_t h = logical.bottom - logical.top;
    // A repaint from 100 to 150 gives a clip range from 50 to 200, one width added on each side. A
    // next repaint from 120 to 180 lies inside it and changes nothing.
    context_.clipRect = ShortRect::FromEdges(logical.left - w, logical.top - h, logical.right + w,
                                             logical.bottom + h);
  }
}

void SketchView::PaintPlain(const ShortRect& rect, const ShortRect& device) {
  PaintMaybeBanded([&] {
    context_.BeginPaint(&rect, &device);
    PaintSketch(*sketch_, &context_, &rect, kPaintScreen, nullptr);
    context_.EndPaint();
  });
  // Only a repaint of everything visible ends the blank state; after a partial one the rest of the
  // buffer may still be bare background.
  if (VisibleSketchRect() == rect) bufferBlank_ = false;
}

// Three cases: whole marks everything visible as dirty and flushes at once; a null rectangle marks
// it and leaves the painting for later; a given rectangle only invalidates the widget, so its
// caller has to record the area itself, as FlushRedraw does in pending_. The result tells whether
// any part of the client was invalidated.
bool SketchView::InvalidateSketchRect(const ShortRect* rect, bool requestUpdate, bool whole) {
  if (sketch_ == nullptr) return false;
  bool invalidated = false;
  if (rect == nullptr || whole) {
    UnionRect(&sketch_->dirty, VisibleSketchRect());
    viewport()->update();
    if (whole) FlushPendingRedraw(sketch_);
    invalidated = true;
  } else if (!rect->IsEmpty()) {
    // Clipped in client pixels. An area off screen invalidates nothing, yet requestUpdate below is
    // still honoured.
    const ShortRect clipped = Intersected(SketchToClientRect(geometry_, *rect), ClientRect());
    if (!EdgeEmpty(clipped)) {
      viewport()->update(ToQRect(clipped));
      invalidated = true;
    }
  }
  if (requestUpdate) RequestViewUpdate(sketch_, true);
  return invalidated;
}

// Brings the overlays, the buffer and the context into line with the present size and scroll
// position, so it is needed after either changes. A buffer of the right size keeps its pixels.
// With paintedWhole the caller promises to paint every pixel of a new buffer, which is then left
// unfilled.
void SketchView::EnsureOffscreenBuffer(bool paintedWhole) {
  const ShortRect client = ClientRect();
  const int32_t w = client.right;
  const int32_t h = client.bottom;
  // The overlays keep a tenth of the client size beyond each side, so that
  // small scrolls keep their content.
  const int32_t left = geometry_.scrollX - w / 10;
  const int32_t top = geometry_.scrollY - h / 10;
  for (LayerBuffer& layer : layers_) {
    // At scroll position 100 and a client width of 800 the layers cover 20 to 980.
    layer.Want(left, top, geometry_.scrollX + w + w / 10, geometry_.scrollY + h + h / 10);
  }
  if (bufferDc_ != nullptr && (buffer_.width() != w || buffer_.height() != h)) {
    // The order matters: the device paints on buffer_, so its painter is closed and the device
    // destroyed before the image is replaced. The old picture is lost, which is why resizeEvent
    // marks everything visible as pending.
    bufferDc_->Finish();
    context_.bufferDc = nullptr;
    bufferDc_.reset();
    buffer_ = QImage();
  }
  if (bufferDc_ == nullptr && w > 0 && h > 0 && !holdBuffer_) {
    buffer_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    if (buffer_.isNull()) return;  // painting then goes straight to the window
    if (!paintedWhole) buffer_.fill(ToQColor(context_.background));
    bufferDc_ = std::make_unique<DeviceContext>(&buffer_);
    bufferBlank_ = true;
  }
  // Done for a kept buffer too, because scrolling moves the origin: sketch position scrollX then
  // falls on the buffer's first column.
  if (bufferDc_ != nullptr) bufferDc_->SetWindowOrg(geometry_.scrollX, geometry_.scrollY);
  context_.bufferDc = bufferDc_.get();
  context_.bufferRect = ShortRect::FromEdges(geometry_.scrollX, geometry_.scrollY,
                                             geometry_.scrollX + w, geometry_.scrollY + h);
}

// One step in the fading of the traces. Each call lowers the countdown and dims the layers to
// 15/16 of their strength, so two steps leave 225/256; when the countdown reaches 0 the layers are
// cleared instead.
void SketchView::ResetOverlay() {
  if (sketch_ == nullptr || sketch_->visibleRect.IsEmpty()) return;
  --context_.traceFade;
  for (LayerBuffer& layer : layers_) {
    if (!layer.bitmap) continue;
    // Copied before the layer is cleared or faded, because the area that held ink is what has to
    // be repainted.
    const QRect changed = layer.dirty;
    if (context_.traceFade <= 0) {
      layer.Clear();
    } else {
      layer.Fade(15.0 / 16.0);
    }
    if (!changed.isEmpty()) {
      // The far edges are summed in 64 bits, so a large position plus a width cannot overflow.
      AddDirtyRect(*sketch_, ShortRect::FromEdges(changed.x(), changed.y(),
                                                  int64_t{changed.x()} + changed.width(),
                                                  int64_t{changed.y()} + changed.height()));
    }
  }
  viewport()->update();
}

void SketchView::DropLayerBuffers() {
  for (LayerBuffer& layer : layers_) layer.Clear();
}

void SketchView::BlitBuffer(QPainter* painter, const QRect& rect) {
  if (rect.isEmpty()) return;
  // One pixel more on each side covers rounding at the edges of the update, and the clip keeps the
  // area within the widget. Buffer and client share their pixel grid, so one rectangle serves as
  // source and target.
  const QRect grown = rect.adjusted(-1, -1, 1, 1).intersected(viewport()->rect());
  if (bufferDc_ != nullptr) {
    painter->drawImage(grown.topLeft(), buffer_, grown);
    return;
  }
  // Without a buffer the window shows plain background.
  painter->fillRect(grown, ToQColor(context_.background));
}

void SketchView::paintEvent(QPaintEvent* event) {
  // While this is set RedrawRegion may make the buffer that was held back, and FlushRedraw asks
  // for no nested repaint.
  insidePaint_ = true;
  if (sketch_ != nullptr && !sketch_->dirty.IsEmpty()) RequestViewUpdate(sketch_, true);
  // An update that only invalidated leaves its area pending: paint it now
  // so that the copy below never shows stale pixels. A view without its
  // buffer yet has everything to paint.
  if (!pending_.IsEmpty() || (bufferDc_ == nullptr && initialUpdateDone_)) RedrawRegion();
  QElapsedTimer timer;
  // Started after RedrawRegion, which times itself, so the two parts of a frame are not counted
  // twice.
  timer.start();
  QPainter painter(viewport());
  BlitBuffer(&painter, event->rect());
  painter.end();
  times_.windowNs += timer.nsecsElapsed();
  AddFramePaintTime(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  insidePaint_ = false;
}

void SketchView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Sizes that arrive before InitialUpdate are ignored; it reads the size itself.
  if (!initialUpdateDone_ || sketch_ == nullptr) return;
  UpdateScrollAndOrigin();
  EnsureOffscreenBuffer();
  const ShortRect visible = VisibleSketchRect();
  AddDirtyRect(*sketch_, visible);
  // Assigned rather than joined: the whole visible area includes whatever was still pending there,
  // and older parts may now lie outside.
  pending_ = visible;
  UpdateSketchVisibleRect();
  RequestViewUpdate(sketch_, true);
}

void SketchView::changeEvent(QEvent* event) {
  // A new palette or style: everything visible is repainted.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    if (sketch_ != nullptr && initialUpdateDone_) {
      UnionRect(&sketch_->dirty, VisibleSketchRect());
      viewport()->update();
    }
  }
  QAbstractScrollArea::changeEvent(event);
}

bool SketchView::IsDisplayedSketch() const {
  return vel::IsDisplayedSketch(sketch_);
}

// --- input ---

void SketchView::PressPointer(int32_t flags, ScreenPoint point) {
  if (sketch_ == nullptr) return;
  // The callers pass Alt or nothing, so Shift is read from the keyboard here, which also covers
  // presses that come from touch.
  if (QApplication::keyboardModifiers() & Qt::ShiftModifier) flags |= kPointerShift;
  {
    // The move comes first so that the pointer machine knows what lies at the spot before the
    // press. A touch, unlike a mouse, arrives with no hover before it.
    pointer_.OnPointerMove(sketch_, flags, point);
    pointer_.OnPointerDown(sketch_, flags, point);
  }
  ports_.Host().RunIdleWork();
  PrepareDragBands();
  pressTime_ = TimeNow();
  pressPoint_ = point;
  // Checked after the press, which may itself have changed the active view.
  if (ActiveSketchView(sketch_) != this) {
    SetActiveSketchView(this);
    UpdateSketchVisibleRect();
  }
  UpdateCursor();
}

void SketchView::ForwardPointerMove(Qt::KeyboardModifiers modifiers, QPoint client) {
  if (!IsDisplayedSketch()) return;
  {
    const int32_t flags = ShiftFlags(modifiers) + ((modifiers & Qt::AltModifier) ? kPointerAlt : 0);
    const ScreenPoint point = ToSketch(client);
    pointer_.OnPointerMove(sketch_, flags, point);
    // While the pen is down its samples come from the tablet events, with their real pressure, and
    // are only drained here. A mouse or finger has no pressure, so its point is recorded at 0.5.
    if (penDown_) {
      DrainPendingInk();
    } else {
      pointerSample_ = client;
      pointerPressure_ = 0.5f;
      hasPointerSample_ = true;
      if (ports_.Ink().InkActive()) ports_.Ink().InkAddPoint(point, 0.5f);
    }
  }
  ports_.Host().RunIdleWork();
  PrepareDragBands();
  // Each hovering move restarts the delay, so the bands are prepared only once the pointer rests.
  // A held button cancels it.
  if (SplitPaintWanted() && QApplication::mouseButtons() == Qt::NoButton) {
    hoverBandsTimer_.start(kHoverBandsDelayMs);
  } else {
    hoverBandsTimer_.stop();
  }
  // The pointer machine chose the cursor for what lies under the pointer
  // now; no window message asks for it, so it is applied on every move.
  UpdateCursor();
  RequestViewUpdate(sketch_, true);
}

void SketchView::UpdateCursor() {
  const Qt::CursorShape shape = ports_.Host().IsBusy() ? Qt::WaitCursor
                                : IsDisplayedSketch() ? CursorForKind(pointer_.CursorKind()).shape()
                                                      : Qt::ArrowCursor;
  // Runs on every pointer move: the window system hears only of changes.
  QWidget* port = viewport();
  // The attribute test covers the first call: a viewport without a cursor of its own reports the
  // inherited one, whose shape might happen to match.
  if (!port->testAttribute(Qt::WA_SetCursor) || port->cursor().shape() != shape) {
    port->setCursor(shape);
  }
}

bool SketchView::viewportEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd ||
      type == QEvent::TouchCancel) {
    const auto* touch = static_cast<QTouchEvent*>(event);
    for (const QEventPoint& p : touch->points()) {
      WhiteboardContact contact;
      // Contact ids are not 0 (0 means "no primary contact").
      contact.id = p.id() + 1;
      contact.destination = this;
      contact.client = PointD{p.position().x(), p.position().y()};
      if (p.state() == QEventPoint::Pressed) {
        // A cancelled touch lifts its points as well, whatever state they report, so that no press
        // is left hanging. A resting point goes on as a move.
        WhiteboardContactDown(contact);
      } else if (p.state() == QEventPoint::Released || type == QEvent::TouchCancel) {
        WhiteboardContactUp(contact);
      } else {
        WhiteboardContactMove(contact);
      }
    }
    if (type == QEvent::TouchEnd || type == QEvent::TouchCancel) {
      // Once the last finger has gone no contact can be valid, so leftovers are dropped before the
      // next touch begins.
      TouchContactsClear();
      ClearWhiteboardContacts();
    }
    TimerPump::Instance().Kick();
    // Taken here: the first point already drove the pointer.
    event->accept();
    // Because the touch was accepted, Qt makes no mouse events from it, and the pointer is not
    // pressed a second time.
    return true;
  }
  if (type == QEvent::TabletPress || type == QEvent::TabletMove || type == QEvent::TabletRelease) {
    const auto* tablet = static_cast<QTabletEvent*>(event);
    InkPacketSink& sink = TheInkPacketSink();
    const ScreenPoint at = ToSketch(tablet->position().toPoint());
    if (type == QEvent::TabletPress) {
      // Packets from before this press belong to no stroke.
      sink.Drain(nullptr, nullptr, kDrainKeepEnded);
      // With the sink disabled the pen counts as a mouse, and its points get the fixed pressure. A
      // pen that only hovers has not set this flag and adds no packets.
      penDown_ = sink.Enabled();
    }
    if (penDown_) {
      const InkPacketSink::Packet packet{static_cast<double>(at.x), static_cast<double>(at.y), true,
                                         tablet->pressure()};
      sink.AddPackets(&packet, 1, 0.0, 1.0);
      pointerSample_ = tablet->position();
      pointerPressure_ = ScaleInkPressure(tablet->pressure(), 0.0, 1.0);
      hasPointerSample_ = true;
      // The release point is added above before the stroke is closed, so the stroke reaches the
      // spot where the pen was lifted.
      if (type == QEvent::TabletRelease) {
        sink.EndStroke();
        penDown_ = false;
      }
    }
    // Not taken: the pen's mouse events drive the pointer as usual.
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// The sample is kept in client pixels and converted when asked for, so after a scroll the same
// sample gives a different sketch point. A pressure of 0 is reported as 0.5; false means there is
// no sample yet.
bool SketchView::LastInkSample(InkPoint* point) const {
  if (!hasPointerSample_ || point == nullptr) return false;
  const ScreenPoint at = ToSketch(pointerSample_.toPoint());
  *point = InkPoint{static_cast<float>(at.x), static_cast<float>(at.y),
                    pointerPressure_ > 0 ? pointerPressure_ : 0.5f};
  return true;
}

PointD SketchView::ClientToSketch(PointD client) {
  // The cast drops the fraction, so 10.9 becomes 10, while the mouse handlers round it to 11.
  const ScreenPoint at = ToSketch(QPoint(static_cast<int>(client.x), static_cast<int>(client.y)));
  return PointD{static_cast<double>(at.x), static_cast<double>(at.y)};
}

// The way in for whiteboard contacts, in client coordinates. They reach the same three functions
// as the mouse, so both behave alike. The flags are not used for a move, and an event that is
// neither down nor move counts as a release.
void SketchView::SendPointer(int32_t event, int32_t flags, PointD client) {
  const QPoint at(static_cast<int>(client.x), static_cast<int>(client.y));
  switch (event) {
    case kWhiteboardPointerDown:
      pointerSample_ = QPointF(client.x, client.y);
      pointerPressure_ = 0.5f;
      hasPointerSample_ = true;
      PressPointer(flags, ToSketch(at));
      break;
    case kWhiteboardPointerMove:
      ForwardPointerMove(Qt::NoModifier, at);
      break;
    default:
      ReleasePointer(flags, ToSketch(at));
      break;
  }
  TimerPump::Instance().Kick();
}

void SketchView::mousePressEvent(QMouseEvent* event) {
  const QPoint client = event->position().toPoint();
  const ScreenPoint point = ToSketch(client);
  // The text input is asked before the pointer machine; a press it takes goes no further.
  // TextInputTakes has already kicked the timer pump by then.
  if (event->button() == Qt::LeftButton && TextInputTakes(*event, point, PointerEventKind::Press))
    return;
  if (event->button() == Qt::LeftButton) {
    int32_t flags = 0;
    if (event->modifiers() & Qt::AltModifier) {
      // Stays set until ReleasePointer, even if Alt is let go during the drag.
      altScrolling_ = true;
      flags = kPointerAlt;
    }
    // Qt sends mouse events for the pen too; they must not replace the sample that holds its real
    // pressure.
    if (!penDown_) {
      pointerSample_ = event->position();
      pointerPressure_ = 0.5f;
      hasPointerSample_ = true;
    }
    PressPointer(flags, point);
  } else if (event->button() == Qt::RightButton && sketch_ != nullptr) {
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // The secondary press goes straight to the pointer machine, without the move, band preparation
    // or activation of PressPointer. Its release is only counted.
    pointer_.OnPointerDown(sketch_, shift ? kPointerShift | kPointerSecondary : kPointerSecondary,
                           point);
  }
  TimerPump::Instance().Kick();
  QAbstractScrollArea::mousePressEvent(event);
}

void SketchView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton &&
      TextInputTakes(*event, ToSketch(event->position().toPoint()), PointerEventKind::Release)) {
    return;
  }
  if (event->button() == Qt::LeftButton && sketch_ != nullptr) {
    ReleasePointer(ShiftFlags(event->modifiers()), ToSketch(event->position().toPoint()));
  } else if (event->button() == Qt::RightButton) {
    ++releaseCount_;
  }
  TimerPump::Instance().Kick();
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void SketchView::ReleasePointer(int32_t flags, ScreenPoint point) {
  if (sketch_ == nullptr) return;
  altScrolling_ = false;
  { pointer_.OnPointerUp(sketch_, flags, point); }
  ports_.Host().RunIdleWork();
  ++releaseCount_;
  // The release may have shown another page in a view of its own.
  if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
  SetActiveSketchView(this);
  // The release ends with a hover, which chose the cursor for the spot.
  UpdateCursor();
}

void SketchView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton &&
      TextInputTakes(*event, ToSketch(event->position().toPoint()),
                     PointerEventKind::DoubleClick)) {
    return;
  }
  // Qt sends this event in place of the second press, so PressPointer does not run for it; the
  // release that follows arrives as usual.
  if (event->button() == Qt::LeftButton && sketch_ != nullptr) {
    {
      pointer_.OnPointerDoubleClick(sketch_, ShiftFlags(event->modifiers()),
                                    ToSketch(event->position().toPoint()));
    }
    ports_.Host().RunIdleWork();
  }
  TimerPump::Instance().Kick();
}

void SketchView::mouseMoveEvent(QMouseEvent* event) {
  // Moves while another application is in front do not reach the sketch;
  // a drag that began here (the button still held) keeps going whatever
  // window is active.
  if (!isActiveWindow() && event->buttons() == Qt::NoButton) return;
  if (TextInputTakes(*event, ToSketch(event->position().toPoint()), PointerEventKind::Move)) return;
  ForwardPointerMove(event->modifiers(), event->position().toPoint());
  TimerPump::Instance().Kick();
}

void SketchView::keyPressEvent(QKeyEvent* event) {
  if (sketch_ == nullptr) return;
  // A refused arrow (Ctrl+Up) is not held for a running nudge either.
  if (!event->isAutoRepeat() &&
      SketchKeyCodeOf(event->key(), event->modifiers()) != kRefusedSketchKey) {
    // Noted before the text input sees the key, so the mask stays right while a text is edited.
    // Repeats are skipped because the key is already held.
    NoteArrowKey(event->key(), true);
  }
  // An edit in progress has the first say; a key it does not take is handled below as if there
  // were no edit.
  if (ViewTextInput& input = ports_.TextInput(); input.Editing(sketch_)) {
    if (input.Key(sketch_, *event)) {
      TimerPump::Instance().Kick();
      return;
    }
  }
  const QString text = event->text();
  const int32_t code = SketchKeyCodeOf(event->key(), event->modifiers());
  if (code == kRefusedSketchKey) {
    TimerPump::Instance().Kick();
    return;
  }
  // Table keys go first, because Backspace, Tab, Enter and Escape also carry text and would
  // otherwise arrive a second way, as control characters.
  if (code != 0) {
    // Qt reports Shift+Tab as a key of its own, which the table maps to plain Tab; the shift is
    // put back here.
    const bool shift =
        event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) != 0;
    ports_.Keys().HandleSketchKey(sketch_, shift, code);
    ports_.Host().RunIdleWork();
  } else if (!text.isEmpty()) {
    for (QChar ch : text) {
      // Codes below 32 are control characters, such as 1 for Ctrl+A on common platforms, and are
      // translated as keys, not typed. The text is passed in UTF-16 units, so a character beyond
      // the basic plane makes two calls.
      if (ch.unicode() < 32) {
        ports_.Keys().TranslateSketchKey(sketch_, ch.unicode());
      } else {
        ports_.Keys().OnSketchChar(sketch_, ch.unicode());
        ports_.Host().RunIdleWork();
      }
    }
  } else {
    // A key with neither a code nor text, such as a function key, is passed on by its Qt number.
    ports_.Keys().TranslateSketchKey(sketch_, event->key());
  }
  TimerPump::Instance().Kick();
}

void SketchView::keyReleaseEvent(QKeyEvent* event) {
  // Some platforms send release and press pairs while a key repeats; dropping those keeps a held
  // arrow held. Modifiers do not matter here, so an arrow is cleared even if Ctrl went down in the
  // meantime.
  if (!event->isAutoRepeat()) NoteArrowKey(event->key(), false);
  QAbstractScrollArea::keyReleaseEvent(event);
}

void SketchView::focusOutEvent(QFocusEvent* event) {
  // Releases that happen elsewhere never reach this view.
  ClearHeldArrowKeys();
  QAbstractScrollArea::focusOutEvent(event);
}

// Shared by the four mouse handlers, which return at once when it gives true; the timer pump is
// therefore kicked here.
bool SketchView::TextInputTakes(QMouseEvent& event, ScreenPoint point, PointerEventKind kind) {
  if (sketch_ == nullptr) return false;
  const bool taken = ports_.TextInput().Pointer(sketch_, event, point, kind);
  if (taken) TimerPump::Instance().Kick();
  return taken;
}

void SketchView::inputMethodEvent(QInputMethodEvent* event) {
  ViewTextInput& input = ports_.TextInput();
  if (sketch_ != nullptr && input.Editing(sketch_)) {
    // A composition the edit does not take falls through to the base class, as it does when
    // nothing is edited.
    if (input.InputMethod(sketch_, *event)) {
      event->accept();
      TimerPump::Instance().Kick();
      return;
    }
  }
  QAbstractScrollArea::inputMethodEvent(event);
}

QVariant SketchView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImEnabled) {
    // Input methods are on only during a text edit, so that otherwise the keys arrive as plain key
    // presses and not as a composition.
    return sketch_ != nullptr && ports_.TextInput().Editing(sketch_);
  }
  return QAbstractScrollArea::inputMethodQuery(query);
}

bool SketchView::focusNextPrevChild(bool next) {
  // Refusing to move the focus lets Tab and Shift+Tab arrive in keyPressEvent, where the sketch
  // uses them.
  if (sketch_ != nullptr) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void SketchView::focusInEvent(QFocusEvent* event) {
  // Focus brings the view's sketch to the front; the test avoids activating a sketch that is
  // displayed already.
  if (sketch_ != nullptr && !vel::IsDisplayedSketch(sketch_)) ActivateSketch(sketch_);
  QAbstractScrollArea::focusInEvent(event);
}

}  // namespace vel
