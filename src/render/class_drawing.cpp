#include "render/class_drawing.h"

#include "engine/objects/shared_slots.h"
#include "render/box_drawing.h"
#include "render/button_draw.h"
#include "render/button_output.h"
#include "render/object_drawing.h"
#include "render/picture_draw.h"
#include "render/render_context.h"
#include "render/sampled_shapes.h"
#include "render/table_drawing.h"
#include "render/table_output.h"

namespace vel {
namespace {

constexpr std::array<ClassDrawRow, kClassCount> MakeTable() {
  std::array<ClassDrawRow, kClassCount> t{};
  t[kClassPoint] = {&PointDrawing::Draw, &PointDrawing::DrawSelection, &PointDrawing::DrawScaled};
  t[kClassStraight] = {&StraightDrawing::Draw, &StraightDrawing::DrawSelection,
                       &StraightDrawing::DrawScaled};
  t[kClassCircle] = {&CircleDrawing::Draw, &CircleDrawing::DrawSelection,
                     &CircleDrawing::DrawScaled};
  t[kClassCircleInterior] = {&CircleInteriorDrawing::Draw, &CircleInteriorDrawing::DrawSelection,
                             &CircleDrawing::DrawScaled};
  t[kClassCoordSystem] = {&CoordSystemDrawing::Draw, &CoordSystemDrawing::DrawSelection,
                          &CoordSystemDrawing::DrawScaled};
  t[kClassAxis] = {&AxisDrawing::Draw, &AxisDrawing::DrawSelection, &AxisDrawing::DrawScaled};
  t[kClassArc] = {&ArcDrawing::Draw, &ArcDrawing::DrawSelection, &ArcDrawing::DrawScaled};
  t[kClassArcInterior] = {&ArcInteriorDrawing::Draw, &ArcInteriorDrawing::DrawSelection,
                          &ArcDrawing::DrawScaled};
  t[kClassIterationRule] = {&DrawNothing, nullptr, nullptr};
  t[kClassPolygon] = {&PolygonDrawing::Draw, &PolygonDrawing::DrawSelection,
                      &PolygonDrawing::DrawScaled};
  t[kClassAngleMarker] = {&AngleMarkerDrawing::Draw, &AngleMarkerDrawing::DrawSelection,
                          &AngleMarkerDrawing::DrawScaled};
  t[kClassTickMark] = {&TickMarkDrawing::Draw, &TickMarkDrawing::DrawSelection,
                       &TickMarkDrawing::DrawScaled};
  t[kClassTable] = {&TableDrawing::Draw, &TableDrawing::DrawSelection, &DrawTableScaled};
  // Texts and values share one pair; their scaled drawing is their own.
  t[kClassCaption] = {&TextBoxDrawing::Draw, &TextBoxDrawing::DrawSelection, nullptr};
  t[kClassMeasurement] = {&TextBoxDrawing::Draw, &TextBoxDrawing::DrawSelection, nullptr};
  t[kClassCalculation] = {&TextBoxDrawing::Draw, &TextBoxDrawing::DrawSelection, nullptr};
  t[kClassActionButton] = {&ButtonDrawing::Draw, &ButtonDrawing::DrawSelection, &DrawButtonScaled};
  t[kClassPicture] = {&PictureDrawing::Draw, &PictureDrawing::DrawSelection,
                      &PictureDrawing::DrawScaled};
  return t;
}

constexpr std::array<ClassDrawRow, kClassCount> kTable = MakeTable();

}  // namespace

RenderContext* AsRenderContext(DrawContext* dc) {
  return dynamic_cast<RenderContext*>(dc);
}

const std::array<ClassDrawRow, kClassCount>& ClassDrawTable() {
  return kTable;
}

void InstallClassDrawing(Modules& modules) {
  for (int32_t c = 0; c < kClassCount; ++c) {
    const ClassDrawRow& row = kTable[static_cast<size_t>(c)];
    GObjClass* cls = MutableClass(c);
    if (cls == nullptr) continue;
    if (row.Draw != nullptr) cls->Draw = row.Draw;
    if (row.DrawSelection != nullptr) cls->DrawSelection = row.DrawSelection;
    if (row.DrawScaled != nullptr) cls->DrawScaled = row.DrawScaled;
  }
  InstallPolygonFamilyDrawing();
  InstallSampledShapeDrawing(modules);
}

}  // namespace vel
