// Long-operation feedback: the timing on a fake clock with a recording
// feedback, then the Qt cursor, status message and progress window.
#include "app/shell/long_operation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <string>
#include <vector>

#include "dialogs/messages/delay_dialog.h"
#include "app/shell/long_operation_qt.h"
#include "app/shell/status_hint.h"
#include "app/wiring/app_command_host.h"
#include "commands/command_rows.h"
#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "fakes/fake_clock.h"

namespace vel {
namespace {

// Time stands still unless a test advances it, so the thresholds can be hit to the millisecond.
int64_t g_nowMs = 0;
int64_t ReadFakeClock() {
  return g_nowMs;
}

std::vector<std::u16string> g_statusShown;
void RecordStatus(const std::u16string& text) {
  g_statusShown.push_back(text);
}

class FakeClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset for each test, because Advance changes a global that outlives the fixture.
    g_nowMs = 100000;
    fakes::UseClock(2, 0, &ReadFakeClock);
    ClearStatusHintProvider();
    g_statusShown.clear();
    ProgramModules().Hooks<StatusTextSinkHook>().Install({&RecordStatus});
  }
  void TearDown() override { ClearStatusHintProvider(); }
  static void Advance(int64_t ms) { g_nowMs += ms; }
};

// Records what the user would see, in order.
class RecordingFeedback : public LongOperationFeedback {
 public:
  // Logs every call, even one that sets the same cursor again, so the log shows how often the
  // polls renew it.
  void SetCursor(bool wait) override {
    log.push_back(wait ? "wait" : "arrow");
    cursor = wait ? 2 : 1;
  }
  void RestoreCursor() override {
    log.push_back("restore");
    cursor = 0;
  }
  // Not logged, unlike the removal; tests read status and statusShown instead, and the expected
  // logs have no entry for it.
  void ShowStatusMessage(const std::u16string* message) override {
    status = *message;
    statusShown = true;
  }
  void RemoveStatusMessage() override {
    log.push_back("status off");
    statusShown = false;
  }
  // Returning true reports that the window was created.
  bool CreateProgressWindow(const std::u16string& t, int32_t r, bool c) override {
    log.push_back("window");
    window = true;
    title = t;
    range = r;
    cancellable = c;
    return true;
  }
  // Only the last position is kept, so a test sees where the bar ended and not each step.
  void UpdateProgressWindow(int32_t p) override { position = p; }
  void DestroyProgressWindow() override {
    log.push_back("window off");
    window = false;
  }

  std::vector<std::string> log;
  int cursor = 0;  // 0 none, 1 arrow, 2 wait
  bool statusShown = false;
  std::u16string status;
  bool window = false;
  std::u16string title;
  // No test passes -7 as a range, nor -1 as a position below, so an untouched field can be told
  // from one set to 0.
  int32_t range = -7;
  bool cancellable = false;
  int32_t position = -1;
};

class LongOperationTiming : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    ProgramModules().Service<LongOperationFeedback>().Install(&feedback);
  }
  RecordingFeedback feedback;
};

// The time of the single poll and what it should leave on screen.
struct ElapsedCase {
  int64_t ms;
  bool waitCursor;
  bool status;
  bool window;
};

// One operation polled once after the given time; the thresholds are
// inclusive.
TEST_F(LongOperationTiming, FirstPollAfterElapsedTime) {
  // At 499 ms nothing shows, at 500 the wait cursor and the status message appear, and at 1000 the
  // window. From 1000 on the first poll goes straight to the window, so the wait cursor and the
  // status are expected to be off again.
  const ElapsedCase cases[] = {
      {0, false, false, false},    {499, false, false, false}, {500, true, true, false},
      {700, true, true, false},    {999, true, true, false},   {1000, false, false, true},
      {60000, false, false, true},
  };
  for (const ElapsedCase& c : cases) {
    SCOPED_TRACE(c.ms);
    // Assigns a fresh record to the same object, so the pointer installed as the service stays
    // good.
    feedback = RecordingFeedback();
    LongOperation* op = nullptr;
    BeginLongOperation(kLongOperationSaving, 10, 1, &op);
    Advance(c.ms);
    // True tells the caller to carry on; false asks it to stop.
    EXPECT_TRUE(PollLongOperation(op, 3));
    EXPECT_EQ(LongOperationWaitCursor(), c.waitCursor);
    EXPECT_EQ(feedback.cursor == 2, c.waitCursor);
    EXPECT_EQ(feedback.statusShown, c.status);
    EXPECT_EQ(feedback.window, c.window);
    EndLongOperation(op);
    // End has to leave a clean screen for every row, including those where nothing or only a part
    // was shown.
    EXPECT_FALSE(LongOperationWaitCursor());
    EXPECT_FALSE(feedback.window);
    EXPECT_FALSE(feedback.statusShown);
    EXPECT_EQ(feedback.cursor, 0);
  }
}

// Twelve polls 100 ms apart give nine log entries: none up to 400 ms, five waits from 500 to 900,
// the arrow and the window at 1000, and two waits at 1100 and 1200.
TEST_F(LongOperationTiming, PhasesFollowOneAnotherUnderRegularPolls) {
  LongOperation* op = nullptr;
  BeginLongOperation(kLongOperationOpening, 64, 1, &op);
  for (int step = 1; step <= 12; ++step) {
    Advance(100);
    PollLongOperation(op, step);
  }
  // Wait cursor from 500 ms, the window at 1000 ms (arrow first), then the
  // wait cursor again with the bar following the position.
  const std::vector<std::string> expected = {"wait",  "wait",   "wait", "wait", "wait",
                                             "arrow", "window", "wait", "wait"};
  EXPECT_EQ(feedback.log, expected);
  EXPECT_EQ(feedback.position, 12);
  EXPECT_EQ(feedback.title, u"正在打开…");
  EXPECT_EQ(feedback.status, u"正在打开…");
  EXPECT_EQ(feedback.range, 64);
  EndLongOperation(op);
  // End takes things down in a fixed order: the status message, the window, then the cursor.
  const std::vector<std::string> tail(feedback.log.end() - 3, feedback.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"status off", "window off", "restore"}));
}

// Without any feedback shown End must not touch the cursor either, hence the wholly empty log.
TEST_F(LongOperationTiming, EndWithinHalfASecondShowsNothing) {
  LongOperation* op = nullptr;
  BeginLongOperation(kLongOperationCopying, 0, 0, &op);
  Advance(499);
  PollLongOperation(op, 1);
  EndLongOperation(op);
  EXPECT_TRUE(feedback.log.empty());
  EXPECT_FALSE(feedback.statusShown);
}

// A first poll past one second opens the window straight away; the status
// message was never shown, so End leaves the status bar alone.
TEST_F(LongOperationTiming, LateFirstPollSkipsTheStatusMessage) {
  LongOperation* op = nullptr;
  BeginLongOperation(kLongOperationDownloading, 0, 1, &op);
  Advance(2500);
  PollLongOperation(op, 0);
  EXPECT_TRUE(feedback.window);
  // Despite its name the field does not cover the window: it is still 0 here while the window is
  // up.
  EXPECT_EQ(op->feedbackShown, 0);
  EndLongOperation(op);
  EXPECT_EQ(feedback.log, (std::vector<std::string>{"arrow", "window", "window off", "restore"}));
}

// A cancel is remembered rather than consumed, so every further poll returns false and work in
// several layers can unwind. The next outermost Begin clears it.
TEST_F(LongOperationTiming, CancelTurnsTheNextPollFalseUntilANewOperation) {
  LongOperation* op = nullptr;
  BeginLongOperation(kLongOperationDeriving, 0, 1, &op);
  Advance(1200);
  EXPECT_TRUE(PollLongOperation(op, 0));
  CancelLongOperation();
  EXPECT_FALSE(PollLongOperation(op, 0));
  EXPECT_FALSE(PollLongOperation(op, 0));
  EndLongOperation(op);
  // A cancel of an earlier operation does not end the next one.
  BeginLongOperation(kLongOperationDeriving, 0, 1, &op);
  EXPECT_TRUE(PollLongOperation(op, 0));
  EndLongOperation(op);
}

// Times add up on the outer clock: 300 and 200 ms reach the wait cursor when the inner operation
// is only 200 ms old, and another 500 opens the window. Title and Cancel come from the outer
// operation too, although the inner one was begun as not cancellable.
TEST_F(LongOperationTiming, NestedOperationSharesTheOuterFeedback) {
  LongOperation* outer = nullptr;
  BeginLongOperation(kLongOperationOpening, 100, 1, &outer);
  Advance(300);
  LongOperation* inner = nullptr;
  BeginLongOperation(kLongOperationDeriving, 0, 0, &inner);
  EXPECT_TRUE(LongOperationBusy());
  // Only the inner one polls; the outer's clock still decides.
  Advance(200);
  PollLongOperation(inner, 5);
  EXPECT_EQ(feedback.cursor, 2);
  EXPECT_EQ(feedback.status, u"正在打开…");
  Advance(500);
  PollLongOperation(inner, 5);
  EXPECT_TRUE(feedback.window);
  EXPECT_EQ(feedback.title, u"正在打开…");
  EXPECT_TRUE(feedback.cancellable);
  CancelLongOperation();
  EXPECT_FALSE(PollLongOperation(inner, 6));
  // The inner end takes nothing down, and the cancel stays for the outer.
  EndLongOperation(inner);
  EXPECT_TRUE(feedback.window);
  EXPECT_EQ(feedback.cursor, 2);
  EXPECT_TRUE(LongOperationBusy());
  // The outer caller learns of the cancel only here, after the inner operation has ended.
  EXPECT_FALSE(PollLongOperation(outer, 50));
  EndLongOperation(outer);
  EXPECT_FALSE(feedback.window);
  EXPECT_EQ(feedback.cursor, 0);
  EXPECT_FALSE(LongOperationBusy());
}

// Only a Begin with no other operation open resets the cancel. If a nested one did so, the user's
// click would be lost as soon as the work entered its next part.
TEST_F(LongOperationTiming, InnerBegunAfterACancelDoesNotClearIt) {
  LongOperation* outer = nullptr;
  BeginLongOperation(kLongOperationOpening, 0, 1, &outer);
  CancelLongOperation();
  LongOperation* inner = nullptr;
  BeginLongOperation(kLongOperationDeriving, 0, 1, &inner);
  EXPECT_FALSE(PollLongOperation(inner, 0));
  EndLongOperation(inner);
  EndLongOperation(outer);
}

// Should the outer end first, the inner one shows nothing on its own.
TEST_F(LongOperationTiming, InnerOutlivingTheOuterStaysQuiet) {
  LongOperation* outer = nullptr;
  LongOperation* inner = nullptr;
  BeginLongOperation(kLongOperationOpening, 0, 1, &outer);
  BeginLongOperation(kLongOperationCopying, 0, 1, &inner);
  // Ending the outer operation does not end the inner. The shell stays busy until both are closed,
  // and the 5000 ms that follow open no window.
  EndLongOperation(outer);
  Advance(5000);
  EXPECT_TRUE(PollLongOperation(inner, 0));
  EXPECT_FALSE(feedback.window);
  EXPECT_TRUE(LongOperationBusy());
  EndLongOperation(inner);
  EXPECT_FALSE(LongOperationBusy());
}

// The index picks the text. The unknown index 99 gives an empty title, and the operation still
// runs and opens its window.
TEST_F(LongOperationTiming, MessagesComeFromTheOperationTexts) {
  const std::pair<int32_t, std::u16string> cases[] = {
      {kLongOperationDeriving, u"正在求导…"},
      {kLongOperationSaving, u"正在保存…"},
      {kLongOperationContactingServer, u"联系服务器..."},
      {99, u""},
  };
  for (const auto& [index, text] : cases) {
    LongOperation* op = nullptr;
    BeginLongOperation(index, 0, 1, &op);
    Advance(1000);
    PollLongOperation(op, 0);
    EXPECT_EQ(feedback.title, text) << index;
    EndLongOperation(op);
  }
}

TEST_F(LongOperationTiming, NullRecordIsHarmless) {
  EXPECT_TRUE(PollLongOperation(nullptr, 0));
  EndLongOperation(nullptr);
  // With nowhere to store the record there would be nothing to pass to End, so no operation is
  // begun and the shell does not stay busy.
  BeginLongOperation(kLongOperationSaving, 0, 1, nullptr);
  EXPECT_FALSE(LongOperationBusy());
}

// Commands wait while an operation pumps messages, nested ones included;
// the few that always run (record 29) still do.
TEST_F(LongOperationTiming, CommandsWaitForTheOperationToEnd) {
  // The host answers whether a command may run, and it is through it that an open operation holds
  // commands back.
  InstallAppCommandHost(ProgramModules());
  constexpr int32_t kOrdinaryRecord = 22;
  constexpr int32_t kAlwaysRunsRecord = 29;
  EXPECT_TRUE(CanRunCommand(nullptr, kOrdinaryRecord));
  LongOperation* outer = nullptr;
  LongOperation* inner = nullptr;
  BeginLongOperation(kLongOperationOpening, 0, 1, &outer);
  BeginLongOperation(kLongOperationDeriving, 0, 1, &inner);
  EXPECT_FALSE(CanRunCommand(nullptr, kOrdinaryRecord));
  EXPECT_TRUE(CanRunCommand(nullptr, kAlwaysRunsRecord));
  // Ending the outer one first shows that any open operation blocks commands, not just the
  // outermost.
  EndLongOperation(outer);
  EXPECT_FALSE(CanRunCommand(nullptr, kOrdinaryRecord));
  EndLongOperation(inner);
  EXPECT_TRUE(CanRunCommand(nullptr, kOrdinaryRecord));
}

// The Qt side: a main window, the override cursor, the status bar text and
// the progress window.
class LongOperationWindow : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    main.resize(400, 300);
    main.show();
    // The feedback needs its main window before the first operation, since that is the window it
    // disables and whose cursor it changes.
    feedback.SetMainWindow(&main);
    ProgramModules().Service<LongOperationFeedback>().Install(&feedback);
  }
  static Qt::CursorShape Cursor() {
    const QCursor* cursor = QApplication::overrideCursor();
    // BitmapCursor stands for no override at all, so a comparison with a real shape fails instead
    // of reading through a null pointer.
    return cursor != nullptr ? cursor->shape() : Qt::BitmapCursor;  // none
  }
  // Polls once, at position 0, after the whole wait, so 1000 ms or more goes straight to the
  // window. The caller must end the operation returned.
  LongOperation* StartAndWait(int32_t message, int32_t range, int32_t cancellable, int64_t ms) {
    LongOperation* op = nullptr;
    BeginLongOperation(message, range, cancellable, &op);
    Advance(ms);
    PollLongOperation(op, 0);
    return op;
  }

  QMainWindow main;
  QtLongOperationFeedback feedback;
};

TEST_F(LongOperationWindow, WaitCursorAtHalfASecondNotBefore) {
  LongOperation* op = nullptr;
  BeginLongOperation(kLongOperationSaving, 0, 1, &op);
  Advance(499);
  PollLongOperation(op, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(g_statusShown.empty());
  // One more millisecond brings the total to exactly 500, the first moment at which feedback is
  // due.
  Advance(1);
  PollLongOperation(op, 0);
  EXPECT_EQ(Cursor(), Qt::WaitCursor);
  ASSERT_FALSE(g_statusShown.empty());
  EXPECT_EQ(g_statusShown.back(), u"正在保存…");
  EXPECT_EQ(feedback.Window(), nullptr);
  EndLongOperation(op);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The status text that remains (none here) is shown again.
  EXPECT_EQ(g_statusShown.back(), u"");
}

TEST_F(LongOperationWindow, ShortOperationLeavesStatusTextUntouched) {
  // Comparing the change count proves that the status was never touched, which an equal text
  // before and after would not.
  const uint32_t changes = StatusProviderChangeCount();
  LongOperation* op = StartAndWait(kLongOperationOpening, 0, 1, 300);
  EndLongOperation(op);
  EXPECT_EQ(StatusProviderChangeCount(), changes);
  EXPECT_TRUE(g_statusShown.empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LongOperationWindow, ProgressWindowAtOneSecondDisablesTheMainWindow) {
  LongOperation* op = StartAndWait(kLongOperationOpening, 200, 1, 999);
  EXPECT_EQ(feedback.Window(), nullptr);
  Advance(1);
  PollLongOperation(op, 0);
  DelayDialog* window = feedback.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("正在打开…"));
  EXPECT_FALSE(main.isEnabled());
  // Disabling a widget does not disable child windows in Qt, so the progress window can still take
  // the click on Cancel.
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(window->ProgressBar()->maximum(), 200);
  EXPECT_TRUE(window->CancelButton()->isVisible());
  // This is the main window's own cursor, kept apart from the application-wide override that
  // Cursor() reads.
  EXPECT_EQ(main.cursor().shape(), Qt::WaitCursor);

  PollLongOperation(op, 120);
  EXPECT_EQ(window->ProgressBar()->value(), 120);
  // While the progress window is up, the wait cursor of a poll appears as the busy shape.
  EXPECT_EQ(Cursor(), Qt::BusyCursor);
  PollLongOperation(op, 250);  // past the range: held at the end
  EXPECT_EQ(window->ProgressBar()->value(), 200);

  EndLongOperation(op);
  EXPECT_EQ(feedback.Window(), nullptr);
  EXPECT_TRUE(main.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The window had no cursor of its own before, so it goes back to the default arrow.
  EXPECT_EQ(main.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(LongOperationWindow, CancelButtonStopsTheWorkAndEndTakesTheWindowDown) {
  LongOperation* op = StartAndWait(kLongOperationDownloading, 0, 1, 1500);
  // The guarded pointer turns null when the window is destroyed, which lets the test see that End
  // deletes it at once and does not merely hide it.
  QPointer<DelayDialog> window = feedback.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(PollLongOperation(op, 0));
  window->CancelButton()->click();
  // The window stays until the work ends itself.
  EXPECT_FALSE(PollLongOperation(op, 0));
  EXPECT_TRUE(window->isVisible());
  EndLongOperation(op);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(main.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Both ways of dismissing the window count as a cancel request only. The window must outlast them,
// because the work goes on until its next poll returns false.
TEST_F(LongOperationWindow, EscapeAndCloseCancelButLeaveTheWindowUp) {
  LongOperation* op = StartAndWait(kLongOperationCopying, 10, 1, 1000);
  DelayDialog* window = feedback.Window();
  ASSERT_NE(window, nullptr);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent directly to the window, so the test does not depend on which window has the keyboard
  // focus.
  QApplication::sendEvent(window, &escape);
  EXPECT_FALSE(PollLongOperation(op, 0));
  EXPECT_EQ(feedback.Window(), window);
  EndLongOperation(op);

  // The first cancel has to be gone, so the close is tried on a new operation.
  op = StartAndWait(kLongOperationCopying, 10, 1, 1000);
  window = feedback.Window();
  ASSERT_NE(window, nullptr);
  // The close is refused, which the visibility check below confirms.
  window->close();
  EXPECT_FALSE(PollLongOperation(op, 0));
  EXPECT_TRUE(window->isVisible());
  EndLongOperation(op);
}

// Hiding the button is not enough: Escape and close must be ignored as well, or work that cannot
// stop halfway would be told to. The poll therefore still returns true.
TEST_F(LongOperationWindow, NonCancellableWindowHasNoCancelAndNoSystemMenu) {
  LongOperation* op = StartAndWait(kLongOperationPreparingTool, 10, 0, 1000);
  DelayDialog* window = feedback.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->CancelButton()->isVisible());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
  // Kept as a number, because End destroys this window before the second one is measured.
  const int height = window->height();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(window, &escape);
  window->close();
  EXPECT_TRUE(PollLongOperation(op, 0));
  EXPECT_TRUE(window->isVisible());
  EndLongOperation(op);

  // The same window with Cancel is taller by the button's row.
  op = StartAndWait(kLongOperationPreparingTool, 10, 1, 1000);
  ASSERT_NE(feedback.Window(), nullptr);
  EXPECT_GT(feedback.Window()->height(), height);
  EndLongOperation(op);
}

// A range of 0 means the length of the work is unknown, so there is no bar to fill and Cancel is
// the only control to place.
TEST_F(LongOperationWindow, WithoutRangeTheBarHidesAndCancelSitsInTheMiddle) {
  LongOperation* op = StartAndWait(kLongOperationContactingServer, 0, 1, 1000);
  DelayDialog* window = feedback.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->ProgressBar()->isVisible());
  const QPushButton* cancel = window->CancelButton();
  ASSERT_TRUE(cancel->isVisible());
  const int centre = cancel->geometry().center().x();
  // One pixel of tolerance allows for rounding when the widths differ in parity.
  EXPECT_NEAR(centre, window->rect().center().x(), 1);
  EndLongOperation(op);
}

// A modal window open when the work starts owns the progress window and is
// the one disabled; the main window is left as it was.
TEST_F(LongOperationWindow, ActiveModalWindowBecomesTheOwner) {
  QDialog modal(&main);
  modal.setModal(true);
  modal.show();
  // The rest depends on the dialog really being the active modal window when the operation opens
  // its own.
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  LongOperation* op = StartAndWait(kLongOperationSaving, 0, 1, 1000);
  ASSERT_NE(feedback.Window(), nullptr);
  EXPECT_EQ(feedback.Window()->parentWidget(), &modal);
  EXPECT_FALSE(modal.isEnabled());
  EXPECT_TRUE(feedback.Window()->isEnabled());
  EndLongOperation(op);
  EXPECT_TRUE(modal.isEnabled());
  modal.hide();
}

// The cursor set beforehand must come back, not the default arrow, so the feedback has to remember
// whether the window had one.
TEST_F(LongOperationWindow, MainWindowKeepsItsOwnCursor) {
  main.setCursor(Qt::CrossCursor);
  LongOperation* op = StartAndWait(kLongOperationSaving, 0, 1, 1000);
  EXPECT_EQ(main.cursor().shape(), Qt::WaitCursor);
  EndLongOperation(op);
  EXPECT_EQ(main.cursor().shape(), Qt::CrossCursor);
}

}  // namespace
}  // namespace vel
