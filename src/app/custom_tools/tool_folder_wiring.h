#pragma once
// The tool folder in the program: the folder remembered in the preferences,
// the scan at start-up reading documents' tools, the summary after a
// chosen folder is scanned, and the menu's folder items ("选择工具文件夹…"
// with a folder picker, "忽略工具文件夹").
#include <QString>
#include <cstdint>
#include <functional>

#include "app/shell/support_files.h"

class QWidget;

namespace vel {

class Workspace;

class Modules;

// Joins the scan to the document reader, the summary box and the toolbox.
void InstallToolFolderHooks(Modules& modules, Workspace& workspace);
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

// The summary's text for the numbers of tools and documents found.
QString ToolFolderSummaryText(int tools, int documents);

}  // namespace vel
