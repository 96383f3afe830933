/*
 * Keeps the tool folder's path, its copy in the preferences and its scan in step. The menu
 * commands set the path, store it and rescan; start-up loads the stored path and schedules a quiet
 * scan, and shutdown clears the path but leaves the preferences alone. The scan answers through
 * one static shell object, which reads documents, posts the summary and leaves the custom tool.
 */
#include "app/custom_tools/tool_folder_wiring.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

#include "commands/string_lists.h"
#include "custom_tools/tool_folder.h"
#include "dialogs/controls/folder_picker.h"
#include "document/preferences.h"
#include "document/tool_file.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_state.h"

namespace vel {
namespace {

// StringList::DialogText: the folder picker's texts and the scan's summary.
constexpr int32_t kPickerTitle = 129;
constexpr int32_t kPickerExamples = 130;
constexpr int32_t kPickerOk = 131;
constexpr int32_t kSummaryTitle = 133;
constexpr int32_t kSummaryNone = 134;
constexpr int32_t kSummaryOne = 135;
constexpr int32_t kSummaryMany = 136;
constexpr int32_t kExampleToolsFile = 1;
constexpr int32_t kMessageExamplesFailed = 207;

QString FolderText(int32_t entry) {
  const char16_t* text = ListStringText(StringList::DialogText, entry);
  return text != nullptr ? QString::fromStdU16String(text) : QString();
}

// The picker's check box is remembered while the program runs.
struct ToolFolderPickerMemory {
  bool createExamples = false;
};

ToolFolderPickerMemory& PickerMemory() {
  return CurrentWorkspace().Part<ToolFolderPickerMemory>();
}

ToolList* ReadTools(const std::u16string& path) {
  return ReadToolListFile(path, ProgramModules());
}

// A deferred notice: shown once the current command has returned.
void PostSummary(int32_t tools, int32_t documents) {
  const QString text = ToolFolderSummaryText(tools, documents);
  // The text is captured by value because the lambda runs from the event loop, after this function
  // has returned. With the application object as context, the call is dropped once that object is
  // gone.
  QTimer::singleShot(0, QCoreApplication::instance(), [text] {
    const std::u16string body = text.toStdU16String();
    const std::u16string title = FolderText(kSummaryTitle).toStdU16String();
    ShellSvc().ShowMessageBox(kMessageBoxOk, body.c_str(), 0, title.c_str());
  });
}

// The folder picker with the example-tools check box below its list.
bool RunFolderDialog(QWidget* parent, ToolFolderRequest* request) {
  FolderRequest folder;
  folder.title = FolderText(kPickerTitle);
  folder.checkText = FolderText(kPickerExamples);
  folder.okText = FolderText(kPickerOk);
  const QByteArray path = request->path.toUtf8();
  folder.path.assign(path.constData(), static_cast<size_t>(path.size()));
  folder.checkState = request->createExamples ? 1 : 0;
  // Cancel leaves the request as it came in.
  if (!RunFolderPicker(&folder, parent)) return false;
  request->path = QString::fromUtf8(folder.path.data(), static_cast<qsizetype>(folder.path.size()));
  request->createExamples = folder.checkState != 0;
  return true;
}

// The preferences keep the folder from one run to the next.
void RememberPath(const std::u16string& path) {
  const QByteArray bytes = QString::fromStdU16String(path).toUtf8();
  std::array<char, kToolFolderSize>& kept = AppPreferences().toolFolder;
  // The size must stay below the array's, so that a closing NUL always fits. A longer path leaves
  // the stored one unchanged.
  if (static_cast<size_t>(bytes.size()) >= kept.size()) return;
  // Clearing first removes the tail of a longer old path and supplies the terminator; an empty
  // path leaves only NULs, read back as empty.
  kept.fill('\0');
  std::copy(bytes.begin(), bytes.end(), kept.begin());
}

std::u16string RememberedPath() {
  const std::array<char, kToolFolderSize>& kept = AppPreferences().toolFolder;
  // Without a NUL the search stops at the array's end, so the read stays inside it.
  const auto end = std::find(kept.begin(), kept.end(), '\0');
  return QString::fromUtf8(kept.data(), static_cast<qsizetype>(end - kept.begin()))
      .toStdU16String();
}

// A new folder: what the old one gave goes, and the new one is scanned.
void Rescan(bool report) {
  // The old scan stops before its lists are freed, and callers set the new path before coming
  // here.
  StopToolFolderScan();
  FreeToolFolderLists(ProgramModules());
  ScheduleToolFolderScan(ProgramModules(), report);
}

}  // namespace

QString ToolFolderSummaryText(int tools, int documents) {
  if (tools <= 0 || documents <= 0) return FolderText(kSummaryNone);
  // The documents alone choose the wording: 3 tools in 1 document take kSummaryOne, 5 tools in 2
  // documents take kSummaryMany.
  QString text = FolderText(documents == 1 ? kSummaryOne : kSummaryMany);
  text.replace(QStringLiteral("^A"), QString::number(tools));
  text.replace(QStringLiteral("^B"), QString::number(documents));
  return text;
}

namespace {

// The tool folder's scan reads documents, reports on the status bar and
// leaves the custom tool through the shell.
class FolderShell final : public ToolFolderShell {
 public:
  PointerStateMachine* machine = nullptr;  // that of the workspace installed for
  // The qualifier matters: a plain ReadTools would find this member and call itself without end.
  ToolList* ReadTools(const std::u16string& path) override { return vel::ReadTools(path); }
  void ReportSummary(int32_t tools, int32_t documents) override { PostSummary(tools, documents); }
  void LeaveCustomTool() override { DeselectCustomTool(*machine); }
};

}  // namespace

void InstallToolFolderHooks(Modules& modules, Workspace& workspace) {
  // Static, since the service is handed its address. Installing again points the same shell at the
  // other workspace's machine, which is set before Install because LeaveCustomTool dereferences
  // it.
  static FolderShell shell;
  shell.machine = &PointerMachineOf(workspace);
  modules.Service<ToolFolderShell>().Install(&shell);
}

void InstallToolFolderShell() {
  SetToolFolderPath(RememberedPath());
  ScheduleToolFolderScan(ProgramModules(), false);
}

void UninstallToolFolderShell() {
  StopToolFolderScan();
  FreeToolFolderLists(ProgramModules());
  // RememberPath is not called here, so the next start finds the folder again.
  SetToolFolderPath(u"");
  PickerMemory().createExamples = false;
}

void ChooseToolFolderCommand(QWidget* parent) {
  ToolFolderRequest request;
  request.path = QString::fromStdU16String(ToolFolderPath());
  request.createExamples = PickerMemory().createExamples;
  const ToolFolderPicker pick = ProgramModules().Hooks<ToolFolderPickerHook>().Get().pick;
  const bool chosen = pick ? pick(parent, &request) : RunFolderDialog(parent, &request);
  // An empty path counts as a cancel; clearing the folder is IgnoreToolFolderCommand's work.
  if (!chosen || request.path.isEmpty()) return;
  // A folder the preferences cannot keep whole is not taken at all.
  if (static_cast<size_t>(request.path.toUtf8().size()) >= kFolderPathRoom) {
    // The limit counts UTF-8 bytes, the stored form, so a common Chinese character takes three.
    const std::u16string body = FolderPathTooLongText().toStdU16String();
    ShellSvc().ShowMessageBox(kMessageBoxOk, body.c_str(), 0, nullptr);
    return;
  }
  const std::u16string path = request.path.toStdU16String();
  // When the path is refused, the preferences, the check box and the current lists stay as they
  // are.
  if (!SetToolFolderPath(path)) return;
  RememberPath(path);
  PickerMemory().createExamples = request.createExamples;
  if (PickerMemory().createExamples) {
    // The example is copied before the rescan, so the scan can find it. A failed copy is reported
    // but does not stop the rescan.
    int32_t result = CopySupportFile(kExampleToolsFile, request.path);
    if (result == kSupportCopyFailed) result = kMessageExamplesFailed;
    if (result != 0) ShowEngineMessage(result, 0);
  }
  Rescan(true);
}

void IgnoreToolFolderCommand() {
  SetToolFolderPath(u"");
  // Storing the empty path keeps the folder ignored at the next start too.
  RememberPath(u"");
  Rescan(false);
}

}  // namespace vel
