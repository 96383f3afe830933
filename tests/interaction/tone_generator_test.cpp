// The tone generator's PCM against its formulas, the two buffers on a
// recording device, the device pool, and the audibility check.
#include "interaction/tone_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/services/modules.h"
#include "interaction/audio_sink.h"
#include "interaction/sound_check.h"

namespace vel {
namespace {

// A function of t given as a lambda; NaN stands for undefined.
class LambdaTone final : public ToneFunction {
 public:
  // The change counter belongs to the test and must outlive the tone. Without one the count stays
  // 0, so an edit would not be noticed.
  explicit LambdaTone(std::function<double(double)> f, uint32_t* change = nullptr)
      : f_(std::move(f)), change_(change) {}
  // An unavailable function returns false and leaves both arrays untouched. Each time is worked
  // out as start + k * step rather than by repeated adding, so rounding does not build up along
  // the block.
  bool Sample(double start, double step, int32_t count, double* values, int32_t* defined) override {
    if (unavailable) return false;
    for (int32_t k = 0; k < count; ++k) {
      values[k] = f_(start + k * step);
      defined[k] = std::isnan(values[k]) ? 0 : 1;
    }
    return true;
  }
  uint32_t ChangeCount() const override { return change_ != nullptr ? *change_ : 0; }
  // Replaces the function without touching the change counter; the test raises the counter itself
  // to announce the edit.
  void Set(std::function<double(double)> f) { f_ = std::move(f); }
  bool unavailable = false;

 private:
  std::function<double(double)> f_;
  uint32_t* change_;
};

// One recorded write. Frames are interleaved, left then right, and the tag is the buffer index, or
// -1 for the block of silence.
struct WrittenBuffer {
  std::vector<int16_t> frames;
  int32_t tag;
};

// A device that plays nothing. Buffers stay busy until a test calls done with a tag, which puts
// the timing of completions in the test's hands.
class RecordingDevice final : public AudioDevice {
 public:
  explicit RecordingDevice(int32_t id) : id(id) {}
  bool Write(const int16_t* frames, int32_t frameCount, int32_t tag) override {
    // Two samples per frame, hence 2 * frameCount. The samples are copied because the caller
    // refills its buffers later. A write that is going to fail is recorded too.
    writes.push_back({std::vector<int16_t>(frames, frames + 2 * frameCount), tag});
    return !failWrites;
  }
  void Reset() override { ++resets; }
  void SetCompletion(Completion completion) override { done = std::move(completion); }

  int32_t id;
  std::vector<WrittenBuffer> writes;
  int32_t resets = 0;
  bool failWrites = false;
  Completion done;
};

class RecordingSink final : public AudioSink {
 public:
  RecordingSink() { ProgramModules().Service<AudioSink>().Install(this); }
  // Pooled devices outlive their players, so the pool is emptied here; a device left in it would
  // be reused by the next test and spoil its count of opened devices.
  ~RecordingSink() override { CloseToneDevicePool(); }
  Status OpenDevice(std::unique_ptr<AudioDevice>* device) override {
    // Failed attempts are counted as well.
    ++opened;
    if (failWith != kStatusOk) return failWith;
    auto d = std::make_unique<RecordingDevice>(opened);
    // A borrowed pointer: ownership passes to the caller, and the device lives on while a player
    // or the pool holds it.
    last = d.get();
    *device = std::move(d);
    return kStatusOk;
  }
  int32_t opened = 0;
  Status failWith = kStatusOk;
  RecordingDevice* last = nullptr;
};

// The expected sample: scale, add 0.5, cut toward zero. For 0.5 that is 16383.5 + 0.5 = 16384, but
// for -0.5 it is -16383.5 + 0.5 = -16383, so the two signs differ. The argument must already lie
// in -1 to 1.
int16_t Pcm(double clampedValue) {
  return static_cast<int16_t>(std::trunc(0.5 + 32767.0 * clampedValue));
}

std::unique_ptr<ToneFunction> Tone(std::function<double(double)> f, uint32_t* change = nullptr) {
  return std::make_unique<LambdaTone>(std::move(f), change);
}

class ToneGeneratorTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the player gives its device back while the sink and
  // the pool are still there.
  void TearDown() override { CloseAndFreeToneGenerator(generator); }
  RecordingSink sink;
  ToneGenerator* generator = nullptr;
};

TEST(ToneConstants, RateBlockAndFormat) {
  EXPECT_EQ(kToneSampleRate, 22050);
  EXPECT_EQ(kToneBlockSamples, 3307);
  EXPECT_EQ(kToneBlockBytesPerChannel, 6614);
  // 3307 / 22050 is just under 0.15 seconds. At two bytes a sample, a block takes 6614 bytes per
  // channel.
  EXPECT_DOUBLE_EQ(kToneBlockDuration, 3307.0 / 22050.0);
  EXPECT_EQ(kAudioBytesPerSecond, kAudioSampleRate * kAudioBlockAlign);
}

TEST_F(ToneGeneratorTest, CreationQueuesTwoConsecutiveBlocksAfterSilence) {
  ASSERT_EQ(CreateToneGenerator(nullptr, Tone([](double t) { return 0.8 * std::sin(2000 * t); }),
                                &generator),
            kStatusOk);
  RecordingDevice* d = sink.last;
  // Creation writes three times: the silence, then buffer 0, then buffer 1.
  ASSERT_EQ(d->writes.size(), 3u);
  EXPECT_EQ(d->writes[0].tag, -1);
  for (int16_t s : d->writes[0].frames) EXPECT_EQ(s, 0);
  EXPECT_EQ(d->writes[1].tag, 0);
  EXPECT_EQ(d->writes[2].tag, 1);
  ASSERT_EQ(d->writes[1].frames.size(), 2u * kToneBlockSamples);
  // Buffer 0 holds t = k/22050, buffer 1 the next block; one function
  // plays on both channels.
  for (int32_t block = 0; block < 2; ++block) {
    const std::vector<int16_t>& f = d->writes[1 + block].frames;
    for (int32_t k : {0, 1, 17, 1000, 3306}) {
      const double t = block * kToneBlockDuration + k * kToneTimeStep;
      const int16_t expected = Pcm(0.8 * std::sin(2000 * t));
      // One unit of slack, because a last-bit difference in t can push a value across the point
      // where truncation changes the result.
      EXPECT_NEAR(f[2 * k], expected, 1) << block << ":" << k;
      EXPECT_EQ(f[2 * k + 1], f[2 * k]);
    }
  }
  EXPECT_TRUE(WaveBufferBusy(generator, 0));
  EXPECT_TRUE(WaveBufferBusy(generator, 1));
  // The player's time is the start of the next block to compute, not the place being heard.
  EXPECT_DOUBLE_EQ(generator->t, 2 * kToneBlockDuration);
}

TEST_F(ToneGeneratorTest, SampleValuesClipHighAndLowAndRoundTowardZero) {
  // Values chosen in each block position: clipped high and low, undefined,
  // exact halves that show the truncation toward zero after adding 0.5.
  struct Case {
    double value;
    int16_t pcm;
  };
  // Full scale is not symmetric: 32767 + 0.5 cuts to 32767, but -32767 + 0.5 = -32766.5 cuts to
  // -32766. For the same reason one unit up gives 1 (from 1.5) and one unit down gives 0 (from
  // -0.5).
  const Case cases[] = {
      {2.5, 32767}, {1.0, 32767}, {-1.0, -32766}, {-7.0, -32766},     {std::nan(""), 0},
      {0.0, 0},     {0.5, 16384}, {-0.5, -16383}, {1.0 / 32767.0, 1}, {-1.0 / 32767.0, 0},
  };
  const int32_t n = static_cast<int32_t>(std::size(cases));
  auto f = [&](double t) {
    // Recovers the sample index from the time. It has to round, since t * rate may land just below
    // a whole number and a plain cast would pick the case before.
    const auto k = static_cast<int32_t>(std::lround(t * kToneSampleRate)) % n;
    return cases[k].value;
  };
  ASSERT_EQ(CreateToneGenerator(nullptr, Tone(f), &generator), kStatusOk);
  // The channel's own buffer is not interleaved, so index k is sample k. Twenty samples run
  // through the ten cases twice.
  const std::vector<int16_t>& buffer = generator->channels[0].buffers[0];
  for (int32_t k = 0; k < 2 * n; ++k) {
    EXPECT_EQ(buffer[static_cast<size_t>(k)], cases[k % n].pcm) << k;
  }
}

TEST_F(ToneGeneratorTest, TwoFunctionsGoLeftAndRight) {
  // The order is easy to get wrong: the first function is heard on the right (odd samples) and the
  // second on the left (even samples).
  ASSERT_EQ(CreateToneGenerator(Tone([](double) { return -0.25; }),
                                Tone([](double) { return 0.25; }), &generator),
            kStatusOk);
  EXPECT_EQ(generator->channelCount, 2);
  const std::vector<int16_t>& f = sink.last->writes[1].frames;
  EXPECT_EQ(f[0], Pcm(0.25));
  EXPECT_EQ(f[1], Pcm(-0.25));
  EXPECT_EQ(f[2 * 3306], Pcm(0.25));
  EXPECT_EQ(f[2 * 3306 + 1], Pcm(-0.25));
}

TEST_F(ToneGeneratorTest, UnavailableFunctionPlaysSilence) {
  auto tone = std::make_unique<LambdaTone>([](double) { return 0.9; });
  tone->unavailable = true;
  ASSERT_EQ(CreateToneGenerator(nullptr, std::move(tone), &generator), kStatusOk);
  // Creation succeeds even though Sample refuses; the block is filled with zeros instead.
  for (int16_t s : sink.last->writes[1].frames) ASSERT_EQ(s, 0);
}

TEST_F(ToneGeneratorTest, EditWhilePlayingCrossFadesOverOneBlock) {
  uint32_t change = 1;
  auto owned = std::make_unique<LambdaTone>([](double) { return 0.2; }, &change);
  // The player takes ownership, so this pointer is good while the generator lives.
  LambdaTone* tone = owned.get();
  ASSERT_EQ(CreateToneGenerator(nullptr, std::move(owned), &generator), kStatusOk);
  tone->Set([](double) { return 0.6; });
  // The raised count is what announces the edit; the poll below then fades from the old function
  // to the new one.
  ++change;
  // A completion just frees the buffer. Refilling waits for the poll.
  sink.last->done(0);
  EXPECT_FALSE(WaveBufferBusy(generator, 0));
  PollToneGenerator(generator);
  ASSERT_EQ(sink.last->writes.size(), 4u);
  const std::vector<int16_t>& f = sink.last->writes[3].frames;
  EXPECT_EQ(sink.last->writes[3].tag, 0);
  const double n = kToneBlockSamples;
  for (int32_t k : {0, 1, 1653, 3306}) {
    // The weight starts at 0 and ends at 3306 / 3307, so the block opens on the old value and
    // stops just short of the new one. At k = 1653 it is about 0.49985, giving about 0.39994.
    const double w = k / n;
    const double value = (1 - w) * 0.2 + w * 0.6;
    EXPECT_EQ(f[2 * k], static_cast<int16_t>(std::trunc(value * 32767 + 0.5))) << k;
  }
  // The block after the fade plays the new function alone.
  sink.last->done(1);
  PollToneGenerator(generator);
  EXPECT_EQ(sink.last->writes[4].frames[0], Pcm(0.6));
  EXPECT_EQ(sink.last->writes[4].tag, 1);
}

TEST_F(ToneGeneratorTest, PollRefillsOnlyFinishedBuffers) {
  // A slow ramp gives each block a different first sample, so a block computed for the wrong time
  // shows up.
  ASSERT_EQ(CreateToneGenerator(nullptr, Tone([](double t) { return t / 10; }), &generator),
            kStatusOk);
  PollToneGenerator(generator);
  EXPECT_EQ(sink.last->writes.size(), 3u);  // both still busy
  sink.last->done(-1);                      // the silent header changes nothing
  PollToneGenerator(generator);
  EXPECT_EQ(sink.last->writes.size(), 3u);
  sink.last->done(1);
  PollToneGenerator(generator);
  ASSERT_EQ(sink.last->writes.size(), 4u);
  EXPECT_EQ(sink.last->writes[3].tag, 1);
  // The third block: t = 2 block durations.
  EXPECT_EQ(sink.last->writes[3].frames[0], Pcm(2 * kToneBlockDuration / 10));
}

TEST_F(ToneGeneratorTest, FailedWriteLeavesTheBufferFreeForTheNextPoll) {
  ASSERT_EQ(CreateToneGenerator(nullptr, Tone([](double) { return 0.1; }), &generator), kStatusOk);
  sink.last->failWrites = true;
  sink.last->done(0);
  PollToneGenerator(generator);
  // A failed write must not mark the buffer busy: no completion would come for it and that half of
  // the sound would stop for good.
  EXPECT_FALSE(WaveBufferBusy(generator, 0));
  sink.last->failWrites = false;
  PollToneGenerator(generator);
  EXPECT_TRUE(WaveBufferBusy(generator, 0));
}

TEST_F(ToneGeneratorTest, OpenFailuresMapToMemoryOrSoundProblem) {
  struct Case {
    Status device;
    Status expected;
  };
  // Out of memory passes through unchanged, while the other device errors tried here become 434.
  // In each case the caller's pointer stays null.
  for (const Case& c :
       {Case{kStatusOutOfMemory, kStatusOutOfMemory}, Case{7, 434}, Case{20, 434}}) {
    sink.failWith = c.device;
    ToneGenerator* g = nullptr;
    EXPECT_EQ(CreateToneGenerator(nullptr, Tone([](double) { return 0.5; }), &g), c.expected);
    EXPECT_EQ(g, nullptr);
  }
}

TEST_F(ToneGeneratorTest, ClosedDeviceIsReusedSilencedAndDetached) {
  ASSERT_EQ(CreateToneGenerator(nullptr, Tone([](double) { return 0.5; }), &generator), kStatusOk);
  RecordingDevice* first = sink.last;
  CloseAndFreeToneGenerator(generator);
  // Cleared so that TearDown does not free the same player twice.
  generator = nullptr;
  EXPECT_EQ(PooledToneDeviceCount(), 1);
  // Closing resets the device and then writes silence to it, before it waits in the pool.
  EXPECT_EQ(first->resets, 1);
  EXPECT_EQ(first->writes.back().tag, -1);
  // A late completion of the closed player touches nothing.
  first->done(0);

  ASSERT_EQ(CreateToneGenerator(nullptr, Tone([](double) { return -0.5; }), &generator), kStatusOk);
  // No second device was opened: the pooled one was taken out, which empties the pool, and reset
  // once more.
  EXPECT_EQ(sink.opened, 1);
  EXPECT_EQ(PooledToneDeviceCount(), 0);
  EXPECT_EQ(first->resets, 2);
  EXPECT_EQ(first->writes.back().frames[0], Pcm(-0.5));
  // The device now reports to the new player, so the same call that did nothing above frees buffer
  // 0 here.
  first->done(0);
  EXPECT_FALSE(WaveBufferBusy(generator, 0));
  EXPECT_TRUE(WaveBufferBusy(generator, 1));
}

TEST_F(ToneGeneratorTest, TwoPlayersAtOnceOpenTwoDevices) {
  ASSERT_EQ(CreateToneGenerator(nullptr, Tone([](double) { return 0.5; }), &generator), kStatusOk);
  ToneGenerator* other = nullptr;
  ASSERT_EQ(CreateToneGenerator(nullptr, Tone([](double) { return 0.5; }), &other), kStatusOk);
  EXPECT_EQ(sink.opened, 2);
  CloseAndFreeToneGenerator(other);
  // Just the closed player's device is idle; the first player still holds its own.
  EXPECT_EQ(PooledToneDeviceCount(), 1);
}

// The audibility check.
struct CheckCase {
  const char* name;
  std::function<double(double)> f;
  Status expected;
};

TEST(SoundCheck, WarningsOfTheFirstTwentySeconds) {
  const double pi = 3.1415926535898;
  // The slow swing has a period of 40 seconds, so 20 seconds show half of it, up and back to 0,
  // which is no oscillation. The clipped tone runs between 2 and 4 and so never comes down to 1. A
  // function that is never defined gives no warning.
  const CheckCase cases[] = {
      {"a 440 Hz tone", [&](double t) { return std::sin(2 * pi * 440 * t); }, kStatusOk},
      {"constant", [](double) { return 0.5; }, kSoundNoOscillation},
      {"silent", [](double) { return 0.0; }, kSoundTooQuiet},
      {"too quiet", [&](double t) { return 0.04 * std::sin(2 * pi * 440 * t); }, kSoundTooQuiet},
      {"10 Hz", [&](double t) { return std::sin(2 * pi * 10 * t); }, kSoundBelowHearing},
      {"30 Hz", [&](double t) { return std::sin(2 * pi * 30 * t); }, kStatusOk},
      {"always above 1", [&](double t) { return 3 + std::sin(2 * pi * 440 * t); },
       kSoundAlwaysClipped},
      {"never defined", [](double) { return std::nan(""); }, kStatusOk},
      {"a single slow swing", [&](double t) { return std::sin(2 * pi * t / 40); },
       kSoundNoOscillation},
  };
  for (const CheckCase& c : cases) {
    LambdaTone tone(c.f);
    // A fresh tone for each case; the name is printed because the loop shares one line.
    EXPECT_EQ(CheckSoundFunction(&tone), c.expected) << c.name;
  }
}

TEST(SoundCheck, UndefinedSamplesCountAsZeroOnceOneWasDefined) {
  // Above 1 where defined, but undefined stretches count as 0: the smallest
  // absolute value is then 0 and nothing is always clipped.
  const double pi = 3.1415926535898;
  // Defined in the first half of each second, with values from 2 to 4, and NaN in the second half.
  // Skipping the undefined samples would report the tone as always clipped.
  LambdaTone tone([&](double t) {
    return std::fmod(t, 1.0) < 0.5 ? 3 + std::sin(2 * pi * 440 * t) : std::nan("");
  });
  EXPECT_EQ(CheckSoundFunction(&tone), kStatusOk);
}

}  // namespace
}  // namespace vel
