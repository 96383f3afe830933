/*
 * Maps object classes to their draw routines and copies them into the engine's class table. The
 * map is built at compile time, one row per class index, and InstallClassDrawing walks it, writing
 * just the non-null entries. Because it writes into class records obtained from MutableClass, the
 * classes have to be installed before it runs. Polygon family and sampled shape drawing are
 * installed last, by their own functions.
 */
#include "render/class_drawing.h"

#include "engine/base/object_class.h"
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

// Rows not assigned here keep three null pointers from the value initialisation, which the
// installer reads as "leave this slot alone". A new class therefore needs a row here before its
// drawing takes effect.
constexpr std::array<ClassDrawRow, kClassCount> MakeTable() {
  std::array<ClassDrawRow, kClassCount> t{};
  t[ToIndex(ObjectClass::Point)] = {&PointDrawing::Draw, &PointDrawing::DrawSelection,
                                    &PointDrawing::DrawScaled};
  t[ToIndex(ObjectClass::Straight)] = {&StraightDrawing::Draw, &StraightDrawing::DrawSelection,
                                       &StraightDrawing::DrawScaled};
  t[ToIndex(ObjectClass::Circle)] = {&CircleDrawing::Draw, &CircleDrawing::DrawSelection,
                                     &CircleDrawing::DrawScaled};
  // Interiors have their own screen drawing and selection but share the scaled routine of the
  // outline class, here and for arcs below. A change to that scaled routine affects both classes.
  t[ToIndex(ObjectClass::CircleInterior)] = {&CircleInteriorDrawing::Draw,
                                             &CircleInteriorDrawing::DrawSelection,
                                             &CircleDrawing::DrawScaled};
  t[ToIndex(ObjectClass::CoordSystem)] = {&CoordSystemDrawing::Draw,
                                          &CoordSystemDrawing::DrawSelection,
                                          &CoordSystemDrawing::DrawScaled};
  t[ToIndex(ObjectClass::Axis)] = {&AxisDrawing::Draw, &AxisDrawing::DrawSelection,
                                   &AxisDrawing::DrawScaled};
  t[ToIndex(ObjectClass::Arc)] = {&ArcDrawing::Draw, &ArcDrawing::DrawSelection,
                                  &ArcDrawing::DrawScaled};
  t[ToIndex(ObjectClass::ArcInterior)] = {
      &ArcInteriorDrawing::Draw, &ArcInteriorDrawing::DrawSelection, &ArcDrawing::DrawScaled};
  // DrawNothing fills the draw slot with a real routine, while the two null entries leave the
  // selection and scaled slots as the class table has them.
  t[ToIndex(ObjectClass::IterationRule)] = {&DrawNothing, nullptr, nullptr};
  t[ToIndex(ObjectClass::Polygon)] = {&PolygonDrawing::Draw, &PolygonDrawing::DrawSelection,
                                      &PolygonDrawing::DrawScaled};
  t[ToIndex(ObjectClass::AngleMarker)] = {&AngleMarkerDrawing::Draw,
                                          &AngleMarkerDrawing::DrawSelection,
                                          &AngleMarkerDrawing::DrawScaled};
  t[ToIndex(ObjectClass::TickMark)] = {&TickMarkDrawing::Draw, &TickMarkDrawing::DrawSelection,
                                       &TickMarkDrawing::DrawScaled};
  t[ToIndex(ObjectClass::Table)] = {&TableDrawing::Draw, &TableDrawing::DrawSelection,
                                    &DrawTableScaled};
  // Texts and values share one pair; their scaled drawing is their own.
  t[ToIndex(ObjectClass::Caption)] = {&TextBoxDrawing::Draw, &TextBoxDrawing::DrawSelection,
                                      nullptr};
  t[ToIndex(ObjectClass::Measurement)] = {&TextBoxDrawing::Draw, &TextBoxDrawing::DrawSelection,
                                          nullptr};
  t[ToIndex(ObjectClass::Calculation)] = {&TextBoxDrawing::Draw, &TextBoxDrawing::DrawSelection,
                                          nullptr};
  t[ToIndex(ObjectClass::ActionButton)] = {&ButtonDrawing::Draw, &ButtonDrawing::DrawSelection,
                                           &DrawButtonScaled};
  t[ToIndex(ObjectClass::Picture)] = {&PictureDrawing::Draw, &PictureDrawing::DrawSelection,
                                      &PictureDrawing::DrawScaled};
  return t;
}

constexpr std::array<ClassDrawRow, kClassCount> kTable = MakeTable();

}  // namespace

// Gives null when the context is null or is some other kind of DrawContext, so callers have to
// test the result before using it.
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
    // A class index without a record is skipped, and the remaining classes are still installed.
    if (cls == nullptr) continue;
    if (row.Draw != nullptr) cls->Draw = row.Draw;
    if (row.DrawSelection != nullptr) cls->DrawSelection = row.DrawSelection;
    // A null here keeps whatever scaled routine the class already has, which is how the text
    // classes retain theirs.
    if (row.DrawScaled != nullptr) cls->DrawScaled = row.DrawScaled;
  }
  InstallPolygonFamilyDrawing();
  InstallSampledShapeDrawing(modules);
}

}  // namespace vel
