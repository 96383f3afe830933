#include "commands/string_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "commands/command_table.h"
#include "commands/commands_services.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/undo_menu.h"
#include "engine/strings/message_table.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

std::u16string Load(int32_t list, int32_t entry, int32_t capacity = 512) {
  std::u16string buffer(static_cast<size_t>(capacity > 0 ? capacity : 1), u'\xFFFF');
  const int32_t n = LoadListString(list, entry, buffer.data(), capacity);
  EXPECT_GE(n, 0);
  if (capacity > 0) {
    EXPECT_EQ(buffer[static_cast<size_t>(n)], u'\0') << "list " << list << " entry " << entry;
  }
  return buffer.substr(0, static_cast<size_t>(n));
}

struct RangeCase {
  int32_t list;
  uint16_t first;
  uint16_t last;
};

TEST(StringListDirectory, DecodesTheIdRangeOfEveryList) {
  const std::array<RangeCase, 29> cases{{
      {0, 3072, 3249},  {1, 3280, 3561},  {2, 3584, 3605},  {3, 3632, 3715},  {4, 3744, 3892},
      {5, 3920, 3939},  {6, 3968, 4001},  {7, 4032, 4053},  {8, 4080, 4113},  {9, 4144, 4351},
      {10, 4368, 4388}, {11, 4416, 4566}, {12, 4592, 4611}, {13, 4640, 4818}, {14, 4848, 4899},
      {15, 4928, 4938}, {16, 4960, 5022}, {17, 5040, 5185}, {18, 5216, 5252}, {19, 5280, 5286},
      {20, 5312, 5335}, {21, 5360, 5428}, {22, 5456, 5495}, {23, 5520, 5647}, {24, 5664, 5667},
      {25, 5696, 5710}, {26, 5728, 5739}, {27, 5760, 5771}, {28, 5792, 5795},
  }};
  EXPECT_EQ(kStringListDirectory[0] | kStringListDirectory[1] << 8, kStringListCount);
  for (const RangeCase& c : cases) {
    StringListRange range{};
    ASSERT_TRUE(GetStringListRange(c.list, &range)) << c.list;
    EXPECT_EQ(range.first, c.first) << c.list;
    EXPECT_EQ(range.last, c.last) << c.list;
    EXPECT_EQ(StringListLength(c.list), c.last - c.first + 1) << c.list;
  }
  EXPECT_FALSE(GetStringListRange(-1, nullptr));
  EXPECT_FALSE(GetStringListRange(kStringListCount, nullptr));
  EXPECT_EQ(StringListLength(kStringListCount), 0);
}

TEST(StringListData, EntriesAreSortedUniqueAndInsideTheirList) {
  for (int32_t list = 0; list < kStringListCount; ++list) {
    int32_t previous = -1;
    for (const ListString& s : StringListEntries(list)) {
      EXPECT_GT(s.entry, previous) << "list " << list;
      EXPECT_LT(s.entry, StringListLength(list)) << "list " << list;
      ASSERT_NE(s.text, nullptr);
      previous = s.entry;
    }
  }
}

TEST(StringListData, FullyTabulatedListsHoldEveryEntry) {
  // Genus names (two per genus 1..89), command texts and popup titles.
  for (int32_t list : {0, 1, 2}) {
    const auto entries = StringListEntries(list);
    ASSERT_EQ(static_cast<int32_t>(entries.size()), StringListLength(list)) << list;
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].entry, i);
  }
  EXPECT_EQ(StringListLength(0), 2 * 89);
  EXPECT_EQ(StringListLength(1), 282);
  EXPECT_EQ(StringListLength(2), 22);
  // One status description per command record.
  EXPECT_EQ(StringListLength(4), kCommandRecordCount);
  // The engine keeps one name per undo step kind.
  EXPECT_EQ(StringListLength(8), kUndoStepNameCount);
}

TEST(StringListData, EngineListsLiveOnlyInTheEngine) {
  EXPECT_TRUE(StringListEntries(8).empty());
  for (const ListString& s : StringListEntries(9))
    EXPECT_EQ(EngineMessageString(s.entry), nullptr) << "item " << s.entry << " held twice";
  for (const MessageString& s : kEngineMessageStrings)
    EXPECT_LT(s.item, StringListLength(9)) << "engine item outside list 9";
}

struct TextCase {
  int32_t list;
  int32_t entry;
  const char16_t* text;
};

TEST(StringListLoad, SpotChecksAreByteExact) {
  const TextCase cases[] = {
      {0, 0, u"对象|一个对象|对象"},
      {0, 6, u"点|一个点|点"},
      {0, 26, u"线段|一条线段|线段"},
      {0, 27, u"线段|?|线段"},
      {0, 168, u"圆或简单路径|一个圆或简单路径|圆或简单的路径"},
      {0, 177, u"射线和线段|?|射线和线段"},
      {1, 0, u"垂线(&D)"},
      {1, 69, u"撤消^A^B^C(&U)"},
      {1, 110, u"横&&纵坐标(&T)"},
      {1, 142, u"绘制点(r，θ)(&P)"},
      {1, 281, u"编辑自定义变换(&E)…"},
      {2, 0, u"文件(&F)"},
      {2, 15, u"文本尺寸"},
      {2, 21, u"点型(&P)"},
      {3, 34, u"添加新的映射(&A)\tCtrl+A"},
      {3, 49, u"|"},
      {3, 55, u"pπPπtθTθ"},
      {4, 0, u"构造每个选定对象的随机点"},
      {4, 1, u"构造每个选定线段的中点"},
      {4, 138, u"将选定对象转换为图片"},
      {6, 2, u"<H<%1><T'到'><%2><T'的距离'>>"},
      {7, 3, u"未定义"},
      {7, 14, u"°"},
      {8, 0, u"隐藏"},
      {8, 33, u"更改函数符号"},
      {9, 4, u"内存"},
      {9, 6, u"错误"},
      {9, 7, u"由于发生一个错误，此操作无法完成。"},
      {9, 204, u"缺少轴"},
      {10, 2, u"jklmnopqrstuvwxyzabcdefghi"},
      {10, 20, u"#%d"},
      {13, 173, u"<H<T'\"'><SR80G1L1W2<%$>><T'\"'>>"},
      {14, 26, u"0123456789.()πe"},
      {15, 0, u"^B. 匹配^A…"},
      {17, 71, u"^A 自由地在平面上以^s^S^o 运动。"},
      {17, 79, u"连续地"},
      {17, 86, u"以速度 "},
      {17, 94, u"随机地"},
      {23, 0, u"{alpha}"},
      {23, 1, u"α"},
      {23, 93, u"³"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(Load(c.list, c.entry), std::u16string(c.text))
        << "list " << c.list << " entry " << c.entry;
}

TEST(StringListLoad, EntriesWithoutTextGiveTheEmptyText) {
  const std::pair<int32_t, int32_t> cases[] = {
      {1, 282}, {1, 283}, {1, -1}, {0, 178}, {2, 22},  {8, 34},  {9, 208}, {-1, 0},
      {29, 0},  {100, 5}, {9, 31}, {4, 2},   {23, 94}, {10, 10}, {17, 88},
  };
  for (const auto& [list, entry] : cases) {
    EXPECT_EQ(Load(list, entry), u"") << "list " << list << " entry " << entry;
    EXPECT_EQ(ListStringText(list, entry) == nullptr || *ListStringText(list, entry) == 0, true);
  }
}

TEST(StringListLoad, SmallBufferGetsATruncatedTerminatedText) {
  EXPECT_EQ(Load(1, 4, 3), u"中点");
  EXPECT_EQ(Load(1, 4, 1), u"");
  EXPECT_EQ(Load(1, 4, 6), u"中点(&M");
  EXPECT_EQ(Load(1, 4, 7), u"中点(&M)");
  EXPECT_EQ(LoadListString(1, 4, nullptr, 10), 0);
  char16_t untouched = u'x';
  EXPECT_EQ(LoadListString(1, 4, &untouched, 0), 0);
  EXPECT_EQ(untouched, u'x');
}

TEST(StringListLoad, AnsiFormUsesTheChineseCodePageAndCutsWholeCharacters) {
  std::array<char, 16> out{};
  ASSERT_EQ(LoadListStringA(1, 4, out.data(), static_cast<int32_t>(out.size())), 8);
  EXPECT_EQ(std::string(out.data()), std::string("\xD6\xD0\xB5\xE3(&M)"));
  // Three bytes leave room for one double-byte character only.
  ASSERT_EQ(LoadListStringA(1, 4, out.data(), 4), 2);
  EXPECT_EQ(std::string(out.data()), std::string("\xD6\xD0"));
  ASSERT_EQ(LoadListStringA(1, 4, out.data(), 2), 0);
  EXPECT_EQ(out[0], 0);
  std::array<char, kListStringBufferBytes> big{};
  EXPECT_EQ(LoadListStringA256(2, 0, &big), 8);
  EXPECT_EQ(LoadListStringA(1, 999, out.data(), 16), 0);
}

TEST(StringListShortcuts, OneCharacterPerRecordFromTheShortcutAlphabet) {
  const std::u16string keys = Load(3, 0);
  ASSERT_EQ(keys.size(), static_cast<size_t>(kCommandRecordCount));
  const std::u16string allowed = u" +-/=?[]`8";
  for (char16_t c : keys) {
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    EXPECT_TRUE(letter || allowed.find(c) != std::u16string::npos) << static_cast<int>(c);
  }
  // Ctrl+N New, Ctrl+W Close, Shift+Ctrl+D Document Options, Del Clear,
  // Alt+? Properties, none for Point On Object.
  const std::pair<int32_t, char16_t> cases[] = {
      {24, u'N'}, {101, u'W'}, {107, u'd'}, {114, u'8'}, {81, u'?'}, {28, u'`'}, {0, u' '},
  };
  for (const auto& [record, key] : cases) EXPECT_EQ(keys[static_cast<size_t>(record)], key);
}

TEST(StringListData, HelpMenuTableEndsAfterItsSixteenthItem) {
  // The Help menu reads caption and target pairs until an empty caption.
  int32_t k = 0;
  while (k < 64 && !Load(22, 2 * k).empty()) ++k;
  EXPECT_EQ(k, 16);
  EXPECT_EQ(Load(22, 30), u"打包机(&P)");
  EXPECT_EQ(Load(22, 31), u"sketchapp://Vel2Exe.exe");
}

TEST(StringListService, EngineReadsItsMessagesThroughTheInstalledLists) {
  InstallCommandsLibraryServices(ProgramModules());
  EngineMessage message{};
  ASSERT_TRUE(LoadEngineMessage(100, &message));
  EXPECT_EQ(std::u16string(message.title), u"内存");
  EXPECT_EQ(std::u16string(message.text), u"没有足够的内存完成此操作。");
  std::array<char16_t, 32> text{};
  EXPECT_EQ(CommandSvc().LoadListString(2, 3, text.data(), 32), 6);
  EXPECT_EQ(std::u16string(text.data()), u"构造(&C)");
  ProgramModules().Service<CommandServices>().Install(nullptr);
}

}  // namespace
}  // namespace vel
