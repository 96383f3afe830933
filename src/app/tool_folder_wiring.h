#pragma once
// The tool folder in the program: the folder remembered in the preferences,
// the scan at start-up reading documents' tools, the summary after a
// chosen folder is scanned, and the menu's folder items ("选择工具文件夹…"
// with a folder picker, "忽略工具文件夹").
#include <QString>
#include <functional>

class QWidget;

namespace vel {

// Reads the remembered folder (after the command line's switch has set
// it), joins the scan to the document reader and the toolbox, and
// schedules the first scan.
void InstallToolFolderShell();
void UninstallToolFolderShell();

// The menu's two folder items.
void ChooseToolFolderCommand(QWidget* parent);
void IgnoreToolFolderCommand();

// Who picks the folder: the current one in, the chosen one out (empty:
// cancelled). Null (the default) runs the system's folder dialog.
using ToolFolderPicker = std::function<QString(QWidget* parent, const QString& current)>;
void SetToolFolderPicker(ToolFolderPicker picker);

// The summary's text for the numbers of tools and documents found.
QString ToolFolderSummaryText(int tools, int documents);

}  // namespace vel
