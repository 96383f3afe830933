#include "commands/display/label_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/selection_census.h"
#include "engine/base/class_labels.h"
#include "engine/base/refresh_class.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/label_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_capture.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

// The command states that show labels and the selection's text styles.
constexpr RefreshClass kLabelCommandClasses[] = {RefreshClass::Selection, RefreshClass::TextEdit};
// The item's own text, "重设下一标签(&R)…", for a catalogue without the
// question's texts.
constexpr int32_t kResetLabelsItemEntry = 257;
constexpr int32_t kTextRoom = 256;
// "显示标签(&B)" and "隐藏标签(&B)": the names of the labels' undo steps.
constexpr int32_t kShowLabelsItemEntry = 164;
constexpr int32_t kHideLabelsItemEntry = 166;

std::u16string ListText(StringList list, int32_t entry) {
  char16_t buffer[kTextRoom + 1] = {};
  const int32_t n = CommandSvc().LoadListString(list, entry, buffer, kTextRoom + 1);
  return std::u16string(buffer, static_cast<size_t>(n > 0 ? std::min(n, kTextRoom) : 0));
}

// A menu text without its mnemonic "(&R)" or "&" and its ellipsis.
std::u16string PlainItemText(std::u16string text) {
  const size_t open = text.find(u"(&");
  if (open != std::u16string::npos && open + 3 < text.size() && text[open + 3] == u')') {
    text.erase(open, 4);
  }
  for (size_t at = text.find(u'&'); at != std::u16string::npos; at = text.find(u'&', at + 1)) {
    text.erase(at, 1);
  }
  while (!text.empty() && (text.back() == u'…' || text.back() == u'.')) text.pop_back();
  return text;
}

void ResetNextLabel(Sketch* sketch) {
  std::u16string caption = ListText(StringList::DialogText, kResetLabelsCaptionEntry);
  std::u16string text = ListText(StringList::DialogText, kResetLabelsTextEntry);
  if (caption.empty() || text.empty()) {
    const std::u16string item =
        PlainItemText(ListText(StringList::CommandText, kResetLabelsItemEntry));
    if (caption.empty()) caption = item;
    if (text.empty()) text = item;
  }
  if (!ShellSvc().ShowMessageBox(kMessageBoxYesNo, text.c_str(), 0, caption.c_str())) return;
  LabelSvc().InitLabelCounters(sketch);
}

}  // namespace

void LabelCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  const std::vector<GObj*> selected = SelectedObjects(*sketch);
  if (selected.empty()) {
    ResetNextLabel(sketch);
  } else if (selected.size() > 1) {
    LabelSvc().LabelMultipleDialogApply(sketch);
  } else {
    GObj* obj = selected.front();
    if (ClassDrawsLabel(*sketch, obj) && !LabelSvc().IsLabelShown(sketch, obj)) {
      LabelSvc().ShowLabel(sketch, obj, true, nullptr, true);
      ViewSvc().RequestViewUpdate(sketch, 0);
    }
    DialogSvc().ShowObjectProperties(*sketch, obj, kPropertiesLabelPage);
  }
  for (RefreshClass c : kLabelCommandClasses) CommandSvc().MarkCommandClassDirty(c);
}

void ToggleLabelsCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  const bool show = argument != 0;
  std::vector<GObj*> changing;
  for (GObj* obj : SelectedObjects(*sketch)) {
    if (ClassDrawsLabel(*sketch, obj) && (obj->label.shown != 0) != show) changing.push_back(obj);
  }
  if (changing.empty()) return;
  // The labels' change is a step of its own; the command's capture fills it.
  const std::u16string name = PlainItemText(
      ListText(StringList::CommandText, show ? kShowLabelsItemEntry : kHideLabelsItemEntry));
  PushLooksStep(*sketch, name.c_str());
  // The selection list holds the latest first; labels are handed out in
  // the order the objects were selected (list order after Select All).
  for (auto it = changing.rbegin(); it != changing.rend(); ++it) {
    LabelSvc().ShowLabel(sketch, *it, show, nullptr, true);
  }
  ViewSvc().RequestViewUpdate(sketch, 0);
  for (RefreshClass c : kLabelCommandClasses) CommandSvc().MarkCommandClassDirty(c);
}

void InstallLabelCommand(Modules& modules) {
  InstallCommandAction(modules, CommandAction::Label, &LabelCommand);
  InstallCommandAction(modules, CommandAction::ToggleLabels, &ToggleLabelsCommand);
}

}  // namespace vel
