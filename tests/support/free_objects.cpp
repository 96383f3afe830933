/*
 * Fills the basics with the free row, the class and the genus, creates the object and sets its
 * defined flag; a creation that yields null is handed back as null.
 */
#include "free_objects.h"

#include "engine/objects/gobj_create.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"

namespace vel::fakes {

GObj* CreateFreeObject(Sketch& sketch, int32_t classIndex, int32_t genus) {
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::Free);
  basics.classIndex = classIndex;
  basics.genus = genus;
  GObj* obj =
      CreateConstrainedObject(sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr, true);
  if (obj != nullptr) obj->defined = 1;
  return obj;
}

}  // namespace vel::fakes
