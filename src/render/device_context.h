#pragma once
// A plain device context over a Qt paint device: pixel-aligned drawing
// without antialiasing, with selected pen, brush and font, text colour,
// background mode, raster operation, clip region and a save stack, as the
// text and mark routines expect of a device context.
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/geometry_types.h"
#include "render/colors.h"
#include "render/paint_resource.h"

namespace vel {

inline constexpr int32_t kBkTransparent = 1;
inline constexpr int32_t kBkOpaque = 2;
inline constexpr int32_t kRop2Not = 6;
inline constexpr int32_t kRop2CopyPen = 13;

inline constexpr uint32_t kDtSingleLine = 0x20;
inline constexpr uint32_t kDtNoClip = 0x100;
inline constexpr uint32_t kDtCalcRect = 0x400;
inline constexpr uint32_t kDtNoPrefix = 0x800;

struct TextMetricsInfo {
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t internalLeading = 0;
  bool symbolCharset = false;
};

// How the painter is to be set up for the next drawing call. The device
// context applies only what differs from the set-up in force, so that a
// pass of many drawing calls sets the painter's state once.
struct PainterSetup {
  QTransform transform;
  bool antialias = false;
  // SmoothPixmapTransform is left as it is unless setsSmoothPixmap.
  bool setsSmoothPixmap = false;
  bool smoothPixmap = false;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  // A clip path in the space before the device origin, intersected with the
  // device clip; clipPathKey changes whenever the path does.
  const QPainterPath* clipPath = nullptr;
  uint64_t clipPathKey = 0;
};

class DeviceContext {
 public:
  // Paints on the device with a painter of its own, begun on first use.
  explicit DeviceContext(QPaintDevice* device);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  QPaintDevice* Device() const { return device_; }
  // Paints on another device of the same size until redirected back with
  // null; the painter in use is ended either way. The device context keeps
  // its own state, so both devices see the same drawing.
  void Redirect(QPaintDevice* device);
  // The painter, begun when needed; null when the device cannot be painted.
  // Its state is the caller's to change: the next prepared call sets it up
  // anew.
  QPainter* Painter();
  // Ends painting (flushes printers and pictures); a later draw begins anew.
  void Finish();
  int32_t DpiX() const;

  PaintResourceHandle SelectObject(const PaintResourceHandle& obj);
  const PaintResourceHandle& CurrentPen() const { return state_.pen; }
  const PaintResourceHandle& CurrentBrush() const { return state_.brush; }
  const PaintResourceHandle& CurrentFont() const { return state_.font; }
  ColorRef SetTextColor(ColorRef colour);
  ColorRef TextColor() const { return state_.textColor; }
  int32_t SetBkMode(int32_t mode);
  int32_t BkMode() const { return state_.bkMode; }
  ColorRef SetBkColor(ColorRef colour);
  int32_t SetROP2(int32_t rop);

  // The save stack: SaveDC answers the new depth; RestoreDC takes a depth
  // or, when negative, a count back from the newest.
  int32_t SaveDC();
  bool RestoreDC(int32_t index);
  int32_t SaveDepth() const { return static_cast<int32_t>(saved_.size()); }

  // Clip region in device pixels; null removes it.
  void SelectClipRect(const ShortRect* rect);
  void IntersectClipRect(const ShortRect& rect);
  bool HasClip() const { return state_.hasClip; }
  // Logical (x, y) lands on device pixel (0, 0); clip regions stay in
  // device pixels.
  void SetWindowOrg(int32_t x, int32_t y) { state_.origin = QPoint(x, y); }
  QPoint WindowOrg() const { return state_.origin; }
  const QRegion& ClipRegion() const { return state_.clip; }

  // Fills left..right-1, top..bottom-1.
  void FillRect(const ShortRect& rect, ColorRef colour);
  void PatBlt(int32_t x, int32_t y, int32_t width, int32_t height);
  // Outlined with the pen, filled with the brush, right and bottom excluded.
  void Rectangle(const ShortRect& rect);
  void MoveTo(int32_t x, int32_t y);
  // The end pixel is not drawn.
  void LineTo(int32_t x, int32_t y);
  void Polyline(const QPoint* points, int32_t count);
  void Polygon(const QPoint* points, int32_t count);
  // Elliptic arc in the box, counter-clockwise from the radial through the
  // start point to the radial through the end point.
  void Arc(const ShortRect& box, QPoint start, QPoint end);
  // Text with its cell's top-left corner at (x, y).
  void TextOut(int32_t x, int32_t y, const QString& text);
  // Single-line text into a rectangle; with kDtCalcRect only measures and
  // sets the rectangle's right and bottom. Answers the text height.
  int32_t DrawText(const QString& text, ShortRect* rect, uint32_t flags);

  bool GetTextExtent(const QString& text, int32_t* width, int32_t* height) const;
  // Characters that fit entirely into maxExtent and, per character, the
  // extent of the text up to and including it.
  bool GetTextExtentEx(const QString& text, int32_t maxExtent, int32_t* fit,
                       std::vector<int32_t>* extents) const;
  bool GetTextMetrics(TextMetricsInfo* out) const;

  // The comment records a metafile device would keep.
  void AddComment(const std::vector<uint8_t>& bytes);
  const std::vector<std::vector<uint8_t>>& Comments() const { return comments_; }

  // Prepares the painter for device drawing; null when there is none.
  QPainter* Prepared(bool withRop = true);
  // Sets the painter up as asked, changing only what differs from the
  // set-up in force; null when there is no painter.
  QPainter* Setup(const PainterSetup& setup);
  // The painter's clip was changed behind the device context's back.
  void ForgetAppliedClip() { applied_.clipValid = false; }
  // The transform from logical coordinates to device pixels.
  QTransform OriginTransform() const;

 private:
  // What was last applied to the painter.
  struct Applied {
    bool valid = false;
    bool clipValid = false;
    uint64_t clipGeneration = 0;
    uint64_t clipPathKey = 0;
    bool clipPath = false;
    QPoint clipOrigin;
    QTransform transform;
    bool antialias = false;
    bool smoothPixmapKnown = false;
    bool smoothPixmap = false;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  };

  QPainter* BeginPainter();

  struct State {
    PaintResourceHandle pen;
    PaintResourceHandle brush;
    PaintResourceHandle font;
    ColorRef textColor = 0;
    ColorRef bkColor = Rgb(255, 255, 255);
    int32_t bkMode = kBkOpaque;
    int32_t rop2 = kRop2CopyPen;
    bool hasClip = false;
    QRegion clip;
    QPoint current;
    QPoint origin;
  };

  QPaintDevice* device_;
  QPaintDevice* ownDevice_;
  std::unique_ptr<QPainter> painter_;
  bool beginFailed_ = false;
  State state_;
  // Counts changes of the clip region, so that an unchanged clip is not set
  // again.
  uint64_t clipGeneration_ = 1;
  Applied applied_;
  std::vector<State> saved_;
  std::vector<std::vector<uint8_t>> comments_;
};

}  // namespace vel
