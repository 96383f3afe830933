#include "document/url_download.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "document/curl_library.h"
#include "document/document_limits.h"
#include "document/file_io.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/strings/message_table.h"

namespace vel {

struct UrlDownload {
  std::u16string url;
  int32_t connectTimeoutMs = 0;
  // The most bytes kept, read from the modules when the job starts.
  uint32_t limit = kMaxDownloadBytes;
  bool canonicalise = false;
  std::mutex mutex;
  std::thread thread;
  // Shared under the mutex.
  int32_t state = kDownloadRunning;
  int32_t httpStatus = 0;
  Status error = kStatusOk;
  bool handlesClosed = false;
  // Written by the worker only; read by the other side once it has seen
  // the end under the mutex.
  void* data = nullptr;
  uint32_t capacity = 0;
  uint32_t length = 0;
  bool noRoom = false;
  // The worker owns and closes both, whatever ends it; a cancel only wakes
  // the multi handle (under the mutex, and only while it is open), so each
  // is closed exactly once and never while the other side uses it.
  CURLM* session = nullptr;
  CURL* request = nullptr;
  // Set once the handles are open; every call on them goes through it.
  const CurlLibrary* curl = nullptr;
};

namespace {

// The worker looks at the state at least this often while it waits.
constexpr int kPollIntervalMs = 100;
constexpr long kMaxRedirects = 10;
// A server that stops sending for this long has timed out.
constexpr long kStallSeconds = 30;
// A server that trickles bytes must not hold a download open for good.
constexpr long kTransferLimitSeconds = 600;

int32_t ReadState(UrlDownload* job) {
  try {
    std::lock_guard<std::mutex> lock(job->mutex);
    return job->state;
  } catch (const std::system_error&) {
    return kDownloadFailed;
  }
}

bool MakeRoom(UrlDownload* job, size_t more) {
  const uint64_t needed = static_cast<uint64_t>(job->length) + more;
  if (needed > job->limit) return false;
  if (needed <= job->capacity) return true;
  const uint64_t capacity =
      (needed + kDownloadBlockStep - 1) / kDownloadBlockStep * kDownloadBlockStep;
  // The worker never gives up the engine's reserves: they belong to the
  // user-interface thread.
  if (job->data == nullptr) {
    job->data = AllocWithReserve(capacity, kAllocNoReserve);
    if (job->data == nullptr) return false;
  } else if (ReallocWithReserve(false, capacity, &job->data) == 0) {
    return false;
  }
  job->capacity = static_cast<uint32_t>(capacity);
  return true;
}

size_t ReceiveBytes(char* bytes, size_t size, size_t count, void* user) {
  auto* job = static_cast<UrlDownload*>(user);
  const size_t n = size * count;
  if (n == 0) return 0;
  if (!MakeRoom(job, n)) {
    job->noRoom = true;
    return 0;
  }
  std::memcpy(static_cast<char*>(job->data) + job->length, bytes, n);
  job->length += static_cast<uint32_t>(n);
  // Any state but running (a cancel above all) stops the transfer here.
  return ReadState(job) == kDownloadRunning ? n : 0;
}

void CloseHandles(UrlDownload* job) {
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->handlesClosed = true;
  }
  if (job->session != nullptr && job->request != nullptr) {
    job->curl->multiRemoveHandle(job->session, job->request);
  }
  if (job->request != nullptr) job->curl->easyCleanup(job->request);
  if (job->session != nullptr) job->curl->multiCleanup(job->session);
  job->request = nullptr;
  job->session = nullptr;
}

// Runs the transfer to its end (the result is libcurl's); false when the
// state left "running" meanwhile (a cancel above all), which ends the
// worker without a result of its own.
bool Transfer(UrlDownload* job, CURLcode* result) {
  *result = CURLE_FAILED_INIT;
  if (job->curl->multiAddHandle(job->session, job->request) != CURLM_OK) return true;
  for (;;) {
    int running = 0;
    const CURLMcode performed = job->curl->multiPerform(job->session, &running);
    if (ReadState(job) != kDownloadRunning) return false;
    if (performed != CURLM_OK) return true;
    if (running == 0) break;
    job->curl->multiPoll(job->session, nullptr, 0, kPollIntervalMs, nullptr);
  }
  int left = 0;
  while (CURLMsg* message = job->curl->multiInfoRead(job->session, &left)) {
    if (message->msg == CURLMSG_DONE) *result = message->data.result;
  }
  return true;
}

void UrlDownloadWorker(UrlDownload* job) {
  std::string address;
  const bool converted = job->canonicalise ? CanonicalizeUrl(job->url.c_str(), &address)
                                           : WidePathToUtf8(job->url.c_str(), &address);
  int32_t state = kDownloadFailed;
  Status error = kStatusOk;
  int32_t httpStatus = 0;
  CURLcode result = CURLE_URL_MALFORMAT;
  if (converted) result = job->curl->easySetopt(job->request, CURLOPT_URL, address.c_str());
  if (result == CURLE_OK && !Transfer(job, &result)) {
    CloseHandles(job);
    return;
  }
  if (job->noRoom) {
    state = kDownloadFailed;
  } else if (result == CURLE_OK) {
    long status = 0;
    state = kDownloadFinished;
    if (job->curl->easyGetinfo(job->request, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
        status != 0) {
      httpStatus = static_cast<int32_t>(status);
      state = (status >= 200 && status <= 299) ? kDownloadFinished : kDownloadFailed;
    }
  } else {
    long systemError = 0;
    job->curl->easyGetinfo(job->request, CURLINFO_OS_ERRNO, &systemError);
    error = DownloadErrorOf(result, systemError);
  }
  // The result and the state change together: the other side reads them
  // once it sees the state.
  try {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->httpStatus = httpStatus;
    job->error = error;
    if (state > job->state) job->state = state;
  } catch (const std::system_error&) {
    // The state stays "running"; the user's cancel still ends the wait.
  }
  CloseHandles(job);
}

bool WebRequestStart(const char16_t* address, UrlDownload* job, int32_t connectTimeoutMs) {
  try {
    job->url = address != nullptr ? address : u"";
  } catch (const std::bad_alloc&) {
    return false;
  }
  job->connectTimeoutMs = connectTimeoutMs;
  job->state = kDownloadRunning;
  job->data = nullptr;
  job->capacity = 0;
  job->length = 0;
  job->httpStatus = 0;
  job->error = kStatusOk;
  return true;
}

bool OpenHandles(UrlDownload* job) {
  job->curl = OpenCurlLibrary();
  if (job->curl == nullptr) return false;
  job->session = job->curl->multiInit();
  job->request = job->curl->easyInit();
  if (job->session == nullptr || job->request == nullptr) return false;
  CURL* r = job->request;
  // The system's proxy settings come from the environment, as libcurl reads
  // them by default. Only the web is fetched: a redirect to another kind of
  // address is refused.
  bool ok = job->curl->easySetopt(r, CURLOPT_USERAGENT, kDownloadUserAgent) == CURLE_OK;
  ok = ok && job->curl->easySetopt(r, CURLOPT_CONNECTTIMEOUT_MS,
                                   static_cast<long>(job->connectTimeoutMs)) == CURLE_OK;
  ok = ok && job->curl->easySetopt(r, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && job->curl->easySetopt(r, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && job->curl->easySetopt(r, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
  ok = ok && job->curl->easySetopt(r, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && job->curl->easySetopt(r, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && job->curl->easySetopt(r, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
  ok = ok && job->curl->easySetopt(r, CURLOPT_LOW_SPEED_TIME, kStallSeconds) == CURLE_OK;
  ok = ok && job->curl->easySetopt(r, CURLOPT_TIMEOUT, kTransferLimitSeconds) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075700
  // A cancel must not wait for a host name lookup to finish.
  ok = ok && job->curl->easySetopt(r, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
#endif
  ok = ok && job->curl->easySetopt(r, CURLOPT_WRITEFUNCTION, &ReceiveBytes) == CURLE_OK;
  ok = ok && job->curl->easySetopt(r, CURLOPT_WRITEDATA, job) == CURLE_OK;
  return ok;
}

void FreeJob(UrlDownload* job) {
  FreeMemory(job->data);
  delete job;
}

bool IsHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool MustEncode(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return true;
  return std::strchr("\"<>\\^`{|}", c) != nullptr;
}

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

}  // namespace

UrlDownload* StartUrlDownload(const char16_t* address, bool canonicalise, int32_t connectTimeoutMs,
                              Status* error) {
  *error = kStatusOutOfMemory;
  auto* job = new (std::nothrow) UrlDownload;
  if (job == nullptr) return nullptr;
  job->canonicalise = canonicalise;
  job->limit = ProgramModules().Service<DocumentLimits>().Get().DownloadBytes();
  if (!WebRequestStart(address, job, connectTimeoutMs) || !OpenHandles(job)) {
    CloseHandles(job);
    FreeJob(job);
    return nullptr;
  }
  try {
    job->thread = std::thread(&UrlDownloadWorker, job);
  } catch (const std::system_error&) {
    CloseHandles(job);
    FreeJob(job);
    return nullptr;
  }
  *error = kStatusOk;
  return job;
}

std::u16string DownloadFailureText(Status error, int32_t httpStatus) {
  std::u16string text;
  const EngineMessageRow* row = FindEngineMessage(error);
  const char16_t* message = row != nullptr ? EngineMessageString(row->textItem) : nullptr;
  if (message != nullptr && message[0] != 0) {
    text = message;
  } else {
    const std::string number = std::to_string(error);
    text.assign(number.begin(), number.end());
  }
  if (httpStatus != 0) {
    const std::string status = std::to_string(httpStatus);
    text += u"（HTTP ";
    text.append(status.begin(), status.end());
    text += u"）";
  }
  return text;
}

int32_t SetWebRequestState(UrlDownload* job, int32_t state) {
  try {
    std::lock_guard<std::mutex> lock(job->mutex);
    if (state > job->state) job->state = state;
    return job->state;
  } catch (const std::system_error&) {
    return kDownloadFailed;
  }
}

bool WebRequestTakeResult(UrlDownload* job, DownloadResult* result) {
  int32_t state = kDownloadFailed;
  int32_t httpStatus = 0;
  Status error = kStatusOk;
  try {
    std::lock_guard<std::mutex> lock(job->mutex);
    state = job->state;
    httpStatus = job->httpStatus;
    error = job->error;
  } catch (const std::system_error&) {
    return false;
  }
  if (state == kDownloadRunning) return false;
  // The worker has nothing left to do but close its handles.
  if (job->thread.joinable()) job->thread.join();
  *result = DownloadResult{};
  result->state = state;
  result->httpStatus = httpStatus;
  if (state == kDownloadFinished) {
    result->data = job->data;
    result->capacity = job->capacity;
    result->length = job->length;
    job->data = nullptr;
  } else {
    if (error == kStatusOk) {
      error = httpStatus == 404 ? kStatusUrlNotOnServer : kStatusUrlUnavailable;
    }
    result->error = error;
    FreeMemory(job->data);
    job->data = nullptr;
  }
  job->capacity = 0;
  job->length = 0;
  return true;
}

void FreeUrlDownload(UrlDownload* job) {
  if (job == nullptr) return;
  if (job->thread.joinable()) job->thread.join();
  FreeJob(job);
}

bool PollUrlDownload(UrlDownload* job, DownloadResult* result) {
  if (!WebRequestTakeResult(job, result)) return false;
  FreeUrlDownload(job);
  return true;
}

void CancelUrlDownload(UrlDownload* job) {
  if (job == nullptr) return;
  try {
    std::lock_guard<std::mutex> lock(job->mutex);
    if (job->state < kDownloadCancelled) job->state = kDownloadCancelled;
    // A worker waiting in the network turns round at once.
    if (!job->handlesClosed && job->session != nullptr) job->curl->multiWakeup(job->session);
  } catch (const std::system_error&) {
  }
  FreeUrlDownload(job);
}

Status DownloadErrorOf(int curlCode, long systemError) {
  switch (curlCode) {
    case CURLE_OPERATION_TIMEDOUT:
      return kStatusServerTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kStatusServerUnavailable;
    case CURLE_COULDNT_CONNECT:
      if (systemError == ENETUNREACH || systemError == ENETDOWN) return kStatusNetworkUnavailable;
      return kStatusUrlUnavailable;
    default:
      return kStatusUrlUnavailable;
  }
}

bool CanonicalizeUrl(const char16_t* address, std::string* out) {
  out->clear();
  if (address == nullptr) return false;
  std::u16string text = address;
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  text = text.substr(begin, end - begin);
  std::string bytes;
  if (!WidePathToUtf8(text.c_str(), &bytes)) return false;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool escape = c == '%' && i + 2 < bytes.size() &&
                        IsHexDigit(static_cast<unsigned char>(bytes[i + 1])) &&
                        IsHexDigit(static_cast<unsigned char>(bytes[i + 2]));
    if (MustEncode(c) || (c == '%' && !escape)) {
      out->push_back('%');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 0xF]);
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
  return true;
}

uint32_t DocumentLimits::DownloadBytes() {
  return kMaxDownloadBytes;
}

}  // namespace vel
