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

}  // namespace vel
