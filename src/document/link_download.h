#pragma once
// Fetching the document or collection behind a web link while the user
// sees the long-operation feedback and the engine's timers keep running.
#include <cstdint>

#include "document/stream_record.h"
#include "engine/base/status.h"
#include "engine/strings/messages.h"

namespace vel {

struct Sketch;

// A cancel by the user; the caller stays silent.
inline constexpr Status kStatusDownloadCancelled = kMessageSilentCancel;
inline constexpr int32_t kDownloadConnectTimeoutMs = 5000;
// Entry of StringList::LongOperation that the progress window shows.
inline constexpr int32_t kDownloadingMessage = 5;
// How long the user-interface thread sleeps between two looks at the job.
inline constexpr int32_t kDownloadPollSleepMs = 100;

// 0 with *stream a padded memory stream over the received bytes; 105 when
// the user cancelled; otherwise the download's error code (404 also for a
// download that brought no bytes). Meanwhile the views of the sketch whose
// link is followed (none: null) show what its timers move.
Status DownloadLinkTarget(Sketch* sketch, const char16_t* address, StreamHandle* stream);

}  // namespace vel
