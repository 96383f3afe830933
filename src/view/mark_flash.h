#pragma once
// The brief animated flash that shows what was just marked (centre,
// mirror, vector, angle, ratio, distance, a value, the coordinate system):
// a paint overlay of the sketch, stepped by its frame tick, one frame per
// 50 ms, gone after the last. It changes no sketch data. One flash runs at
// a time; a new marking replaces it.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

class Modules;

struct GObj;
struct Sketch;

// The mark slots' feedback: slot of the group just marked and up to three
// of its objects in slot order, in the sketch that holds them (nothing
// without one). The flash paints over that sketch alone.
void ShowMarkFeedback(Sketch* sketch, int32_t slot, GObj* const* objects, int32_t count);

// The running flash (for the view's tests): whether one runs, in which
// sketch, its frame (1..frames) and the area the frame covers.
bool MarkFlashRunning();
Sketch* MarkFlashSketch();
int32_t MarkFlashFrame();
ShortRect MarkFlashArea();
// Ends a running flash at once (its area is repainted).
void StopMarkFlash();

// Becomes the mark slots' feedback and subscribes the flash to the frame
// tick and to objects and sketches going away.
void InstallMarkFlash(Modules& modules);
void UninstallMarkFlash(Modules& modules);

}  // namespace vel
