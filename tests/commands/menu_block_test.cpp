/*
 * Checks the menu block reader and the mapping from menu numbers to command records, on the
 * program's built-in block and on small blocks made for one case. TestLevel trees go through
 * EncodeBlock into bytes, and ReadMenuBlock turns those into a MenuBlock whose levels lie in one
 * flat vector, the root at 0 and popup items naming their level by index. Good blocks are checked
 * field by field, while bad ones must give kMenuBlockMalformed.
 */
#include "commands/menu_block.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "menu_block_bytes.h"

namespace vel {
namespace {

using menutest::Cmd;
using menutest::EncodeBlock;
using menutest::Pop;
using menutest::Sep;
using menutest::TaggedPop;
using menutest::TestLevel;
using menutest::Word;

// An owned copy, because spans have no == and some tests append to the bytes.
std::vector<uint8_t> BuiltIn() {
  std::span<const uint8_t> bytes = BuiltInMenuBlock();
  return {bytes.begin(), bytes.end()};
}

TEST(MenuBlockBuiltIn, HeaderTrailerAndShape) {
  MenuBlock block;
  ASSERT_EQ(ReadMenuBlock(BuiltInMenuBlock(), &block), kStatusOk);
  EXPECT_EQ(block.reserved, 0);
  EXPECT_EQ(block.checkAddend, 13);
  EXPECT_EQ(block.rowCount, 177);
  // The trailer is the row count plus the addend: 177 + 13 = 190.
  EXPECT_EQ(block.checkValue, 190);
  EXPECT_EQ(block.CommandItemCount(), 128);
  // Eight top-level popups, titled by tags: File, Edit, Display, Construct,
  // Transform, Measure, Number, Graph.
  const MenuBlockLevel& root = block.levels[0];
  ASSERT_EQ(root.items.size(), 8u);
  std::vector<uint16_t> tags;
  for (const MenuBlockItem& item : root.items) {
    ASSERT_EQ(item.kind, MenuBlockItemKind::kPopup);
    tags.push_back(block.levels[static_cast<size_t>(item.level)].titleTag);
  }
  // Tag 21 stands before 7, so the order comes from the block and not from the tag values.
  EXPECT_EQ(tags, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 21, 7}));
  int32_t colorPopups = 0;
  for (const MenuBlockLevel& level : block.levels) colorPopups += level.colorPopup ? 1 : 0;
  EXPECT_EQ(colorPopups, 1);
}

// Encoding what was read reproduces the block byte for byte, so every level
// length, pad byte and property in the data is where the format puts it.
TEST(MenuBlockBuiltIn, ReencodesToTheSameBytes) {
  MenuBlock block;
  ASSERT_EQ(ReadMenuBlock(BuiltInMenuBlock(), &block), kStatusOk);
  // EncodeBlock defaults to 10 rows and addend 3, so the built-in values are passed and the
  // trailer 190 follows from them.
  EXPECT_EQ(EncodeBlock(menutest::DecodeLevel(block, 0), 177, 13), BuiltIn());
}

TEST(MenuBlockNumbers, MapToRecords) {
  struct Case {
    int32_t number;
    int32_t record;
  };
  // The pairs sit where runs break: 16 maps to itself but 17 to 19, since 139 and 145 hold records
  // 17 and 18.
  const Case cases[] = {{0, 0},    {16, 16},   {17, 19},  {53, 55},     {54, 57},
                        {83, 92},  {84, 149},  {86, 149}, {87, 98},     {106, 104},
                        {108, 99}, {116, 68},  {118, 56}, {137, 138},   {139, 17},
                        {145, 18}, {146, 149}, {-1, 149}, {0x7FFF, 149}};
  for (const Case& c : cases) {
    EXPECT_EQ(MenuNumberToRecord(c.number), c.record) << c.number;
  }
  // No record is reached twice, and only 84..86 reach none.
  std::set<int32_t> records;
  int32_t none = 0;
  for (int32_t n = 0; n < kMenuCommandNumberCount; ++n) {
    int32_t record = MenuNumberToRecord(n);
    if (record == kNoCommandRecord) {
      ++none;
    } else {
      // insert().second is false for a record already in the set, which catches two numbers
      // sharing one.
      EXPECT_TRUE(records.insert(record).second) << n;
      EXPECT_LT(record, kCommandRecordCount);
    }
  }
  EXPECT_EQ(none, 3);
}

TEST(MenuBlockReader, EveryTruncationIsRefusedAndLeavesTheOutputAlone) {
  std::vector<uint8_t> bytes = BuiltIn();
  for (size_t size = 0; size < bytes.size(); ++size) {
    MenuBlock out;
    // A mark the built-in block cannot produce (it has 177 rows), so a write made before the
    // refusal would show.
    out.rowCount = 4242;
    ASSERT_EQ(ReadMenuBlock(std::span<const uint8_t>(bytes.data(), size), &out),
              kMenuBlockMalformed)
        << size;
    EXPECT_EQ(out.rowCount, 4242);
    EXPECT_TRUE(out.levels.empty());
  }
}

TEST(MenuBlockReader, TitlesPadToEvenOffsets) {
  // "ab" takes a pad byte after its NUL, "abc" does not; either way the
  // items that follow are read from the right place.
  TestLevel root{"", {}, {Pop(TestLevel{"ab", {}, {Cmd(1)}}), Pop(TestLevel{"abc", {}, {Cmd(2)}})}};
  MenuBlock block;
  ASSERT_EQ(ReadMenuBlock(EncodeBlock(root), &block), kStatusOk);
  ASSERT_EQ(block.levels.size(), 3u);
  EXPECT_EQ(block.levels[1].title, "ab");
  EXPECT_EQ(block.levels[1].items[0].CommandNumber(), 1);
  EXPECT_EQ(block.levels[2].title, "abc");
  EXPECT_EQ(block.levels[2].items[0].CommandNumber(), 2);
}

TEST(MenuBlockReader, PropertiesAndItemKinds) {
  // Title tag, ignored tags 23..255, a blob that is skipped, the colour tag.
  TestLevel popup{"x", {5, 23, 255, 300, 4, 0xAAAA, 0xBB00, kColorPopupTag, 2, 0x0077}, {}};
  // The kind comes from the word alone: 146 has no record, yet it still reads as a command.
  popup.items = {Sep(), Cmd(0), Word(0x2000), Word(0x2345), Word(7), Cmd(146)};
  MenuBlock block;
  ASSERT_EQ(ReadMenuBlock(EncodeBlock(TestLevel{"", {}, {Pop(popup)}}), &block), kStatusOk);
  const MenuBlockLevel& level = block.levels[1];
  EXPECT_EQ(level.titleTag, 5);
  // Tag 300 is followed by a byte length of 4, so 0xAAAA and 0xBB00 must be stepped over to find
  // the colour tag.
  EXPECT_TRUE(level.colorPopup);
  EXPECT_EQ(level.depth, 1);
  std::vector<MenuBlockItemKind> kinds;
  for (const MenuBlockItem& item : level.items) kinds.push_back(item.kind);
  using K = MenuBlockItemKind;
  EXPECT_EQ(kinds, (std::vector<K>{K::kSeparator, K::kCommand, K::kUnknown, K::kUnknown,
                                   K::kUnknown, K::kCommand}));
  EXPECT_EQ(level.items[5].CommandNumber(), 146);
}

// Puts the innermost level at the given depth, counting the root as 0. Pop takes its argument by
// value, so level is copied before it is overwritten.
std::vector<uint8_t> Nested(int32_t depth) {
  TestLevel level{"", {}, {Cmd(1)}};
  for (int32_t i = 0; i < depth; ++i) level = TestLevel{"", {}, {Pop(level)}};
  return EncodeBlock(level);
}

TEST(MenuBlockReader, MalformedBlocks) {
  TestLevel simple{"", {}, {TaggedPop(1, {Cmd(1), Sep(), Cmd(2)})}};
  std::vector<uint8_t> countTooLarge = EncodeBlock(simple);
  // Six header bytes and the root's two length bytes put the count at offset 8; it becomes 0x7FFF.
  countTooLarge[8] = 0xFF;  // root item count
  countTooLarge[9] = 0x7F;
  std::vector<uint8_t> titleWithoutNul = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 'a', 'b'};
  std::vector<uint8_t> blobPastEnd =
      EncodeBlock(TestLevel{"", {}, {Pop(TestLevel{"", {400, 50}, {}})}});
  // Bytes 14 and 15 are the empty title's NUL and pad; the data then ends right after property
  // word 5.
  std::vector<uint8_t> missingPropertyEnd = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // In the carry case 0xFFFF + 1 wraps to 0 in 16 bits and EncodeBlock writes that 0, so the
  // refusal shows that the reader does not accept a wrapped sum.
  const Case cases[] = {
      {"trailer one above", EncodeBlock(simple, 10, 3, 1)},
      {"trailer one below", EncodeBlock(simple, 10, 3, -1)},
      {"sum needs a carry", EncodeBlock(simple, 0xFFFF, 1, 0)},
      {"count beyond the bytes", countTooLarge},
      {"title without NUL", titleWithoutNul},
      {"blob past the end", blobPastEnd},
      {"no end of properties", missingPropertyEnd},
      {"nested too deep", Nested(kMaxMenuDepth + 1)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    MenuBlock out;
    EXPECT_EQ(ReadMenuBlock(c.bytes, &out), kMenuBlockMalformed) << c.name;
  }
  MenuBlock out;
  EXPECT_EQ(ReadMenuBlock(Nested(kMaxMenuDepth), &out), kStatusOk);
  EXPECT_EQ(ReadMenuBlock(EncodeBlock(simple), &out), kStatusOk);
}

TEST(MenuBlockReader, BytesAfterTheTrailerAreIgnored) {
  std::vector<uint8_t> bytes = BuiltIn();
  bytes.push_back(0x55);
  MenuBlock block;
  EXPECT_EQ(ReadMenuBlock(bytes, &block), kStatusOk);
}

}  // namespace
}  // namespace vel
