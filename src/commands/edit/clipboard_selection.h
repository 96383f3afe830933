#pragma once
// The objects side of Copy, Cut, Paste and Clear: the copy offset and paste anchors
// that make pasted objects land where the copied ones were (and cascade on
// repeated pastes), and deleting the selection with its dependents. The
// pasted objects are placed by custom_tools/tool_paste.h, since a copied
// selection is a tool-shaped sketch.
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"

namespace vel {

struct Sketch;

inline constexpr int16_t kNoPastePoint = 32767;
// Each paste into a sketch that was pasted into lands this far on.
inline constexpr int16_t kPasteCascade = 20;

// The top-left corner of the last copied objects relative to the visible
// origin of their sketch (x 32767: none). One per program.
struct CopyOffset {
  int16_t x = kNoPastePoint;
  int16_t y = kNoPastePoint;
  bool IsSet() const { return x != kNoPastePoint; }
};
CopyOffset& LastCopyOffset();

// Where a paste of objects copied in `copied` puts their top-left corner:
// the sketch's paste anchor moved on by 20, else the visible origin plus
// the copy offset, else (and whenever the result would not meet the
// visible rectangle) centred in it.
ScreenPoint ChoosePastePosition(const Sketch& sketch, const ShortRect& copied, CopyOffset offset);

// Deletes the sketch's selected objects and everything that depends on
// them, as one undoable step; false when nothing is selected.
bool DeleteSelectedObjects(Sketch& sketch);

}  // namespace vel
