#pragma once
// Raw allocation and release of object records in a sketch.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

// A zero-filled record of the class's instance size with the header set to
// its creation values, registered in the sketch; null on failure.
GObj* AllocObjectStorage(Sketch& sketch, int32_t classIndex);
// Runs the class's Destroy slot, tells listeners, frees the object's heap
// blocks (a shadow keeps its shared parameter block), label and record.
void DestroyObjectStorage(Sketch& sketch, GObj* obj);

// Resolves the layer of a locus from its class data; installed by the
// constructions library (until then loci paint with the curves).
struct LocusLayerResolver {
  int32_t (*layerOf)(const GObj* locus) = nullptr;
};

}  // namespace vel
