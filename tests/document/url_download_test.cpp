/*
 * Drives downloads against a local HTTP server and checks the bytes, states, error codes and
 * encoded addresses that come out. Two paths are used: Fetch starts a job and polls it to its end,
 * while Download makes the blocking link call, which reports to the shell and hands back a memory
 * stream. The fixture starts the engine before a test and shuts it down afterwards, because
 * streams need its table. FeedbackShell and UpdateRecorder count the calls made during a wait, and
 * the shell can also cancel it. The last tests check the error mapping and address encoding
 * without server or engine.
 */
#include "document/url_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "document/link_download.h"
#include "document/stream.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/engine_init.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/sketch.h"
#include "fakes/scoped_service.h"
#include "fakes/stand_in_files.h"
#include "local_http_server.h"

namespace vel::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Turns one char into one UTF-16 unit without decoding, which is right for ASCII alone. Text
// beyond ASCII has to be written as a u"" literal, as the encoding test does.
std::u16string WidenText(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// The alphabet repeats every 26 bytes, which does not divide 4096: byte 4096 is 'o' (4096 % 26 =
// 14), not 'a'. A block that is lost, doubled or swapped therefore changes the text.
std::string Body(size_t n) {
  std::string body(n, 0);
  for (size_t i = 0; i < n; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// Long-operation feedback as the shell gives it, with the user's cancel
// after a number of polls (0: never).
class FeedbackShell : public ShellServices {
 public:
  // The address of `token` serves as the operation handle. It is compared in the poll and end
  // calls but not read through, so any unique address would do.
  void BeginLongOperation(int32_t messageIndex, int32_t range, int32_t cancellable,
                          LongOperation** out) override {
    ++begun;
    message = messageIndex;
    this->cancellable = cancellable;
    (void)range;
    *out = reinterpret_cast<LongOperation*>(&token);
  }
  bool PollLongOperation(LongOperation* operation, int32_t /*position*/) override {
    EXPECT_EQ(operation, reinterpret_cast<LongOperation*>(&token));
    ++polls;
    // True means carry on. With cancelAfter at 3, polls 1 and 2 return true and poll 3 returns
    // false.
    return cancelAfter == 0 || polls < cancelAfter;
  }
  void EndLongOperation(LongOperation* operation) override {
    EXPECT_EQ(operation, reinterpret_cast<LongOperation*>(&token));
    ++ended;
  }
  int token = 0;
  int begun = 0;
  int ended = 0;
  int polls = 0;
  int cancelAfter = 0;
  int32_t message = -1;
  int32_t cancellable = -1;

 private:
  // Declared last, so it is built after the counters have their values and destroyed before they
  // go.
  fakes::ScopedService<ShellServices> inPlace_{this};
};

class UpdateRecorder : public ViewServices {
 public:
  void RequestViewUpdate(Sketch* sketch, int32_t /*paintNow*/) override {
    ++updates;
    // Updates for another sketch still count in `updates`, so a test has to check both numbers.
    if (sketch != asked) ++othersAsked;
  }
  int updates = 0;
  Sketch* asked = nullptr;  // the sketch the updates should name
  int othersAsked = 0;

 private:
  fakes::ScopedService<ViewServices> inPlace_{this};
};

class UrlDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server is local: no proxy may stand in between.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      unsetenv(name);
    }
    ASSERT_TRUE(server.Running());
    ASSERT_NE(InitEngine(ProgramModules()), 0);  // the stream table
  }
  void TearDown() override { ShutdownEngine(ProgramModules()); }

  // Runs a job to its end, polling as the user-interface thread does.
  DownloadResult Fetch(const std::string& url) {
    Status error = -1;
    const std::u16string address = WidenText(url);
    UrlDownload* job = StartUrlDownload(address.c_str(), true, 5000, &error);
    EXPECT_EQ(error, kStatusOk);
    DownloadResult result;
    if (job == nullptr) return result;
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    // A true poll ends the job and fills in the result, and the job is not touched again. If the
    // deadline passes first, the job is cancelled instead, so it is let go once on either way out.
    while (!PollUrlDownload(job, &result)) {
      if (Clock::now() > give_up) {
        CancelUrlDownload(job);
        ADD_FAILURE() << "the download did not end";
        return result;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return result;
  }

  // Runs the blocking link call and copies its stream into `content`. On success the caller owns
  // the stream and closes it here; on failure the handle must still be kNoStream and `content`
  // keeps its old value.
  Status Download(const std::string& url, std::string* content, Sketch* linked = nullptr) {
    StreamHandle stream = kNoStream;
    const std::u16string address = WidenText(url);
    const Status code = DownloadLinkTarget(linked, address.c_str(), &stream);
    if (code == kStatusOk) {
      uint32_t length = 0;
      EXPECT_EQ(GetStreamLength(stream, &length), kStatusOk);
      // The string gets its full length first, because the read writes straight into its buffer.
      content->assign(length, 0);
      EXPECT_EQ(ReadWholeStream(stream, content->data(), length), kStatusOk);
      CloseMemoryStream(stream);
    } else {
      EXPECT_EQ(stream, kNoStream);
    }
    return code;
  }

  LocalHttpServer server;
  FeedbackShell shell;
};

TEST_F(UrlDownloadTest, BytesArriveInBlocksOf4096) {
  const std::string body = Body(10000);
  server.SetReply({200, body, "", 0, false});
  DownloadResult result = Fetch(server.Url("/lesson.vel"));
  ASSERT_EQ(result.state, kDownloadFinished);
  EXPECT_EQ(result.httpStatus, 200);
  EXPECT_EQ(result.error, kStatusOk);
  EXPECT_EQ(result.length, 10000u);
  // The capacity grows by whole blocks: two hold 8192 bytes, too few for 10000, so a third brings
  // it to 12288.
  EXPECT_EQ(result.capacity, 12288u);
  ASSERT_NE(result.data, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(result.data), result.length), body);
  // The buffer of a finished job passes to the caller, who has to free it.
  FreeMemory(result.data);

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix
  // without scanning the request.
  EXPECT_EQ(requests[0].rfind("GET /lesson.vel HTTP/1.1\r\n", 0), 0u) << requests[0];
  EXPECT_NE(requests[0].find("User-Agent: VEL_5.06_Windows\r\n"), std::string::npos);
}

TEST_F(UrlDownloadTest, ALinkTargetComesBackAsAMemoryStream) {
  const std::string body = Body(5000);
  server.SetReply({200, body, "", 0, false});
  std::string content;
  EXPECT_EQ(Download(server.Url("/a.vel"), &content), kStatusOk);
  EXPECT_EQ(content, body);
  // One download is one long operation for the shell, begun and ended once, and offered to the
  // user as cancellable.
  EXPECT_EQ(shell.begun, 1);
  EXPECT_EQ(shell.ended, 1);
  EXPECT_EQ(shell.message, kDownloadingMessage);
  EXPECT_NE(shell.cancellable, 0);
}

// Both paths run for each reply. The empty 200 reply is checked at job level for its HTTP status
// alone; it is the link call that must turn it into an error, since there is nothing to open.
TEST_F(UrlDownloadTest, FailuresGiveTheirCodesAndKeepTheHttpStatus) {
  const struct {
    int status;
    std::string body;
    Status code;
  } cases[] = {
      {404, "not here", kStatusUrlNotOnServer},
      {500, "broken", kStatusUrlUnavailable},
      {301, "", kStatusUrlUnavailable},  // a redirect without a place to go
      {200, "", kStatusUrlUnavailable},  // nothing to open
  };
  for (const auto& c : cases) {
    server.SetReply({c.status, c.body, "", 0, false});
    DownloadResult result = Fetch(server.Url("/x.vel"));
    if (c.status != 200) {
      EXPECT_EQ(result.state, kDownloadFailed) << c.status;
      EXPECT_EQ(result.error, c.code) << c.status;
      EXPECT_EQ(result.data, nullptr);
    }
    EXPECT_EQ(result.httpStatus, c.status);
    FreeMemory(result.data);
    std::string content;
    EXPECT_EQ(Download(server.Url("/x.vel"), &content), c.code) << c.status;
  }
  // The begin and end calls must balance after failures too, or the shell would be left showing an
  // operation that is over.
  EXPECT_EQ(shell.begun, shell.ended);
}

TEST_F(UrlDownloadTest, ARefusedConnectionFailsWithoutStatus) {
  const LocalHttpServer::ClosedPort closed;
  const uint16_t port = closed.port();
  ASSERT_NE(port, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/a.vel";
  DownloadResult result = Fetch(url);
  EXPECT_EQ(result.state, kDownloadFailed);
  // No reply arrived, so there is no HTTP status to keep. That tells this failure from the 500
  // above, which has the same error code but keeps its status.
  EXPECT_EQ(result.httpStatus, 0);
  EXPECT_EQ(result.error, kStatusUrlUnavailable);
  std::string content;
  EXPECT_EQ(Download(url, &content), kStatusUrlUnavailable);
}

TEST_F(UrlDownloadTest, RedirectsOnlyGoToTheWeb) {
  // Following this redirect would read a file of the local machine on a remote server's word, so
  // the download has to fail instead.
  server.SetReply({302, "", "Location: file:///etc/hostname\r\n", 0, false});
  std::string content;
  EXPECT_EQ(Download(server.Url("/a.vel"), &content), kStatusUrlUnavailable);
  EXPECT_TRUE(content.empty());
}

TEST_F(UrlDownloadTest, TheUserCancelsAWaitingDownload) {
  server.SetReply({200, "", "", 0, true});
  shell.cancelAfter = 3;
  std::string content;
  const auto start = Clock::now();
  EXPECT_EQ(Download(server.Url("/slow.vel"), &content), kStatusDownloadCancelled);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  // Exactly three polls: the refusal on the third ends the wait and no further poll follows, yet
  // the operation is still closed once.
  EXPECT_EQ(shell.polls, 3);
  EXPECT_EQ(shell.ended, 1);
}

TEST_F(UrlDownloadTest, ACancelReturnsAtOnceEvenWhileTheServerIsSilent) {
  server.SetReply({200, "", "", 0, true});
  Status error = -1;
  const std::u16string address = WidenText(server.Url("/slow.vel"));
  UrlDownload* job = StartUrlDownload(address.c_str(), true, 5000, &error);
  ASSERT_NE(job, nullptr);
  // Let the request reach the server, then give up on it.
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  // Waiting until the server has recorded the request makes sure the cancel meets a transfer under
  // way, not one that has yet to connect.
  while (server.Requests().empty() && Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  DownloadResult result;
  // False means the job has not ended and still belongs to the test, so it must still be cancelled
  // below.
  EXPECT_FALSE(WebRequestTakeResult(job, &result));
  const auto start = Clock::now();
  CancelUrlDownload(job);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(UrlDownloadTest, TheStateOnlyRises) {
  server.SetReply({200, "", "", 0, true});
  Status error = -1;
  const std::u16string address = WidenText(server.Url("/slow.vel"));
  UrlDownload* job = StartUrlDownload(address.c_str(), true, 5000, &error);
  ASSERT_NE(job, nullptr);
  // The call returns the state in force afterwards, not the one asked for. Once failed, a later
  // request for finished leaves the job failed, so a late success cannot hide a failure.
  EXPECT_EQ(SetWebRequestState(job, kDownloadFailed), kDownloadFailed);
  EXPECT_EQ(SetWebRequestState(job, kDownloadFinished), kDownloadFailed);
  DownloadResult result;
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  // The worker sees the failed state at its next look and stops.
  while (!PollUrlDownload(job, &result)) {
    ASSERT_LT(Clock::now(), give_up);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(result.state, kDownloadFailed);
  EXPECT_EQ(result.error, kStatusUrlUnavailable);
}

TEST_F(UrlDownloadTest, AServerSendingTooMuchIsCutOff) {
  // The limit of 6000 lies below the 10000 bytes sent. The part that did arrive is not handed out:
  // the job fails and its data is null.
  fakes::TestFiles().downloadBytes = 6000;
  server.SetReply({200, Body(10000), "", 0, false});
  DownloadResult result = Fetch(server.Url("/big.vel"));
  EXPECT_EQ(result.state, kDownloadFailed);
  EXPECT_EQ(result.error, kStatusUrlUnavailable);
  EXPECT_EQ(result.data, nullptr);
}

TEST_F(UrlDownloadTest, AddressesAreEncodedBeforeTheyGoOut) {
  server.SetReply({200, "x", "", 0, false});
  std::string content;
  const std::u16string address = WidenText(server.Url("/")) + u"a b/课件.vel";
  StreamHandle stream = kNoStream;
  ASSERT_EQ(DownloadLinkTarget(nullptr, address.c_str(), &stream), kStatusOk);
  CloseMemoryStream(stream);
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Encoding works on UTF-8 bytes, so each of the two Chinese characters becomes three percent
  // groups, the space becomes %20 and the slashes stay as separators.
  EXPECT_EQ(requests[0].rfind("GET /a%20b/%E8%AF%BE%E4%BB%B6.vel HTTP/1.1\r\n", 0), 0u)
      << requests[0];
}

// The timer callback is a plain function and cannot capture anything, so the count lives here and
// the test sets it back to zero before starting the timer.
int g_ticks = 0;
int32_t CountTick(TimerTask* /*task*/, int32_t /*finishing*/) {
  ++g_ticks;
  return 1;
}

// The views that repaint meanwhile are those of the sketch whose link is
// followed.
TEST_F(UrlDownloadTest, TheEngineTimersRunWhileTheDownloadWaits) {
  UpdateRecorder views;
  Sketch linked(ProgramModules());
  views.asked = &linked;
  TimerTask task;
  g_ticks = 0;
  StartTimedTask(&task, &CountTick, 0, 20);
  server.SetReply({200, "x", "", 400, false});
  std::string content;
  EXPECT_EQ(Download(server.Url("/a.vel"), &content, &linked), kStatusOk);
  // The task is a local object, so its timer is stopped before it goes out of scope.
  StopTimer(&task);
  // Two ticks and two updates need the wait to serve the engine repeatedly, not just once on
  // entry.
  EXPECT_GE(g_ticks, 2);
  EXPECT_GE(views.updates, 2);
  EXPECT_EQ(views.othersAsked, 0);
}

TEST(UrlDownloadCodes, TransferErrorsMapToMessages) {
  const struct {
    int curl;
    long system;
    Status code;
  } cases[] = {
      {28, 0, kStatusServerTimedOut},       // operation timed out
      {6, 0, kStatusServerUnavailable},     // host not resolved
      {5, 0, kStatusServerUnavailable},     // proxy not resolved
      {7, 101, kStatusNetworkUnavailable},  // connect: network unreachable
      {7, 100, kStatusNetworkUnavailable},  // connect: network down
      {7, 111, kStatusUrlUnavailable},      // connect: refused
      {35, 0, kStatusUrlUnavailable},       // TLS handshake
      {1, 0, kStatusUrlUnavailable},        // unsupported protocol
  };
  // Curl code 7 covers any failed connect, so the system error decides there: 100 and 101 blame
  // the network, while 111, a refusal, blames the address.
  for (const auto& c : cases) EXPECT_EQ(DownloadErrorOf(c.curl, c.system), c.code) << c.curl;
}

TEST(UrlDownloadCodes, CanonicalAddressesEncodeWhatAUrlCannotHold) {
  const struct {
    const char16_t* address;
    const char* url;
  } cases[] = {
      {u"  http://h/a b.vel \r\n", "http://h/a%20b.vel"},
      {u"http://h/%41%zz%", "http://h/%41%25zz%25"},
      {u"http://h/é", "http://h/%C3%A9"},
      {u"http://h/\"<x>\"|", "http://h/%22%3Cx%3E%22%7C"},
      {u"http://h/p?q=1&r=2#top", "http://h/p?q=1&r=2#top"},
  };
  // Outer blanks and line ends are trimmed, but an inner space becomes %20. A percent sign
  // followed by two hex digits is kept, so %41 is not encoded twice; in %zz and at the end it
  // becomes %25. The marks ?, &, = and # keep their meaning.
  for (const auto& c : cases) {
    std::string url;
    ASSERT_TRUE(CanonicalizeUrl(c.address, &url));
    EXPECT_EQ(url, c.url);
  }
  std::string url;
  // A high surrogate followed by an ordinary letter has no UTF-8 form, so the address is refused
  // as a whole, not sent with a substitute.
  const char16_t unpaired[] = {u'h', 0xD800, u'x', 0};
  EXPECT_FALSE(CanonicalizeUrl(unpaired, &url));
  EXPECT_FALSE(CanonicalizeUrl(nullptr, &url));
}

}  // namespace
}  // namespace vel::testing
