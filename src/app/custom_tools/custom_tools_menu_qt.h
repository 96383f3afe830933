#pragma once
// The custom-tools menu of the toolbox's custom-tool button, as a QMenu
// built from the custom tools' model: the tools of the active document and of
// the other open documents, "创建新工具…" and the script view's show and
// hide, the tool folder's documents and its item. Alt opens it in the mode
// that applies the chosen tool to the selection at once; Shift with a tool
// also shows the script view, and on the folder item ignores the folder.
#include <QPoint>
#include <Qt>
#include <functional>

#include "custom_tools/custom_tools_menu.h"

class QAction;
class QMenu;
class QWidget;

namespace vel {

class PointerStateMachine;
class Workspace;

class Modules;
struct SketchDocument;

// The model's items as a QMenu (ids in the actions' data).
QMenu* BuildToolMenuWidget(const ToolMenu& model, QWidget* parent);
// The same items added to a menu that has some already.
void AddToolMenuItems(QMenu* menu, const ToolMenu& model);
// The model of the active document, the other open documents and the tool
// folder; shift: the folder item ignores the folder.
ToolMenu BuildToolMenuForShell(int32_t mode, bool shift);

// The import menu of Document Options on the target document: the tools of
// the other open documents and of the tool folder.
ToolMenu BuildImportToolMenu(const SketchDocument* target);
// Copies the chosen tool into the target as a tool of its own, flagged as
// imported; a failure shows its message. False when the id is none of the
// menu's.
bool RunImportToolChoice(const ToolMenu& model, uint32_t id, SketchDocument* target);

// Builds the menu, shows it at the global point and runs the chosen item;
// false when nothing was chosen.
bool ShowCustomToolsMenu(PointerStateMachine& machine, QWidget* owner, QPoint at,
                         Qt::KeyboardModifiers modifiers);

// Who picks the item of a shown menu (a seam of the modules); null (the
// default) runs it for the user. Tests answer with an action of the menu,
// or null for none.
using ToolMenuPicker = std::function<QAction*(QMenu* menu)>;
struct ToolMenuPickerHook {
  ToolMenuPicker pick;
};

// What "工具选项…" runs instead of its own action; null, the default,
// opens Document Options on the active document's tools.
struct ToolOptionsRunnerHook {
  std::function<void()> run;
};

// The shell's answers to the custom tools' seams: the name of a new tool,
// the toolbox taking a tool, the script view's box.
void InstallCustomToolsShell(Modules& modules, Workspace& workspace);

}  // namespace vel
