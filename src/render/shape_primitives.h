#pragma once
// The vector-form toolkit of the object draw routines: styled pens,
// conversions, clipped and decorated lines, ellipses, arcs, pies, chords,
// rounded rectangles, polygons and polylines. They draw on the current
// surface's graphics; the caller has put the context in the vector form.
#include <QBrush>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

class RenderContext;

// Pen kinds: 0 dotted (round dash caps), 1 dashed {6, 4}, others solid.
int32_t CreateStylePen(uint32_t argb, QPen* out, int32_t kind, double width);
QRectF RectFromEdges(double left, double top, double right, double bottom);
double RadiansToDegrees(double radians);
// (end − start) in degrees, brought into 0..360 when negative.
double SweepDegrees(double start, double end);
QPointF PointFFromDouble(const PointD& p);

// Nothing when the segment misses the context's clip rectangle.
void DrawClippedLine(RenderContext* context, QPointF p, QPointF q, const QPen& pen);
// The line with a V-shaped head of sides headSize at 30° at either end.
void DrawArrowLine(QPointF p1, QPointF p2, RenderContext* context, bool headAtP2, bool headAtP1,
                   double headSize, const QPen& pen);
// Two lines offset on either side of the clipped segment.
void DrawDoubleLine(RenderContext* context, QPointF p, QPointF q, double offset, const QPen& pen);

void DrawEllipseRect(RenderContext* context, double left, double top, double right, double bottom,
                     const QPen& pen);
void FillEllipseRect(RenderContext* context, double left, double top, double right, double bottom,
                     const QBrush& brush);
void DrawRectF(RenderContext* context, float left, float top, float right, float bottom,
               const QPen& pen);
void FillRectF(RenderContext* context, float left, float top, float right, float bottom,
               const QBrush& brush);
// Angles in radians.
void DrawArcRect(RenderContext* context, double left, double top, double right, double bottom,
                 double start, double end, const QPen& pen);
void DrawPieRect(RenderContext* context, double left, double top, double right, double bottom,
                 double start, double end, const QPen& pen);
void FillPieRect(RenderContext* context, double left, double top, double right, double bottom,
                 double start, double end, const QBrush& brush);
void DrawChordRect(RenderContext* context, double left, double top, double right, double bottom,
                   double start, double end, const QPen& pen);
void FillChordRect(RenderContext* context, double left, double top, double right, double bottom,
                   double start, double end, const QBrush& brush);
void DrawCircularArc(const QPen& pen, double radius, double start, double end, QPointF centre,
                     RenderContext* context);
void DrawCircularPie(const QPen& pen, double radius, double start, double end, QPointF centre,
                     RenderContext* context);
void FillCircularPie(const QBrush& brush, double radius, double start, double end, QPointF centre,
                     RenderContext* context);
// A plain rectangle when the corners would not fit (diameter 0, or twice
// the diameter reaching the width or the height).
void DrawRoundedRect(RenderContext* context, double left, double top, double right, double bottom,
                     double diameter, const QPen& pen, const QBrush* brush);

void DrawPolygonD(const PointD* points, int32_t count, RenderContext* context, const QPen& pen);
void DrawPolygonS(const ScreenPoint* points, int32_t count, RenderContext* context,
                  const QPen& pen);
void FillPolygonD(const PointD* points, int32_t count, RenderContext* context, const QBrush& brush);
void FillPolygonS(const ScreenPoint* points, int32_t count, RenderContext* context,
                  const QBrush& brush);
void FillQuad(const PointD* points, RenderContext* context, const QBrush& brush);
void DrawPolylineD(const PointD* points, int32_t count, RenderContext* context, const QPen& pen);

}  // namespace vel
