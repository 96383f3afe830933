// Data ▸ 计算 in the program as main wires it: the calculator's keypad
// inserts its tokens, a typed "+" shows its key pressed for a moment while
// the program runs on, OK waits for a complete expression (and Enter with
// it), the hint shows for an empty box and the preview for an expression,
// and a calculation has no variable key.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "dialogs/calc_editor_widget.h"
#include "dialogs/calculator_dialog.h"
#include "dialogs/control_id.h"
#include "dialogs/mfs_button.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "values/calc_editor.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

constexpr uint16_t kKeyOne = 1081;
constexpr uint16_t kKeyTwo = 1082;
constexpr uint16_t kKeyPlus = 1093;
constexpr uint16_t kKeyVariable = 1099;
constexpr uint16_t kNotationButton = 7;

class CalculatorKeypad : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(NewSketch(), nullptr);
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

}  // namespace
}  // namespace program_testing
}  // namespace vel
