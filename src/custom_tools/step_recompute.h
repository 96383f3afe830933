#pragma once
// What a step made while stepping through a tool needs recomputed: the
// object itself, except that an iteration rule waits for its images, and
// an iterated image or a table of iterated values brings its data carrier
// up to date together with every image and table that reads it.
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;

void RecomputeSteppedObject(Sketch& sketch, GObj* obj);

}  // namespace vel
