/*
 * Forwards questions about values, polygons, functions and pictures to readers that other classes
 * installed in the sketch's modules. Each wrapper first rejects a null object, then fetches the
 * reader record and calls the reader only if it is set, so a missing class gives false rather than
 * a crash.
 */
#include "constructions/class_access.h"

#include "engine/sketch/sketch.h"

namespace vel {

const ClassAccess& Access(const Sketch& sketch) {
  return sketch.modules.Hooks<ClassAccess>().Get();
}

bool ReadObjectValue(const Sketch& sketch, const GObj* obj, double* value) {
  if (obj == nullptr) return false;
  const ClassAccess& access = Access(sketch);
  return access.readValue != nullptr && access.readValue(obj, value);
}

bool IsUnderConstruction(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return false;
  const ClassAccess& access = Access(sketch);
  return access.underConstruction != nullptr && access.underConstruction(sketch, obj);
}

bool ReadPolygonView(Sketch& sketch, const GObj* polygon, PolygonView* out) {
  if (polygon == nullptr || out == nullptr) return false;
  const ClassAccess& access = Access(sketch);
  // The sketch is passed as mutable because the reader may bring the polygon up to date before
  // filling the view.
  return access.polygonView != nullptr && access.polygonView(sketch, polygon, out);
}

bool ReadFunctionPlotForm(const Sketch& sketch, const GObj* function, int32_t* form) {
  if (function == nullptr || form == nullptr) return false;
  const ClassAccess& access = Access(sketch);
  return access.functionPlotForm != nullptr && access.functionPlotForm(function, form);
}

bool ReadPictureSize(const Sketch& sketch, const GObj* picture, int32_t* width, int32_t* height) {
  if (picture == nullptr) return false;
  const ClassAccess& access = Access(sketch);
  return access.pictureSize != nullptr && access.pictureSize(picture, width, height);
}

}  // namespace vel
