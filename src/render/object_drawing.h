#pragma once
// The draw slots of the geometric classes (Draw, DrawSelection and the
// scaled output drawing), installed into the class table by
// InstallClassDrawing. All read the geometry the classes computed in sketch
// coordinates and draw in the vector form.
#include <QPointF>
#include <cstdint>

#include "engine/sketch/gobj.h"
#include "render/device_context.h"

namespace vel {

struct DrawContext;
struct OutputRecord;
class RenderContext;

struct PointDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
  static void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output);
};

struct StraightDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
  static void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output);
};

struct CircleDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
  static void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output);
};

struct ArcDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
  static void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output);
};

struct ArcInteriorDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
};

struct CircleInteriorDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
};

struct PolygonDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
  static void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output);
};

struct AngleMarkerDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
  static void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output);
};

struct TickMarkDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
  static void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output);
};

// Axes: line, ticks and labels; while traced, the plain line.
struct AxisDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
  static void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output);
};

// Coordinate systems: their grid, and the grid again as the selected look.
struct CoordSystemDrawing {
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawSelection(DrawContext* dc, GObj* obj);
  static void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output);
};

// The point where the half-line from start through direction leaves the
// rectangle; nothing is written when the two points coincide. True when
// the point lies in the rectangle, edges included, and ahead of the start.
bool RayExitPoint(QPointF start, QPointF direction, double slope, const ShortRect& rect,
                  QPointF* out);
// The visible ends of a straight object in the context's clip rectangle:
// lines and axes are cut at both ends, rays at their far end only.
void ClipStraightToView(const GObj* obj, const RenderContext* context, QPointF* farEnd,
                        QPointF* nearEnd);

// The render context behind an engine drawing context, or null.
RenderContext* AsRenderContext(DrawContext* dc);

}  // namespace vel
