#pragma once
// The vector form of a drawing surface: antialiased drawing in world
// coordinates with a world transform, its own clip and a save stack. It
// paints through the painter of the device context it was made over, so
// both forms land on the same pixels. Failures are kept in lastStatus;
// nothing is thrown and a failed call draws nothing.
#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/device_context.h"

namespace vel {

enum GpStatus : int32_t {
  kGpOk = 0,
  kGpGenericError = 1,
  kGpInvalidParameter = 2,
  kGpOutOfMemory = 3,
  kGpWrongState = 8,
};

class Graphics {
 public:
  // Over an existing device context (not owned).
  explicit Graphics(DeviceContext* dc);
  // Over an image, with a device context of its own; null when the image
  // cannot be painted.
  static std::unique_ptr<Graphics> FromImage(QImage* image);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  int32_t lastStatus = kGpOk;

  // The device context this graphics lends for device drawing.
  DeviceContext* GetDC();
  void ReleaseDC(DeviceContext* dc);
  bool DcLent() const { return lent_; }

  void SetPageUnitPixel() {}
  void SetSmoothing(bool highQuality) { smoothing_ = highQuality; }
  bool Smoothing() const { return smoothing_; }
  // Source copy: drawing replaces the pixels it covers instead of blending.
  void SetCompositingCopy(bool copy) { compositingCopy_ = copy; }
  bool CompositingCopy() const { return compositingCopy_; }

  const QTransform& Transform() const { return world_; }
  void SetTransform(const QTransform& t) { world_ = t; }
  void ResetTransform() { world_ = QTransform(); }
  // Prepended: the new step applies to points before the existing transform.
  void ScaleTransform(double sx, double sy);
  void TranslateTransform(double dx, double dy);

  // Clip in world coordinates, kept in device space.
  void SetClipRect(const QRectF& rect);
  void ResetClip();
  // Takes the path (world coordinates) out of the clip; without a clip,
  // everything else stays drawable.
  void ExcludeClipPath(const QPainterPath& path);
  bool HasClip() const { return hasClip_; }

  uint32_t Save();
  void Restore(uint32_t token);

  void Clear(const QColor& colour);
  void DrawLine(const QPen& pen, QPointF a, QPointF b);
  void DrawLines(const QPen& pen, const QPointF* points, int32_t count);
  void DrawPolygon(const QPen& pen, const QPointF* points, int32_t count);
  void FillPolygon(const QBrush& brush, const QPointF* points, int32_t count);
  void DrawRectangle(const QPen& pen, const QRectF& rect);
  void FillRectangle(const QBrush& brush, const QRectF& rect);
  void DrawEllipse(const QPen& pen, const QRectF& rect);
  void FillEllipse(const QBrush& brush, const QRectF& rect);
  // Angles in degrees, clockwise on the screen (y down), as the shape
  // routines hand them over.
  void DrawArc(const QPen& pen, const QRectF& rect, double startDeg, double sweepDeg);
  void DrawPie(const QPen& pen, const QRectF& rect, double startDeg, double sweepDeg);
  void FillPie(const QBrush& brush, const QRectF& rect, double startDeg, double sweepDeg);
  void DrawPath(const QPen& pen, const QPainterPath& path);
  void FillPath(const QBrush& brush, const QPainterPath& path);
  // Draws the source part of the image into the destination rectangle,
  // pixel-aligned when neither is scaled, its alpha multiplied by the
  // opacity (0..1).
  void DrawImage(const QImage& image, const QRectF& dest, const QRectF& source,
                 double opacity = 1.0);
  // Copies the image unscaled with its top-left corner at a whole logical
  // point (without the half-pixel offset of the vector form), its alpha
  // multiplied by the opacity (0..1).
  void DrawImageAt(const QImage& image, QPoint topLeft, double opacity = 1.0);

  // A path of an arc in the same angle convention, for callers that add
  // arcs to their own paths.
  static void AddArc(QPainterPath* path, const QRectF& rect, double startDeg, double sweepDeg,
                     bool moveFirst);

 private:
  struct SavedState {
    uint32_t token;
    QTransform world;
    bool smoothing;
    bool compositingCopy;
    bool hasClip;
    QPainterPath clip;
  };

  QPainter* Prepared(bool vectorOffset);
  // Prepared, or null with the invalid-parameter status for bad arguments.
  QPainter* PreparedIfValid(bool valid, bool vectorOffset);

  DeviceContext* dc_;
  std::unique_ptr<DeviceContext> ownDc_;
  bool lent_ = false;
  bool smoothing_ = true;
  bool compositingCopy_ = false;
  QTransform world_;
  bool hasClip_ = false;
  QPainterPath clip_;
  // Changes with every change of the clip, so that the device context sets
  // an unchanged clip only once.
  uint64_t clipKey_ = 0;
  std::vector<SavedState> saved_;
  uint32_t nextToken_ = 1;
};

}  // namespace vel
