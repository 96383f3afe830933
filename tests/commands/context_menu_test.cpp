// The sketch's context menu as built from a menu bar: which items it takes
// for an object and for the paper, their grouping and the item the pointer
// rests on, the rows it adds and gives back, and where it opens.
#include "commands/context_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_rows.h"
#include "commands/menu_block.h"
#include "commands/menu_builder.h"
#include "commands/menu_item_text.h"
#include "engine/sketch/command_state.h"
#include "menu_block_bytes.h"
#include "utf8_text.h"

namespace vel {
namespace {

using menutest::Cmd;
using menutest::EncodeBlock;
using menutest::Sep;
using menutest::TaggedPop;
using menutest::TestLevel;

constexpr int32_t kHideObjects = 22;
constexpr int32_t kShowAllHidden = 23;
constexpr int32_t kProperties = 81;
constexpr int32_t kSolid = 89;
constexpr int32_t kThin = 91;
constexpr int32_t kThick = 93;
constexpr ContextMenuMetrics kMetrics{20, 8};

int32_t NumberOf(int32_t record) {
  for (int32_t n = 0; n <= 145; ++n) {
    if (MenuNumberToRecord(n) == record) return n;
  }
  ADD_FAILURE() << "no menu number for record " << record;
  return 0;
}

class ContextMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two popups: Edit-like {Hide, Properties} and Display-like {Thin,
    // Thick, Solid, Show All Hidden}.
    TestLevel root{"",
                   {},
                   {TaggedPop(2, {Cmd(NumberOf(kHideObjects)), Sep(), Cmd(NumberOf(kProperties))}),
                    TaggedPop(3, {Cmd(NumberOf(kThin)), Cmd(NumberOf(kThick)),
                                  Cmd(NumberOf(kSolid)), Cmd(NumberOf(kShowAllHidden))})}};
    ASSERT_LE(builder.BuildMenuBar(EncodeBlock(root)), kMenuBuiltWithSkips);
    for (int32_t record : {kHideObjects, kShowAllHidden, kProperties, kSolid, kThin, kThick}) {
      Enable(record, true);
    }
  }
  void TearDown() override {
    FreeCommandRows();
    ResetCommandStateForTesting();
  }
  void Enable(int32_t record, bool on) {
    const int32_t row = FindCommandRow(record);
    ASSERT_GE(row, 0) << record;
    SetCommandRowState(nullptr, row, on ? 1 : 0, 0, CommandAction::HideObjects, 0);
  }
  ContextMenuBuild Build(bool onObject) {
    return BuildSketchContextMenu(model, builder.MenuBar(), builder.ContextOnlyPopup(), onObject,
                                  kMetrics, {});
  }
  // The menu as records and "-" for separators.
  std::vector<int32_t> Shape(const ContextMenuBuild& build) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < model.ItemCount(build.menu); ++i) {
      const MenuItem* item = model.Item(build.menu, i);
      if (item->kind == MenuItemKind::kSeparator) {
        out.push_back(-1);
      } else {
        out.push_back(GetCommandRowRecord(CommandRowFromMenuId(static_cast<int32_t>(item->id))));
      }
    }
    return out;
  }

  MenuModel model;
  MenuBuilder builder{&model};
};

TEST_F(ContextMenuTest, OnAnObjectTheSelectionsCommandsInGroupsWithThePointerOnProperties) {
  ContextMenuBuild build = Build(true);
  ASSERT_NE(build.menu, kNoMenu);
  // A new group where the source popup changes and after Thick; Show All
  // Hidden is for the paper only.
  EXPECT_EQ(Shape(build),
            (std::vector<int32_t>{kHideObjects, kProperties, -1, kThin, kThick, -1, kSolid}));
  EXPECT_EQ(build.preferredRecord, kProperties);
  ASSERT_NE(build.preferredId, 0u);
  EXPECT_EQ(model.Item(build.menu, 1)->id, build.preferredId);
  // Half an item into the second item.
  EXPECT_EQ(build.runningHeight, -10 + 20 + 20);
  EXPECT_EQ(build.totalHeight, 5 * 20 + 2 * 8);
  ReleaseSketchContextMenu(model, &build);
}

TEST_F(ContextMenuTest, OnThePaperOnlyThePapersCommands) {
  ContextMenuBuild build = Build(false);
  EXPECT_EQ(Shape(build), (std::vector<int32_t>{kShowAllHidden}));
  EXPECT_EQ(build.preferredId, 0u);
  ReleaseSketchContextMenu(model, &build);
  // Nothing enabled for the paper: no menu, and no row kept.
  Enable(kShowAllHidden, false);
  ContextMenuBuild none = Build(false);
  EXPECT_EQ(none.menu, kNoMenu);
  EXPECT_TRUE(none.rows.empty());
}

TEST_F(ContextMenuTest, ItsRowsGoBackAndTheirIdsDoNothingAfterwards) {
  ContextMenuBuild build = Build(true);
  const std::vector<int32_t> rows = build.rows;
  ASSERT_EQ(rows.size(), 5u);
  for (int32_t row : rows) EXPECT_GE(GetCommandRowRecord(row), 0);
  const int32_t anId = MenuIdOfCommandRow(rows.front());
  ReleaseSketchContextMenu(model, &build);
  for (int32_t row : rows) EXPECT_EQ(GetCommandRowRecord(row), -1);
  // A freed row's id names no state: it cannot run a stale one.
  const int32_t freed = CommandRowFromMenuId(anId);
  EXPECT_EQ(GetCommandRowState(freed), nullptr);
  EXPECT_FALSE(RunCommandRow(nullptr, freed));
  // Last first: the next row added is the first one the menu took.
  CommandRowOwner owner;
  EXPECT_EQ(AddCommandRow(owner, kProperties), rows.front());
}

TEST(ContextMenuPlacement, PointerOnThePreferredItemUnlessTheScreenSaysOtherwise) {
  struct Case {
    int32_t cursorY, running, total, bottom;
    ContextMenuPlace expected;
  };
  const Case cases[] = {
      {500, 50, 200, 1000, {450, 0}},   // room enough: the item under the pointer
      {900, 50, 200, 1000, {795, 21}},  // would reach the bottom: up, and aside
      {40, 50, 200, 1000, {0, 21}},     // too near the top: from the top, aside
      {50, 50, 200, 1000, {0, 21}},
  };
  for (const Case& c : cases) {
    const ContextMenuPlace place = PlaceSketchContextMenu(c.cursorY, c.running, c.total, c.bottom);
    EXPECT_EQ(place.top, c.expected.top) << c.cursorY;
    EXPECT_EQ(place.shiftRight, c.expected.shiftRight) << c.cursorY;
  }
  EXPECT_EQ(ContextMenuMetrics::FromFontHeight(17).item, 22);
  EXPECT_EQ(ContextMenuMetrics::FromFontHeight(17).separator, 8);
}

TEST(MenuNames, AmpersandsAreDoubledAndLongNamesCutCleanly) {
  EXPECT_EQ(EscapeMenuText(u"A&B"), u"A&&B");
  EXPECT_EQ(EscapeMenuText(u"&&"), u"&&&&");
  EXPECT_EQ(EscapeMenuText(std::u16string(300, u'x')).size(), 255u);
  // 254 characters and an "&": the doubled "&" does not fit, neither half.
  EXPECT_EQ(EscapeMenuText(std::u16string(254, u'x') + u"&"), std::u16string(254, u'x'));
  // A character pair that would end past 255 is left out whole.
  const std::u16string pair = u"\U0001D400";
  EXPECT_EQ(EscapeMenuText(std::u16string(254, u'x') + pair), std::u16string(254, u'x'));
}

}  // namespace
}  // namespace vel
