#pragma once
// Plays a paint recording onto an image in fixed horizontal bands, each
// band through a painter of its own on its own thread. The bands depend
// only on the image's height and the band count, and each band gets the
// same calls whether it is played alone, in order or at once with the
// others: the picture does not depend on how many threads played it.
#include <QImage>
#include <QThreadPool>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "render/paint_recording.h"

namespace vel {

// Rows top..bottom - 1 of band i of count over an image of the height.
struct BandRows {
  int32_t top = 0;
  int32_t bottom = 0;
};
BandRows BandOf(int32_t height, int32_t count, int32_t band);

// Plays the recording onto the image in count bands: on the pool's
// threads and the calling thread at once, each taking the next band left,
// or one after another on the calling thread when pool is null. Returns
// when every band is done.
void PlayInBands(const PaintRecording& recording, QImage* target, int32_t count, QThreadPool* pool);

// Plays a recording in bands while it is being recorded: the pool's
// threads play each band's calls as the recording reports them, one run
// of a band at a time and its runs in order, so the picture is the one
// PlayInBands paints. Made before the recording starts, with the
// recording cleared; it listens to the recording until Finish.
class BandStream : public PaintRecording::Listener {
 public:
  // The target's pixels are written from other threads until Finish: the
  // caller leaves them alone meanwhile.
  BandStream(PaintRecording* recording, QImage* target, int32_t count, QThreadPool* pool);
  ~BandStream() override;
  BandStream(const BandStream&) = delete;
  BandStream& operator=(const BandStream&) = delete;

  // After the last call: plays the rest, the calling thread helping, and
  // returns when every band is done; with play false, stops at once
  // instead (the target then holds part of the picture).
  void Finish(bool play);

  // The threads start playing once this many calls are recorded.
  static constexpr int32_t kStartCalls = 4 * PaintRecording::kListenerStep;

  void Recorded(int32_t calls) override;
  void BeforeMove() override;
  void AfterMove() override;

 private:
  struct Band;
  // Plays runs of bands until no more can come.
  void Work();
  bool Done() const;    // under mutex_
  void StartHelpers();  // on the recording thread

  PaintRecording* recording_;
  QImage* target_;
  std::vector<std::unique_ptr<Band>> bands_;
  QThreadPool* pool_ = nullptr;
  int32_t helpers_ = 0;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable work_;  // calls came, or no more will
  std::condition_variable idle_;  // runs or helpers ended
  int32_t calls_ = 0;             // calls that may be played
  int32_t playing_ = 0;           // runs being played
  bool paused_ = false;           // the calls' storage is moving
  bool finished_ = false;         // no more calls come
  bool stopped_ = false;          // nothing more is played
  int32_t running_ = 0;           // helpers not yet out of Work
  bool done_ = false;
};

}  // namespace vel
