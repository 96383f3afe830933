#include "app/shell/modal_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "app/shell/frame_access.h"
#include "dialogs/tool_name_dialog.h"
#include "dialogs/vel_dialog.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

// Builds, runs and deletes the dialog; true for OK.
using DialogRunner = bool (*)(void* ownerData, DialogFieldCallback callback, void* context,
                              int32_t helpTopic);

struct DialogKind {
  int32_t kind;
  DialogRunner run;  // null while the dialog is not part of the program
};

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
constexpr std::array<DialogKind, 6> kDialogKinds{{
    {kDialogTranslate, nullptr},
    {kDialogRotate, nullptr},
    {kDialogPreferences, &RunOrdinaryPreferenceSheet},
    {kDialogColorByOne, nullptr},
    {kDialogColorByThree, nullptr},
    {kDialogAdvancedPreferences, &RunAdvancedPreferenceSheet},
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

bool RunWebServiceDialog(size_t bufferSize, int32_t kind, std::u16string* text, void* owner) {
  if (text == nullptr || bufferSize == 0) return false;
  const bool exchange = kind == kWebServiceExchangeKind;
  const auto room = static_cast<qsizetype>(std::min<size_t>(bufferSize, 32767));
  VelDialog dialog(static_cast<QWidget*>(owner));
  const QString title = exchange ? QStringLiteral("绘台交换空间") : QStringLiteral("绘台课堂链接");
  dialog.SetTitle(title);
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  auto* prompt = new QLabel(
      exchange ? QStringLiteral("交换密钥(&K)：") : QStringLiteral("课堂通行码(&C)："), &dialog);
  auto* field = new QLineEdit(&dialog);
  field->setObjectName(QStringLiteral("webServiceText"));
  field->setMaxLength(static_cast<int>(room));
  field->setText(QString::fromStdU16String(*text).left(room));
  field->selectAll();
  prompt->setBuddy(field);
  layout->addWidget(prompt);
  layout->addWidget(field);
  dialog.AddStandardButtons();  // goes into the layout
  void* token = DialogSvc().DisableActiveDialog();
  const bool ok = dialog.RunModal() == VelDialog::kResultOk;
  DialogSvc().RestoreActiveDialog(token);
  if (ok) *text = field->text().left(room).toStdU16String();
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
