#include "app/shell/ui_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <string>

#include "app/shell/idle_work.h"
#include "app/shell/status_hint.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"

namespace vel::testing {
namespace {

struct ButtonCase {
  uint32_t flags;
  QMessageBox::StandardButtons buttons;
};

// The engine's flag bits: bit 0 OK, bit 1 Cancel, bits 2 and 3 Yes/No.
TEST(UiServicesButtons, FlagBitsChooseTheButtonSet) {
  using B = QMessageBox;
  const ButtonCase cases[] = {
      {0x0, B::Ok},
      {0x1, B::Ok},
      {0x3, B::Ok | B::Cancel},
      {0x2, B::Ok},  // Cancel alone is no button set
      {0x4, B::Ok},  // half of Yes/No
      {0x8, B::Ok},
      {0xC, B::Yes | B::No},
      {0xE, B::Yes | B::No | B::Cancel},
      {0xD, B::Ok},  // bit 0 wins over the Yes/No bits
      {0xF, B::Ok | B::Cancel},
      {0x10C, B::Yes | B::No},  // higher bits do not matter
  };
  for (const ButtonCase& c : cases) {
    EXPECT_EQ(MessageBoxButtons(c.flags), c.buttons) << "flags " << c.flags;
  }
}

TEST(UiServicesButtons, OnlyOkAndYesAgree) {
  EXPECT_TRUE(IsAgreement(QMessageBox::Ok));
  EXPECT_TRUE(IsAgreement(QMessageBox::Yes));
  EXPECT_FALSE(IsAgreement(QMessageBox::No));
  EXPECT_FALSE(IsAgreement(QMessageBox::Cancel));
  EXPECT_FALSE(IsAgreement(QMessageBox::NoButton));
}

TEST(UiServicesCodePage, RowOfTheCodePageElseWestern) {
  EXPECT_EQ(CharsetIndexOfCodePage(65001), 9);
  EXPECT_EQ(CharsetIndexOfCodePage(1252), 3);
  EXPECT_EQ(CharsetIndexOfCodePage(1251), 5);
  EXPECT_EQ(CharsetIndexOfCodePage(10006), 4);  // the first of two rows
  EXPECT_EQ(CharsetIndexOfCodePage(0), 3);
  EXPECT_EQ(CharsetIndexOfCodePage(12345), 3);
}

// Clicks the given button of the message box that opens next and records
// whether the shell was busy while it was open.
struct BoxCloser {
  explicit BoxCloser(QMessageBox::StandardButton b) : button(b) {}
  QMessageBox::StandardButton button;
  bool sawBox = false;
  bool busyWhileOpen = false;
  QMessageBox::StandardButtons offered;
  QString caption;
  QWidget* owner = nullptr;

  void Arm() {
    QTimer::singleShot(0, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      sawBox = true;
      busyWhileOpen = ShellBusy();
      offered = box->standardButtons();
      caption = box->windowTitle();
      owner = box->parentWidget();
      box->button(button)->click();
    });
  }
};

class UiServicesBox : public ::testing::Test {
 protected:
  void SetUp() override { ResetIdleWorkForTesting(); }
  void TearDown() override { ResetIdleWorkForTesting(); }
  UiServices services;
};

TEST_F(UiServicesBox, YesNoBoxAnswersAndHoldsTheBusyFlag) {
  BoxCloser closer(QMessageBox::Yes);
  closer.Arm();
  EXPECT_TRUE(services.ShowMessageBox(0xC, u"继续吗？", 0, u"提示"));
  ASSERT_TRUE(closer.sawBox);
  EXPECT_EQ(closer.offered, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(closer.caption, QStringLiteral("提示"));
  EXPECT_TRUE(closer.busyWhileOpen);
  EXPECT_FALSE(ShellBusy());  // restored when the box closed
}

TEST_F(UiServicesBox, CancelDisagreesAndKeepBusyLeavesTheFlag) {
  BoxCloser closer(QMessageBox::Cancel);
  closer.Arm();
  EXPECT_FALSE(services.ShowMessageBox(0x3, u"text", 1, u"title"));
  ASSERT_TRUE(closer.sawBox);
  EXPECT_FALSE(closer.busyWhileOpen);
}

TEST_F(UiServicesBox, NestedBoxRestoresTheOuterBusyState) {
  SetShellBusy(true);
  BoxCloser closer(QMessageBox::Ok);
  closer.Arm();
  services.ShowMessageBox(0x1, u"text", 0, nullptr);
  EXPECT_TRUE(ShellBusy());
  EXPECT_EQ(closer.caption, QStringLiteral("维创绘图"));
}

TEST_F(UiServicesBox, ErrorBoxReenablesTheMainWindow) {
  QMainWindow window;
  services.SetMainWindow(&window);
  window.setEnabled(false);
  BoxCloser closer(QMessageBox::Ok);
  closer.Arm();
  EXPECT_EQ(services.ShowErrorBox(0, u"出错了", u"错误", 7, 0), 1);
  EXPECT_TRUE(closer.sawBox);
  EXPECT_TRUE(closer.busyWhileOpen);
  EXPECT_TRUE(window.isEnabled());
  services.SetMainWindow(nullptr);
}

// The boxes over the main window: an alert takes its caption from the
// message strings and leaves the busy flag alone.
class UiServicesMainWindowBox : public UiServicesBox {
 protected:
  void SetUp() override {
    UiServicesBox::SetUp();
    InstallUiServices(ProgramModules(), &window);
  }
  void TearDown() override {
    // The services are the process's: they must not keep a window that goes.
    InstalledUiServices().SetMainWindow(nullptr);
    UiServicesBox::TearDown();
  }
  QMainWindow window;
};

TEST_F(UiServicesMainWindowBox, AlertCaptionComesFromTheMessageStrings) {
  BoxCloser closer(QMessageBox::Ok);
  closer.Arm();
  EXPECT_TRUE(ShowAlert(66, u"无法打开。", 0x1));
  ASSERT_TRUE(closer.sawBox);
  EXPECT_EQ(closer.caption, QStringLiteral("链接失败"));
  EXPECT_EQ(closer.owner, &window);
  EXPECT_FALSE(closer.busyWhileOpen);
}

TEST_F(UiServicesMainWindowBox, MessagesOnTheMainWindowKeepTheirButtons) {
  BoxCloser closer(QMessageBox::No);
  closer.Arm();
  EXPECT_FALSE(ShowMessageOnMainWindow(0, u"问题", u"继续吗？", 0xE));
  ASSERT_TRUE(closer.sawBox);
  EXPECT_EQ(closer.offered, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(closer.caption, QStringLiteral("问题"));
  EXPECT_EQ(closer.owner, &window);
  EXPECT_TRUE(closer.busyWhileOpen);
  EXPECT_FALSE(ShellBusy());
}

// Status hints: a provider's text reaches the status bar now or, unhurried,
// from the idle timer; a flush shows a pending one at once.
class UiServicesStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    services.SetMainWindow(&window);
    InstallStatusBarSink(ProgramModules());
    ClearStatusProvider(true);
    while (TimerListHead() != nullptr) StopTimer(TimerListHead());
  }
  void TearDown() override {
    FreeStatusHint();
    ClearStatusHintProvider();
    services.SetMainWindow(nullptr);
  }
  static void Provide(void* data, std::u16string* text) {
    auto* self = static_cast<UiServicesStatus*>(data);
    ++self->provided;
    *text = self->source;
  }
  QString Shown() { return window.statusBar()->currentMessage(); }

  UiServices services;
  QMainWindow window;
  std::u16string source = u"点击以选择";
  int provided = 0;
};

TEST_F(UiServicesStatus, UnhurriedProviderShowsFromTheIdleTimer) {
  SetStatusProvider(&Provide, this, false);
  EXPECT_TRUE(StatusTextPending());
  EXPECT_TRUE(Shown().isEmpty());
  EXPECT_EQ(provided, 0);
  RunDueTimers();
  EXPECT_EQ(Shown(), QStringLiteral("点击以选择"));
  EXPECT_EQ(provided, 1);
  EXPECT_FALSE(StatusTextPending());
}

TEST_F(UiServicesStatus, FlushShowsThePendingTextAndStopsTheTimer) {
  SetStatusProvider(&Provide, this, false);
  services.FlushPendingStatusText();
  EXPECT_EQ(Shown(), QStringLiteral("点击以选择"));
  EXPECT_FALSE(StatusTextPending());
  EXPECT_EQ(TimerListHead(), nullptr);
  services.FlushPendingStatusText();  // nothing pending: nothing asked again
  EXPECT_EQ(provided, 1);
}

TEST_F(UiServicesStatus, SameProviderAgainCountsButDoesNotRefresh) {
  SetStatusProvider(&Provide, this, true);
  const uint32_t changes = StatusProviderChangeCount();
  source = u"changed";
  SetStatusProvider(&Provide, this, true);
  EXPECT_EQ(StatusProviderChangeCount(), changes + 1);
  EXPECT_EQ(provided, 1);
  EXPECT_EQ(Shown(), QStringLiteral("点击以选择"));
}

// A changed subject (a pick candidate, say) makes the same provider's
// text again, from the idle timer rather than at once; a second change
// before it runs does not start a second timer.
TEST_F(UiServicesStatus, ScheduledRefreshMakesTheTextAgainFromTheTimer) {
  SetStatusProvider(&Provide, this, true);
  ASSERT_EQ(provided, 1);
  source = u"点击以标记中心";
  services.ScheduleStatusText();
  services.ScheduleStatusText();
  EXPECT_TRUE(StatusTextPending());
  ASSERT_NE(TimerListHead(), nullptr);
  EXPECT_EQ(TimerListHead()->next, nullptr);
  EXPECT_EQ(TimerListHead()->priority, 5);
  EXPECT_EQ(Shown(), QStringLiteral("点击以选择"));
  RunDueTimers();
  EXPECT_EQ(Shown(), QStringLiteral("点击以标记中心"));
  EXPECT_EQ(provided, 2);
  EXPECT_FALSE(StatusTextPending());
}

TEST_F(UiServicesStatus, ClearingShowsTheEmptyText) {
  SetStatusProvider(&Provide, this, true);
  ClearStatusProvider(true);
  EXPECT_TRUE(Shown().isEmpty());
  std::u16string text = u"x";
  EXPECT_FALSE(GetStatusText(&text));  // already shown: no longer stale
  EXPECT_TRUE(text.empty());
}

// The user breaks off a long loop with a click or a key; the widget under
// the pointer sees neither the press nor its release.
class InputCounter : public QWidget {
 public:
  int events = 0;

 protected:
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        ++events;
        return true;
      default:
        return QWidget::event(e);
    }
  }
};

void PostClick(QWidget* w) {
  const QPointF p(5, 5);
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, p, w->mapToGlobal(p),
                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, p, w->mapToGlobal(p),
                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void PostKey(QWidget* w, int key, bool autoRepeat = false) {
  QCoreApplication::postEvent(
      w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat));
  QCoreApplication::postEvent(
      w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat));
}

TEST(UiServicesInterrupt, ClickIsTakenWithItsRelease) {
  UiServices services;
  InputCounter widget;
  PostClick(&widget);
  EXPECT_TRUE(services.UserInterrupted(kInterruptClick));
  QCoreApplication::processEvents();
  EXPECT_EQ(widget.events, 0);
  EXPECT_FALSE(services.UserInterrupted(kInterruptClick));
}

TEST(UiServicesInterrupt, KindsSelectWhatInterrupts) {
  UiServices services;
  InputCounter widget;
  PostClick(&widget);
  EXPECT_FALSE(services.UserInterrupted(kInterruptKey));  // a click is not a key
  EXPECT_EQ(widget.events, 2);
  PostKey(&widget, Qt::Key_A, true);
  EXPECT_FALSE(services.UserInterrupted(kInterruptKey));  // auto-repeat does not count
  PostKey(&widget, Qt::Key_A);
  EXPECT_FALSE(services.UserInterrupted(kInterruptEscape));  // only Escape
  widget.events = 0;
  PostKey(&widget, Qt::Key_Escape);
  EXPECT_TRUE(services.UserInterrupted(kInterruptEscape));
  QCoreApplication::processEvents();
  EXPECT_EQ(widget.events, 0);
}

}  // namespace
}  // namespace vel::testing
