/*
 * Keeps a control's number as a dynamic Qt property on the widget itself, so lookup needs no
 * separate table and the number disappears with the widget.
 */
#include "dialogs/base/control_id.h"

#include <QVariant>
#include <QWidget>

namespace vel {

namespace {

constexpr char kIdProperty[] = "velControlId";

}  // namespace

void SetControlId(QWidget* control, uint16_t id) {
  if (control != nullptr) control->setProperty(kIdProperty, static_cast<uint>(id));
}

uint16_t ControlId(const QWidget* control) {
  if (control == nullptr) return 0;
  // An unset property gives an invalid QVariant, whose toUInt is 0.
  return static_cast<uint16_t>(control->property(kIdProperty).toUInt());
}

QWidget* FindControl(const QWidget* window, uint16_t id) {
  if (window == nullptr || id == 0) return nullptr;
  for (QWidget* child : window->findChildren<QWidget*>()) {
    if (ControlId(child) == id) return child;
  }
  return nullptr;
}

}  // namespace vel
