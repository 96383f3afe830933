/*
 * Paints action buttons in vector form, with a switch to device form for the label alone. Both
 * entry points set up temporary state, a fade level or the selected-look flag, and then share one
 * body. The body asks the installed button service to lay out the face and report its pressed
 * state, and then paints from back to front: fills, bevels, border, label, outer frame. Its
 * geometry derives from the object's screen rectangle and the current button metrics.
 */
#include "render/button_draw.h"

#include <QBrush>
#include <QPen>
#include <QPointF>
#include <new>

#include "engine/paint/button_metrics.h"
#include "engine/sketch/gobj.h"
#include "render/box_fade.h"
#include "render/class_drawing.h"
#include "render/draw_rules.h"
#include "render/graphics.h"
#include "render/object_drawing.h"
#include "render/render_context.h"
#include "render/render_ports.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

ButtonPainter& ButtonHooks() {
  return TheRenderPorts().Buttons();
}

constexpr ColorRef kFaceRaised = Rgb(192, 192, 192);
constexpr ColorRef kFacePressed = Rgb(128, 128, 128);

// The pen takes its opacity from the alpha argument alone: the alpha byte of the converted colour
// is masked off and replaced. Alpha must lie in 0..255 to fit that byte.
QPen SolidPen(ColorRef colour, int alpha, double width) {
  QPen pen;
  CreateStylePen(static_cast<uint32_t>(alpha) << 24 | (MakeArgbColor(colour, 1.0) & 0xFFFFFFu),
                 &pen, 2, width);
  return pen;
}

// The label's colour: the style's text colour (R below 1 is RGB(0, 0, 1)),
// faded while provisional or flashing.
ColorRef LabelColour(const GObj* obj, const RenderContext* context) {
  const TextStyle& s = obj->textStyle;
  ColorRef colour = Rgb(0, 0, 1);
  // Channels are stored one higher than their value, so 0 can mean unset: a stored (1, 129, 256)
  // gives RGB(0, 128, 255). Red alone decides; when it is unset, green and blue are ignored.
  if (s.red >= 1) {
    colour = Rgb(static_cast<uint32_t>(s.red - 1), static_cast<uint32_t>(s.green - 1),
                 static_cast<uint32_t>(s.blue - 1));
  }
  if ((obj->displayFlags & (kDisplayProvisional | kDisplayFlashing)) != 0) {
    FadeColor(context, &colour);
  }
  return colour;
}

void DrawLabel(RenderContext* context, GObj* obj, int32_t x, int32_t y) {
  ButtonPainter& hooks = ButtonHooks();
  const ColorRef colour = LabelColour(obj, context);
  HdcModeGuard mode(context);
  if (context->hdc != nullptr) context->hdc->SetTextColor(colour);
  hooks.DrawLabel(context, obj, x, y, colour, DisplayAlphaFactor(obj->genus, obj->displayFlags));
}

void Polyline3(Graphics* g, const QPen& pen, const QPointF (&points)[3]) {
  g->DrawLines(pen, points, 3);
}

}  // namespace

void ButtonDrawing::Draw(DrawContext* dc, GObj* obj) {
  // The check has to come before the fade scope, which reads the object's flags.
  if (obj == nullptr) return;
  ProvisionalFadeScope fade(obj);
  DrawBody(dc, obj);
}

void ButtonDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  if (obj == nullptr) return;
  DisplayFlagScope selectedLook(obj, kDisplaySelectedLook);
  DrawBody(dc, obj);
}

void ButtonDrawing::DrawBody(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr) return;
  // Declared ahead of the early returns and the try block, so that the mode found is put back on
  // all of them.
  struct ModeBack {
    RenderContext* context;
    int32_t previous;
    ~ModeBack() { context->SetDrawingMode(previous); }
  } modeBack{context, context->SetDrawingMode(kModeVector)};
  Graphics* g = context->CurrentGraphics();
  if (g == nullptr || context->mode != kModeVector) return;
  ButtonPainter& hooks = ButtonHooks();
  // Has to run before the screen rectangle is read below, since a button without a face gets one
  // here.
  hooks.LayOut(context->sketch, obj);
  try {
    const bool emphasized = (obj->displayFlags & kDisplayEmphasized) != 0;
    const ColorRef colour = emphasized ? context->markColour : obj->color;
    const double alpha = ObjectAlphaFactor(obj);
    // The fraction is cut, not rounded: 0.5 gives 127. Values outside 0..1 end at 0 or 255.
    const int a = alpha >= 1 ? 255 : (alpha > 0 ? static_cast<int>(alpha * 255) : 0);
    const int32_t count = hooks.PressedCount(obj);
    bool pressed = count >= 1;
    // The flag inverts the state instead of forcing it, so a button whose action is on looks
    // raised while the flag is set.
    if ((obj->displayFlags & kDisplayPressed) != 0) pressed = !pressed;

    const ButtonMetrics& m = CurrentButtonMetrics();
    const double l = obj->screenRect.left;
    const double t = obj->screenRect.top;
    const double r = obj->screenRect.right;
    const double b = obj->screenRect.bottom;
    const double bevel = m.bevel;
    // The strip's right edge and the face's left: with l = 10, strip = 6 and bevel = 2 it is 18,
    // and the face fill starts at 20.
    const double x1 = l + m.strip + m.bevel;

    // Face and strip.
    g->FillRectangle(QBrush(ToQColor(pressed ? kFacePressed : kFaceRaised, a)),
                     QRectF(x1 + bevel, t + bevel, r - (x1 + bevel), b - (t + bevel)));
    g->FillRectangle(QBrush(ToQColor(colour, a)), QRectF(l, t + bevel, x1 - l, b - (t + bevel)));

    // Bevels: the light edge above and left, the dark one below and right,
    // swapped while pressed; wide bevels move one pixel outward.
    const QPen dark = SolidPen(Rgb(0, 0, 0), a, m.shadow);
    const QPen light = SolidPen(Rgb(255, 255, 255), a, m.bevel);
    const QPen border = SolidPen(context->ink, a, m.bevel);
    QPointF upper[3] = {
        {x1 + bevel, b - bevel}, {x1 + bevel, t + 2 * bevel}, {r - bevel, t + 2 * bevel}};
    QPointF lower[3] = {{x1, b - bevel}, {r - bevel, b - bevel}, {r - bevel, t + bevel}};
    // With x1 = 18, r = 100, t = 0, b = 20 and bevel = 2, the raised upper line moves from (20,
    // 18), (20, 4), (98, 4) to (19, 18), (19, 3), (98, 3).
    if (!pressed) {
      if (m.bevel > 1) {
        upper[0].rx() -= 1;
        upper[1].rx() -= 1;
        upper[1].ry() -= 1;
        upper[2].ry() -= 1;
      }
      Polyline3(g, light, upper);
      Polyline3(g, dark, lower);
    } else {
      if (m.bevel > 1) {
        lower[0].ry() += 1;
        lower[1].ry() += 1;
        lower[1].rx() += 1;
        lower[2].rx() += 1;
      }
      Polyline3(g, dark, upper);
      Polyline3(g, light, lower);
    }

    // Border and the line between strip and face.
    g->DrawRectangle(border, QRectF(l, t + bevel, r - l, b - (t + bevel)));
    g->DrawLine(border, QPointF(x1, b), QPointF(x1, t + bevel));

    // Label on the face, one bevel further in while pressed.
    const int32_t push = pressed ? m.bevel : 0;
    // The label is placed from the screen rectangle's own top, while face and border start one
    // bevel lower.
    DrawLabel(context, obj, obj->screenRect.left + m.shadow + m.labelInsetX + m.strip + push,
              obj->screenRect.top + m.labelOffsetY + m.labelInsetY + push);

    // The emphasized frame, or else the frame of the selected look.
    if (context->mode != kModeVector) context->SetDrawingMode(kModeVector);
    // Fetched again, because the label was drawn in device form and the earlier pointer may not
    // serve after the mode changes.
    g = context->CurrentGraphics();
    if (g == nullptr) return;
    // Emphasis wins when both apply. The frame is opaque even around a faded button.
    if (emphasized || (obj->displayFlags & kDisplaySelectedLook) != 0) {
      const double d = emphasized ? 2 : 3;
      const QPen frame =
          emphasized ? SolidPen(context->markColour, 255, 3) : SolidPen(context->highlight, 255, 2);
      g->DrawRectangle(frame, QRectF(l - d, t + bevel - d, r - l + 2 * d, b - (t + bevel) + 2 * d));
    }
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace vel
