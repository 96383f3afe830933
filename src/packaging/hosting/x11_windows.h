#pragma once
// What the runner needs of the X11 display: finding the program's main
// window by its class and process, reading its properties, giving it back
// to the root window, and the two global hot keys.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vel {

using X11Window = uint32_t;

// False when the runner is not on an X11 display.
bool X11Available();
// The first window below the root (searched depth first) whose WM_CLASS
// class is `className`, whose _NET_WM_PID is `pid` and which carries the
// property `requiredProperty`; 0 when there is none.
X11Window FindProgramWindow(const char* className, int64_t pid, const char* requiredProperty);
bool X11WindowExists(X11Window window);
std::string X11StringProperty(X11Window window, const char* name);
// Moves the window out of ours, so that destroying ours leaves it alive.
void ReparentToRoot(X11Window window);
// The window's place in its parent and its size; false when it is gone.
bool X11WindowGeometry(X11Window window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// Moves and sizes the window in its parent, whatever the toolkit last
// knew of a window that another program owns.
void PlaceX11Window(X11Window window, int32_t x, int32_t y, int32_t width, int32_t height);
// Tells the program that owns the window where it is on the screen (root
// coordinates), as a window manager does: the program places its menus
// and dialogs by it, and would otherwise take its place inside ours for
// its place on the screen.
void TellWindowItsPlace(X11Window window, int32_t x, int32_t y, int32_t width, int32_t height);
// Whether the window that has the keyboard is `window` or lies inside it.
bool X11FocusInside(X11Window window);
// Has the display give the window back to the root window, should the
// runner end without doing so itself.
void KeepOnRunnerExit(X11Window window);

// Global hot keys: Ctrl+Alt with a function key, grabbed on the root window
// whatever the lock keys are. They use a display connection of their own,
// so that the presses arrive as plain key events and not through the input
// extension that the toolkit's connection has selected.
class HotKeyGrabs {
 public:
  HotKeyGrabs();
  ~HotKeyGrabs();
  HotKeyGrabs(const HotKeyGrabs&) = delete;
  HotKeyGrabs& operator=(const HotKeyGrabs&) = delete;

  // The key code grabbed, 0 on failure.
  uint8_t GrabCtrlAltFunctionKey(int functionKey);
  // Ctrl+Alt with the key of `keysym`, grabbed on `window` only: the presses
  // arrive here while the keyboard is in that window or one inside it. The
  // key code grabbed, 0 on failure (another client holds it).
  uint8_t GrabCtrlAltKey(X11Window window, uint32_t keysym);
  void UngrabAll();
  // -1 without a connection.
  int FileDescriptor() const;
  // Key codes pressed with Ctrl+Alt since the last call.
  std::vector<uint8_t> TakePresses();

 private:
  struct Connection;
  Connection* connection_;
  // Key code and the window it is grabbed on.
  std::vector<std::pair<uint8_t, X11Window>> grabbed_;
};

// A marker that one runner holds while its hot keys are registered: the
// ownership of a selection named `name`, held by `owner`.
bool MarkerHeldByOther(const char* name);
void ClaimMarker(const char* name, X11Window owner);
void ReleaseMarker(const char* name, X11Window owner);
// Ctrl and Alt without Shift, lock keys ignored.
bool IsCtrlAltState(uint16_t state);

}  // namespace vel
