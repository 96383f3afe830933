#include "app/wiring/audio_output.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/wiring/qt_audio_module.h"
#include "engine/services/modules.h"
#include "interaction/wave_player.h"

namespace vel {
namespace {

int FrameMilliseconds(int32_t frames) {
  return static_cast<int>((static_cast<int64_t>(frames) * 1000 + kAudioSampleRate - 1) /
                          kAudioSampleRate);
}

// Finishes buffers one after another, each after its playing time.
class NullAudioDevice final : public AudioDevice {
 public:
  bool Write(const int16_t* /*frames*/, int32_t frameCount, int32_t tag) override {
    // Queued buffers finish in order: each one after the one before it.
    const int64_t now = clock_.isValid() ? clock_.elapsed() : 0;
    if (!clock_.isValid()) clock_.start();
    queueEnd_ = std::max(queueEnd_, now) + FrameMilliseconds(frameCount);
    const uint64_t generation = generation_;
    QTimer::singleShot(static_cast<int>(queueEnd_ - now), &context_, [this, generation, tag] {
      if (generation == generation_ && done_) done_(tag);
    });
    return true;
  }
  void Reset() override {
    ++generation_;
    queueEnd_ = 0;
    clock_.invalidate();
  }
  void SetCompletion(Completion completion) override { done_ = std::move(completion); }

 private:
  QObject context_;
  QElapsedTimer clock_;
  int64_t queueEnd_ = 0;
  uint64_t generation_ = 0;
  Completion done_;
};

class NullAudioSink final : public AudioSink {
 public:
  Status OpenDevice(std::unique_ptr<AudioDevice>* device) override {
    *device = std::make_unique<NullAudioDevice>();
    return kStatusOk;
  }
};

#ifdef VELORA_QT_AUDIO_MODULE
// The output linked into the program, else the module beside the program
// (test programs get a copy beside them); null when none is there.
QtAudioEntry OpenQtAudioModule(QtAudioEntry linked) {
  if (linked != nullptr) return linked;
  // Never unloaded: the output's code must outlive it.
  QLibrary module(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                  QLatin1String(kQtAudioModule));
  return reinterpret_cast<QtAudioEntry>(module.resolve(kQtAudioEntry));
}

// Qt Multimedia's output, opened with its module on the first sound; the
// null output when the module cannot be opened or there is no device.
class QtAudioOutput final : public AudioSink {
 public:
  explicit QtAudioOutput(QtAudioEntry linked) : linked_(linked) {}
  Status OpenDevice(std::unique_ptr<AudioDevice>* device) override {
    if (!opened_) {
      opened_ = true;
      if (const QtAudioEntry entry = OpenQtAudioModule(linked_)) output_.reset(entry(&null_));
    }
    return output_ != nullptr ? output_->OpenDevice(device) : null_.OpenDevice(device);
  }

 private:
  QtAudioEntry linked_;
  bool opened_ = false;
  NullAudioSink null_;
  std::unique_ptr<AudioSink> output_;
};
#endif

std::unique_ptr<AudioSink> g_output;

}  // namespace

std::unique_ptr<AudioSink> NewNullAudioSink() {
  return std::make_unique<NullAudioSink>();
}

void InstallAudioOutput(Modules& modules, QtAudioEntry linked) {
  const char* choice = std::getenv("VELORA_AUDIO");
  const bool null = choice != nullptr && std::strcmp(choice, "null") == 0;
#ifndef VELORA_QT_AUDIO_MODULE
  (void)linked;
#endif
#ifdef VELORA_QT_AUDIO_MODULE
  if (!null) g_output = std::make_unique<QtAudioOutput>(linked);
#endif
  if (g_output == nullptr || null) g_output = NewNullAudioSink();
  modules.Service<AudioSink>().Install(g_output.get());
}

}  // namespace vel
