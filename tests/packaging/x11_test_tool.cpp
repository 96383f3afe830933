// What the end-to-end tests of the runner do on the display as a user
// would: ask a window to close the way a window manager's close button does
// (WM_DELETE_WINDOW), and press Ctrl+Alt with a function key through the
// XTEST extension, which reaches grabs as real keys do. XTEST is loaded at
// run time so that only its runtime library is needed.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int CloseWindow(Display* display, const char* id) {
  const Window window = std::strtoul(id, nullptr, 0);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return sent != 0 ? 0 : 1;
}

int PressCtrlAltFunctionKey(Display* display, int number) {
  using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);
  void* library = dlopen("libXtst.so.6", RTLD_NOW);
  auto fake = library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
  if (fake == nullptr) {
    std::fprintf(stderr, "x11_test_tool: XTEST is not available\n");
    return 1;
  }
  const KeyCode keys[] = {XKeysymToKeycode(display, XK_Control_L),
                          XKeysymToKeycode(display, XK_Alt_L),
                          XKeysymToKeycode(display, static_cast<KeySym>(XK_F1 + number - 1))};
  for (KeyCode key : keys) {
    if (key == 0) return 1;
  }
  for (KeyCode key : keys) fake(display, key, True, 0);
  for (int i = 2; i >= 0; --i) fake(display, keys[i], False, 0);
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x11_test_tool close WINDOW-ID | hotkey FUNCTION-KEY-NUMBER\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_test_tool: no display\n");
    return 1;
  }
  int status = 2;
  if (std::strcmp(argv[1], "close") == 0) {
    status = CloseWindow(display, argv[2]);
  } else if (std::strcmp(argv[1], "hotkey") == 0) {
    const int number = std::atoi(argv[2]);
    status = number >= 1 && number <= 12 ? PressCtrlAltFunctionKey(display, number) : 2;
  }
  XCloseDisplay(display);
  return status;
}
