/*
 * Keeps one non-owning pointer to the current frame and reads it anew on each call, so a missing
 * frame or script view yields null, false or no action.
 */
#include "app/shell/frame_access.h"

#include <QDockWidget>
#include <QScreen>

#include "dialogs/base/dialog_position.h"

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
    // A floating view stays whole inside the work area.
    if (QScreen* screen = bar->screen(); bar->isFloating() && screen != nullptr) {
      const QRect area = screen->availableGeometry();
      // frameSize() includes the title bar and borders, while resize() leaves them out: 30 px of
      // decoration in a 1000 px high area allow 970 px of content.
      const QSize margins = bar->frameSize() - bar->size();
      bar->resize(bar->size().boundedTo(area.size() - margins));
      // size() is read after the resize, so the reduced size is the one placed.
      bar->move(KeepOnDesktop(bar->pos(), bar->size() + margins, area));
    }
    bar->show();
  } else {
    bar->hide();
  }
}

}  // namespace vel
