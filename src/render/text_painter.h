#pragma once
// Formatted texts in drawings (axes' tick labels, table cells, the texts of
// box-like objects) are drawn by the text library, which the drawing layer
// does not link: the program installs the text library's painter as this
// service. The defaults draw no text, so boxes, tables and axes are drawn
// without their texts.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/text_style.h"

namespace vel {

struct GObj;
struct TextNode;
class RenderContext;

class TextPainter {
 public:
  virtual ~TextPainter() = default;
  // Lays out the node with the style and draws it with its baseline's left
  // end at (x, baseline), the colour blended toward the background by the
  // opacity; parts missing the clip rectangle may be skipped.
  virtual void PaintTickLabel(RenderContext* /*context*/, TextNode* /*node*/,
                              const TextStyle& /*style*/, int32_t /*x*/, int32_t /*baseline*/,
                              float /*opacity*/, const ShortRect* /*clip*/) {}
  // A table cell's text, drawn as a tick label is.
  virtual void PaintTableCell(RenderContext* /*context*/, TextNode* /*node*/,
                              const TextStyle& /*style*/, int32_t /*x*/, int32_t /*baseline*/,
                              float /*opacity*/, const ShortRect* /*clip*/) {}
  // Draws an object's formatted text inside its box (the object's position
  // plus the text margins) at the opacity, skipping what lies outside the
  // clip (device pixels). Draws nothing for an object without formatted
  // text. The painter finds the context in the device form and may leave it
  // in either form; the box drawing restores the form it found.
  virtual void PaintCaption(GObj* /*obj*/, RenderContext* /*context*/, float /*opacity*/,
                            const ShortRect& /*clip*/) {}
};

}  // namespace vel
