#pragma once
// Which draw routines each object class uses, and their installation into
// the class table. The constructions library stays free of the painter:
// the program installs the classes first and their drawing after.
#include <array>
#include <cstdint>

#include "engine/sketch/class_table.h"

namespace vel {

class Modules;

struct ClassDrawRow {
  void (*Draw)(DrawContext*, GObj*) = nullptr;
  void (*DrawSelection)(DrawContext*, GObj*) = nullptr;
  void (*DrawScaled)(DrawContext*, GObj*, OutputRecord*) = nullptr;
};

// One row per class; rows of classes whose drawing is not here yet are
// empty.
const std::array<ClassDrawRow, kClassCount>& ClassDrawTable();

// Fills the draw slots of every class that has routines here, and the
// family drawing of the trace kinds drawn here; slots of the other classes
// are left as they are.
void InstallClassDrawing(Modules& modules);
// The polygon trace row's plain and selected family drawing.
void InstallPolygonFamilyDrawing();

}  // namespace vel
