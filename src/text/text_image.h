#pragma once
// A formatted text laid out in a style and drawn on a transparent image of
// its own size, for widgets that show texts outside a sketch (list rows,
// dialog cells).
#include <QImage>
#include <cstdint>

#include "engine/base/text_style.h"
#include "text/text_node.h"

namespace vel {

struct TextImageExtent {
  int32_t width = 0;  // advance plus overhang
  int32_t ascent = 0;
  int32_t descent = 0;
};

// Lays the text out in the style (from scratch) and gives its extent.
TextImageExtent LayOutTextImage(TextNode* node, const TextStyle& style);

// The text drawn with its baseline at its ascent; a null image when the
// text is missing or has no size.
QImage RenderTextImage(TextNode* node, const TextStyle& style);

}  // namespace vel
