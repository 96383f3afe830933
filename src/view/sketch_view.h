#pragma once
// The window a sketch is shown and worked in. It paints the sketch into an
// offscreen buffer (only the damaged part, through the engine's layer
// painter) and copies the buffer to the screen, keeps scroll bars, scroll
// origin and the sketch's visible rectangle in step, and hands pointer and
// key input to the interaction code.
#include <QAbstractScrollArea>
#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/paint/paint.h"
#include "engine/paint/paint_split.h"
#include "interaction/ink_points.h"
#include "interaction/whiteboard_input.h"
#include "render/band_cache.h"
#include "render/device_context.h"
#include "render/layer_buffer.h"
#include "render/output_state.h"
#include "render/paint_recording.h"
#include "render/render_context.h"
#include "view/view_geometry.h"
#include "view/view_ports.h"

namespace vel {
class Workspace;
}  // namespace vel

namespace vel {

struct MarkedObject;
struct Sketch;

// Pixels one scroll-bar line step moves.
inline constexpr int32_t kScrollLinePixels = 8;
// Pixels a wheel notch of 120 moves per wheel line.
inline constexpr int32_t kWheelPixelsPerLine = 8;
inline constexpr int32_t kWheelNotch = 120;
// Added to the mark margin when a dirty rectangle is flushed into a view.
inline constexpr int32_t kFlushPadding = 7;
// Split repaints start when at least this many objects would stay still.
inline constexpr int32_t kSplitPaintStillObjects = 400;
// Two repaints at most this far apart that change the same objects mark
// them as moving (longer than the settling, so that a motion that rested
// a moment makes its bands again at its first frame).
inline constexpr int32_t kSplitPaintPairMs = 1000;
// After the last split repaint, the picture is repainted plainly once the
// motion has rested this long.
inline constexpr int32_t kSplitPaintSettleMs = 600;
// Band pictures a view whose sketch is large enough for split repaints
// keeps ready, their memory touched this long after its last repaint, so
// that a press makes its still bands without waiting on fresh memory.
inline constexpr int32_t kReadyBandPictures = 3;
inline constexpr int32_t kBandPictureDelayMs = 300;
// When the pointer has rested this long over an object with the button up,
// the view makes the still bands of the drag a press there would begin,
// so that neither the press nor the drag's first frame waits for them.
inline constexpr int32_t kHoverBandsDelayMs = 120;
// Repaints of sketches with at least this many objects over at least half
// the client area paint in pieces of this many milliseconds, so that the
// window shows at once and fills in.
inline constexpr int32_t kPiecewiseObjects = 20000;
inline constexpr int32_t kPieceMs = 40;
// A paint in pieces begun anew this often is finished in one go.
inline constexpr int32_t kMaxPieceRestarts = 3;
// A piece played in bands runs the drawing code at least this long.
inline constexpr double kMinPieceRecordMs = 0.25;
// From this many objects on, a repaint is recorded and the recording is
// played in horizontal bands on several threads at once.
inline constexpr int32_t kThreadedPaintObjects = 2000;
// The bands are fixed, whatever the processor count, so that the picture
// is the same on every machine; several per thread, so that a thread held
// back or a band dense with drawing leaves no thread idle at the end.
inline constexpr int32_t kPaintBands = 32;
inline constexpr int32_t kMaxPaintThreads = 8;

class SketchView : public QAbstractScrollArea, public WhiteboardView {
  Q_OBJECT

 public:
  // A view of the workspace: its pointer input goes to the workspace's
  // pointer machine.
  SketchView(const ViewPorts& ports, Workspace& workspace, Sketch* sketch,
             QWidget* parent = nullptr);
  // A view whose pointer input goes where it is told (a recording).
  SketchView(const ViewPorts& ports, Workspace& workspace, PointerInput& pointer, Sketch* sketch,
             QWidget* parent = nullptr);
  ~SketchView() override;
  SketchView(const SketchView&) = delete;
  SketchView& operator=(const SketchView&) = delete;

  Sketch* ViewSketch() const { return sketch_; }
  // What the view was handed of the modules above it.
  const ViewPorts& Ports() const { return ports_; }
  // What the program the view works for works on.
  Workspace& ViewWorkspace() const { return workspace_; }
  // Where the view's pointer events go.
  PointerInput& Pointer() const { return pointer_; }
  // Scrolls to the stored origin, sizes the buffer, recomputes the sketch
  // and starts normal operation; size changes before it are ignored.
  void InitialUpdate();
  bool InitialUpdateDone() const { return initialUpdateDone_; }

  // --- geometry ---
  const ViewGeometry& Geometry() const { return geometry_; }
  ScreenPoint ToSketch(QPoint client) const { return ClientToSketchPoint(geometry_, client); }
  QPoint ToClient(ScreenPoint sketch) const { return SketchToClientPoint(geometry_, sketch); }
  ShortRect ClientRect() const;
  // The client area in sketch units.
  ShortRect VisibleSketchRect() const;

  // --- repaint ---
  // Moves the sketch's dirty rectangle (padded) into this view and, with
  // repaint, paints it into the buffer and updates the window now.
  void FlushRedraw(bool repaint);
  // Paints the pending invalid rectangle into the buffer; false when it
  // does not meet the client area.
  bool RedrawRegion();
  // Invalidates the client area covering a sketch rectangle (none or whole:
  // everything visible); true when anything was invalidated.
  bool InvalidateSketchRect(const ShortRect* rect, bool requestUpdate, bool whole);
  // A new buffer is filled with the background unless `paintedWhole` (the
  // caller paints all of it at once, background included).
  void EnsureOffscreenBuffer(bool paintedWhole = false);
  // One fading step of the trace overlays.
  void ResetOverlay();
  // Clears the overlay buffers.
  void DropLayerBuffers();
  const QImage& OffscreenBuffer() const { return buffer_; }
  bool HasOffscreenBuffer() const { return bufferDc_ != nullptr; }
  RenderContext* Context() { return &context_; }
  // The colours the view draws with from now on in place of the page
  // colours the host gives (the sketch's own scheme, after the preferences
  // changed it).
  void SetSurfaceColors(const ColorScheme& scheme);
  const ShortRect& PendingInvalid() const { return pending_; }
  // How many times the buffer was painted, and the last area painted.
  int32_t RepaintCount() const { return repaintCount_; }
  const ShortRect& LastRepaint() const { return lastRepaint_; }

  // --- split repaints ---
  // While the same objects change from one repaint to the next (a drag, a
  // motion), the still objects are kept in bands and each repaint paints
  // only the changing ones (engine/paint/paint_split.h). Split repaints start
  // when at least this many objects stay still; negative: never.
  void SetSplitPaintThreshold(int32_t stillObjects) { splitThreshold_ = stillObjects; }
  bool SplitPaintActive() const { return bands_.Valid(); }
  // Makes the still bands of a drag of the sketch, from every object it
  // may move, at the press that arms it (or when it begins), so that its
  // first frame paints through them as the later ones do. Called after
  // pointer input.
  void PrepareDragBands();
  // Makes the still bands of the drag that a press where the pointer rests
  // would begin (kHoverBandsDelayMs after the last move, button up); true
  // when bands for it are ready.
  bool PrepareHoverBands();
  const BandCache& Bands() const { return bands_; }
  // Repaints done through the bands.
  int32_t SplitRepaintCount() const { return splitRepaintCount_; }
  // Bands made, wherever they were made.
  int32_t BandBuildCount() const { return bandBuildCount_; }
  // How many objects the last repaint that changed any found changed.
  int32_t LastChangedCount() const { return static_cast<int32_t>(lastChanged_.size()); }
  // Drops the bands and repaints plainly what was painted through them.
  void SettleSplitPaint();

  // --- paints in pieces ---
  bool PaintInProgress() const { return !progress_.done; }
  // Paints the rest of a paint in pieces now.
  void FinishPaintNow();
  // Paints in pieces from this many objects on (tests lower it).
  void SetPiecewiseThreshold(int32_t objects) { piecewiseObjects_ = objects; }

  // --- threaded repaints ---
  // Repaints of sketches of at least threshold objects are recorded and
  // played in bands, fixed rows of the buffer, on up to threads threads
  // (this one included); with one thread the bands are played one after
  // another here, which paints the same picture. Fewer than two bands
  // paint straight.
  void SetPaintBands(int32_t bands, int32_t threads);
  void SetThreadedPaintThreshold(int32_t objects) { threadedObjects_ = objects; }
  // Repaints played in bands.
  int32_t BandedRepaintCount() const { return bandedRepaintCount_; }

  // Where the repaints' time went (wall clock), summed since the last
  // reset, so that a slow frame can be told apart.
  struct RepaintTimes {
    int64_t recordNs = 0;    // drawing code run into a recording
    int64_t replayNs = 0;    // recordings played in bands
    int64_t straightNs = 0;  // repaints painted straight onto the buffer
    int64_t windowNs = 0;    // the buffer copied onto the window
  };
  const RepaintTimes& Times() const { return times_; }
  void ResetTimes() { times_ = RepaintTimes{}; }

  // --- scrolling ---
  void UpdateScrollAndOrigin();
  // Scrolls to the origin stored for the sketch; smooth moves the pixels
  // and repaints the exposed strips only.
  void ScrollSketch(bool smooth);
  // Stores the client area as the sketch's visible rectangle when this is
  // the primary view; false otherwise.
  bool UpdateSketchVisibleRect();
  // A wheel turn in notches of 120 (positive: away from the user, or to
  // the right for the horizontal wheel).
  void ScrollByWheel(int32_t delta, bool horizontal);
  // Moves the buffer's pixels by (dx, dy); the caller repaints what opened.
  void ScrollBufferPixels(int32_t dx, int32_t dy);

  // --- printing ---
  OutputRecord& PrintSettings() { return printSettings_; }

  // --- input ---
  void PressPointer(int32_t flags, ScreenPoint point);
  void ForwardPointerMove(Qt::KeyboardModifiers modifiers, QPoint client);
  void ReleasePointer(int32_t flags, ScreenPoint point);
  void UpdateCursor();
  int32_t ReleaseCount() const { return releaseCount_; }
  // The last pointer or pen sample in sketch pixels, with its pressure.
  bool LastInkSample(InkPoint* point) const;
  // Whiteboard contacts: the primary one drives the pointer.
  PointD ClientToSketch(PointD client) override;
  void SendPointer(int32_t event, int32_t flags, PointD client) override;
  Sketch* ContactSketch() override { return sketch_; }
  bool AltScrolling() const { return altScrolling_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Releases keep the held arrow keys that a running nudge reads.
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // An in-place text edit takes input-method text.
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* event) override;
  // Tab selects the next object on the sketch rather than moving the focus.
  bool focusNextPrevChild(bool next) override;
  void changeEvent(QEvent* event) override;
  // Touch points are whiteboard contacts: the first acts as the pointer,
  // the others drag the objects under them (touch contacts). Pen packets
  // go to the marker ink with their pressure; the pen's mouse events
  // follow as usual.
  bool viewportEvent(QEvent* event) override;

 private:
  // Hands a pointer event to an open in-place text edit; true when taken.
  bool TextInputTakes(QMouseEvent& event, ScreenPoint point, PointerEventKind kind);
  void ApplyViewScale();
  void RefreshColours();
  void BlitBuffer(QPainter* painter, const QRect& rect);
  // Extends a bar's range to hold a position and sets it without the
  // scroll reaction.
  void SetBarSilently(Qt::Orientation orientation, int32_t value);
  bool IsDisplayedSketch() const;
  // The parts of RedrawRegion (sketch_view_paint.cpp); the view's sketch is
  // current.
  void PaintPlain(const ShortRect& rect, const ShortRect& device);
  bool PaintThroughBands(const ShortRect& rect, const ShortRect& device);
  // What the bands are painted for now.
  BandCache::Key BandKey() const;
  // Marks the split's live objects and paints the bands over the client
  // area; false when no split pays.
  bool BuildBands(const std::vector<ObjRef>& live, const std::vector<ObjRef>* alsoLive);
  // Whether the bands serve now and hold every one of the objects live.
  bool BandsHoldLive(const std::vector<ObjRef>& live) const;
  bool StartPieces(const ShortRect& rect);
  void PaintPieces();
  // One piece of a paint in pieces, recorded and played in bands when
  // threaded repaints pay; true when it was the last.
  bool PaintPiece(const ShortRect& rect, const ShortRect& device);
  void DropBands();
  // Keeps band pictures ready at an idle moment (kReadyBandPictures).
  void ReadyBandPictures();
  // Keeps the record of what was painted when the sketch is large enough
  // for split repaints.
  bool SplitPaintWanted() const;
  void RememberPaintedState();
  void SetLineClipFor(const ShortRect& rect);
  // Runs the paint (a BeginPaint ... EndPaint of the context) through a
  // recording played in bands when the repaint is large enough to gain
  // from it, else straight.
  void PaintMaybeBanded(const std::function<void()>& paint);
  // Whether repaints now go through a recording played in bands.
  bool ThreadedPaintWanted() const;
  // The recording, sized to the buffer, and the pool that plays it.
  PaintRecording* Recording();
  QThreadPool* PaintPool();

  ViewPorts ports_;
  Workspace& workspace_;
  PointerInput& pointer_;
  Sketch* sketch_;
  RenderContext context_;
  std::optional<ColorScheme> surfaceColors_;
  QImage measureImage_;
  std::unique_ptr<DeviceContext> measureDc_;
  QImage buffer_;
  std::unique_ptr<DeviceContext> bufferDc_;
  std::array<LayerBuffer, kOverlaySlots> layers_;
  bool initialUpdateDone_ = false;
  // Set from the view's set-up to its first repaint: its size is seldom the
  // one it will show at before then, so its buffer waits.
  bool holdBuffer_ = false;
  OutputRecord printSettings_;
  bool insidePaint_ = false;
  bool flushing_ = false;
  // Painting what a press changed before the drag's bands are made: no
  // bands of its own.
  bool preparingDragBands_ = false;
  // The running drag's order list, once its bands have been tried.
  const MarkedObject* bandsTriedFor_ = nullptr;
  bool silentScroll_ = false;
  ViewGeometry geometry_;
  ShortRect pending_;
  int64_t pressTime_ = 0;
  ScreenPoint pressPoint_;
  QPointF pointerSample_;
  float pointerPressure_ = 0.5f;
  bool altScrolling_ = false;
  bool hasPointerSample_ = false;
  // A tablet pen is down: its packets, not the mouse moves, carry the ink.
  bool penDown_ = false;
  int32_t releaseCount_ = 0;
  int32_t repaintCount_ = 0;
  ShortRect lastRepaint_;

  // Split repaints.
  BandCache bands_;
  PaintSnapshot painted_;
  std::vector<ObjRef> lastChanged_;
  int64_t lastChangeMs_ = 0;
  int32_t splitThreshold_ = kSplitPaintStillObjects;
  int32_t splitRepaintCount_ = 0;
  int32_t bandBuildCount_ = 0;
  ShortRect splitPainted_;
  QTimer settleTimer_;
  QTimer bandPictureTimer_;
  QTimer hoverBandsTimer_;

  // Paints in pieces, while the buffer holds no whole picture yet.
  bool bufferBlank_ = true;
  PaintProgress progress_;
  int32_t pieceRestarts_ = 0;
  int32_t piecewiseObjects_ = kPiecewiseObjects;
  QTimer pieceTimer_;
  // How long a piece played in bands runs the drawing code, in
  // milliseconds (its bands take the rest of the piece's time).
  double pieceRecordMs_ = kMinPieceRecordMs;

  // Threaded repaints.
  int32_t paintBands_ = kPaintBands;
  int32_t paintThreads_ = 1;
  int32_t threadedObjects_ = kThreadedPaintObjects;
  int32_t bandedRepaintCount_ = 0;
  // The object count at which a recording last held calls that cannot be
  // played on other threads (text): such sketches paint straight.
  int64_t unplayableAt_ = -1;
  std::unique_ptr<PaintRecording> recording_;
  std::unique_ptr<QThreadPool> paintPool_;
  RepaintTimes times_;
};

}  // namespace vel
