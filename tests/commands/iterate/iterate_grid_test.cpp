// The Iterate command: the selection check and its messages, picks and the
// preview, maps added and removed with the depth rules, the grid's rows,
// texts, layout and hit testing, and the command run through a scripted
// dialog with its undo step.
#include "commands/iterate/iterate_grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/iterate/iterate_command.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/strings/message_table.h"
#include "fakes/fake_command_dialogs.h"
#include "fakes/scoped_service.h"
#include "values/iteration.h"
#include "values/value_test_support.h"

namespace vel::testing {
namespace {

// Tests the iteration grid directly and through its command. Open repeats the steps that precede
// the dialog (selection check, candidates, preview, controls), after which a test sends picks and
// button commands and reads depth, status, rows and cells. Command runs call the test's script in
// place of the dialog, and their results are read from the sketch, its selection and the recorded
// messages. Tests that hold a grid themselves end by calling Free on it.
class GridMessageBoxes : public ShellServices {
 public:
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t*, int32_t, int32_t) override {
    texts.push_back(text != nullptr ? text : u"");
    return 1;
  }
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t*) override {
    texts.push_back(text != nullptr ? text : u"");
    return true;
  }
  std::vector<std::u16string> texts;
};

// The text of an engine message (its second string).
std::u16string MessageText(int32_t code) {
  const EngineMessageRow* row = FindEngineMessage(code);
  // An unknown code gives a question mark and a missing string gives empty text, so neither leads
  // to a null pointer.
  if (row == nullptr) return u"?";
  const char16_t* text = EngineMessageString(row->textItem);
  return text != nullptr ? text : u"";
}

// Texts a pixel wide per character, objects 10 + 10, rows 12 high; the
// smaller style halves them.
class FakeMeasurer : public GridMeasurer {
 public:
  CellExtent Measure(const GridCellContent& cell, bool smaller) override {
    CellExtent e;
    // The extent is counted on each side of the cell's centre, so an object is 20 wide in all and
    // a text twice its length.
    const int32_t n = cell.object != kNoObject ? 10 : static_cast<int32_t>(cell.text.size());
    e.left = n;
    e.right = n;
    e.height = 12;
    // One chosen object can be made too wide: 40 a side in the normal style and 28 in the smaller
    // one, to reach the shrinking and clipping cases.
    if (wide != kNoObject && cell.object == wide) e.left = e.right = smaller ? 28 : 40;
    // Only the height is halved; apart from the wide object, the side widths stay the same in both
    // styles.
    if (smaller) e.height /= 2;
    return e;
  }
  ObjRef wide = kNoObject;
};

class IterateGridTest : public ValueFixture {
 protected:
  fakes::FakeCommandDialogs commandDialogs;

  void SetUp() override {
    ValueFixture::SetUp();
    for (const MessageString& s : kEngineMessageStrings) {
      services.command.strings.push_back({{StringList::Message, s.item}, s.text});
    }
    // A known limit on images, so that the depth limits in the tests can be worked out; TearDown
    // puts the default back because the setting outlives the fixture.
    SetMaxIterationImages(1000);
    InstallIterateCommands(ProgramModules());
    // The dialog handler captures nothing, so it finds the running test, and with it the script,
    // through this static pointer.
    current = this;
    commandDialogs.iterate = [](Sketch& in, IterateGrid* grid) {
      EXPECT_EQ(&in, grid->sketch) << "the dialog runs on the grid's sketch";
      return current->script(grid);
    };
    ProgramModules().Service<CommandDialogs>().Install(&commandDialogs);
  }
  void TearDown() override {
    ClearSelection(*sketch);
    SetMaxIterationImages(kDefaultMaxIterationImages);
    ValueFixture::TearDown();
  }

  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  GObj* Translate(GObj* point, double dx, double dy) {
    return Build(ConstraintRow::TranslateByVector, {point, Pt(0, 0), Pt(dx, dy)});
  }
  // A grid over the selection, ready as the command leaves it for the
  // dialog.
  bool Open(IterateGrid* grid, bool depthValue = false) {
    bool dropped = false;
    // Both calls return 0 for success. On a failure Open stops before a preview is built, and the
    // test must not go on with the grid.
    if (grid->Init(*sketch, depthValue, &dropped) != 0 || grid->MarkCandidates() != 0) return false;
    grid->dialogOpen = true;
    grid->RebuildPreview(false);
    // The controls are set after the preview, since Add Map is enabled with a preview and disabled
    // without one.
    grid->SyncControls();
    return true;
  }
  std::vector<GObj*> Selected() const {
    std::vector<GObj*> out;
    for (GObj* at = sketch->At(sketch->selectionHead); at != nullptr;
         at = sketch->At(at->nextSelected)) {
      out.push_back(at);
    }
    return out;
  }

  static inline IterateGridTest* current = nullptr;
  // Cancels unless a test puts its own script here.
  std::function<int32_t(IterateGrid*)> script = [](IterateGrid*) { return 2; };
  GridMessageBoxes shell;
  fakes::ScopedService<ShellServices> shellService{&shell};
};

TEST_F(IterateGridTest, SelectionKeepsFreePointsAndSaysWhatWasWrong) {
  GObj* a = Pt(10, 10);
  GObj* b = Pt(50, 10);
  GObj* segment = Build(ConstraintRow::Segment, {a, b});
  GObj* onSegment = Build(ConstraintRow::PointOnPath, {segment}, Params({0.5}));
  struct Case {
    std::vector<GObj*> selection;
    int32_t message;          // 0: the dialog runs
    std::vector<GObj*> kept;  // the pre-images
    bool dropped;
  };
  // A selected segment is ignored without setting the flag, as it is no point. In the last case
  // the point on the segment is kept, because the point it depends on is not itself selected, and
  // the translated point is passed over since it cannot move freely.
  const Case cases[] = {
      {{a, segment}, 0, {a}, false},
      {{a, b}, 0, {a, b}, false},
      // A point on a segment of the first point depends on it.
      {{a, onSegment}, 0, {a}, true},
      {{segment}, 146, {}, false},
      {{onSegment, segment, Translate(a, 1, 1)}, 0, {onSegment}, false},
  };
  for (const Case& c : cases) {
    ClearSelection(*sketch);
    for (GObj* obj : c.selection) SelectObject(*sketch, obj);
    IterateGrid grid;
    bool dropped = false;
    EXPECT_EQ(grid.Init(*sketch, false, &dropped), c.message);
    EXPECT_EQ(dropped, c.dropped);
    std::vector<GObj*> kept;
    for (ObjRef ref : grid.preImages) kept.push_back(sketch->At(ref));
    if (c.message == 0) {
      EXPECT_EQ(kept, c.kept);
    }
    // Free is called even when Init refused the selection.
    grid.Free();
  }
}

TEST_F(IterateGridTest, TheCommandShowsTheDroppedDependentsMessage) {
  GObj* a = Pt(10, 10);
  GObj* segment = Build(ConstraintRow::Segment, {a, Pt(50, 10)});
  GObj* onSegment = Build(ConstraintRow::PointOnPath, {segment}, Params({0.5}));
  Select({a, onSegment});
  int32_t runs = 0;
  // Counts how often the dialog opens, which tells a warning that lets the command go on from a
  // message that ends it.
  script = [&](IterateGrid*) {
    ++runs;
    return 2;
  };
  // Dropping the dependent point is only a warning: message 148 is shown and the dialog still
  // opens.
  CmdIterate(sketch, 0);
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(shell.texts.size(), 1u);
  EXPECT_EQ(shell.texts[0], MessageText(148));
  // Cancelled: the pre-image stays selected.
  EXPECT_EQ(Selected(), std::vector<GObj*>{a});

  shell.texts.clear();
  Select({segment});
  // A segment alone leaves no pre-image, so message 146 ends the command and the dialog count
  // stays at 1.
  CmdIterate(sketch, 0);
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(shell.texts.size(), 1u);
  EXPECT_EQ(shell.texts[0], MessageText(146));
}

TEST_F(IterateGridTest, PicksBuildThePreviewAndIdentityMapsMakeNone) {
  GObj* a = Pt(0, 0);
  GObj* image = Translate(a, 10, 0);
  GObj* unrelated = Pt(300, 300);
  Select({a});
  IterateGrid grid;
  ASSERT_TRUE(Open(&grid));
  // No image has been chosen yet, so there is nothing to iterate and no preview object exists.
  EXPECT_EQ(grid.preview, kNoObject);
  EXPECT_EQ(grid.status, u"迭代这个映射不产生新的象。");

  // An image must depend on a pre-image: the translated copy of a does, the separate point does
  // not.
  EXPECT_FALSE(grid.PickTest(unrelated));
  EXPECT_TRUE(grid.PickTest(image));
  // Highlighting changes only the status text; the preview is not built until the pick is
  // accepted.
  EXPECT_EQ(grid.PickHighlight(image), kIterStatusPointImage);
  EXPECT_EQ(grid.status, u"象点必须为依赖于原象的点。");
  EXPECT_EQ(grid.PickHighlight(nullptr), kIterStatusClear);
  EXPECT_EQ(grid.status, u"");

  grid.PickAccept(image);
  ASSERT_NE(grid.preview, kNoObject);
  EXPECT_EQ(AsIterationRule(sketch->At(grid.preview))->depth, 3);
  EXPECT_EQ(grid.status, u"迭代次数：3。");
  EXPECT_TRUE(grid.dialog.controls[kIterAddMap].enabled);
  // The only map cannot be removed.
  EXPECT_FALSE(grid.dialog.controls[kIterRemoveMap].enabled);

  // The pre-image as its own image: nothing new.
  grid.PickAccept(a);
  EXPECT_EQ(grid.preview, kNoObject);
  EXPECT_EQ(grid.status, u"迭代这个映射不产生新的象。");
  EXPECT_FALSE(grid.dialog.controls[kIterAddMap].enabled);
  grid.Free();
}

TEST_F(IterateGridTest, MapsChangeTheDepthLimitsAndTheRows) {
  GObj* a = Pt(0, 0);
  GObj* right = Translate(a, 10, 0);
  Select({a});
  IterateGrid grid;
  ASSERT_TRUE(Open(&grid));
  grid.PickAccept(right);
  // Five steps from the starting depth of 3 give 8. With a single map the greatest depth equals
  // the image limit of 1000.
  for (int i = 0; i < 5; ++i) grid.OnCommand(kCmdDepthUp);
  EXPECT_EQ(grid.dialog.depth, 8);
  EXPECT_EQ(grid.dialog.maxDepth, 1000);

  grid.OnCommand(kCmdAddMap);
  EXPECT_EQ(grid.MapCount(), 2);
  // Adding a map puts the depth back to 3 and lowers the limit to 20, as several maps multiply the
  // images at each level.
  EXPECT_EQ(grid.dialog.depth, 3);
  EXPECT_EQ(grid.dialog.maxDepth, 20);
  EXPECT_EQ(grid.currentMap, 2);
  // Two heading rows, for the pre-images and the arrows, and then one row for each of the two
  // maps.
  EXPECT_EQ(grid.rows, 4);
  // Thirty steps from 3 would reach 33, but the depth stops at the limit.
  for (int i = 0; i < 30; ++i) grid.OnCommand(kCmdDepthUp);
  EXPECT_EQ(grid.dialog.depth, 20);

  // Six maps: four rows of their own and one for maps 1 and 2.
  for (int k = 0; k < 4; ++k) {
    // Each turn fills in the open last map and then adds another one after it, so the two maps
    // become six and the last is again without an image.
    grid.images.back()[0] = Translate(a, 0, 10.0 * (k + 1))->self;
    grid.Apply(true, false);
  }
  ASSERT_EQ(grid.MapCount(), 6);
  EXPECT_EQ(grid.rows, 7);
  // Maps are listed newest first below the two heading rows: rows 3 to 6 show maps 6 to 3, and row
  // 7 stands for maps 1 and 2 together.
  EXPECT_EQ(grid.MapOfRow(3), 6);
  EXPECT_EQ(grid.MapOfRow(6), 3);
  EXPECT_TRUE(grid.IsCollapsedRow(7));
  EXPECT_EQ(grid.RowOfMap(1), 7);
  EXPECT_EQ(grid.RowOfMap(2), 7);
  EXPECT_EQ(grid.CellContent(7, 1).text, u"<SU2W2<H<T'映象#1-'><T'2'>>>");
  EXPECT_EQ(grid.CellContent(7, 2).text, u"<SW2<T'...'>>");
  EXPECT_EQ(grid.CellContent(3, 1).text, u"<SW2U2<H<T'映象#'><T'6'>>>");
  EXPECT_EQ(grid.CellContent(3, 2).text, u"<T'?'>");
  EXPECT_TRUE(grid.CellContent(3, 2).current);
  // Map steps wrap among the maps with rows.
  grid.OnCommand(kCmdMapAbove);
  // Map 6 is in the top map row, so a step up wraps to map 3, the lowest with a row of its own;
  // the step down wraps back.
  EXPECT_EQ(grid.currentMap, 3);
  grid.OnCommand(kCmdMapBelow);
  EXPECT_EQ(grid.currentMap, 6);

  grid.OnCommand(kCmdRemoveMap);
  EXPECT_EQ(grid.MapCount(), 5);
  EXPECT_EQ(grid.currentMap, 5);
  // With five maps, only map 1 is left for row 7, so its label shows one number and no range.
  EXPECT_EQ(grid.CellContent(7, 1).text, u"<SU2W2<T'映象#1'>>");
  while (grid.MapCount() > 1) grid.OnCommand(kCmdRemoveMap);
  // Back at one map the depth limit returns to 1000 and the label loses its number.
  EXPECT_EQ(grid.dialog.maxDepth, 1000);
  EXPECT_EQ(grid.rows, 3);
  EXPECT_EQ(grid.CellContent(3, 1).text, u"<SU2W2<T'初象'>>");
  grid.Free();
}

TEST_F(IterateGridTest, AFixedDepthCannotBeStepped) {
  GObj* a = Pt(0, 0);
  GObj* image = Translate(a, 10, 0);
  GObj* depth = Value(4);
  // The number and its defined flag are set by hand, so the depth read by the grid does not rest
  // on an evaluation.
  AsValueObject(depth)->value = 4;
  AsValueObject(depth)->valueDefined = 1;
  Select({a, depth});
  IterateGrid grid;
  ASSERT_TRUE(Open(&grid, true));
  // The selected value is taken as the depth and not as a pre-image.
  EXPECT_EQ(sketch->At(grid.depthValue), depth);
  grid.PickAccept(image);
  ASSERT_NE(grid.preview, kNoObject);
  EXPECT_EQ(AsIterationRule(sketch->At(grid.preview))->depth, 4);
  EXPECT_EQ(grid.status, u"迭代次数：4。");
  grid.OnCommand(kCmdDepthUp);
  EXPECT_EQ(grid.status, u"在本规则下的迭代次数是固定的深度。");
  // The step is refused: the dialog's own depth stays at 3, while the preview keeps using the
  // value's 4.
  EXPECT_EQ(grid.dialog.depth, 3);
  grid.Free();
}

TEST_F(IterateGridTest, LayoutFitsShrinksOrClipsCellsAndHitsImageCellsOnly) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(5, 5);
  Select({a, b});
  IterateGrid grid;
  ASSERT_TRUE(Open(&grid));
  FakeMeasurer measurer;
  int32_t height = 0;
  int32_t width = 0;
  grid.Measure(measurer, {1, 13, 10}, &height, &width);
  // Rows: pre-images, arrows, one map row with frames (12 + 5).
  EXPECT_EQ(height, 12 + 12 + 17 + 2 * kGridRowGap);
  // The label column is the widest label ("<SU2W2<T'原象'>>", 15 characters
  // a side); each pre-image column holds an unchosen image cell 3 + 2 wider.
  const int32_t label = static_cast<int32_t>(std::u16string(u"<SU2W2<T'原象'>>").size());
  const int32_t image = static_cast<int32_t>(std::u16string(u"<T'?'>").size());
  // The question mark text has 6 characters, so with its frame it reaches 9 or 8 a side. The
  // objects' 10 wins in both columns, and each is 20 wide.
  EXPECT_EQ(width, 2 * label + 2 * (std::max(10, image + 3) + std::max(10, image + 2)) +
                       2 * kGridColumnGap);

  int32_t left = 0, top = 0, w = 0, h = 0;
  grid.CellRect(3, 3, &left, &top, &w, &h);
  int32_t row = 0, column = 0;
  // The true argument lets the hit choose the cell. Column 1 holds the labels, so column 3 is the
  // second pre-image, which has index 1.
  EXPECT_TRUE(grid.HitTestCell(left + 1, top + 1, true, &row, &column));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(grid.currentPreImage, 1);
  // Already current; labels, pre-images and gaps are no cells to pick.
  EXPECT_FALSE(grid.HitTestCell(left + 1, top + 1, true, nullptr, nullptr));
  EXPECT_FALSE(grid.HitTestCell(1, top + 1, true, nullptr, nullptr));
  EXPECT_FALSE(grid.HitTestCell(left + 1, 1, true, nullptr, nullptr));
  EXPECT_FALSE(grid.HitTestCell(left + 1, top - kGridRowGap / 2, true, nullptr, nullptr));

  // A wide name: the smaller style fits it; a wider one is clipped.
  measurer.wide = b->self;
  // Only this cell is marked for new measuring. The calls take row and column, while cells is
  // indexed by column first.
  grid.InvalidateCell(1, 3);
  grid.Measure(measurer, {1, 13, 10}, &height, &width);
  EXPECT_EQ(grid.cells[3][1].fit, 1);
  EXPECT_EQ(grid.cells[3][1].extent.left, 28);
  grid.images[0][1] = b->self;
  grid.InvalidateCell(3, 3);
  grid.Measure(measurer, {1, 13, 10}, &height, &width);
  // The same name is too wide here even in the smaller style, because an image cell adds its frame
  // to the 28, so the side is cut to the maximum.
  EXPECT_EQ(grid.cells[3][3].fit, 2);
  EXPECT_EQ(grid.cells[3][3].extent.left, kCellMaxSide);
  // Other style parameters lay everything out again.
  grid.Measure(measurer, {1, 12, 10}, &height, &width);
  EXPECT_TRUE(grid.layoutValid);
  grid.Free();
}

TEST_F(IterateGridTest, IteratingBuildsTheRuleSelectsItsImagesAndUndoesInOneStep) {
  GObj* a = Pt(0, 0);
  GObj* image = Translate(a, 10, 0);
  Select({a});
  // The pick starts at depth 3, one step makes it 4, and returning 1 accepts the dialog.
  script = [&](IterateGrid* grid) {
    grid->PickAccept(image);
    grid->OnCommand(kCmdDepthUp);
    return 1;
  };
  CmdIterate(sketch, 0);
  EXPECT_TRUE(shell.texts.empty());
  const std::vector<GObj*> selected = Selected();
  ASSERT_EQ(selected.size(), 1u);
  ASSERT_TRUE(IsIteratedImage(selected[0]));
  GObj* rule = ParentAt(*sketch, selected[0], 1);
  ASSERT_TRUE(IsIterationRule(rule));
  EXPECT_EQ(AsIterationRule(rule)->depth, 4);
  // Each level of depth contributes one image of the point, so depth 4 gives 4 samples.
  EXPECT_EQ(AsIteratedImage(selected[0])->sampleCount, 4);
  // One rule: the preview went.
  int32_t rules = 0;
  // The preview is itself a rule in the object list, so a count above one would mean that it was
  // left behind.
  for (GObj* at = sketch->At(sketch->firstObject); at != nullptr; at = sketch->At(at->next)) {
    rules += IsIterationRule(at) ? 1 : 0;
  }
  EXPECT_EQ(rules, 1);

  // The depth keys step the selected iteration.
  GetCommandAction(CommandAction::StepIterations)(sketch, 0);
  EXPECT_EQ(AsIterationRule(rule)->depth, 5);
  // The argument gives the direction: 0 steps the depth up and 1 steps it down.
  GetCommandAction(CommandAction::StepIterations)(sketch, 1);
  EXPECT_EQ(AsIterationRule(rule)->depth, 4);

  // The reference is taken before the undo, since the object behind the pointer may not survive
  // it.
  const ObjRef ruleRef = rule->self;
  // One undo step removes the whole iteration even though the depth was stepped twice, so those
  // steps leave nothing to be undone first.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  GObj* after = sketch->At(ruleRef);
  // Either outcome will do: the object is gone, or it still exists but is no longer linked into
  // the sketch.
  EXPECT_TRUE(after == nullptr || !GObj::IsLinked(after));
}

}  // namespace
}  // namespace vel::testing
