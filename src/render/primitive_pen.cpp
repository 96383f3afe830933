/*
 * Keeps one process-wide pen and one target context, and draws lines, ellipses, rectangles and
 * polygons with them. Callers set the context and the pen first; a drawing call then builds a Qt
 * pen or brush from the current values, so a change affects only later calls. A scope object
 * switches the context to the vector form for the length of a call. Without a context or a
 * graphics surface the call draws nothing. Nested drawing can save the context and pen together
 * and put them back afterwards.
 */
#include "render/primitive_pen.h"

#include <QBrush>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "constructions/style_metrics.h"
#include "render/output_state.h"
#include "render/render_context.h"

namespace vel {
namespace {

RenderContext* g_context = nullptr;

// Built anew on each call from the shared pen, with the opacity folded into the ARGB colour;
// nothing is cached that a setter would have to invalidate.
QPen CurrentQPen() {
  const PrimitivePen& p = CurrentPrimitivePen();
  QPen pen;
  CreateStylePen(MakeArgbColor(p.colour, p.opacity), &pen, p.dashKind, p.width);
  return pen;
}

QBrush CurrentQBrush() {
  const PrimitivePen& p = CurrentPrimitivePen();
  return QBrush(ArgbToQColor(MakeArgbColor(p.colour, p.opacity)));
}

// The vector form for one primitive, the previous form put back after.
class VectorFormScope {
 public:
  // The context is copied from the global here, so the destructor restores the mode on the same
  // context that was switched, even if the global has changed meanwhile.
  VectorFormScope() : context_(g_context) {
    if (context_ != nullptr) previous_ = context_->SetDrawingMode(kModeVector);
  }
  ~VectorFormScope() {
    if (context_ != nullptr) context_->SetDrawingMode(previous_);
  }
  VectorFormScope(const VectorFormScope&) = delete;
  VectorFormScope& operator=(const VectorFormScope&) = delete;
  Graphics* graphics() const { return context_ ? context_->CurrentGraphics() : nullptr; }
  RenderContext* context() const { return context_; }

 private:
  RenderContext* context_;
  int32_t previous_ = kModeNoSurface;
};

}  // namespace

PrimitivePen& CurrentPrimitivePen() {
  static PrimitivePen pen;
  return pen;
}

void SetPrimitiveContext(RenderContext* context) {
  g_context = context;
}

RenderContext* PrimitiveContext() {
  return g_context;
}

void SetPrimitiveColor(ColorRef colour, double opacity) {
  PrimitivePen& pen = CurrentPrimitivePen();
  pen.colour = colour;
  pen.opacity = static_cast<float>(opacity);
}

void SetPrimitiveStroke(int32_t dashKind, double width) {
  PrimitivePen& pen = CurrentPrimitivePen();
  pen.dashKind = dashKind;
  pen.width = static_cast<float>(width);
}

void SelectTextLinePenWidth() {
  const OutputState& output = CurrentOutputState();
  double width = 1.0;
  // The width steps up by one for each three units of scale: scale 1 gives floor(1.33) = 1, scale
  // 3 gives 2 and scale 6 gives 3. A scale that is not finite leaves the width at 1.
  if (output.active != 0 && output.printing == 0 && std::isfinite(output.scale)) {
    width = std::floor(output.scale / 3 + 1);
  }
  SetPrimitiveStroke(2, width);
}

int32_t SelectThinnerPen(int32_t lineWidth) {
  // Out-of-range codes are clamped before the step down, so 7 counts as 3 and yields 2, while 2
  // yields 1. Codes 1 and 0 stay as they are.
  const int32_t given = std::clamp(lineWidth, 0, 3);
  const int32_t code = given > 1 ? given - 1 : given;
  SetPrimitiveStroke(2, LineMetrics(code).penWidth);
  return code;
}

PrimitivePenState PrimitivePenState::Save() {
  return PrimitivePenState{g_context, CurrentPrimitivePen()};
}

// Puts back the context pointer and the pen only; the saved context is not owned and must still
// exist if drawing continues.
void PrimitivePenState::Restore(const PrimitivePenState& state) {
  g_context = state.context;
  CurrentPrimitivePen() = state.pen;
}

void DrawCurrentLine(double x1, double y1, double x2, double y2) {
  VectorFormScope scope;
  if (scope.graphics() == nullptr) return;
  DrawClippedLine(scope.context(), QPointF(x1, y1), QPointF(x2, y2), CurrentQPen());
}

void DrawCurrentEllipse(double left, double top, double right, double bottom) {
  VectorFormScope scope;
  if (Graphics* g = scope.graphics()) {
    g->DrawEllipse(CurrentQPen(), RectFromEdges(left, top, right, bottom));
  }
}

void FillCurrentEllipse(double left, double top, double right, double bottom) {
  VectorFormScope scope;
  if (Graphics* g = scope.graphics()) {
    // Moves the box half a pixel up and left but keeps its size: edges 10 and 20 give a start of
    // 9.5 and a width of 10.
    g->FillEllipse(CurrentQBrush(), QRectF(left - 0.5, top - 0.5, right - left, bottom - top));
  }
}

void FillCurrentRect(double left, double top, double right, double bottom) {
  VectorFormScope scope;
  if (Graphics* g = scope.graphics()) {
    // Both edges shift by the same half pixel, so the width remains right - left and the fill
    // lines up with that of FillCurrentEllipse.
    const double l = left - 0.5;
    const double t = top - 0.5;
    g->FillRectangle(CurrentQBrush(), QRectF(l, t, (right - 0.5) - l, (bottom - 0.5) - t));
  }
}

void DrawCurrentPolygon(const PointD* points, int32_t count) {
  VectorFormScope scope;
  if (scope.graphics() == nullptr) return;
  DrawPolygonD(points, count, scope.context(), CurrentQPen());
}

// The count is fixed, so the array must hold at least five points; to close the box the caller
// repeats the first point as the fifth.
void DrawCurrentPolyline5(const PointD* points) {
  VectorFormScope scope;
  if (scope.graphics() == nullptr || points == nullptr) return;
  DrawPolylineD(points, 5, scope.context(), CurrentQPen());
}

}  // namespace vel
