#pragma once
// The draw slots of the box-like text classes: texts (ObjectClass::Caption),
// measurements (7) and calculations (11) share one pair. Their formatted
// text is drawn by the caption code of the text library, which registers
// its painter here; this file adds what surrounds it: the emphasized
// frame, the selection box with its tint and the resize square.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct DrawContext;
struct GObj;
class RenderContext;

struct TextBoxDrawing {
  // The plain look: the text at the object's alpha (half for a provisional
  // text) and, when emphasized, a 3-pixel mark-coloured frame two pixels
  // outside the box.
  static void Draw(DrawContext* dc, GObj* obj);
  static void DrawBody(DrawContext* dc, GObj* obj);
  // The selected look: a one-pixel ink frame around the box, the box tinted
  // with the highlight-on-background colour inside a background-coloured
  // line, the 5 × 5 resize square of free and hyperlink texts that can be
  // dragged, then the text in its selected look (display flag bit 6).
  static void DrawSelection(DrawContext* dc, GObj* obj);
};

}  // namespace vel
