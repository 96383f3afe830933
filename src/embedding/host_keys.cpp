/*
 * Decides what a key press does, which page tab lies under a point and where the floating toolbar
 * belongs. HandleHostKey acts through the HostKeyTarget callbacks; the other functions compute
 * their result from their arguments alone. No state is kept here, so a toolbar position returned
 * in one step has to come back as the window of the next.
 */
#include "embedding/host_keys.h"

#include <cmath>

namespace vel {

bool HandleHostKey(HostKeyTarget& target, int32_t key, bool ctrl, bool alt, bool documentOpen) {
  using namespace hostkey;
  if (ctrl && alt) {
    // Keypad digits fold onto the main row before the switch: 99 becomes 99 - 97 + 49 = 51.
    if (key >= kKeypad1 && key <= kKeypad9) key = key - kKeypad1 + kDigit1;
    switch (key) {
      case kSpace:
        target.ToggleFullScreen();
        return true;
      case kPageUp:
      case kPageDown:
        // Used up even without a document: the host must not turn its
        // slide behind a sketch the presenter meant to page.
        if (documentOpen) {
          target.SlideCommand(key == kPageDown ? kNextSlideCommand : kPreviousSlideCommand);
        }
        return true;
      case kLeft:
      case kUp:
      case kRight:
      case kDown:
        target.ScrollKey(key);
        return true;
      case kH:
        target.ToggleShow();
        return true;
      case kM:
        target.ToggleMenu();
        return true;
      case kT:
        target.ToggleTool();
        return true;
      default:
        if (key >= kDigit1 && key <= kDigit9) {
          target.PageDigit(key);
          return true;
        }
        return false;
    }
  }
  if (key == kPageUp || key == kPageDown) {
    target.PageKey(key == kPageDown ? 1 : -1);
    return false;
  }
  if (ctrl && !alt && key == kS) {
    target.ProgramCommand(kSaveSketchCommand);
    return true;
  }
  return false;
}

std::vector<int32_t> CtrlAltHostKeys() {
  using namespace hostkey;
  // Each key listed is one the Ctrl+Alt branch of HandleHostKey uses up; a new case there needs
  // its key here too.
  std::vector<int32_t> keys = {kSpace, kPageUp, kPageDown, kLeft, kUp, kRight, kDown, kH, kM, kT};
  for (int32_t key = kDigit1; key <= kDigit9; ++key) keys.push_back(key);
  for (int32_t key = kKeypad1; key <= kKeypad9; ++key) keys.push_back(key);
  return keys;
}

std::optional<int32_t> PageAt(const std::vector<int32_t>& rightEdges, int32_t x) {
  if (rightEdges.size() < 2) return std::nullopt;
  // With edges {40, 90}, x = 60 gives 1, while 0, 40 and 90 give nothing.
  int32_t left = 0;
  for (size_t i = 0; i < rightEdges.size(); ++i) {
    if (left < x && x < rightEdges[i]) return static_cast<int32_t>(i);
    left = rightEdges[i];
  }
  return std::nullopt;
}

int32_t TwipsToPixels(int32_t twips, double dotsPerInch) {
  // Written as a negation so that NaN falls back to 96 along with zero and negatives.
  if (!(dotsPerInch > 0)) dotsPerInch = 96;
  const auto pixels = static_cast<int32_t>(std::lround(twips * dotsPerInch / 1440.0));
  return pixels < 1 ? 1 : pixels;
}

ToolbarPlacement PlaceFloatingToolbar(const ToolbarRect& window, int32_t pointerX, int32_t pointerY,
                                      int32_t screenWidth, int32_t strip, int32_t overlap) {
  ToolbarPlacement placement{window, false};
  ToolbarRect& rect = placement.rect;
  const bool inside = window.left < pointerX && pointerX < window.left + window.width &&
                      window.top < pointerY && pointerY < window.top + window.height;
  if (!inside) {
    // The top edge wins over the sides. With a strip of 3 and a height of 68 the top becomes -65,
    // leaving rows 0 to 2 in view; a window near none of the three edges stays put.
    if (window.top <= 4) {
      rect.top = strip - window.height;
    } else if (window.left > 4) {
      if (window.left + window.width >= screenWidth - 4) rect.left = screenWidth - strip;
    } else {
      rect.left = strip - window.width;
    }
    return placement;
  }
  // The overlap keeps the screen's edge strictly inside the window: at top 0 a pointer on row 0
  // would count as outside and send the toolbar back.
  if (window.top < 0) {
    rect.top = -overlap;
  } else if (window.left < 0) {
    rect.left = -overlap;
  } else if (window.left + window.width >= screenWidth) {
    rect.left = screenWidth - window.width + overlap;
  }
  placement.show = true;
  return placement;
}

}  // namespace vel
