#pragma once
// Depth-first walks over parents or dependents. The callback returns 0 to
// stop descending below an object; walks mark nothing, so an object reached
// by two paths is visited twice.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

using WalkCallback = int32_t (*)(GObj* obj, void* data);

// Walks the links of the sketch the object belongs to.
void WalkAncestors(const Sketch& sketch, GObj* obj, WalkCallback callback, void* data,
                   bool includeSelf);
void WalkDescendants(const Sketch& sketch, GObj* obj, WalkCallback callback, void* data,
                     bool includeSelf);

// The engine-wide slot of each direction, for callers that run the
// recursive step themselves.
void SetAncestorWalk(WalkCallback callback, void* data);
void SetDescendantWalk(WalkCallback callback, void* data);
void WalkAncestorsRecursive(const Sketch& sketch, GObj* obj);
void WalkDescendantsRecursive(const Sketch& sketch, GObj* obj);

}  // namespace vel
