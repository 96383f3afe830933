// The view's repaints that do more than paint the damaged area in one go:
// split repaints that keep the still objects in bands while others move,
// and paints in pieces that let the window show a large sketch at once.
#include <QApplication>
#include <QElapsedTimer>
#include <QRect>
#include <algorithm>

#include "constructions/style_metrics.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/runtime/clock.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/sketch.h"
#include "interaction/drag_motion.h"
#include "interaction/pointer_state.h"
#include "render/band_replay.h"
#include "render/output_state.h"
#include "render/qt_rect.h"
#include "view/sketch_view.h"

namespace vel {
namespace {

int64_t NowMs() {
  const int64_t frequency = std::max<int64_t>(ClockFrequency(), 1);
  return TimeNow() * 1000 / frequency;
}

int64_t Area(const ShortRect& r) {
  if (r.IsEmpty()) return 0;
  return static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
}

// Both lists sorted.
bool Meet(const std::vector<ObjRef>& a, const std::vector<ObjRef>& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

}  // namespace

// --- split repaints ---

bool SketchView::SplitPaintWanted() const {
  return splitThreshold_ >= 0 &&
         sketch_->objects.size() >= static_cast<size_t>(std::max(splitThreshold_, 1));
}

void SketchView::RememberPaintedState() {
  if (SplitPaintWanted()) {
    painted_.Capture(*sketch_);
  } else {
    painted_.Reset();
  }
}

void SketchView::DropBands() {
  bands_.Drop();
}

void SketchView::ReadyBandPictures() {
  if (sketch_ == nullptr || bufferDc_ == nullptr || buffer_.isNull()) return;
  if (!SplitPaintWanted()) {
    bands_.ReleasePictures();
    return;
  }
  // Not while the pointer is down or a paint in pieces runs: the next idle
  // repaint asks again.
  if (PaintInProgress() || QApplication::mouseButtons() != Qt::NoButton) return;
  bands_.ReservePictures(buffer_.width(), buffer_.height(), kReadyBandPictures);
}

bool SketchView::PaintThroughBands(const ShortRect& rect, const ShortRect& device) {
  if (!SplitPaintWanted() || !painted_.Captured()) {
    RememberPaintedState();
    DropBands();
    lastChanged_.clear();
    return false;
  }
  std::vector<ObjRef> changed;
  // What changed since the last repaint; the record then holds the state
  // this repaint paints (painting changes no object). Objects that came,
  // went or changed layer make every record useless.
  const bool comparable = painted_.Update(*sketch_, &changed);
  std::sort(changed.begin(), changed.end());
  // Traces and overlays drawn outside a repaint are composited between
  // layers: such repaints are not split.
  const bool eligible =
      comparable && sketch_->pendingRedraw.IsEmpty() && CurrentOutputState().active == 0;
  const int64_t now = NowMs();
  const bool recent = !lastChanged_.empty() && now - lastChangeMs_ <= kSplitPaintPairMs &&
                      Meet(changed, lastChanged_);
  // A drag moves the same objects from frame to frame: its first repaint
  // that changes any makes the bands, so that the frames after it do not
  // wait for them.
  const bool paired =
      eligible && !changed.empty() && !preparingDragBands_ && (recent || IsDragActive());
  bool use = false;
  if (bands_.Valid()) {
    use = eligible && bands_.CacheKey() == BandKey();
    for (size_t i = 0; use && i < changed.size(); ++i) {
      use = bands_.Split().IsLive(sketch_->At(changed[i]));
    }
    if (!use) DropBands();
  }
  if (!use && paired) use = BuildBands(changed, recent ? &lastChanged_ : nullptr);
  if (!changed.empty()) {
    lastChanged_ = std::move(changed);
    lastChangeMs_ = now;
  }
  if (!use) return false;
  context_.bands = &bands_;
  context_.fillBackground = false;  // band 0 replaces the area
  PaintMaybeBanded([&] {
    context_.BeginPaint(&rect, &device);
    PaintSketchLive(*sketch_, &context_, &rect, bands_.Split());
    context_.EndPaint();
  });
  context_.fillBackground = true;
  context_.bands = nullptr;
  UnionRect(&splitPainted_, rect);
  ++splitRepaintCount_;
  settleTimer_.start(kSplitPaintSettleMs);
  return true;
}

BandCache::Key SketchView::BandKey() const {
  BandCache::Key k;
  k.sketch = sketch_;
  k.width = buffer_.width();
  k.height = buffer_.height();
  k.origin = QPoint(geometry_.scrollX, geometry_.scrollY);
  k.clipRect = context_.clipRect;
  k.background = context_.background;
  k.ink = context_.ink;
  k.markColour = context_.markColour;
  k.highlight = context_.highlight;
  k.highlightOnBackground = context_.highlightOnBackground;
  k.redrawMargin = RedrawMargin();
  return k;
}

bool SketchView::BuildBands(const std::vector<ObjRef>& live, const std::vector<ObjRef>* alsoLive) {
  PaintSplit& split = bands_.Split();
  split.Clear();
  // Too few objects could stay still for bands to pay (a drag of nearly
  // everything, every frame): not even planned.
  if (static_cast<int64_t>(sketch_->objects.size()) - static_cast<int64_t>(live.size()) <
      splitThreshold_) {
    return false;
  }
  for (ObjRef ref : live) split.MarkLive(sketch_->At(ref));
  if (alsoLive != nullptr) {
    for (ObjRef ref : *alsoLive) split.MarkLive(sketch_->At(ref));
  }
  split.Plan(*sketch_);
  if (split.LiveCount() == 0 || split.StillCount() < splitThreshold_) return false;
  // The bands cover the client area, clipped as a repaint of it would be.
  const ShortRect visible = VisibleSketchRect();
  SetLineClipFor(visible);
  // Made as a threaded repaint is: this costs about what a plain repaint
  // of the client area does.
  BandCache::Playback playback;
  if (ThreadedPaintWanted()) {
    playback.recording = Recording();
    playback.rows = paintBands_;
    playback.pool = PaintPool();
  }
  if (!bands_.Build(*sketch_, &context_, visible, ClientRect(), BandKey(), playback)) return false;
  ++bandBuildCount_;
  return true;
}

void SketchView::PrepareDragBands() {
  if (sketch_ == nullptr || bufferDc_ == nullptr || buffer_.isNull() || !SplitPaintWanted() ||
      PaintInProgress()) {
    return;
  }
  // A running drag's objects, or those of the drag a press on an object has
  // armed: made at the press, the bands are ready before the pointer moves.
  MarkedObject* planned = nullptr;
  const MarkedObject* order = ActiveDragOrder(*sketch_);
  if (order != nullptr) {
    // Once a drag: a drag of nearly everything has no bands to make.
    if (bands_.Valid() || order == bandsTriedFor_) return;
    bandsTriedFor_ = order;
  } else {
    bandsTriedFor_ = nullptr;
    if (IsDragActive()) return;
    planned = pointer_.PlanPressedDrag(*sketch_);
    order = planned;
  }
  if (order == nullptr) return;
  std::vector<ObjRef> live;
  for (const MarkedObject* m = order; m->object != nullptr; ++m) live.push_back(m->object->self);
  FreeMemory(planned);
  if (live.empty()) return;
  if (bands_.Valid()) {
    // Made while the pointer rested on the object: nothing left to do.
    if (BandsHoldLive(live)) return;
    DropBands();
  }
  // What the press changed (a selection, say) is painted first, so that
  // the record of the painted state holds the still objects as they are.
  preparingDragBands_ = true;
  FlushRedraw(false);
  RedrawRegion();
  preparingDragBands_ = false;
  if (bands_.Valid() || !painted_.Captured() || !sketch_->pendingRedraw.IsEmpty() ||
      CurrentOutputState().active != 0) {
    return;
  }
  RefreshColours();
  QElapsedTimer timer;
  timer.start();
  if (!BuildBands(live, nullptr)) bands_.Split().Clear();
  ReportPressPaintTime(static_cast<double>(timer.nsecsElapsed()) / 1e6);
}

bool SketchView::BandsHoldLive(const std::vector<ObjRef>& live) const {
  if (!bands_.Valid() || !(bands_.CacheKey() == BandKey())) return false;
  for (ObjRef ref : live) {
    if (!bands_.Split().IsLive(sketch_->At(ref))) return false;
  }
  return true;
}

bool SketchView::PrepareHoverBands() {
  hoverBandsTimer_.stop();
  if (sketch_ == nullptr || bufferDc_ == nullptr || buffer_.isNull() || !SplitPaintWanted() ||
      PaintInProgress() || QApplication::mouseButtons() != Qt::NoButton || !isVisible()) {
    return false;
  }
  // Only over a picture that is painted and up to date: the record of the
  // painted state must hold the still objects as the bands show them.
  if (!pending_.IsEmpty() || !sketch_->dirty.IsEmpty() || !painted_.Captured() ||
      !sketch_->pendingRedraw.IsEmpty() || CurrentOutputState().active != 0) {
    return false;
  }
  MarkedObject* planned = pointer_.PlanHoverDrag(*sketch_);
  if (planned == nullptr) return false;
  std::vector<ObjRef> live;
  for (const MarkedObject* m = planned; m->object != nullptr; ++m) live.push_back(m->object->self);
  FreeMemory(planned);
  if (live.empty()) return false;
  if (BandsHoldLive(live)) return true;
  DropBands();
  RefreshColours();
  QElapsedTimer timer;
  timer.start();
  const bool built = BuildBands(live, nullptr);
  if (!built) bands_.Split().Clear();
  ReportRestPaintTime(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  return built;
}

void SketchView::SettleSplitPaint() {
  settleTimer_.stop();
  // Bands made at a drag's press wait for its first frame however long
  // the pointer rests.
  if (splitPainted_.IsEmpty() && sketch_ != nullptr && ActiveDragOrder(*sketch_) != nullptr) return;
  // So do bands made before the press, which painted what it changed (the
  // selection): the settling waits until the drag has begun or the press
  // has ended.
  if (sketch_ != nullptr && bands_.Valid() && pointer_.ObjectPressArmed()) {
    settleTimer_.start(kSplitPaintSettleMs);
    return;
  }
  DropBands();
  if (sketch_ == nullptr || splitPainted_.IsEmpty()) return;
  // What the bands painted is painted plainly once more: compositing may
  // round a partly covered pixel differently from drawing in order.
  UnionRect(&pending_, splitPainted_);
  splitPainted_ = ShortRect::Empty();
  ShortRect rect = pending_;
  if (!ShortRect::Intersect(VisibleSketchRect(), &rect)) return;
  if (RedrawRegion() && viewport()->isVisible()) {
    viewport()->update(ToQRect(SketchToClientRect(geometry_, rect)));
  }
}

// --- threaded repaints ---

void SketchView::SetPaintBands(int32_t bands, int32_t threads) {
  paintBands_ = bands;
  paintThreads_ = std::max(threads, 1);
  paintPool_.reset();
}

PaintRecording* SketchView::Recording() {
  if (recording_ == nullptr || recording_->width() != buffer_.width() ||
      recording_->height() != buffer_.height()) {
    recording_ = std::make_unique<PaintRecording>(buffer_);
    // Large sketches' circles, stroked by the painter, cost most of a
    // frame; the ring rasteriser draws them within antialiasing levels.
    recording_->SetDirectStrokes(true);
  }
  return recording_.get();
}

QThreadPool* SketchView::PaintPool() {
  if (paintThreads_ <= 1) return nullptr;
  if (paintPool_ == nullptr) {
    paintPool_ = std::make_unique<QThreadPool>();
    // This thread plays bands too, once it has recorded.
    paintPool_->setMaxThreadCount(paintThreads_ - 1);
  }
  return paintPool_.get();
}

bool SketchView::ThreadedPaintWanted() const {
  const int64_t objects = static_cast<int64_t>(sketch_->objects.size());
  return paintBands_ > 1 && bufferDc_ != nullptr && !buffer_.isNull() &&
         objects >= std::max(threadedObjects_, 0) && objects != unplayableAt_ &&
         sketch_->pendingRedraw.IsEmpty() && CurrentOutputState().active == 0;
}

void SketchView::PaintMaybeBanded(const std::function<void()>& paint) {
  const int64_t objects = static_cast<int64_t>(sketch_->objects.size());
  QElapsedTimer timer;
  timer.start();
  if (!ThreadedPaintWanted()) {
    paint();
    times_.straightNs += timer.nsecsElapsed();
    return;
  }
  Recording()->Clear();
  QThreadPool* pool = PaintPool();
  {
    // The pool's threads play the bands while this thread records, and
    // nothing paints the buffer meanwhile: the drawing goes to the recording.
    BandStream stream(recording_.get(), &buffer_, paintBands_, pool);
    bufferDc_->Redirect(recording_.get());
    paint();
    bufferDc_->Redirect(nullptr);
    times_.recordNs += timer.nsecsElapsed();
    timer.start();
    stream.Finish(recording_->Playable());
  }
  if (!recording_->Playable()) {
    // Text cannot be drawn off this thread: painted straight (over what
    // the bands played so far), and so are the next repaints while the
    // sketch keeps its objects.
    times_.replayNs += timer.nsecsElapsed();
    unplayableAt_ = objects;
    recording_->Clear();
    timer.start();
    paint();
    times_.straightNs += timer.nsecsElapsed();
    return;
  }
  unplayableAt_ = -1;
  recording_->Clear();
  times_.replayNs += timer.nsecsElapsed();
  ++bandedRepaintCount_;
}

// --- paints in pieces ---

bool SketchView::StartPieces(const ShortRect& rect) {
  ShortRect area = rect;
  if (PaintInProgress()) {
    // Something changed meanwhile: the whole area is painted anew.
    UnionRect(&area, progress_.requested);
    if (++pieceRestarts_ > kMaxPieceRestarts || !sketch_->pendingRedraw.IsEmpty()) {
      progress_ = PaintProgress{};
      pieceTimer_.stop();
      pieceRestarts_ = 0;
      ShortRect whole = area;
      if (!ShortRect::Intersect(VisibleSketchRect(), &whole)) return true;
      SetLineClipFor(whole);
      PaintPlain(whole, SketchToClientRect(geometry_, whole));
      RememberPaintedState();
      return true;
    }
  } else {
    const ShortRect visible = VisibleSketchRect();
    if (!bufferBlank_ || piecewiseObjects_ < 0 ||
        sketch_->objects.size() < static_cast<size_t>(piecewiseObjects_) ||
        2 * Area(rect) < Area(visible) || !sketch_->pendingRedraw.IsEmpty() ||
        CurrentOutputState().active != 0) {
      return false;
    }
    pieceRestarts_ = 0;
  }
  DropBands();
  ShortRect whole = area;
  if (!ShortRect::Intersect(VisibleSketchRect(), &whole)) whole = area;
  SetLineClipFor(whole);
  BeginPaintInPieces(*sketch_, &progress_, &whole);
  // The first piece fills the area with the background.
  const ShortRect device = SketchToClientRect(geometry_, whole);
  context_.BeginPaint(&whole, &device);
  context_.EndPaint();
  pieceTimer_.start(0);
  return true;
}

void SketchView::PaintPieces() {
  pieceTimer_.stop();
  if (progress_.done || sketch_ == nullptr || bufferDc_ == nullptr) return;
  if (!sketch_->pendingRedraw.IsEmpty() || CurrentOutputState().active != 0) {
    // Trace buffers or output drawing came up: the rest in one plain paint.
    ShortRect rect = progress_.requested;
    progress_ = PaintProgress{};
    if (!ShortRect::Intersect(VisibleSketchRect(), &rect)) return;
    PaintPlain(rect, SketchToClientRect(geometry_, rect));
    RememberPaintedState();
    bufferDc_->Finish();
    viewport()->update();
    return;
  }
  ShortRect rect = progress_.requested;
  if (!ShortRect::Intersect(VisibleSketchRect(), &rect)) {
    progress_ = PaintProgress{};
    return;
  }
  const ShortRect device = SketchToClientRect(geometry_, rect);
  RefreshColours();
  context_.fillBackground = false;
  const bool complete = PaintPiece(rect, device);
  context_.fillBackground = true;
  bufferDc_->Finish();
  if (complete) {
    pieceRestarts_ = 0;
    if (VisibleSketchRect() == rect) bufferBlank_ = false;
    RememberPaintedState();
  } else {
    pieceTimer_.start(0);
  }
  if (viewport()->isVisible()) viewport()->update(ToQRect(device));
}

bool SketchView::PaintPiece(const ShortRect& rect, const ShortRect& device) {
  const auto deadlineIn = [](double ms) {
    const int64_t frequency = std::max<int64_t>(ClockFrequency(), 1);
    return TimeNow() + std::max<int64_t>(static_cast<int64_t>(ms * 1e-3 * frequency), 1);
  };
  const auto piece = [&](double ms) {
    context_.BeginPaint(&rect, &device);
    const bool complete = PaintNextPiece(*sketch_, &context_, &progress_, deadlineIn(ms));
    context_.EndPaint();
    return complete;
  };
  QElapsedTimer timer;
  timer.start();
  if (!ThreadedPaintWanted()) {
    const bool complete = piece(kPieceMs);
    times_.straightNs += timer.nsecsElapsed();
    return complete;
  }
  // Recorded, then played in bands on the paint threads through the
  // program's own strokes: the drawing code runs for a part of the piece's
  // time, measured from the pieces before so that recording and playing
  // together take about a piece's time.
  const PaintProgress before = progress_;
  PaintRecording* recording = Recording();
  recording->Clear();
  bufferDc_->Redirect(recording);
  bool complete = piece(pieceRecordMs_);
  bufferDc_->Redirect(nullptr);
  const int64_t recordNs = timer.nsecsElapsed();
  times_.recordNs += recordNs;
  timer.start();
  if (!recording->Playable()) {
    // Text cannot be drawn off this thread: the piece is painted straight
    // from where it began, and so are the next repaints while the sketch
    // keeps its objects.
    unplayableAt_ = static_cast<int64_t>(sketch_->objects.size());
    recording->Clear();
    progress_ = before;
    complete = piece(kPieceMs);
    times_.straightNs += timer.nsecsElapsed();
    return complete;
  }
  PlayInBands(*recording, &buffer_, paintBands_, PaintPool());
  recording->Clear();
  const int64_t playNs = timer.nsecsElapsed();
  times_.replayNs += playNs;
  ++bandedRepaintCount_;
  // The next piece records for as long as would have made this one last
  // a piece's time, growing at most twofold a piece: drawings' costs
  // change along the sketch.
  const double recordMs = static_cast<double>(recordNs) / 1e6;
  const double totalMs = static_cast<double>(recordNs + playNs) / 1e6;
  if (totalMs > 0) {
    pieceRecordMs_ = std::clamp(recordMs * kPieceMs / totalMs, kMinPieceRecordMs,
                                std::min(2 * pieceRecordMs_, static_cast<double>(kPieceMs)));
  }
  return complete;
}

void SketchView::FinishPaintNow() {
  while (PaintInProgress()) {
    if (sketch_ == nullptr || bufferDc_ == nullptr) {
      progress_ = PaintProgress{};
      pieceTimer_.stop();
      return;
    }
    PaintPieces();
  }
}

}  // namespace vel
