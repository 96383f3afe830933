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

// Draws an object's formatted text inside its box (the object's position
// plus the text margins) at the opacity, skipping what lies outside the
// clip (device pixels). Draws nothing for an object without formatted
// text. The painter finds the context in the device form and may leave it
// in either form; the box drawing restores the form it found.
using CaptionPainter = void (*)(GObj* obj, RenderContext* context, float opacity,
                                const ShortRect& clip);
// Without an answer boxes are drawn without their texts.
struct CaptionPainterHook {
  CaptionPainter paint = nullptr;
};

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
