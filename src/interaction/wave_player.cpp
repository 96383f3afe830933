/*
 * Plays a tone generator's two blocks in turn through an audio device and keeps closed devices for
 * reuse. OpenWavePlayer takes a record from the pool or opens a new device, QueueWaveBuffer marks
 * a block busy and writes it, and the device's completion clears the flag through the record's
 * owner. CloseWavePlayer detaches the player and pools the record again. Where both locks are
 * held, ownerLock is taken before the player's lock; the opposite order could deadlock.
 */
#include "interaction/wave_player.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/objects/engine_init.h"
#include "engine/runtime/listener_list.h"
#include "interaction/audio_sink.h"
#include "interaction/tone_generator.h"

namespace vel {

// One opened output, kept between players.
struct AudioDeviceRecord {
  std::unique_ptr<AudioDevice> device;
  std::vector<int16_t> silent;
  std::array<std::vector<int16_t>, 2> stereo;
  // Guards `owner`, which the device's thread reads to find the busy flags.
  std::mutex ownerLock;
  // Null while the record is pooled, so late completions have nothing to update.
  WavePlayer* owner = nullptr;
};

namespace {

// Differs from the block tags 0 and 1, so OnBufferDone ignores the end of a silent write.
constexpr int32_t kSilentTag = -1;
constexpr int32_t kSilentFrames = 256;

// The free pool, most recently closed last.
std::vector<std::unique_ptr<AudioDeviceRecord>>& Pool() {
  static std::vector<std::unique_ptr<AudioDeviceRecord>> pool;
  return pool;
}
ListenerNode* g_exitNode = nullptr;

void OnExitHook(void* sender, void*, int32_t event) {
  // Forgetting the node lets the next OpenWavePlayer register the hook again.
  if (sender == nullptr && event == 0) g_exitNode = nullptr;
  CloseToneDevicePool();
}

void OnBufferDone(AudioDeviceRecord* record, int32_t tag) {
  if (tag != 0 && tag != 1) return;
  // Held until the flag is cleared, so Attach cannot detach the player, and the player cannot go
  // away after closing, in the middle of a completion.
  std::lock_guard<std::mutex> ownerGuard(record->ownerLock);
  if (record->owner == nullptr) return;
  std::lock_guard<std::mutex> guard(record->owner->lock);
  record->owner->busy[static_cast<size_t>(tag)] = false;
}

void Attach(AudioDeviceRecord* record, WavePlayer* player) {
  std::lock_guard<std::mutex> guard(record->ownerLock);
  record->owner = player;
}

Status MapOpenCode(Status code) {
  if (code == kStatusOk) return kStatusOk;
  // Every failure other than lack of memory is reported as one sound problem.
  return code == kStatusOutOfMemory ? kStatusOutOfMemory : kStatusSoundProblem;
}

}  // namespace

Status OpenWavePlayer(ToneGenerator* generator) {
  if (generator == nullptr) return kStatusOutOfMemory;
  if (g_exitNode == nullptr) g_exitNode = ListenerList::Add(ExitHooks(), nullptr, &OnExitHook);
  WavePlayer& player = generator->player;
  {
    std::lock_guard<std::mutex> guard(player.lock);
    player.busy = {false, false};
  }
  std::unique_ptr<AudioDeviceRecord> record;
  auto& pool = Pool();
  if (!pool.empty()) {
    record = std::move(pool.back());
    pool.pop_back();
    // A reused device keeps the completion set when it was first opened, since its record stays
    // the same.
    record->device->Reset();
  } else {
    record.reset(new (std::nothrow) AudioDeviceRecord);
    if (record == nullptr) return kStatusOutOfMemory;
    std::unique_ptr<AudioDevice> device;
    const Status code = MapOpenCode(AudioSinkSvc().OpenDevice(&device));
    if (code != kStatusOk) return code;
    if (device == nullptr) return kStatusSoundProblem;
    record->device = std::move(device);
    // The callback may keep this raw pointer because the record stays at one heap address; moving
    // the unique_ptr into or out of the pool does not move it.
    AudioDeviceRecord* raw = record.get();
    record->device->SetCompletion([raw](int32_t tag) { OnBufferDone(raw, tag); });
  }
  try {
    // Refilled on each opening, so a reused record starts with zeroed blocks. The sizes are in
    // samples, frames times channels.
    record->silent.assign(kSilentFrames * kAudioChannels, 0);
    for (auto& buffer : record->stereo) buffer.assign(kToneBlockSamples * kAudioChannels, 0);
  } catch (const std::bad_alloc&) {
    record->device->Reset();
    pool.push_back(std::move(record));
    return kStatusOutOfMemory;
  }
  // The owner is set before the first block can be queued, so no completion of a real block is
  // missed.
  Attach(record.get(), &player);
  // From here the player holds the record through a raw pointer, until CloseWavePlayer takes it
  // back.
  player.device = record.release();
  player.device->device->Write(player.device->silent.data(), kSilentFrames, kSilentTag);
  return kStatusOk;
}

void CloseWavePlayer(ToneGenerator* generator) {
  if (generator == nullptr || generator->player.device == nullptr) return;
  std::unique_ptr<AudioDeviceRecord> record(generator->player.device);
  // Cleared first, so a second close or a later QueueWaveBuffer returns early.
  generator->player.device = nullptr;
  // Detached before the reset, so a completion arriving from here on touches no flag of this
  // player.
  Attach(record.get(), nullptr);
  record->device->Reset();
  record->device->Write(record->silent.data(), kSilentFrames, kSilentTag);
  try {
    // If growing the pool throws, the record has not been moved, so it is still owned here and
    // freed on return.
    Pool().push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    // Without room in the pool the device is simply closed.
  }
}

void QueueWaveBuffer(int32_t index, ToneGenerator* generator) {
  if (generator == nullptr || index < 0 || index > 1) return;
  WavePlayer& player = generator->player;
  AudioDeviceRecord* record = player.device;
  if (record == nullptr) return;
  const auto slot = static_cast<size_t>(index);
  {
    std::lock_guard<std::mutex> guard(player.lock);
    // Set before the write, because the device may finish the block before Write returns; setting
    // it afterwards could leave the block busy for good.
    player.busy[slot] = true;
  }
  std::vector<int16_t>& out = record->stereo[slot];
  const std::vector<int16_t>& left = generator->channels[0].buffers[slot];
  // A single channel goes to both sides: its sample 5 lands in out[10] and out[11]. The frame
  // count must fit the kToneBlockSamples frames that out was sized for.
  const std::vector<int16_t>& right =
      generator->channelCount > 1 ? generator->channels[1].buffers[slot] : left;
  const int32_t frames = generator->blockSamples;
  for (int32_t k = 0; k < frames; ++k) {
    out[2 * static_cast<size_t>(k)] = left[static_cast<size_t>(k)];
    out[2 * static_cast<size_t>(k) + 1] = right[static_cast<size_t>(k)];
  }
  // A block the device refused will not be played, so its flag is cleared here.
  if (!record->device->Write(out.data(), frames, index)) {
    std::lock_guard<std::mutex> guard(player.lock);
    player.busy[slot] = false;
  }
}

bool WaveBufferBusy(ToneGenerator* generator, int32_t index) {
  if (generator == nullptr || index < 0 || index > 1) return false;
  std::lock_guard<std::mutex> guard(generator->player.lock);
  return generator->player.busy[static_cast<size_t>(index)];
}

void CloseToneDevicePool() {
  auto& pool = Pool();
  std::vector<std::unique_ptr<AudioDeviceRecord>> closing;
  // Emptied before the devices are reset; the records are freed when closing goes out of scope.
  closing.swap(pool);
  for (auto& record : closing) {
    Attach(record.get(), nullptr);
    record->device->Reset();
  }
}

// Counts idle devices; those held by an open player are not in the pool.
int32_t PooledToneDeviceCount() {
  return static_cast<int32_t>(Pool().size());
}

}  // namespace vel
