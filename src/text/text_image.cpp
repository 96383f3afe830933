#include "text/text_image.h"

#include <algorithm>

#include "render/device_context.h"
#include "render/render_context.h"
#include "text/text_layout.h"

namespace vel {

TextImageExtent LayOutTextImage(TextNode* node, const TextStyle& style) {
  TextImageExtent extent;
  if (node == nullptr) return extent;
  TextDrawState state;
  state.style = style;
  MarkTextDirty(node);
  LayoutText(&state, node);
  extent.width = std::max(node->width + node->overhang, 0);
  extent.ascent = std::max(node->ascent, 0);
  extent.descent = std::max(node->descent, 0);
  return extent;
}

QImage RenderTextImage(TextNode* node, const TextStyle& style) {
  const TextImageExtent extent = LayOutTextImage(node, style);
  const int32_t height = extent.ascent + extent.descent;
  if (node == nullptr || extent.width <= 0 || height <= 0) return {};
  // The text library draws on a device of its own, here the image; it
  // lets the image go before the image is handed out.
  QImage image(extent.width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    DeviceContext dc(&image);
    RenderContext context;
    InitDrawContext(&context, &dc);
    TextDrawState state;
    state.context = &context;
    state.style = style;
    state.x = 0;
    state.baseline = static_cast<int16_t>(extent.ascent);
    DrawText(node, &state, nullptr);
    dc.Finish();
    FreeDrawContextSurface(&context);
  }
  return image;
}

}  // namespace vel
