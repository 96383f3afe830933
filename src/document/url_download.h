#pragma once
// One HTTP download on a worker thread. The user-interface thread starts a
// job, polls it until it has ended and takes the received bytes, or cancels
// it; the state and the result fields are shared under the job's mutex, and
// the state only ever rises: 0 running, 1 finished with data, 2 failed,
// 3 cancelled.
#include <cstdint>
#include <string>

#include "engine/base/status.h"

namespace vel {

inline constexpr Status kStatusUrlUnavailable = 404;      // any other failure
inline constexpr Status kStatusNetworkUnavailable = 406;  // no network route
inline constexpr Status kStatusServerUnavailable = 407;   // host name not resolved
inline constexpr Status kStatusUrlNotOnServer = 408;      // the server answered 404
inline constexpr Status kStatusServerTimedOut = 409;

inline constexpr int32_t kDownloadRunning = 0;
inline constexpr int32_t kDownloadFinished = 1;
inline constexpr int32_t kDownloadFailed = 2;
inline constexpr int32_t kDownloadCancelled = 3;

// The received bytes grow in steps of this size.
inline constexpr uint32_t kDownloadBlockStep = 4096;
inline constexpr char kDownloadUserAgent[] = "VEL_5.06_Windows";
// A server that sends more than this gets no further: the download fails
// instead of taking all memory.
inline constexpr uint32_t kMaxDownloadBytes = 256u << 20;

struct DownloadResult {
  int32_t state = kDownloadRunning;
  void* data = nullptr;  // state 1 only: an AllocWithReserve block, now the caller's
  uint32_t capacity = 0;
  uint32_t length = 0;
  int32_t httpStatus = 0;  // 0 when the response had none
  Status error = kStatusOk;
};

struct UrlDownload;

// Prepares the job and starts its worker; null with *error 100 when any of
// that fails, else *error 0.
UrlDownload* StartUrlDownload(const char16_t* address, bool canonicalise, int32_t connectTimeoutMs,
                              Status* error);
// False while the job runs. Once it has ended: fills the result (the data
// goes to the caller with state 1; otherwise the error is the job's, or 408
// for an HTTP 404 and 404 for anything else), joins the worker and answers
// true; free the job with FreeUrlDownload then.
bool WebRequestTakeResult(UrlDownload* job, DownloadResult* result);
void FreeUrlDownload(UrlDownload* job);
// WebRequestTakeResult that frees the job when it has ended.
bool PollUrlDownload(UrlDownload* job, DownloadResult* result);
// Stops the worker (an open or read that is waiting returns), joins it and
// frees the job with whatever it received.
void CancelUrlDownload(UrlDownload* job);
// What a failed download's result says to the user: the message the
// engine's table holds for the code, with the server's HTTP status when it
// sent one; the number alone for a code without a message.
std::u16string DownloadFailureText(Status error, int32_t httpStatus);
// Raises the state to the value when that is higher; the state afterwards.
int32_t SetWebRequestState(UrlDownload* job, int32_t state);

// The result code of a failed transfer: libcurl's code and the system
// error behind it.
Status DownloadErrorOf(int curlCode, long systemError);
// The address as UTF-8 with the characters a URL may not hold literally
// (spaces, controls, non-ASCII, quotes and the like) percent-encoded, and
// surrounding white space removed; false when the text is no UTF-16.
bool CanonicalizeUrl(const char16_t* address, std::string* out);

}  // namespace vel
