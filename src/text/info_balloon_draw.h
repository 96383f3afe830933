#pragma once
// Drawing an information balloon: shadow, fill and outline in the vector
// form of the drawing context, then the text.
#include <QImage>
#include <QPainterPath>
#include <cstdint>

#include "engine/base/short_rect.h"
#include "render/text_draw_state.h"
#include "text/text_node.h"

namespace vel {

class RenderContext;

// The outline of a balloon as a path.
QPainterPath BalloonPath(const ShortRect& box, int32_t placement, bool withTail, bool tailShown);

// The soft shadow for a path's bounds: alpha/4 black inside, fading to the
// rim colour over the outer 6 pixels across and 4 down (half on each
// side). The picture covers the bounds rounded out to whole pixels.
QImage BalloonShadowImage(const QRectF& bounds, int32_t alpha);

// Draws the balloon in the box (already at its place on the surface), its
// colours faded by the state's opacity, then the text with the state's pen.
// The context's drawing mode is restored afterwards. Without a vector form
// only the text is drawn.
void DrawBalloon(const ShortRect& box, int32_t placement, RenderContext* context, TextNode* text,
                 TextDrawState* state, bool withTail, bool tailShown);

}  // namespace vel
