// The program's sound output through Qt Multimedia, built as a module of
// its own: Qt Multimedia pulls in the sound server's client and a dozen
// codecs, which the program opens on its first sound instead of at
// start-up (audio_output.cpp).
#include "app/wiring/qt_audio_module.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QByteArray>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "interaction/audio_sink.h"

namespace vel {
namespace {

// The buffers written and not yet played, read by the audio sink; silence
// keeps the stream open between them.
class BufferQueue final : public QIODevice {
 public:
  // The queue opens itself because a QIODevice can be read only while open.
  BufferQueue() { open(QIODevice::ReadOnly); }
  void Push(const int16_t* frames, int32_t frameCount, int32_t tag) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      // QByteArray copies the samples, so the caller may reuse its buffer once Push returns. The
      // size is in bytes: frames times the block alignment.
      queue_.push_back({QByteArray(reinterpret_cast<const char*>(frames),
                                   static_cast<qsizetype>(frameCount) * kAudioBlockAlign),
                        tag, 0});
    }
    // Emitted after the lock is released: a directly connected slot may read at once, and readData
    // takes the same non-recursive mutex.
    emit readyRead();
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    // Buffers dropped here are not reported through the completion.
    queue_.clear();
  }
  AudioDevice::Completion done;

 protected:
  // Fills the request from as many queued buffers as it takes. With 600 and 800 bytes queued and
  // 1000 asked for, the first is used up and its tag noted, and the second stays in front with
  // offset 400.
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
    // Nothing was queued, so up to 1024 bytes of silence are returned; a read of zero bytes would
    // look to the sink as if the stream had run dry.
    if (written == 0) {
      written = std::min<qint64>(maxSize, 1024);
      std::memset(data, 0, static_cast<size_t>(written));
    }
    // The completions run outside the lock, so a callback may push the next buffer. A tag means
    // that its last bytes were handed to the sink, not that they have been heard.
    for (int32_t tag : finished) {
      if (done) done(tag);
    }
    return written;
  }
  qint64 writeData(const char*, qint64) override { return -1; }
  bool isSequential() const override { return true; }
  // Never reports zero, so that the sink goes on reading while the queue is empty and gets the
  // silence.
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
    // The buffer is queued even if the sink is in error; the result only reports the sink's state.
    queue_.Push(frames, frameCount, tag);
    return Ok();
  }
  void Reset() override { queue_.Clear(); }
  void SetCompletion(Completion completion) override { queue_.done = std::move(completion); }

 private:
  // Declared before the sink, so it is destroyed after it: the sink reads from the queue through a
  // plain pointer.
  BufferQueue queue_;
  QAudioSink sink_;
};

class QtAudioOutput final : public AudioSink {
 public:
  explicit QtAudioOutput(AudioSink* noDevice) : noDevice_(noDevice) {}

  Status OpenDevice(std::unique_ptr<AudioDevice>* device) override {
    // Looked up at each opening, so a changed system default applies to the next device opened.
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) return noDevice_->OpenDevice(device);
    QAudioFormat format;
    format.setSampleRate(kAudioSampleRate);
    format.setChannelCount(kAudioChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!output.isFormatSupported(format)) return kStatusSoundProblem;
    auto qt = std::make_unique<QtAudioDevice>(output, format);
    // On failure the new device is destroyed here and the caller's pointer stays untouched.
    if (!qt->Ok()) return kStatusSoundProblem;
    *device = std::move(qt);
    return kStatusOk;
  }

 private:
  AudioSink* noDevice_;
};

}  // namespace
}  // namespace vel

// C linkage keeps the exported name unmangled, so that it can be looked up by the text in
// kQtAudioEntry.
extern "C" Q_DECL_EXPORT vel::AudioSink* VeloraNewQtAudioOutput(vel::AudioSink* noDevice) {
  return new vel::QtAudioOutput(noDevice);
}
