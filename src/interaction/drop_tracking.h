#pragma once
// Drop tracking (PointerStateId::DropTracking): while data from another program is
// dragged over a sketch, the picture under the pointer is lit up as the one
// a single dropped image would replace. The frame tick re-tests the last
// point, so the light follows objects that move under a still pointer.
#include "engine/base/geometry_types.h"

namespace vel {

class PointerStateMachine;

class Modules;

struct GObj;
struct Sketch;

// Ends a hover tracker or an earlier drop tracking and enters DropTracking for
// the sketch in the machine (that of the view dropped on); false (nothing
// changes) in any other pointer state.
bool BeginDropTracking(PointerStateMachine& machine, Sketch* sketch);
// At a point in sketch units inside the visible rectangle: the old light
// goes out and, with highlight, the picture under the point is lit. The
// picture whose image a drop there replaces, or null (also outside the
// visible rectangle and without highlight).
GObj* DropTrackingHitTest(ScreenPoint point, bool highlight);
// Puts the light out and leaves DropTracking.
void EndDropTracking();

bool DropTrackingRunning();
Sketch* DropTrackingSketch();
// The object lit up, or null.
GObj* DropHighlight();

// The topmost shown picture hit at the point, and the source picture whose
// image it shows (null when there is none).
GObj* FindDropPicture(Sketch* sketch, ScreenPoint point, GObj** shown = nullptr);

// Subscribes to the frame tick (the re-test) and to objects and sketches
// going away.
void InstallDropTracking(Modules& modules);

}  // namespace vel
