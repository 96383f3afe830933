#pragma once
// Numeric ids of dialog controls. Layout tables and id lists name controls
// by number, as the dialogs that fill them do; a control takes its number
// here once it is created.
#include <cstdint>

class QWidget;

namespace vel {

// The ids every dialog shares.
inline constexpr uint16_t kControlIdOk = 1;
inline constexpr uint16_t kControlIdCancel = 2;
inline constexpr uint16_t kControlIdHelp = 57670;

void SetControlId(QWidget* control, uint16_t id);
// 0 when the control has no id.
uint16_t ControlId(const QWidget* control);
// The first descendant of the window with the id (0 finds nothing).
QWidget* FindControl(const QWidget* window, uint16_t id);

}  // namespace vel
