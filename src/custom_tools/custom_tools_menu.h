#pragma once
// The toolbox's custom-tools menu as a model: the items and their ids
// (from 3000) are built from the tool lists, and the chosen id is run
// through the caller's actions. Mode 0 is the menu of the custom-tool
// button; mode 2 the same opened with Alt held, which offers only the
// tools that fit the selection and applies the chosen one at once. Both
// end with the tool folder's item: choose a folder, or with Shift held
// ignore it. Mode 1 is the import menu of Document Options: only the tools
// of the other open documents and of the tool folder, each copied into the
// active document when chosen.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/tool_list.h"

namespace vel {

struct Sketch;

inline constexpr int32_t kToolMenuButton = 0;
inline constexpr int32_t kToolMenuImport = 1;
inline constexpr int32_t kToolMenuApplyNow = 2;
inline constexpr uint32_t kFirstToolMenuId = 3000;
inline constexpr uint32_t kLastToolMenuId = 3199;
// Document titles in the menu.
inline constexpr size_t kToolMenuTitleRoom = 35;

// Item types: a separator, a greyed item (a section title), an item.
inline constexpr int32_t kToolMenuSeparator = 0;
inline constexpr int32_t kToolMenuGreyed = 1;
inline constexpr int32_t kToolMenuItem = 3;

// What a non-tool item does.
enum ToolMenuKind : int32_t {
  kToolMenuChooseFolder = 0,
  kToolMenuIgnoreFolder = 1,
  kToolMenuNewTool = 2,
  kToolMenuToolOptions = 3,
  kToolMenuScriptView = 4,
};

struct ToolMenuItem {
  int32_t type = kToolMenuItem;
  uint32_t id = 0;  // 0 for separators, titles and submenus
  std::u16string text;
  bool enabled = true;
  bool checked = false;
  // A name shown as typed (tools, documents): its "&" make no mnemonic.
  bool literal = false;
  std::vector<ToolMenuItem> submenu;  // a document's tools
};

// One id of the menu: a tool (list and index) or an item kind (no list).
struct ToolMenuEntry {
  uint32_t id = 0;
  ToolList* list = nullptr;
  int32_t value = 0;
};

struct ToolMenu {
  int32_t mode = kToolMenuButton;
  uint32_t nextId = kFirstToolMenuId;
  std::vector<ToolMenuItem> items;
  std::vector<ToolMenuEntry> entries;

  const ToolMenuEntry* Find(uint32_t id) const;
};

struct OtherDocumentTools {
  std::u16string title;  // the document's title (".vel" is dropped)
  ToolList* list = nullptr;
};

struct ToolMenuContext {
  ToolList* active = nullptr;  // the active document's tools
  bool hasActiveSketch = false;
  bool hasSelection = false;  // the active sketch has selected objects
  bool scriptViewShown = false;
  bool shift = false;  // held as the menu opens: the folder item ignores
  std::vector<OtherDocumentTools> others;
  std::vector<OtherDocumentTools> folder;  // the tool folder's documents
  // Mode 2: whether the tool can be applied to the selection.
  std::function<bool(Sketch*)> fitsSelection;
};

// The title as a section shows it: without ".vel" (any case), at most 35
// characters.
std::u16string ToolMenuDocumentTitle(const std::u16string& title);

ToolMenu BuildCustomToolsMenu(int32_t mode, const ToolMenuContext& context);

// What the chosen items do; the program fills them, tests record them.
class ToolMenuActions {
 public:
  virtual ~ToolMenuActions() = default;
  // Makes the tool current on the toolbox; false when it cannot be used.
  virtual bool SelectTool(ToolList* list, int32_t index) = 0;
  virtual void SelectDefaultTool() = 0;
  // Applies the tool to the selection; its result code.
  virtual int32_t ApplyTool(Sketch* tool) = 0;
  virtual void NewTool() = 0;
  virtual void ChooseToolFolder() = 0;
  virtual void IgnoreToolFolder() = 0;
  virtual void ToolOptions() = 0;
  virtual bool ScriptViewShown() = 0;
  virtual void ShowScriptView(bool show) = 0;
  // Copies the tool into the active document as a tool of its own, flagged
  // as imported; its result code (below 20 on success).
  virtual int32_t ImportTool(Sketch* tool) = 0;
  // Shows the engine message of a failed application or import.
  virtual void ShowMessage(int32_t code) = 0;
};

// Runs the item of the id; false when the id is none of the menu's. An
// import holds a use of the tool's entry while it copies the tool.
bool RunToolMenuChoice(const ToolMenu& menu, uint32_t id, bool shift, ToolMenuActions& actions);

}  // namespace vel
