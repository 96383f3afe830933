// The push button with a drop-down menu: its popup (title, separators and
// item ids), the command of a button without items, the mnemonic key, and
// the 20 ms tick that runs idle work while it is open.
#include "dialogs/controls/menu_button.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWidget>

#include "dialogs/base/control_id.h"
#include "engine/services/modules.h"
#include "fakes/fake_dialog_shell.h"
#include "fakes/scoped_service.h"

namespace vel {
namespace {

int g_idlePasses = 0;

class MenuButtonTest : public ::testing::Test {
 protected:
  fakes::FakeDialogShell dialogShell;
  void SetUp() override {
    g_idlePasses = 0;
    dialogShell.idle = [] { ++g_idlePasses; };
    ProgramModules().Service<DialogShell>().Install(&dialogShell);
    button = new MenuButton(&parent);
    button->setText(QStringLiteral("颜色(&C)"));
    button->resize(120, 24);
    SetControlId(button, 1040);
    parent.show();
  }

  QWidget parent;
  MenuButton* button = nullptr;
};

TEST_F(MenuButtonTest, MenuHasTheGreyedTitleSeparatorsAndItemIds) {
  button->SetItems({QStringLiteral("红"), QStringLiteral("-"), QStringLiteral("蓝")});
  button->SetFirstItemId(500);
  std::unique_ptr<QMenu> menu(button->BuildMenu());
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 5);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("颜色(&C)"));
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->data().toInt(), 500);
  EXPECT_TRUE(actions[3]->isSeparator());
  // Separators count in the positions.
  EXPECT_EQ(actions[4]->data().toInt(), 502);
  // A long text is cut to 80 characters in the title.
  button->setText(QString(100, u'x'));
  std::unique_ptr<QMenu> longMenu(button->BuildMenu());
  EXPECT_EQ(longMenu->actions()[0]->text().size(), 80);
}

TEST_F(MenuButtonTest, APressShowsTheMenuAndSendsTheChoice) {
  button->SetItems({QStringLiteral("a"), QStringLiteral("b")});
  button->SetFirstItemId(700);
  QPoint shownAt;
  bool tickerRan = false;
  button->runMenu = [&](QMenu* menu, QPoint at) {
    shownAt = at;
    tickerRan = button->TickerRunning();
    return menu->actions()[3]->data().toInt();
  };
  QSignalSpy spy(button, &MenuButton::commandSent);
  QTest::mousePress(button, Qt::LeftButton);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 701);
  EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(0, 0)));
  EXPECT_TRUE(tickerRan);
  EXPECT_FALSE(button->TickerRunning());
}

TEST_F(MenuButtonTest, WithoutItemsTheParentGetsTheControlIdPlus2000) {
  QSignalSpy spy(button, &MenuButton::commandSent);
  QTest::mousePress(button, Qt::LeftButton);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 3040);
}

TEST_F(MenuButtonTest, ReleasingTheMnemonicKeyOpensIt) {
  EXPECT_EQ(button->Mnemonic(), u'C');
  QSignalSpy spy(button, &MenuButton::commandSent);
  button->setFocus();
  QTest::keyPress(button, Qt::Key_C);
  EXPECT_EQ(spy.count(), 0);
  QTest::keyRelease(button, Qt::Key_C);
  EXPECT_EQ(spy.count(), 1);
  QTest::keyRelease(button, Qt::Key_D);
  EXPECT_EQ(spy.count(), 1);
  button->setText(QStringLiteral("plain"));
  EXPECT_EQ(button->Mnemonic(), 0);
}

TEST_F(MenuButtonTest, TheTickRunsIdleWorkAndSkipsAfterASlowOne) {
  button->SetItems({QStringLiteral("a")});
  button->runMenu = [](QMenu*, QPoint) {
    (void)QTest::qWaitFor([] { return g_idlePasses >= 1; }, 5000);
    return -1;
  };
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_GE(g_idlePasses, 1);
  EXPECT_FALSE(button->TickerRunning());
  // A pass that overruns the period lets the next tick go by: from the end
  // of the first of four 25 ms passes to the end of the last takes three
  // rounds of a skipped tick and a pass (about 135 ms), where a pass on
  // every tick would take about 75 ms.
  g_idlePasses = 0;
  dialogShell.idle = [] {
    ++g_idlePasses;
    QThread::msleep(MenuButton::kTickMs + 5);
  };
  qint64 elapsed = 0;
  button->runMenu = [&](QMenu*, QPoint) {
    QElapsedTimer clock;
    (void)QTest::qWaitFor([] { return g_idlePasses >= 1; }, 5000);
    clock.start();
    (void)QTest::qWaitFor([] { return g_idlePasses >= 4; }, 5000);
    elapsed = clock.elapsed();
    return -1;
  };
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_GE(g_idlePasses, 4);
  EXPECT_GE(elapsed, 105);
}

TEST_F(MenuButtonTest, TheArrowIsBlackOnlyWhenEnabled) {
  auto arrowPixel = [this] {
    QImage image(button->size(), QImage::Format_ARGB32);
    button->render(&image);
    return image.pixelColor(button->width() - 11, 9);
  };
  EXPECT_EQ(arrowPixel(), QColor(Qt::black));
  button->SetArrowEnabled(false);
  EXPECT_NE(arrowPixel(), QColor(Qt::black));
}

}  // namespace
}  // namespace vel
