// Per-object answers that depend on the tables and the object's sketch.
#include "engine/sketch/gobj.h"

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Until the locus class is installed, loci paint with the curves.
constexpr int32_t kDefaultLocusLayer = 5;

int32_t LocusLayer(const Sketch& sketch, const GObj* locus) {
  const auto layerOf = sketch.modules.Hooks<LocusLayerResolver>().Get().layerOf;
  return layerOf != nullptr ? layerOf(locus) : kDefaultLocusLayer;
}

}  // namespace

int32_t GObj::GetLayer(const Sketch& sketch, const GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr) return 0;
  if (cls->layer != kLayerPerObject) return cls->layer;
  if (ClassOf(obj) == ObjectClass::IteratedImage) {
    const GObj* source = sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->parents, 0)));
    if (source == nullptr || source == obj) return 0;
    // Images of points paint below the points themselves.
    if (ClassOf(source) == ObjectClass::Point) return 10;
    return GetLayer(sketch, source);
  }
  if (ClassOf(obj) == ObjectClass::Locus) return LocusLayer(sketch, obj);
  return 0;
}

int32_t GObj::GetEffectiveGenus(const Sketch& sketch, const GObj* obj) {
  if (obj->givenIndex == -1) return obj->genus;
  const auto& givens = sketch.copyIndex.givens;
  if (obj->givenIndex < 0 || static_cast<size_t>(obj->givenIndex) >= givens.size()) {
    return obj->genus;
  }
  if (givens[obj->givenIndex].first == obj->self) return givens[obj->givenIndex].second;
  for (const auto& [ref, genus] : givens) {
    if (ref == obj->self) return genus;
  }
  return obj->genus;
}

}  // namespace vel
