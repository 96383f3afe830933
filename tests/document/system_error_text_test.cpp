// The reasons a file operation failed, as the program says them: in its own
// language, never the C library's English.
#include "document/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "document/url_download.h"

namespace vel {
namespace {

TEST(SystemErrorText, CommonCausesHaveTheirOwnWords) {
  const struct {
    int error;
    std::u16string text;
  } cases[] = {
      {EFBIG, u"该文件太大。"},
      {ENAMETOOLONG, u"文件名太长。"},
      {EACCES, u"没有访问该文件的权限。"},
      {ENOSPC, u"磁盘空间不足。"},
      {EDQUOT, u"磁盘空间不足。"},
      {0, u"系统无法完成此操作。"},
      {-7, u"系统无法完成此操作。"},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemErrorText(c.error), c.text) << c.error;
}

TEST(DownloadFailureText, TheCodesMessageWithTheServersStatus) {
  const struct {
    Status error;
    int32_t http;
    std::u16string text;
  } cases[] = {
      {kStatusUrlUnavailable, 0, u"该网址目前无法访问。"},
      {kStatusUrlNotOnServer, 404, u"该网址上找不到它的服务器。（HTTP 404）"},
      {kStatusServerTimedOut, 0, u"该网址是不可用，服务器超时。"},
      {kStatusServerUnavailable, 0, u"该服务器不可用。"},
      // A code the table has no words for keeps its number.
      {123456, 0, u"123456"},
  };
  for (const auto& c : cases) EXPECT_EQ(DownloadFailureText(c.error, c.http), c.text) << c.error;
}

}  // namespace
}  // namespace vel
