#pragma once
// A dock whose widget joins it just before the dock is first shown: laying
// the widget out (measuring its labels and fields) waits until a user wants
// the dock, which most runs never do.
#include <QDockWidget>
#include <QPointer>

namespace vel {

class LateDock : public QDockWidget {
 public:
  using QDockWidget::QDockWidget;

  void setVisible(bool visible) override;

 private:
  friend void SetDockWidgetWhenShown(QDockWidget* dock, QWidget* widget);
  QPointer<QWidget> pending_;
};

// Makes `widget` the dock's widget: at once for a plain or shown dock, just
// before its first show for a hidden LateDock. The widget should already be
// a child of the dock.
void SetDockWidgetWhenShown(QDockWidget* dock, QWidget* widget);

}  // namespace vel
