// A sound button as the program wires it: made from the Edit menu's row
// over a function typed into the calculator (after the offer to measure
// angles in radians), it plays on the null output, keeps its two buffers
// queued from the frame tick, and stops when clicked again; the next sound
// takes the closed device.
#include <QAbstractButton>
#include <QByteArray>
#include <QMessageBox>
#include <QTest>

#include "dialogs/base/control_id.h"
#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/number/calculator_dialog.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "engine/services/dialog_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/action_button.h"
#include "interaction/sound_check.h"
#include "interaction/tone_generator.h"
#include "interaction/wave_player.h"
#include "program_fixture.h"
#include "values/calculation.h"

namespace vel {
namespace program_testing {
namespace {

class SoundButtonScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    // A test machine has no sound device: the program's own null output
    // stands in for it.
    hadAudioChoice_ = qEnvironmentVariableIsSet("VELORA_AUDIO");
    oldAudioChoice_ = qgetenv("VELORA_AUDIO");
    qputenv("VELORA_AUDIO", "null");
    // The radians question is asked once a run; each test is a new run.
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(NewSketch(), nullptr);
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    if (hadAudioChoice_) {
      qputenv("VELORA_AUDIO", oldAudioChoice_);
    } else {
      qunsetenv("VELORA_AUDIO");
    }
  }

  // Data ▸ 新建函数 with the expression typed into the calculator.
  GObj* SoundFunction(const QString& typed) {
    OnModal([typed](QWidget* w) {
      auto* dialog = qobject_cast<CalculatorDialog*>(w);
      ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
      dialog->Editor()->setFocus();
      QTest::keyClicks(dialog->Editor(), typed);
      ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
    });
    EXPECT_TRUE(Menu({"数据", "新建函数"}));
    EXPECT_EQ(PendingModalSteps(), 0u);
    GObj* last = nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsFunctionObject(o)) last = o;
    }
    return last;
  }
  // The question box answered Yes or No; its text is kept.
  void AnswerSoundQuestion(bool yes) {
    OnModal([this, yes](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr) << w->metaObject()->className();
      questions.push_back(box->text());
      for (QAbstractButton* button : box->buttons()) {
        const QMessageBox::ButtonRole role = box->buttonRole(button);
        const bool isYes = role == QMessageBox::YesRole || role == QMessageBox::AcceptRole;
        const bool isNo = role == QMessageBox::NoRole || role == QMessageBox::RejectRole;
        if ((yes && isYes) || (!yes && isNo)) {
          button->click();
          return;
        }
      }
      ADD_FAILURE() << "no answer button";
      box->reject();
    });
  }
  // Edit ▸ 操作类按钮 ▸ 声音 over the function selected alone; the newest
  // button, or null when none was made.
  // `made`: a button is expected, and its sheet opens.
  ActionButton* SoundButtonFromMenu(GObj* function, bool made = true) {
    Click(QPoint(5, 5));
    Click(MiddleOf(function));
    // A new button's Properties open on its page: a sound button's is the
    // Label page.
    if (made)
      OnModal([](QWidget* w) {
        auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
        ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
        ASSERT_NE(sheet->ActivePage(), nullptr);
        EXPECT_EQ(sheet->ActivePage()->PageId(), kPropertiesLabelPage);
        EXPECT_TRUE(ClickControl(w, kControlIdOk));
      });
    EXPECT_TRUE(Menu({"编辑", "操作类按钮", "声音"}));
    ActionButton* last = nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      if (ActionButton* b = AsButton(o)) last = b;
    }
    Click(QPoint(5, 5));
    return last;
  }
  GObj* ButtonObject() {
    for (GObj* o : Objects(ActiveSketch())) {
      if (AsButton(o) != nullptr) return o;
    }
    return nullptr;
  }

  QStringList questions;

 private:
  bool hadAudioChoice_ = false;
  QByteArray oldAudioChoice_;
};

TEST_F(SoundButtonScenario, PlaysOnTheNullOutputUntilClickedAgain) {
  GObj* f = SoundFunction(QStringLiteral("sin(2000*x)"));
  ASSERT_NE(f, nullptr);
  // A new sketch measures angles in degrees: the button offers radians.
  ASSERT_NE(ActiveSketch()->defaults.angleUnit, 0);
  AnswerSoundQuestion(true);
  ActionButton* b = SoundButtonFromMenu(f);
  EXPECT_EQ(PendingModalSteps(), 0u);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, kButtonSoundOne);
  EXPECT_EQ(questions.size(), 1);  // only the radians question
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  EXPECT_EQ(ActiveSketch()->defaults.angleUnit, 0);

  GObj* button = ButtonObject();
  ASSERT_NE(button, nullptr);
  Click(MiddleOf(button));
  ASSERT_NE(b->player, nullptr);
  auto* generator = static_cast<ToneGenerator*>(b->player);
  EXPECT_EQ(generator->channelCount, 1);
  // Two blocks of 0.15 s are queued at once; the tick keeps refilling them.
  Settle(500);
  ASSERT_EQ(b->player, generator);
  EXPECT_GE(generator->t, 4 * kToneBlockDuration);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

  Click(MiddleOf(button));
  EXPECT_EQ(b->player, nullptr);
  EXPECT_EQ(PooledToneDeviceCount(), 1);
  Click(MiddleOf(button));
  EXPECT_NE(b->player, nullptr);
  EXPECT_EQ(PooledToneDeviceCount(), 0);
  Click(MiddleOf(button));
  EXPECT_EQ(b->player, nullptr);
}

TEST_F(SoundButtonScenario, AConstantFunctionAsksBeforeTheButtonIsMade) {
  // No trigonometry, so no radians question: only the constant's.
  GObj* f = SoundFunction(QStringLiteral("0.5"));
  ASSERT_NE(f, nullptr);
  AnswerSoundQuestion(false);
  EXPECT_EQ(SoundButtonFromMenu(f, false), nullptr);
  ASSERT_EQ(questions.size(), 1);
  AnswerSoundQuestion(true);
  EXPECT_NE(SoundButtonFromMenu(f), nullptr);
  EXPECT_EQ(questions.size(), 2);
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_NE(ActiveSketch()->defaults.angleUnit, 0);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
