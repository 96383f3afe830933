#pragma once
// Properties of the main window on an X11 display, which the programs that
// host this one read: the window's class and the contract properties. On
// other platforms (the offscreen one of the tests) these do nothing.
#include <QByteArray>

class QWidget;

namespace vel {

// True when the program draws on an X11 display.
bool OnX11Display();
// True when a compositing manager owns the screen's _NET_WM_CM_S<n>
// selection, so that translucent windows show as such.
bool X11CompositorRunning();
// Sets the window's WM_CLASS (instance and class name).
bool SetX11WindowClass(QWidget* window, const QByteArray& instance, const QByteArray& className);
// Sets a string property of the window (created as needed).
bool SetX11StringProperty(QWidget* window, const char* name, const QByteArray& value);

}  // namespace vel
