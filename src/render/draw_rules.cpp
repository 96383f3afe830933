/*
 * Turns an object's style and display flags into the colours, alphas, widths and pens that the
 * draw routines use, and keeps the context's state in order around them. Colours pass through a
 * factor from the display flags, then the object's opacity, then a packed alpha; emphasis bypasses
 * the fading for pens. A routine takes its thinning turn, opens an ObjectDrawScope, builds pens or
 * brushes and draws before the scope closes. The thinning counters live in the RenderContext
 * between begin and end, while the hatch anchor and the arrow preference are shared by all
 * contexts.
 */
#include "render/draw_rules.h"

#include <algorithm>
#include <cmath>

#include "constructions/style_metrics.h"
#include "engine/paint/flash.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/genus_table.h"
#include "render/angle_marks.h"
#include "render/render_context.h"

namespace vel {
namespace {

constexpr int32_t kHatchDiagonalCross = 5;

bool g_exportArrows = true;
// Outlives a single drawing call so that later members of a thinned family can reuse the anchor of
// the first.
QPointF g_hatchOrigin;

bool Emphasized(const GObj* obj) {
  return (obj->displayFlags & kDisplayEmphasized) != 0;
}

// Compound genera are turned away before GenusIsA is asked, so they never count as descendants
// here.
bool DescendsFrom(int32_t genus, Genus ancestor) {
  return genus < kFirstCompoundGenus && GenusIsA(genus, ancestor) != 0;
}

float Opacity(const GObj* obj) {
  const float o = obj->opacity;
  if (!(o > 0)) return 0.0f;  // also NaN
  return std::min(o, 1.0f);
}

// Rounds down, so 0.5 gives 127. The negated test also sends NaN to 0, which would otherwise reach
// an undefined conversion.
uint32_t AlphaByte(double factor) {
  if (!(factor > 0)) return 0;
  if (factor >= 1) return 255;
  return static_cast<uint32_t>(factor * 255);
}

}  // namespace

// A level of 0 set by a draw routine counts as none set, so the flash ramp takes over. Only the
// ramp is clamped to 0..20.
int32_t GetFadeLevel() {
  const int32_t own = FadeLevel();
  return own != 0 ? own : std::clamp(FlashLevel(), 0, 20);
}

bool IsInteriorGenus(int32_t genus) {
  return DescendsFrom(genus, Genus::Interior);
}

// The flags are ranked and not combined: a flashing object in the trace look follows the fade
// level alone. Level 5 gives (20 - 5) / 20 = 0.75.
float DisplayAlphaFactor(int32_t genus, uint8_t flags) {
  int32_t k = 0;
  if ((flags & kDisplayFlashing) != 0) {
    k = GetFadeLevel();
  } else if ((flags & kDisplayProvisional) != 0) {
    k = 10;
  } else if ((flags & kDisplayTraceLook) != 0) {
    k = IsInteriorGenus(genus) ? 5 : 10;
  }
  return static_cast<float>(static_cast<double>(20 - k) / 20);
}

float ObjectAlphaFactor(const GObj* obj) {
  return DisplayAlphaFactor(obj->genus, obj->displayFlags) * Opacity(obj);
}

uint32_t ObjectFillArgb(const GObj* obj) {
  return MakeArgbColor(obj->color, ObjectAlphaFactor(obj));
}

uint32_t ObjectOutlineArgb(const GObj* obj) {
  return MakeArgbColor(obj->color, DisplayAlphaFactor(obj->genus, obj->displayFlags));
}

uint32_t ObjectPenArgb(const GObj* obj, const RenderContext* context) {
  const bool emphasized = Emphasized(obj);
  const ColorRef colour = emphasized ? context->markColour : obj->color;
  double factor = emphasized ? 1.0 : ObjectAlphaFactor(obj);
  const double width = ObjectPenWidth(obj);
  // A line of width 0.5 at full opacity gets factor 0.5 and alpha 127, so it looks thin although
  // it cannot cover less than a pixel.
  if (width < 1) factor *= width;
  return (AlphaByte(factor) << 24) | (MakeArgbColor(colour, 1.0) & 0xFFFFFFu);
}

void FadeColor(const RenderContext* context, ColorRef* colour) {
  const int32_t f = GetFadeLevel();
  if (f == 0 || colour == nullptr || context == nullptr) return;
  const ColorRef b = context->background;
  const ColorRef c = *colour;
  // Weighted mean in whole numbers: level 5 with background 255 and colour 55 gives (5 * 255 + 15
  // * 55) / 20 = 105. The level must not exceed 20, because 20 - f is made unsigned.
  auto channel = [f](uint32_t bc, uint32_t cc) {
    return (static_cast<uint32_t>(f) * bc + static_cast<uint32_t>(20 - f) * cc) / 20;
  };
  *colour = Rgb(channel(RedOf(b), RedOf(c)), channel(GreenOf(b), GreenOf(c)),
                channel(BlueOf(b), BlueOf(c)));
}

double ObjectPenWidth(const GObj* obj) {
  const double width = LineMetrics(obj->lineWidth).penWidth;
  return Emphasized(obj) ? width + 2 : width;
}

int32_t ObjectDashKind(const GObj* obj) {
  return Emphasized(obj) ? 2 : obj->lineStyle;
}

double SelectionOffset(const GObj* obj) {
  const double offset = LineMetrics(obj->lineWidth).size;
  return Emphasized(obj) ? offset + 1 : offset;
}

QPen MakeObjectPen(const RenderContext* context, const GObj* obj) {
  QPen pen;
  CreateStylePen(ObjectPenArgb(obj, context), &pen, ObjectDashKind(obj), ObjectPenWidth(obj));
  return pen;
}

QPen MakeMarkPen(const RenderContext* context) {
  QPen pen;
  CreateStylePen(MakeArgbColor(context->markColour, 1.0), &pen, 2, 3.0);
  pen.setJoinStyle(Qt::BevelJoin);
  return pen;
}

// Takes the plain line width and the object's own colour, so emphasis neither widens nor recolours
// this outline.
QPen MakeInteriorOutlinePen(const GObj* obj) {
  QPen pen;
  CreateStylePen(ObjectOutlineArgb(obj), &pen, 2, LineMetrics(obj->lineWidth).penWidth);
  pen.setJoinStyle(Qt::BevelJoin);
  return pen;
}

QPen MakeSelectionPen(const RenderContext* context, double width) {
  QPen pen;
  CreateStylePen(MakeArgbColor(context->highlight, 1.0), &pen, 2, width);
  return pen;
}

ObjectDrawScope::ObjectDrawScope(RenderContext* c, const GObj* obj) : context(c) {
  previousMode = context->SetDrawingMode(kModeVector);
  widthCode = obj->lineWidth;
  pointStyle = obj->pointStyle;
  if (Emphasized(obj)) pointStyle = PointMetrics(pointStyle).alternateCode;
  Graphics* g = context->CurrentGraphics();
  // Without graphics nothing is saved and stateSaved stays false, so the destructor only puts the
  // mode back.
  if (g == nullptr) return;
  if ((obj->displayFlags & kDisplayTraceLook) != 0) {
    // The state is saved before compositing or smoothing is touched; otherwise these settings
    // would leak into the next object.
    savedState = g->Save();
    stateSaved = true;
    if (IsInteriorGenus(obj->genus)) g->SetCompositingCopy(true);
    g->SetSmoothing(false);
  } else if (DescendsFrom(obj->genus, Genus::TransformedPicture)) {
    savedState = g->Save();
    stateSaved = true;
    g->SetSmoothing(false);
  }
}

// Undoes the constructor in reverse: the graphics state is restored while the vector form is still
// in force, and only then does the earlier mode return.
ObjectDrawScope::~ObjectDrawScope() {
  if (stateSaved) {
    if (Graphics* g = context->CurrentGraphics()) g->Restore(savedState);
  }
  context->SetDrawingMode(previousMode);
}

AreaGObjBrush::AreaGObjBrush(const GObj* obj) : QBrush(ArgbToQColor(ObjectFillArgb(obj))) {}

AreaGObjSelectionBrush::AreaGObjSelectionBrush(const QColor& colour)
    : QBrush(colour, Qt::DiagCrossPattern) {
  static_assert(kHatchDiagonalCross == 5, "the hatch of selected interiors");
}

AreaGObjSelectionBrush AreaGObjSelectionBrush::Create(const RenderContext* context) {
  return AreaGObjSelectionBrush(ToQColor(context->highlight, 255));
}

void SetHatchOrigin(const ObjectDrawScope& scope, QPointF centre, QBrush* hatch) {
  // In a thinned family the count is 2 at the first member drawn and 3 at the second, so only the
  // first sets the anchor. Without thinning it stays at 1 or 0 and each object sets its own. A
  // centre that is not finite keeps the previous anchor.
  if (scope.context->pointsDrawn <= 2 && std::isfinite(centre.x()) && std::isfinite(centre.y())) {
    // Truncation as the device origin takes it; far values would only
    // shift the pattern by whole periods.
    g_hatchOrigin = QPointF(std::trunc(std::clamp(centre.x(), -1e9, 1e9)),
                            std::trunc(std::clamp(centre.y(), -1e9, 1e9)));
  }
  if (hatch != nullptr)
    hatch->setTransform(QTransform::fromTranslate(g_hatchOrigin.x(), g_hatchOrigin.y()));
}

void BeginPointThinning(RenderContext* context, const GObj* obj, int32_t sampleCount) {
  if (context == nullptr) return;
  context->pointCountdown = 0;
  context->pointsDrawn = 1;
  const bool locus = obj != nullptr && ClassOf(obj) == ObjectClass::Locus;
  // A locus of 160 samples gets stride 10, so one member in 11 is drawn. Below 16 samples the
  // stride is 0 and nothing is thinned.
  context->pointStride = locus ? std::max(sampleCount, 0) / 16 : 0;
}

bool TakePointTurn(RenderContext* context) {
  if (context == nullptr || context->pointStride == 0) return true;
  // The countdown starts at 0, so the first member is drawn. With stride 10 the next ten calls
  // count down to 0 and answer false, which makes members 1, 12 and 23 the drawn ones.
  if (context->pointCountdown-- != 0) return false;
  context->pointsDrawn += 1;
  context->pointCountdown = context->pointStride;
  return true;
}

void EndPointThinning(RenderContext* context) {
  if (context == nullptr) return;
  context->pointStride = 0;
  context->pointCountdown = 0;
  context->pointsDrawn = 0;
}

void SaveOrRestoreContextDC(RenderContext* context, int32_t save) {
  if (context == nullptr) return;
  // The guard has to live until the save or restore is done, as its end returns the context to its
  // former mode.
  HdcModeGuard guard(context);
  if (save != 0) {
    context->SaveState();
  } else {
    context->RestoreState();
  }
}

bool ExportArrows() {
  return g_exportArrows;
}

void SetExportArrows(bool on) {
  g_exportArrows = on;
}

}  // namespace vel
