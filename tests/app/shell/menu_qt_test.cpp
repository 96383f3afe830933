/*
 * Checks that a menu model built from the built-in menu block becomes working Qt menus, shortcuts
 * and key lookups. The fixture builds the model before each test, and tests that run commands pass
 * in a sink that records the ids it receives, so what ran and in which order is a plain vector
 * comparison. No window is shown: actions are triggered, signals emitted and key events sent
 * directly.
 */
#include "app/shell/menu_qt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <vector>

#include "commands/command_rows.h"
#include "engine/sketch/command_state.h"

namespace vel {
namespace {

class MenuQtTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(builder.BuildMenuBar(BuiltInMenuBlock()), kMenuBuilt); }
  // Command rows and command state live outside the fixture, so they are cleared here to keep one
  // test's rows from reaching the next.
  void TearDown() override {
    FreeCommandRows();
    ResetCommandStateForTesting();
  }

  QMenu* TopMenu(QMenuBar* bar, int index) { return bar->actions().at(index)->menu(); }

  // Searches depth first and returns the first match. An action that opens a submenu is searched
  // but never matched itself, and separators are skipped because their empty data would read as id
  // 0.
  QAction* ActionWithId(const QList<QAction*>& actions, uint32_t id) {
    for (QAction* action : actions) {
      if (QMenu* sub = action->menu()) {
        if (QAction* found = ActionWithId(sub->actions(), id)) return found;
      } else if (!action->isSeparator() && action->data().toUInt() == id) {
        return action;
      }
    }
    return nullptr;
  }

  // Must stay declared before the builder, which is constructed with its address.
  MenuModel model;
  MenuBuilder builder{&model};
  std::vector<uint32_t> ran;
  CommandSink sink = [this](uint32_t id) { ran.push_back(id); };
};

TEST_F(MenuQtTest, BarMirrorsTheModel) {
  QMenuBar bar;
  PopulateMenuBar(&bar, model, builder.MenuBar(), sink);
  ASSERT_EQ(bar.actions().size(), 10);
  EXPECT_EQ(bar.actions().at(0)->text(), QStringLiteral("文件(&F)"));
  EXPECT_EQ(bar.actions().at(7)->text(), QStringLiteral("绘图(&G)"));
  QMenu* file = TopMenu(&bar, 0);
  ASSERT_EQ(file->actions().size(), 17);  // 12 commands and 5 separators
  EXPECT_TRUE(file->actions().at(2)->isSeparator());
  QAction* save = ActionWithId(bar.actions(), 36868);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text(), QStringLiteral("保存(&S)\tCtrl+S"));
  // Display > Colour: 16 swatches and two commands.
  QMenu* color = TopMenu(&bar, 2)->actions().at(2)->menu();
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->actions().size(), 18);
  EXPECT_EQ(color->actions().at(0)->data().toUInt(), 32859u);

  // Command items stay greyed until their row's first state arrives.
  QAction* toolbox = ActionWithId(bar.actions(), 36923);
  ASSERT_NE(toolbox, nullptr);
  EXPECT_FALSE(toolbox->isEnabled());
  EXPECT_FALSE(save->isEnabled());
  // QAction::trigger does nothing on a disabled action, so both items are enabled by hand before
  // they can reach the sink.
  toolbox->setEnabled(true);
  save->setEnabled(true);
  toolbox->trigger();
  save->trigger();
  EXPECT_EQ(ran, (std::vector<uint32_t>{36923, 36868}));
}

TEST_F(MenuQtTest, ShiftShowsTheAlternateTexts) {
  QMenuBar bar;
  PopulateMenuBar(&bar, model, builder.MenuBar(), sink);
  QAction* undo = ActionWithId(bar.actions(), 36876);
  QAction* paste = ActionWithId(bar.actions(), 36880);
  // Only the label changes with Shift: the key text after the tab stays Ctrl+Z, and an item
  // without an alternate, such as paste, keeps its text.
  ApplyShiftForms(&bar, true);
  EXPECT_EQ(undo->text(), QStringLiteral("撤消所有(&U)\tCtrl+Z"));
  EXPECT_EQ(paste->text(), QStringLiteral("粘贴(&P)\tCtrl+V"));
  ApplyShiftForms(&bar, false);
  EXPECT_EQ(undo->text(), QStringLiteral("撤消(&U)\tCtrl+Z"));
}

TEST_F(MenuQtTest, AcceleratorsBecomeKeySequences) {
  struct Case {
    Accelerator accel;
    QKeySequence expected;
  };
  const Case cases[] = {
      {{u'Z', kAccelCtrl | kAccelShift, 1}, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
      {{kAccelKeyDelete, kAccelCtrl, 1}, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
      {{kAccelKeyUp, kAccelAlt, 1}, QKeySequence(Qt::ALT | Qt::Key_Up)},
      {{u'S', kAccelCtrl, 1}, QKeySequence(Qt::CTRL | Qt::Key_S)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AcceleratorKeySequence(c.accel), c.expected) << c.expected.toString().toStdString();
  }
}

TEST_F(MenuQtTest, KeysOutsideTheTableUseTheLookups) {
  // A result of 0 means no command. The modifiers must match exactly: E gives 36916 with
  // Ctrl+Shift, but nothing with Ctrl alone or Ctrl+Alt.
  EXPECT_EQ(CommandForKey(builder, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier), 36916u);
  EXPECT_EQ(CommandForKey(builder, Qt::Key_E, Qt::ControlModifier), 0u);
  EXPECT_EQ(CommandForKey(builder, Qt::Key_Question, Qt::AltModifier | Qt::ShiftModifier), 36895u);
  EXPECT_EQ(CommandForKey(builder, Qt::Key_Equal, Qt::AltModifier), 36971u);
  EXPECT_EQ(CommandForKey(builder, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier), 0u);
}

TEST_F(MenuQtTest, ShortcutsAndKeyFilterRunCommands) {
  QMainWindow window;
  MenuShortcuts shortcuts(&window, &builder, sink);
  shortcuts.Rebuild();
  ASSERT_EQ(shortcuts.Shortcuts().size(), builder.AcceleratorTable().size());
  // Emitting the signal runs the connected handler without an active window. The shortcut must
  // deliver 36876, the id of the undo item.
  for (QShortcut* shortcut : shortcuts.Shortcuts()) {
    if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z))
      emit shortcut->activated();
  }
  QKeyEvent erase(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::sendEvent(&window, &erase);
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier);
  QApplication::sendEvent(&window, &plain);
  EXPECT_EQ(ran, (std::vector<uint32_t>{36876, 36916}));
  // A rebuild replaces the shortcuts instead of adding to them.
  shortcuts.Rebuild();
  // Counted with no event processing in between, so the old shortcuts must have left the window's
  // children by the time Rebuild returns.
  EXPECT_EQ(window.findChildren<QShortcut*>().size(),
            static_cast<qsizetype>(builder.AcceleratorTable().size()));
}

}  // namespace
}  // namespace vel
