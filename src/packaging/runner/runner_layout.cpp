/*
 * Works only on numbers passed in: one function picks the strip's buttons from the pointer
 * position, and its non-zero offset makes the form move the hosted window down through the other.
 */
#include "packaging/runner/runner_layout.h"

#include <cstdint>

namespace vel {

namespace {

// Stops at INT32_MAX instead of overflowing; 800 becomes 855.
int32_t Grow(int32_t size) {
  return size > INT32_MAX - kHiddenBarsMargin ? INT32_MAX : size + kHiddenBarsMargin;
}

}  // namespace

std::optional<ButtonStrip> DecideButtonStrip(int32_t pointerX, int32_t pointerY, int32_t formLeft,
                                             int32_t formTop, int32_t menuButtonLeft,
                                             bool menuShown, bool hideContextMenu) {
  if (pointerY < formTop) return std::nullopt;
  ButtonStrip strip;
  // Widened to 64 bits so the subtraction cannot overflow. With formTop 100, pointerY 120 is near
  // and 121 is not.
  const bool nearTop = int64_t{pointerY} - formTop < kButtonStripReach;
  // With the menu bar attached, the left part of the top edge belongs to it.
  const bool clearOfMenu = !menuShown || int64_t{pointerX} - formLeft > menuButtonLeft;
  if (nearTop && clearOfMenu) {
    strip.menu = !hideContextMenu;
    strip.tool = !hideContextMenu;
    strip.minimize = strip.maximize = strip.restore = strip.close = true;
    strip.topOffset = kStripButtonHeight;
  }
  // Away from the edge this is the default strip, which hides the buttons, unlike nullopt.
  return strip;
}

HostedRect HostedWindowRect(bool noScrollBars, int32_t topOffset, int32_t outerWidth,
                            int32_t outerHeight, int32_t clientWidth, int32_t clientHeight) {
  if (noScrollBars) {
    return {0, topOffset, Grow(outerWidth), Grow(outerHeight)};
  }
  return {0, topOffset, clientWidth, clientHeight};
}

}  // namespace vel
