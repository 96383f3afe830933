// The Transform menu's Iterate item in the program as main wires it: on the
// triangle sample, a vertex and its image under the translation by a marked
// vector of two new points are iterated to depth 3 through the menu (the
// image picked in the sketch while the dialog is open), the images are
// drawn, Increase and Decrease Iterations deepen and thin them, and undo
// takes the iteration away. The dialog's 迭代 waits for a chosen image,
// its cells are framed with the current one in light red, and the window
// grows with the grid.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <cstring>

#include "command_records.h"
#include "commands/command_table.h"
#include "constructions/point.h"
#include "constructions/trace_samples.h"
#include "dialogs/base/control_id.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "values/iteration.h"

namespace vel {
namespace program_testing {
namespace {

using app_testing::kUndoRecord;

constexpr int32_t kIterateIncreaseRecord = 134;

class IterateMenu : public ProgramFixture {
 protected:
  // The dialog's button with the text.
  static QAbstractButton* IterateButtonOf(QWidget* window, const QString& text) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (button->text() == text && button->isVisible()) return button;
    }
    return nullptr;
  }
};

TEST_F(IterateMenu, IteratesATranslatedVertexAndDeepensAndUndoesIt) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  GObj* vertex = vertices[0];
  const double startX = AsPoint(vertex)->x;
  const double startY = AsPoint(vertex)->y;

  // A short vector, so that the images stay on screen: two points made
  // with the point tool, marked as a vector.
  ASSERT_TRUE(ChooseTool(kToolPoint));
  Click(ClientOf(500, 400));
  Click(ClientOf(540, 430));
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  const std::vector<GObj*> points = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(points.size(), 5u);
  GObj* tail = points[3];
  GObj* head = points[4];
  Click(QPoint(5, 5));
  Click(ClientOf(tail));
  Click(ClientOf(head), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"变换", "标记向量"}));

  // Translate ▸ by the marked vector, as the dialog offers once one is
  // marked.
  SelectOnly(vertex);
  OnModal([](QWidget* window) { ASSERT_TRUE(ClickControl(window, kControlIdOk)); });
  ASSERT_TRUE(Menu({"变换", "平移"}));
  ASSERT_EQ(PendingModalSteps(), 0u);
  const std::vector<GObj*> images =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::TranslateByVector));
  ASSERT_EQ(images.size(), 1u);
  GObj* image = images[0];
  ASSERT_NE(image->defined, 0);
  EXPECT_NEAR(AsPoint(image)->x, startX + 40, 0.01);
  EXPECT_NEAR(AsPoint(image)->y, startY + 30, 0.01);
  Click(QPoint(5, 5));
  Settle();
  const QImage before = ViewImage();

  // Iterate: the image picked in the sketch, then the dialog's Iterate.
  SelectOnly(vertex);
  OnModal([this, image](QWidget* window) {
    Click(ClientOf(image));
    QAbstractButton* iterate = IterateButtonOf(window, QStringLiteral("迭代"));
    ASSERT_NE(iterate, nullptr);
    iterate->click();
  });
  ASSERT_TRUE(Menu({"变换", "迭代"}));
  ASSERT_EQ(PendingModalSteps(), 0u);
  GObj* iterated = ObjectOf(ActiveSketch()->selectionHead);
  ASSERT_NE(iterated, nullptr);
  ASSERT_TRUE(IsIteratedImage(iterated));
  GObj* rule = ParentOf(iterated, 1);
  ASSERT_TRUE(IsIterationRule(rule));
  EXPECT_EQ(AsIterationRule(rule)->depth, 3);
  EXPECT_EQ(AsIteratedImage(iterated)->sampleCount, 3);
  EXPECT_NE(iterated->defined, 0);
  // The vertex is where it was.
  EXPECT_EQ(AsPoint(vertex)->x, startX);
  EXPECT_EQ(AsPoint(vertex)->y, startY);

  // The images exist where the translation takes the vertex, and are
  // drawn there.
  IteratedPointSample first{};
  std::memcpy(&first, AsIteratedImage(iterated)->samples, sizeof first);
  EXPECT_EQ(first.defined, 1);
  EXPECT_FALSE(iterated->screenRect.IsEmpty());
  Click(QPoint(5, 5));
  Settle();
  const QImage after = ViewImage();
  for (int32_t i = 0; i < 3; ++i) {
    IteratedPointSample sample{};
    std::memcpy(&sample, AsIteratedImage(iterated)->samples + i * sizeof sample, sizeof sample);
    EXPECT_NEAR(sample.x, startX + 40 * (i + 2), 0.5) << i;
    EXPECT_NEAR(sample.y, startY + 30 * (i + 2), 0.5) << i;
    const QPoint at = ClientOf(sample.x, sample.y);
    // A point's image is inked where the plain sketch was not.
    ASSERT_TRUE(after.rect().contains(at)) << i;
    bool changed = false;
    for (int dy = -2; dy <= 2 && !changed; ++dy) {
      for (int dx = -2; dx <= 2 && !changed; ++dx) {
        const QPoint p = at + QPoint(dx, dy);
        changed = before.pixel(p) != after.pixel(p);
      }
    }
    EXPECT_TRUE(changed) << "sample " << i << " at " << at.x() << "," << at.y();
  }

  // Increase Iterations, as the context menu sends it, on the image
  // clicked at its last point; the "-" and "+" keys step it down and up
  // again.
  Click(ClientOf(first.x + 80, first.y + 60));
  ASSERT_EQ(ObjectOf(ActiveSketch()->selectionHead), iterated);
  ASSERT_TRUE(Command(kIterateIncreaseRecord));
  EXPECT_EQ(AsIterationRule(rule)->depth, 4);
  EXPECT_EQ(AsIteratedImage(iterated)->sampleCount, 4);
  Type(QStringLiteral("-"));
  EXPECT_EQ(AsIterationRule(rule)->depth, 3);
  EXPECT_EQ(AsIteratedImage(iterated)->sampleCount, 3);
  Type(QStringLiteral("+"));
  EXPECT_EQ(AsIterationRule(rule)->depth, 4);

  // With the image of a point under one map selected, the item offers
  // the iteration's terminal point.
  ASSERT_TRUE(Menu({"变换", "终点"}));
  GObj* terminal = ObjectOf(ActiveSketch()->selectionHead);
  ASSERT_NE(terminal, nullptr);
  EXPECT_EQ(terminal->row, ToIndex(ConstraintRow::IterationTerminalPoint));
  EXPECT_EQ(ParentOf(terminal, 0), iterated);
  ASSERT_TRUE(Command(kUndoRecord));
  EXPECT_FALSE(GObj::IsLinked(terminal));

  // The depth changes are no steps of their own: the next undo takes the
  // iteration away.
  const ObjRef ruleRef = rule->self;
  ASSERT_TRUE(Command(kUndoRecord));
  GObj* gone = ObjectOf(ruleRef);
  EXPECT_TRUE(gone == nullptr || !GObj::IsLinked(gone));
  // The translated image stays: only the iteration went.
  ASSERT_EQ(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::TranslateByVector)).size(), 1u);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// In the dialog, "+" and the keypad's plus each add an iteration; pressed
// on and on they stop at the maximum depth, where 增加迭代 is greyed in the
// display menu, and the structure and display menus carry their titles.
TEST_F(IterateMenu, PlusKeysAddIterationsUntilTheMaximum) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  GObj* vertex = vertices[0];
  Click(QPoint(5, 5));
  Click(ClientOf(vertices[1]));
  Click(ClientOf(vertices[2]), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"变换", "标记向量"}));
  SelectOnly(vertex);
  OnModal([](QWidget* window) { ASSERT_TRUE(ClickControl(window, kControlIdOk)); });
  ASSERT_TRUE(Menu({"变换", "平移"}));
  const std::vector<GObj*> images =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::TranslateByVector));
  ASSERT_EQ(images.size(), 1u);
  GObj* image = images[0];
  auto menuOf = [](QWidget* window, const QString& text) -> QMenu* {
    for (QToolButton* b : window->findChildren<QToolButton*>()) {
      if (b->text() == text) return b->menu();
    }
    return nullptr;
  };
  auto item = [](QMenu* menu, const QString& start) -> QAction* {
    for (QAction* a : menu != nullptr ? menu->actions() : QList<QAction*>()) {
      if (a->text().startsWith(start)) return a;
    }
    return nullptr;
  };

  // Pressed past the maximum the preferences allow (lowered here, as the
  // preference would be): 增加迭代 is greyed, 减少迭代 is not.
  const int32_t limit = MaxIterationImages();
  SetMaxIterationImages(8);
  SelectOnly(vertex);
  bool upGreyed = false, downOn = false, titlesGreyed = false;
  OnModal([&](QWidget* window) {
    Click(ClientOf(image));
    for (int i = 0; i < 10; ++i) QTest::keyClick(window, Qt::Key_Plus, Qt::KeypadModifier);
    QMenu* display = menuOf(window, QStringLiteral("显示(&D)"));
    QMenu* structure = menuOf(window, QStringLiteral("结构(&S)"));
    ASSERT_NE(display, nullptr);
    ASSERT_NE(structure, nullptr);
    QAction* up = item(display, QStringLiteral("增加迭代"));
    QAction* down = item(display, QStringLiteral("减少迭代"));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    upGreyed = !up->isEnabled();
    downOn = down->isEnabled();
    QAction* mapsTitle = item(structure, QStringLiteral("-- 映射 --"));
    QAction* depthTitle = item(display, QStringLiteral("-- 迭代 --"));
    titlesGreyed = mapsTitle != nullptr && !mapsTitle->isEnabled() && depthTitle != nullptr &&
                   !depthTitle->isEnabled();
    ASSERT_TRUE(ClickControl(window, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"变换", "迭代"}));
  SetMaxIterationImages(limit);
  ASSERT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(upGreyed);
  EXPECT_TRUE(downOn);
  EXPECT_TRUE(titlesGreyed);

  // The keypad's plus and "+" typed: two more than the default 3.
  SelectOnly(vertex);
  OnModal([&](QWidget* window) {
    Click(ClientOf(image));
    QTest::keyClick(window, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClicks(window, QStringLiteral("+"));
    QAbstractButton* iterate = IterateButtonOf(window, QStringLiteral("迭代"));
    ASSERT_NE(iterate, nullptr);
    iterate->click();
  });
  ASSERT_TRUE(Menu({"变换", "迭代"}));
  ASSERT_EQ(PendingModalSteps(), 0u);
  GObj* iterated = ObjectOf(ActiveSketch()->selectionHead);
  ASSERT_NE(iterated, nullptr);
  ASSERT_TRUE(IsIteratedImage(iterated));
  EXPECT_EQ(AsIterationRule(ParentOf(iterated, 1))->depth, 5);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel

namespace vel {
namespace program_testing {
namespace {

constexpr uint16_t kIterateGrid = 1302;

// The pixels of the current cell's light red in the grid's picture.
std::vector<QPoint> CurrentCellPixels(QWidget* grid) {
  const QImage image = grid->grab().toImage();
  std::vector<QPoint> found;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (QColor(image.pixel(x, y)) == QColor(255, 208, 208)) found.emplace_back(x, y);
    }
  }
  return found;
}

// Before an image is chosen, 迭代 is greyed and Enter leaves the dialog
// open; the current cell is framed in light red and the pointer over it is
// the cell cursor. Once the image is picked, Enter iterates; added maps
// make the window grow so that the whole grid shows.
TEST_F(IterateMenu, IterateWaitsForTheImageAndTheWindowGrowsWithTheMaps) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  Click(QPoint(5, 5));
  Click(ClientOf(vertices[1]));
  Click(ClientOf(vertices[2]), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"变换", "标记向量"}));
  SelectOnly(vertices[0]);
  OnModal([](QWidget* window) { ASSERT_TRUE(ClickControl(window, kControlIdOk)); });
  ASSERT_TRUE(Menu({"变换", "平移"}));
  const std::vector<GObj*> images =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::TranslateByVector));
  ASSERT_EQ(images.size(), 1u);
  SelectOnly(vertices[0]);
  bool okGreyed = false, stayedOnEnter = false, cellCursor = false, plainElsewhere = false;
  bool okAfterPick = false, grew = false, gridShows = false;
  size_t currentPixels = 0;
  OnModal([&](QWidget* window) {
    Settle(30);
    auto* ok = qobject_cast<QAbstractButton*>(Control(window, kControlIdOk));
    QWidget* grid = Control(window, kIterateGrid);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(grid, nullptr);
    okGreyed = !ok->isEnabled();
    QTest::keyClick(window, Qt::Key_Return);
    Settle(30);
    stayedOnEnter = window->isVisible();
    const std::vector<QPoint> pink = CurrentCellPixels(grid);
    currentPixels = pink.size();
    auto hover = [grid](QPoint at) {
      QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(grid, &move);
    };
    if (!pink.empty()) {
      hover(pink[pink.size() / 2]);
      cellCursor = grid->cursor().shape() == Qt::CrossCursor;
    }
    hover(QPoint(1, 1));
    plainElsewhere = grid->cursor().shape() != Qt::CrossCursor;
    Click(ClientOf(images[0]));
    Settle(30);
    okAfterPick = ok->isEnabled();
    const int heightBefore = window->height();
    for (int i = 0; i < 3; ++i) QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    Settle(30);
    grew = window->height() > heightBefore;
    gridShows = grid->height() >= grid->minimumHeight() && grid->width() >= grid->minimumWidth() &&
                window->rect().contains(QRect(grid->mapTo(window, QPoint(0, 0)), grid->size()));
    QTest::keyClick(window, Qt::Key_Escape);
  });
  ASSERT_TRUE(Menu({"变换", "迭代"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(okGreyed);
  EXPECT_TRUE(stayedOnEnter);
  EXPECT_GT(currentPixels, 20u);
  EXPECT_TRUE(cellCursor);
  EXPECT_TRUE(plainElsewhere);
  EXPECT_TRUE(okAfterPick);
  EXPECT_TRUE(grew);
  EXPECT_TRUE(gridShows);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
