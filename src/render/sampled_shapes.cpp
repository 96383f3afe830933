// The trace rows whose families are drawn through the traced object's own
// class slots (circles, arcs, texts) get their plain and selected drawing
// here: the selection of circles and of arcs is thinned to every
// (n / 16 + 1)-th member, since a halo per member would hide the family.
#include "render/sampled_shapes.h"

#include "constructions/point_trace.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/sketch.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/path_draw_state.h"
#include "render/render_context.h"
#include "render/transformed_picture_draw.h"

namespace vel {
namespace {

using FamilyDraw = void (*)(DrawContext*, const TraceFamily&, int32_t, OutputRecord*);

class ThinningBracket {
 public:
  ThinningBracket(DrawContext* dc, const GObj* owner) : context_(AsRenderContext(dc)) {
    BeginPointThinning(context_, owner, FamilySampleCount(owner));
  }
  ~ThinningBracket() { EndPointThinning(context_); }
  ThinningBracket(const ThinningBracket&) = delete;
  ThinningBracket& operator=(const ThinningBracket&) = delete;

 private:
  RenderContext* context_;
};

void DrawThinned(DrawContext* dc, const TraceFamily& family, FamilyDraw draw) {
  ThinningBracket bracket(dc, family.owner);
  draw(dc, family, 1, nullptr);
}

void DrawPointFamily(DrawContext* dc, const TraceFamily& family) {
  DrawPointSamples(dc, family, false);
}

void DrawCircles(DrawContext* dc, const TraceFamily& family) {
  DrawCircleFamily(dc, family, 0, nullptr);
}

void DrawCirclesSelected(DrawContext* dc, const TraceFamily& family) {
  DrawThinned(dc, family, &DrawCircleFamily);
}

void DrawArcs(DrawContext* dc, const TraceFamily& family) {
  DrawArcFamily(dc, family, 0, nullptr);
}

void DrawArcsSelected(DrawContext* dc, const TraceFamily& family) {
  // Sectors and arc segments show their hatch on every member.
  const GObj* traced = family.scratch != nullptr && dc->sketch != nullptr
                           ? dc->sketch->At(family.scratch->traced)
                           : nullptr;
  if (traced != nullptr && ClassOf(traced) == ObjectClass::ArcInterior) {
    DrawArcFamily(dc, family, 1, nullptr);
    return;
  }
  DrawThinned(dc, family, &DrawArcFamily);
}

void DrawTexts(DrawContext* dc, const TraceFamily& family) {
  DrawTextFamily(dc, family, 0, nullptr);
}

void DrawTextsSelected(DrawContext* dc, const TraceFamily& family) {
  DrawTextFamily(dc, family, 1, nullptr);
}

}  // namespace

void InstallSampledShapeDrawing(Modules& modules) {
  TraceKind* point = MutableTraceKind(kTraceKindPoint);
  point->drawFamily = &DrawPointFamily;
  point->drawFamilySelected = &DrawPointSamplesSelection;
  TraceKind* straight = MutableTraceKind(kTraceKindStraight);
  straight->drawFamily = &DrawStraightSamples;
  straight->drawFamilySelected = &DrawStraightSamplesSelection;
  TraceKind* circle = MutableTraceKind(kTraceKindCircle);
  circle->drawFamily = &DrawCircles;
  circle->drawFamilySelected = &DrawCirclesSelected;
  TraceKind* arc = MutableTraceKind(kTraceKindArc);
  arc->drawFamily = &DrawArcs;
  arc->drawFamilySelected = &DrawArcsSelected;
  TraceKind* other = MutableTraceKind(kTraceKindOther);
  other->drawFamily = &DrawTexts;
  other->drawFamilySelected = &DrawTextsSelected;
  InstallTransformedPictureDrawing(modules);
}

}  // namespace vel
