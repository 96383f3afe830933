#include "constructions/class_access.h"

namespace vel {
namespace {

ClassAccess g_access;

}  // namespace

const ClassAccess& Access() {
  return g_access;
}

void SetClassAccess(const ClassAccess& access) {
  g_access = access;
}

bool ReadObjectValue(const GObj* obj, double* value) {
  return obj != nullptr && g_access.readValue != nullptr && g_access.readValue(obj, value);
}

bool IsUnderConstruction(const GObj* obj) {
  return obj != nullptr && g_access.underConstruction != nullptr && g_access.underConstruction(obj);
}

bool ReadFunctionPlotForm(const GObj* function, int32_t* form) {
  return function != nullptr && form != nullptr && g_access.functionPlotForm != nullptr &&
         g_access.functionPlotForm(function, form);
}

bool ReadPictureSize(const GObj* picture, int32_t* width, int32_t* height) {
  return picture != nullptr && g_access.pictureSize != nullptr &&
         g_access.pictureSize(picture, width, height);
}

}  // namespace vel
