#include "app/shell/modal_dialogs.h"

#include <QLineEdit>
#include <array>

#include "app/shell/frame_access.h"
#include "commands/command_host.h"
#include "commands/display/color_by_value.h"
#include "commands/selection_census.h"
#include "dialogs/base/vel_dialog.h"
#include "dialogs/custom_tools/tool_name_dialog.h"
#include "dialogs/display/color_by_value_dialog.h"
#include "dialogs/edit/web_service_dialog.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

// Builds, runs and deletes the dialog; true for OK.
using DialogRunner = bool (*)(void* ownerData, DialogFieldCallback callback, void* context,
                              int32_t helpTopic);

struct DialogKindRow {
  DialogKind kind;
  DialogRunner run;  // null while the dialog is not part of the program
};

// The colour-by-value dialogs edit the command's state (the context); the
// usage line depends on the selection of the active sketch.
bool RunColorByValueDialog(bool threeValues, void* context, int32_t helpTopic) {
  auto* state = static_cast<ColorDialogState*>(context);
  if (state == nullptr) return false;
  Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
  const int selected = sketch != nullptr ? static_cast<int>(SelectedObjects(*sketch).size()) : 0;
  ColorByValueDialog dialog(threeValues, &state->fields, selected, helpTopic, FrameWindow());
  return dialog.RunModal() == VelDialog::kResultOk;
}

bool RunColorByOne(void* /*ownerData*/, DialogFieldCallback /*callback*/, void* context,
                   int32_t helpTopic) {
  return RunColorByValueDialog(false, context, helpTopic);
}

bool RunColorByThree(void* /*ownerData*/, DialogFieldCallback /*callback*/, void* context,
                     int32_t helpTopic) {
  return RunColorByValueDialog(true, context, helpTopic);
}

bool RunPreferenceKind(bool advanced, void* context, int32_t helpTopic) {
  const PreferenceSheetRunnerHook& hook = ProgramModules().Hooks<PreferenceSheetRunnerHook>().Get();
  return hook.run != nullptr && hook.run(context, advanced, helpTopic);
}
bool RunOrdinaryPreferenceSheet(void*, DialogFieldCallback, void* context, int32_t helpTopic) {
  return RunPreferenceKind(false, context, helpTopic);
}
bool RunAdvancedPreferenceSheet(void*, DialogFieldCallback, void* context, int32_t helpTopic) {
  return RunPreferenceKind(true, context, helpTopic);
}

// The one place where the dialogs of the kinds are plugged in.
constexpr std::array<DialogKindRow, 6> kDialogKinds{{
    {DialogKind::Translate, nullptr},
    {DialogKind::Rotate, nullptr},
    {DialogKind::Preferences, &RunOrdinaryPreferenceSheet},
    {DialogKind::ColorByOneValue, &RunColorByOne},
    {DialogKind::ColorByThreeValues, &RunColorByThree},
    {DialogKind::AdvancedPreferences, &RunAdvancedPreferenceSheet},
}};

const DialogKindRow* FindKind(DialogKind kind) {
  for (const DialogKindRow& entry : kDialogKinds) {
    if (entry.kind == kind) return &entry;
  }
  return nullptr;
}

}  // namespace

bool IsModalDialogKind(DialogKind kind) {
  return FindKind(kind) != nullptr;
}

bool RunModalDialog(void* ownerData, DialogFieldCallback callback, DialogKind kind, void* context,
                    int32_t helpTopic) {
  const DialogKindRow* entry = FindKind(kind);
  if (entry == nullptr || entry->run == nullptr) return false;
  // A dialog or property sheet running its own modal loop stays out of
  // reach until this one ends.
  void* token = DialogSvc().DisableActiveDialog();
  const bool ok = entry->run(ownerData, callback, context, helpTopic);
  DialogSvc().RestoreActiveDialog(token);
  return ok;
}

// The calculator dialog is not part of the program yet: it answers as a
// cancelled dialog and leaves its input as it was.
bool RunCalculatorDialog(int32_t /*mode*/, double* /*value*/) {
  return false;
}

bool RunToolNameDialog(std::u16string* name) {
  if (name == nullptr) return false;
  std::u16string text = name->substr(0, kMaxToolName);
  TransformNameDialog dialog(&text);
  dialog.SetHelpTopic(kToolNameHelpTopic);
  void* token = DialogSvc().DisableActiveDialog();
  const bool ok = dialog.RunModal() == VelDialog::kResultOk;
  DialogSvc().RestoreActiveDialog(token);
  *name = dialog.NameField()->text().left(static_cast<qsizetype>(kMaxToolName)).toStdU16String();
  return ok;
}

bool RunWebServiceDialog(size_t bufferSize, DialogKind kind, std::u16string* text, void* owner,
                         int32_t helpTopic) {
  if (text == nullptr || bufferSize == 0) return false;
  const WebServiceForm form = kind == DialogKind::WebServiceExchange ? WebServiceForm::kExchangeKey
                                                                     : WebServiceForm::kLessonLink;
  WebServiceDialog dialog(form, bufferSize, *text, helpTopic, static_cast<QWidget*>(owner));
  void* token = DialogSvc().DisableActiveDialog();
  const bool ok = dialog.RunModal() == VelDialog::kResultOk;
  DialogSvc().RestoreActiveDialog(token);
  if (ok) *text = dialog.Text();
  return ok;
}

bool RunNameDialog(std::u16string* text) {
  if (text == nullptr) return false;
  NameDialog dialog(text, FrameScriptViewShown(), &ShowFrameScriptView);
  void* token = DialogSvc().DisableActiveDialog();
  const bool ok = dialog.RunModal() == VelDialog::kResultOk;
  DialogSvc().RestoreActiveDialog(token);
  // The edit's text comes back whatever the answer.
  *text = dialog.NameField()->text().left(kNameDialogRoom).toStdU16String();
  return ok;
}

}  // namespace vel
