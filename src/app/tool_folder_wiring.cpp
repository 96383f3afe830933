/*
 * Joins the tool folder's scan to the preferences, the message box and the toolbox. Installing
 * hands over the remembered path and the hooks, then schedules a quiet scan; the two menu commands
 * change the path, store it and scan afresh. The path lives in two places, the scanner's for this
 * run and the preferences' for the next, and the commands update both.
 */
#include "app/tool_folder_wiring.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>
#include <algorithm>

#include "commands/tool_folder.h"
#include "document/preferences.h"
#include "document/tool_file.h"
#include "engine/messages.h"
#include "engine/services/shell_services.h"
#include "interaction/current_tool.h"

namespace vel {
namespace {

// The catalogue has no texts for the folder's summary and picker yet;
// these say the same plainly.
constexpr char16_t kSummaryTitle[] = u"工具文件夹";
constexpr char16_t kSummaryNone[] = u"工具文件夹中没有找到自定义工具。";
constexpr char16_t kSummaryOne[] = u"在工具文件夹的 1 个文档中找到 %1 个自定义工具。";
// %1 is the number of tools although it comes second in the sentence; the arguments are filled by
// number, not by position.
constexpr char16_t kSummaryMany[] = u"在工具文件夹的 %2 个文档中找到 %1 个自定义工具。";
constexpr char16_t kPickerTitle[] = u"选择工具文件夹";

ToolFolderPicker g_picker;

ToolList* ReadTools(const std::u16string& path) {
  return ReadToolListFile(path);
}

// A deferred notice: shown once the current command has returned.
void PostSummary(int32_t tools, int32_t documents) {
  const QString text = ToolFolderSummaryText(tools, documents);
  // The text is captured by value because the call returns before the box opens. The application
  // object as context drops the notice if it is destroyed first.
  QTimer::singleShot(0, QCoreApplication::instance(), [text] {
    const std::u16string body = text.toStdU16String();
    ShellSvc().ShowMessageBox(kMessageBoxOk, body.c_str(), 0, kSummaryTitle);
  });
}

// The preferences keep the folder from one run to the next.
void RememberPath(const std::u16string& path) {
  const QByteArray bytes = QString::fromStdU16String(path).toUtf8();
  std::array<char, kToolFolderSize>& kept = AppPreferences().toolFolder;
  // The strict bound leaves room for a closing NUL. A path that does not fit is not stored, and
  // the preferences keep what they had.
  if (static_cast<size_t>(bytes.size()) >= kept.size()) return;
  kept.fill('\0');
  std::copy(bytes.begin(), bytes.end(), kept.begin());
}

std::u16string RememberedPath() {
  const std::array<char, kToolFolderSize>& kept = AppPreferences().toolFolder;
  // Without a NUL the search stops at the end of the array, so nothing beyond it is read.
  const auto end = std::find(kept.begin(), kept.end(), '\0');
  return QString::fromUtf8(kept.data(), static_cast<qsizetype>(end - kept.begin()))
      .toStdU16String();
}

// A new folder: what the old one gave goes, and the new one is scanned.
void Rescan(bool report) {
  // The scan is stopped before its lists are freed, and the new one is scheduled only after both.
  StopToolFolderScan();
  FreeToolFolderLists();
  ScheduleToolFolderScan(report);
}

}  // namespace

QString ToolFolderSummaryText(int tools, int documents) {
  if (tools <= 0 || documents <= 0) return QString::fromStdU16String(kSummaryNone);
  const QString text = QString::fromStdU16String(documents == 1 ? kSummaryOne : kSummaryMany);
  return documents == 1 ? text.arg(tools) : text.arg(tools).arg(documents);
}

void InstallToolFolderShell() {
  // Path and hooks are both set before the scan is scheduled, so the first scan finds them ready.
  SetToolFolderPath(RememberedPath());
  ToolFolderHooks hooks;
  hooks.readTools = &ReadTools;
  hooks.reportSummary = &PostSummary;
  hooks.leaveCustomTool = &DeselectCustomTool;
  SetToolFolderHooks(hooks);
  ScheduleToolFolderScan(false);
}

void UninstallToolFolderShell() {
  StopToolFolderScan();
  FreeToolFolderLists();
  // The hooks go last, after the scan has stopped and the lists are freed. The preferences are
  // left alone, so the next run still knows the folder.
  SetToolFolderHooks({});
  SetToolFolderPath(u"");
}

void ChooseToolFolderCommand(QWidget* parent) {
  const QString current = QString::fromStdU16String(ToolFolderPath());
  const QString chosen = g_picker ? g_picker(parent, current)
                                  : QFileDialog::getExistingDirectory(
                                        parent, QString::fromStdU16String(kPickerTitle), current);
  if (chosen.isEmpty()) return;
  const std::u16string path = chosen.toStdU16String();
  // A refused path changes neither the preferences nor the present tool lists.
  if (!SetToolFolderPath(path)) return;
  RememberPath(path);
  Rescan(true);
}

void IgnoreToolFolderCommand() {
  SetToolFolderPath(u"");
  // Storing the empty path makes the choice last into the next run; the rescan then drops the old
  // tools without a summary.
  RememberPath(u"");
  Rescan(false);
}

void SetToolFolderPicker(ToolFolderPicker picker) {
  g_picker = std::move(picker);
}

}  // namespace vel
