// A sound button as the program wires it: made from the Edit menu's row
// over a function (after the offer to measure angles in radians), it plays
// on the null output, keeps its two buffers queued from the frame tick, and
// stops when clicked again; the next sound takes the closed device.
#include <QApplication>
#include <QElapsedTimer>
#include <memory>
#include <string_view>
#include <vector>

#include "app/audio_output.h"
#include "app/button_wiring.h"
#include "command_records.h"
#include "commands/command_table.h"
#include "engine/genus_table.h"
#include "engine/gobj_create.h"
#include "engine/selection.h"
#include "interaction/action_button.h"
#include "interaction/current_tool.h"
#include "interaction/sound_check.h"
#include "interaction/tone_generator.h"
#include "shell_fixture.h"
#include "text/install.h"
#include "values/calculation.h"
#include "values/expression_test_support.h"
#include "values/measurement.h"

namespace vel {
namespace shell_testing {
namespace {

using app_testing::kRowFunctionDefinition;

constexpr int32_t kActionButtons = 25;

class SoundButtonScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ResetCurrentToolForTesting();
    ShellFixture::SetUp();
    InstallTextLibrary();  // function objects lay out their texts
    InstallButtonWiring();
    ResetSoundQuestions();
    output = NewNullAudioSink();
    InstallAudioSink(output.get());
    VelAppDoc* document = manager->OnFileNew();
    ASSERT_NE(document, nullptr);
    ChildFrame* frame = manager->FrameOf(document);
    ASSERT_NE(frame, nullptr);
    area->setActiveSubWindow(frame);
    QCoreApplication::processEvents();
    sketch = SketchOf(document);
    SetCurrentSketch(sketch, nullptr);
  }
  void TearDown() override {
    answer = SaveAnswer::kNo;
    if (manager != nullptr) manager->CloseAllDocuments();
    CloseToneDevicePool();
    InstallAudioSink(nullptr);
    UninstallButtonWiring();
    ShellFixture::TearDown();
    ResetCurrentToolForTesting();
  }

  static GObj* Function(std::string_view source) {
    CalculationSpec spec;
    if (!ValueDisplaySpec::Init(kMeasureCalculation, &spec)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    if (!spec.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size()))) return nullptr;
    spec.kind = kExprYOfX;
    ObjectSpec objectSpec;
    objectSpec.row = kRowFunctionDefinition;
    objectSpec.classIndex = kClassCalculation;
    objectSpec.genus = kGenusScalarValue;
    GObj* obj =
        CreateConstrainedObject(objectSpec, &spec, 0, 0, nullptr, true, false, nullptr, false);
    if (obj != nullptr) GObj::Recompute(obj, nullptr, false);
    return obj;
  }
  ActionButton* MakeFromMenu(int32_t kind, GObj* function) {
    ClearSelection();
    SelectObject(function);
    CommandAction make = GetCommandAction(kActionButtons);
    EXPECT_NE(make, nullptr);
    if (make == nullptr) return nullptr;
    make(kind);
    SetCurrentSketch(sketch, nullptr);
    ActionButton* last = nullptr;
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (ActionButton* b = AsButton(obj)) last = b;
    }
    ClearSelection();
    return last;
  }
  // Frame ticks for a while of real time, as the null output finishes its
  // buffers on the event loop's timers.
  void PlayFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      FrameTick();
      SetCurrentSketch(sketch, nullptr);
    }
  }

  std::unique_ptr<AudioSink> output;
  Sketch* sketch = nullptr;
};

TEST_F(SoundButtonScenario, PlaysOnTheNullOutputUntilClickedAgain) {
  GObj* f = Function("sin(2000 * x)");
  ASSERT_NE(f, nullptr);
  // A new sketch measures angles in degrees: the button offers radians.
  ASSERT_NE(sketch->defaults.angleUnit, 0);
  shell.boxAnswer = true;
  ActionButton* b = MakeFromMenu(kButtonSoundOne, f);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, kButtonSoundOne);
  EXPECT_EQ(shell.boxes.size(), 1u);  // only the radians question
  EXPECT_EQ(sketch->defaults.angleUnit, 0);

  ClickActionButton(b);
  SetCurrentSketch(sketch, nullptr);
  ASSERT_NE(b->player, nullptr);
  auto* generator = static_cast<ToneGenerator*>(b->player);
  EXPECT_EQ(generator->channelCount, 1);
  // Two blocks of 0.15 s are queued at once; the tick keeps refilling them.
  PlayFor(500);
  ASSERT_EQ(b->player, generator);
  EXPECT_GE(generator->t, 4 * kToneBlockDuration);
  EXPECT_TRUE(shell.shown.empty());

  ClickActionButton(b);
  SetCurrentSketch(sketch, nullptr);
  EXPECT_EQ(b->player, nullptr);
  EXPECT_EQ(PooledToneDeviceCount(), 1);
  ClickActionButton(b);
  SetCurrentSketch(sketch, nullptr);
  EXPECT_NE(b->player, nullptr);
  EXPECT_EQ(PooledToneDeviceCount(), 0);
  ClickActionButton(b);
}

TEST_F(SoundButtonScenario, AConstantFunctionAsksBeforeTheButtonIsMade) {
  sketch->defaults.angleUnit = 0;
  GObj* f = Function("0.5");
  ASSERT_NE(f, nullptr);
  shell.boxAnswer = false;
  EXPECT_EQ(MakeFromMenu(kButtonSoundOne, f), nullptr);
  ASSERT_EQ(shell.boxes.size(), 1u);
  shell.boxAnswer = true;
  EXPECT_NE(MakeFromMenu(kButtonSoundOne, f), nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
