#pragma once
// A menu block: the compact binary description of popups and command items
// that the menu bar is built from. The program carries one; a document may
// carry its own. The reader checks every field against the bytes that remain
// and rejects a bad block whole, so a build never starts from half a block.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "engine/base/status.h"

namespace vel {

// Item words.
inline constexpr uint16_t kMenuItemSeparator = 0;
inline constexpr uint16_t kMenuItemPopup = 1;
inline constexpr uint16_t kMenuItemCommand = 0x8000;  // | menu command number

// Property tags of a level.
inline constexpr uint16_t kMenuTitleTagFirst = 1;  // entry tag - 1 of StringList::MenuTitle
inline constexpr uint16_t kMenuTitleTagLast = 22;
inline constexpr uint16_t kMenuBlobTagFirst = 256;  // a u16 length and that many bytes follow
inline constexpr uint16_t kColorPopupTag = 260;

inline constexpr int32_t kMenuCommandNumberCount = 146;

// Nesting deeper than this is refused: no menu needs it, and it bounds the
// reader's and the builder's recursion.
inline constexpr int32_t kMaxMenuDepth = 16;

// What reading or building reports for a block that is truncated,
// inconsistent or fails its check value.
inline constexpr Status kMenuBlockMalformed = 4;

enum class MenuBlockItemKind : uint8_t { kSeparator, kPopup, kCommand, kUnknown };

struct MenuBlockItem {
  MenuBlockItemKind kind = MenuBlockItemKind::kUnknown;
  uint16_t word = 0;   // the item word as stored
  int32_t level = -1;  // popups: index of the nested level in MenuBlock::levels

  // Commands: the menu command number (any value; the builder skips those
  // without a record).
  int32_t CommandNumber() const { return word & ~kMenuItemCommand; }
};

struct MenuBlockLevel {
  std::string title;      // in the ANSI code page, without its NUL
  uint16_t titleTag = 0;  // 1..22 replaces the title; 0 keeps it
  bool colorPopup = false;
  int32_t depth = 0;  // 0 is the menu bar itself
  std::vector<MenuBlockItem> items;
};

struct MenuBlock {
  uint16_t reserved = 0;
  uint16_t checkAddend = 0;
  uint16_t rowCount = 0;  // command rows to reserve
  uint16_t checkValue = 0;
  std::vector<MenuBlockLevel> levels;  // levels[0] is the root level

  int32_t CommandItemCount() const;
};

// kStatusOk with *out filled, or kMenuBlockMalformed with *out left alone.
// The trailer must equal row count + check addend as plain integers.
Status ReadMenuBlock(std::span<const uint8_t> bytes, MenuBlock* out);

// The program's own block.
std::span<const uint8_t> BuiltInMenuBlock();

// The command record of a menu command number; kNoCommandRecord for none
// and for numbers outside 0..145.
int32_t MenuNumberToRecord(int32_t number);

}  // namespace vel
