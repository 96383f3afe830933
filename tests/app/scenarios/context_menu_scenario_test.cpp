// The sketch's context menu in the program as main wires it: a right press
// on the paper and on a segment, the commands offered, the item the
// pointer rests on, and a command chosen there running as the menu bar's.
#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include "constructions/tick_mark.h"
#include "engine/base/constraint_row.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class ContextMenuScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath(QStringLiteral("labelled_triangle.vel"))), nullptr);
  }
  void RightClick(QPoint at) {
    QWidget* viewport = ActiveView()->viewport();
    QTest::mouseMove(viewport, at);
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
    Settle();
  }
  // The menu's items as shown (mnemonics and shortcuts left out), "-" for
  // separators.
  static QStringList Items(QMenu* menu) {
    QStringList out;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) {
        out << QStringLiteral("-");
        continue;
      }
      QString text = action->text().section(u'\t', 0, 0);
      text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
      out << text;
    }
    return out;
  }
  GObj* Vertex(const QString& label) {
    for (GObj* obj : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free))) {
      if (LabelOf(obj) == label) return obj;
    }
    return nullptr;
  }
  GObj* SegmentBetween(GObj* a, GObj* b) {
    for (GObj* obj : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment))) {
      GObj* p = ParentAt(*ActiveSketch(), obj, 0);
      GObj* q = ParentAt(*ActiveSketch(), obj, 1);
      if ((p == a && q == b) || (p == b && q == a)) return obj;
    }
    return nullptr;
  }
};

TEST_F(ContextMenuScenario, OnThePaperOnlyThePapersCommands) {
  QStringList items;
  OnPopupMenu([&items](QMenu* menu) {
    items = Items(menu);
    menu->close();
  });
  RightClick(QPoint(20, 20));
  EXPECT_EQ(PendingPopupSteps(), 0u);
  EXPECT_TRUE(items.contains(QStringLiteral("全选"))) << items.join(u'|').toStdString();
  // Nothing of the selection's: no properties, no measurements.
  EXPECT_FALSE(items.contains(QStringLiteral("属性…"))) << items.join(u'|').toStdString();
  EXPECT_FALSE(items.contains(QStringLiteral("长度")));
  EXPECT_EQ(ActiveSketch()->selectionHead, 0);
}

TEST_F(ContextMenuScenario, OnASegmentItsCommandsWithThePointerOnProperties) {
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* ab = SegmentBetween(a, Vertex(QStringLiteral("B")));
  ASSERT_TRUE(a != nullptr && ab != nullptr);
  const uint32_t steps = ActiveSketch()->undoPushCount;
  QStringList items;
  QString active;
  OnPopupMenu([&](QMenu* menu) {
    items = Items(menu);
    // The pointer rests on Properties once the menu shows.
    Settle(50);
    active = menu->activeAction() != nullptr ? menu->activeAction()->text() : QString();
    bool clicked = false;
    for (QAction* action : menu->actions()) {
      if (action->text().startsWith(QStringLiteral("隐藏"))) {
        const QRect where = menu->actionGeometry(action);
        QTest::mouseMove(menu, where.center());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, where.center());
        clicked = true;
        break;
      }
    }
    EXPECT_TRUE(clicked) << items.join(u'|').toStdString();
  });
  // A quarter along AB: its middle holds the midpoint D.
  RightClick((MiddleOf(ab) + ClientOf(a)) / 2);
  EXPECT_EQ(PendingPopupSteps(), 0u);
  EXPECT_TRUE(active.startsWith(QStringLiteral("属性(&O)"))) << active.toStdString();
  // Grouped by their menus: the Edit menu's Properties before the Display
  // menu's line widths, a separator between them.
  const qsizetype properties = items.indexOf(QStringLiteral("属性…"));
  const qsizetype thick = items.indexOf(QStringLiteral("粗线"));
  ASSERT_GE(properties, 0) << items.join(u'|').toStdString();
  ASSERT_GT(thick, properties) << items.join(u'|').toStdString();
  EXPECT_TRUE(items.mid(properties, thick - properties).contains(QStringLiteral("-")));
  EXPECT_TRUE(items.contains(QStringLiteral("长度"))) << items.join(u'|').toStdString();
  // Hidden, as one undo step the Edit menu names.
  EXPECT_NE(ab->hidden, kShown);
  EXPECT_EQ(ActiveSketch()->undoPushCount, steps + 1);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ab->hidden, kShown);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A right press on one of several selected points keeps them all: the
// menu's command hides all three in one step. On an unselected point the
// selection is that point alone.
TEST_F(ContextMenuScenario, OnASelectedPointTheMenuActsOnTheWholeSelection) {
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* b = Vertex(QStringLiteral("B"));
  GObj* c = Vertex(QStringLiteral("C"));
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  Click(QPoint(5, 5));
  Click(ClientOf(a));
  Click(ClientOf(b), Qt::ShiftModifier);
  ASSERT_TRUE(IsSelected(a) && IsSelected(b) && !IsSelected(c));
  bool selectedInMenu = false;
  OnPopupMenu([&](QMenu* menu) {
    selectedInMenu = IsSelected(a) && IsSelected(b);
    menu->close();
  });
  RightClick(ClientOf(c));
  EXPECT_TRUE(IsSelected(c) && !IsSelected(a) && !IsSelected(b));
  EXPECT_FALSE(selectedInMenu);

  Click(ClientOf(a), Qt::ShiftModifier);
  Click(ClientOf(b), Qt::ShiftModifier);
  ASSERT_TRUE(IsSelected(a) && IsSelected(b) && IsSelected(c));
  const uint32_t steps = ActiveSketch()->undoPushCount;
  OnPopupMenu([&](QMenu* menu) {
    selectedInMenu = IsSelected(a) && IsSelected(b) && IsSelected(c);
    EXPECT_TRUE(ClickMenuItem(menu, QStringLiteral("隐藏点")))
        << Items(menu).join(u'|').toStdString();
  });
  RightClick(ClientOf(b));
  EXPECT_EQ(PendingPopupSteps(), 0u);
  EXPECT_TRUE(selectedInMenu);
  EXPECT_NE(a->hidden, kShown);
  EXPECT_NE(b->hidden, kShown);
  EXPECT_NE(c->hidden, kShown);
  EXPECT_EQ(ActiveSketch()->undoPushCount, steps + 1);
}

// A tick mark offers the marker shapes that only this menu has, its own
// checked and under the pointer.
TEST_F(ContextMenuScenario, OnATickMarkTheMarkerStylesWithItsOwnChecked) {
  GObj* ab = SegmentBetween(Vertex(QStringLiteral("A")), Vertex(QStringLiteral("B")));
  ASSERT_NE(ab, nullptr);
  const QPoint onAb = (MiddleOf(ab) + ClientOf(Vertex(QStringLiteral("B")))) / 2;
  GObj* mark = TickMark::CreateOnPath(*ActiveSketch(), ab, ActiveView()->ToSketch(onAb), 0);
  ASSERT_NE(mark, nullptr);
  Settle();
  QStringList items;
  QString checked;
  QString active;
  OnPopupMenu([&](QMenu* menu) {
    items = Items(menu);
    Settle(50);
    for (QAction* action : menu->actions()) {
      if (action->isChecked()) checked += action->text() + u'|';
    }
    active = menu->activeAction() != nullptr ? menu->activeAction()->text() : QString();
    menu->close();
  });
  RightClick(ActiveView()->ToClient(
      ScreenPoint{static_cast<int16_t>((mark->screenRect.left + mark->screenRect.right) / 2),
                  static_cast<int16_t>((mark->screenRect.top + mark->screenRect.bottom) / 2)}));
  EXPECT_EQ(PendingPopupSteps(), 0u);
  // The four shapes; the arrow's directions only for a mark that is not a
  // plain line.
  for (const char16_t* style : {u"线型", u"箭型", u"空心", u"实心"}) {
    EXPECT_TRUE(items.contains(QString::fromUtf16(style))) << items.join(u'|').toStdString();
  }
  EXPECT_FALSE(checked.isEmpty()) << items.join(u'|').toStdString();
  EXPECT_TRUE(checked.contains(active)) << active.toStdString() << " / " << checked.toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
