#pragma once
// Work that start-up owes the user but that need not hold up the first
// picture of the main window (the splash and its text layout): it runs once
// the window has first painted, from the event loop.
#include <functional>

class QWidget;

namespace vel {

// Runs `work` once after `window`'s first paint; at once when the window is
// null. Nothing runs if the window goes before it paints.
void RunAfterFirstPaint(QWidget* window, std::function<void()> work);

}  // namespace vel
