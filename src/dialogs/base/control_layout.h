#pragma once
// Resizable dialogs: a table names the controls that follow a change of the
// client size and how (stretch, move or stay centred on each axis); two
// split groups share the height change between an upper and a lower pane.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/geometry_types.h"

class QWidget;

namespace vel {

enum ControlAnchor : uint16_t {
  kAnchorStretchRight = 0x1,
  kAnchorMoveRight = 0x2,
  kAnchorCentreX = 0x4,
  kAnchorStretchBottom = 0x10,
  kAnchorMoveBottom = 0x20,
  kAnchorCentreY = 0x40,
  kAnchorUpperSplit = 0x80,
  kAnchorLowerSplit = 0x100,
};

// A table ends with an entry whose id is 0.
struct ControlLayoutEntry {
  uint16_t id = 0;
  uint16_t anchors = 0;
  uint16_t minHeight = 0;  // pixels; 0 = none
};

// The client size the layout was last computed for.
struct LayoutSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The entries of a table up to and including its terminating entry.
std::vector<ControlLayoutEntry> CopyLayoutTable(const ControlLayoutEntry* table);

// The move itself on rectangles (a control's rectangle in its parent's
// client coordinates, right and bottom exclusive): rects[i]
// belongs to entry i and is empty where the control does not exist. The
// size becomes (cx, cy).
void LayoutControlRects(const ControlLayoutEntry* table,
                        std::vector<std::optional<ShortRect>>* rects, LayoutSize* size, int32_t cx,
                        int32_t cy);

// Moves a control by (dx, dy) in its parent, keeping its size.
void OffsetDialogControl(QWidget* control, int32_t dx, int32_t dy);

// Moves the window's controls (found by id) for the new client size; a
// null table does nothing.
void LayoutDialogControls(QWidget* window, const ControlLayoutEntry* table, LayoutSize* size,
                          int32_t cx, int32_t cy);

}  // namespace vel
