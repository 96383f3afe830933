/*
 * Builds menus from the built-in block and from hand-made ones, then checks what comes out: the
 * items in the MenuModel, the command rows and the accelerator table. BuildMenuBar gives commands
 * rows in the order it meets them, and a command's menu id is 0x9000 (36864) plus its row, so most
 * expected numbers here can be worked out from a position in the walk. Rows and the alternate mode
 * live outside the builder and are shared by the whole program, so the fixture clears them after
 * each test. Several tests build twice, because a build must first take out what the last one put
 * in, and a refused build must change nothing.
 */
#include "commands/menu_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_rows.h"
#include "commands/command_state_handlers.h"
#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/code_page.h"
#include "menu_block_bytes.h"
#include "utf8_text.h"

namespace vel {
namespace {

using testing::Utf8;

using menutest::Cmd;
using menutest::EncodeBlock;
using menutest::Pop;
using menutest::Sep;
using menutest::TaggedPop;
using menutest::TestLevel;
using menutest::Word;

class MenuBuilderTest : public ::testing::Test {
 protected:
  // The rows and the command state outlive the fixture's members. Left in place, they would reach
  // the next test; TrailerOffByOneBuildsNothing, for one, expects a row capacity of 0 at its
  // start.
  void TearDown() override {
    FreeCommandRows();
    ResetCommandStateForTesting();
  }

  Status BuildBuiltIn() { return builder.BuildMenuBar(BuiltInMenuBlock()); }

  // Positions count from 0 at the left and include the framework's own popups. The bar is asked
  // for anew on each call, so this also works after SetMenuBar or a rebuild.
  const MenuItem* Top(int32_t position) { return model.Item(builder.MenuBar(), position); }

  std::vector<std::u16string> Titles(MenuHandle menu) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < model.ItemCount(menu); ++i) out.push_back(model.Item(menu, i)->text);
    return out;
  }

  // The titles of the popups leading to a command, from the bar down.
  bool PathTo(MenuHandle menu, uint32_t id, std::vector<std::u16string>* path) {
    // Depth first. A title is pushed before its popup is searched and popped if the command is not
    // in there, so on success the path holds just the popups that lead to it, and on failure it is
    // as it was passed in.
    for (int32_t i = 0; i < model.ItemCount(menu); ++i) {
      const MenuItem* item = model.Item(menu, i);
      if (item->kind == MenuItemKind::kPopup) {
        path->push_back(item->text);
        if (PathTo(item->submenu, id, path)) return true;
        path->pop_back();
      } else if (item->id == id) {
        return true;
      }
    }
    return false;
  }

  // Everything a viewer would show, as one text.
  std::string Dump(MenuHandle menu, int32_t depth = 0) {
    std::string out;
    for (int32_t i = 0; i < model.ItemCount(menu); ++i) {
      const MenuItem* item = model.Item(menu, i);
      out += std::string(static_cast<size_t>(depth) * 2, ' ');
      // Submenu handles are left out on purpose: two dumps are equal when the content is, even if
      // a popup was replaced by a new one. Tests that care about the handle compare it themselves.
      out += std::to_string(static_cast<int>(item->kind)) + " " + std::to_string(item->id) + " " +
             Utf8(item->text) + "|" + Utf8(item->alternateText) + "\n";
      if (item->kind == MenuItemKind::kPopup) out += Dump(item->submenu, depth + 1);
    }
    return out;
  }

  // The order matters: the builder keeps a pointer to the model, and members are destroyed in
  // reverse order, so the model is still there when the builder goes.
  MenuModel model;
  MenuBuilder builder{&model};
};

TEST_F(MenuBuilderTest, BuiltInTopLevelPopups) {
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  EXPECT_EQ(Titles(builder.MenuBar()),
            (std::vector<std::u16string>{u"文件(&F)", u"编辑(&E)", u"显示(&D)", u"构造(&C)",
                                         u"变换(&T)", u"度量(&M)", u"数据(&N)", u"绘图(&G)",
                                         u"窗口(&W)", u"帮助(&H)"}));
  EXPECT_EQ(model.ItemCount(Top(8)->submenu), 0);  // Window and Help are the shell's
}

// The path lists popup titles from the bar down, without the command's own text. The text is the
// full item text, with a tab and the shortcut label when there is one.
struct SpotCheck {
  std::vector<std::u16string> path;
  uint32_t id;
  std::u16string text;
};

TEST_F(MenuBuilderTest, BuiltInIdsTextsAndShortcuts) {
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  const std::u16string file = u"文件(&F)", edit = u"编辑(&E)", display = u"显示(&D)";
  // Row = id - 36864, so 36923 is row 59. Ids missing between neighbours are rows without a
  // command item in the bar: 36910 is row 46, the Text popup, and 36952 is row 88, the end mark of
  // the Transform menu.
  const SpotCheck checks[] = {
      {{file}, 36864, u"新建文件(&N)\tCtrl+N"},
      {{file}, 36865, u"打开(&O)…\tCtrl+O"},
      {{file}, 36868, u"保存(&S)\tCtrl+S"},
      {{file}, 36870, u"关闭(&C)\tCtrl+W"},
      {{file}, 36871, u"文档选项(&D)…\tShift+Ctrl+D"},
      {{file}, 36875, u"退出(&Q)\tCtrl+Q"},
      {{edit}, 36876, u"撤消(&U)\tCtrl+Z"},
      {{edit}, 36881, u"清除(&E)\tDel"},
      {{edit, u"操作类按钮(&B)"}, 36885, u"系列(&P)…"},
      {{edit, u"操作类按钮(&B)"}, 36888, u"滚动(&S)…"},
      {{edit}, 36890, u"选择父对象(&N)\tAlt+↑"},
      {{edit}, 36891, u"选择子对象(&H)\tAlt+↓"},
      {{edit}, 36892, u"剪裁图片到多边形"},
      {{edit}, 36895, u"属性(&O)…\tAlt+?"},
      {{edit}, 36896, u"参数选项(&F)…"},
      {{display, u"点型(&P)"}, 36897, u"最小(&D)"},
      {{display, u"线型(&N)"}, 36907, u"点线(&O)"},
      {{display, u"颜色(&C)"}, 36909, u"其它(&O)…"},
      {{display}, 36912, u"显示所有隐藏(&S)\tShift+Ctrl+H"},
      {{display}, 36914, u"标签(&L)…\tAlt+/"},
      {{display}, 36916, u"擦除追踪踪迹(&E)\tShift+Ctrl+E"},
      {{display}, 36917, u"动画(&A)\tAlt+`"},
      {{display}, 36919, u"减速(&D)\tAlt+["},
      {{display}, 36923, u"显示工具箱(&O)"},
      {{u"构造(&C)"}, 36926, u"交点(&I)\tShift+Ctrl+I"},
      {{u"构造(&C)"}, 36938, u"轨迹(&U)"},
      {{u"变换(&T)"}, 36939, u"标记中心(&N)\tShift+Ctrl+F"},
      {{u"变换(&T)"}, 36951, u"编辑自定义变换(&E)…"},
      {{u"度量(&M)"}, 36953, u"长度(&L)"},
      {{u"度量(&M)"}, 36969, u"方程(&Q)"},
      {{u"数据(&N)"}, 36970, u"新建参数(&W)…\tShift+Ctrl+P"},
      {{u"数据(&N)"}, 36971, u"计算(&U)…\tAlt+="},
      {{u"数据(&N)"}, 36977, u"定义绘图函数(&D)"},
      {{u"绘图(&G)", u"网格样式(&R)"}, 36983, u"三角坐标轴(&T)"},
      {{u"绘图(&G)"}, 36990, u"绘制新函数(&F)…\tCtrl+G"},
      {{u"绘图(&G)"}, 36991, u"绘制参数曲线(&C)…"},
  };
  for (const SpotCheck& check : checks) {
    std::vector<std::u16string> path;
    // Asserted, because the path would be empty and the lookup below would leave menu and position
    // unset if the command were missing.
    ASSERT_TRUE(PathTo(builder.MenuBar(), check.id, &path)) << check.id;
    EXPECT_EQ(path, check.path) << check.id;
    MenuHandle menu = kNoMenu;
    int32_t position = -1;
    ASSERT_TRUE(model.FindCommand(builder.MenuBar(), check.id, &menu, &position));
    // Compared as UTF-8 so that a failure prints readable text.
    EXPECT_EQ(Utf8(model.Item(menu, position)->text), Utf8(check.text)) << check.id;
  }
}

TEST_F(MenuBuilderTest, FileMenuRunsFrom36864To36875) {
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  MenuHandle file = Top(0)->submenu;
  std::vector<uint32_t> ids;
  std::string shape;
  for (int32_t i = 0; i < model.ItemCount(file); ++i) {
    const MenuItem* item = model.Item(file, i);
    if (item->kind == MenuItemKind::kSeparator) {
      shape += '-';
    } else {
      shape += 'c';
      ids.push_back(item->id);
    }
  }
  // The groups hold 2, 2, 3, 1, 3 and 1 commands, 12 in all, which matches the ids 36864 to 36875.
  // Separators take no row, or the ids would have gaps.
  EXPECT_EQ(shape, "cc-cc-ccc-c-ccc-c");
  std::vector<uint32_t> expected;
  for (uint32_t id = 36864; id <= 36875; ++id) expected.push_back(id);
  EXPECT_EQ(ids, expected);
}

TEST_F(MenuBuilderTest, RowsFollowTheWalk) {
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  // At least the header's row count, even though the built-in block has only 128 command items.
  EXPECT_GE(CommandRowCapacity(), 177);
  EXPECT_EQ(GetCommandRowRecord(0), 24);   // New Sketch
  EXPECT_EQ(GetCommandRowRecord(4), 19);   // Save
  EXPECT_EQ(GetCommandRowRecord(59), 82);  // Show/Hide Toolbox
  // Record 138 has a row but no item: it marks the end of the Transform menu.
  MenuHandle transform = Top(4)->submenu;
  const CommandRow* section = GetCommandRowState(88);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->record, 138);
  EXPECT_EQ(section->menu, transform);
  // One past the last item, since the row has a place in the menu but no item there.
  EXPECT_EQ(section->position, model.ItemCount(transform));
  EXPECT_FALSE(model.FindCommand(builder.MenuBar(), 0x9000 + 88, nullptr, nullptr));
  // The Text popup stands for Text Style (row 46); one more row, without an
  // item, drives the text format bar.
  const CommandRow* textStyle = GetCommandRowState(46);
  ASSERT_NE(textStyle, nullptr);
  EXPECT_EQ(textStyle->record, 98);
  EXPECT_EQ(textStyle->ownerKind, kRowOwnerTextStyleItem);
  const CommandRow* textBar = GetCommandRowState(128);
  ASSERT_NE(textBar, nullptr);
  EXPECT_EQ(textBar->record, 98);
  EXPECT_EQ(textBar->ownerKind, kRowOwnerTextFormatBar);
  EXPECT_TRUE(builder.TextItemsPresent());
  // Then the commands only the context menu offers, in its order, in a
  // popup outside the bar.
  MenuHandle context = builder.ContextOnlyPopup();
  ASSERT_NE(context, kNoMenu);
  std::vector<int32_t> records;
  // GetCommandRowState returns null past the last row in use, which ends the loop. The 128 command
  // items take rows 0 to 127 and the text format bar row 128, so the context-only commands start
  // at 129.
  for (int32_t row = 129; GetCommandRowState(row) != nullptr; ++row) {
    EXPECT_EQ(GetCommandRowState(row)->menu, context) << row;
    EXPECT_TRUE(model.FindCommand(context, 0x9000 + row, nullptr, nullptr)) << row;
    EXPECT_FALSE(model.FindCommand(builder.MenuBar(), 0x9000 + row, nullptr, nullptr)) << row;
    records.push_back(GetCommandRowRecord(row));
  }
  EXPECT_EQ(records,
            std::vector<int32_t>(std::begin(kContextOnlyRecords), std::end(kContextOnlyRecords)));
  // Row 133 is the fifth from 129, so record 134 is the fifth entry of the context-only list.
  EXPECT_EQ(GetCommandRow(134), 133);
}

// A document's block that already holds a context-only command keeps it
// where the block put it; only the others go to the hidden popup.
TEST_F(MenuBuilderTest, ContextOnlyCommandsInTheBlockStayThere) {
  TestLevel root{"", {}, {TaggedPop(4, {Cmd(125)})}};  // record 134
  ASSERT_EQ(builder.BuildMenuBar(EncodeBlock(root)), kMenuBuilt);
  const int32_t row = GetCommandRow(134);
  ASSERT_GE(row, 0);
  EXPECT_EQ(GetCommandRowState(row)->menu, Top(3)->submenu);
  // One fewer than the list, because record 134 already has its row in the Construct popup and
  // must not get a second one.
  EXPECT_EQ(model.ItemCount(builder.ContextOnlyPopup()),
            static_cast<int32_t>(std::size(kContextOnlyRecords)) - 1);
  EXPECT_GE(GetCommandRow(135), 0);
  // A rebuild makes the popup anew, with nothing left of the old one.
  MenuHandle old = builder.ContextOnlyPopup();
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  EXPECT_FALSE(model.IsMenu(old) && old != builder.ContextOnlyPopup());
  EXPECT_EQ(model.ItemCount(builder.ContextOnlyPopup()),
            static_cast<int32_t>(std::size(kContextOnlyRecords)));
}

TEST_F(MenuBuilderTest, ColorAndTextPopups) {
  int32_t fills = 0;
  MenuHandle filled = kNoMenu;
  // Set before the build, since the builder calls it while it makes the Text popup. The count
  // shows that it runs once per build, and the handle shows which menu it was given.
  builder.fillTextMenu = [&](MenuModel&, MenuHandle menu) {
    ++fills;
    filled = menu;
  };
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  MenuHandle display = Top(2)->submenu;
  EXPECT_EQ(Titles(display)[2], u"颜色(&C)");
  MenuHandle color = model.Item(display, 2)->submenu;
  // 16 swatches, then Parametric and Other Color; the block's leading
  // separator is dropped.
  ASSERT_EQ(model.ItemCount(color), kColorSwatchCount + 2);
  for (int32_t i = 0; i < kColorSwatchCount; ++i) {
    EXPECT_EQ(model.Item(color, i)->kind, MenuItemKind::kColorSwatch);
    // Swatch ids run from 32859 to 32874, outside the 0x9000 range, so they do not stand for
    // command rows.
    EXPECT_EQ(model.Item(color, i)->id, 32859u + static_cast<uint32_t>(i));
  }
  EXPECT_EQ(model.Item(color, 16)->id, 36908u);
  // This popup has 16 items where the Color menu has 18, so it is a menu of its own with the
  // swatches alone.
  EXPECT_EQ(model.ItemCount(builder.ColorSwatchPopup()), kColorSwatchCount);
  // The Text popup follows the colour popup, where Text Style would be.
  const MenuItem* text = model.Item(display, 3);
  EXPECT_EQ(text->kind, MenuItemKind::kPopup);
  EXPECT_EQ(text->text, u"文本(&X)");
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(filled, text->submenu);
  // The row points at the popup's place in Display, as there is no Text Style item to point at.
  EXPECT_EQ(GetCommandRowState(46)->position, 3);
  EXPECT_EQ(GetCommandRowState(46)->menu, display);
}

TEST_F(MenuBuilderTest, AcceleratorTable) {
  // Two frame entries: Ctrl+Z collides with a shortcut of the built menus and must give way,
  // Ctrl+B does not and must survive the merge.
  builder.SetFrameAccelerators({{u'Z', kAccelCtrl, 57643}, {u'B', kAccelCtrl, 32882}});
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  const std::vector<Accelerator>& table = builder.AcceleratorTable();
  // Returns the first match, so a stale frame entry standing ahead of the built one would be seen
  // here. 0 means that the key is not bound.
  auto bound = [&](uint16_t key, uint8_t modifiers) -> uint32_t {
    for (const Accelerator& a : table) {
      if (a.key == key && a.modifiers == modifiers) return a.command;
    }
    return 0;
  };
  // Ctrl+Z and Ctrl+Shift+Z both reach Undo; the frame's Ctrl+Z is taken over.
  EXPECT_EQ(bound(u'Z', kAccelCtrl), 36876u);
  EXPECT_EQ(bound(u'Z', kAccelCtrl | kAccelShift), 36876u);
  EXPECT_EQ(bound(u'V', kAccelCtrl | kAccelShift), 36880u);  // Paste
  EXPECT_EQ(bound(u'B', kAccelCtrl), 32882u);
  EXPECT_EQ(bound(u'S', kAccelCtrl), 36868u);
  EXPECT_EQ(bound(kAccelKeyDelete, kAccelCtrl), 36881u);
  EXPECT_EQ(bound(kAccelKeyUp, kAccelAlt), 36890u);
  EXPECT_EQ(bound(kAccelKeyDown, kAccelAlt), 36891u);
  EXPECT_EQ(bound(u'E', kAccelCtrl), 36894u);  // Edit Definition
  // Shift+Ctrl+E (Erase Traces) and Alt + punctuation are not in the table:
  // the frame's key handling finds them.
  EXPECT_EQ(bound(u'E', kAccelCtrl | kAccelShift), 0u);
  EXPECT_EQ(bound(u'?', kAccelAlt), 0u);
  EXPECT_EQ(builder.FindLetterCommand(u'E', true), 36916u);
  // Ctrl+E without Shift is bound in the table, to 36894, so this lookup has nothing to find for
  // it.
  EXPECT_EQ(builder.FindLetterCommand(u'E', false), 0u);
  EXPECT_EQ(builder.FindLetterCommand(u'H', true), 36912u);
  // Exit is on Ctrl+Q alone, and the shifted letter must not fall back to it.
  EXPECT_EQ(builder.FindLetterCommand(u'Q', true), 0u);
  EXPECT_EQ(builder.FindAltKeyCommand(u'?'), 36895u);
  EXPECT_EQ(builder.FindAltKeyCommand(u'='), 36971u);
  EXPECT_EQ(builder.FindAltKeyCommand(u']'), 36918u);
  EXPECT_EQ(builder.FindAltKeyCommand(u'x'), 0u);

  // A second build merges into the frame's own table again, so nothing piles up.
  size_t size = table.size();
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  // If the merge started from the last result instead of the frame's own entries, the table would
  // grow with each build.
  EXPECT_EQ(builder.AcceleratorTable().size(), size);
}

TEST_F(MenuBuilderTest, ShiftFormsOfUndoSaveAsAndPreferences) {
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  struct Case {
    uint32_t id;
    std::u16string alternate;
  };
  // The alternate text keeps the shortcut label of the normal one, so Undo All still shows Ctrl+Z.
  // Save As has no shortcut, and neither form shows one.
  const Case cases[] = {
      {36876, u"撤消所有(&U)\tCtrl+Z"},
      {36877, u"重做所有(&R)\tCtrl+R"},
      {36869, u"另存为网页(&A)…"},
      {36896, u"高级参数选项(&F)…"},
      {36880, u""},  // Paste: its forms depend on the clipboard
  };
  for (const Case& c : cases) {
    MenuHandle menu = kNoMenu;
    int32_t position = -1;
    ASSERT_TRUE(model.FindCommand(builder.MenuBar(), c.id, &menu, &position));
    EXPECT_EQ(Utf8(model.Item(menu, position)->alternateText), Utf8(c.alternate)) << c.id;
  }
}

// With Shift held, the key Ctrl+Shift+Z lands on the Undo row, and that
// row's state in the alternate mode is Undo All.
TEST_F(MenuBuilderTest, ShiftedUndoKeyUndoesEverything) {
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  uint32_t id = 0;
  for (const Accelerator& a : builder.AcceleratorTable()) {
    if (a.key == u'Z' && a.modifiers == (kAccelCtrl | kAccelShift)) id = a.command;
  }
  // Id 36876 is row 12, and the record of that row, 25, is what ties the key to Undo.
  int32_t row = CommandRowFromMenuId(static_cast<int32_t>(id));
  ASSERT_EQ(GetCommandRowRecord(row), 25);
  Sketch* sketch = CreateSketch(nullptr, ProgramModules());
  alignas(8) unsigned char history[64] = {};
  sketch->undoCurrent = reinterpret_cast<UndoRecord*>(history);  // only tested for presence
  // The mode is global, and the state call below reads it instead of taking it as an argument.
  // That is why it is set just before the call and put back right after.
  SetCommandAlternateMode(1);
  CommandState state;
  EXPECT_EQ(UndoRedoCommandState(sketch, row, GetCommandRecord(25)->parameter, &state), 1);
  EXPECT_EQ(ListStringText(StringList::CommandText, state.text), std::u16string(u"撤消所有(&U)"));
  // Only this bit is checked; the mask leaves the rest of the argument open.
  EXPECT_EQ(state.argument & 0x200, 0x200);
  SetCommandAlternateMode(0);
  // The pointer leads to a buffer on this test's stack that the sketch does not own, so it is
  // cleared before the sketch is destroyed.
  sketch->undoCurrent = nullptr;
  DestroySketch(sketch);
}

TEST_F(MenuBuilderTest, RebuildGivesTheSameMenusAndTakeOutRestoresTheFramework) {
  // Loaded by hand to take a dump of the bar before any build; the dump after the take-out must
  // equal it.
  builder.LoadFrameworkMenu();
  std::string frameworkDump = Dump(builder.MenuBar());
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  std::string first = Dump(builder.MenuBar());
  MenuHandle file = Top(0)->submenu;
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  EXPECT_EQ(Dump(builder.MenuBar()), first);
  EXPECT_EQ(Top(0)->submenu, file);  // the framework's popup is reused, not replaced
  builder.RemoveBuiltMenuItems();
  EXPECT_EQ(Dump(builder.MenuBar()), frameworkDump);
  // The list of built items has to be emptied with the menus, or a later removal would work from
  // items that are gone.
  EXPECT_TRUE(builder.BuiltItems().empty());
}

TEST_F(MenuBuilderTest, MalformedBlocksLeaveMenusRowsAndKeysAlone) {
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  const std::string before = Dump(builder.MenuBar());
  const size_t keys = builder.AcceleratorTable().size();
  std::span<const uint8_t> builtIn = BuiltInMenuBlock();
  // A copy, because the span gives read-only bytes and one of them is changed below.
  std::vector<uint8_t> bytes(builtIn.begin(), builtIn.end());
  for (size_t size = 0; size < bytes.size(); ++size) {
    ASSERT_EQ(builder.BuildMenuBar(std::span<const uint8_t>(bytes.data(), size)),
              kMenuBlockMalformed)
        << size;
  }
  TestLevel nested{"", {}, {Cmd(1)}};
  // The <= wraps the command kMaxMenuDepth + 1 times, which puts it one level beyond what the
  // reader accepts.
  for (int32_t i = 0; i <= kMaxMenuDepth; ++i) nested = TestLevel{"", {}, {Pop(nested)}};
  std::vector<uint8_t> offByOne = bytes;
  // The trailer's low byte is second to last, as words are stored low byte first. 191 is one above
  // the right sum of 190.
  offByOne[offByOne.size() - 2] = 191;
  EXPECT_EQ(builder.BuildMenuBar(offByOne), kMenuBlockMalformed);
  EXPECT_EQ(builder.BuildMenuBar(EncodeBlock(nested)), kMenuBlockMalformed);
  EXPECT_EQ(Dump(builder.MenuBar()), before);
  EXPECT_EQ(builder.AcceleratorTable().size(), keys);
  // Rows from the good build must survive too: row 4 is still Save and row 128 still the text
  // format bar.
  EXPECT_EQ(GetCommandRowRecord(4), 19);
  EXPECT_EQ(GetCommandRowRecord(128), 98);
}

TEST_F(MenuBuilderTest, TrailerOffByOneBuildsNothing) {
  std::span<const uint8_t> builtIn = BuiltInMenuBlock();
  std::vector<uint8_t> bytes(builtIn.begin(), builtIn.end());
  bytes[bytes.size() - 2] = 189;
  EXPECT_EQ(builder.BuildMenuBar(bytes), kMenuBlockMalformed);
  // No menu at all, not even the framework's: the block is read and refused before the bar is
  // loaded or rows are reserved.
  EXPECT_EQ(builder.MenuBar(), kNoMenu);
  EXPECT_EQ(CommandRowCapacity(), 0);
}

TEST_F(MenuBuilderTest, TooManyRowsReportsNoRowsBeforeAnythingChanges) {
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  const std::string before = Dump(builder.MenuBar());
  TestLevel root{"", {}, {TaggedPop(4, {Cmd(1)})}};
  // The trailer, 9003, is right and the block reads well, so the refusal comes from reserving 9000
  // rows. That has to happen before the old items are taken out, or a failure would leave an empty
  // bar.
  EXPECT_EQ(builder.BuildMenuBar(EncodeBlock(root, 9000, 3)), kMenuNoRows);
  EXPECT_EQ(Dump(builder.MenuBar()), before);
  EXPECT_EQ(GetCommandRowRecord(4), 19);
}

TEST_F(MenuBuilderTest, SeparatorsNeverLeadOrRepeat) {
  TestLevel root{"", {}, {TaggedPop(4, {Sep(), Cmd(1), Sep(), Sep(), Cmd(2), Sep()})}};
  ASSERT_EQ(builder.BuildMenuBar(EncodeBlock(root)), kMenuBuilt);
  MenuHandle construct = Top(3)->submenu;
  std::string shape;
  for (int32_t i = 0; i < model.ItemCount(construct); ++i) {
    shape += model.Item(construct, i)->kind == MenuItemKind::kSeparator ? '-' : 'c';
  }
  // The leading separator is dropped and the double one becomes one, but the one at the end stays.
  EXPECT_EQ(shape, "c-c-");
}

TEST_F(MenuBuilderTest, DocumentPopupWithAnExistingTitleFillsIt) {
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  MenuHandle edit = Top(1)->submenu;
  // The document names Edit by its title in the ANSI code page, Construct by
  // its tag, and brings a popup of its own.
  const std::u16string editTitle = u"编辑(&E)";
  std::string ansi(32, '\0');
  int32_t n = CodePageFromWide(kAnsiCodePage, true, editTitle.data(),
                               static_cast<int32_t>(editTitle.size()), ansi.data(),
                               static_cast<int32_t>(ansi.size()), nullptr);
  // EncodeLevel writes the whole string, so without this cut the spare zeros would follow the
  // title and be read as its end, its properties and its items.
  ansi.resize(static_cast<size_t>(n));
  TestLevel root{"",
                 {},
                 {Pop(TestLevel{ansi, {}, {Cmd(23), Cmd(24)}}), TaggedPop(4, {Cmd(1)}),
                  TaggedPop(8, {Cmd(10)})}};
  ASSERT_EQ(builder.BuildMenuBar(EncodeBlock(root)), kMenuBuilt);
  // File and Display stay although the block does not name them, as they belong to the framework.
  // Transform, Measure, Number and Graph came from the first build and go with it.
  EXPECT_EQ(Titles(builder.MenuBar()),
            (std::vector<std::u16string>{u"文件(&F)", u"编辑(&E)", u"显示(&D)", u"构造(&C)",
                                         u"工作(&W)", u"窗口(&W)", u"帮助(&H)"}));
  EXPECT_EQ(Top(1)->submenu, edit);
  ASSERT_EQ(model.ItemCount(edit), 2);
  // Rows start again at 0 with each build, so Undo, 36876 in the built-in menus, is 0x9000 here.
  EXPECT_EQ(model.Item(edit, 0)->id, 0x9000u);
  EXPECT_EQ(Utf8(model.Item(edit, 0)->text), Utf8(u"撤消(&U)\tCtrl+Z"));
  EXPECT_EQ(model.Item(edit, 1)->id, 0x9001u);
  EXPECT_EQ(model.ItemCount(Top(0)->submenu), 0);  // the built-in File items are gone
  // Rows 0 and 1 went to the two Edit commands, so the Construct command takes row 2.
  EXPECT_EQ(GetCommandRowRecord(2), 1);
  EXPECT_FALSE(builder.TextItemsPresent());
  // No text format bar row: only the context-only commands follow.
  for (int32_t row = 4; GetCommandRowState(row) != nullptr; ++row)
    EXPECT_NE(GetCommandRowRecord(row), kTextStyleRecord) << row;
}

TEST_F(MenuBuilderTest, ReusedPopupHoldingOnlyASeparatorStartsEmpty) {
  builder.LoadFrameworkMenu();
  MenuItem separator;
  separator.kind = MenuItemKind::kSeparator;
  // Stands for a popup that has lost its commands but kept a separator. The build must clear it,
  // or the first command would come after a leading separator.
  model.InsertItem(Top(1)->submenu, -1, separator);
  TestLevel root{"", {}, {TaggedPop(2, {Cmd(23)})}};
  ASSERT_EQ(builder.BuildMenuBar(EncodeBlock(root)), kMenuBuilt);
  ASSERT_EQ(model.ItemCount(Top(1)->submenu), 1);
  EXPECT_EQ(model.Item(Top(1)->submenu, 0)->id, 0x9000u);
}

TEST_F(MenuBuilderTest, UnknownItemsAreSkippedAndReported) {
  TestLevel root{
      "", {}, {TaggedPop(4, {Cmd(1), Word(0x2000), Cmd(84), Cmd(146), Word(0x0042), Cmd(2)})}};
  // The status differs from kMenuBuilt although the menu is usable, so a caller can tell that
  // something was left out.
  ASSERT_EQ(builder.BuildMenuBar(EncodeBlock(root)), kMenuBuiltWithSkips);
  MenuHandle construct = Top(3)->submenu;
  ASSERT_EQ(model.ItemCount(construct), 2);
  EXPECT_EQ(model.Item(construct, 0)->id, 0x9000u);
  // Skipped items use up no row: number 84 has no record, 146 is out of range and the two plain
  // words are no known kind, so the second good command gets the very next id.
  EXPECT_EQ(model.Item(construct, 1)->id, 0x9001u);
}

TEST_F(MenuBuilderTest, RowsBeyondTheHeaderCountAreStillReserved) {
  TestLevel root{"", {}, {TaggedPop(4, {Cmd(0), Cmd(1), Cmd(2), Cmd(3), Cmd(87)})}};
  // The header asks for 0 rows, but the block needs 5 for its items, one for the text format bar
  // and more for the context-only commands. Number 87 is record 98, Text Style, which brings the
  // bar's row along.
  ASSERT_EQ(builder.BuildMenuBar(EncodeBlock(root, 0, 0)), kMenuBuilt);
  EXPECT_EQ(model.ItemCount(Top(3)->submenu), 5);
  EXPECT_EQ(GetCommandRowRecord(5), 98);  // the text format bar's row
}

TEST_F(MenuBuilderTest, CommandsAtTheTopLevelGoBeforeWindowAndHelp) {
  TestLevel root{"", {}, {Cmd(1), TaggedPop(4, {Cmd(2)}), Cmd(3)}};
  ASSERT_EQ(builder.BuildMenuBar(EncodeBlock(root)), kMenuBuilt);
  std::vector<std::u16string> titles = Titles(builder.MenuBar());
  ASSERT_EQ(titles.size(), 8u);
  // File, Edit and Display hold positions 0 to 2, so the block's entries start at 3. The command
  // inside Construct takes row 1, which is why the one after it has id 0x9002.
  EXPECT_EQ(Top(3)->id, 0x9000u);
  EXPECT_EQ(titles[4], u"构造(&C)");
  EXPECT_EQ(Top(5)->id, 0x9002u);
  EXPECT_EQ(titles[6], u"窗口(&W)");
}

TEST_F(MenuBuilderTest, BuildsIntoAnEmptyMenu) {
  // The in-place frame's menu starts empty: top-level popups are appended.
  builder.SetMenuBar(model.CreateMenu());
  ASSERT_EQ(BuildBuiltIn(), kMenuBuilt);
  // Eight and not ten: the given bar is used as it is, so Window and Help are not added.
  EXPECT_EQ(model.ItemCount(builder.MenuBar()), 8);
  EXPECT_EQ(Top(0)->text, u"文件(&F)");
  EXPECT_EQ(Top(7)->text, u"绘图(&G)");
  EXPECT_TRUE(model.FindCommand(builder.MenuBar(), 36923, nullptr, nullptr));
}

TEST(MenuBuilderShortcuts, LabelsOfKeyCharacters) {
  struct Case {
    char16_t key;
    std::u16string label;
  };
  // The character's form picks the modifiers: upper case is Ctrl, lower case Shift+Ctrl,
  // punctuation and arrows Alt. The digit 8 stands for Del, and 0 gives no label.
  const Case cases[] = {{u'Z', u"Ctrl+Z"}, {u'e', u"Shift+Ctrl+E"}, {u'?', u"Alt+?"},
                        {u'`', u"Alt+`"},  {u'8', u"Del"},          {u'↑', u"Alt+↑"},
                        {0, u""}};
  for (const Case& c : cases) EXPECT_EQ(ShortcutLabel(c.key), c.label) << int(c.key);
  const std::u16string shortcuts = u" M  L";
  EXPECT_EQ(ShortcutKeyOfRecord(shortcuts, 1), u'M');
  EXPECT_EQ(ShortcutKeyOfRecord(shortcuts, 2), 0);    // blank
  EXPECT_EQ(ShortcutKeyOfRecord(shortcuts, 148), 0);  // past a short string
  // The string has only five characters, so the arrows for records 49 and 50 come from the record
  // number and not from the string.
  EXPECT_EQ(ShortcutKeyOfRecord(shortcuts, 49), u'↑');
  EXPECT_EQ(ShortcutKeyOfRecord(shortcuts, 50), u'↓');
}

}  // namespace
}  // namespace vel
