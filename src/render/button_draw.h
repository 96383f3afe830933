#pragma once
// The draw slots of action buttons (ObjectClass::ActionButton): a raised or pressed
// bevelled face with a coloured strip at its left, the label on the face,
// and the emphasized or selected frame around it. The button class reads
// its own data and the labels module draws the label; both reach the
// drawing through the hooks below.
#include <cstdint>

#include "render/colors.h"

namespace vel {

struct DrawContext;
struct GObj;
class RenderContext;
struct Sketch;

// What the button class answers for its drawing (a service the action
// buttons install); the defaults draw an unpressed face without a label.
class ButtonPainter {
 public:
  virtual ~ButtonPainter() = default;
  // 1 or more while the button's action is on.
  virtual int32_t PressedCount(const GObj* /*obj*/) { return 0; }
  // Draws the object's label with the left end of its top at (x, y) in
  // the colour, blended by the alpha. The context is in the device form.
  virtual void DrawLabel(RenderContext* /*context*/, GObj* /*obj*/, int32_t /*x*/, int32_t /*y*/,
                         ColorRef /*colour*/, float /*alpha*/) {}
  // Lays out the face of a button that has none yet (a copy, a button
  // read from a file) around its caption, before the face is drawn; the
  // sketch is the one being drawn (null: none to redraw in).
  virtual void LayOut(Sketch* /*sketch*/, GObj* /*obj*/) {}
};

struct ButtonDrawing {
  // At fade level 15 while provisional.
  static void Draw(DrawContext* dc, GObj* obj);
  // The body in its selected look (display flag bit 6).
  static void DrawSelection(DrawContext* dc, GObj* obj);
  static void DrawBody(DrawContext* dc, GObj* obj);
};

}  // namespace vel
