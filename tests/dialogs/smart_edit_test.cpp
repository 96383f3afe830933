// Expression entry fields: what typing lets in, how values show and read
// back, when a bad expression is reported, leaving a field in a dialog, and
// the slider field.
#include "dialogs/controls/smart_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <string>

#include "dialogs/base/control_id.h"
#include "dialogs/base/dialog_beep.h"
#include "dialogs/base/property_sheet.h"
#include "dialogs/base/vel_dialog.h"
#include "engine/services/modules.h"
#include "fakes/fake_dialog_shell.h"
#include "fakes/scoped_service.h"
#include "recording_shell.h"

namespace vel {
namespace {

// A click as the system delivers it: through the window, so that the
// press is seen before the focus moves.
void ClickAsTheSystemDoes(QWidget* target) {
  QWidget* window = target->window();
  // The event is sent to the native window, so the target's centre is carried through global
  // coordinates into the window's own. The window must already be shown, because windowHandle() is
  // null until the native window exists.
  const QPoint at = window->mapFromGlobal(target->mapToGlobal(target->rect().center()));
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// Runs on across a whole test unless reset: SetUp zeroes it, and a loop over cases has to zero it
// again for each case.
int g_fieldBeeps = 0;

// Error boxes recorded, beeps counted, and a locale whose decimal
// separator the test chooses.
class FieldShell : public RecordingShell {
 public:
  char16_t DecimalSeparator() override { return separator; }
  // Tests set this before they build the field, so that one separator holds for the field's whole
  // life.
  char16_t separator = u'.';
};

// Routes the field's beeps to the counter and its error boxes to the recording shell. GoogleTest
// builds a new fixture for each test, so recorded texts and captions start empty, but a test that
// loops over cases shares them between the cases and must clear or count them itself.
class SmartEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fieldBeeps = 0;
    dialogShell.beep = &CountBeep;
    ProgramModules().Service<DialogShell>().Install(&dialogShell);
  }
  fakes::FakeDialogShell dialogShell;
  static void CountBeep() { ++g_fieldBeeps; }

  FieldShell shell;
};

// A field shown in a window of its own, with the keyboard focus.
struct ShownField {
  explicit ShownField(const char16_t* allowed = nullptr) {
    // The window is the parent of both edits and deletes them, so the raw pointers are valid just
    // as long as this struct.
    field = new SmartEdit(&window, allowed);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    other = new QLineEdit(&window);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // The result is kept rather than asserted, since a fatal GoogleTest assertion cannot be used
    // in a constructor; a test that depends on the activation checks it. The wait comes before
    // setFocus because a widget gets the keyboard focus only in an active window.
    active = QTest::qWaitFor([this] { return window.isActiveWindow(); });
    field->setFocus();
  }
  QWidget window;
  SmartEdit* field;
  QLineEdit* other;
  bool active = false;
};

TEST_F(SmartEditTest, TypingKeepsTheExpressionCharactersOnly) {
  struct Case {
    const char* name;
    char16_t separator;
    const char* typed;
    QString shown;
    int beeps;
  };
  // Refused characters beep one by one: in "1 e3" the blank and the e are dropped, which leaves
  // "13" and two beeps. A substituted character, p or the point under a comma locale, counts as
  // accepted and stays silent.
  const Case cases[] = {
      {"p is pi", u'.', "2p", QString::fromUtf8("2π"), 0},
      {"a letter beeps", u'.', "2x5", QStringLiteral("25"), 1},
      {"blanks and e are no characters of it", u'.', "1 e3", QStringLiteral("13"), 2},
      {"brackets and operators", u'.', "(1+2)*3/4^2-1", QStringLiteral("(1+2)*3/4^2-1"), 0},
      {"the point types the locale's comma", u',', "1.5", QStringLiteral("1,5"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell.separator = c.separator;
    g_fieldBeeps = 0;
    ShownField shown;
    ASSERT_TRUE(shown.active);
    QTest::keyClicks(shown.field, QString::fromUtf8(c.typed));
    EXPECT_EQ(shown.field->text(), c.shown);
    EXPECT_EQ(g_fieldBeeps, c.beeps);
    EXPECT_EQ(shown.field->cursorPosition(), shown.field->text().size());
  }
}

TEST_F(SmartEditTest, ARefusedCharacterInTheMiddleLeavesTheCaretAtTheEnd) {
  ShownField shown;
  QTest::keyClicks(shown.field, QStringLiteral("123"));
  // The caret stands after the 1 when Q is refused. The text stays "123", yet the caret is
  // expected at 3 and not back at 1, so refusing a character does not preserve the position.
  shown.field->setCursorPosition(1);
  QTest::keyClick(shown.field, Qt::Key_Q);
  EXPECT_EQ(shown.field->text(), QStringLiteral("123"));
  EXPECT_EQ(shown.field->cursorPosition(), 3);
  EXPECT_EQ(g_fieldBeeps, 1);
}

TEST_F(SmartEditTest, PastedTextIsFilteredAndALongOneRefusedWhole) {
  ShownField shown;
  QTest::keyClicks(shown.field, QStringLiteral("7"));
  QApplication::clipboard()->setText(QString::fromUtf8("2·(3 + x)\xF0\x9F\x98\x80"));
  shown.field->selectAll();
  QTest::keyClick(shown.field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(shown.field->text(), QStringLiteral("2(3+)"));
  // A paste beeps once however much is filtered out of it. Here the middle dot, both blanks, the x
  // and the last character all go, and the count rises by one, where typing would beep for each.
  EXPECT_EQ(g_fieldBeeps, 1);
  // 257 digits would be cut by nobody: the field keeps what it had.
  QApplication::clipboard()->setText(QString(257, u'9'));
  // With the selection gone, the paste would add to the five characters already there instead of
  // replacing them.
  shown.field->end(false);
  QTest::keyClick(shown.field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(shown.field->text(), QStringLiteral("2(3+)"));
  EXPECT_EQ(g_fieldBeeps, 2);
  // A text the program put there is what a refused paste leaves.
  shown.field->setText(QStringLiteral("1+1"));
  QApplication::clipboard()->setText(QString(300, u'8'));
  QTest::keyClick(shown.field, Qt::Key_V, Qt::ControlModifier);
  // Falling back to "1+1" and not to the earlier "2(3+)" shows that setText also renews the text a
  // refusal returns to.
  EXPECT_EQ(shown.field->text(), QStringLiteral("1+1"));
  EXPECT_EQ(g_fieldBeeps, 3);
  // Set back by one so that the final count of 3 stands for a single beep, that of the extra typed
  // digit. A beep from the paste of exactly 256 characters would make it 4.
  g_fieldBeeps = 2;
  // Exactly full is fine; one more typed character is refused.
  shown.field->selectAll();
  QApplication::clipboard()->setText(QString(256, u'1'));
  QTest::keyClick(shown.field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(shown.field->text().size(), 256);
  QTest::keyClick(shown.field, Qt::Key_2);
  EXPECT_EQ(shown.field->text(), QString(256, u'1'));
  EXPECT_EQ(g_fieldBeeps, 3);
}

TEST_F(SmartEditTest, SetValueShowsTheFieldsPrecision) {
  struct Case {
    const char* name;
    const char16_t* allowed;  // null: the default set
    int32_t precision;
    double value;
    QString shown;
    int32_t kind;
  };
  // Without a separator in the allowed set the fraction is cut, not rounded: 3.7 shows 3. The
  // value kind is then 0 although the precision is 1; in the other rows it equals the precision.
  const Case cases[] = {
      {"one decimal by default", nullptr, 1, 2.5, QStringLiteral("2.5"), 1},
      {"a whole number keeps one decimal", nullptr, 1, 3.0, QStringLiteral("3.0"), 1},
      {"three decimals", nullptr, 3, 0.125, QStringLiteral("0.125"), 3},
      {"no separator: 3.7 shows 3", u"0123456789", 1, 3.7, QStringLiteral("3"), 0},
      {"no separator: 0.4 shows 0", u"0123456789", 1, 0.4, QStringLiteral("0"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmartEdit field(nullptr, c.allowed);
    field.SetPrecision(c.precision);
    field.SetValue(c.value);
    EXPECT_EQ(field.text(), c.shown);
    EXPECT_EQ(field.GetValueKind(), c.kind);
    EXPECT_FALSE(field.IsEdited());
    // No case uses -1, so a read that returned true without writing its result would be caught.
    // The 3.7 row matters most here: its text is "3", but 3.7 must come back.
    double read = -1;
    ASSERT_TRUE(field.GetValue(&read, true));
    EXPECT_EQ(read, c.value) << "an unedited field reads its stored value exactly";
  }
  EXPECT_TRUE(shell.texts.empty());
}

TEST_F(SmartEditTest, GetValueEvaluatesAnEditedTextAndReportsABadOneOnce) {
  SmartEdit field;
  field.SetValue(4);
  // Text set by the program counts as an edit, so the next read evaluates it, 2*(1+0.5) = 3,
  // instead of returning the stored 4.
  field.setText(QStringLiteral("2*(1+0.5)"));
  double value = 0;
  ASSERT_TRUE(field.GetValue(&value, true));
  EXPECT_EQ(value, 3.0);
  EXPECT_EQ(field.StoredValue(), 4.0) << "the stored value stays until the next SetValue";

  field.setText(QStringLiteral("2*("));
  value = -1;
  EXPECT_FALSE(field.GetValue(&value, true));
  ASSERT_EQ(shell.texts.size(), 1u);
  EXPECT_EQ(shell.texts[0], QString::fromUtf8("请输入一个合法的表达式。"));
  EXPECT_EQ(shell.captions[0], QString::fromUtf8("必须是数值"));
  EXPECT_EQ(field.text(), QStringLiteral("2*(")) << "a bad text stays for the user to mend";
  // The second argument decides whether a failure is reported; the read fails either way.
  EXPECT_FALSE(field.GetValue(&value, false));
  EXPECT_EQ(shell.texts.size(), 1u) << "no report without a data exchange";

  // An emptied field reports and gets its last value back, all selected.
  field.setText(QString());
  EXPECT_FALSE(field.GetValue(&value, true));
  EXPECT_EQ(shell.texts.size(), 2u);
  // The text is rebuilt from the stored value 4, not from the 3 that was evaluated last, because
  // reading never stored that 3.
  EXPECT_EQ(field.text(), QStringLiteral("4.0"));
  EXPECT_EQ(field.selectedText(), QStringLiteral("4.0"));

  EXPECT_TRUE(FieldTextIsNumber(&field));
  field.setText(QStringLiteral("3/("));
  EXPECT_FALSE(FieldTextIsNumber(&field));

  // A quiet field reports nothing.
  field.SetQuiet(true);
  field.setText(QStringLiteral("("));
  EXPECT_FALSE(field.GetValue(&value, true));
  // The count is still 2 after FieldTextIsNumber met "3/(" as well, so this also shows that asking
  // the question raises no error box.
  EXPECT_EQ(shell.texts.size(), 2u);
}

TEST_F(SmartEditTest, WhatIsNoFiniteNumberIsRefusedAndNothingIsStored) {
  // Texts the field may hold through the clipboard or the program.
  const QString texts[] = {
      QStringLiteral("0/0"),  QStringLiteral("10^400"),    QStringLiteral("-10^400"),
      QStringLiteral("nan"),  QStringLiteral("inf"),       QString(300, u'('),
      QString(4000, u'9'),    QStringLiteral("1e999"),     QString::fromUtf8("\xF0\x9F\x98\x80"),
      QStringLiteral("1..2"), QStringLiteral("^^*//++--"),
  };
  // The long digit string has to reach the evaluator uncut: 256 nines still fit in a double, whose
  // limit is about 1.8e308, while 4000 overflow. Likewise 10^400 overflows and 0/0 has no value.
  for (const QString& text : texts) {
    SCOPED_TRACE(text.left(20).toStdString());
    SmartEdit field;
    field.SetQuiet(true);
    field.SetValue(1.5);
    field.setText(text);
    double value = 7;
    EXPECT_FALSE(field.GetValue(&value, true));
    // A failed read is allowed to change the output, so the test does not insist on the 7; it must
    // merely never hand out an infinity or a NaN.
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_EQ(field.StoredValue(), 1.5);
  }
}

TEST_F(SmartEditTest, RoundFieldToTenthTakesHalvesAwayFromZero) {
  // 1.25 is exact in binary, so it is a true tie: ten times it is 12.5, which goes to 13 and shows
  // 1.3. Rounding halves to even would show 1.2.
  const std::pair<double, QString> cases[] = {
      {1.25, QStringLiteral("1.3")},
      {-1.25, QStringLiteral("-1.3")},
      {0.04, QStringLiteral("0.0")},
      {2.0, QStringLiteral("2.0")},
  };
  for (const auto& [value, shown] : cases) {
    SmartEdit field;
    field.SetValue(value);
    RoundFieldToTenth(&field);
    EXPECT_EQ(field.text(), shown) << value;
  }
  // An edited text is read first.
  SmartEdit field;
  field.setText(QStringLiteral("5/4"));
  RoundFieldToTenth(&field);
  // Unlike GetValue, rounding stores its result: 5/4 reads as 1.25 and 1.3 becomes the stored
  // value.
  EXPECT_EQ(field.StoredValue(), 1.3);
}

// A dialog with one expression field bound to a real and a second field,
// counting the callback's runs.
class FieldDialog : public VelDialog {
 public:
  explicit FieldDialog(bool withCallback)
      : VelDialog(nullptr, withCallback ? &FieldDialog::Callback : nullptr, this, false) {
    auto* layout = new QVBoxLayout(this);
    field = new SmartEdit(this);
    next = new QLineEdit(this);
    layout->addWidget(field);
    layout->addWidget(next);
    // The kind and value are filled in before the binding, which takes the address of this member.
    // The 2.5 is what tests expect to find again after a cancelled or refused entry.
    real.kind = kFieldReal;
    real.value.d = 2.5;
    BindField(&real, field);
    AddStandardButtons();
  }
  static int32_t Callback(Sketch*, void* context) {
    // The constructor passes this as the context, so the cast back must name FieldDialog and not
    // its base.
    auto* dialog = static_cast<FieldDialog*>(context);
    ++dialog->callbacks;
    // Zero means that nothing is reloaded, so a test cannot ask for a reload to 0. Returning 1
    // tells the dialog that the bound value changed and the field must show it again.
    if (dialog->reloadWith == 0) return 0;
    dialog->real.value.d = dialog->reloadWith;
    return 1;
  }
  double reloadWith = 0;
  SmartEdit* field;
  QLineEdit* next;
  DialogField real;
  int callbacks = 0;
};

class SmartEditDialog : public SmartEditTest {
 protected:
  void SetUp() override {
    SmartEditTest::SetUp();
    main.resize(640, 480);
    main.show();
    VelDialog::SetMainWindow(&main);
  }
  void TearDown() override {
    // The main window is a fixture member and outlives TearDown, so the registered pointer is
    // dropped while it is still valid.
    VelDialog::SetMainWindow(nullptr);
    SmartEditTest::TearDown();
  }
  static bool Activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitFor([window] { return window->isActiveWindow(); });
  }
  QMainWindow main;
};

TEST_F(SmartEditDialog, TypingUpdatesTheDialogLiveWithoutReports) {
  FieldDialog dialog(true);
  // RunModal returns only when the dialog closes, so the typing is queued beforehand and runs
  // inside its event loop; reject() then ends the loop.
  QTimer::singleShot(0, &dialog, [&] {
    ASSERT_TRUE(Activate(&dialog));
    dialog.field->setFocus();
    dialog.field->selectAll();
    QTest::keyClicks(dialog.field, QStringLiteral("2*("));
    QTest::keyClicks(dialog.field, QStringLiteral("3)"));
    dialog.reject();
  });
  dialog.RunModal();
  // The characters are 2, *, (, 3 and ). The callback runs even while the text is unfinished, as
  // at "2*(", and only the complete 2*(3) yields the 6. Cancelling afterwards does not take the
  // stored 6 back.
  EXPECT_EQ(dialog.callbacks, 5) << "one live update per typed character";
  EXPECT_EQ(dialog.real.value.d, 6.0) << "the last live read stored the value";
  EXPECT_TRUE(shell.texts.empty());
}

// The callback changes the value while the user types: the field shows
// it rounded, yet reads back the value itself.
TEST_F(SmartEditDialog, AReloadDuringTypingLeavesTheFieldUnedited) {
  FieldDialog dialog(true);
  // One decimal cannot hold 1.25, so reading exactly 1.25 proves that the stored value was used
  // and not the shown text. The typed 7 would have read as 7.
  dialog.reloadWith = 1.25;
  double read = 0;
  bool edited = true;
  QTimer::singleShot(0, &dialog, [&] {
    ASSERT_TRUE(Activate(&dialog));
    dialog.field->setFocus();
    dialog.field->selectAll();
    QTest::keyClicks(dialog.field, QStringLiteral("7"));
    edited = dialog.field->IsEdited();
    EXPECT_TRUE(dialog.field->GetValue(&read, true));
    dialog.reject();
  });
  dialog.RunModal();
  EXPECT_FALSE(edited);
  EXPECT_EQ(read, 1.25);
  EXPECT_TRUE(shell.texts.empty());
}

TEST_F(SmartEditDialog, TabbingOutOfABadExpressionReportsOnceAndKeepsTheFocus) {
  struct Case {
    const char* name;
    QString typed;
    QString after;
  };
  const Case cases[] = {
      {"an open bracket", QStringLiteral("2*("), QStringLiteral("2*(")},
      {"an emptied field gets its last value back", QString(), QStringLiteral("2.5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell.texts.clear();
    FieldDialog dialog(false);
    QWidget* focusAfter = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
      ASSERT_TRUE(Activate(&dialog));
      dialog.field->setFocus();
      dialog.field->selectAll();
      // The explicit Delete matters for the second case, which types nothing and would otherwise
      // leave the old 2.5 in place.
      QTest::keyClick(dialog.field, Qt::Key_Delete);
      QTest::keyClicks(dialog.field, c.typed);
      QTest::keyClick(dialog.field, Qt::Key_Tab);
      // Taken before reject(), since closing the dialog moves the focus.
      focusAfter = QApplication::focusWidget();
      dialog.reject();
    });
    dialog.RunModal();
    EXPECT_EQ(shell.texts.size(), 1u);
    EXPECT_EQ(focusAfter, dialog.field);
    EXPECT_EQ(dialog.field->text(), c.after);
    EXPECT_EQ(dialog.real.value.d, 2.5);
  }
}

TEST_F(SmartEditDialog, LeavingWithEscapeOrCancelHoldingABadExpressionIsSilent) {
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    FieldDialog dialog(false);
    QTimer::singleShot(0, &dialog, [&] {
      ASSERT_TRUE(Activate(&dialog));
      dialog.field->setFocus();
      dialog.field->selectAll();
      QTest::keyClicks(dialog.field, QStringLiteral("2*("));
      if (escape) {
        QTest::keyClick(dialog.field, Qt::Key_Escape);
      } else {
        QWidget* cancel = FindControl(&dialog, kControlIdCancel);
        ASSERT_NE(cancel, nullptr);
        // The press has to pass through the window so that the dialog can tell a cancel from an
        // ordinary loss of focus, which would report the open bracket.
        ClickAsTheSystemDoes(cancel);
      }
    });
    EXPECT_EQ(dialog.RunModal(), VelDialog::kResultCancel);
    EXPECT_EQ(dialog.real.value.d, 2.5);
    EXPECT_TRUE(shell.texts.empty());
    shell.texts.clear();
  }
}

TEST_F(SmartEditDialog, OkReadsTheExpression) {
  FieldDialog dialog(false);
  QTimer::singleShot(0, &dialog, [&] {
    ASSERT_TRUE(Activate(&dialog));
    dialog.field->setFocus();
    dialog.field->selectAll();
    QTest::keyClicks(dialog.field, QStringLiteral("p/2"));
    ClickAsTheSystemDoes(FindControl(&dialog, kControlIdOk));
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultOk);
  // The literal is pi to 13 decimals, off by less than 1e-14, so the tolerance covers it.
  EXPECT_NEAR(dialog.real.value.d, 3.1415926535898 / 2, 1e-12);
  EXPECT_TRUE(shell.texts.empty());
}

TEST_F(SmartEditTest, EscapeGivesTheFocusToTheMainWindowWhenAsked) {
  QMainWindow main;
  main.setFocusPolicy(Qt::StrongFocus);
  auto* field = new SmartEdit(&main, nullptr, true);
  main.setCentralWidget(field);
  VelDialog::SetMainWindow(&main);
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.isActiveWindow(); }));
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), &main);
  // The window is local to this test, so the registered pointer must be cleared before it goes out
  // of scope.
  VelDialog::SetMainWindow(nullptr);
}

TEST_F(SmartEditTest, TheSliderFieldKeepsItsLimitsAndMovesTheSlider) {
  struct Case {
    QString typed;
    QString shown;
    int position;
  };
  // A value outside the limits is replaced in the text too: 150 becomes 100.0. One within them
  // keeps the text as typed, so "2*20" stays while the slider goes to 40. The slider takes whole
  // positions, hence 33 for 33.4.
  const Case cases[] = {
      {QStringLiteral("150"), QStringLiteral("100.0"), 100},
      {QStringLiteral("2*20"), QStringLiteral("2*20"), 40},
      {QStringLiteral("-5"), QStringLiteral("0.0"), 0},
      {QStringLiteral("33.4"), QStringLiteral("33.4"), 33},
      {QStringLiteral("("), QStringLiteral("("), 50},  // the stored value stands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setRange(0, 100);
    auto* field = new SliderEdit(slider, nullptr, &window);
    field->SetQuiet(true);
    field->SetLimits(0, 100);
    // The start at 50 differs from the position expected in each readable case, so the slider has
    // to move there; for "(" it has to stay. SetValue is followed by FollowValue, which brings the
    // slider to the value.
    field->SetValue(50);
    field->FollowValue();
    EXPECT_EQ(slider->value(), 50);
    auto* other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(slider);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, c.typed);
    other->setFocus();  // leaving the field commits it
    EXPECT_EQ(field->text(), c.shown);
    EXPECT_EQ(slider->value(), c.position);
  }
}

}  // namespace
}  // namespace vel
