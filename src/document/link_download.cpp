#include "document/link_download.h"

#include <chrono>
#include <thread>

#include "document/stream.h"
#include "document/url_download.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/shell_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/frame_timer.h"

namespace vel {
namespace {

Status OpenReceivedBytes(const DownloadResult& result, StreamHandle* stream) {
  if (result.state != kDownloadFinished || result.length == 0) {
    FreeMemory(result.data);
    // A download that ended well but brought nothing is no document either.
    return result.error != kStatusOk ? result.error : kStatusUrlUnavailable;
  }
  const Status code = OpenMemoryStreamOnBlock(result.data, result.length, stream);
  if (code != kStatusOk) FreeMemory(result.data);
  return code;
}

}  // namespace

Status DownloadLinkTarget(Sketch* sketch, const char16_t* address, StreamHandle* stream) {
  *stream = kNoStream;
  // Beginning the outermost operation also forgets a cancel of an earlier
  // one, so that it cannot end this download.
  LongOperation* operation = nullptr;
  ShellSvc().BeginLongOperation(kDownloadingMessage, 0, 1, &operation);
  Status error = kStatusOk;
  UrlDownload* job = StartUrlDownload(address, true, kDownloadConnectTimeoutMs, &error);
  if (job == nullptr) {
    ShellSvc().EndLongOperation(operation);
    return error;
  }
  while (ShellSvc().PollLongOperation(operation, 0)) {
    DownloadResult result;
    if (PollUrlDownload(job, &result)) {
      const Status code = OpenReceivedBytes(result, stream);
      ShellSvc().EndLongOperation(operation);
      return code;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kDownloadPollSleepMs));
    // The sketches keep moving meanwhile, at the pace the frame timer
    // would keep.
    if (RunTimersAdaptive()) ViewSvc().RequestViewUpdate(sketch, 0);
  }
  CancelUrlDownload(job);
  ShellSvc().EndLongOperation(operation);
  return kStatusDownloadCancelled;
}

}  // namespace vel
