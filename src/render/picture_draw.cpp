/*
 * Draws a picture object from a PictureView that the installed hooks fill in. Draw paints the
 * image, or a crossed placeholder if the image cannot be drawn, and then the outline of an
 * emphasized object; DrawSelection paints only the outline and the corner handles. The placeholder
 * and the outline switch the context to vector mode and restore the former mode on leaving.
 * Running out of memory ends the drawing quietly.
 */
#include "render/picture_draw.h"

#include <QBrush>
#include <QPen>
#include <QPointF>
#include <new>

#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "render/class_drawing.h"
#include "render/draw_rules.h"
#include "render/graphics.h"
#include "render/object_drawing.h"
#include "render/render_context.h"
#include "render/render_ports.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

PicturePainter& PictureHooks() {
  return TheRenderPorts().Pictures();
}

constexpr double kOutlineWidth = 3.5;
constexpr double kEmphasizedOutlineWidth = 5.5;
constexpr ColorRef kPlaceholderRed = Rgb(255, 0, 0);
// Pictures on a point: the upper-left corner on it, or centred on it.

int PictureAlphaByte(double factor) {
  // Written as a negation so that a NaN also gives 0. Values between 0 and 1 are truncated: 0.5
  // gives 127.
  if (!(factor > 0)) return 0;
  if (factor >= 1) return 255;
  return static_cast<int>(factor * 255);
}

uint32_t Argb(ColorRef colour, int alpha) {
  // The mask drops the alpha that MakeArgbColor supplies, so the top byte is exactly the one
  // passed in.
  return static_cast<uint32_t>(alpha) << 24 | (MakeArgbColor(colour, 1.0) & 0xFFFFFFu);
}

// Puts the drawing form found back when the routine ends.
struct FormBack {
  RenderContext* context;
  int32_t previous;
  ~FormBack() { context->SetDrawingMode(previous); }
};

// Corner handles of the selected look: all four for free pictures and
// pictures centred on a point, the free corner of a picture hanging from a
// point, none for the others.
int32_t HandleCorners(ConstraintRow row, int32_t* corners) {
  if (row == ConstraintRow::Free || row == ConstraintRow::PictureAtPoint) {
    for (int32_t i = 0; i < 4; ++i) corners[i] = i;
    return 4;
  }
  if (row == ConstraintRow::PictureHanging) {
    corners[0] = 2;
    return 1;
  }
  return 0;
}

bool ReadView(const GObj* obj, PictureView* view) {
  return PictureHooks().ReadPicture(obj, view);
}

}  // namespace

void PictureDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr) return;
  PictureView view;
  if (!ReadView(obj, &view)) return;
  const PictureImage* image = nullptr;
  // Without a valid id the image stays null, which leads to the placeholder instead of ending the
  // drawing.
  if (view.imageId > 0) image = PictureHooks().StoreImage(view.imageId);
  try {
    DrawImageOrPlaceholder(obj, context, view, image);
    // With selection false, OutlineColor grants an outline to emphasized objects only, so plain
    // pictures get none here.
    DrawOutline(context, obj, view, false);
  } catch (const std::bad_alloc&) {
  }
}

void PictureDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr) return;
  PictureView view;
  if (!ReadView(obj, &view)) return;
  try {
    DrawOutline(context, obj, view, true);
  } catch (const std::bad_alloc&) {
  }
}

void PictureDrawing::DrawImageOrPlaceholder(GObj* obj, RenderContext* context,
                                            const PictureView& view, const PictureImage* image) {
  if (context == nullptr || obj == nullptr) return;
  // The placeholder uses the display alpha alone, while the image is drawn with ObjectAlphaFactor,
  // which also takes in the object's own opacity. A missing picture thus stays visible even if its
  // opacity is set very low.
  const double a = DisplayAlphaFactor(obj->genus, obj->displayFlags);
  if (image != nullptr &&
      PictureHooks().DrawImage(context, view.placement, ObjectAlphaFactor(obj), image)) {
    return;
  }
  // A missing or unreadable image: a translucent quadrilateral crossed in red.
  FormBack back{context, context->SetDrawingMode(kModeVector)};
  // The mode switch may not take effect, so both the mode and the graphics are tested. FormBack
  // restores the former mode on this early return too.
  if (context->mode != kModeVector || context->CurrentGraphics() == nullptr) return;
  const QBrush fill(ArgbToQColor(Argb(context->background, PictureAlphaByte(a * 0.5))));
  QPen pen;
  CreateStylePen(Argb(kPlaceholderRed, PictureAlphaByte(a)), &pen, 2, 1.0);
  FillPolygonD(view.corners, 4, context, fill);
  DrawPolygonD(view.corners, 4, context, pen);
  Graphics* g = context->CurrentGraphics();
  const PointD* c = view.corners;
  g->DrawLine(pen, QPointF(c[0].x, c[0].y), QPointF(c[2].x, c[2].y));
  g->DrawLine(pen, QPointF(c[1].x, c[1].y), QPointF(c[3].x, c[3].y));
}

// Emphasis takes precedence over selection, so an object that is both gets markColour. The result
// pointer may be null when the caller only needs to know whether an outline is due.
bool PictureDrawing::OutlineColor(const GObj* obj, const RenderContext* context, bool selection,
                                  uint32_t* argb) {
  if (obj == nullptr || context == nullptr) return false;
  const bool emphasized = (obj->displayFlags & kDisplayEmphasized) != 0;
  ColorRef colour = 0;
  if (emphasized) {
    colour = context->markColour;
  } else if (selection) {
    colour = context->highlight;
  } else {
    return false;
  }
  if (argb != nullptr) {
    *argb = Argb(colour, PictureAlphaByte(DisplayAlphaFactor(obj->genus, obj->displayFlags)));
  }
  return true;
}

void PictureDrawing::DrawOutline(RenderContext* context, GObj* obj, const PictureView& view,
                                 bool selection) {
  uint32_t argb = 0;
  if (!OutlineColor(obj, context, selection, &argb)) return;
  FormBack back{context, context->SetDrawingMode(kModeVector)};
  Graphics* g = context->CurrentGraphics();
  if (context->mode != kModeVector || g == nullptr) return;
  const bool emphasized = (obj->displayFlags & kDisplayEmphasized) != 0;
  const double w = emphasized ? kEmphasizedOutlineWidth : kOutlineWidth;
  QPen pen;
  CreateStylePen(argb, &pen, 2, w);
  DrawPolygonD(view.corners, 4, context, pen);
  // Handles need the selection pass, an object that is really selected and one that can be
  // dragged; otherwise the outline drawn above is all there is.
  if (!selection || !IsSelected(obj) || obj->draggable == 0) return;
  int32_t corners[4] = {0, 0, 0, 0};
  const int32_t n = HandleCorners(RowOf(*obj), corners);
  const QBrush face(ToQColor(context->background, 255));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = corners[i];
    // The handle under the pointer grows: with w = 3.5 it measures 10.75 instead of 7, and with
    // the emphasized 5.5 it measures 11.75 instead of 11. The hover value 4 matches no corner, so
    // nothing grows.
    const double diameter = k == view.hoverHandle ? w / 2 + 9 : 2 * w;
    const QRectF box(view.corners[k].x - diameter / 2, view.corners[k].y - diameter / 2, diameter,
                     diameter);
    // The disc is filled before its ring is drawn, so that it covers the outline running through
    // the corner.
    g->FillEllipse(face, box);
    g->DrawEllipse(pen, box);
  }
}

}  // namespace vel
