// Sound of real function objects: the PCM of a compiled function, and the
// questions asked before a sound button is made of it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/genus_table.h"
#include "engine/strings/messages.h"
#include "expression_test_support.h"
#include "fakes/scoped_service.h"
#include "interaction/audio_sink.h"
#include "interaction/sound_check.h"
#include "interaction/tone_generator.h"
#include "motion_fixture.h"
#include "value_test_support.h"
#include "values/calculation.h"
#include "values/measurement.h"

namespace vel::testing {
namespace {

// Answers questions in turn and records what was asked or shown.
class AnsweringShell final : public ShellServices {
 public:
  // Takes one queued answer per question; with the queue empty the answer is no, so a question the
  // test didn't expect counts as a refusal.
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t*) override {
    asked.emplace_back(text);
    // The answer is copied into a plain bool first, because the erase below moves the remaining
    // answers to the front.
    const bool answer = answers.empty() ? false : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return answer;
  }
  // Only the text is kept. No queued answer is used up, so notices and questions in one run don't
  // disturb each other.
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t*, int32_t, int32_t) override {
    shown.emplace_back(text);
    return 1;
  }
  std::vector<bool> answers;
  std::vector<std::u16string> asked;
  std::vector<std::u16string> shown;
};

// Gets the expected text from the engine's own loader, so the tests compare message codes rather
// than wording. A failed load is a nonfatal failure, since a fatal assertion cannot be used in a
// function that returns a value.
std::u16string MessageText(int32_t code) {
  EngineMessage m{};
  EXPECT_TRUE(LoadEngineMessage(code, &m));
  return m.text;
}

class SoundFunctionTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    // Unit 0 is radians: the sample test compares with std::sin directly, and a yes to the radians
    // question sets this same value.
    sketch->defaults.angleUnit = 0;
    // The fixture's shell makes way for one that answers.
    answering.emplace(&shell);
    // The message texts of StringList::Message the questions are made of.
    const std::pair<int32_t, const char16_t*> texts[] = {
        {123, u"角度单位"}, {124, u"改用弧度？"}, {156, u"声音问题"}, {158, u"不振荡"},
        {159, u"振荡太慢"}, {163, u"太安静"},     {164, u"被裁剪"},
    };
    for (const auto& [entry, text] : texts)
      services.command.strings.push_back({{StringList::Message, entry}, text});
  }
  // Compiles the source into a calculation of x and evaluates it before handing it back. The
  // request must hold its tokens and kind before the object is created from it. Failures can
  // return null, so callers assert on the result before using it.
  GObj* Function(std::string_view source) {
    CalculationRequest request;
    if (!ValueDisplaySettings::Init(sketch, kMeasureCalculation, &request)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    EXPECT_TRUE(request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size())));
    request.kind = kExprYOfX;
    ObjectBasics objectBasics;
    objectBasics.row = ToIndex(ConstraintRow::Function);
    objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
    objectBasics.genus = ToIndex(Genus::ScalarValue);
    GObj* obj = CreateConstrainedObject(*sketch, objectBasics, &request, 0, 0, nullptr, true, false,
                                        nullptr, false);
    EXPECT_NE(obj, nullptr) << source;
    if (obj != nullptr) Eval(obj);
    return obj;
  }

  AnsweringShell shell;
  // In place of the fixture's shell from the set-up on, until the fixture
  // goes (before the shell does).
  std::optional<fakes::ScopedService<ShellServices>> answering;
};

TEST_F(SoundFunctionTest, CompiledFunctionGivesTheFormulasSamples) {
  GObj* f = Function("0.5 * sin(2000 * x)");
  ASSERT_NE(f, nullptr);
  std::unique_ptr<ToneFunction> tone(NewCalculationToneFunction(sketch, f));
  ASSERT_NE(tone, nullptr);
  // An object that is no function, here a point, gives no tone.
  EXPECT_EQ(NewCalculationToneFunction(sketch, Pt(1, 1)), nullptr);
  // The function's changes are read in its own sketch.
  ++f->recomputeCount;
  const uint32_t changes = f->recomputeCount;
  EXPECT_EQ(tone->ChangeCount(), changes);

  class Device final : public AudioDevice {
   public:
    bool Write(const int16_t* frames, int32_t count, int32_t) override {
      // A frame is two 16-bit values, so count frames take 2 * count entries. Each write replaces
      // the last, which leaves just the newest block to look at.
      last.assign(frames, frames + 2 * count);
      return true;
    }
    void Reset() override {}
    void SetCompletion(Completion) override {}
    std::vector<int16_t> last;
  };
  class Sink final : public AudioSink {
   public:
    Status OpenDevice(std::unique_ptr<AudioDevice>* device) override {
      auto d = std::make_unique<Device>();
      // Ownership of the device passes to the caller; this raw pointer serves for reading the
      // samples and is good only while the device lives.
      opened = d.get();
      *device = std::move(d);
      return kStatusOk;
    }
    Device* opened = nullptr;
  } sink;
  // The sink goes in before the generator is created, so that the device opened is the recording
  // one.
  ProgramModules().Service<AudioSink>().Install(&sink);
  ToneGenerator* g = nullptr;
  ASSERT_EQ(CreateToneGenerator(nullptr, std::move(tone), &g), kStatusOk);
  // The last write is buffer 1: the second block.
  for (int32_t k : {0, 3, 100, 3306}) {
    const double t = kToneBlockDuration + k * kToneTimeStep;
    // Half amplitude scaled to 16 bits, plus 0.5, cut toward zero: a sine of 1 gives 0.5 + 16383.5
    // = 16384, a sine of -1 gives -16383. The tolerance of 1 allows for rounding at the edge of a
    // step.
    const double expected = std::trunc(0.5 + 32767 * 0.5 * std::sin(2000 * t));
    // Index 2 * k is the first of the two values of frame k.
    EXPECT_NEAR(sink.opened->last[2 * k], expected, 1) << k;
  }
  CloseAndFreeToneGenerator(g);
  CloseToneDevicePool();
}

TEST_F(SoundFunctionTest, WarningsAskWhetherToMakeTheButton) {
  struct Case {
    const char* source;
    std::vector<bool> answers;
    bool made;
    int32_t asked;  // message asked, 0 none
    int32_t shown;  // message shown, 0 none
  };
  // With x in seconds, sin(2000 * x) makes about 318 cycles a second and sin(20 * x) about 3.2,
  // hence the hearing question. 3 + sin(2000 * x) stays between 2 and 4, beyond full scale
  // throughout; that is merely shown, and the button is still made.
  const Case cases[] = {
      {"sin(2000 * x)", {}, true, 0, 0},
      {"0.5", {false}, false, kSoundNoOscillation, 0},
      {"0.5", {true}, true, kSoundNoOscillation, 0},
      {"0.01 * sin(2000 * x)", {false}, false, kSoundTooQuiet, 0},
      {"sin(20 * x)", {true}, true, kSoundBelowHearing, 0},
      {"3 + sin(2000 * x)", {}, true, 0, kSoundAlwaysClipped},
  };
  for (const Case& c : cases) {
    // One shell serves all rows, so its records are emptied and its answers replaced before each.
    shell.asked.clear();
    shell.shown.clear();
    shell.answers = c.answers;
    GObj* f = Function(c.source);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ConfirmSoundFunction(sketch, f, nullptr), c.made) << c.source;
    // Fatal on a mismatch, because the text at index 0 is read next.
    ASSERT_EQ(shell.asked.size(), c.asked != 0 ? 1u : 0u) << c.source;
    if (c.asked != 0) {
      EXPECT_EQ(shell.asked[0], MessageText(c.asked)) << c.source;
    }
    ASSERT_EQ(shell.shown.size(), c.shown != 0 ? 1u : 0u) << c.source;
    if (c.shown != 0) {
      EXPECT_EQ(shell.shown[0], MessageText(c.shown)) << c.source;
    }
  }
}

// The other tests here keep the unit at radians, where the question isn't asked, so it is still
// unused when this one runs.
TEST_F(SoundFunctionTest, TrigonometryInDegreesOffersRadiansOncePerRun) {
  sketch->defaults.angleUnit = 1;
  GObj* f = Function("sin(2000 * x)");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(UsesTrigonometry(f));
  EXPECT_FALSE(UsesTrigonometry(Function("x * x")));
  shell.answers = {true};
  EXPECT_TRUE(ConfirmSoundFunction(sketch, f, nullptr));
  ASSERT_GE(shell.asked.size(), 1u);
  EXPECT_EQ(shell.asked[0], MessageText(kAskRadiansMessage));
  // The yes changed the sketch's own default unit, not just this check.
  EXPECT_EQ(sketch->defaults.angleUnit, 0);
  // Asked once in a run, whatever the answer.
  sketch->defaults.angleUnit = 1;
  shell.asked.clear();
  // In degrees the function makes only 2000 / 360, about 5.6 cycles a second, so other questions
  // may still come. They get a yes, and the loop rules out just the radians one.
  shell.answers = {true, true};
  ConfirmSoundFunction(sketch, f, nullptr);
  for (const std::u16string& text : shell.asked) EXPECT_NE(text, MessageText(kAskRadiansMessage));
  EXPECT_EQ(sketch->defaults.angleUnit, 1);
}

}  // namespace
}  // namespace vel::testing
