/*
 * Lets the engine run the library's dialogs through the DialogServices interface, and takes the
 * active dialog and its modeless neighbours out of use while another dialog runs.
 * DisableActiveDialogs records what it disabled in a heap object and hands it out as an opaque
 * token; RestoreActiveDialogs enables those windows that still exist and frees it. A non-null
 * token must be restored once, or the windows stay disabled and the record leaks. The properties
 * calls share one rule: with a sheet open they beep and start no second one.
 */
#include "dialogs/dialog_services_impl.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <vector>

#include "dialogs/base/dialog_beep.h"
#include "dialogs/base/vel_dialog.h"
#include "dialogs/custom_tools/missing_givens_dialog.h"
#include "dialogs/display/label_multiple_dialog.h"
#include "dialogs/graph/parameter_dialog.h"
#include "dialogs/graph/table_entry_dialogs.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "properties/properties_run.h"

namespace vel {
namespace {

// QPointers, since a window may be destroyed while the other dialog runs; its entry then turns
// null and is passed over on restore.
struct DisabledWindows {
  QPointer<QWidget> dialog;
  std::vector<QPointer<QWidget>> modeless;
};

bool RunsOwnModalLoop(const QWidget* window) {
  // A window without the property yields an invalid QVariant, which reads as false.
  return window != nullptr && window->property(VelDialog::kOwnModalLoopProperty).toBool();
}

// The windows a modal dialog leaves the user: the program's other
// visible, enabled windows that are neither menus, tips nor main windows.
bool IsModelessWindow(const QWidget* window, const QWidget* dialog) {
  // Windows already disabled are left out of the record, so a restore does not enable what someone
  // else had disabled, an outer call included.
  if (window == dialog || !window->isWindow() || !window->isVisible() || !window->isEnabled()) {
    return false;
  }
  const Qt::WindowType type = window->windowType();
  if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) return false;
  return !window->isModal() && !RunsOwnModalLoop(window) &&
         qobject_cast<const QMainWindow*>(window) == nullptr;
}

// The vel:: prefix in the forwarding methods is needed: the bare name would find the class's own
// member first.
class DialogsLibraryServices : public DialogServices {
 public:
  void* DisableActiveDialog() override { return DisableActiveDialogs(); }
  void RestoreActiveDialog(void* token) override { RestoreActiveDialogs(token); }
  void RunMissingGivensDialog(TextNode* message) override { vel::RunMissingGivensDialog(message); }
  int32_t RunParameterDialog(Sketch* sketch, ParameterDialogRecord* record) override {
    return vel::RunParameterDialog(sketch, record);
  }
  int32_t RunTableAddDialog(TableAddRecord* record) override {
    return vel::RunTableAddDialog(record);
  }
  int32_t RunTableRemoveDialog(TableRemoveRecord* record) override {
    return vel::RunTableRemoveDialog(record);
  }
  int32_t RunLabelMultipleDialog(Sketch* sketch, LabelMultipleRecord* record,
                                 LabelMultipleChanged changed) override {
    return vel::RunLabelMultipleDialog(sketch, record, changed);
  }
  // One sheet at a time: a second request is refused with a beep.
  bool ShowObjectProperties(Sketch& sketch, GObj* obj, int32_t page) override {
    if (obj == nullptr) return false;
    if (PropertiesRunOpen()) {
      DialogBeep();
      return false;
    }
    vel::ShowObjectProperties(ProgramModules(), sketch, false, obj, page, nullptr);
    return true;
  }
  // An object just made: its changes record no undo.
  bool RunObjectProperties(Sketch& sketch, GObj* obj, int32_t page, bool* cancelled) override {
    if (obj == nullptr) return false;
    if (PropertiesRunOpen()) {
      DialogBeep();
      // A refused run is reported as handled and cancelled, so false is left to mean a null
      // object.
      if (cancelled != nullptr) *cancelled = true;
      return true;
    }
    vel::ShowObjectProperties(ProgramModules(), sketch, true, obj, page, cancelled);
    return true;
  }
};

DialogsLibraryServices g_services;

}  // namespace

void* DisableActiveDialogs() {
  QWidget* active = QApplication::activeModalWidget();
  if (active == nullptr && RunsOwnModalLoop(QApplication::activeWindow())) {
    active = QApplication::activeWindow();
  }
  // A modal widget that is not a QDialog gives null too, before anything has been disabled.
  if (qobject_cast<QDialog*>(active) == nullptr) return nullptr;
  auto* disabled = new DisabledWindows;
  disabled->dialog = active;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!IsModelessWindow(window, active)) continue;
    window->setEnabled(false);
    disabled->modeless.emplace_back(window);
  }
  active->setEnabled(false);
  return disabled;
}

void RestoreActiveDialogs(void* token) {
  auto* disabled = static_cast<DisabledWindows*>(token);
  if (disabled == nullptr) return;
  for (const QPointer<QWidget>& window : disabled->modeless) {
    if (!window.isNull()) window->setEnabled(true);
  }
  // The dialog comes last so that it ends up in front and active; it must be enabled before it can
  // take the focus.
  if (QWidget* dialog = disabled->dialog.data()) {
    dialog->setEnabled(true);
    dialog->raise();
    dialog->activateWindow();
  }
  delete disabled;
}

void InstallDialogServicesImpl(Modules& modules) {
  modules.Service<DialogServices>().Install(&g_services);
}

}  // namespace vel
