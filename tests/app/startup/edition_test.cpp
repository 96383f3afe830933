#include "app/startup/edition.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <cstdlib>
#include <string>

#include "app/shell/menu_qt.h"
#include "commands/command_rows.h"
#include "commands/menu_block.h"
#include "commands/menu_builder.h"
#include "commands/menu_model.h"

namespace vel {
namespace {

// The menus of one edition as main builds them, shown in a Qt menu bar.
struct EditionMenus {
  MenuModel model;
  MenuBuilder builder{&model};
  QMenuBar bar;

  explicit EditionMenus(bool controlEdition) {
    LoadEditionFrameworkMenu(&builder, controlEdition);
    EXPECT_EQ(builder.BuildMenuBar(BuiltInMenuBlock()), kMenuBuilt);
    PopulateMenuBar(&bar, model, builder.MenuBar(), {});
  }
  ~EditionMenus() { FreeCommandRows(); }

  // Titles and ids of every item, depth first; the Help popup and what it
  // holds are left out when skipHelp is set.
  std::string Dump(MenuHandle menu, bool skipHelp) const {
    std::string out;
    for (int32_t i = 0; i < model.ItemCount(menu); ++i) {
      const MenuItem* item = model.Item(menu, i);
      if (skipHelp && item->text == kHelpMenuTitle) continue;
      out += std::to_string(item->id) + " " + QString::fromStdU16String(item->text).toStdString() +
             "\n";
      if (item->kind == MenuItemKind::kPopup) out += Dump(item->submenu, skipHelp);
    }
    return out;
  }

  bool HasItemWithId(const QList<QAction*>& actions, uint32_t id) const {
    for (QAction* action : actions) {
      if (action->data().toUInt() == id && action->menu() == nullptr) return true;
      if (action->menu() != nullptr && HasItemWithId(action->menu()->actions(), id)) return true;
    }
    return false;
  }

  bool HasTopLevel(const QString& title) const {
    for (QAction* action : bar.actions()) {
      if (action->text() == title) return true;
    }
    return false;
  }
};

TEST(EditionTest, OnlyTheControlEditionLacksHelpAndAbout) {
  const QString help = QString::fromStdU16String(kHelpMenuTitle);
  std::string fullWithoutHelp;
  {
    EditionMenus full(false);
    EXPECT_TRUE(full.HasTopLevel(help));
    EXPECT_TRUE(full.HasItemWithId(full.bar.actions(), kAboutCommandId));
    EXPECT_TRUE(full.HasItemWithId(full.bar.actions(), 36868));  // File > Save
    fullWithoutHelp = full.Dump(full.builder.MenuBar(), true);
  }
  EditionMenus control(true);
  EXPECT_FALSE(control.HasTopLevel(help));
  EXPECT_FALSE(control.HasItemWithId(control.bar.actions(), kAboutCommandId));
  // Everything else, ids included (the companions send them), is the same.
  EXPECT_EQ(control.Dump(control.builder.MenuBar(), false), fullWithoutHelp);
  EXPECT_TRUE(control.HasItemWithId(control.bar.actions(), 36868));
  EXPECT_TRUE(control.HasItemWithId(control.bar.actions(), 36923));  // Show/Hide Toolbox
}

TEST(EditionTest, EditionsKeepSeparatePreferenceFiles) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  std::string restore = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  std::u16string full = EditionPreferenceFilePath(false);
  std::u16string control = EditionPreferenceFilePath(true);
  if (saved) {
    setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_EQ(control, u"/cfg/velora/VelControl.dat");
  EXPECT_NE(full, control);
  EXPECT_EQ(full.substr(0, full.rfind(u'/')), u"/cfg/velora");  // same folder, other file
}

TEST(EditionTest, TheTestBuildIsTheFullEdition) {
  // Only the vel5cr5 target carries the control-edition definition.
  EXPECT_FALSE(IsControlEdition());
}

}  // namespace
}  // namespace vel
