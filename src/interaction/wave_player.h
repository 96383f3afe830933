#pragma once
// The wave player of a tone generator: streams its two buffers to an audio
// device and learns from the device when each has finished. Closed devices
// go to a free pool and serve the next player, so that starting one sound
// after another does not open the output again; the pool is emptied when
// the program exits.
#include <array>
#include <cstdint>
#include <mutex>

#include "engine/base/status.h"

namespace vel {

struct ToneGenerator;
struct AudioDeviceRecord;

struct WavePlayer {
  AudioDeviceRecord* device = nullptr;
  // Guards the busy flags, which the device's thread clears.
  std::mutex lock;
  std::array<bool, 2> busy{};
};

// 0, 100 when memory runs out, 434 when no device could be opened.
Status OpenWavePlayer(ToneGenerator* generator);
// Puts the device back into the pool, silenced.
void CloseWavePlayer(ToneGenerator* generator);
// Interleaves the channels' buffer `index` into the device buffer and
// queues it; the buffer is busy until the device has played it.
void QueueWaveBuffer(int32_t index, ToneGenerator* generator);
bool WaveBufferBusy(ToneGenerator* generator, int32_t index);

// Closes and frees every pooled device (program exit).
void CloseToneDevicePool();
int32_t PooledToneDeviceCount();

}  // namespace vel
