// The standard status hint: entry n of StringList::PointerHint reaches the status
// bar from the idle timer, once per change of n.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QStatusBar>
#include <string>

#include "app/shell/status_hint.h"
#include "app/shell/ui_services.h"
#include "engine/base/string_list.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "fakes/string_catalog_fake.h"

namespace vel {
namespace {

class StatusHintRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.SetMainWindow(&window);
    InstallStatusBarSink(ProgramModules());
    ClearStatusProvider(true);
    while (TimerListHead() != nullptr) StopTimer(TimerListHead());
    catalog.Set(StringList::PointerHint, 3, u"点击以选择");
    catalog.Set(StringList::PointerHint, 4, std::u16string(300, u'长'));
  }
  void TearDown() override {
    FreeStatusHint();
    ClearStatusHintProvider();
    services.SetMainWindow(nullptr);
  }
  QString Shown() { return window.statusBar()->currentMessage(); }

  fakes::StringCatalogFake catalog;
  UiServices services;
  QMainWindow window;
};

TEST_F(StatusHintRequest, EntryOfListSixteenShowsFromTheIdleTimer) {
  RequestStatusHint(3);
  EXPECT_TRUE(StatusTextPending());
  RunDueTimers();
  EXPECT_EQ(Shown(), QString::fromUtf8("点击以选择"));
  // The same hint again counts as a request but asks for no new text.
  const uint32_t changes = StatusProviderChangeCount();
  const size_t lookups = catalog.lookups.size();
  RequestStatusHint(3);
  EXPECT_EQ(StatusProviderChangeCount(), changes + 1);
  EXPECT_FALSE(StatusTextPending());
  EXPECT_EQ(catalog.lookups.size(), lookups);
  // Another entry is cut to 255 characters.
  RequestStatusHint(4);
  services.FlushPendingStatusText();
  EXPECT_EQ(Shown().size(), 255);
}

}  // namespace
}  // namespace vel
