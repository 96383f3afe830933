#pragma once
// The tool folder in the program: the folder remembered in the preferences,
// the scan at start-up reading documents' tools, the summary after a
// chosen folder is scanned, and the menu's folder items ("选择工具文件夹…"
// with a folder picker, "忽略工具文件夹").
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace vel {

class Modules;

// Joins the scan to the document reader, the summary box and the toolbox.
void InstallToolFolderHooks(Modules& modules);
// Reads the remembered folder (after the command line's switch has set
// it) and schedules the first scan.
void InstallToolFolderShell();
void UninstallToolFolderShell();

// The menu's two folder items.
void ChooseToolFolderCommand(QWidget* parent);
void IgnoreToolFolderCommand();

// What the folder picker asks and answers: the folder (the current one in,
// the chosen one out) and its check box, which asks for the example tool
// document in the chosen folder.
struct ToolFolderRequest {
  QString path;
  bool createExamples = false;
};
// Who picks the folder (a seam of the modules): true when the user
// confirmed one. Null (the default) runs the folder dialog.
using ToolFolderPicker = std::function<bool(QWidget* parent, ToolFolderRequest* request)>;
struct ToolFolderPickerHook {
  ToolFolderPicker pick;
};

// Copies support file `index` (0 the web viewer, 1 the example tool
// document) from the folder "支持文件" beside the program into `folder`:
// 0 copied, 24 no source path, 455 the source or the folder not found,
// 456 any other failure.
int32_t CopySupportFile(int32_t index, const QString& folder);
// Where the support files are looked for; empty restores the folder beside
// the program.
void SetSupportFolder(const QString& folder);

// The summary's text for the numbers of tools and documents found.
QString ToolFolderSummaryText(int tools, int documents);

}  // namespace vel
