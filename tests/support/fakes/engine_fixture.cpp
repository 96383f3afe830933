/*
 * Builds objects for engine tests and reads back the order in which a sketch links them. The
 * overloads without a sketch pass on to the static ones with the fixture's own.
 */
#include "fakes/engine_fixture.h"

#include "engine/base/object_class.h"
#include "engine/objects/gobj_create.h"
#include "free_objects.h"

namespace vel::fakes {

GObj* EngineFixture::FreePoint(double x, double y) {
  return FreePoint(*sketch, x, y);
}

GObj* EngineFixture::Make(ConstraintRow row, std::initializer_list<GObj*> parents, int32_t hidden,
                          uint16_t* status) {
  return Make(*sketch, row, parents, hidden, status);
}

GObj* EngineFixture::FreePoint(Sketch& in, double x, double y) {
  GObj* obj = CreateFreeObject(in, ToIndex(ObjectClass::Point), 4);
  if (obj != nullptr) {
    // The cast relies on SetUp, which gives the class records the instance size of TestPoint.
    AsPoint(obj)->x = x;
    AsPoint(obj)->y = y;
  }
  return obj;
}

GObj* EngineFixture::Make(Sketch& in, ConstraintRow row, std::initializer_list<GObj*> parents,
                          int32_t hidden, uint16_t* status) {
  // The parent block is built in the same sketch's heap as the object.
  return CreateObjectWithDefaults(in, ToIndex(row), Block(in, parents), hidden, nullptr, 0, true,
                                  false, status);
}

std::vector<GObj*> EngineFixture::ListOrder() {
  std::vector<GObj*> out;
  for (GObj* at = sketch->At(sketch->firstObject); at != nullptr; at = sketch->At(at->next)) {
    out.push_back(at);
    // Ends the walk if damaged links form a loop, so the test fails instead of hanging.
    if (out.size() > 100000) break;
  }
  return out;
}

std::vector<GObj*> EngineFixture::Ring(int32_t layer) {
  std::vector<GObj*> out;
  GObj* head = sketch->At(sketch->layerRings[static_cast<size_t>(layer)]);
  for (GObj* at = head; at != nullptr;) {
    out.push_back(at);
    at = sketch->At(at->ringNext);
    // A ring closes on its head: A, B, C and back to A yields A, B, C.
    if (at == head || out.size() > 100000) break;
  }
  return out;
}

}  // namespace vel::fakes
