#include "commands/menu_builder.h"

#include <algorithm>
#include <utility>

#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/strings/code_page.h"

namespace vel {
namespace {

// Titles of the framework popups File, Edit and Display (StringList::MenuTitle).
constexpr int32_t kFileTitleEntry = 0;
constexpr int32_t kEditTitleEntry = 1;
constexpr int32_t kDisplayTitleEntry = 2;

// Refresh classes whose commands offer a Shift form through the same key:
// Paste, Undo and Redo, and the selection-plus-Shift commands.
bool HasShiftForm(int32_t record) {
  const CommandRecord* r = GetCommandRecord(record);
  return r != nullptr && r->refreshClass >= 5 && r->refreshClass <= 7;
}

std::u16string ListText(StringList list, int32_t entry) {
  const char16_t* text = ListStringText(list, entry);
  return text == nullptr ? std::u16string() : std::u16string(text);
}

std::u16string AnsiToWide(const std::string& bytes) {
  if (bytes.empty()) return {};
  // Each byte gives at most one UTF-16 unit in a double-byte code page.
  std::u16string wide(bytes.size(), u'\0');
  int32_t count =
      CodePageToWide(kAnsiCodePage, false, bytes.data(), static_cast<int32_t>(bytes.size()),
                     wide.data(), static_cast<int32_t>(wide.size()), nullptr);
  wide.resize(static_cast<size_t>(std::max(count, 0)));
  return wide;
}

// A command row's item as first built: the first refresh of the row writes
// the state's text; until then the item shows the command's disabled text,
// greyed.
MenuItem FirstCommandItem(int32_t row, const CommandRecord& command) {
  MenuItem entry;
  entry.kind = MenuItemKind::kCommand;
  entry.id = static_cast<uint32_t>(kFirstCommandRowId + row);
  entry.text = ListText(StringList::CommandText, command.fallbackText);
  entry.enabled = false;
  return entry;
}

}  // namespace

struct MenuBuilder::BuildState {
  int32_t topLevelPosition = kFirstTopLevelPosition;
  bool skipped = false;
};

MenuBuilder::MenuBuilder(MenuModel* model) : model_(model) {}

MenuBuilder::~MenuBuilder() = default;

void MenuBuilder::LoadFrameworkMenu(bool withHelp) {
  bar_ = model_->CreateMenu();
  std::u16string help = ListText(StringList::HelpTitle, 0);
  if (help.empty()) help = kHelpMenuTitle;
  std::u16string titles[] = {ListText(StringList::MenuTitle, kFileTitleEntry),
                             ListText(StringList::MenuTitle, kEditTitleEntry),
                             ListText(StringList::MenuTitle, kDisplayTitleEntry), kWindowMenuTitle,
                             std::move(help)};
  for (std::u16string& title : titles) {
    if (!withHelp && &title == &titles[4]) break;
    MenuItem popup;
    popup.kind = MenuItemKind::kPopup;
    popup.submenu = model_->CreateMenu();
    popup.text = std::move(title);
    MenuHandle submenu = popup.submenu;
    model_->InsertItem(bar_, -1, std::move(popup));
    if (&title == &titles[4]) {
      MenuItem about;
      about.kind = MenuItemKind::kCommand;
      about.id = kAboutCommandId;
      about.text = ListText(StringList::CommandText, GetCommandRecord(kAboutRecord)->fallbackText);
      model_->InsertItem(submenu, -1, std::move(about));
    }
  }
}

void MenuBuilder::SetFrameAccelerators(std::vector<Accelerator> table) {
  frameTable_ = std::move(table);
  table_ = accelerators_.MergeInto(frameTable_);
}

Status MenuBuilder::BuildMenuBar(std::span<const uint8_t> bytes) {
  // The whole block is read and checked first, so a bad block changes
  // nothing: neither the rows nor the menus.
  MenuBlock block;
  if (ReadMenuBlock(bytes, &block) != kStatusOk) return kMenuBlockMalformed;

  // Reserve what the header asks, but never fewer rows than the items need
  // (plus the text format bar's row): a header that understates its count
  // must not run the table dry halfway through.
  int32_t rows = std::max<int32_t>(block.rowCount, block.CommandItemCount() + 1);
  if (rows > kMaxCommandRows) return kMenuNoRows;
  if (bar_ == kNoMenu || !model_->IsMenu(bar_)) LoadFrameworkMenu();
  FreeCommandRows();
  if (!ReserveCommandRows(rows)) return kMenuNoRows;

  RemoveBuiltMenuItems();
  built_.clear();
  accelerators_.Clear();
  textItems_ = false;
  shortcuts_ = ListText(StringList::ShortText, 0);

  BuildState state;
  BuildLevel(block, 0, bar_, &state);

  table_ = accelerators_.MergeInto(frameTable_);
  model_->Touch();
  if (textItems_) {
    // No menu item: this row drives the enabled state of the text format bar.
    CommandRowOwner owner;
    owner.kind = kRowOwnerTextFormatBar;
    AddCommandRow(owner, kTextStyleRecord);
  }
  BuildContextOnlyPopup(&state);
  return state.skipped ? kMenuBuiltWithSkips : kMenuBuilt;
}

int32_t MenuBuilder::NextPosition(MenuHandle menu, int32_t depth, BuildState* state) {
  int32_t count = model_->ItemCount(menu);
  if (depth != 0) return count;
  // Top-level items go before Window and Help.
  int32_t position = std::min(state->topLevelPosition, count);
  state->topLevelPosition = position + 1;
  return position;
}

void MenuBuilder::BuildContextOnlyPopup(BuildState* state) {
  if (contextPopup_ != kNoMenu) model_->DestroyMenu(contextPopup_);
  contextPopup_ = model_->CreateMenu();
  std::vector<int32_t> missing;
  for (int32_t record : kContextOnlyRecords) {
    if (FindCommandRow(record) < 0) missing.push_back(record);
  }
  if (missing.empty()) return;
  // The rows come on top of what the block asked for.
  if (!ReserveCommandRows(static_cast<int32_t>(missing.size()))) {
    state->skipped = true;
    return;
  }
  for (int32_t record : missing) {
    const CommandRecord* command = GetCommandRecord(record);
    CommandRowOwner owner;
    owner.menu = contextPopup_;
    owner.position = model_->ItemCount(contextPopup_);
    const int32_t row = AddCommandRow(owner, record);
    if (row < 0 || command == nullptr) {
      state->skipped = true;
      continue;
    }
    model_->InsertItem(contextPopup_, -1, FirstCommandItem(row, *command));
  }
}

void MenuBuilder::BuildLevel(const MenuBlock& block, int32_t levelIndex, MenuHandle menu,
                             BuildState* state) {
  const MenuBlockLevel& level = block.levels[static_cast<size_t>(levelIndex)];
  bool insertedAny = false;
  bool lastWasSeparator = false;
  for (const MenuBlockItem& item : level.items) {
    switch (item.kind) {
      case MenuBlockItemKind::kSeparator: {
        // No popup starts with a separator, and no two follow each other.
        if (!insertedAny || lastWasSeparator) break;
        MenuItem separator;
        separator.kind = MenuItemKind::kSeparator;
        int32_t position =
            model_->InsertItem(menu, NextPosition(menu, level.depth, state), separator);
        built_.push_back({0, kNoMenu, menu, 0, position, false});
        lastWasSeparator = true;
        break;
      }
      case MenuBlockItemKind::kPopup:
        InsertPopup(block, item, menu, level.depth, state);
        insertedAny = true;
        lastWasSeparator = false;
        break;
      case MenuBlockItemKind::kCommand: {
        int32_t record = MenuNumberToRecord(item.CommandNumber());
        if (record == kNoCommandRecord) {
          state->skipped = true;
          break;
        }
        if (record == kTransformSectionRecord) {
          // No item: the row marks where the custom transformations go.
          CommandRowOwner owner;
          owner.menu = menu;
          owner.position = model_->ItemCount(menu);
          if (AddCommandRow(owner, record) < 0) state->skipped = true;
          break;
        }
        InsertCommand(record, menu, NextPosition(menu, level.depth, state), state);
        insertedAny = true;
        lastWasSeparator = false;
        break;
      }
      case MenuBlockItemKind::kUnknown:
        state->skipped = true;
        break;
    }
  }
}

void MenuBuilder::InsertPopup(const MenuBlock& block, const MenuBlockItem& item, MenuHandle menu,
                              int32_t depth, BuildState* state) {
  const MenuBlockLevel& level = block.levels[static_cast<size_t>(item.level)];
  std::u16string title = LevelTitle(level);
  int32_t reusedPosition = -1;
  MenuHandle popup = FindOrCreateSubmenu(menu, title, &reusedPosition);
  if (reusedPosition >= 0) {
    // A reused popup stays where it is. One that holds nothing but a
    // separator (left by the framework menu) starts empty.
    if (level.depth == 1 && model_->ItemCount(popup) == 1 &&
        model_->Item(popup, 0)->kind == MenuItemKind::kSeparator) {
      model_->RemoveItem(popup, 0);
    }
    built_.push_back({0, popup, menu, 0, reusedPosition, true});
  } else {
    MenuItem entry;
    entry.kind = MenuItemKind::kPopup;
    entry.submenu = popup;
    entry.text = std::move(title);
    int32_t position = model_->InsertItem(menu, NextPosition(menu, depth, state), entry);
    built_.push_back({0, popup, menu, 0, position, false});
    if (level.colorPopup) {
      AddColorSwatchItems(model_, popup);
      if (swatchPopup_ == kNoMenu) {
        swatchPopup_ = model_->CreateMenu();
        AddColorSwatchItems(model_, swatchPopup_);
      }
    }
  }
  BuildLevel(block, item.level, popup, state);
}

void MenuBuilder::InsertCommand(int32_t record, MenuHandle menu, int32_t position,
                                BuildState* state) {
  const CommandRecord* command = GetCommandRecord(record);
  CommandRowOwner owner;
  owner.menu = menu;
  owner.position = position;
  if (record == kTextStyleRecord) {
    // The Text popup stands in the Text Style item's place; its row drives
    // the popup's items.
    owner.kind = kRowOwnerTextStyleItem;
    if (AddCommandRow(owner, record) < 0) {
      state->skipped = true;
      return;
    }
    MenuHandle popup = model_->CreateMenu();
    MenuItem entry;
    entry.kind = MenuItemKind::kPopup;
    entry.submenu = popup;
    entry.text = kTextMenuTitle;
    position = model_->InsertItem(menu, position, entry);
    built_.push_back({0, popup, menu, 0, position, false});
    textMenu_ = popup;
    textItems_ = true;
    if (fillTextMenu) fillTextMenu(*model_, popup);
    return;
  }
  int32_t row = AddCommandRow(owner, record);
  if (row < 0 || command == nullptr) {
    state->skipped = true;
    return;
  }
  MenuItem entry = FirstCommandItem(row, *command);
  entry.alternateText = ShiftFormText(record);
  std::u16string label =
      accelerators_.Add(entry.id, ShortcutKeyOfRecord(shortcuts_, record), HasShiftForm(record));
  if (!label.empty()) {
    entry.text += u'\t' + label;
    if (!entry.alternateText.empty()) entry.alternateText += u'\t' + label;
  }
  uint32_t id = entry.id;
  position = model_->InsertItem(menu, position, std::move(entry));
  built_.push_back({id, kNoMenu, menu, record, position, false});
  if (record == kTextPaletteRecord) textItems_ = true;
}

MenuHandle MenuBuilder::FindOrCreateSubmenu(MenuHandle parent, const std::u16string& title,
                                            int32_t* reusedPosition) {
  int32_t count = model_->ItemCount(parent);
  for (int32_t i = 0; i < count; ++i) {
    const MenuItem* item = model_->Item(parent, i);
    if (item->kind == MenuItemKind::kPopup && item->text == title) {
      *reusedPosition = i;
      return item->submenu;
    }
  }
  *reusedPosition = -1;
  return model_->CreateMenu();
}

std::u16string MenuBuilder::LevelTitle(const MenuBlockLevel& level) const {
  if (level.titleTag != 0) {
    const char16_t* text = ListStringText(StringList::MenuTitle, level.titleTag - 1);
    if (text != nullptr) return text;
  }
  return AnsiToWide(level.title);
}

void MenuBuilder::RemoveBuiltMenuItems() {
  if (beforeTakeOut) beforeTakeOut();
  for (auto it = built_.rbegin(); it != built_.rend(); ++it) {
    if (it->reusedPopup) continue;  // keeps its place; only its new items go
    const MenuItem* item = model_->Item(it->parent, it->position);
    if (item == nullptr) continue;
    if (it->popup != kNoMenu) {
      if (item->kind != MenuItemKind::kPopup || item->submenu != it->popup) continue;
      model_->RemoveItem(it->parent, it->position);
      model_->DestroyMenu(it->popup);
    } else if (it->id == 0 ? item->kind == MenuItemKind::kSeparator : item->id == it->id) {
      model_->RemoveItem(it->parent, it->position);
    }
  }
  built_.clear();
  textMenu_ = kNoMenu;
  model_->Touch();
}

void AddColorSwatchItems(MenuModel* model, MenuHandle menu) {
  for (int32_t i = 0; i < kColorSwatchCount; ++i) {
    MenuItem swatch;
    swatch.kind = MenuItemKind::kColorSwatch;
    swatch.id = kFirstColorSwatchId + static_cast<uint32_t>(i);
    model->InsertItem(menu, -1, std::move(swatch));
  }
}

std::u16string ShiftFormText(int32_t record) {
  struct ShiftForm {
    int32_t record;
    int32_t text;  // StringList::CommandText
  };
  static constexpr ShiftForm kShiftForms[] = {
      {20, 53},   // Save As: "另存为网页(&A)…"
      {25, 197},  // Undo: "撤消所有(&U)"
      {26, 198},  // Redo: "重做所有(&R)"
      {80, 163},  // Preferences: "高级参数选项(&F)…"
  };
  for (const ShiftForm& form : kShiftForms) {
    if (form.record == record) return ListText(StringList::CommandText, form.text);
  }
  return {};
}

}  // namespace vel
