#pragma once
// The arc and right-angle marks of angle markers, with their fade and
// arrowheads.
#include <QPointF>
#include <cstdint>

#include "render/colors.h"
#include "render/shape_primitives.h"

namespace vel {

class RenderContext;

// Display flag bits the marks read.
inline constexpr uint8_t kMarkSelected = 0x01;
inline constexpr uint8_t kMarkProvisional = 0x04;
inline constexpr uint8_t kMarkFlashing = 0x08;
inline constexpr uint8_t kMarkTraceLook = 0x80;

// The flash fade level (0..20) of flashing objects.
int32_t FadeLevel();
void SetFadeLevel(int32_t level);

// (20 − c) / 20 with c the fade level of the flags: the current level when
// flashing, 10 when provisional, 5 in the trace look, else 0.
float MarkFadeFactor(uint8_t flags);

// Where an arc mark's arc runs and whether its head fits: the head spans
// 10 × s / radius radians and is dropped when that exceeds the sweep.
struct ArcMarkGeometry {
  bool head = false;
  double headAngle = 0;
  double arcStart = 0;
  double arcEnd = 0;
};
ArcMarkGeometry ComputeArcMarkGeometry(int32_t headDirection, double radius, double start,
                                       double end, double outputScale);

// Angles in radians; colour null draws in the context's highlight with a
// faint ink fill and a pie outline.
void DrawArcObject(RenderContext* context, QPointF centre, int32_t headDirection, double penWidth,
                   double opacity, const ColorRef* colour, uint8_t flags, double radius,
                   double start, double end);

struct RightAngleMarkParams {
  int32_t headDirection = 0;
  double penWidth = 1;
  double opacity = 1;
  ColorRef colour = 0;
  uint8_t flags = 0;
};
// Point 2 is the corner opposite the vertex, points 1 and 3 its neighbours.
void DrawRightAngleMark(const RightAngleMarkParams& params, const PointD* points,
                        RenderContext* context);

}  // namespace vel
