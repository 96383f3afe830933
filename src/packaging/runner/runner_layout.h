#pragma once
// Rules of the runner window that need no display: which strip buttons show
// as the pointer nears the top edge, and where the hosted window goes.
#include <cstdint>
#include <optional>

namespace vel {

// The strip reacts to the pointer within this many pixels of the form's top.
inline constexpr int32_t kButtonStripReach = 21;
// Height of the strip's buttons, and so the hosted window's offset while they show.
inline constexpr int32_t kStripButtonHeight = 17;
// The hosted window is made this much larger than the form when its scroll
// bars and page tabs are hidden, pushing them out of sight.
inline constexpr int32_t kHiddenBarsMargin = 55;

struct ButtonStrip {
  bool menu = false;  // "显示菜单"
  bool tool = false;  // "工具栏"
  bool minimize = false;
  bool maximize = false;
  bool restore = false;
  bool close = false;
  int32_t topOffset = 0;

  bool operator==(const ButtonStrip&) const = default;
};

// The watch timer's decision. Empty when the pointer is above the form, in
// which case nothing changes. `menuButtonLeft` is the menu button's left
// edge in form coordinates.
std::optional<ButtonStrip> DecideButtonStrip(int32_t pointerX, int32_t pointerY, int32_t formLeft,
                                             int32_t formTop, int32_t menuButtonLeft,
                                             bool menuShown, bool hideContextMenu);

struct HostedRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const HostedRect&) const = default;
};

// Where the hosted main window goes inside the form.
HostedRect HostedWindowRect(bool noScrollBars, int32_t topOffset, int32_t outerWidth,
                            int32_t outerHeight, int32_t clientWidth, int32_t clientHeight);

}  // namespace vel
