/*
 * Checks the numbered text lists from their packed directory up to the service through which the
 * engine reads them. The directory gives each list a range of ids, the tables hold the entries
 * that have text, and the loaders copy one entry into a caller's buffer as UTF-16 or in the
 * Chinese code page. Most tests read through the Load helper, which also checks the terminator.
 * The undo names and part of the messages are kept by the engine, so the tests also check that the
 * two sides fit together without holding an entry twice. The last test installs the library's
 * services first, because the engine reaches the lists only through them.
 */
#include "commands/string_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "commands/command_table.h"
#include "commands/commands_services.h"
#include "engine/base/catalogue.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/undo_menu.h"
#include "engine/strings/message_table.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

// Numbers no list has.
constexpr auto kBeforeTheLists = static_cast<StringList>(-1);
constexpr auto kPastTheLists = static_cast<StringList>(kStringListCount);

// Loads an entry and checks the loader's contract on the way: the result is the length without the
// terminator, and the terminator stands right behind the text. The capacity counts characters
// including the terminator.
std::u16string Load(StringList list, int32_t entry, int32_t capacity = 512) {
  // The buffer is filled with U+FFFF so that a zero found at position n must have been written by
  // the loader. It holds at least one character, which keeps data() usable when the capacity is 0.
  std::u16string buffer(static_cast<size_t>(capacity > 0 ? capacity : 1), u'\xFFFF');
  const int32_t n = LoadListString(list, entry, buffer.data(), capacity);
  EXPECT_GE(n, 0);
  if (capacity > 0) {
    EXPECT_EQ(buffer[static_cast<size_t>(n)], u'\0')
        << "list " << ToIndex(list) << " entry " << entry;
  }
  return buffer.substr(0, static_cast<size_t>(n));
}

// Both ends belong to the list, so its length is last - first + 1: genus names run from 3072 to
// 3249, which makes 178. Ids between two lists, such as 3250 to 3279, belong to neither.
struct RangeCase {
  StringList list;
  uint16_t first;
  uint16_t last;
};

TEST(StringListDirectory, DecodesTheIdRangeOfEveryList) {
  // Every list of the catalogue, in number order, with its id range.
  const std::array<RangeCase, kStringListCount> cases{{
      {StringList::GenusName, 3072, 3249},      {StringList::CommandText, 3280, 3561},
      {StringList::MenuTitle, 3584, 3605},      {StringList::ShortText, 3632, 3715},
      {StringList::Prompt, 3744, 3892},         {StringList::ProductText, 3920, 3939},
      {StringList::ValueTemplate, 3968, 4001},  {StringList::ValueWord, 4032, 4053},
      {StringList::UndoStep, 4080, 4113},       {StringList::Message, 4144, 4351},
      {StringList::LabelSequence, 4368, 4388},  {StringList::RelationSentence, 4416, 4566},
      {StringList::Undefined, 4592, 4611},      {StringList::ScriptStep, 4640, 4818},
      {StringList::FunctionWord, 4848, 4899},   {StringList::ToolStatus, 4928, 4938},
      {StringList::PointerHint, 4960, 5022},    {StringList::DialogText, 5040, 5185},
      {StringList::ButtonCaption, 5216, 5252},  {StringList::LongOperation, 5280, 5286},
      {StringList::SymbolLongName, 5312, 5335}, {StringList::HelpTopic, 5360, 5428},
      {StringList::HelpTable, 5456, 5495},      {StringList::SymbolName, 5520, 5647},
      {StringList::HelpTitle, 5664, 5667},      {StringList::InfoPopup, 5696, 5710},
      {StringList::SymbolText, 5728, 5739},     {StringList::FieldCaption, 5760, 5771},
      {StringList::SupportFile, 5792, 5795},
  }};
  // The directory opens with the number of lists as a 16-bit value, low byte first.
  EXPECT_EQ(kStringListDirectory[0] | kStringListDirectory[1] << 8, kStringListCount);
  for (size_t i = 0; i < cases.size(); ++i) {
    const RangeCase& c = cases[i];
    // The enum values must follow the order of the directory, because the list number is used as
    // the index into it. Inserting a list in the middle would shift every range after it.
    EXPECT_EQ(ToIndex(c.list), static_cast<int32_t>(i));
    StringListRange range{};
    ASSERT_TRUE(GetStringListRange(c.list, &range)) << ToIndex(c.list);
    EXPECT_EQ(range.first, c.first) << ToIndex(c.list);
    EXPECT_EQ(range.last, c.last) << ToIndex(c.list);
    EXPECT_EQ(StringListLength(c.list), c.last - c.first + 1) << ToIndex(c.list);
  }
  EXPECT_FALSE(GetStringListRange(kBeforeTheLists, nullptr));
  EXPECT_FALSE(GetStringListRange(kPastTheLists, nullptr));
  EXPECT_EQ(StringListLength(kPastTheLists), 0);
}

TEST(StringListData, EntriesAreSortedUniqueAndInsideTheirList) {
  for (int32_t n = 0; n < kStringListCount; ++n) {
    const auto list = static_cast<StringList>(n);
    // Starting from -1 makes the first comparison also rule out negative entry numbers. The strict
    // comparison then rejects both duplicates and entries out of order; gaps are allowed, as many
    // lists hold only some of their entries.
    int32_t previous = -1;
    for (const ListString& s : StringListEntries(list)) {
      EXPECT_GT(s.entry, previous) << "list " << ToIndex(list);
      EXPECT_LT(s.entry, StringListLength(list)) << "list " << ToIndex(list);
      ASSERT_NE(s.text, nullptr);
      previous = s.entry;
    }
  }
}

TEST(StringListData, FullyTabulatedListsHoldEveryEntry) {
  // Genus names (two per genus 1..89), command texts and popup titles.
  for (StringList list : {StringList::GenusName, StringList::CommandText, StringList::MenuTitle}) {
    const auto entries = StringListEntries(list);
    // The sizes must match before the loop means anything: in a full list the position and the
    // entry number are the same, so entry i can be found at index i.
    ASSERT_EQ(static_cast<int32_t>(entries.size()), StringListLength(list)) << ToIndex(list);
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].entry, i);
  }
  // 89 genera with two names each take entries 0 to 177.
  EXPECT_EQ(StringListLength(StringList::GenusName), 2 * 89);
  EXPECT_EQ(StringListLength(StringList::CommandText), 282);
  EXPECT_EQ(StringListLength(StringList::MenuTitle), 22);
  // One status description per command record.
  EXPECT_EQ(StringListLength(StringList::Prompt), kCommandRecordCount);
  // The engine keeps one name per undo step kind.
  EXPECT_EQ(StringListLength(StringList::UndoStep), kUndoStepNameCount);
}

TEST(StringListData, EngineListsLiveOnlyInTheEngine) {
  // The list has a length of 34 in the directory but no text in this library. Loading undo step 0
  // still gives a text in the spot checks below, because the names come from the engine.
  EXPECT_TRUE(StringListEntries(StringList::UndoStep).empty());
  // The message list is divided between the engine and this library. An item held by both could
  // drift into two different texts, so each item found here must be unknown to the engine.
  for (const ListString& s : StringListEntries(StringList::Message))
    EXPECT_EQ(EngineMessageString(s.entry), nullptr) << "item " << s.entry << " held twice";
  for (const MessageString& s : kEngineMessageStrings)
    EXPECT_LT(s.item, StringListLength(StringList::Message))
        << "engine item outside the message list";
}

struct TextCase {
  StringList list;
  int32_t entry;
  const char16_t* text;
};

TEST(StringListLoad, SpotChecksAreByteExact) {
  // The texts are compared whole, including their markup: & before a shortcut letter, && for a
  // plain ampersand, | between the forms of a genus name, and a tab before a key name. First and
  // last entries are included where a shift by one would show.
  const TextCase cases[] = {
      {StringList::GenusName, 0, u"对象|一个对象|对象"},
      {StringList::GenusName, 6, u"点|一个点|点"},
      {StringList::GenusName, 26, u"线段|一条线段|线段"},
      {StringList::GenusName, 27, u"线段|?|线段"},
      {StringList::GenusName, 168, u"圆或简单路径|一个圆或简单路径|圆或简单的路径"},
      {StringList::GenusName, 177, u"射线和线段|?|射线和线段"},
      {StringList::CommandText, 0, u"垂线(&D)"},
      {StringList::CommandText, 69, u"撤消^A^B^C(&U)"},
      {StringList::CommandText, 110, u"横&&纵坐标(&T)"},
      {StringList::CommandText, 142, u"绘制点(r，θ)(&P)"},
      {StringList::CommandText, 281, u"编辑自定义变换(&E)…"},
      {StringList::MenuTitle, 0, u"文件(&F)"},
      {StringList::MenuTitle, 15, u"文本尺寸"},
      {StringList::MenuTitle, 21, u"点型(&P)"},
      {StringList::ShortText, 34, u"添加新的映射(&A)\tCtrl+A"},
      {StringList::ShortText, 49, u"|"},
      {StringList::ShortText, 55, u"pπPπtθTθ"},
      {StringList::Prompt, 0, u"构造每个选定对象的随机点"},
      {StringList::Prompt, 1, u"构造每个选定线段的中点"},
      {StringList::Prompt, 138, u"将选定对象转换为图片"},
      {StringList::ValueTemplate, 2, u"<H<%1><T'到'><%2><T'的距离'>>"},
      {StringList::ValueWord, 3, u"未定义"},
      {StringList::ValueWord, 14, u"°"},
      {StringList::UndoStep, 0, u"隐藏"},
      {StringList::UndoStep, 33, u"更改函数符号"},
      {StringList::Message, 4, u"内存"},
      {StringList::Message, 6, u"错误"},
      {StringList::Message, 7, u"由于发生一个错误，此操作无法完成。"},
      {StringList::Message, 204, u"缺少轴"},
      {StringList::LabelSequence, 2, u"jklmnopqrstuvwxyzabcdefghi"},
      {StringList::LabelSequence, 20, u"#%d"},
      {StringList::ScriptStep, 173, u"<H<T'\"'><SR80G1L1W2<%$>><T'\"'>>"},
      {StringList::FunctionWord, 26, u"0123456789.()πe"},
      {StringList::ToolStatus, 0, u"^B. 匹配^A…"},
      {StringList::DialogText, 71, u"^A 自由地在平面上以^s^S^o 运动。"},
      {StringList::DialogText, 79, u"连续地"},
      {StringList::DialogText, 86, u"以速度 "},
      {StringList::DialogText, 94, u"随机地"},
      {StringList::SymbolName, 0, u"{alpha}"},
      {StringList::SymbolName, 1, u"α"},
      {StringList::SymbolName, 93, u"³"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(Load(c.list, c.entry), std::u16string(c.text))
        << "list " << ToIndex(c.list) << " entry " << c.entry;
}

TEST(StringListLoad, EntriesWithoutTextGiveTheEmptyText) {
  using L = StringList;
  // Three kinds of miss must look alike: an entry just past the end (282 when the last is 281) or
  // negative, a list number that does not exist, and an entry inside its list that simply has no
  // text, such as Message 31 or Prompt 2.
  const std::pair<StringList, int32_t> cases[] = {
      {L::CommandText, 282}, {L::CommandText, 283},    {L::CommandText, -1}, {L::GenusName, 178},
      {L::MenuTitle, 22},    {L::UndoStep, 34},        {L::Message, 208},    {kBeforeTheLists, 0},
      {kPastTheLists, 0},    {static_cast<L>(100), 5}, {L::Message, 31},     {L::Prompt, 2},
      {L::SymbolName, 94},   {L::LabelSequence, 10},   {L::DialogText, 88},
  };
  for (const auto& [list, entry] : cases) {
    EXPECT_EQ(Load(list, entry), u"") << "list " << ToIndex(list) << " entry " << entry;
    // The pointer form may answer a miss with null or with an empty text, and callers have to
    // allow for both.
    EXPECT_EQ(ListStringText(list, entry) == nullptr || *ListStringText(list, entry) == 0, true);
  }
}

TEST(StringListLoad, SmallBufferGetsATruncatedTerminatedText) {
  // The full text has six characters, so it needs a capacity of 7. A capacity of 6 drops the
  // closing bracket, 3 leaves two characters, and 1 has room for the terminator alone.
  EXPECT_EQ(Load(StringList::CommandText, 4, 3), u"中点");
  EXPECT_EQ(Load(StringList::CommandText, 4, 1), u"");
  EXPECT_EQ(Load(StringList::CommandText, 4, 6), u"中点(&M");
  EXPECT_EQ(Load(StringList::CommandText, 4, 7), u"中点(&M)");
  // Without a buffer, or with a capacity of 0, the loader returns 0 and writes nothing, not even a
  // terminator, as the untouched character shows.
  EXPECT_EQ(LoadListString(StringList::CommandText, 4, nullptr, 10), 0);
  char16_t untouched = u'x';
  EXPECT_EQ(LoadListString(StringList::CommandText, 4, &untouched, 0), 0);
  EXPECT_EQ(untouched, u'x');
}

TEST(StringListLoad, AnsiFormUsesTheChineseCodePageAndCutsWholeCharacters) {
  // Capacities are in bytes here. The two Chinese characters take two bytes each and the four
  // others one each, so the text is 8 bytes long and fits easily in 16.
  std::array<char, 16> out{};
  ASSERT_EQ(
      LoadListStringA(StringList::CommandText, 4, out.data(), static_cast<int32_t>(out.size())), 8);
  EXPECT_EQ(std::string(out.data()), std::string("\xD6\xD0\xB5\xE3(&M)"));
  // Three bytes leave room for one double-byte character only.
  ASSERT_EQ(LoadListStringA(StringList::CommandText, 4, out.data(), 4), 2);
  EXPECT_EQ(std::string(out.data()), std::string("\xD6\xD0"));
  // A capacity of 2 leaves one byte for text, too little for the first character. The result is
  // empty but still terminated: out[0] held the first byte of the previous text and must now be 0.
  ASSERT_EQ(LoadListStringA(StringList::CommandText, 4, out.data(), 2), 0);
  EXPECT_EQ(out[0], 0);
  std::array<char, kListStringBufferBytes> big{};
  EXPECT_EQ(LoadListStringA256(StringList::MenuTitle, 0, &big), 8);
  EXPECT_EQ(LoadListStringA(StringList::CommandText, 999, out.data(), 16), 0);
}

TEST(StringListShortcuts, OneCharacterPerRecordFromTheShortcutAlphabet) {
  // Entry 0 of this list is one long string with a character for each command record, indexed by
  // record number. A space means that the record has no shortcut.
  const std::u16string keys = Load(StringList::ShortText, 0);
  // This must stop the test on a mismatch, since the record numbers below index straight into the
  // string.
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
  while (k < 64 && !Load(StringList::HelpTable, 2 * k).empty()) ++k;
  EXPECT_EQ(k, 16);
  EXPECT_EQ(Load(StringList::HelpTable, 30), u"打包机(&P)");
  EXPECT_EQ(Load(StringList::HelpTable, 31), u"sketchapp://Vel2Exe.exe");
}

TEST(StringListService, EngineReadsItsMessagesThroughTheInstalledLists) {
  // The services have to be installed before the engine asks for a message, as it does not read
  // the tables of this library directly.
  InstallCommandsLibraryServices(ProgramModules());
  EngineMessage message{};
  ASSERT_TRUE(LoadEngineMessage(100, &message));
  EXPECT_EQ(std::u16string(message.title), u"内存");
  EXPECT_EQ(std::u16string(message.text), u"没有足够的内存完成此操作。");
  std::array<char16_t, 32> text{};
  // The same loader reached through the service: it returns 6, the length of the title without its
  // terminator.
  EXPECT_EQ(CommandSvc().LoadListString(StringList::MenuTitle, 3, text.data(), 32), 6);
  EXPECT_EQ(std::u16string(text.data()), u"构造(&C)");
}

}  // namespace
}  // namespace vel
