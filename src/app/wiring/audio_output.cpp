#include "app/wiring/audio_output.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/services/modules.h"
#include "interaction/wave_player.h"

#ifdef VELORA_HAVE_QT_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#endif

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

#ifdef VELORA_HAVE_QT_MULTIMEDIA
// The buffers written and not yet played, read by the audio sink; silence
// keeps the stream open between them.
class BufferQueue final : public QIODevice {
 public:
  BufferQueue() { open(QIODevice::ReadOnly); }
  void Push(const int16_t* frames, int32_t frameCount, int32_t tag) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      queue_.push_back({QByteArray(reinterpret_cast<const char*>(frames),
                                   static_cast<qsizetype>(frameCount) * kAudioBlockAlign),
                        tag, 0});
    }
    emit readyRead();
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.clear();
  }
  AudioDevice::Completion done;

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    std::vector<int32_t> finished;
    qint64 written = 0;
    {
      std::lock_guard<std::mutex> guard(lock_);
      while (written < maxSize && !queue_.empty()) {
        Pending& p = queue_.front();
        const qint64 n = std::min<qint64>(maxSize - written, p.bytes.size() - p.offset);
        std::memcpy(data + written, p.bytes.constData() + p.offset, static_cast<size_t>(n));
        written += n;
        p.offset += n;
        if (p.offset >= p.bytes.size()) {
          finished.push_back(p.tag);
          queue_.pop_front();
        }
      }
    }
    if (written == 0) {
      written = std::min<qint64>(maxSize, 1024);
      std::memset(data, 0, static_cast<size_t>(written));
    }
    for (int32_t tag : finished) {
      if (done) done(tag);
    }
    return written;
  }
  qint64 writeData(const char*, qint64) override { return -1; }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

 private:
  struct Pending {
    QByteArray bytes;
    int32_t tag;
    qint64 offset;
  };
  std::mutex lock_;
  std::deque<Pending> queue_;
};

class QtAudioDevice final : public AudioDevice {
 public:
  QtAudioDevice(const QAudioDevice& device, const QAudioFormat& format) : sink_(device, format) {
    sink_.start(&queue_);
  }
  ~QtAudioDevice() override { sink_.stop(); }
  bool Ok() const { return sink_.error() == QAudio::NoError; }
  bool Write(const int16_t* frames, int32_t frameCount, int32_t tag) override {
    queue_.Push(frames, frameCount, tag);
    return Ok();
  }
  void Reset() override { queue_.Clear(); }
  void SetCompletion(Completion completion) override { queue_.done = std::move(completion); }

 private:
  BufferQueue queue_;
  QAudioSink sink_;
};

class QtAudioOutput final : public AudioSink {
 public:
  Status OpenDevice(std::unique_ptr<AudioDevice>* device) override {
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) return null_.OpenDevice(device);
    QAudioFormat format;
    format.setSampleRate(kAudioSampleRate);
    format.setChannelCount(kAudioChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!output.isFormatSupported(format)) return kStatusSoundProblem;
    auto qt = std::make_unique<QtAudioDevice>(output, format);
    if (!qt->Ok()) return kStatusSoundProblem;
    *device = std::move(qt);
    return kStatusOk;
  }

 private:
  NullAudioSink null_;
};
#endif

std::unique_ptr<AudioSink> g_output;

}  // namespace

std::unique_ptr<AudioSink> NewNullAudioSink() {
  return std::make_unique<NullAudioSink>();
}

void InstallAudioOutput(Modules& modules) {
  const char* choice = std::getenv("VELORA_AUDIO");
  const bool null = choice != nullptr && std::strcmp(choice, "null") == 0;
#ifdef VELORA_HAVE_QT_MULTIMEDIA
  if (!null) g_output = std::make_unique<QtAudioOutput>();
#endif
  if (g_output == nullptr || null) g_output = NewNullAudioSink();
  modules.Service<AudioSink>().Install(g_output.get());
}

}  // namespace vel
