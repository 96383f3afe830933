// The toolbox bar over the built-in toolbox: one button per item, the
// drop-down form of the groups with variants, the tool commands' checked
// states, press-and-hold with its palette, the high-contrast form; and
// the symbol bar; pictures drawn only when a button first shows them.
#include "app/frame/toolbars.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <utility>
#include <vector>

#include "app/shell/tool_commands.h"
#include "engine/services/modules.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_tools.h"
#include "interaction/toolbox_tree.h"
#include "support/test_workspace.h"

namespace vel {
namespace {

// Checks the tool bars by driving real widgets against the shared test machine and reading back
// the button, action, picture and current tool. In the toolbox tests a press or command changes
// the machine's current tool, and the bar follows through a deferred refresh, so those tests call
// Settle before reading checked states. The palette is replaced by a stub that records which item
// asked for it and returns a preset answer, so no test waits on a popup. The lazy-picture tests
// use a series that counts its own drawing, which shows when pictures are made as well as how they
// look. The symbol bar is tested alone, without the toolbox fixture.
class ToolboxBarTest : public ::testing::Test {
 protected:
  // The order matters: the refresh hook and a fresh copy of the default toolbox go in before the
  // bar is built, and the buttons are laid out from that toolbox. A test that replaces the toolbox
  // therefore leaves nothing behind for the next one. Connecting commandTriggered to OnToolCommand
  // closes the loop, so a click on a button really changes the machine's tool.
  void SetUp() override {
    InstallToolboxBarRefresh(ProgramModules());
    auto toolbox = CloneDefaultToolbox();
    ASSERT_EQ(InstallToolbox(TestMachine(), &toolbox, nullptr), kToolboxOk);
    bar = std::make_unique<VelToolBar>(TestWorkspace());
    ASSERT_TRUE(bar->Valid());
    bar->LayoutToolboxButtons();
    bar->runPalette = [this](int item, QPoint, int) {
      palettes.push_back(item);
      return paletteAnswer;
    };
    QObject::connect(bar.get(), &VelToolBar::commandTriggered, bar.get(),
                     [](uint32_t id) { OnToolCommand(TestMachine(), id); });
  }
  // Members are destroyed in reverse order, which would end palettes before bar. Resetting the bar
  // here means the runPalette lambda, which holds this, cannot outlive the vector it writes to.
  void TearDown() override { bar.reset(); }
  QAction* ActionOfItem(int item) { return bar->ItemButton(item)->defaultAction(); }
  // Goes back from the command id stored in the action to the tool number, so it tells which
  // variant the button carries now, whether or not that tool is current.
  int32_t ToolOnItem(int item) { return ToolOfCommand(ActionOfItem(item)->data().toUInt()); }
  // Events run first because they may ask for a refresh; FlushRefresh then carries it out now
  // instead of leaving it for later.
  void Settle() {
    QApplication::processEvents();
    bar->FlushRefresh();
  }

  std::unique_ptr<VelToolBar> bar;
  std::vector<int> palettes;
  // The cell the stubbed palette reports as chosen; -1 stands for a palette closed without a
  // choice.
  int paletteAnswer = -1;
};

TEST_F(ToolboxBarTest, OneButtonPerItemWithDropDownsForVariants) {
  ASSERT_EQ(bar->ItemButtonCount(), 9);
  struct Row {
    int item;
    int32_t tool;
    bool dropDown;
  };
  // Item, the tool its button shows at first, and whether it has variants. Items count from 1 and
  // follow bar order, not tool order: item 7 shows tool 17 and item 8 tool 12.
  const Row rows[] = {{1, 1, true},   {2, 4, false},  {3, 5, false},  {4, 6, true}, {5, 11, true},
                      {6, 13, false}, {7, 17, false}, {8, 12, false}, {9, 14, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    ToolboxButton* button = bar->ItemButton(row.item);
    EXPECT_EQ(button->DropDown(), row.dropDown);
    // Each tool has two neighbouring pictures, the plain one at an even index and the drop-down
    // one right after it. Tool 4 on a plain button shows 2 * 4 - 2 = 6; tool 6 on a drop-down
    // shows 2 * 6 - 1 = 11.
    EXPECT_EQ(ToolOnItem(row.item), row.tool);
    EXPECT_EQ(bar->ButtonImage(button->defaultAction()),
              row.dropDown ? 2 * row.tool - 1 : 2 * row.tool - 2);
    EXPECT_EQ(button->defaultAction()->toolTip(), QString::fromStdU16String(ToolName(row.tool)));
    EXPECT_EQ(button->size(), QSize(47, 47));
  }
  EXPECT_EQ(ActionOfItem(1)->toolTip(), QStringLiteral("移动箭头工具"));
  EXPECT_EQ(ActionOfItem(7)->toolTip(), QStringLiteral("标记工具"));
  EXPECT_TRUE(ActionOfItem(1)->isChecked());
  EXPECT_FALSE(ActionOfItem(2)->isChecked());
}

TEST_F(ToolboxBarTest, ToolCommandsPutTheVariantOnItsButtonAndCheckIt) {
  // The command goes straight to the machine, not through the bar, so the button can learn of the
  // new variant only by the refresh.
  OnToolCommand(TestMachine(), CommandOfTool(kToolRay));
  Settle();
  EXPECT_EQ(CurrentTool(TestMachine()), kToolRay);
  EXPECT_EQ(ToolOnItem(4), kToolRay);
  EXPECT_EQ(bar->ButtonImage(ActionOfItem(4)), 2 * kToolRay - 1);
  EXPECT_TRUE(ActionOfItem(4)->isChecked());
  EXPECT_FALSE(ActionOfItem(1)->isChecked());
  // Another tool elsewhere leaves the ray on its button, unchecked.
  OnToolCommand(TestMachine(), CommandOfTool(kToolText));
  Settle();
  EXPECT_EQ(ToolOnItem(4), kToolRay);
  EXPECT_FALSE(ActionOfItem(4)->isChecked());
  EXPECT_TRUE(ActionOfItem(6)->isChecked());
  // The states the commands report.
  EXPECT_TRUE(UpdateToolCommand(TestMachine(), CommandOfTool(kToolText)).checked);
  EXPECT_FALSE(UpdateToolCommand(TestMachine(), CommandOfTool(kToolRay)).checked);
  // Enabled and checked are separate answers: a tool that is not current can still be chosen.
  EXPECT_TRUE(UpdateToolCommand(TestMachine(), CommandOfTool(kToolRay)).enabled);
  SelectCustomToolMode(TestMachine(), nullptr);
  EXPECT_TRUE(UpdateToolCommand(TestMachine(), kCustomToolCommand).checked);
}

TEST_F(ToolboxBarTest, AClickOnAPlainButtonSelectsItsTool) {
  QTest::mouseClick(bar->ItemButton(3), Qt::LeftButton);
  Settle();
  EXPECT_EQ(CurrentTool(TestMachine()), kToolCompass);
  EXPECT_TRUE(ActionOfItem(3)->isChecked());
}

TEST_F(ToolboxBarTest, AShortPressOnAnotherGroupSelectsItsTool) {
  ToolboxButton* button = bar->ItemButton(4);
  QTest::mousePress(button, Qt::LeftButton);
  // Item 4 is not the current group, so the press only starts the hold. The release comes before
  // the hold time is up and has to both cancel the palette and select the tool on the button.
  EXPECT_TRUE(button->HoldPending());
  QTest::mouseRelease(button, Qt::LeftButton);
  Settle();
  EXPECT_TRUE(palettes.empty());
  EXPECT_EQ(CurrentTool(TestMachine()), kToolSegment);
  EXPECT_FALSE(button->isDown());
}

TEST_F(ToolboxBarTest, HoldingOpensThePaletteAfter400Ms) {
  ToolboxButton* button = bar->ItemButton(5);
  // Counts palette cells from 0, where cell 0 is the tool already on the button, so 2 is the
  // second variant.
  paletteAnswer = 2;  // the polygon-and-edges tool
  QTest::mousePress(button, Qt::LeftButton);
  // Half the hold time must not open the palette. The second wait brings the total to one and a
  // half times kHoldMs, leaving a margin for a slow timer.
  QTest::qWait(VelToolBar::kHoldMs / 2);
  EXPECT_TRUE(palettes.empty());
  QTest::qWait(VelToolBar::kHoldMs);
  ASSERT_EQ(palettes, std::vector<int>{5});
  Settle();
  EXPECT_EQ(CurrentTool(TestMachine()), kToolPolygonAndEdges);
  // The chosen variant stays on the button.
  EXPECT_EQ(ToolOnItem(5), kToolPolygonAndEdges);
  EXPECT_EQ(bar->ButtonImage(ActionOfItem(5)), 2 * kToolPolygonAndEdges - 1);
  // No release is ever sent in this test, so the button has to come up by itself once the palette
  // has answered.
  EXPECT_FALSE(button->isDown());
}

TEST_F(ToolboxBarTest, HoldingTheCurrentGroupOpensThePaletteAtOnce) {
  ToolboxButton* button = bar->ItemButton(1);  // the arrows are current
  paletteAnswer = -1;                          // cancelled
  QTest::mousePress(button, Qt::LeftButton);
  // Checked with no wait after the press: the palette has to run inside the press event, not from
  // the hold timer.
  EXPECT_EQ(palettes, std::vector<int>{1});
  QTest::mouseRelease(button, Qt::LeftButton);
  Settle();
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
  EXPECT_FALSE(button->isDown());
}

TEST_F(ToolboxBarTest, LeavingTheButtonStopsTheHold) {
  ToolboxButton* button = bar->ItemButton(4);
  QTest::mousePress(button, Qt::LeftButton);
  // Built by hand so that the move carries the left button as still held, at a point outside the
  // button. That is what makes it a drag off the button and not a plain hover.
  QMouseEvent away(QEvent::MouseMove, QPointF(-20, -20), button->mapToGlobal(QPointF(-20, -20)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(button, &away);
  EXPECT_FALSE(button->HoldPending());
  EXPECT_FALSE(button->isDown());
  QTest::qWait(VelToolBar::kHoldMs + 50);
  EXPECT_TRUE(palettes.empty());
  // The release also falls outside, so it must not count as a click: the arrow stays current
  // although item 4 was pressed.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-20, -20),
                      button->mapToGlobal(QPointF(-20, -20)), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(button, &release);
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
}

TEST_F(ToolboxBarTest, ThePaletteListsTheCurrentToolThenEachVariant) {
  SelectToolboxTool(TestMachine(), 4, 3, false);
  ToolPalette palette(bar.get(), 4, QPoint(0, 0), 0);
  EXPECT_EQ(palette.CellCount(), 4);
  const int cell = bar->ButtonSize().width();
  // Cells start 2 + 3 = 5 pixels in from the palette's edge. With 47-pixel cells the middle of
  // cell 0 is at 5 + 23 = 28, and that of cell 3 at 5 + 141 + 23 = 169; the corner at 0 lies in
  // the margin and hits no cell.
  EXPECT_EQ(palette.CellAt(QPoint(2 + 3 + cell / 2, 2 + 3 + cell / 2)), 0);
  EXPECT_EQ(palette.CellAt(QPoint(2 + 3 + 3 * cell + cell / 2, 10)), 3);
  EXPECT_EQ(palette.CellAt(QPoint(0, 0)), -1);
  // The last argument sets the direction: 0 above gave a row, 2 gives a column, hence taller than
  // wide.
  ToolPalette down(bar.get(), 1, QPoint(0, 0), 2);
  EXPECT_GT(down.height(), down.width());
}

TEST_F(ToolboxBarTest, ReplacingTheToolboxLaysTheButtonsOutAgain) {
  auto tree = std::make_unique<ToolboxTree>();
  tree->entries = {{0, 2, 0, 0}, {2, 2, 0, 0}, {1, 4, 0, 0}, {1, 12, 0, 0}};
  ASSERT_EQ(InstallToolbox(TestMachine(), &tree, nullptr), kToolboxOk);
  Settle();
  ASSERT_EQ(bar->ItemButtonCount(), 2);
  EXPECT_EQ(ToolOnItem(1), kToolPoint);
  // The arrow was current before the replacement. The new first button must come up checked, so
  // the current tool has moved to one the new toolbox holds.
  EXPECT_TRUE(ActionOfItem(1)->isChecked());
}

TEST_F(ToolboxBarTest, HighContrastShowsTheSingleColourFormOnlyOnTheToolbox) {
  EXPECT_FALSE(bar->ShowsHighContrastForm());
  // Kept to prove at the end that leaving high contrast brings back the very same picture.
  const QPixmap normal = bar->Picture(0);
  QPalette contrast;
  contrast.setColor(QPalette::Window, Qt::black);
  contrast.setColor(QPalette::WindowText, Qt::white);
  bar->setPalette(contrast);
  EXPECT_TRUE(bar->ShowsHighContrastForm());
  const QImage picture = bar->Picture(0).toImage();
  ASSERT_FALSE(picture.isNull());
  bool onlyWhite = true;
  // Guards against an empty pass: a fully transparent picture would leave onlyWhite true.
  // Half-covered edge pixels still count as white, since pixelColor returns the colour with the
  // alpha divided out.
  bool anyInk = false;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.alpha() == 0) continue;
      anyInk = true;
      if (c.red() != 255 || c.green() != 255 || c.blue() != 255) onlyWhite = false;
    }
  }
  EXPECT_TRUE(anyInk);
  EXPECT_TRUE(onlyWhite);
  // No disabled series of its own: the icon has no disabled picture added.
  EXPECT_TRUE(ActionOfItem(1)->icon().availableSizes(QIcon::Disabled).isEmpty());
  SymbolBar symbols;
  symbols.setPalette(contrast);
  EXPECT_TRUE(symbols.HighContrast());
  // The symbol bar notices the contrast palette but keeps its ordinary pictures, so the two
  // queries must stay distinct.
  EXPECT_FALSE(symbols.ShowsHighContrastForm());
  bar->setPalette(QPalette());
  EXPECT_FALSE(bar->ShowsHighContrastForm());
  EXPECT_EQ(bar->Picture(0).toImage(), normal.toImage());
}

TEST_F(ToolboxBarTest, DrawToolButtonCentresThePicture) {
  QImage image(47, 47, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    bar->DrawToolButton(&painter, 0, kToolPoint, 0, false);
  }
  QImage expected(47, 47, QImage::Format_ARGB32);
  expected.fill(Qt::transparent);
  {
    QPainter painter(&expected);
    // A 40-pixel picture in a 47-pixel button leaves 7 pixels, and 7 / 2 rounds down to 3.
    painter.drawPixmap(3, 3, bar->Picture(2 * kToolPoint - 2));
  }
  // The picture's pixels land 3 pixels in on each side.
  const QImage picture = bar->Picture(2 * kToolPoint - 2).toImage();
  int same = 0;
  int inked = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Partly transparent pixels are skipped because they blend with whatever the button paints
      // beneath; opaque ones must match exactly wherever that background differs.
      if (picture.pixelColor(x, y).alpha() < 255) continue;
      ++inked;
      same += image.pixel(x + 3, y + 3) == expected.pixel(x + 3, y + 3) ? 1 : 0;
    }
  }
  EXPECT_GT(inked, 0);
  EXPECT_EQ(same, inked);
}

// A picture series that counts what it draws: picture n is a square in a
// colour of its own, its disabled form a grey one with a dark corner.
struct CountedSeries {
  // Indexed by picture, then 0 for the normal form and 1 for the disabled one. Being static, the
  // counts carry over between tests, so the fixture clears them.
  static inline int draws[3][2] = {};
  static QPixmap Draw(int n, bool disabled, qreal ratio) {
    // An index out of range yields a null picture and is not counted.
    if (n < 0 || n >= 3) return {};
    ++draws[n][disabled ? 1 : 0];
    QPixmap picture(static_cast<int>(40 * ratio), static_cast<int>(40 * ratio));
    // Set before painting, so the rectangles below are in logical units: at ratio 2 the pixmap is
    // 80 pixels wide, yet the square still runs from 4 to 36.
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(4, 4, 32, 32), disabled ? QColor(Qt::gray) : QColor(60 * n, 200, 90));
    if (disabled) painter.fillRect(QRect(4, 4, 8, 8), Qt::darkGray);
    return picture;
  }
  static bool Present(int n) { return n >= 0 && n < 3; }
  // Leaves a gap at picture 1 while its neighbours exist, so a check of just the first or last
  // picture would miss it.
  static bool MissingSecond(int n) { return n == 0 || n == 2; }
  static int Total() {
    int total = 0;
    for (const auto& picture : draws) total += picture[0] + picture[1];
    return total;
  }
};

class LazyPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the load, so any drawing done by LoadButtonImages itself shows up in Total.
    std::memset(CountedSeries::draws, 0, sizeof(CountedSeries::draws));
    // The 0 among the command ids takes no picture, so commands 11, 12 and 13 get pictures 0, 1
    // and 2.
    ASSERT_TRUE(bar.LoadButtonImages(QSize(40, 40), {&CountedSeries::Draw, &CountedSeries::Present},
                                     true, {11, 0, 12, 13}, 3, QSize(47, 47)));
  }
  // The icon a button of picture n had when its pictures were drawn at
  // once.
  static QIcon EagerIcon(int n, const QColor* highContrast) {
    QIcon icon;
    if (highContrast != nullptr) {
      QPixmap ink(CountedSeries::Draw(n, false, 1.0).size());
      ink.fill(Qt::transparent);
      QPainter painter(&ink);
      painter.drawPixmap(0, 0, CountedSeries::Draw(n, false, 1.0));
      // SourceIn keeps the alpha already drawn and replaces the colour, turning the picture into a
      // single-colour silhouette.
      painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      painter.fillRect(ink.rect(), *highContrast);
      painter.end();
      // No disabled pixmap is added here, so Qt derives the disabled look from the normal one, and
      // the lazy icon has to give the same result.
      icon.addPixmap(ink, QIcon::Normal);
    } else {
      icon.addPixmap(CountedSeries::Draw(n, false, 1.0), QIcon::Normal);
      icon.addPixmap(CountedSeries::Draw(n, true, 1.0), QIcon::Disabled);
    }
    return icon;
  }
  static void ExpectSameIcon(const QIcon& shown, const QIcon& eager) {
    for (const QIcon::Mode mode :
         {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
      for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " state " << state);
        // The picture's own size, a smaller one that forces scaling down, and a larger one, where
        // a pixmap icon stays at its own size instead of growing.
        for (const QSize size : {QSize(40, 40), QSize(24, 24), QSize(64, 64)}) {
          EXPECT_EQ(shown.pixmap(size, mode, state).toImage(),
                    eager.pixmap(size, mode, state).toImage())
              << size.width();
          EXPECT_EQ(shown.actualSize(size, mode, state), eager.actualSize(size, mode, state));
        }
        EXPECT_EQ(shown.availableSizes(mode, state), eager.availableSizes(mode, state));
      }
    }
  }

  ImageListToolBar bar;
};

TEST_F(LazyPicturesTest, NothingIsDrawnUntilAButtonShowsItsPicture) {
  EXPECT_EQ(CountedSeries::Total(), 0);
  const QIcon icon = bar.ActionOf(12)->icon();
  EXPECT_FALSE(icon.isNull());
  // Asking for the icon, and whether it is null, must not draw either; the first paint does.
  EXPECT_EQ(CountedSeries::Total(), 0);
  QImage shown(47, 47, QImage::Format_ARGB32);
  shown.fill(Qt::transparent);
  QPainter painter(&shown);
  icon.paint(&painter, QRect(3, 3, 40, 40), Qt::AlignCenter, QIcon::Disabled);
  painter.end();
  // Only the button's own picture, in its two forms.
  EXPECT_EQ(CountedSeries::draws[1][0], 1);
  EXPECT_EQ(CountedSeries::draws[1][1], 1);
  EXPECT_EQ(CountedSeries::Total(), 2);
  // The icon is painted at 3,3 without scaling, so this is picture pixel 6,6, inside the dark
  // corner from 4 to 12. Pixel 30,30 is 27,27 in the picture, in the plain grey part. Together
  // they show that the disabled form was painted.
  EXPECT_EQ(shown.pixelColor(3 + 6, 3 + 6), QColor(Qt::darkGray));
  EXPECT_EQ(shown.pixelColor(30, 30), QColor(Qt::gray));
}

TEST_F(LazyPicturesTest, ButtonIconsShowWhatTheEagerlyDrawnIconsShowed) {
  for (const auto& [id, n] : {std::pair{11u, 0}, std::pair{12u, 1}, std::pair{13u, 2}}) {
    SCOPED_TRACE(n);
    ExpectSameIcon(bar.ActionOf(id)->icon(), EagerIcon(n, nullptr));
  }
  QPalette contrast;
  contrast.setColor(QPalette::Window, Qt::black);
  contrast.setColor(QPalette::WindowText, Qt::white);
  bar.setPalette(contrast);
  ASSERT_TRUE(bar.ShowsHighContrastForm());
  const QColor white(Qt::white);
  for (const auto& [id, n] : {std::pair{11u, 0}, std::pair{13u, 2}}) {
    SCOPED_TRACE(n);
    // The action's icon is fetched anew, because the palette change has to reach the buttons'
    // icons and not just Picture.
    ExpectSameIcon(bar.ActionOf(id)->icon(), EagerIcon(n, &white));
    EXPECT_EQ(bar.Picture(n).toImage(), EagerIcon(n, &white).pixmap(40, 40).toImage());
  }
}

TEST_F(LazyPicturesTest, AMissingPictureFailsTheBarWithoutDrawingAny) {
  ImageListToolBar missing;
  EXPECT_FALSE(missing.LoadButtonImages(QSize(40, 40),
                                        {&CountedSeries::Draw, &CountedSeries::MissingSecond},
                                        false, {}, 3, QSize(47, 47)));
  // The gap has to be found through the presence function alone. The failed load then leaves no
  // picture at all, not even picture 0, which exists.
  EXPECT_EQ(CountedSeries::Total(), 0);
  EXPECT_TRUE(missing.Picture(0).isNull());
}

TEST(SymbolBarTest, ButtonsTitleAndThePressOfOtherSymbols) {
  SymbolBar bar;
  ASSERT_TRUE(bar.Valid());
  EXPECT_EQ(bar.windowTitle(), QStringLiteral("符号表示法"));
  int buttons = 0;
  int separators = 0;
  for (QAction* action : bar.actions()) (action->isSeparator() ? separators : buttons)++;
  EXPECT_EQ(buttons, 17);
  EXPECT_EQ(separators, 3);
  EXPECT_EQ(bar.ActionOf(32805)->toolTip(), QStringLiteral("根号"));
  EXPECT_EQ(bar.ButtonOf(32800)->size(), QSize(31, 30));
  EXPECT_EQ(bar.iconSize(), QSize(24, 24));
  bar.show();
  QSignalSpy spy(&bar, &SymbolBar::commandTriggered);
  QToolButton* other = bar.ButtonOf(SymbolBar::kOtherSymbolsCommand);
  ASSERT_NE(other, nullptr);
  QTest::mousePress(other, Qt::LeftButton);
  // The command goes out on the press, and the release must not send it a second time.
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toUInt(), SymbolBar::kOtherSymbolsCommand);
  QTest::mouseRelease(other, Qt::LeftButton);
  EXPECT_EQ(spy.count(), 1);
  // A greyed button sends nothing.
  bar.ActionOf(SymbolBar::kOtherSymbolsCommand)->setEnabled(false);
  QTest::mousePress(other, Qt::LeftButton);
  // The spy is never cleared, so a count still at 1 means the disabled button added nothing.
  EXPECT_EQ(spy.count(), 1);
}

}  // namespace
}  // namespace vel
