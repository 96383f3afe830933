#include "render/band_replay.h"

#include <QRunnable>
#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VELORA_TSAN_HAND_OVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELORA_TSAN_HAND_OVER 1
#endif
#endif
#if VELORA_TSAN_HAND_OVER
#include <sanitizer/tsan_interface.h>
#endif

namespace vel {
namespace {

// A task for a pool's thread. The pool hands it over under a lock of its
// own that the thread sanitizer cannot see (Qt is not instrumented); the
// hand-over is told to it here, so that what the starting thread wrote
// before the start is known to come before the task's reads.
class PoolTask : public QRunnable {
 public:
  explicit PoolTask(std::function<void()> task) : task_(std::move(task)) {
    setAutoDelete(true);
#if VELORA_TSAN_HAND_OVER
    __tsan_release(this);
#endif
  }
  void run() override {
#if VELORA_TSAN_HAND_OVER
    __tsan_acquire(this);
#endif
    task_();
  }

 private:
  std::function<void()> task_;
};

void Start(QThreadPool* pool, std::function<void()> task) {
  pool->start(new PoolTask(std::move(task)));
}

}  // namespace

BandRows BandOf(int32_t height, int32_t count, int32_t band) {
  count = std::max(count, 1);
  const auto at = [&](int32_t i) {
    return static_cast<int32_t>(static_cast<int64_t>(height) * i / count);
  };
  return BandRows{at(band), at(band + 1)};
}

void PlayInBands(const PaintRecording& recording, QImage* target, int32_t count,
                 QThreadPool* pool) {
  if (target == nullptr || target->isNull()) return;
  const int32_t height = target->height();
  count = std::clamp(count, 1, std::max(height, 1));
  // Detached here, on the calling thread, before any band takes its rows.
  uchar* const base = target->bits();
  const qsizetype stride = target->bytesPerLine();
  const int32_t width = target->width();
  const QImage::Format format = target->format();
  const qreal ratio = target->devicePixelRatio();
  auto play = [&](int32_t band) {
    const BandRows rows = BandOf(height, count, band);
    if (rows.bottom <= rows.top) return;
    // An image over the band's rows of the target's pixels: each band
    // writes its own rows only.
    QImage view(base + stride * rows.top, width, rows.bottom - rows.top, stride, format);
    view.setDevicePixelRatio(ratio);
    recording.PlayBand(&view, rows.top);
  };
  if (pool == nullptr || count == 1) {
    for (int32_t band = 0; band < count; ++band) play(band);
    return;
  }
  // Every thread takes the next band not yet taken, so a thread that the
  // system holds back leaves its share to the others.
  std::atomic<int32_t> next{0};
  auto work = [&] {
    for (int32_t band = next++; band < count; band = next++) play(band);
  };
  const int32_t helpers = std::min(count, std::max(pool->maxThreadCount(), 1));
  // A standard mutex rather than a semaphore of the pool's kind, which the
  // thread sanitizer cannot see through.
  std::mutex mutex;
  std::condition_variable ended;
  int32_t running = helpers;
  for (int32_t i = 0; i < helpers; ++i) {
    Start(pool, [&] {
      work();
      const std::lock_guard<std::mutex> lock(mutex);
      --running;
      ended.notify_all();
    });
  }
  work();
  std::unique_lock<std::mutex> lock(mutex);
  ended.wait(lock, [&] { return running == 0; });
}

struct BandStream::Band {
  QImage view;  // the band's rows of the target
  int32_t top = 0;
  std::unique_ptr<PaintRecording::BandPlayer> player;
  int32_t played = 0;  // calls played
  bool busy = false;
};

BandStream::BandStream(PaintRecording* recording, QImage* target, int32_t count, QThreadPool* pool)
    : recording_(recording), target_(target) {
  if (recording_ == nullptr || target_ == nullptr || target_->isNull()) {
    done_ = true;
    return;
  }
  const int32_t height = target_->height();
  count = std::clamp(count, 1, std::max(height, 1));
  // Detached here, before any band takes its rows.
  uchar* const base = target_->bits();
  const qsizetype stride = target_->bytesPerLine();
  for (int32_t i = 0; i < count; ++i) {
    const BandRows rows = BandOf(height, count, i);
    if (rows.bottom <= rows.top) continue;
    auto band = std::make_unique<Band>();
    band->view = QImage(base + stride * rows.top, target_->width(), rows.bottom - rows.top, stride,
                        target_->format());
    band->view.setDevicePixelRatio(target_->devicePixelRatio());
    band->top = rows.top;
    bands_.push_back(std::move(band));
  }
  if (pool != nullptr) {
    helpers_ = std::min(static_cast<int32_t>(bands_.size()), std::max(pool->maxThreadCount(), 1));
  }
  pool_ = pool;
  recording_->SetListener(this);
}

void BandStream::StartHelpers() {
  // Started once the recording is long enough to share: a short one is
  // played whole at the end, and waking threads for it would only slow
  // the recording.
  if (pool_ == nullptr || started_) return;
  started_ = true;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    running_ = helpers_;
  }
  for (int32_t i = 0; i < helpers_; ++i) {
    Start(pool_, [this] {
      Work();
      const std::lock_guard<std::mutex> lock(mutex_);
      --running_;
      idle_.notify_all();
    });
  }
}

BandStream::~BandStream() {
  if (!done_) Finish(false);
}

void BandStream::Recorded(int32_t calls) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    calls_ = calls;
    work_.notify_all();
  }
  if (calls >= kStartCalls) StartHelpers();
}

void BandStream::BeforeMove() {
  std::unique_lock<std::mutex> lock(mutex_);
  paused_ = true;
  idle_.wait(lock, [this] { return playing_ == 0; });
}

void BandStream::AfterMove() {
  const std::lock_guard<std::mutex> lock(mutex_);
  paused_ = false;
  work_.notify_all();
}

bool BandStream::Done() const {
  if (stopped_) return true;
  if (!finished_) return false;
  for (const auto& band : bands_) {
    if (band->played < calls_) return false;
  }
  return true;
}

void BandStream::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The idle band furthest behind, so that the bands keep together and
    // no band is left alone at the end.
    Band* next = nullptr;
    if (!paused_ && !stopped_) {
      for (const auto& band : bands_) {
        if (!band->busy && band->played < calls_ &&
            (next == nullptr || band->played < next->played)) {
          next = band.get();
        }
      }
    }
    if (next == nullptr) {
      if (Done()) return;
      work_.wait(lock);
      continue;
    }
    next->busy = true;
    ++playing_;
    const int32_t from = next->played;
    const int32_t to = calls_;
    lock.unlock();
    if (next->player == nullptr) {
      next->player =
          std::make_unique<PaintRecording::BandPlayer>(*recording_, &next->view, next->top);
    }
    next->player->Play(from, to);
    lock.lock();
    next->played = to;
    next->busy = false;
    --playing_;
    // Waking every thread at each run's end would cost more than the runs:
    // only the waits that this run's end can end are woken.
    if (playing_ == 0 && paused_) idle_.notify_all();
    if (finished_ && Done()) {
      work_.notify_all();
      idle_.notify_all();
    } else if (next->played < calls_) {
      work_.notify_one();  // the band has more, and this thread may take another
    }
  }
}

void BandStream::Finish(bool play) {
  if (done_) return;
  recording_->SetListener(nullptr);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    if (play) {
      calls_ = recording_->CallCount();
    } else {
      stopped_ = true;
    }
    work_.notify_all();
  }
  if (play) StartHelpers();
  Work();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0 && playing_ == 0; });
  }
  // The painters end here, on this thread, after every run.
  for (auto& band : bands_) band->player.reset();
  done_ = true;
}

}  // namespace vel
