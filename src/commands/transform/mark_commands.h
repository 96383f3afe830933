#pragma once
// The Mark commands of the Transform menu: the selected objects become the
// marked centre, mirror, vector, angle, ratio, distance or coordinate
// system that transformations and dialogs take their amounts from.
#include <cstdint>

namespace vel {

struct Sketch;
class Modules;

struct GObj;

// The mark kind that is no slot of its own: two selected rays or segments
// that meet, marked as the angle of their three points.
inline constexpr int32_t kMarkAngleOfTwoStraights = 10;

// Marks the sketch's selection with mark kind (a mark slot, 0..24, or
// kMarkAngleOfTwoStraights); marked objects leave the selection. The marks
// follow their objects through undo; marking itself is not a step of the
// history.
void ApplyMarkToSelection(Sketch* sketch, int32_t kind);

// Two selected rays or segments (with at most one other object) that
// meet: the selection becomes the point on the first side, the vertex and
// the point on the second side; false (selection unchanged) otherwise.
// A shared defining point is the vertex with the straights' other points;
// straights that cross elsewhere go to the finder.
bool SelectAngleOfTwoStraights(Sketch& sketch);

// Finds or makes the crossing of two straights of the sketch and one point
// on each, as one undo step; false when they do not meet or nothing could
// be made. The pointer library installs it; without one such straights
// mark nothing.
using AngleOfStraightsFinder = bool (*)(Sketch& sketch, GObj* a, GObj* b, GObj** first,
                                        GObj** vertex, GObj** second);
struct AngleOfStraightsFinderHook {
  AngleOfStraightsFinder find = nullptr;
};

// Fills action Mark of the command table.
void InstallMarkCommands(Modules& modules);

}  // namespace vel
