#pragma once
// The pen shared by the primitive drawing routines: colour, opacity, width
// and dash kind (2 = solid), and the context they draw into. Text drawing
// sets it so that marks drawn with a text follow its colour; grids and axes
// draw through it.
#include <cstdint>

#include "render/colors.h"
#include "render/shape_primitives.h"

namespace vel {

class RenderContext;

struct PrimitivePen {
  ColorRef colour = 0;
  float opacity = 1.0f;
  float width = 1.0f;
  int32_t dashKind = 2;
};

PrimitivePen& CurrentPrimitivePen();

// The context the primitives draw into (null: they draw nothing).
void SetPrimitiveContext(RenderContext* context);
RenderContext* PrimitiveContext();
void SetPrimitiveColor(ColorRef colour, double opacity);
void SetPrimitiveStroke(int32_t dashKind, double width);
// Solid, 1 pixel; while output is scaled for a copy (not a print), the
// width grows with the scale so that text marks keep their weight.
void SelectTextLinePenWidth();
// Solid, with the pen width of the next thinner line-width code (codes 0
// and 1 keep their own); answers the code whose width it took. Ticks are
// drawn thinner than their axis.
int32_t SelectThinnerPen(int32_t lineWidth);

// A snapshot of the context and the pen, for nested drawing that changes
// them.
struct PrimitivePenState {
  RenderContext* context = nullptr;
  PrimitivePen pen;

  static PrimitivePenState Save();
  static void Restore(const PrimitivePenState& state);
};

// Drawing with the current pen; each enters the vector form and restores
// the form it found.
void DrawCurrentLine(double x1, double y1, double x2, double y2);
void DrawCurrentEllipse(double left, double top, double right, double bottom);
void FillCurrentEllipse(double left, double top, double right, double bottom);
void FillCurrentRect(double left, double top, double right, double bottom);
void DrawCurrentPolygon(const PointD* points, int32_t count);
// A closed box through exactly five points.
void DrawCurrentPolyline5(const PointD* points);

}  // namespace vel
