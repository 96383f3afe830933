/*
 * Follows an engine message from its numeric code to the box the user would see, and checks the
 * rolling about text. A code selects a table row, the row names a title item and a text item, and
 * the string catalogue supplies the words. ShowEngineMessage sends them to the shell's error box,
 * EngineMessageBox to a question box, and QueueEngineMessage to a message box opened at the next
 * idle step. The about text keeps one current block behind free functions, so it must be started
 * before it is drawn and stopped to release the last block.
 */
#include "engine/strings/messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/base/string_list.h"
#include "engine/runtime/idle_queue.h"
#include "engine/services/modules.h"
#include "engine/strings/about_text.h"
#include "engine/strings/message_table.h"
#include "fakes/recording_shell.h"
#include "fakes/scoped_service.h"
#include "fakes/string_catalog_fake.h"

namespace vel {
namespace {

// The string catalogue serving StringList::Message from the table's own texts.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const MessageString& s : kEngineMessageStrings)
      catalog.Set(StringList::Message, s.item, s.text);
  }
  void TearDown() override { IdleQueueClear(); }

  fakes::StringCatalogFake catalog;
  fakes::BoxRecordingShell shell;
};

TEST(MessageTableTest, RowsAndTheirStringsFormOneToOneMaps) {
  EXPECT_EQ(kEngineMessageTable.size(), 121u);
  for (const EngineMessageRow& row : kEngineMessageTable) {
    SCOPED_TRACE(row.code);
    // A repeated code would make the lookup return one address for two rows, so the check would
    // fail for one of them.
    EXPECT_EQ(FindEngineMessage(row.code), &row);  // codes are unique
    EXPECT_NE(EngineMessageString(row.titleItem), nullptr);
    EXPECT_NE(EngineMessageString(row.textItem), nullptr);
    EXPECT_TRUE(row.mode == 0 || row.mode == 1);
  }
  std::set<std::u16string> texts;
  int32_t previous = -1;
  for (const MessageString& s : kEngineMessageStrings) {
    // Starting from -1 lets item 0 pass; after that the items must rise strictly.
    EXPECT_GT(s.item, previous);
    EXPECT_LT(s.item, 208);  // StringList::Message holds 208 entries
    // insert reports false for a text already present, so rows that want the same words have to
    // share an item, as codes 10 and 12 do for their title.
    EXPECT_TRUE(texts.insert(s.text).second) << "item " << s.item;
    previous = s.item;
  }
  EXPECT_EQ(FindEngineMessage(99999), nullptr);
}

TEST(MessageTableTest, ItemsThatOtherCodeAddressesDirectlyHoldTheirTexts) {
  // Items 6 and 7 hold the words an unknown code falls back to; 29 and 30 hold the title and text
  // shown for code 205.
  const std::vector<std::pair<int32_t, std::u16string>> fixed = {
      {6, u"错误"},
      {7, u"由于发生一个错误，此操作无法完成。"},
      {8, u"运动"},
      {29, u"重复的名称"},
      {30, u"具有该名称的自定义工具已经存在。\r\n是否要替换它吗？"},
      {122,
       u"您想把你的角度单位从默认的度转换成为弧度，以配合这个三角函数轴？\n\n（您也可以切换成自已偏"
       u"好的单位。）"},
      {160, u"逐步提示"},
  };
  for (const auto& [item, text] : fixed) {
    // Stops before the string is built, since constructing one from a null pointer is undefined.
    ASSERT_NE(EngineMessageString(item), nullptr) << item;
    EXPECT_EQ(std::u16string(EngineMessageString(item)), text);
  }
  // These items have no text, so a table row that named one would fail the row check above.
  for (int32_t reserved : {31, 32, 33, 34, 60, 78, 83, 161, 162, 187, 204, 205}) {
    EXPECT_EQ(EngineMessageString(reserved), nullptr) << reserved;
  }
}

struct RowCase {
  int32_t code;
  std::u16string title;
  std::u16string text;
  int32_t helpTopic;
  int32_t mode;
};

TEST_F(MessageTest, RowsAcrossTheTableShowTheirTitlesTextsAndModes) {
  const std::vector<RowCase> cases = {
      {114, u"分离/合并", u"此点的子对象无法被分离。", 0, 0},
      {120, u"中心不存在", u"标记中心点不存在，您是否想构造图像？图像将来可能出现。", 3, 0},
      {205, u"重复的名称", u"具有该名称的自定义工具已经存在。\r\n是否要替换它吗？", 0, 1},
      {12, u"文件注意事项",
       u"本文档是不同版本的维创绘图所创建，其中含有当前版本的维创绘图所不兼容的对象。\n "
       u"将打开去除这些不兼容对象的文档副本。",
       0, 1},
      {17, u"JavaVelora",
       u"在这个页面内某些对象不支持此JavaVelora，并且不会出现在您的程序applet界面上。 "
       u"(这些对象已被选定。)\n\n您现在就想在浏览器中预览转换的结果？",
       56, 1},
      {10, u"文件注意事项", u"在本文档中的文本有些是无法识别的格式。\n它将作为一个副本被打开。", 61,
       1},
      {138, u"错误", u"选定的对象不能被拖动。", 0, 0},
      {155, u"缺少函数",
       u"该命令绘制指定两个函数的参数曲线，但是在您的绘台中没\n\n有发现给定的函数。\n\n\n"
       u"选择新建函数(在数据菜单)定义一个或多个函数，然后绘制\n\n指定两个函数的参数曲线。",
       0, 0},
      {438, u"声音问题", u"该函数的振幅(音量)始终大于1.0的最大值，而将被裁剪（限制）到最大限度内",
       0, 1},
      {456, u"文档访问", u"所请求的文件无法创建，因为它可以被写入到目的地。", 0, 1},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.code);
    // Emptying the list keeps the count at one per case and makes index 0 the box just shown.
    shell.errorBoxes.clear();
    ShowEngineMessage(c.code, 1);
    ASSERT_EQ(shell.errorBoxes.size(), 1u);
    EXPECT_EQ(shell.errorBoxes[0].caption, c.title);
    EXPECT_EQ(shell.errorBoxes[0].text, c.text);
    EXPECT_EQ(shell.errorBoxes[0].helpTopic, c.helpTopic);
    EXPECT_EQ(shell.errorBoxes[0].mode, c.mode);
    EXPECT_EQ(shell.errorBoxes[0].keepBusy, 1);
  }
}

TEST_F(MessageTest, MemoryMessageShowsItsTitleAndTextAndReturnsTheBoxResult) {
  shell.errorBoxResult = 7;
  EXPECT_EQ(ShowEngineMessage(100, 0), 7);
  ASSERT_EQ(shell.errorBoxes.size(), 1u);
  EXPECT_EQ(shell.errorBoxes[0].caption, u"内存");
  EXPECT_EQ(shell.errorBoxes[0].text, u"没有足够的内存完成此操作。");
  EXPECT_EQ(shell.errorBoxes[0].keepBusy, 0);
  EXPECT_TRUE(shell.messageBoxes.empty());
}

TEST_F(MessageTest, QuestionsAskYesNoOrOkCancelAndReturnTheAnswer) {
  for (bool answer : {true, false}) {
    shell.messageBoxAnswer = answer;
    EXPECT_EQ(EngineMessageBox(false, 129, 0), answer);
  }
  shell.messageBoxAnswer = true;
  // The first argument picks the buttons: false gives Yes/No, true gives OK/Cancel. This is the
  // third box, so it is read at index 2 below.
  EXPECT_TRUE(EngineMessageBox(true, 410, 1));
  ASSERT_EQ(shell.messageBoxes.size(), 3u);
  EXPECT_EQ(shell.messageBoxes[0].flags, kMessageBoxYesNo);
  EXPECT_EQ(shell.messageBoxes[0].title, u"新建坐标系");
  EXPECT_EQ(shell.messageBoxes[0].text, u"您已经有一个坐标系。您是否想构建一个新的坐标系？");
  EXPECT_EQ(shell.messageBoxes[0].keepBusy, 0);
  EXPECT_EQ(shell.messageBoxes[2].flags, kMessageBoxOkCancel);
  EXPECT_EQ(shell.messageBoxes[2].keepBusy, 1);
  EXPECT_TRUE(shell.errorBoxes.empty());
}

TEST_F(MessageTest, SuccessAndSilentCancelNeverOpenABoxAndUnknownCodesShowTheFallback) {
  EXPECT_EQ(ShowEngineMessage(0, 0), 0);
  EXPECT_EQ(ShowEngineMessage(105, 0), 0);
  // The shell's answer is set opposite to each expected result, so true for code 0 and false for
  // code 105 cannot have come from a box.
  shell.messageBoxAnswer = false;
  EXPECT_TRUE(EngineMessageBox(false, 0, 0));
  shell.messageBoxAnswer = true;
  EXPECT_FALSE(EngineMessageBox(true, 105, 0));
  EXPECT_EQ(QueueEngineMessage(0, 0), 0);
  EXPECT_TRUE(shell.errorBoxes.empty());
  EXPECT_TRUE(shell.messageBoxes.empty());

  ShowEngineMessage(99999, 0);
  EXPECT_TRUE(EngineMessageBox(false, 99999, 0));
  ASSERT_EQ(shell.errorBoxes.size(), 1u);
  EXPECT_EQ(shell.errorBoxes[0].caption, u"错误");
  EXPECT_EQ(shell.errorBoxes[0].text, u"由于发生一个错误，此操作无法完成。");
  EXPECT_EQ(shell.errorBoxes[0].mode, 0);
  EXPECT_EQ(shell.errorBoxes[0].helpTopic, 0);
  ASSERT_EQ(shell.messageBoxes.size(), 1u);
  EXPECT_EQ(shell.messageBoxes[0].title, u"错误");
}

TEST(MessageCatalogTest, AMissingCatalogueEntryStillShowsTheBox) {
  // Without the fixture nothing fills this catalogue. Items 4 and 5 of list 9 are looked up for
  // code 100, come back empty, and the box opens all the same.
  fakes::StringCatalogFake empty;
  fakes::BoxRecordingShell shell;
  ShowEngineMessage(100, 0);
  ASSERT_EQ(shell.errorBoxes.size(), 1u);
  EXPECT_EQ(shell.errorBoxes[0].caption, u"");
  EXPECT_EQ(shell.errorBoxes[0].text, u"");
  EXPECT_EQ(empty.lookups, (std::vector<std::pair<int32_t, int32_t>>{{9, 4}, {9, 5}}));
}

TEST_F(MessageTest, DeferredMessagesOpenAtTheNextIdleTime) {
  EXPECT_EQ(QueueEngineMessage(138, 1), 1);
  EXPECT_TRUE(shell.messageBoxes.empty());
  IdleQueueRunFirst();
  ASSERT_EQ(shell.messageBoxes.size(), 1u);
  EXPECT_EQ(shell.messageBoxes[0].title, u"错误");
  EXPECT_EQ(shell.messageBoxes[0].text, u"选定的对象不能被拖动。");
  // The deferred path ends in a message box with only an OK button, whereas ShowEngineMessage puts
  // the same code in an error box.
  EXPECT_EQ(shell.messageBoxes[0].flags, kMessageBoxOk);
  EXPECT_EQ(shell.messageBoxes[0].keepBusy, 1);
}

// About-box blocks stand in as addresses of this array; each is 100 high
// and is placed at the window's height on its first drawing.
int g_blocks[6];
class AboutShell : public ShellServices {
 public:
  TextNode* BuildAboutTextNode(int32_t block) override {
    built.push_back(block);
    if (failBuild || block < 0 || block > 5) return nullptr;
    // The address serves only as a token: this class never reads through it, and the other two
    // methods subtract g_blocks to get the block number back.
    return reinterpret_cast<TextNode*>(&g_blocks[block]);
  }
  void DrawAboutTextNode(TextNode* node, DrawContext*, int32_t windowHeight, int32_t* position,
                         int32_t* height) override {
    drawn.push_back(static_cast<int32_t>(reinterpret_cast<int*>(node) - g_blocks));
    // The position is kept by the caller, so only a block still carrying the unplaced marker is
    // moved to the window's height.
    if (*position == kAboutTextUnplaced) *position = windowHeight;
    *height = 100;
  }
  void FreeAboutTextNode(TextNode* node) override {
    freed.push_back(static_cast<int32_t>(reinterpret_cast<int*>(node) - g_blocks));
  }
  std::vector<int32_t> built, drawn, freed;
  bool failBuild = false;

 private:
  // Members are destroyed in reverse order, so the registration ends while the recording lists
  // still exist.
  fakes::ScopedService<ShellServices> inPlace_{this};
};

TEST(MessageAboutTextTest, BlocksRollFromTheBottomInTurn) {
  AboutShell shell;
  ASSERT_TRUE(StartAboutText());
  EXPECT_TRUE(AboutTextShowing());
  EXPECT_EQ(AboutTextPosition(), kAboutTextUnplaced);
  // If scrolling changed the unplaced marker, the fake would no longer recognise it and would not
  // place the first block.
  ScrollAboutText();
  EXPECT_EQ(AboutTextPosition(), kAboutTextUnplaced);  // nothing moves before the first drawing

  DrawAboutText(nullptr, 0, 250, 300);
  EXPECT_EQ(AboutTextPosition(), 250);
  for (int32_t turn = 0; turn < 6; ++turn) {
    const size_t built = shell.built.size();
    // Scrolls and draws until the current block is replaced; the guard ends the loop if that never
    // happens, and the assertion after it then fails.
    for (int32_t guard = 0; shell.built.size() == built && guard < 1000; ++guard) {
      ScrollAboutText();
      DrawAboutText(nullptr, 0, 250, 300);
    }
    ASSERT_EQ(shell.built.size(), built + 1);
    EXPECT_EQ(AboutTextPosition(), 300);  // the next block enters just below the bottom
  }
  // Seven builds against six frees: the second block 0 is still held until stopping frees it as
  // the seventh.
  EXPECT_EQ(shell.built, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(shell.freed, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

  StopAboutText();
  EXPECT_FALSE(AboutTextShowing());
  EXPECT_EQ(shell.freed.back(), 0);
  // A repeated stop has no block left to free, so the count stays at seven.
  StopAboutText();
  EXPECT_EQ(shell.freed.size(), 7u);
}

TEST(MessageAboutTextTest, ABlockThatCannotBeBuiltStartsNothing) {
  AboutShell shell;
  shell.failBuild = true;
  EXPECT_FALSE(StartAboutText());
  EXPECT_FALSE(AboutTextShowing());
  // After a failed start there is no block, so drawing must not reach the shell.
  DrawAboutText(nullptr, 0, 250, 300);
  EXPECT_TRUE(shell.drawn.empty());
}

}  // namespace
}  // namespace vel
