/*
 * Talks to the X server through Qt's own display connection to set window properties and look for
 * a compositor. Each function returns false without an X11 display, so callers need no platform
 * check first.
 */
#include "app/contract/x11_window.h"

#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>
#include <QWidget>

// Xlib's macros clash with Qt names; it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vel {

namespace {

Display* X11Display() {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace

bool OnX11Display() {
  return X11Display() != nullptr;
}

bool X11CompositorRunning() {
  Display* display = X11Display();
  if (display == nullptr) return false;
  // The selection is named per screen: screen 0 gives _NET_WM_CM_S0.
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
  const Atom selection = XInternAtom(display, name.constData(), False);
  return XGetSelectionOwner(display, selection) != None;
}

bool SetX11WindowClass(QWidget* window, const QByteArray& instance, const QByteArray& className) {
  Display* display = X11Display();
  if (display == nullptr || window == nullptr) return false;
  // XClassHint takes writable char pointers, so it points into local copies that live until
  // XSetClassHint has read them.
  QByteArray instanceCopy = instance;
  QByteArray classCopy = className;
  XClassHint hint;
  hint.res_name = instanceCopy.data();
  hint.res_class = classCopy.data();
  XSetClassHint(display, static_cast<Window>(window->winId()), &hint);
  XFlush(display);
  return true;
}

bool SetX11StringProperty(QWidget* window, const char* name, const QByteArray& value) {
  Display* display = X11Display();
  if (display == nullptr || window == nullptr) return false;
  const Atom property = XInternAtom(display, name, False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  // winId creates the native window if there is none yet. Format 8 makes the length a count of
  // bytes.
  XChangeProperty(display, static_cast<Window>(window->winId()), property, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.constData()),
                  static_cast<int>(value.size()));
  // Xlib buffers requests; the flush sends this one now.
  XFlush(display);
  return true;
}

}  // namespace vel
