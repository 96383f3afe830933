#pragma once
// Sound output as the tone player sees it: a sink opens devices that play
// 16-bit stereo PCM at 22050 Hz, and a device plays the buffers written to
// it in order and reports each finished one by its tag. The application
// installs the real output (or a sink that finishes buffers on a timer
// where there is no audio device); the default sink has no device.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/base/status.h"

namespace vel {

// The output format.
inline constexpr int32_t kAudioSampleRate = 22050;
inline constexpr int32_t kAudioChannels = 2;
inline constexpr int32_t kAudioBitsPerSample = 16;
inline constexpr int32_t kAudioBlockAlign = 4;
inline constexpr int32_t kAudioBytesPerSecond = 88200;

// Status of a sound that cannot be played ("声音问题").
inline constexpr Status kStatusSoundProblem = 434;

class AudioDevice {
 public:
  // Called with the tag of each buffer that finished playing, possibly on
  // another thread; buffers dropped by Reset are not reported.
  using Completion = std::function<void(int32_t tag)>;

  virtual ~AudioDevice() = default;
  // Queues frames (interleaved left, right); the device copies them. False
  // when the write fails.
  virtual bool Write(const int16_t* frames, int32_t frameCount, int32_t tag) = 0;
  // Stops playing and drops every queued buffer.
  virtual void Reset() = 0;
  virtual void SetCompletion(Completion completion) = 0;
};

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Opens a device in the output format: 0, 100 when memory runs out, or
  // any other code when there is no device to play on (the default: none).
  virtual Status OpenDevice(std::unique_ptr<AudioDevice>* device) {
    if (device != nullptr) device->reset();
    return kStatusSoundProblem;
  }
};

// The sink of the program's modules.
AudioSink& AudioSinkSvc();

}  // namespace vel
