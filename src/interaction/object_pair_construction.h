#pragma once
// The construction made from two rays or segments that share an endpoint:
// the far point of the first, the shared vertex and the far point of the
// second (each the straight's own defining point where it lies there, else
// a point found there or made on the straight), and on request an angle
// marker on them, as one undo step that leaves nothing behind on failure.
#include <cstdint>

#include "constructions/angle_marker.h"

namespace vel {

class Modules;

int32_t ConstructFromObjectPair(Sketch& sketch, int32_t context, GObj* first,
                                bool firstRunsToVertex, GObj* second, bool secondRunsToVertex,
                                ObjectPairResult* out);

// Puts it behind ConstructFromSharedEndpoint of the constructions library.
void InstallObjectPairConstruction(Modules& modules);

}  // namespace vel
