/*
 * Wraps X11 requests on two display connections. The free functions for windows and markers borrow
 * the one Qt's application holds and fall back to an empty result or do nothing when there is
 * none. HotKeyGrabs opens its own, makes its grabs there and polls it for key presses. Functions
 * that only send requests flush afterwards, because xcb merely buffers them; those that need an
 * answer block for the reply.
 */
#include "packaging/hosting/x11_windows.h"

#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Xlib's macros clash with Qt names; it comes last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace vel {

namespace {

// Null without a QGuiApplication, and also when Qt runs on a platform other than X11; the two
// accessors below pass that null on to their callers.
QNativeInterface::QX11Application* X11() {
  return qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                            : nullptr;
}

xcb_connection_t* Connection() {
  auto* x11 = X11();
  return x11 != nullptr ? x11->connection() : nullptr;
}

Display* XDisplay() {
  auto* x11 = X11();
  return x11 != nullptr ? x11->display() : nullptr;
}

// The iterator starts at the first screen and is not advanced, so this is that screen's root
// window.
xcb_window_t Root(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// xcb allocates replies with malloc, so they must go back through free and not delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// With onlyIfExists the server answers XCB_ATOM_NONE for a name no client has interned yet,
// instead of creating the atom. A failed request gives the same value.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false) {
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, onlyIfExists, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  // XCB_ATOM_NONE arrives here when a lookup with onlyIfExists found no such name, and then no
  // window can carry the property.
  if (property == XCB_ATOM_NONE) return {};
  // Properties we read are short; a generous bound keeps a hostile one small.
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
      nullptr));
  // Format 8 means bytes. A property the window does not have comes back with format 0, so it
  // gives the empty string too. The 4096 asked for above counts 32-bit units, which allows at most
  // 16384 bytes.
  if (!reply || reply->format != 8) return {};
  const int length = xcb_get_property_value_length(reply.get());
  const char* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(value, static_cast<size_t>(length));
}

int64_t WindowPid(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom) {
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
      nullptr));
  // Exactly one 32-bit value is accepted. The -1 for anything else cannot equal the pid of a
  // running process, so a window without the property never matches one.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) return -1;
  return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// WM_CLASS is "instance\0class\0".
std::string ClassName(const std::string& wmClass) {
  const size_t zero = wmClass.find('\0');
  if (zero == std::string::npos) return {};
  std::string name = wmClass.substr(zero + 1);
  const size_t end = name.find('\0');
  // For "app\0App\0" the part after the first zero is "App\0", cut here to "App". With the zero
  // left in, the comparison with a plain class name would fail on the length.
  if (end != std::string::npos) name.resize(end);
  return name;
}

// A key grab matches the modifier state exactly, so each combination of Caps Lock and Mod2, where
// Num Lock usually sits, needs a grab of its own.
const uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

}  // namespace

bool X11Available() {
  return Connection() != nullptr;
}

X11Window FindProgramWindow(const char* className, int64_t pid, const char* requiredProperty) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return 0;
  const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
  // Looked up without creating it: if no client has interned the name, no window can carry the
  // property and the walk is spared.
  const xcb_atom_t required = Atom(connection, requiredProperty, true);
  if (required == XCB_ATOM_NONE) return 0;
  // Depth first, so a window manager's frames around top-level windows do
  // not hide them; the depth is bounded against odd trees.
  std::vector<std::pair<xcb_window_t, int>> pending{{Root(connection), 0}};
  while (!pending.empty()) {
    const auto [window, depth] = pending.back();
    pending.pop_back();
    // The root itself is not a candidate. The class is compared first, so the further round trips
    // for pid and property are made only for windows of the right class.
    if (depth > 0 && ClassName(Property(connection, window, XCB_ATOM_WM_CLASS)) == className &&
        WindowPid(connection, window, pidAtom) == pid &&
        !Property(connection, window, required).empty()) {
      return window;
    }
    // Windows three levels below the root are still tested above, but their children are not
    // listed.
    if (depth >= 3) continue;
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    // A window can vanish between being listed and being asked for its children; the search goes
    // on with the rest.
    if (!tree) continue;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // The list is used as a stack, so pushing the children backwards makes the first one come off
    // next.
    for (int i = count - 1; i >= 0; --i) pending.emplace_back(children[i], depth + 1);
  }
  return 0;
}

bool X11WindowExists(X11Window window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr || window == 0) return false;
  // A window that is gone yields an error in place of a reply. The error is the caller's to free,
  // and free accepts the null of the good case.
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, window), &error));
  std::free(error);
  return reply != nullptr;
}

std::string X11StringProperty(X11Window window, const char* name) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return {};
  return Property(connection, window, Atom(connection, name, true));
}

void ReparentToRoot(X11Window window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr || !X11WindowExists(window)) return;
  // Still mapped after the move, since its program thinks it shows.
  xcb_reparent_window(connection, window, Root(connection), 0, 0);
  xcb_map_window(connection, window);
  xcb_flush(connection);
}

bool X11WindowGeometry(X11Window window, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr || window == 0) return false;
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_get_geometry_reply_t> reply(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), &error));
  std::free(error);
  // The out parameters keep their old values when this fails.
  if (!reply) return false;
  *x = reply->x;
  *y = reply->y;
  *width = reply->width;
  *height = reply->height;
  return true;
}

void PlaceX11Window(X11Window window, int32_t x, int32_t y, int32_t width, int32_t height) {
  xcb_connection_t* connection = Connection();
  // X refuses a width or height of zero, so such a size sends nothing and leaves the window where
  // it is.
  if (connection == nullptr || window == 0 || width <= 0 || height <= 0) return;
  const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                             static_cast<uint32_t>(std::min(width, 65535)),
                             static_cast<uint32_t>(std::min(height, 65535))};
  // The server reads the values in the order of the mask bits: x, y, width, height. A negative x
  // or y survives the cast to unsigned, because the low 16 bits are read back as a signed number.
  xcb_configure_window(connection, window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(connection);
}

void TellWindowItsPlace(X11Window window, int32_t x, int32_t y, int32_t width, int32_t height) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr || window == 0 || width <= 0 || height <= 0) return;
  // As a window manager tells a window it has framed where it now is on
  // the screen: a sent ConfigureNotify in root coordinates.
  xcb_configure_notify_event_t event{};
  event.response_type = XCB_CONFIGURE_NOTIFY;
  event.event = window;
  event.window = window;
  event.above_sibling = XCB_NONE;
  event.x = static_cast<int16_t>(x);
  event.y = static_cast<int16_t>(y);
  // Capped before narrowing to 16 bits: 70000 becomes 65535, where a bare cast would wrap it to
  // 4464.
  event.width = static_cast<uint16_t>(std::min(width, 65535));
  event.height = static_cast<uint16_t>(std::min(height, 65535));
  event.border_width = 0;
  event.override_redirect = 0;
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection);
}

void KeepOnRunnerExit(X11Window window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr || window == 0) return;
  // The save set lives in the X server. When this connection closes, by a crash as well, the
  // server moves a window in the set out of our windows and maps it, instead of destroying it with
  // them.
  xcb_change_save_set(connection, XCB_SET_MODE_INSERT, window);
  xcb_flush(connection);
}

bool X11FocusInside(X11Window window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr || window == 0) return false;
  Reply<xcb_get_input_focus_reply_t> focus(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  // From here the walk goes upwards, from the focused window through its parents, until it meets
  // `window` or reaches the root.
  if (!focus) return false;
  xcb_window_t current = focus->focus;
  const xcb_window_t root = Root(connection);
  // Bounded: a window tree deeper than this is no toolkit's.
  for (int depth = 0; depth < 64 && current != XCB_WINDOW_NONE && current != root; ++depth) {
    if (current == window) return true;
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr));
    // Also the way out when the focus is the special value PointerRoot, which is no window and so
    // has no tree to query.
    if (!tree) return false;
    current = tree->parent;
  }
  return false;
}

namespace {

// Ctrl+Alt with the key on the window whatever the lock keys; none of it
// when another client holds the key with some lock combination.
bool GrabKeyEveryLock(xcb_connection_t* connection, xcb_window_t window, uint8_t code) {
  bool ok = true;
  for (uint16_t locks : kLockMasks) {
    // The checked request waits for the server's verdict, so a refusal because another client
    // holds the combination is seen here and not later as a stray error event.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_grab_key_checked(connection, 1, window, kCtrlAlt | locks, code,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error != nullptr) ok = false;
    std::free(error);
  }
  if (!ok) {
    // All four are released, including any that were refused: ungrabbing a combination this client
    // does not hold has no effect on its holder.
    for (uint16_t locks : kLockMasks) xcb_ungrab_key(connection, code, window, kCtrlAlt | locks);
    xcb_flush(connection);
  }
  return ok;
}

}  // namespace

// Keeps xcb's types out of the header. Within the class this name hides the helper function
// Connection above. A null xcb means no connection, and the methods test for it.
struct HotKeyGrabs::Connection {
  xcb_connection_t* xcb = nullptr;
};

HotKeyGrabs::HotKeyGrabs() : connection_(new Connection) {
  // Asked first so that nothing is opened when Qt runs on another platform, even if DISPLAY names
  // a server.
  if (X11Available()) {
    connection_->xcb = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so failure has to be asked for, and the
    // object still needs its disconnect.
    if (xcb_connection_has_error(connection_->xcb) != 0) {
      xcb_disconnect(connection_->xcb);
      connection_->xcb = nullptr;
    }
  }
}

HotKeyGrabs::~HotKeyGrabs() {
  UngrabAll();
  if (connection_->xcb != nullptr) xcb_disconnect(connection_->xcb);
  delete connection_;
}

uint8_t HotKeyGrabs::GrabCtrlAltFunctionKey(int functionKey) {
  if (functionKey < 1 || functionKey > 12 || connection_->xcb == nullptr) return 0;
  // The keysyms of F1 to F12 are consecutive: 5 gives XK_F1 + 4, which is XK_F5.
  return GrabCtrlAltKey(Root(connection_->xcb), static_cast<uint32_t>(XK_F1 + functionKey - 1));
}

uint8_t HotKeyGrabs::GrabCtrlAltKey(X11Window window, uint32_t keysym) {
  Display* display = XDisplay();
  xcb_connection_t* connection = connection_->xcb;
  if (display == nullptr || connection == nullptr || window == 0) return 0;
  // The lookup needs an Xlib display, so it goes through Qt's. Key codes belong to the server and
  // hold on our own connection as well. 0 means no key carries the keysym.
  const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
  if (code == 0) return 0;
  const xcb_window_t root = Root(connection);
  // A grab nearer the root wins: a desktop that holds the key on the root
  // window would take it from ours unseen. A moment's grab there tells.
  if (window != root && !GrabKeyEveryLock(connection, root, code)) return 0;
  // The trial grab has to go before the real one is made; left in place it would win over the grab
  // on the window.
  if (window != root) {
    for (uint16_t locks : kLockMasks) xcb_ungrab_key(connection, code, root, kCtrlAlt | locks);
  }
  if (!GrabKeyEveryLock(connection, window, code)) return 0;
  // Recorded only once all lock combinations are held, since UngrabAll releases all of them for
  // each entry.
  grabbed_.emplace_back(code, window);
  return code;
}

void HotKeyGrabs::UngrabAll() {
  xcb_connection_t* connection = connection_->xcb;
  if (connection == nullptr) return;
  for (const auto& [code, window] : grabbed_) {
    for (uint16_t locks : kLockMasks) xcb_ungrab_key(connection, code, window, kCtrlAlt | locks);
  }
  // With the list empty a second call releases nothing, and the open connection can take new
  // grabs.
  grabbed_.clear();
  xcb_flush(connection);
}

int HotKeyGrabs::FileDescriptor() const {
  // Round trips such as those of a grab can already move events into xcb's own queue, so a
  // descriptor with nothing to read does not prove that TakePresses would return nothing.
  return connection_->xcb != nullptr ? xcb_get_file_descriptor(connection_->xcb) : -1;
}

std::vector<uint8_t> HotKeyGrabs::TakePresses() {
  std::vector<uint8_t> presses;
  if (connection_->xcb == nullptr) return presses;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->xcb)) {
    // The top bit only marks an event as sent by a client, so it is masked off before the type is
    // compared.
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
      auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
      // While a grabbed key is held down the keyboard as a whole is grabbed, so presses of other
      // keys can arrive too. A held key repeats, which can put its code in the list more than
      // once.
      if (IsCtrlAltState(key->state)) presses.push_back(key->detail);
    }
    std::free(event);
  }
  return presses;
}

bool MarkerHeldByOther(const char* name) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return false;
  Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, Atom(connection, name)), nullptr));
  // Any owner counts, one of our own windows included, so this has to be asked before ClaimMarker.
  // The server drops the ownership when the owner's window or connection goes, so a runner that
  // crashed leaves no marker behind.
  return reply && reply->owner != XCB_WINDOW_NONE;
}

void ClaimMarker(const char* name, X11Window owner) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return;
  // Takes the selection over from whoever owns it; the last claim wins.
  xcb_set_selection_owner(connection, owner, Atom(connection, name), XCB_CURRENT_TIME);
  xcb_flush(connection);
}

void ReleaseMarker(const char* name, X11Window owner) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return;
  const xcb_atom_t atom = Atom(connection, name);
  Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, atom), nullptr));
  // Cleared only while `owner` still has it; otherwise the marker of a runner that claimed it
  // later would be lost.
  if (reply && reply->owner == owner) {
    xcb_set_selection_owner(connection, XCB_WINDOW_NONE, atom, XCB_CURRENT_TIME);
    xcb_flush(connection);
  }
}

bool IsCtrlAltState(uint16_t state) {
  // Lock, Mod2 and the pointer button bits are dropped, while Shift and Mod4 count against a
  // match. Ctrl+Alt with Mod2 is 0x1c, masked to 0x0c, which is kCtrlAlt; with Shift added 0x0d
  // remains and the test fails.
  const uint16_t relevant =
      state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
  return relevant == kCtrlAlt;
}

}  // namespace vel
