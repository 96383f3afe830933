#pragma once
// What the control does with the keys a presenter presses while its host
// or the program is in front, where the page tabs lie, and where the
// floating toolbar goes at the screen's edge. Portable C++: the widget
// turns Qt and X11 key events into the key numbers used here.
#include <cstdint>
#include <optional>
#include <vector>

namespace vel {

// Key numbers as the program's own commands count them.
namespace hostkey {
inline constexpr int32_t kSpace = 32;
inline constexpr int32_t kPageUp = 33;
inline constexpr int32_t kPageDown = 34;
inline constexpr int32_t kLeft = 37;
inline constexpr int32_t kUp = 38;
inline constexpr int32_t kRight = 39;
inline constexpr int32_t kDown = 40;
inline constexpr int32_t kDigit1 = 49;
inline constexpr int32_t kDigit9 = 57;
inline constexpr int32_t kH = 72;
inline constexpr int32_t kM = 77;
inline constexpr int32_t kS = 83;
inline constexpr int32_t kT = 84;
inline constexpr int32_t kKeypad1 = 97;
inline constexpr int32_t kKeypad9 = 105;
}  // namespace hostkey

// The host's slide commands and the program's Save.
inline constexpr uint32_t kNextSlideCommand = 65929;
inline constexpr uint32_t kPreviousSlideCommand = 65930;
inline constexpr uint32_t kSaveSketchCommand = 36868;

// What the keys act on: the control's switches, the program and the host.
class HostKeyTarget {
 public:
  virtual ~HostKeyTarget() = default;
  virtual void ToggleFullScreen() = 0;
  virtual void ToggleShow() = 0;
  virtual void ToggleMenu() = 0;
  virtual void ToggleTool() = 0;
  // An arrow key (37-40).
  virtual void ScrollKey(int32_t key) = 0;
  // A digit key (49-57).
  virtual void PageDigit(int32_t key) = 0;
  // The program's own page keys: -1 previous, 1 next.
  virtual void PageKey(int32_t step) = 0;
  virtual void ProgramCommand(uint32_t command) = 0;
  // kNextSlideCommand or kPreviousSlideCommand, to the host.
  virtual void SlideCommand(uint32_t command) = 0;
};

// Acts on one key press; true when the key is used up (the host does not
// see it). The slide keys act only while a document is open; plain page
// keys go to the program and on to the host as well.
bool HandleHostKey(HostKeyTarget& target, int32_t key, bool ctrl, bool alt, bool documentOpen);

// The Ctrl+Alt keys the control asks for (grabbed on the host's window
// while the program has the keyboard).
std::vector<int32_t> CtrlAltHostKeys();

// The page tab under x in the tab strip: right edges as the program
// reports them, one a tab. A tab lies strictly between the edge before it
// (0 for the first) and its own; an edge selects nothing, and a single
// tab none, there being no other page to go to.
std::optional<int32_t> PageAt(const std::vector<int32_t>& rightEdges, int32_t x);

// The floating toolbar's window in screen pixels.
struct ToolbarRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const ToolbarRect&) const = default;
};
struct ToolbarPlacement {
  ToolbarRect rect;
  bool show = false;  // the pointer is on it: show it whole
};
// Pixels for a length in twips at the screen's dots per inch, at least one.
int32_t TwipsToPixels(int32_t twips, double dotsPerInch);
// Slides the toolbar to its strip at the edge it lies at, or out when the
// pointer is strictly inside it. `strip` is 40 twips, `overlap` 10 twips,
// both in pixels.
ToolbarPlacement PlaceFloatingToolbar(const ToolbarRect& window, int32_t pointerX, int32_t pointerY,
                                      int32_t screenWidth, int32_t strip, int32_t overlap);

}  // namespace vel
