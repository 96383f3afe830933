#pragma once
// The sketch's context menu, assembled from the menu bar when the user
// presses the right button: every command item whose row is enabled and
// meant for the situation (an object under the pointer, or the paper),
// copied with a row of its own into one flat menu grouped by the popup it
// came from, plus the commands only this menu offers. The Colour popup
// comes along as a submenu when the menu opens on an object. The pointer
// is to rest on the most useful item (Properties or Preferences, or the
// checked marker style).
#include <cstdint>
#include <vector>

#include "commands/menu_model.h"

namespace vel {

// Item and separator heights, from the menu font's height.
struct ContextMenuMetrics {
  int32_t item = 0;
  int32_t separator = 0;
  static ContextMenuMetrics FromFontHeight(int32_t height) {
    return {height + 5, (height + 6) / 3 + 1};
  }
};

// Records the menu prefers to open on; 149 stands for none.
inline constexpr int32_t kNoPreferredRecord = 149;

struct ContextMenuBuild {
  MenuHandle menu = kNoMenu;
  // Rows added for the menu, in the order they were added.
  std::vector<int32_t> rows;
  int32_t inserted = 0;
  int32_t preferredRecord = kNoPreferredRecord;
  // The preferred item's menu id (0: none inserted).
  uint32_t preferredId = 0;
  // Heights up to the middle of the preferred item, and of the whole menu.
  int32_t runningHeight = 0;
  int32_t totalHeight = 0;
};

// The Colour popup's state as the menu copies it: whether its items are
// enabled, and whether "其它(&O)…" is checked (a common colour that is
// none of the 16 swatches).
struct ContextColorState {
  bool enabled = false;
  bool otherChecked = false;
};

// Builds the menu into `model` from the bar's top-level popups and the
// popup of context-only commands. Nothing inserted: an empty build whose
// menu is already gone.
ContextMenuBuild BuildSketchContextMenu(MenuModel& model, MenuHandle bar, MenuHandle contextOnly,
                                        bool onObject, const ContextMenuMetrics& metrics,
                                        const ContextColorState& colors);
// Takes the menu down: its rows go back to the free list, last first.
void ReleaseSketchContextMenu(MenuModel& model, ContextMenuBuild* build);

// Where the menu opens for a cursor at `cursorY` in a work area ending at
// `workBottom`: its top, and how far it moves right.
struct ContextMenuPlace {
  int32_t top = 0;
  int32_t shiftRight = 0;
};
ContextMenuPlace PlaceSketchContextMenu(int32_t cursorY, int32_t runningHeight, int32_t totalHeight,
                                        int32_t workBottom);

}  // namespace vel
