#pragma once
// What every object draw routine shares: how an object's appearance and its
// transient display flags become colours, alphas and widths; the scope each
// routine opens around its drawing; the standard pens and the interior
// brushes; and point thinning for families of objects.
#include <QBrush>
#include <QPen>
#include <QPointF>
#include <cstdint>

#include "engine/sketch/gobj.h"
#include "render/colors.h"

namespace vel {

class RenderContext;

// The fade level (0..20) flashing objects draw with: the one a draw routine
// set (SetFadeLevel, angle_marks.h) or else the engine's flash ramp.
int32_t GetFadeLevel();

// Interiors (polygons, discs, sectors) are the genera below the compound
// ones that descend from the interior genus.
bool IsInteriorGenus(int32_t genus);
// Flashing (20 − fade) / 20, else provisional 1/2, else trace look 1/2
// (3/4 for interiors), else 1.
float DisplayAlphaFactor(int32_t genus, uint8_t flags);

// DisplayAlphaFactor × opacity, as a 32-bit real.
float ObjectAlphaFactor(const GObj* obj);
// 0xAARRGGBB colours of an object.
uint32_t ObjectFillArgb(const GObj* obj);
// The outline of an interior ignores the object's opacity.
uint32_t ObjectOutlineArgb(const GObj* obj);
// Emphasized: the mark colour, opaque; lines thinner than a pixel fade in
// proportion to their width.
uint32_t ObjectPenArgb(const GObj* obj, const RenderContext* context);
// Each channel moved toward the background by the fade level.
void FadeColor(const RenderContext* context, ColorRef* colour);

double ObjectPenWidth(const GObj* obj);
// 0 dots, 1 dashes, 2 solid; emphasized lines are solid.
int32_t ObjectDashKind(const GObj* obj);
// Distance of selection rings and parallels from the curve.
double SelectionOffset(const GObj* obj);

QPen MakeObjectPen(const RenderContext* context, const GObj* obj);
// Opaque, 3 pixels, in the mark colour: the emphasized outline of interiors.
QPen MakeMarkPen(const RenderContext* context);
QPen MakeInteriorOutlinePen(const GObj* obj);
// Opaque, in the highlight colour.
QPen MakeSelectionPen(const RenderContext* context, double width);

// Opened on entry of every object draw routine: the vector form, the
// object's width code and (emphasis applied) point style, and in the trace
// look hard edges (interiors replacing the pixels they cover). The form and
// graphics state found on entry come back when the scope ends.
class ObjectDrawScope {
 public:
  ObjectDrawScope(RenderContext* context, const GObj* obj);
  ~ObjectDrawScope();
  ObjectDrawScope(const ObjectDrawScope&) = delete;
  ObjectDrawScope& operator=(const ObjectDrawScope&) = delete;

  RenderContext* context = nullptr;
  int32_t previousMode = 0;
  int32_t widthCode = 0;
  int32_t pointStyle = 0;
  bool stateSaved = false;
  uint32_t savedState = 0;
};

void StrokeCircleAt(double radius, const QPen& pen, QPointF centre, const ObjectDrawScope& scope);
void FillCircleAt(double radius, const QBrush& brush, QPointF centre, const ObjectDrawScope& scope);

// The fill of interiors.
class AreaGObjBrush : public QBrush {
 public:
  explicit AreaGObjBrush(const GObj* obj);
};

// The hatch of selected interiors: diagonal cross in the highlight colour
// over transparency.
class AreaGObjSelectionBrush : public QBrush {
 public:
  static AreaGObjSelectionBrush Create(const RenderContext* context);

 private:
  explicit AreaGObjSelectionBrush(const QColor& colour);
};

// Anchors the hatch at the object's centre, so that it does not crawl as
// the object moves; thinned families keep the anchor of their first members.
void SetHatchOrigin(const ObjectDrawScope& scope, QPointF centre, QBrush* hatch);

// Point thinning: while a family of objects is drawn, only one member in
// every stride + 1 is drawn. The stride of a locus is its sample count / 16;
// other objects are not thinned.
void BeginPointThinning(RenderContext* context, const GObj* obj, int32_t sampleCount);
// Whether the next member is drawn; always true outside a thinning bracket.
bool TakePointTurn(RenderContext* context);
void EndPointThinning(RenderContext* context);

// Saves (save = 1) or restores (save = 0) the device state in the device
// form, leaving the context in the form it had.
void SaveOrRestoreContextDC(RenderContext* context, int32_t save);

// Whether lines and rays carry arrow heads in printed and copied output
// (a preference; on until the preferences say otherwise).
bool ExportArrows();
void SetExportArrows(bool on);

}  // namespace vel
