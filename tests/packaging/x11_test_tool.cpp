// What the end-to-end tests of the runner do on the display as a user
// would: ask a window to close the way a window manager's close button does
// (WM_DELETE_WINDOW), press Ctrl+Alt with a function key or Ctrl with a
// letter, and click through
// the XTEST extension, which reaches grabs as real input does, and move a
// window as a window manager would. XTEST is loaded at run time so that
// only its runtime library is needed. Besides, it sends one request over a
// program's contract socket, as a host does, and prints the reply.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void* Xtest() {
  static void* library = dlopen("libXtst.so.6", RTLD_NOW);
  if (library == nullptr) std::fprintf(stderr, "x11_test_tool: XTEST is not available\n");
  return library;
}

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
  void* library = Xtest();
  auto fake = library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
  if (fake == nullptr) return 1;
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

// Ctrl with a letter key, as the user types a shortcut.
int PressCtrlLetter(Display* display, const char* letter) {
  using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);
  void* library = Xtest();
  auto fake = library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
  if (fake == nullptr || std::strlen(letter) != 1) return 1;
  const KeyCode keys[] = {XKeysymToKeycode(display, XK_Control_L),
                          XKeysymToKeycode(display, XStringToKeysym(letter))};
  if (keys[0] == 0 || keys[1] == 0) return 1;
  for (KeyCode key : keys) fake(display, key, True, 0);
  for (int i = 1; i >= 0; --i) fake(display, keys[i], False, 0);
  XSync(display, False);
  return 0;
}

// Presses the left button at (x, y), moves it to (toX, toY) in a few steps
// and lets go there: a click when both are the same place.
int Drag(Display* display, int x, int y, int toX, int toY) {
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  using FakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);
  void* library = Xtest();
  auto motion =
      library ? reinterpret_cast<FakeMotion>(dlsym(library, "XTestFakeMotionEvent")) : nullptr;
  auto button =
      library ? reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent")) : nullptr;
  if (motion == nullptr || button == nullptr) return 1;
  motion(display, -1, x, y, 0);
  XSync(display, False);
  usleep(100000);
  button(display, 1, True, 0);
  XSync(display, False);
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps && (toX != x || toY != y); ++step) {
    usleep(50000);
    motion(display, -1, x + (toX - x) * step / kSteps, y + (toY - y) * step / kSteps, 0);
    XSync(display, False);
  }
  usleep(100000);
  button(display, 1, False, 0);
  XSync(display, False);
  return 0;
}

// Ctrl+Alt with the key of a key symbol's name (m, Next, KP_5).
int PressCtrlAltKey(Display* display, const char* name) {
  using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);
  void* library = Xtest();
  auto fake = library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
  const KeySym symbol = XStringToKeysym(name);
  if (fake == nullptr || symbol == NoSymbol) return 1;
  const KeyCode keys[] = {XKeysymToKeycode(display, XK_Control_L),
                          XKeysymToKeycode(display, XK_Alt_L), XKeysymToKeycode(display, symbol)};
  for (KeyCode key : keys) {
    if (key == 0) return 1;
  }
  for (KeyCode key : keys) fake(display, key, True, 0);
  for (int i = 2; i >= 0; --i) fake(display, keys[i], False, 0);
  XSync(display, False);
  return 0;
}

// Holds Ctrl+Alt with the key on the root window for a while, as a desktop
// that binds it does.
int HoldCtrlAltKey(Display* display, const char* name, int seconds) {
  const KeySym symbol = XStringToKeysym(name);
  const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(display, symbol) : 0;
  if (code == 0) return 1;
  for (unsigned int locks :
       {0u, static_cast<unsigned int>(LockMask), static_cast<unsigned int>(Mod2Mask),
        static_cast<unsigned int>(LockMask | Mod2Mask)}) {
    XGrabKey(display, code, ControlMask | Mod1Mask | locks, DefaultRootWindow(display), True,
             GrabModeAsync, GrabModeAsync);
  }
  XSync(display, False);
  std::printf("held\n");
  std::fflush(stdout);
  sleep(static_cast<unsigned int>(seconds));
  return 0;
}

// Gives the keyboard to a window ("root": to no program), as a window
// manager does when the user brings another window to the front.
int FocusWindow(Display* display, const char* id) {
  const Window window =
      std::strcmp(id, "root") == 0 ? DefaultRootWindow(display) : std::strtoul(id, nullptr, 0);
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  return 0;
}

// Moves the pointer only.
int Point(Display* display, int x, int y) {
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  void* library = Xtest();
  auto motion =
      library ? reinterpret_cast<FakeMotion>(dlsym(library, "XTestFakeMotionEvent")) : nullptr;
  if (motion == nullptr) return 1;
  motion(display, -1, x, y, 0);
  XSync(display, False);
  return 0;
}

int MoveWindow(Display* display, const char* id, int x, int y) {
  XMoveWindow(display, std::strtoul(id, nullptr, 0), x, y);
  XSync(display, False);
  return 0;
}

// One request line to the socket; the reply line goes to standard output.
int Contract(const char* path, const char* line) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || std::strlen(path) >= sizeof(address.sun_path)) return 1;
  std::strcpy(address.sun_path, path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    std::perror("x11_test_tool: connect");
    close(fd);
    return 1;
  }
  const std::string request = std::string(line) + "\n";
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return 1;
  }
  std::string reply;
  char c = 0;
  pollfd wait{fd, POLLIN, 0};
  while (poll(&wait, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n') reply += c;
  close(fd);
  if (c != '\n') return 1;
  std::printf("%s\n", reply.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "contract") == 0) return Contract(argv[2], argv[3]);
  if (argc < 3 || argc > 6) {
    std::fprintf(stderr,
                 "usage: x11_test_tool close WINDOW-ID | hotkey FUNCTION-KEY-NUMBER |\n"
                 "       click X Y | point X Y | drag X Y TO-X TO-Y | move WINDOW-ID X Y |\n"
                 "       ctrl LETTER | ctrlalt KEYSYM | holdkey KEYSYM SECONDS |\n"
                 "       focus WINDOW-ID|root |\n"
                 "       contract SOCKET LINE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_test_tool: no display\n");
    return 1;
  }
  int status = 2;
  if (std::strcmp(argv[1], "click") == 0 && argc == 4) {
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    status = Drag(display, x, y, x, y);
  } else if (std::strcmp(argv[1], "point") == 0 && argc == 4) {
    status = Point(display, std::atoi(argv[2]), std::atoi(argv[3]));
  } else if (std::strcmp(argv[1], "holdkey") == 0 && argc == 4) {
    status = HoldCtrlAltKey(display, argv[2], std::atoi(argv[3]));
  } else if (std::strcmp(argv[1], "drag") == 0 && argc == 6) {
    status = Drag(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                  std::atoi(argv[5]));
  } else if (std::strcmp(argv[1], "move") == 0 && argc == 5) {
    status = MoveWindow(display, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  } else if (argc != 3) {
    status = 2;
  } else if (std::strcmp(argv[1], "ctrl") == 0) {
    status = PressCtrlLetter(display, argv[2]);
  } else if (std::strcmp(argv[1], "ctrlalt") == 0) {
    status = PressCtrlAltKey(display, argv[2]);
  } else if (std::strcmp(argv[1], "focus") == 0) {
    status = FocusWindow(display, argv[2]);
  } else if (std::strcmp(argv[1], "close") == 0) {
    status = CloseWindow(display, argv[2]);
  } else if (std::strcmp(argv[1], "hotkey") == 0) {
    const int number = std::atoi(argv[2]);
    status = number >= 1 && number <= 12 ? PressCtrlAltFunctionKey(display, number) : 2;
  }
  XCloseDisplay(display);
  return status;
}
