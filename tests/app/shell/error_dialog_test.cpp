/*
 * Checks the error box in three stages: the pure layout function, the translation of engine
 * message flags into button flags, and the live dialog. The layout tests pass sizes and flags to
 * LayOutErrorDialog and compare the rectangles with a baseline, so they need no window. The run
 * tests start a modal loop that blocks, so each queues its key press or click beforehand and then
 * reads the returned flag. The last test goes through the shell service instead, with start-up
 * marked complete for its duration.
 */
#include "dialogs/messages/error_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <vector>

#include "app/shell/ui_services.h"
#include "app/startup/startup.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "fakes/fake_dialog_shell.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

// The slots follow the order OK, Cancel, Yes, No, Help, whatever place a button has on screen.
// Help has no flag, so callers pass 0 and reach slot 4 through the default branch.
QRect ErrorButton(const ErrorDialogGeometry& g, int32_t flag) {
  switch (flag) {
    case kErrorOk:
      return g.buttons[0];
    case kErrorCancel:
      return g.buttons[1];
    case kErrorYes:
      return g.buttons[2];
    case kErrorNo:
      return g.buttons[3];
    default:
      return g.buttons[4];
  }
}

// A text that fills the area exactly leaves the box as it is.
TEST(ErrorDialogLayout, ATextOfTheAreasSizeChangesNothing) {
  const QRect area = ErrorDialogTextArea();
  // 0xF with a help topic places all five buttons, and the final 0 sets no height limit.
  const ErrorDialogGeometry base = LayOutErrorDialog(area.size(), 0xF, 5, 0);
  // Only the height differs, by 30 pixels. The box takes its reduced size from a text that is also
  // narrower, so this one must leave the client size alone.
  const ErrorDialogGeometry same = LayOutErrorDialog(area.size() - QSize(0, 30), 0xF, 5, 0);
  EXPECT_EQ(same.client, base.client) << "a lower text that is as wide changes nothing";
  EXPECT_EQ(base.text, area);
}

// A short line narrows the box to the text and the buttons move with it:
// OK, Yes and No by the whole change, Cancel by half, Help not at all.
TEST(ErrorDialogLayout, AShortLineNarrowsTheBoxAndMovesTheButtons) {
  const QRect area = ErrorDialogTextArea();
  // The text is 60 pixels narrower than the area and 16 high, so the box should lose 60 in width
  // and change by dh in height.
  const QSize text(area.width() - 60, 16);
  const int dh = 16 - area.height();
  const struct {
    int32_t flags;
    int32_t help;
    int32_t button;
    // Expected sideways shift of the button; the downward shift is dh in each case.
    int dx;
  } cases[] = {{kErrorOk | kErrorCancel, 0, kErrorOk, -60},
               {kErrorOk | kErrorCancel, 0, kErrorCancel, -30},
               {kErrorYes | kErrorNo, 0, kErrorYes, -60},
               {kErrorYes | kErrorNo, 0, kErrorNo, -60},
               {kErrorOk, 7, 0, 0}};
  for (const auto& c : cases) {
    // The baseline uses the same flags and topic as the case, because a button's place depends on
    // which others are shown. Against a full set of buttons the shifts would mean nothing.
    const ErrorDialogGeometry base = LayOutErrorDialog(area.size(), c.flags, c.help, 0);
    const ErrorDialogGeometry g = LayOutErrorDialog(text, c.flags, c.help, 0);
    EXPECT_EQ(g.client, base.client + QSize(-60, dh)) << "flags " << c.flags;
    EXPECT_EQ(g.text.size(), text);
    EXPECT_EQ(ErrorButton(g, c.button).topLeft(),
              ErrorButton(base, c.button).topLeft() + QPoint(c.dx, dh))
        << "flags " << c.flags << " button " << c.button;
  }
}

// A long text grows the box downwards and every button goes down with it.
TEST(ErrorDialogLayout, ALongTextGrowsTheBoxDownwards) {
  const QRect area = ErrorDialogTextArea();
  const ErrorDialogGeometry base = LayOutErrorDialog(area.size(), 0xF, 5, 0);
  const ErrorDialogGeometry g =
      LayOutErrorDialog(QSize(area.width(), area.height() + 100), 0xF, 5, 0);
  EXPECT_EQ(g.client, base.client + QSize(0, 100));
  // Whole rectangles are compared, so a button that changed its size while moving would fail as
  // well.
  for (size_t i = 0; i < g.buttons.size(); ++i) {
    EXPECT_EQ(g.buttons[i], base.buttons[i].translated(0, 100)) << "button " << i;
  }
  EXPECT_FALSE(g.scrolls);
}

// The box narrows no further than its shown buttons allow.
TEST(ErrorDialogLayout, ATinyTextNeverPilesTheButtonsUp) {
  // The masks run from one button (0x1, 0x2) to all four (0xF). Topic 9 adds Help each time, so
  // even a single-button mask has two rectangles to keep apart.
  for (int32_t flags : {0x1, 0x2, 0x3, 0xC, 0xE, 0xF}) {
    const ErrorDialogGeometry g = LayOutErrorDialog(QSize(4, 12), flags, 9, 0);
    std::vector<QRect> shown;
    for (const QRect& r : g.buttons) {
      // A null rectangle marks a button that is not shown. It has no place to check.
      if (r.isNull()) continue;
      EXPECT_GE(r.left(), 0) << "flags " << flags;
      EXPECT_LE(r.right(), g.client.width()) << "flags " << flags;
      // Each rectangle is compared with those accepted before it, which covers every pair once.
      for (const QRect& other : shown) EXPECT_FALSE(r.intersects(other)) << "flags " << flags;
      shown.push_back(r);
    }
    // The lower limit must still be narrower than the box for a full-width text; otherwise a
    // layout that never narrows would pass.
    EXPECT_LT(g.client.width(),
              LayOutErrorDialog(ErrorDialogTextArea().size(), flags, 9, 0).client.width())
        << "flags " << flags;
  }
}

// Cancel alone stands in OK's place; hidden buttons and Help without a
// topic keep no place.
TEST(ErrorDialogLayout, CancelAloneTakesOksPlace) {
  const QRect area = ErrorDialogTextArea();
  const ErrorDialogGeometry both = LayOutErrorDialog(area.size(), kErrorOk | kErrorCancel, 0, 0);
  const ErrorDialogGeometry alone = LayOutErrorDialog(area.size(), kErrorCancel, 0, 0);
  EXPECT_EQ(ErrorButton(alone, kErrorCancel), ErrorButton(both, kErrorOk));
  EXPECT_TRUE(ErrorButton(alone, kErrorOk).isNull());
  EXPECT_TRUE(ErrorButton(alone, 0).isNull()) << "no Help without a topic";
  EXPECT_NE(ErrorButton(both, kErrorCancel), ErrorButton(both, kErrorOk));
}

// A text taller than the work area stops the box there and scrolls.
TEST(ErrorDialogLayout, ATextTallerThanTheWorkAreaScrolls) {
  const QRect area = ErrorDialogTextArea();
  // The last argument is the height available. A text of 5000 against 600 must give exactly 600,
  // buttons included, with the rest reached by scrolling.
  const ErrorDialogGeometry g = LayOutErrorDialog(QSize(area.width(), 5000), kErrorOk, 0, 600);
  EXPECT_TRUE(g.scrolls);
  EXPECT_EQ(g.client.height(), 600);
  EXPECT_LE(ErrorButton(g, kErrorOk).bottom(), 600);
}

// A text wider than the work area stops the box there too.
TEST(ErrorDialogLayout, ATextWiderThanTheWorkAreaScrolls) {
  // The fifth argument limits the width in the same way, here to 1000. Both limits apply at once.
  const ErrorDialogGeometry g = LayOutErrorDialog(QSize(8388608, 5000), kErrorOk, 0, 600, 1000);
  EXPECT_TRUE(g.scrolls);
  EXPECT_EQ(g.client.width(), 1000);
  EXPECT_EQ(g.client.height(), 600);
  EXPECT_LE(ErrorButton(g, kErrorOk).right(), 1000);
}

// Bit 0x2 adds Cancel only beside other choices: 0x3 gives OK and Cancel, 0xE gives Yes, No and
// Cancel, but 0x2 alone gives plain OK. Yes and No need 0xC without bit 0x1, so 0xD falls back to
// OK.
TEST(ErrorDialogFlags, TheEnginesFlagsChooseTheButtons) {
  const struct {
    uint32_t message;
    int32_t box;
  } cases[] = {
      {0x0, kErrorOk},
      {0x1, kErrorOk},
      {0x3, kErrorOk | kErrorCancel},
      {0x2, kErrorOk},
      {0xC, kErrorYes | kErrorNo},
      {0xE, kErrorYes | kErrorNo | kErrorCancel},
      {0xD, kErrorOk},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorDialogFlags(c.message), c.box) << c.message;
}

// Runs the dialog with a step run once it shows; the dialog's answer.
int32_t RunErrorDialog(ErrorDialog& dialog, const std::function<void(ErrorDialog&)>& step) {
  // Queued before Run, because Run blocks; the timer fires inside the dialog's own loop. The step
  // has to end by answering the box, or Run goes on waiting.
  QTimer::singleShot(0, [&] {
    if (dialog.isVisible()) step(dialog);
  });
  return dialog.Run();
}

// Run returns the pressed button's own flag, not an index or a Qt result code, so callers can
// compare it directly with the flags they passed.
TEST(ErrorDialogRun, EachButtonAnswersItsFlag) {
  const struct {
    int32_t flags;
    int32_t press;
  } cases[] = {{kErrorOk, kErrorOk}, {kErrorCancel, kErrorCancel}, {0xC, kErrorYes},
               {0xC, kErrorNo},      {0xE, kErrorCancel},          {0x3, kErrorCancel}};
  for (const auto& c : cases) {
    ErrorDialog dialog(QStringLiteral("标题"), nullptr, QStringLiteral("消息"), c.flags, 0);
    EXPECT_EQ(RunErrorDialog(dialog, [&](ErrorDialog& d) { d.Button(c.press)->click(); }), c.press)
        << "flags " << c.flags;
  }
}

// A caller that asks only Yes or No must still expect kErrorCancel as an answer.
TEST(ErrorDialogRun, EscapeAnswersCancelEvenWithoutACancelButton) {
  ErrorDialog dialog(QStringLiteral("标题"), nullptr, QStringLiteral("要保存吗？"), 0xC, 0);
  // isVisibleTo tells whether the button would show with its dialog, so it works before Run, when
  // isVisible would be false for all of them.
  EXPECT_FALSE(dialog.Button(kErrorCancel)->isVisibleTo(&dialog));
  EXPECT_EQ(RunErrorDialog(dialog, [](ErrorDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }),
            kErrorCancel);
}

TEST(ErrorDialogRun, ShowsTheCaptionTextAndOnlyTheAskedButtons) {
  ErrorDialog dialog(QStringLiteral("错误"), nullptr,
                     QStringLiteral("由于发生一个错误，此操作无法完成。"), kErrorCancel, 0);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("错误"));
  EXPECT_EQ(dialog.TextLabel()->text(), QStringLiteral("由于发生一个错误，此操作无法完成。"));
  EXPECT_TRUE(dialog.Button(kErrorCancel)->isVisibleTo(&dialog));
  // Cancel keeps slot 1 in the geometry even when it stands alone in OK's place.
  EXPECT_EQ(dialog.Button(kErrorCancel)->geometry(), dialog.Geometry().buttons[1]);
  for (int32_t flag : {kErrorOk, kErrorYes, kErrorNo, 0}) {
    EXPECT_FALSE(dialog.Button(flag)->isVisibleTo(&dialog)) << flag;
  }
  // The labels can be read from hidden buttons too, since the dialog creates all five and only
  // hides those not asked for.
  EXPECT_EQ(dialog.Button(kErrorYes)->text(), QStringLiteral("是(&S)"));
  EXPECT_EQ(dialog.Button(kErrorNo)->text(), QStringLiteral("否(&N)"));
  EXPECT_EQ(dialog.Button(kErrorOk)->text(), QStringLiteral("确定(&O)"));
  EXPECT_EQ(dialog.Button(kErrorCancel)->text(), QStringLiteral("取消(&C)"));
  EXPECT_EQ(dialog.Button(0)->text(), QStringLiteral("帮助(&H)"));
}

// The box's size follows the text: a short one is narrower than a long
// one, which is taller.
TEST(ErrorDialogRun, TheBoxFitsItsText) {
  ErrorDialog shortBox(QString(), nullptr, QStringLiteral("好"), kErrorOk, 0);
  QString longText;
  // Sixty sentences of 12 characters make 720, enough to wrap over several lines.
  for (int i = 0; i < 60; ++i) longText += QStringLiteral("这是一段很长的消息文字。");
  ErrorDialog longBox(QString(), nullptr, longText, kErrorOk, 0);
  EXPECT_LT(shortBox.width(), longBox.width());
  EXPECT_GT(longBox.height(), shortBox.height());
  // The area is at least as high as the label, so the long text is shown whole without scrolling.
  EXPECT_GE(longBox.TextArea()->height(), longBox.TextLabel()->height());
}

TEST(ErrorDialogRun, AnEndlessTextScrollsInsideTheWorkArea) {
  QString text;
  // Hard line breaks keep the text 400 lines high however wide the box becomes.
  for (int i = 0; i < 400; ++i) text += QStringLiteral("第 %1 行\n").arg(i);
  ErrorDialog dialog(QString(), nullptr, text, kErrorOk, 0);
  ASSERT_TRUE(dialog.Geometry().scrolls);
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(dialog.height(), work.height());
  EXPECT_GT(dialog.TextLabel()->height(), dialog.TextArea()->height());
  EXPECT_GT(dialog.TextArea()->verticalScrollBar()->maximum(), 0);
  // The button lies outside the scrolled part and must stay reachable within the limited height.
  EXPECT_TRUE(dialog.Button(kErrorOk)->geometry().bottom() < dialog.height());
}

TEST(ErrorDialogRun, AHugeWordStaysInsideTheWorkAreaAndIsCut) {
  // Four million characters without a break: the box took minutes and
  // grew eight million pixels wide.
  const QString text(4 << 20, u'W');
  ErrorDialog dialog(QString(), nullptr, text, kErrorOk, 0);
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(dialog.width(), work.width());
  EXPECT_LE(dialog.height(), work.height());
  EXPECT_TRUE(dialog.Geometry().scrolls);
  const QString shown = dialog.TextLabel()->text();
  // The label holds a shortened text ending in an ellipsis, so the cost of laying it out does not
  // grow with the message.
  EXPECT_LT(shown.size(), 2 * kErrorDialogMaxShownText);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  EXPECT_LE(dialog.TextLabel()->width(), dialog.TextArea()->width());
}

TEST(ErrorDialogRun, HelpOpensTheTopicAndTheBoxStays) {
  std::vector<int32_t> opened;
  fakes::FakeDialogShell dialogShell;
  dialogShell.help = [&opened](int32_t topic) { opened.push_back(topic); };
  // Declared after the fake, so it is destroyed before the fake it points to.
  fakes::ScopedService<DialogShell> usingShell(&dialogShell);
  ErrorDialog dialog(QString(), nullptr, QStringLiteral("消息"), kErrorOk, 31);
  ASSERT_TRUE(dialog.Button(0)->isVisibleTo(&dialog));
  bool stillShown = false;
  EXPECT_EQ(RunErrorDialog(dialog,
                           [&](ErrorDialog& d) {
                             // Help must not end the loop. The visibility is read between the two
                             // clicks, and only the OK click lets Run return.
                             d.Button(0)->click();
                             stillShown = d.isVisible();
                             d.Button(kErrorOk)->click();
                           }),
            kErrorOk);
  EXPECT_TRUE(stillShown);
  EXPECT_EQ(opened, std::vector<int32_t>{31});
}

// Once start-up is complete the engine's error box is this dialog: OK only
// for mode 1, Cancel alone otherwise; Help with a topic.
TEST(ErrorDialogRun, TheShellsErrorBoxIsTheDialogOnceStartedUp) {
  QMainWindow main;
  InstallUiServices(ProgramModules(), &main);
  SetStartupComplete(true);
  // The box exists only while the service call blocks, so its state is copied out here before the
  // click closes it.
  struct Seen {
    QString title;
    bool ok = false;
    bool cancel = false;
    bool help = false;
  } seen;
  // Must be called before each box is opened, as it answers one box only. The flag is captured by
  // value because this call has returned by the time the timer fires.
  auto answerWith = [&seen](int32_t flag) {
    QTimer::singleShot(0, [&seen, flag] {
      auto* box = qobject_cast<ErrorDialog*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      seen.title = box->windowTitle();
      seen.ok = box->Button(kErrorOk)->isVisible();
      seen.cancel = box->Button(kErrorCancel)->isVisible();
      seen.help = box->Button(0)->isVisible();
      box->Button(flag)->click();
    });
  };
  answerWith(kErrorOk);
  EXPECT_EQ(ShellSvc().ShowErrorBox(1, u"文字", u"标题", 12, 0), kErrorOk);
  EXPECT_EQ(seen.title, QStringLiteral("标题"));
  EXPECT_TRUE(seen.ok && !seen.cancel && seen.help);
  answerWith(kErrorCancel);
  EXPECT_EQ(ShellSvc().ShowErrorBox(0, u"文字", u"标题", 0, 0), kErrorCancel);
  EXPECT_TRUE(!seen.ok && seen.cancel && !seen.help);
  // The engine's questions: Yes agrees, No does not.
  answerWith(kErrorYes);
  EXPECT_TRUE(ShowMessage(0xC, u"保存吗？", &main, 0, u"维创绘图"));
  answerWith(kErrorNo);
  EXPECT_FALSE(ShowMessage(0xC, u"保存吗？", &main, 0, u"维创绘图"));
  // The flag belongs to the process, not to this test, so it is put back for the tests that
  // follow.
  SetStartupComplete(false);
}

}  // namespace
}  // namespace vel::testing
