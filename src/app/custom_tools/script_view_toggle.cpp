#include "app/custom_tools/script_view_toggle.h"

#include <QDockWidget>

#include "app/main_frame.h"

namespace vel {
namespace {

QDockWidget* ScriptBar() {
  MainFrame* frame = MainFrame::Instance();
  return frame != nullptr ? frame->ScriptView() : nullptr;
}

}  // namespace

bool ScriptViewShown() {
  QDockWidget* bar = ScriptBar();
  return bar != nullptr && bar->isVisible();
}

void SetScriptViewShown(bool show) {
  QDockWidget* bar = ScriptBar();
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
