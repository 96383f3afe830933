#pragma once
// Builds a menu block into the menu bar: popups matched by title against
// the framework menu, one command row per command item with the item id
// 0x9000 + row, shortcut labels, and the accelerator table. Because ids
// follow from the order of the walk, the built-in block always gives the
// same ids (36868 Save, 36870 Close, 36923 Show/Hide Toolbox), which the
// companion programs send.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "commands/menu_accelerators.h"
#include "commands/menu_block.h"
#include "commands/menu_model.h"
#include "engine/base/status.h"

namespace vel {

// Results of BuildMenuBar besides kMenuBlockMalformed (4).
inline constexpr Status kMenuBuilt = 0;
inline constexpr Status kMenuBuiltWithSkips = 2;  // unknown items were skipped; still built
inline constexpr Status kMenuNoRows = 3;          // nothing built

inline constexpr int32_t kFirstTopLevelPosition = 3;  // after File, Edit, Display
inline constexpr uint32_t kFirstColorSwatchId = 32859;
inline constexpr int32_t kColorSwatchCount = 16;

inline constexpr int32_t kTextStyleRecord = 98;
inline constexpr int32_t kTextPaletteRecord = 99;
inline constexpr int32_t kTransformSectionRecord = 138;
// The records only the context menu offers, in the order it lists them.
inline constexpr int32_t kContextOnlyRecords[] = {130, 131, 132, 133, 134, 135, 128,
                                                  129, 140, 141, 142, 143, 144, 145};

inline constexpr char16_t kTextMenuTitle[] = u"文本(&X)";
inline constexpr char16_t kWindowMenuTitle[] = u"窗口(&W)";
inline constexpr char16_t kHelpMenuTitle[] = u"帮助(&H)";  // StringList::HelpTitle, entry 0
// The About item of the framework's Help popup; not a command row.
inline constexpr uint32_t kAboutCommandId = 57664;
inline constexpr int32_t kAboutRecord = 33;

// One item or popup a build inserted, so the build can be taken out again.
struct BuiltMenuItem {
  uint32_t id = 0;             // command items
  MenuHandle popup = kNoMenu;  // popups
  MenuHandle parent = kNoMenu;
  int32_t record = 0;  // 0 for popups and separators
  int32_t position = 0;
  bool reusedPopup = false;  // an existing popup that the build filled
};

class MenuBuilder {
 public:
  explicit MenuBuilder(MenuModel* model);
  ~MenuBuilder();
  MenuBuilder(const MenuBuilder&) = delete;
  MenuBuilder& operator=(const MenuBuilder&) = delete;

  // The framework menu: empty File, Edit, Display and Window popups and a
  // Help popup holding the About item (no Help, so no About, in the control
  // edition). A build loads it when no menu bar exists yet.
  void LoadFrameworkMenu(bool withHelp = true);
  // Builds into another bar (the in-place frame's new empty menu).
  void SetMenuBar(MenuHandle bar) { bar_ = bar; }
  MenuHandle MenuBar() const { return bar_; }

  // kMenuBuilt, kMenuBuiltWithSkips, kMenuNoRows or kMenuBlockMalformed.
  // A malformed block and a block whose rows cannot be reserved leave the
  // menus as they were; otherwise the previous build is replaced.
  Status BuildMenuBar(std::span<const uint8_t> block);
  // Takes out everything the last build inserted, newest first.
  void RemoveBuiltMenuItems();

  // The frame's own accelerators; every build merges its keys into a copy.
  void SetFrameAccelerators(std::vector<Accelerator> table);
  const std::vector<Accelerator>& AcceleratorTable() const { return table_; }
  const AcceleratorList& Accelerators() const { return accelerators_; }
  uint32_t FindLetterCommand(char16_t letter, bool shift) const {
    return accelerators_.FindLetterCommand(letter, shift);
  }
  uint32_t FindAltKeyCommand(char16_t character) const {
    return accelerators_.FindAltKeyCommand(character);
  }
  std::u16string AppendShortcutText(uint32_t command, const std::u16string& text) const {
    return accelerators_.AppendShortcutText(command, text);
  }

  const std::vector<BuiltMenuItem>& BuiltItems() const { return built_; }
  // Whether the last build placed the Text Style or Text Palette item.
  bool TextItemsPresent() const { return textItems_; }
  // The Text popup that stands for the Text Style item; kNoMenu when none.
  MenuHandle TextMenu() const { return textMenu_; }
  // The spare popup of the 16 colour swatches, kept for other colour
  // pickers once a colour popup has been built.
  MenuHandle ColorSwatchPopup() const { return swatchPopup_; }
  // The popup outside the bar that holds the commands only the sketch's
  // context menu offers (value, resolution and iteration steps, arranging,
  // marker styles), one item with its own row per record the bar lacks, so
  // that they are refreshed and run like the bar's items. Every build
  // makes it anew; kNoMenu before the first build.
  MenuHandle ContextOnlyPopup() const { return contextPopup_; }

  // Fills the Text popup (its own items and the font list) when a build
  // inserts it.
  std::function<void(MenuModel&, MenuHandle)> fillTextMenu;
  // Runs before a build is taken out, so that menus the build does not know
  // of (the Arc Interior submenu) can be put back first.
  std::function<void()> beforeTakeOut;

 private:
  struct BuildState;
  void BuildLevel(const MenuBlock& block, int32_t levelIndex, MenuHandle menu, BuildState* state);
  void InsertPopup(const MenuBlock& block, const MenuBlockItem& item, MenuHandle menu,
                   int32_t depth, BuildState* state);
  void InsertCommand(int32_t record, MenuHandle menu, int32_t position, BuildState* state);
  // The parent's popup with this title (its position in *reusedPosition),
  // or a new empty popup (-1 there) for the caller to insert.
  MenuHandle FindOrCreateSubmenu(MenuHandle parent, const std::u16string& title,
                                 int32_t* reusedPosition);
  std::u16string LevelTitle(const MenuBlockLevel& level) const;
  int32_t NextPosition(MenuHandle menu, int32_t depth, BuildState* state);
  void BuildContextOnlyPopup(BuildState* state);

  MenuModel* model_;
  MenuHandle bar_ = kNoMenu;
  MenuHandle textMenu_ = kNoMenu;
  MenuHandle swatchPopup_ = kNoMenu;
  MenuHandle contextPopup_ = kNoMenu;
  std::vector<BuiltMenuItem> built_;
  AcceleratorList accelerators_;
  std::vector<Accelerator> frameTable_;
  std::vector<Accelerator> table_;
  std::u16string shortcuts_;
  bool textItems_ = false;
};

// Appends the 16 owner-drawn colour swatches, ids 32859 to 32874.
void AddColorSwatchItems(MenuModel* model, MenuHandle menu);

// The text an item shows while Shift is held, for the records whose Shift
// form does not depend on the selection (Undo All, Redo All, Save As Web
// Page, Advanced Preferences); empty for the others.
std::u16string ShiftFormText(int32_t record);

}  // namespace vel
