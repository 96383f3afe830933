#pragma once
// Questions the engine core asks of the class code of the constructions and
// values libraries, about objects of the sketch given. Each library sets its
// fields in the program's modules at start-up; until then the engine
// answers conservatively (no match, no confirmation).
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct ConstructionHooks {
  // The mark slots hear that an object was linked again (3) or is gone (0).
  void (*onMarkedObjectChanged)(Sketch& sketch, GObj* obj, int32_t event) = nullptr;
  // Redefinition bookkeeping after an object moved behind its parents.
  void (*onRelinkedAfterParents)(Sketch& sketch, GObj* obj) = nullptr;
  // Redefinition changed the parents of the object, or of its dependents:
  // kinds that follow their parents (the polygon genera by vertex count)
  // are brought up to date.
  void (*onParentsRedefined)(Sketch& sketch, GObj* obj) = nullptr;
  // Parameter blocks equal under a transformation kind's comparison.
  bool (*sameTransformParams)(const Sketch& sketch, int32_t transformKind, HeapHandle a,
                              HeapHandle b) = nullptr;
  // A calculation candidate computes the same expression as the request.
  bool (*sameExpression)(const Sketch& sketch, const GObj* candidate, HeapHandle params,
                         void* initData) = nullptr;
  // A tick-mark candidate equals the request described by its init data.
  bool (*sameTickMark)(const Sketch& sketch, const GObj* candidate, void* initData) = nullptr;
  // The point class confirms a candidate as the requested intersection.
  bool (*confirmIntersection)(const Sketch& sketch, const GObj* candidate, int32_t row,
                              HeapHandle parents) = nullptr;
  // A picture's own flag: whether it counts as a geometric object.
  bool (*pictureIsGeometric)(const Sketch& sketch, const GObj* picture) = nullptr;
  // Sentence of StringList::Undefined explaining why a point on a path is undefined.
  int32_t (*pointUndefinedSentence)(const Sketch& sketch, const GObj* point) = nullptr;
};

// The record in the sketch's modules (several libraries fill its fields).
const ConstructionHooks& Hooks(const Sketch& sketch);

}  // namespace vel
