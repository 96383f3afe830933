#pragma once
// What the main frame keeps on behalf of sketch-interactive dialogs and
// sheets: the chain of those that are open, newest first, and the flag that
// one of them is in use (the sketch is taking clicks for it). The frame
// lives in the application library, which the dialogs may not link, so the
// record lives here and the frame reads it.
class QWidget;

namespace vel {

// The newest open sketch-interactive window, or null.
QWidget* InteractiveChainHead();
void PushInteractiveWindow(QWidget* window);
// Takes the window out of the chain wherever it is; nothing when absent.
void UnlinkInteractiveWindow(QWidget* window);
bool InteractiveWindowInChain(const QWidget* window);

bool InteractiveInUse();
void SetInteractiveInUse(bool inUse);

}  // namespace vel
