// Help ▸ 关于维创绘图 as a user runs it, and the program's own message box
// once start-up is complete.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "dialogs/messages/error_dialog.h"
#include "app/shell/splash_window.h"
#include "app/startup/startup.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class AboutScenario : public ProgramFixture {
 protected:
  void TearDown() override {
    CloseSplash();
    SetShowSplashFlag(false);
    SetStartupComplete(false);
    ProgramFixture::TearDown();
  }
};

// The About item is enabled and shows the About window; a click on the
// sketch closes it and still selects the point clicked.
TEST_F(AboutScenario, AboutShowsTheScrollingPagesAndAClickElsewhereGoesOn) {
  SetShowSplashFlag(true);
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* point = nullptr;
  for (GObj* o : Objects(ActiveSketch())) {
    if (ClassOf(o) == ObjectClass::Point) {
      point = o;
      break;
    }
  }
  ASSERT_NE(point, nullptr);
  ASSERT_TRUE(Menu({"帮助", "关于维创绘图"}));
  QPointer<SplashWindow> splash = CurrentSplash();
  ASSERT_FALSE(splash.isNull());
  EXPECT_EQ(splash->Mode(), SplashMode::kAbout);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_TRUE(splash->Pages().Shown());
  // A second About while it is shown does nothing.
  ASSERT_TRUE(Menu({"帮助", "关于维创绘图"}));
  EXPECT_EQ(CurrentSplash(), splash.data());

  Click(QPoint(5, 5));
  Settle();
  EXPECT_TRUE(splash.isNull()) << "a click anywhere closes it";
  Click(ClientOf(point));
  EXPECT_TRUE(IsSelected(point)) << "clicks after it reach the sketch";
}

// Started embedded (no splash flag), About shows nothing.
TEST_F(AboutScenario, WithoutTheSplashFlagAboutShowsNothing) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  ASSERT_TRUE(Menu({"帮助", "关于维创绘图"}));
  EXPECT_EQ(CurrentSplash(), nullptr);
}

// Once started up, the engine's messages come in the program's own box;
// message 454 has button mode 0: Cancel alone, in OK's place.
TEST_F(AboutScenario, APrintOfAnEmptySketchSaysSoInTheProgramsOwnBox) {
  SetStartupComplete(true);
  ASSERT_NE(NewSketch(), nullptr);
  QString text;
  bool cancelAlone = false;
  OnModal([&](QWidget* window) {
    auto* box = qobject_cast<ErrorDialog*>(window);
    ASSERT_NE(box, nullptr) << window->metaObject()->className();
    text = box->TextLabel()->text();
    cancelAlone = !box->Button(kErrorOk)->isVisible() && box->Button(kErrorCancel)->isVisible();
    box->Button(kErrorCancel)->click();
  });
  ASSERT_TRUE(Menu({"文件", "打印"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_FALSE(text.isEmpty());
  EXPECT_TRUE(cancelAlone);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
