// Reading a menu block. Documents bring their own blocks, so nothing here
// trusts a count or a length: each is checked against the bytes that remain
// before it is used, and any shortfall rejects the whole block.
#include "commands/menu_block.h"

#include <utility>

#include "engine/base/little_endian.h"

namespace vel {
namespace {

class MenuBlockReader {
 public:
  explicit MenuBlockReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Remaining() const { return bytes_.size() - pos_; }

  bool ReadU16(uint16_t* value) {
    if (Remaining() < 2) return false;
    *value = le::Get16(bytes_.data() + pos_);
    pos_ += 2;
    return true;
  }

  bool Skip(size_t count) {
    if (Remaining() < count) return false;
    pos_ += count;
    return true;
  }

  // The NUL-terminated title and, after a title of even length, its pad
  // byte, which keeps the next field on an even offset.
  bool ReadTitle(std::string* title) {
    size_t end = pos_;
    while (end < bytes_.size() && bytes_[end] != 0) ++end;
    if (end == bytes_.size()) return false;
    title->assign(reinterpret_cast<const char*>(bytes_.data() + pos_), end - pos_);
    pos_ = end + 1;
    return title->size() % 2 == 0 ? Skip(1) : true;
  }

  bool ReadLevel(int32_t depth, MenuBlock* block) {
    if (depth > kMaxMenuDepth) return false;
    uint16_t length = 0;
    uint16_t count = 0;
    uint16_t reserved = 0;
    if (!ReadU16(&length) || !ReadU16(&count) || !ReadU16(&reserved) || !ReadU16(&reserved)) {
      return false;
    }
    MenuBlockLevel level;
    level.depth = depth;
    if (!ReadTitle(&level.title) || !ReadProperties(&level)) return false;
    // Every item takes at least its word: a count the bytes cannot hold is
    // refused before anything is reserved for it.
    if (static_cast<size_t>(count) * 2 > Remaining()) return false;
    level.items.reserve(count);
    size_t index = block->levels.size();
    block->levels.push_back(std::move(level));
    for (uint16_t i = 0; i < count; ++i) {
      MenuBlockItem item;
      if (!ReadU16(&item.word)) return false;
      if (item.word == kMenuItemSeparator) {
        item.kind = MenuBlockItemKind::kSeparator;
      } else if (item.word == kMenuItemPopup) {
        item.kind = MenuBlockItemKind::kPopup;
        item.level = static_cast<int32_t>(block->levels.size());
        if (!ReadLevel(depth + 1, block)) return false;
      } else if ((item.word & kMenuItemCommand) != 0) {
        item.kind = MenuBlockItemKind::kCommand;
      } else {
        // Words this program does not know (the 0x2000 family and any
        // other) carry nothing further that could be skipped by size.
        item.kind = MenuBlockItemKind::kUnknown;
      }
      block->levels[index].items.push_back(item);
    }
    return true;
  }

  bool ReadProperties(MenuBlockLevel* level) {
    for (;;) {
      uint16_t tag = 0;
      if (!ReadU16(&tag)) return false;
      if (tag == 0) return true;
      if (tag >= kMenuTitleTagFirst && tag <= kMenuTitleTagLast) {
        level->titleTag = tag;
      } else if (tag >= kMenuBlobTagFirst) {
        uint16_t length = 0;
        if (!ReadU16(&length) || !Skip(length)) return false;
        if (tag == kColorPopupTag) level->colorPopup = true;
      }
    }
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace

int32_t MenuBlock::CommandItemCount() const {
  int32_t count = 0;
  for (const MenuBlockLevel& level : levels) {
    for (const MenuBlockItem& item : level.items) {
      if (item.kind == MenuBlockItemKind::kCommand) ++count;
    }
  }
  return count;
}

Status ReadMenuBlock(std::span<const uint8_t> bytes, MenuBlock* out) {
  MenuBlockReader reader(bytes);
  MenuBlock block;
  if (!reader.ReadU16(&block.reserved) || !reader.ReadU16(&block.checkAddend) ||
      !reader.ReadU16(&block.rowCount)) {
    return kMenuBlockMalformed;
  }
  if (!reader.ReadLevel(0, &block) || !reader.ReadU16(&block.checkValue)) {
    return kMenuBlockMalformed;
  }
  // A plain integer sum: a check that would need a carry never matches.
  if (static_cast<int32_t>(block.checkValue) !=
      static_cast<int32_t>(block.rowCount) + static_cast<int32_t>(block.checkAddend)) {
    return kMenuBlockMalformed;
  }
  *out = std::move(block);
  return kStatusOk;
}

}  // namespace vel
