/*
 * Keeps one program-wide list of open interactive windows and one in-use flag, both behind free
 * functions. The flag is independent of the list: pushing or unlinking a window does not change
 * it.
 */
#include "dialogs/base/interactive_chain.h"

#include <algorithm>
#include <vector>

namespace vel {

namespace {

struct Chain {
  std::vector<QWidget*> windows;  // newest last
  bool inUse = false;
};

Chain& TheChain() {
  static Chain chain;
  return chain;
}

}  // namespace

QWidget* InteractiveChainHead() {
  const std::vector<QWidget*>& windows = TheChain().windows;
  return windows.empty() ? nullptr : windows.back();
}

void PushInteractiveWindow(QWidget* window) {
  if (window == nullptr) return;
  // A window already listed moves to the newest place and is never listed twice.
  UnlinkInteractiveWindow(window);
  TheChain().windows.push_back(window);
}

// The list holds bare pointers, so a window must be unlinked before it is destroyed.
void UnlinkInteractiveWindow(QWidget* window) {
  std::vector<QWidget*>& windows = TheChain().windows;
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

bool InteractiveWindowInChain(const QWidget* window) {
  const std::vector<QWidget*>& windows = TheChain().windows;
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

bool InteractiveInUse() {
  return TheChain().inUse;
}

void SetInteractiveInUse(bool inUse) {
  TheChain().inUse = inUse;
}

}  // namespace vel
