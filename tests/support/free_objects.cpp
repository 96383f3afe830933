#include "free_objects.h"

#include "engine/objects/class_table.h"
#include "engine/objects/constraint_table.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/sketch.h"

namespace vel::fakes {

GObj* CreateFreeObject(Sketch& sketch, int32_t classIndex, int32_t genus) {
  ObjectBasics spec;
  spec.row = kRowFree;
  spec.classIndex = classIndex;
  spec.genus = genus;
  GObj* obj =
      CreateConstrainedObject(sketch, spec, nullptr, 0, 0, nullptr, true, false, nullptr, true);
  if (obj != nullptr) obj->defined = 1;
  return obj;
}

}  // namespace vel::fakes
