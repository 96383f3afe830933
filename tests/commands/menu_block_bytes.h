#pragma once
// Writes menu blocks for tests: levels are described as data and encoded
// with their lengths, pad bytes and a trailer that matches unless told
// otherwise.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/menu_block.h"

namespace vel::menutest {

struct TestLevel;

struct TestItem {
  uint16_t word = 0;
  std::shared_ptr<TestLevel> level;  // popups
};

struct TestLevel {
  std::string title;            // ANSI bytes
  std::vector<uint16_t> props;  // property words before the closing 0
  std::vector<TestItem> items;
};

inline TestItem Sep() {
  return {kMenuItemSeparator, nullptr};
}
inline TestItem Cmd(int32_t number) {
  return {static_cast<uint16_t>(kMenuItemCommand | number), nullptr};
}
inline TestItem Word(uint16_t word) {
  return {word, nullptr};
}
inline TestItem Pop(TestLevel level) {
  return {kMenuItemPopup, std::make_shared<TestLevel>(std::move(level))};
}
// A popup titled by entry tag - 1 of StringList::MenuTitle.
inline TestItem TaggedPop(uint16_t tag, std::vector<TestItem> items) {
  return Pop(TestLevel{"", {tag}, std::move(items)});
}

inline void Put16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value & 0xFF));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

inline void EncodeLevel(const TestLevel& level, std::vector<uint8_t>* out) {
  size_t start = out->size();
  Put16(out, 0);  // length, patched below
  Put16(out, static_cast<uint16_t>(level.items.size()));
  Put16(out, 0);
  Put16(out, 0);
  out->insert(out->end(), level.title.begin(), level.title.end());
  out->push_back(0);
  if (level.title.size() % 2 == 0) out->push_back(0);
  for (uint16_t word : level.props) Put16(out, word);
  Put16(out, 0);
  for (const TestItem& item : level.items) {
    Put16(out, item.word);
    if (item.level) EncodeLevel(*item.level, out);
  }
  size_t length = out->size() - start;
  (*out)[start] = static_cast<uint8_t>(length & 0xFF);
  (*out)[start + 1] = static_cast<uint8_t>(length >> 8);
}

inline std::vector<uint8_t> EncodeBlock(const TestLevel& root, uint16_t rows = 10,
                                        uint16_t addend = 3, int32_t trailerDelta = 0) {
  std::vector<uint8_t> out;
  Put16(&out, 0);
  Put16(&out, addend);
  Put16(&out, rows);
  EncodeLevel(root, &out);
  Put16(&out, static_cast<uint16_t>(rows + addend + trailerDelta));
  return out;
}

// The block back as test data (props as the reader keeps them).
inline TestLevel DecodeLevel(const MenuBlock& block, int32_t index) {
  const MenuBlockLevel& level = block.levels[static_cast<size_t>(index)];
  TestLevel out;
  out.title = level.title;
  if (level.titleTag != 0) out.props.push_back(level.titleTag);
  if (level.colorPopup) {
    out.props.push_back(kColorPopupTag);
    out.props.push_back(0);
  }
  for (const MenuBlockItem& item : level.items) {
    if (item.kind == MenuBlockItemKind::kPopup) {
      out.items.push_back(Pop(DecodeLevel(block, item.level)));
    } else {
      out.items.push_back(Word(item.word));
    }
  }
  return out;
}

}  // namespace vel::menutest
