#pragma once
// Plays a paint recording onto an image in fixed horizontal bands, each
// band through a painter of its own on its own thread. The bands depend
// only on the image's height and the band count, and each band gets the
// same calls whether it is played alone, in order or at once with the
// others: the picture does not depend on how many threads played it.
#include <QImage>
#include <QThreadPool>
#include <cstdint>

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

}  // namespace vel
