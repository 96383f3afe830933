/*
 * Builds a tree of menu items together with a flat table that ties each id to a tool or a command,
 * and later runs a chosen id from that table. BuildCustomToolsMenu sends its clickable leaves
 * through one MenuBuilder, so an item and its table entry come from the same step.
 * RunToolMenuChoice then branches first on whether the entry has a list, and after that on the
 * mode the menu was built with. Entries hold plain list pointers and indices, so the lists must
 * stay alive and in the same order from building to choosing.
 */
#include "custom_tools/custom_tools_menu.h"

#include <algorithm>

#include "commands/string_lists.h"
#include "custom_tools/custom_tool.h"
#include "engine/base/string_list.h"
#include "engine/objects/tool_list.h"

namespace vel {
namespace {

constexpr int32_t kNewToolEntry = 3;
constexpr int32_t kToolOptionsEntry = 4;
constexpr int32_t kChooseFolderEntry = 5;
constexpr int32_t kIgnoreFolderEntry = 6;
constexpr int32_t kShowScriptEntry = 7;
constexpr int32_t kHideScriptEntry = 8;
constexpr int32_t kCurrentDocumentEntry = 13;
constexpr int32_t kOtherDocumentsEntry = 14;
constexpr int32_t kToolFolderEntry = 15;
constexpr int32_t kImportDocumentsEntry = 16;
constexpr int32_t kImportFolderEntry = 17;
constexpr int32_t kNoToolsEntry = 18;

// Codes that need no message of their own: success, a cancel, and missing
// automatic givens (their dialog has said so).
constexpr int32_t kSilentCancel = 105;
constexpr int32_t kGivensMissingReported = 206;
// Results from here on are failures.
constexpr int32_t kFirstFailure = 20;

// A failed lookup gives an empty text, since a string must not be constructed from a null pointer.
std::u16string ListText(int32_t entry) {
  const char16_t* text = ListStringText(StringList::ShortText, entry);
  return text != nullptr ? text : u"";
}

ToolMenuItem Item(int32_t type, std::u16string text, bool enabled) {
  ToolMenuItem item;
  item.type = type;
  item.text = std::move(text);
  item.enabled = enabled;
  return item;
}

// Borrows the menu, which must outlive the builder. The id counter lives in the menu, so tools in
// submenus and top-level items draw from one range and no id is given twice.
class MenuBuilder {
 public:
  explicit MenuBuilder(ToolMenu* menu) : menu_(menu) {}

  // Ids run out at the end of their range: further items are left out.
  bool Add(std::vector<ToolMenuItem>* items, ToolMenuItem item, ToolList* list, int32_t value) {
    // Only a clickable leaf takes an id. A document item with a submenu keeps id 0, because its
    // tools carry their own.
    if (item.type == kToolMenuItem && item.submenu.empty()) {
      // Tested before anything is stored, so a refused item leaves neither an entry nor a visible
      // line. The range 3000 to 3199 holds 200 leaves.
      if (menu_->nextId > kLastToolMenuId) return false;
      item.id = menu_->nextId++;
      menu_->entries.push_back(ToolMenuEntry{item.id, list, value});
    }
    items->push_back(std::move(item));
    return true;
  }
  // A section starts with a separator (unless it opens the menu) and its
  // greyed title.
  void Section(int32_t titleEntry) {
    if (!menu_->items.empty()) menu_->items.push_back(Item(kToolMenuSeparator, {}, false));
    menu_->items.push_back(Item(kToolMenuGreyed, ListText(titleEntry), false));
  }
  // Appends one item per list entry to the given vector, which may be a submenu that is not yet
  // part of the menu. The ids are recorded in the menu straight away.
  void Tools(std::vector<ToolMenuItem>* items, ToolList* list, const ToolMenuContext& context) {
    const CurrentToolRef& current = CurrentCustomToolRef();
    for (int32_t i = 0; i < list->Count(); ++i) {
      Sketch* tool = list->ToolAt(i);
      ToolMenuItem item;
      item.text = FormatToolMenuText(1, tool);
      item.literal = true;
      // Both parts are needed, since the same index occurs in other lists too.
      item.checked = current.list == list && current.index == i;
      // Choosing an entry without a tool explains itself (message 204).
      if (menu_->mode == kToolMenuApplyNow) {
        // A tool that does not fit is greyed, not left out. The null test comes first, so the
        // predicate is not called without a tool, and a missing predicate greys them all.
        item.enabled = tool != nullptr && context.fitsSelection && context.fitsSelection(tool);
      }
      Add(items, std::move(item), list, i);
    }
  }

 private:
  ToolMenu* menu_;
};

// A missing list counts as empty, so callers need no null test of their own.
int32_t CountTools(const ToolList* list) {
  return list != nullptr ? list->Count() : 0;
}

}  // namespace

const ToolMenuEntry* ToolMenu::Find(uint32_t id) const {
  for (const ToolMenuEntry& entry : entries) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// The extension goes before the cut, so it takes none of the room: a name of 33 characters plus
// ".VEL" is 37 long, drops to 33 and stays whole. Only A to Z are lowered for the comparison,
// which keeps it independent of the locale, and the returned text keeps its case.
std::u16string ToolMenuDocumentTitle(const std::u16string& title) {
  std::u16string text = title;
  if (text.size() >= 4) {
    std::u16string tail = text.substr(text.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; });
    if (tail == u".vel") text.resize(text.size() - 4);
  }
  if (text.size() > kToolMenuTitleRoom) text.resize(kToolMenuTitleRoom);
  return text;
}

ToolMenu BuildCustomToolsMenu(int32_t mode, const ToolMenuContext& context) {
  ToolMenu menu;
  menu.mode = mode;
  MenuBuilder builder(&menu);
  // Only whether the sum is above zero matters below, so a list that is counted twice does no
  // harm.
  int32_t anyTools = CountTools(context.active);
  for (const OtherDocumentTools& other : context.others) anyTools += CountTools(other.list);
  for (const OtherDocumentTools& document : context.folder) anyTools += CountTools(document.list);

  const bool import = mode == kToolMenuImport;
  if (!import) {
    builder.Add(&menu.items, Item(kToolMenuItem, ListText(kNewToolEntry), context.hasSelection),
                nullptr, kToolMenuNewTool);
    builder.Add(
        &menu.items,
        Item(kToolMenuItem, ListText(kToolOptionsEntry), anyTools > 0 && context.hasActiveSketch),
        nullptr, kToolMenuToolOptions);
    // Only the text depends on the state; both texts lead to the same kind, and the direction is
    // settled when the item is chosen.
    const int32_t scriptEntry = context.scriptViewShown ? kHideScriptEntry : kShowScriptEntry;
    builder.Add(&menu.items, Item(kToolMenuItem, ListText(scriptEntry), anyTools > 0), nullptr,
                kToolMenuScriptView);
    if (CountTools(context.active) > 0) {
      builder.Section(kCurrentDocumentEntry);
      builder.Tools(&menu.items, context.active, context);
    }
  }
  // Adds one group of documents, each as an item with its tools as submenu. The group's title
  // waits for the first document that has tools, so a group without any adds neither separator nor
  // title. The active list is skipped because it has its own section or, for an import, is no
  // source.
  const auto documents = [&](const std::vector<OtherDocumentTools>& list, int32_t titleEntry) {
    bool titled = false;
    for (const OtherDocumentTools& other : list) {
      if (CountTools(other.list) == 0 || other.list == context.active) continue;
      if (!titled) {
        builder.Section(titleEntry);
        titled = true;
      }
      ToolMenuItem document = Item(kToolMenuItem, ToolMenuDocumentTitle(other.title), true);
      document.literal = true;
      builder.Tools(&document.submenu, other.list, context);
      // Pushed directly, as a submenu item needs no id. It is empty here when the ids have run
      // out, and a document without reachable tools is then left out.
      if (!document.submenu.empty()) menu.items.push_back(std::move(document));
    }
  };
  if (import) {
    // The active document's own tools are no source to import from.
    documents(context.others, kImportDocumentsEntry);
    documents(context.folder, kImportFolderEntry);
    // Without any source the import menu still shows one greyed line, so it never opens empty.
    if (menu.items.empty())
      menu.items.push_back(Item(kToolMenuGreyed, ListText(kNoToolsEntry), false));
    return menu;
  }
  if (anyTools > 0) {
    documents(context.others, kOtherDocumentsEntry);
    documents(context.folder, kToolFolderEntry);
  }
  menu.items.push_back(Item(kToolMenuSeparator, {}, false));
  if (context.shift) {
    builder.Add(&menu.items, Item(kToolMenuItem, ListText(kIgnoreFolderEntry), true), nullptr,
                kToolMenuIgnoreFolder);
  } else {
    builder.Add(&menu.items, Item(kToolMenuItem, ListText(kChooseFolderEntry), true), nullptr,
                kToolMenuChooseFolder);
  }
  return menu;
}

// True means that the id belonged to the menu, not that the action succeeded: failures and cancels
// also return true.
bool RunToolMenuChoice(const ToolMenu& menu, uint32_t id, bool shift, ToolMenuActions& actions) {
  const ToolMenuEntry* entry = menu.Find(id);
  if (entry == nullptr) return false;
  // Without a list the value is a ToolMenuKind; with one it is the tool's index in that list.
  if (entry->list == nullptr) {
    switch (entry->value) {
      case kToolMenuChooseFolder:
        actions.ChooseToolFolder();
        break;
      case kToolMenuIgnoreFolder:
        actions.IgnoreToolFolder();
        break;
      case kToolMenuNewTool:
        actions.NewTool();
        break;
      case kToolMenuToolOptions:
        actions.ToolOptions();
        break;
      case kToolMenuScriptView:
        // Asks for the state now instead of relying on the text the menu was built with.
        actions.ShowScriptView(!actions.ScriptViewShown());
        break;
      default:
        break;
    }
    return true;
  }
  if (menu.mode == kToolMenuImport) {
    Sketch* tool = nullptr;
    int32_t result = ToolList::AcquireEntry(&tool, entry->list, entry->value);
    // The release pairs with a successful acquire only, and it runs whatever the import returned.
    if (result == 0) {
      result = actions.ImportTool(tool);
      ToolList::ReleaseEntry(entry->list, entry->value);
    }
    // Lower codes count as success here, so 19 stays silent and 20 is shown.
    if (result >= kFirstFailure) actions.ShowMessage(result);
    return true;
  }
  if (menu.mode == kToolMenuApplyNow) {
    Sketch* tool = entry->list->ToolAt(entry->value);
    const int32_t result = actions.ApplyTool(tool);
    // Stricter than the import: any nonzero code is shown except the two that need no message.
    if (result != 0 && result != kSilentCancel && result != kGivensMissingReported) {
      actions.ShowMessage(result);
    }
    return true;
  }
  // A refused tool hands the toolbox back to its default tool, and Shift then has no effect.
  if (!actions.SelectTool(entry->list, entry->value)) {
    actions.SelectDefaultTool();
    return true;
  }
  // Shift can open the script view here but does not close one that is already shown.
  if (shift && !actions.ScriptViewShown()) actions.ShowScriptView(true);
  return true;
}

}  // namespace vel
