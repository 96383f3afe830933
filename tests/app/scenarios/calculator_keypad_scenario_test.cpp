// Data ▸ 计算 in the program as main wires it: the calculator's keypad
// inserts its tokens, a typed "+" shows its key pressed for a moment while
// the program runs on, OK waits for a complete expression (and Enter with
// it), the hint shows for an empty box and the preview for an expression,
// and a calculation has no variable key but a wide 0 key and the locale's
// point; the variable key follows the notation, the values menu lights up
// its highlighted value, and the display's splitter keeps both sides.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/base/control_id.h"
#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/graph/parameter_dialog.h"
#include "dialogs/number/calculator_dialog.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/sketch.h"
#include "interaction/object_emphasis.h"
#include "program_fixture.h"
#include "values/calc_editor.h"
#include "values/calculation.h"
#include "values/expression_token.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

constexpr uint16_t kKeyOne = 1081;
constexpr uint16_t kKeyTwo = 1082;
constexpr uint16_t kKeyPlus = 1093;
constexpr uint16_t kKeyVariable = 1099;
constexpr uint16_t kKeyZero = 1080;
constexpr uint16_t kKeyThree = 1083;
constexpr uint16_t kKeyPoint = 1090;
constexpr uint16_t kValuesButton = 4;
constexpr uint16_t kNotationButton = 7;

class CalculatorKeypad : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(NewSketch(), nullptr);
  }
  // Inside a dialog's step the fixture's own popup watch waits for the
  // step: the menu a button opens is answered by a watch of its own.
  static void AnswerMenu(QPushButton* button, const std::function<void(QMenu*)>& answer) {
    QTimer watch;
    bool answered = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || answered || !menu->isVisible()) return;
      answered = true;
      answer(menu);
      menu->close();
    });
    watch.start(20);
    button->click();
    watch.stop();
  }
  std::vector<GObj*> Calculations() {
    std::vector<GObj*> out;
    for (GObj* o : Objects(ActiveSketch())) {
      if (ClassOf(o) == ObjectClass::Calculation && !IsFunctionObject(o) && !IsParameterObject(o)) {
        out.push_back(o);
      }
    }
    return out;
  }
};

TEST_F(CalculatorKeypad, TypedPlusFlashesItsKeyWhileTheProgramRunsOn) {
  bool downAtOnce = false;
  bool upLater = true;
  bool hintWhenEmpty = false;
  bool okWhileIncomplete = true;
  bool stayedOnEnter = false;
  bool previewForExpression = false;
  bool okWhenComplete = false;
  bool noVariableKey = false;
  OnModal([&](QWidget* w) {
    auto* dialog = qobject_cast<CalculatorDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    noVariableKey =
        !dialog->Key(kKeyVariable)->isVisible() && !dialog->Key(kNotationButton)->isVisible();
    hintWhenEmpty = dialog->Hint()->isVisible() && !dialog->Hint()->text().isEmpty();
    ASSERT_TRUE(ClickControl(dialog, kKeyOne));
    QTest::keyClicks(dialog->Editor(), QStringLiteral("+"));
    // Back from the key at once: the key shows pressed, and lets go
    // without anyone waiting for it.
    downAtOnce = dialog->Key(kKeyPlus)->isDown();
    Settle(250);
    upLater = dialog->Key(kKeyPlus)->isDown();
    okWhileIncomplete = dialog->OkButton()->isEnabled();
    QTest::keyClick(dialog->Editor(), Qt::Key_Return);
    Settle(30);
    stayedOnEnter = dialog->isVisible();
    ASSERT_TRUE(ClickControl(dialog, kKeyTwo));
    Settle(30);
    previewForExpression = !dialog->Hint()->isVisible() && dialog->Preview()->isVisible() &&
                           dialog->Preview()->Content() != nullptr;
    okWhenComplete = dialog->OkButton()->isEnabled();
    ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"数据", "计算"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(noVariableKey);
  EXPECT_TRUE(hintWhenEmpty);
  EXPECT_TRUE(downAtOnce);
  EXPECT_FALSE(upLater);
  EXPECT_FALSE(okWhileIncomplete);
  EXPECT_TRUE(stayedOnEnter);
  EXPECT_TRUE(previewForExpression);
  EXPECT_TRUE(okWhenComplete);
  ASSERT_EQ(Calculations().size(), 1u);
  EXPECT_DOUBLE_EQ(AsValueObject(Calculations()[0])->value, 3.0);
}

// A calculation has no variable: the point key sits where the variable key
// would, and the 0 key reaches the point's old place; each key shows its
// own glyph, and a comma locale's point key shows the comma and takes it.
TEST_F(CalculatorKeypad, ACalculationsKeypadHasAWideZeroAndTheLocalesPoint) {
  struct Case {
    char16_t separator;
    const char* typed;
    const char* pointSymbol;
  };
  const Case cases[] = {{u'.', "1.5+1", "."}, {u',', "1,5+1", ","}};
  const char16_t before = DecimalSeparator();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointSymbol);
    SetDecimalSeparator(c.separator);
    bool wideZero = false;
    bool pointMoved = false;
    bool glyphs = false;
    QString pointSymbol;
    bool typedComplete = false;
    OnModal([&](QWidget* w) {
      auto* dialog = qobject_cast<CalculatorDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      Settle(30);
      QPushButton* zero = dialog->Key(kKeyZero);
      QPushButton* three = dialog->Key(kKeyThree);
      QPushButton* point = dialog->Key(kKeyPoint);
      wideZero = zero->width() > three->width() * 3 / 2;
      pointMoved = point->geometry().left() == three->geometry().left();
      glyphs = !zero->icon().isNull() && zero->iconSize() == QSize(14, 14) &&
               CalculatorDialog::KeySymbol(zero) == QStringLiteral("0");
      pointSymbol = CalculatorDialog::KeySymbol(point);
      QTest::keyClicks(dialog->Editor(), QString::fromUtf8(c.typed));
      Settle(30);
      typedComplete = dialog->OkButton()->isEnabled();
      ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
    });
    ASSERT_TRUE(Menu({"数据", "计算"}));
    EXPECT_EQ(PendingModalSteps(), 0u);
    EXPECT_TRUE(wideZero);
    EXPECT_TRUE(pointMoved);
    EXPECT_TRUE(glyphs);
    EXPECT_EQ(pointSymbol, QString::fromUtf8(c.pointSymbol));
    EXPECT_TRUE(typedComplete);
    ASSERT_FALSE(Calculations().empty());
    EXPECT_DOUBLE_EQ(AsValueObject(Calculations().back())->value, 2.5);
  }
  SetDecimalSeparator(before);
}

// A new function's variable key shows x; choosing r = f(θ) in the 方程
// menu (under its greyed title) turns it into θ.
TEST_F(CalculatorKeypad, TheVariableKeyFollowsTheChosenNotation) {
  QString first;
  QString after;
  QString title;
  bool titleGreyed = false;
  bool separatorNext = false;
  OnModal([&](QWidget* w) {
    auto* dialog = qobject_cast<CalculatorDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    Settle(30);
    ASSERT_TRUE(dialog->Key(kKeyVariable)->isVisible());
    first = CalculatorDialog::KeySymbol(dialog->Key(kKeyVariable));
    AnswerMenu(dialog->Key(kNotationButton), [&](QMenu* menu) {
      const QList<QAction*> actions = menu->actions();
      ASSERT_GE(actions.size(), 3);
      title = actions[0]->text();
      titleGreyed = !actions[0]->isEnabled();
      separatorNext = actions[1]->isSeparator();
      for (QAction* a : actions) {
        if (a->data().toInt() == static_cast<int>(kTokenInternal | kExprROfTheta)) {
          a->trigger();
          break;
        }
      }
    });
    Settle(30);
    after = CalculatorDialog::KeySymbol(dialog->Key(kKeyVariable));
    ASSERT_TRUE(ClickControl(dialog, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"数据", "新建函数"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(first, QStringLiteral("x"));
  EXPECT_EQ(title, QStringLiteral("方程(Q)"));
  EXPECT_TRUE(titleGreyed);
  EXPECT_TRUE(separatorNext);
  EXPECT_EQ(after, QStringLiteral("θ"));
}

// While the 数值 menu is open, the value under the highlight lights up in
// the sketch; closing the menu puts it out.
TEST_F(CalculatorKeypad, TheValuesMenuEmphasisesTheHighlightedValue) {
  GObj* parameter = MakeParameter(QStringLiteral("3"));
  ASSERT_NE(parameter, nullptr);
  GObj* lit = nullptr;
  GObj* afterwards = parameter;
  OnModal([&](QWidget* w) {
    auto* dialog = qobject_cast<CalculatorDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    Settle(30);
    AnswerMenu(dialog->Key(kValuesButton), [&](QMenu* menu) {
      for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isEnabled()) continue;
        menu->setActiveAction(a);
        Settle(10);
        if (EmphasizedObject() != nullptr) {
          lit = EmphasizedObject();
          break;
        }
      }
    });
    Settle(30);
    afterwards = EmphasizedObject();
    ASSERT_TRUE(ClickControl(dialog, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"数据", "计算"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(lit, parameter);
  EXPECT_EQ(afterwards, nullptr);
}

// The boundary between the display and the preview moves with a drag and
// stops where either would be lower than 36 pixels.
TEST_F(CalculatorKeypad, TheSplitterKeepsBothSidesAtLeast36PixelsHigh) {
  int displayAfterUp = 0;
  int previewAfterDown = 0;
  bool sizingCursor = false;
  bool textCursor = false;
  OnModal([&](QWidget* w) {
    auto* dialog = qobject_cast<CalculatorDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    Settle(30);
    QSplitter* splitter = dialog->Splitter();
    QWidget* handle = splitter->handle(1);
    sizingCursor = handle->cursor().shape() == Qt::SizeVerCursor;
    textCursor = dialog->Editor()->cursor().shape() == Qt::IBeamCursor;
    auto drag = [&](int dy) {
      const QPoint at = handle->rect().center();
      QTest::mousePress(handle, Qt::LeftButton, {}, at);
      QTest::mouseMove(handle, at + QPoint(0, dy / 2));
      QTest::mouseMove(handle, at + QPoint(0, dy));
      QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, dy));
      Settle(20);
    };
    drag(-600);
    displayAfterUp = dialog->Editor()->height();
    drag(1200);
    previewAfterDown = splitter->widget(1)->height();
    ASSERT_TRUE(ClickControl(dialog, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"数据", "计算"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(sizingCursor);
  EXPECT_TRUE(textCursor);
  EXPECT_EQ(displayAfterUp, 36);
  EXPECT_EQ(previewAfterDown, 36);
}

// The New Parameter command's key (Shift+Ctrl+P) typed in the calculator
// makes a parameter through its dialog and inserts it; Ctrl+P alone is not
// that key.
TEST_F(CalculatorKeypad, TheNewParameterKeyInsertsANewParameter) {
  size_t afterPlainCtrl = 99;
  size_t afterShiftCtrl = 0;
  bool dialogShown = false;
  OnModal([&](QWidget* w) {
    auto* dialog = qobject_cast<CalculatorDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    Settle(30);
    // The parameter's dialog opens inside this step: answered here.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* parameter = qobject_cast<ParameterDialog*>(QApplication::activeModalWidget());
      if (parameter == nullptr || !parameter->isVisible()) return;
      dialogShown = true;
      parameter->OkButton()->click();
    });
    answer.start(20);
    QTest::keyClick(dialog->Editor(), Qt::Key_P, Qt::ControlModifier);
    Settle(60);
    afterPlainCtrl = dialog->Editor()->Editor().Tokens().size();
    QTest::keyClick(dialog->Editor(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    Settle(60);
    answer.stop();
    afterShiftCtrl = dialog->Editor()->Editor().Tokens().size();
    ASSERT_TRUE(ClickControl(dialog, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"数据", "计算"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(afterPlainCtrl, 0u);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(afterShiftCtrl, 1u);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
