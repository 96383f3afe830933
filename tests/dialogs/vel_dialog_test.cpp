// The completion-callback protocol, OK/Cancel and picking of the dialog base.
#include "dialogs/base/vel_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/base/control_id.h"
#include "dialogs/base/dialog_beep.h"
#include "engine/services/modules.h"
#include "fakes/fake_dialog_shell.h"
#include "fakes/scoped_service.h"
#include "recording_shell.h"

namespace vel {
namespace {

// The context a command would own: one integer field, what the callback
// saw, and what it answers.
struct EditContext {
  DialogField count;
  // The order of "read", "write" and "callback" steps, which most of the tests compare as a whole.
  std::vector<std::string> log;
  // The field's value at each callback, so its size is also the number of calls.
  std::vector<int32_t> seen;
  // What the callback returns. Anything but 0 asks the dialog to load its controls again, and
  // makes the callback first put replaceWith into the field.
  int32_t answer = 0;
  int32_t replaceWith = 0;
  // Naming the class here also declares it, as its definition comes later and itself needs this
  // struct.
  class TestDialog* dialog = nullptr;
  // Makes the callback send another change notice from inside itself, to test for re-entry.
  bool resendInside = false;
};

// A dialog with one edit bound to the context's integer field. It logs each exchange before the
// base class does the work, so a failed exchange appears in the log too.
class TestDialog : public VelDialog {
 public:
  TestDialog(EditContext* context, bool interactive = false)
      : VelDialog(nullptr, &Callback, context, interactive) {
    auto* layout = new QVBoxLayout(this);
    edit = new QLineEdit(this);
    layout->addWidget(edit);
    context->count.kind = kFieldInteger;
    context->count.lower = 0;
    // With 0 to 15 allowed, the tests use 20 and 99 as values that are too large, and both bounds
    // appear in the message text.
    context->count.upper = 15;
    BindField(&context->count, edit);
    // Lets the static callback reach the dialog, since all it receives is the context.
    context->dialog = this;
  }

  QLineEdit* edit;

 protected:
  bool ExchangeFields(bool read) override {
    auto* c = static_cast<EditContext*>(Context());
    c->log.push_back(read ? "read" : "write");
    return VelDialog::ExchangeFields(read);
  }

 private:
  // Static because the base takes a plain function and an untyped context. The value is recorded
  // before it is replaced, so seen holds what the dialog read and not the answer to it.
  static int32_t Callback(Sketch*, void* raw) {
    auto* c = static_cast<vel::EditContext*>(raw);
    c->log.push_back("callback");
    c->seen.push_back(c->count.value.i);
    // sendEvent delivers at once, so the nested notice is handled completely before this callback
    // returns.
    if (c->resendInside) QApplication::sendEvent(c->dialog, new QEvent(FieldChangedEventType()));
    if (c->answer != 0) c->count.value.i = c->replaceWith;
    return c->answer;
  }
};

// With answer 0, the typed 7 is read, the callback runs and the edit keeps 7. With answer 1, the
// callback puts 4 into the field, and the extra write brings that 4 into the edit.
TEST(VelDialogCallback, ReadThenCallbackThenReloadOnlyWhenAsked) {
  struct Case {
    int32_t answer;
    const char* typed;
    std::vector<std::string> log;
    const char* shown;
  };
  const Case cases[] = {
      {0, "7", {"read", "callback"}, "7"},
      {1, "7", {"read", "callback", "write"}, "4"},
  };
  for (const Case& c : cases) {
    EditContext context;
    context.answer = c.answer;
    context.replaceWith = 4;
    TestDialog dialog(&context);
    dialog.edit->setText(c.typed);
    EXPECT_EQ(dialog.ExchangeData(true), 1);
    EXPECT_EQ(context.log, c.log);
    ASSERT_EQ(context.seen.size(), 1u);
    EXPECT_EQ(context.seen[0], 7);  // the callback sees the value just read
    EXPECT_EQ(dialog.edit->text(), c.shown);
  }
}

// A callback after a write would report a change the user never made.
TEST(VelDialogCallback, WritingDoesNotCallBack) {
  EditContext context;
  TestDialog dialog(&context);
  dialog.ExchangeData(false);
  EXPECT_EQ(context.log, (std::vector<std::string>{"write"}));
}

TEST(VelDialogCallback, FailedValidationStillCallsBackWithTheExchangedValue) {
  RecordingShell shell;
  struct Case {
    const char* typed;
    int32_t result;
    int32_t value;
    const char* shown;
    bool message;
  };
  const Case cases[] = {
      {"20", 0, 15, "15", true},  // above: the bound goes into the field and the value
      {"-3", 0, 9, "9", true},    // untranslatable: the old value comes back
      {"abc", 0, 9, "9", true},   {"", 1, 9, "", false},  // empty keeps the value silently
      {"12", 1, 12, "12", false},
  };
  for (const Case& c : cases) {
    // The shell serves all cases, so it is emptied to make the count of one message hold for this
    // case alone.
    shell.texts.clear();
    shell.captions.clear();
    EditContext context;
    TestDialog dialog(&context);
    // Set after the dialog is built and not written to the edit, so a 9 seen there later can only
    // have been put back by the failed read.
    context.count.value.i = 9;
    dialog.edit->setText(c.typed);
    EXPECT_EQ(dialog.ExchangeData(true), c.result) << c.typed;
    // One call per exchange, also when validation fails. For 20 the callback already sees the
    // bound 15, and for abc the old 9.
    EXPECT_EQ(context.seen, std::vector<int32_t>{c.value}) << c.typed;
    EXPECT_EQ(dialog.edit->text(), QString(c.shown)) << c.typed;
    if (c.message) {
      ASSERT_EQ(shell.texts.size(), 1u) << c.typed;
      EXPECT_EQ(shell.texts[0], QString::fromUtf16(u"请输入一个在0与15之间的值。"));
      EXPECT_EQ(shell.captions[0], QString::fromUtf16(u"必须是数值"));
    } else {
      EXPECT_TRUE(shell.texts.empty()) << c.typed;
    }
  }
}

TEST(VelDialogCallback, ChangeNoticeInsideTheCallbackDoesNotCallBackAgain) {
  EditContext context;
  context.resendInside = true;
  TestDialog dialog(&context);
  // One entry holding 3 proves both points: the outer notice did call back, and the nested one did
  // not.
  dialog.edit->setText("3");
  QApplication::sendEvent(&dialog, new QEvent(VelDialog::FieldChangedEventType()));
  EXPECT_EQ(context.seen, std::vector<int32_t>{3});
}

// With no callback there is nobody to tell, so the notice is answered with 1 and the controls are
// left unread.
TEST(VelDialogCallback, ChangeNoticeWithoutCallbackReadsNothing) {
  struct Plain : VelDialog {
    int reads = 0;
    bool ExchangeFields(bool read) override {
      reads += read ? 1 : 0;
      return true;
    }
  } dialog;
  EXPECT_EQ(dialog.FieldChanged(), 1);
  EXPECT_EQ(dialog.reads, 0);
}

TEST(VelDialogPick, OfferedPickRunsOnlyWhenPickingAndReloadsWhenAsked) {
  for (bool interactive : {false, true}) {
    EditContext context;
    TestDialog dialog(&context, interactive);
    dialog.edit->setText("5");
    bool suppressedDuringAction = false;
    const bool taken = dialog.OfferPick([&](void* raw) {
      // Sampled inside the action, because commits are suppressed only while it runs; the check
      // after the pick expects false again.
      suppressedDuringAction = dialog.SuppressCommit();
      static_cast<EditContext*>(raw)->count.value.i = 11;
      // The context's own callback answers 0 here, so it is this 1 that causes the reload and
      // replaces the typed 5 with 11.
      return 1;
    });
    EXPECT_EQ(taken, interactive);
    if (interactive) {
      EXPECT_EQ(context.log, (std::vector<std::string>{"read", "callback", "write"}));
      EXPECT_EQ(dialog.edit->text(), "11");
      EXPECT_TRUE(suppressedDuringAction);
      EXPECT_FALSE(dialog.SuppressCommit());
    } else {
      // A dialog that is not picking refuses the offer without reading its controls or calling
      // back.
      EXPECT_TRUE(context.log.empty());
    }
  }
}

// RunModal needs a visible main window and answers Cancel without one, so the window is shown
// before each test.
class VelDialogModal : public ::testing::Test {
 protected:
  void SetUp() override {
    main.resize(800, 600);
    main.show();
    VelDialog::SetMainWindow(&main);
  }
  // The registered pointer must not outlive main, which is destroyed with the fixture.
  void TearDown() override { VelDialog::SetMainWindow(nullptr); }
  QMainWindow main;
};

TEST_F(VelDialogModal, OkReadsOnceMoreWithoutCallbackAndAnswersOne) {
  EditContext context;
  TestDialog dialog(&context);
  // Opening loads this 2 into the edit, so the 6 at the end can only come from the read that OK
  // makes.
  context.count.value.i = 2;
  QDialogButtonBox* box = dialog.AddStandardButtons();
  QTimer::singleShot(0, &dialog, [&] {
    dialog.edit->setText("6");
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultOk);
  EXPECT_EQ(context.count.value.i, 6);
  // OK validates and stores without the callback, which serves changes made while the dialog is
  // open.
  EXPECT_TRUE(context.seen.empty());
}

TEST_F(VelDialogModal, OkWithInvalidTextKeepsTheDialogOpen) {
  RecordingShell shell;
  EditContext context;
  TestDialog dialog(&context);
  QDialogButtonBox* box = dialog.AddStandardButtons();
  bool stillOpen = false;
  QTimer::singleShot(0, &dialog, [&] {
    // 99 is above the bound of 15, so OK reports it and does not close.
    dialog.edit->setText("99");
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Has to be read before the Cancel click, which is there to end the modal loop.
    stillOpen = dialog.isVisible();
    QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultCancel);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(shell.texts.size(), 1u);
}

TEST_F(VelDialogModal, LeavingWithEscapeOrCancelNeverValidates) {
  RecordingShell shell;
  for (bool escape : {true, false}) {
    EditContext context;
    TestDialog dialog(&context);
    QDialogButtonBox* box = dialog.AddStandardButtons();
    bool suppressedOnLeaving = false;
    // The flag is read at the moment of rejection, since it matters while the dialog is being left
    // and not after RunModal returns.
    QObject::connect(&dialog, &QDialog::rejected,
                     [&] { suppressedOnLeaving = dialog.SuppressCommit(); });
    QTimer::singleShot(0, &dialog, [&] {
      // Text that does not translate would bring up a message if either way out validated it. The
      // shell is shared by both rounds and must stay empty.
      dialog.edit->setText("abc");
      if (escape) {
        QTest::keyClick(dialog.edit, Qt::Key_Escape);
      } else {
        QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
      }
    });
    EXPECT_EQ(dialog.RunModal(), VelDialog::kResultCancel);
    EXPECT_TRUE(suppressedOnLeaving);
  }
  EXPECT_TRUE(shell.texts.empty());
}

// Nobody can answer a dialog that cannot be shown: it counts as dismissed.
TEST_F(VelDialogModal, HiddenMainWindowAnswersCancelWithoutShowing) {
  // No timer is set up to close the dialog, so the test also depends on RunModal returning by
  // itself. The empty log shows that the controls were not even loaded.
  main.hide();
  EditContext context;
  TestDialog dialog(&context);
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultCancel);
  EXPECT_TRUE(context.log.empty());
}

TEST_F(VelDialogModal, HelpKeyOpensTheTopicOnlyWhenThereIsOne) {
  // Topic 0 means the dialog has no help, so F1 must open nothing; topic 7 must be passed on
  // unchanged.
  for (int32_t topic : {0, 7}) {
    std::vector<int32_t> opened;
    fakes::FakeDialogShell dialogShell;
    dialogShell.help = [&](int32_t t) { opened.push_back(t); };
    // Puts the fake in place for this round only. It is declared before the dialog, so the dialog
    // is gone before the service is taken away.
    fakes::ScopedService<DialogShell> usingShell(&dialogShell);
    EditContext context;
    TestDialog dialog(&context);
    dialog.SetHelpTopic(topic);
    QTimer::singleShot(0, &dialog, [&] {
      // The key goes to the edit and not to the dialog, as it would with the focus in a field.
      QTest::keyClick(dialog.edit, Qt::Key_F1);
      dialog.reject();
    });
    dialog.RunModal();
    EXPECT_EQ(opened, topic == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{7});
  }
}

TEST_F(VelDialogModal, OpeningLoadsTheControlsFromTheContext) {
  EditContext context;
  TestDialog dialog(&context);
  // Set after construction, so a 13 in the edit shows that loading happens on opening and not in
  // the constructor.
  context.count.value.i = 13;
  QString shown;
  QTimer::singleShot(0, &dialog, [&] {
    shown = dialog.edit->text();
    dialog.reject();
  });
  dialog.RunModal();
  EXPECT_EQ(shown, "13");
}

TEST_F(VelDialogModal, InteractiveDialogHeadsTheChainWhileOpen) {
  EditContext context;
  TestDialog dialog(&context, true);
  VelDialog* headWhileOpen = nullptr;
  QTimer::singleShot(0, &dialog, [&] {
    // The chain exists only while the dialog is open, so its head is noted inside the modal loop.
    // After RunModal it must be empty again, or it would point to a dialog about to be destroyed.
    headWhileOpen = VelDialog::InteractiveChainHead();
    dialog.reject();
  });
  dialog.RunModal();
  EXPECT_EQ(headWhileOpen, &dialog);
  EXPECT_EQ(VelDialog::InteractiveChainHead(), nullptr);
}

TEST_F(VelDialogModal, ReopensWhereTheUserLeftIt) {
  struct OwnSlot : TestDialog {
    using TestDialog::TestDialog;
    DialogPositionSlot& PositionSlot() override {
      // Static, so the slot outlives each dialog and the second one finds what the first left.
      // Having its own slot keeps this test apart from positions stored by other dialogs.
      static DialogPositionSlot slot;
      return slot;
    }
  };
  const QPoint moved(40, 30);
  std::vector<QPoint> opened;
  for (int i = 0; i < 2; ++i) {
    EditContext context;
    OwnSlot dialog(&context);
    QTimer::singleShot(0, &dialog, [&] {
      opened.push_back(dialog.pos());
      // Moved just before closing, so the position stored must be the one at the time of leaving.
      dialog.move(moved);
      dialog.reject();
    });
    dialog.RunModal();
  }
  ASSERT_EQ(opened.size(), 2u);
  // Only the second opening is compared. Where the first one appears is not this test's concern.
  EXPECT_EQ(opened[1], moved);
}

// An edit that validates when it loses the focus unless its dialog
// suppresses commits, as expression fields do.
class CommittingEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // How often losing the focus would have validated the text.
  int commits = 0;

 protected:
  void focusOutEvent(QFocusEvent* event) override {
    // The flag is asked for at the moment the focus leaves, so a dialog that sets it only on the
    // finished click would be too late. An edit outside any dialog always commits.
    VelDialog* dialog = VelDialog::DialogOf(this);
    if (dialog == nullptr || !dialog->SuppressCommit()) ++commits;
    QLineEdit::focusOutEvent(event);
  }
};

// Answers false if the window does not become active in time. Focus events depend on activation,
// so the callers assert on the result before they move the focus.
bool ActivateAndWait(QWidget* window) {
  window->activateWindow();
  // Activation arrives later on this platform, which cannot wait for it.
  return QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

// A mouse press moves the focus before the click is complete. The edit must therefore find commits
// suppressed already at the press for the four leaving controls, and must commit once for the
// ordinary one.
TEST_F(VelDialogModal, ClickingALeavingControlSuppressesTheCommitBeforeTheFocusMoves) {
  enum Clicked { kCancel, kHelp, kListed, kListedById, kOrdinary };
  struct Case {
    const char* name;
    Clicked clicked;
    int commits;
  };
  const Case cases[] = {
      {"Cancel", kCancel, 0},
      {"Help", kHelp, 0},
      {"listed control", kListed, 0},
      {"control listed by id", kListedById, 0},
      {"ordinary control", kOrdinary, 1},
  };
  fakes::FakeDialogShell dialogShell;
  // The Help case really asks for help, and this gives the request somewhere harmless to end.
  dialogShell.help = [](int32_t) {};
  fakes::ScopedService<DialogShell> usingShell(&dialogShell);
  for (const Case& c : cases) {
    VelDialog dialog;
    dialog.SetHelpTopic(5);
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new CommittingEdit(&dialog);
    auto* listed = new QPushButton("listed", &dialog);
    auto* byId = new QPushButton("by id", &dialog);
    auto* ordinary = new QPushButton("ordinary", &dialog);
    SetControlId(byId, 1003);
    // The ordinary button has an id as well, so the test shows that being listed is what counts
    // and not merely having an id.
    SetControlId(ordinary, 1004);
    layout->addWidget(edit);
    layout->addWidget(listed);
    layout->addWidget(byId);
    layout->addWidget(ordinary);
    QDialogButtonBox* box = dialog.AddStandardButtons();
    dialog.SetNonCommittingControls(std::vector<QWidget*>{listed});
    const uint16_t ids[] = {1003, 0};
    // The list of ids adds to the list of widgets set above and does not replace it: the case for
    // the listed widget still expects no commit after this call. The 0 ends the list.
    dialog.SetNonCommittingControls(ids);
    QWidget* target = c.clicked == kCancel       ? box->button(QDialogButtonBox::Cancel)
                      : c.clicked == kHelp       ? box->button(QDialogButtonBox::Help)
                      : c.clicked == kListed     ? listed
                      : c.clicked == kListedById ? byId
                                                 : ordinary;
    // Starts at -1 so that a lambda which stops early at its ASSERT cannot pass for the expected
    // 0.
    int commitsWhenClicked = -1;
    QTimer::singleShot(0, &dialog, [&] {
      ASSERT_TRUE(ActivateAndWait(&dialog));
      // The edit must hold the focus first, or the click would have nothing to take away from it.
      edit->setFocus();
      // Through the window, as the system delivers it.
      const QPoint at = dialog.mapFromGlobal(target->mapToGlobal(target->rect().center()));
      QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
      // Read before reject, so that whatever closing does to the focus is not counted.
      commitsWhenClicked = edit->commits;
      dialog.reject();
    });
    dialog.RunModal();
    EXPECT_EQ(commitsWhenClicked, c.commits) << c.name;
  }
}

// The focus moves from edit to combo box to button, but the combo box is silent both on gaining
// and on losing it. The edit's loss is still reported, although the focus goes to a control that
// gives no notice.
TEST_F(VelDialogModal, FocusNoticesComeForButtonsAndEditFieldsOnly) {
  struct Noting : VelDialog {
    std::vector<std::pair<bool, QWidget*>> notices;
    void OnFieldFocus(bool gained, QWidget* control) override {
      notices.emplace_back(gained, control);
    }
  } dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* edit = new QLineEdit(&dialog);
  auto* combo = new QComboBox(&dialog);
  auto* button = new QPushButton("b", &dialog);
  layout->addWidget(edit);
  layout->addWidget(combo);
  layout->addWidget(button);
  QTimer::singleShot(0, &dialog, [&] {
    ASSERT_TRUE(ActivateAndWait(&dialog));
    edit->setFocus();
    combo->setFocus();
    button->setFocus();
    dialog.reject();
  });
  dialog.RunModal();
  // Compared after the dialog has closed, so the missing loss for the button is also checked:
  // closing gives no further notice.
  const std::vector<std::pair<bool, QWidget*>> expected = {
      {true, edit}, {false, edit}, {true, button}};
  EXPECT_EQ(dialog.notices, expected);
}

// At namespace scope so that the beep lambda needs no capture. The test sets it to 0 before use.
int g_dialogBeeps = 0;

TEST_F(VelDialogModal, APressOnTheDialogsBackgroundBeeps) {
  fakes::FakeDialogShell dialogShell;
  dialogShell.beep = [] { ++g_dialogBeeps; };
  fakes::ScopedService<DialogShell> usingShell(&dialogShell);
  g_dialogBeeps = 0;
  VelDialog dialog;
  dialog.resize(200, 120);
  auto* button = new QPushButton("b", &dialog);
  // The button covers x from 10 to 69 and y from 10 to 33. The click at 40, 20 therefore hits it,
  // while the one at 150, 90 falls on bare dialog, still inside the 200 by 120 window.
  button->setGeometry(10, 10, 60, 24);
  QTimer::singleShot(0, &dialog, [&] {
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 90));
    dialog.reject();
  });
  dialog.RunModal();
  // Exactly one beep, so the background press sounds and the press on the button does not.
  EXPECT_EQ(g_dialogBeeps, 1);
}

}  // namespace
}  // namespace vel
