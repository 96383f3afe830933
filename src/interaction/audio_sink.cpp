#include "interaction/audio_sink.h"

namespace vel {
namespace {

class NoAudio final : public AudioSink {
 public:
  Status OpenDevice(std::unique_ptr<AudioDevice>* device) override {
    if (device != nullptr) device->reset();
    return kStatusSoundProblem;
  }
};

NoAudio g_noAudio;
AudioSink* g_sink = &g_noAudio;

}  // namespace

AudioSink& AudioSinkSvc() {
  return *g_sink;
}
void InstallAudioSink(AudioSink* sink) {
  g_sink = sink != nullptr ? sink : &g_noAudio;
}

}  // namespace vel
