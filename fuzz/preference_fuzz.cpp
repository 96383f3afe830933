// The preference file reader over arbitrary bytes. Whatever it accepts must
// survive being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "document/preference_file.h"
#include "document/preference_records.h"
#include "document/preferences.h"
#include "document/stream.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"

namespace {

// Copies the input into a block of its own and opens a stream over it. An empty input still asks
// for one byte, while the stream is told the true length of 0.
vel::StreamHandle PaddedStreamOver(const uint8_t* data, size_t size) {
  void* block = vel::AllocWithReserve(size == 0 ? 1 : size, 0);
  if (block == nullptr) return vel::kNoStream;
  if (size != 0) std::memcpy(block, data, size);
  vel::StreamHandle h = vel::kNoStream;
  if (vel::OpenMemoryStreamOnBlock(block, static_cast<uint32_t>(size), &h) != vel::kStatusOk) {
    vel::FreeMemory(block);
  }
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static makes the engine start once, on the first input; later calls reuse the stored
  // result.
  static const bool ready = vel::InitEngine(vel::ProgramModules()) != 0;
  if (!ready || size > (1u << 20)) return 0;
  vel::StreamHandle h = PaddedStreamOver(data, size);
  if (h == vel::kNoStream) return 0;
  vel::Preferences prefs;
  // The read's status is ignored below, so a stream that breaks off partway still goes on to the
  // comparison with whatever was taken, over these defaults.
  vel::Preferences::SetDefaults(&prefs, true);
  vel::ReadPreferenceStream(h, &prefs);
  vel::CloseMemoryStream(h);

  vel::StreamHandle out = vel::kNoStream;
  if (vel::OpenMemoryStream(0, true, &out) != vel::kStatusOk) return 0;
  if (vel::WritePreferenceRecords(out, prefs.doc) == vel::kStatusOk &&
      vel::StreamSeek(out, 0, vel::kSeekSet) == vel::kStatusOk) {
    vel::Preferences again;
    vel::Preferences::SetDefaults(&again, true);
    // Reads until a status other than kStatusOk. Both sides start from the same defaults, so a
    // changed field that the writer leaves out shows up as a difference.
    while (vel::ReadPreferenceRecord(out, &again.doc) == vel::kStatusOk) {
    }
    if (!(again.doc == prefs.doc)) __builtin_trap();
  }
  vel::CloseMemoryStream(out);
  return 0;
}
