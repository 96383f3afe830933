#pragma once
// A paint device that keeps what is painted on it as a list of painter
// calls, to be played back later onto an image, whole or one horizontal
// band at a time. A band plays back only the calls whose pixels can reach
// it, so bands of one recording can be played on several threads at once
// (band_replay.h): recording runs where the drawing code runs, playback
// touches nothing but the recording and the target image.
//
// Playback calls the painter with the arguments and state that the
// recorded calls had, so a recording played whole paints what painting
// straight would. Calls that cannot be played on another thread (text,
// which needs the font caches; pixmaps) make the recording unplayable: the
// caller then paints straight instead.
#include <QBrush>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

class PaintRecording : public QPaintDevice {
 public:
  // Records for a target of the size, depth and resolution of the model.
  explicit PaintRecording(const QPaintDevice& model);
  ~PaintRecording() override;
  PaintRecording(const PaintRecording&) = delete;
  PaintRecording& operator=(const PaintRecording&) = delete;

  // Forgets every call; the device must not be painted on meanwhile.
  void Clear();
  bool Playable() const { return playable_; }
  bool Empty() const { return ops_.empty(); }
  int32_t CallCount() const { return static_cast<int32_t>(ops_.size()); }

  // Plays the calls that can reach the rows top..top + height - 1 of the
  // target onto an image of those rows alone (its row 0 is the target's
  // row top), through a painter of its own.
  void PlayBand(QImage* band, int32_t top) const;

  // Plays one band's calls in runs, as they come: Play(from, to) plays
  // calls from..to - 1 that reach the band, after the calls played
  // before. Runs played on different threads one after another must be
  // ordered by the caller (a mutex will do). The recording must outlive
  // it; ends its painter when destroyed.
  class BandPlayer {
   public:
    BandPlayer(const PaintRecording& recording, QImage* band, int32_t top);
    ~BandPlayer();
    BandPlayer(const BandPlayer&) = delete;
    BandPlayer& operator=(const BandPlayer&) = delete;
    void Play(int32_t from, int32_t to);

   private:
    struct Run;
    std::unique_ptr<Run> run_;
  };

  // Told, on the recording thread, how many calls are recorded so far
  // (every so many calls; the calls before that count stay as they are),
  // and before and after the storage of the calls moves, during which
  // nothing may read the recording. Lets bands be played while the
  // recording goes on (band_replay.h).
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void Recorded(int32_t calls) = 0;
    virtual void BeforeMove() = 0;
    virtual void AfterMove() = 0;
  };
  // Null: none. The listener is told in steps of this many calls.
  void SetListener(Listener* listener) { listener_ = listener; }
  static constexpr int32_t kListenerStep = 512;

  // Plays unfilled circles, lines and two-point paths stroked with a wide
  // solid pen through the direct rasterisers (solid_strokes.h) instead of
  // the painter's stroker, several times faster; their edge pixels then
  // differ from painting straight by antialiasing levels. Off by default.
  void SetDirectStrokes(bool on) { directOn_ = on; }
  bool DirectStrokes() const { return directOn_; }

  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  friend class RecordingEngine;

  // The painter state a drawing call was made in.
  struct State {
    QPen pen;
    QBrush brush;
    QPointF brushOrigin;
    QBrush background;
    Qt::BGMode backgroundMode = Qt::TransparentMode;
    QTransform transform;
    QPainter::RenderHints hints;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    double opacity = 1;
  };
  // A change of the clip, made under a transform.
  struct Clip {
    enum class Kind : uint8_t { kOff, kOn, kRegion, kPath };
    Kind kind = Kind::kOff;
    Qt::ClipOperation operation = Qt::NoClip;
    QRegion region;
    QPainterPath path;
    QTransform transform;
  };
  enum class OpKind : uint8_t {
    kLines,
    kRects,
    kPoints,
    kPolygon,
    kEllipse,
    kPath,
    kImage,
    kClip,
  };
  struct Op {
    OpKind kind = OpKind::kLines;
    QPaintEngine::PolygonDrawMode polygonMode = QPaintEngine::OddEvenMode;
    Qt::ImageConversionFlags imageFlags;
    bool integer = false;  // made with whole coordinates
    int32_t state = 0;     // index into states_
    int32_t first = 0;     // index into points_ (lines, points, polygons) or rects_
    int32_t count = 0;     // points, or rectangles
    int32_t extra = -1;    // index into paths_, images_ or clips_
    QRectF rect;           // ellipse, image target
    QRectF source;         // image source
    // Device rows the call can paint: [rowTop, rowBottom).
    int32_t rowTop = 0;
    int32_t rowBottom = 0;
  };

  void Add(Op op, const QRectF& userBounds, bool stroked);
  void PushOp(const Op& op);
  int32_t AddPoints(const QPointF* points, int32_t count);
  // Room for more elements in the vector; the listener is told when the
  // elements must move.
  template <class Vector>
  void Room(Vector* v, size_t more);

  Listener* listener_ = nullptr;
  int32_t told_ = 0;  // calls the listener was told of

  std::unique_ptr<QPaintEngine> engine_;
  int32_t width_;
  int32_t height_;
  int32_t depth_;
  int32_t dpiX_;
  int32_t dpiY_;
  int32_t physicalDpiX_;
  int32_t physicalDpiY_;
  double devicePixelRatio_;
  bool playable_ = true;
  bool directOn_ = false;
  std::vector<State> states_;
  // What the direct rasterisers need of a state, worked out once as it is
  // recorded rather than again for each call in each band.
  struct DirectPen {
    uint8_t can = 0;      // what the rasterisers take (nothing: the rest is unset)
    bool square = false;  // square ends
    uint32_t colour = 0;  // premultiplied, at the state's opacity
    double halfWidth = 0;
    QPointF offset;  // the state's translation
  };
  std::vector<DirectPen> directPens_;  // per state
  std::vector<Op> ops_;
  std::vector<QPointF> points_;
  std::vector<QRectF> rects_;
  std::vector<QPainterPath> paths_;
  std::vector<QImage> images_;
  std::vector<Clip> clips_;
};

}  // namespace vel
