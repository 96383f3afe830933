#pragma once
// The Mark commands of the Transform menu: the selected objects become the
// marked centre, mirror, vector, angle, ratio, distance or coordinate
// system that transformations and dialogs take their amounts from.
#include <cstdint>

namespace vel {

// Marks the current sketch's selection with mark kind (a mark slot,
// 0..24); marked objects leave the selection. Kind 10 takes two selected
// rays or segments that share a defining point as the angle of their three
// points. The marks follow their objects through undo; marking itself is
// not a step of the history.
void ApplyMarkToSelection(int32_t kind);

// Two selected rays or segments (with at most one other object) whose
// defining points include a common vertex: the selection becomes the
// point on the first side, the vertex and the point on the second side;
// false (selection unchanged) otherwise.
bool SelectAngleOfTwoStraights();

// Fills action 5 of the command table.
void InstallMarkCommands();

}  // namespace vel
