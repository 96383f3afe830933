/*
 * Shows, hides and reports the script view's dock, looked up through the main frame on each call;
 * without a frame or dock it counts as hidden and setting it does nothing.
 */
#include "app/script_view_toggle.h"

#include <QDockWidget>

#include "app/main_frame.h"

namespace vel {
namespace {

QDockWidget* Bar() {
  MainFrame* frame = MainFrame::Instance();
  return frame != nullptr ? frame->ScriptView() : nullptr;
}

}  // namespace

bool ScriptViewShown() {
  QDockWidget* bar = Bar();
  return bar != nullptr && bar->isVisible();
}

void SetScriptViewShown(bool show) {
  QDockWidget* bar = Bar();
  if (bar == nullptr) return;
  if (show) {
    // Shown without taking the focus from the sketch.
    bar->setAttribute(Qt::WA_ShowWithoutActivating, true);
    bar->show();
  } else {
    bar->hide();
  }
}

}  // namespace vel
