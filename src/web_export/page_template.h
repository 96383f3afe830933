#pragma once
// The HTML around the construction: the head with the title, the credit
// paragraph, the script that warns when the applet archive is missing, the
// APPLET element with its parameters, and the tail.
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

inline constexpr char kAppletArchive[] = "jvr5.jar";
inline constexpr size_t kMaxTitleBytes = 320;
inline constexpr char kDefaultJavaSite[] = "https://www.java.com/download/";

// Where the credit and the Java sentence link to (the user's settings):
// the applet viewer's site, the program's site and the Java download page.
// An empty address writes the name without a link.
struct WebPageLinks {
  std::string viewerSite;
  std::string programSite;
  std::string javaSite = kDefaultJavaSite;
};

struct WebPageSettings {
  std::string title;  // UTF-8, already made safe (WebPageTitle)
  int32_t width = 0;  // view size in pixels
  int32_t height = 0;
  int32_t angleUnit = 1;  // 0 radian, 1 degree, 2 directed degree
  double pixelsPerLengthUnit = 1.0;
  uint32_t background = 0xFFFFFF;  // red in the low byte
  WebPageLinks links;
};

// The page title: the sketch's title when it has one, else the file name
// without its extension (a name that begins with "." gives none). UTF-8, at
// most 320 bytes cut between characters; then '"', '&', '<' and '>' are
// written as character references, so that the page shows them as typed.
std::string WebPageTitle(std::u16string_view sketchTitle, std::u16string_view fileName);

// Everything before the construction text, ending with the line that opens
// the "Construction" parameter.
void AppendPageHead(const WebPageSettings& settings, std::string* out);
// Everything after the construction text, starting with the line that
// closes the parameter.
void AppendPageTail(const WebPageSettings& settings, std::string* out);

}  // namespace vel
