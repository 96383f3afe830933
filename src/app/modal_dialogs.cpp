#include "app/modal_dialogs.h"

#include <QLineEdit>
#include <array>

#include "app/custom_tools/script_view_toggle.h"
#include "dialogs/tool_name_dialog.h"
#include "engine/services/dialog_services.h"

namespace vel {
namespace {

// Builds, runs and deletes the dialog; true for OK.
using DialogRunner = bool (*)(void* ownerData, DialogFieldCallback callback, void* context,
                              int32_t helpTopic);

struct DialogKind {
  int32_t kind;
  DialogRunner run;  // null while the dialog is not part of the program
};

// The one place where the dialogs of the kinds are plugged in.
constexpr std::array<DialogKind, 6> kDialogKinds{{
    {kDialogTranslate, nullptr},
    {kDialogRotate, nullptr},
    {kDialogPreferences, nullptr},
    {kDialogColorByOne, nullptr},
    {kDialogColorByThree, nullptr},
    {kDialogAdvancedPreferences, nullptr},
}};

const DialogKind* FindKind(int32_t kind) {
  for (const DialogKind& entry : kDialogKinds) {
    if (entry.kind == kind) return &entry;
  }
  return nullptr;
}

}  // namespace

bool IsModalDialogKind(int32_t kind) {
  return FindKind(kind) != nullptr;
}

bool RunModalDialog(void* ownerData, DialogFieldCallback callback, int32_t kind, void* context,
                    int32_t helpTopic) {
  const DialogKind* entry = FindKind(kind);
  if (entry == nullptr || entry->run == nullptr) return false;
  // A dialog or property sheet running its own modal loop stays out of
  // reach until this one ends.
  void* token = DialogSvc().DisableActiveDialog();
  const bool ok = entry->run(ownerData, callback, context, helpTopic);
  DialogSvc().RestoreActiveDialog(token);
  return ok;
}

// The calculator and web-service dialogs are not part of the program yet:
// each answers as a cancelled dialog and leaves its input as it was.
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

bool RunWebServiceDialog(size_t /*bufferSize*/, int32_t /*kind*/, std::u16string* /*text*/,
                         void* /*owner*/) {
  return false;
}

bool RunNameDialog(std::u16string* text) {
  if (text == nullptr) return false;
  NameDialog dialog(text, ScriptViewShown(), &SetScriptViewShown);
  void* token = DialogSvc().DisableActiveDialog();
  const bool ok = dialog.RunModal() == VelDialog::kResultOk;
  DialogSvc().RestoreActiveDialog(token);
  // The edit's text comes back whatever the answer.
  *text = dialog.NameField()->text().left(kNameDialogRoom).toStdU16String();
  return ok;
}

}  // namespace vel
