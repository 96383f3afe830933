#include "app/shell/late_dock.h"

namespace vel {

void LateDock::setVisible(bool visible) {
  if (visible && pending_) {
    QWidget* widget = pending_;
    pending_ = nullptr;
    setWidget(widget);
  }
  QDockWidget::setVisible(visible);
}

void SetDockWidgetWhenShown(QDockWidget* dock, QWidget* widget) {
  if (dock == nullptr) return;
  auto* late = dynamic_cast<LateDock*>(dock);
  if (late == nullptr || late->isVisible()) {
    dock->setWidget(widget);
    return;
  }
  // Until then it waits as a plain child of the hidden dock (not hidden
  // itself, so that the dock's layout shows it with the dock).
  late->pending_ = widget;
}

}  // namespace vel
