#include "constructions/class_access.h"

#include "engine/services/modules.h"

namespace vel {

const ClassAccess& Access() {
  return ProgramModules().Hooks<ClassAccess>().Get();
}

bool ReadObjectValue(const GObj* obj, double* value) {
  if (obj == nullptr) return false;
  const ClassAccess& access = Access();
  return access.readValue != nullptr && access.readValue(obj, value);
}

bool IsUnderConstruction(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return false;
  const ClassAccess& access = Access();
  return access.underConstruction != nullptr && access.underConstruction(sketch, obj);
}

bool ReadPolygonView(Sketch& sketch, const GObj* polygon, PolygonView* out) {
  if (polygon == nullptr || out == nullptr) return false;
  const ClassAccess& access = Access();
  return access.polygonView != nullptr && access.polygonView(sketch, polygon, out);
}

bool ReadFunctionPlotForm(const GObj* function, int32_t* form) {
  if (function == nullptr || form == nullptr) return false;
  const ClassAccess& access = Access();
  return access.functionPlotForm != nullptr && access.functionPlotForm(function, form);
}

bool ReadPictureSize(const GObj* picture, int32_t* width, int32_t* height) {
  if (picture == nullptr) return false;
  const ClassAccess& access = Access();
  return access.pictureSize != nullptr && access.pictureSize(picture, width, height);
}

}  // namespace vel
