/*
 * Turns one or two functions into 16-bit blocks that alternate between two buffers. Each channel
 * caches the block for time t; FillToneBuffer converts the caches, advances t and samples ahead.
 * CreateToneGenerator fills and queues both buffers, after which PollToneGenerator has to be
 * called often enough to refill one before the other runs out.
 */
#include "interaction/tone_generator.h"

#include <cmath>
#include <new>
#include <utility>

namespace vel {
namespace {

constexpr double kFullScale = 32767.0;

// NaN needs its own test because it fails both comparisons and would pass through unchanged.
double Clamped(double v, int32_t defined) {
  if (defined == 0 || std::isnan(v)) return 0.0;
  return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

// The block at the generator's time, clamped, undefined samples silent.
void SampleBlock(ToneGenerator* g, ToneFunction* function, double* out) {
  const auto n = static_cast<size_t>(g->blockSamples);
  if (function == nullptr ||
      !function->Sample(g->t, g->step, g->blockSamples, out, g->defined.data())) {
    for (size_t k = 0; k < n; ++k) out[k] = 0.0;
    return;
  }
  for (size_t k = 0; k < n; ++k) out[k] = Clamped(out[k], g->defined[k]);
}

int16_t ToSample(double v) {
  // The scaled inputs fit int16_t: with the 0.5 added, 1.0 becomes 32767 and -1.0 becomes -32766.
  return static_cast<int16_t>(std::trunc(v));
}

}  // namespace

void SampleToneChannel(ToneGenerator* g, int32_t channel) {
  ToneChannel& ch = g->channels[static_cast<size_t>(channel)];
  if (ch.cache.size() != static_cast<size_t>(g->blockSamples)) return;
  SampleBlock(g, ch.function.get(), ch.cache.data());
  // Without a function the count is 0 here and in FillToneBuffer, so a silent channel never looks
  // edited.
  ch.sampledChange = ch.function != nullptr ? ch.function->ChangeCount() : 0;
}

void FillToneBuffer(ToneGenerator* g, int32_t index) {
  const auto n = static_cast<size_t>(g->blockSamples);
  for (int32_t c = 0; c < g->channelCount; ++c) {
    ToneChannel& ch = g->channels[static_cast<size_t>(c)];
    std::vector<int16_t>& out = ch.buffers[static_cast<size_t>(index)];
    const uint32_t change = ch.function != nullptr ? ch.function->ChangeCount() : 0;
    if (ch.cache.size() == n && change == ch.sampledChange) {
      for (size_t k = 0; k < n; ++k) out[k] = ToSample(0.5 + kFullScale * ch.cache[k]);
      continue;
    }
    // Edited since the cache was sampled: fade from the old values into the
    // new ones over the block.
    SampleBlock(g, ch.function.get(), g->scratch.data());
    const bool cached = ch.cache.size() == n;
    for (size_t k = 0; k < n; ++k) {
      double value = g->scratch[k];
      if (cached) {
        // The weight starts at 0, so the block begins on the old function's value and there is no
        // jump at its start.
        const double w = static_cast<double>(k) / static_cast<double>(n);
        value = (1.0 - w) * ch.cache[k] + w * g->scratch[k];
      }
      out[k] = ToSample(value * kFullScale + 0.5);
    }
  }
  g->t += g->blockDuration;
  // Sampling follows the advance of t, so the caches hold the coming block, already from the
  // edited function.
  for (int32_t c = 0; c < g->channelCount; ++c) SampleToneChannel(g, c);
}

Status CreateToneGenerator(std::unique_ptr<ToneFunction> second,
                           std::unique_ptr<ToneFunction> first, ToneGenerator** out) {
  if (out == nullptr) return kStatusOutOfMemory;
  *out = nullptr;
  std::unique_ptr<ToneGenerator> g(new (std::nothrow) ToneGenerator);
  if (g == nullptr) return kStatusOutOfMemory;
  g->channelCount = second != nullptr ? 2 : 1;
  g->channels[0].function = std::move(first);
  g->channels[1].function = std::move(second);
  const auto n = static_cast<size_t>(g->blockSamples);
  try {
    for (int32_t c = 0; c < g->channelCount; ++c) {
      ToneChannel& ch = g->channels[static_cast<size_t>(c)];
      for (auto& buffer : ch.buffers) buffer.assign(n, 0);
      ch.cache.assign(n, 0.0);
    }
    g->scratch.assign(n, 0.0);
    g->defined.assign(n, 0);
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
  g->t = 0.0;
  for (int32_t c = 0; c < g->channelCount; ++c) SampleToneChannel(g.get(), c);
  // After the two fills the buffers hold blocks 0 and 1 and the caches block 2.
  FillToneBuffer(g.get(), 0);
  FillToneBuffer(g.get(), 1);
  const Status code = OpenWavePlayer(g.get());
  if (code != kStatusOk) return code;
  QueueWaveBuffer(0, g.get());
  QueueWaveBuffer(1, g.get());
  *out = g.release();
  return kStatusOk;
}

Status PollToneGenerator(ToneGenerator* g) {
  if (g == nullptr) return kStatusOk;
  for (int32_t i = 0; i < 2; ++i) {
    // A buffer still being played must not be overwritten; without an open device nothing is
    // filled and t stands still.
    if (WaveBufferBusy(g, i) || g->player.device == nullptr) continue;
    FillToneBuffer(g, i);
    QueueWaveBuffer(i, g);
  }
  return kStatusOk;
}

void FreeToneGenerator(ToneGenerator* g) {
  delete g;
}

void CloseAndFreeToneGenerator(ToneGenerator* g) {
  if (g == nullptr) return;
  // The player is closed before the buffers it was given are freed.
  CloseWavePlayer(g);
  FreeToneGenerator(g);
}

}  // namespace vel
