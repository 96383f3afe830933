#pragma once
// The refresh classes of the command rows: an event marks the classes
// whose rows it may change, and the rows of a dirty class recompute their
// state when the program is idle. The number of each is the class byte of
// the command records, so it never changes.
#include <cstdint>

namespace vel {

enum class RefreshClass : uint8_t {
  Static = 0,            // rows whose state never changes
  Selection = 1,         // rows the selection decides
  ActiveSketch = 2,      // rows that need only a sketch
  AlternateWording = 3,  // rows worded by the alternate (Shift) mode: Save As, Preferences
  Document = 4,          // the document's modified state and its tools: Save, Close
  Clipboard = 5,         // Paste
  History = 6,           // Undo and Redo
  SelectionDetail = 7,   // the selection's styles, motions and split or merge
  Motion = 8,            // the speed and motion controller rows
  Toolbox = 9,
  SelectAll = 10,
  Grid = 11,      // the marked system's grid form, points and snapping
  ShowHide = 12,  // Show All Hidden and Show/Hide Grid
  Traces = 13,
  TextEdit = 14,  // Text Style, Cut, Copy, Clear
  TextPalette = 15,
  CustomTransforms = 16,
};

inline constexpr int32_t kRefreshClassCount = 17;
static_assert(static_cast<int32_t>(RefreshClass::CustomTransforms) + 1 == kRefreshClassCount,
              "the last class closes the catalogue");

// The bit of a class in a set of dirty classes.
inline constexpr uint32_t RefreshClassBit(RefreshClass c) {
  return uint32_t{1} << static_cast<uint32_t>(c);
}

}  // namespace vel
