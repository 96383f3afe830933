#include "app/shell/frame_access.h"

#include <QDockWidget>

namespace vel {
namespace {

FrameAccess* g_frame = nullptr;

QDockWidget* FrameScriptBar() {
  const FrameAccess* frame = FrameAccess::Instance();
  return frame != nullptr ? frame->ScriptView() : nullptr;
}

}  // namespace

FrameAccess* FrameAccess::Instance() {
  return g_frame;
}

void FrameAccess::SetInstance(FrameAccess* frame) {
  g_frame = frame;
}

QWidget* FrameWindow() {
  FrameAccess* frame = FrameAccess::Instance();
  return frame != nullptr ? frame->Window() : nullptr;
}

bool FrameScriptViewShown() {
  QDockWidget* bar = FrameScriptBar();
  return bar != nullptr && bar->isVisible();
}

void ShowFrameScriptView(bool show) {
  QDockWidget* bar = FrameScriptBar();
  if (bar == nullptr) return;
  if (show) {
    bar->setAttribute(Qt::WA_ShowWithoutActivating, true);
    bar->show();
  } else {
    bar->hide();
  }
}

}  // namespace vel
