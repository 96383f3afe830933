/*
 * Draws a rounded outline just outside a text block, with a translucent fill in the marked mode,
 * and puts the context's drawing mode back afterwards.
 */
#include "render/text_box_frame.h"

#include <QBrush>
#include <QPen>

#include "render/colors.h"
#include "render/render_context.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

constexpr double kFrameCornerDiameter = 2.5;
// Out of 255, so about 30 percent: what lies under the fill still shows through.
constexpr int kMarkedFillAlpha = 76;

}  // namespace

void DrawTextSelectionFrame(const ShortRect& block, RenderContext* context, int32_t mode) {
  // Unknown modes leave before the drawing mode is changed, so there is nothing to put back.
  if (context == nullptr || (mode != kTextFrameMarked && mode != kTextFrameSelected)) return;
  const int32_t previous = context->SetDrawingMode(kModeVector);
  // The bottom edge is not widened like the other three: a block of (10, 20, 60, 40) is framed at
  // (9, 19, 61, 40).
  const double left = block.left - 1;
  const double top = block.top - 1;
  const double right = block.right + 1;
  const double bottom = block.bottom;
  if (mode == kTextFrameMarked) {
    QPen pen;
    CreateStylePen(MakeArgbColor(context->markColour, 1.0), &pen, 2, 1.0);
    const QBrush fill(ToQColor(context->markColour, kMarkedFillAlpha));
    DrawRoundedRect(context, left, top, right, bottom, kFrameCornerDiameter, pen, &fill);
  } else {
    QPen pen;
    CreateStylePen(MakeArgbColor(context->highlight, 1.0), &pen, 2, 1.0);
    DrawRoundedRect(context, left, top, right, bottom, kFrameCornerDiameter, pen, nullptr);
  }
  context->SetDrawingMode(previous);
}

}  // namespace vel
