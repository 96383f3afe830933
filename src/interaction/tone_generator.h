#pragma once
// The tone generator of a sound button: samples one function (both stereo
// channels) or two (left and right) in blocks of 3307 samples at 22050 Hz,
// converts them to 16-bit samples into two buffers and keeps them queued on
// the wave player. A function edited while it plays is cross-faded over one
// block instead of clicking.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/status.h"
#include "interaction/tone_function.h"
#include "interaction/wave_player.h"

namespace vel {

inline constexpr int32_t kToneSampleRate = 22050;
inline constexpr int32_t kToneBlockSamples = 3307;
inline constexpr int32_t kToneBlockBytesPerChannel = 2 * kToneBlockSamples;
inline constexpr double kToneTimeStep = 1.0 / kToneSampleRate;
inline constexpr double kToneBlockDuration =
    static_cast<double>(kToneBlockSamples) / kToneSampleRate;

struct ToneChannel {
  std::array<std::vector<int16_t>, 2> buffers;
  std::unique_ptr<ToneFunction> function;
  uint32_t sampledChange = 0;  // the function's change count at the last sampling
  std::vector<double> cache;   // the next block's values; empty when none
};

struct ToneGenerator {
  WavePlayer player;
  int32_t channelCount = 1;
  int32_t blockSamples = kToneBlockSamples;
  double t = 0.0;
  double step = kToneTimeStep;
  double blockDuration = kToneBlockDuration;
  std::array<ToneChannel, 2> channels;
  std::vector<double> scratch;
  std::vector<int32_t> defined;
};

// Takes both functions (second may be null: one channel). 0, 100, or the
// player's error; *out is the playing generator on success, else null.
Status CreateToneGenerator(std::unique_ptr<ToneFunction> second,
                           std::unique_ptr<ToneFunction> first, ToneGenerator** out);
// Refills and requeues every buffer the device has finished; always 0.
Status PollToneGenerator(ToneGenerator* generator);
void FreeToneGenerator(ToneGenerator* generator);
void CloseAndFreeToneGenerator(ToneGenerator* generator);

// The steps of the generator, for the player and for tests.
// Samples the block at the current time into the channel's cache.
void SampleToneChannel(ToneGenerator* generator, int32_t channel);
// Converts every channel into buffer i, advances the time by one block and
// samples the next block into the caches.
void FillToneBuffer(ToneGenerator* generator, int32_t index);

}  // namespace vel
