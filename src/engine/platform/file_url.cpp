/*
 * Turns a link's text into a local path in one pass: the scheme is checked, an optional host is
 * stripped, then the rest is decoded up to a query or fragment. An empty string is the answer for
 * every refusal.
 */
#include "engine/platform/file_url.h"

namespace vel {

namespace {

char FileUrlLowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The prefix must be given in lower case, since only the text's letters are folded.
bool FileUrlStartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (FileUrlLowerAscii(text[i]) != prefix[i]) return false;
  }
  return true;
}

int FileUrlHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = FileUrlLowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string FileUrlLocalPath(std::string_view url) {
  if (!FileUrlStartsWithNoCase(url, "file:")) {
    // Without the scheme nothing is decoded, so "/a%20b" keeps its percent sign.
    return !url.empty() && url.front() == '/' ? std::string(url) : std::string();
  }
  std::string_view rest = url.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !(host.size() == 9 && FileUrlStartsWithNoCase(host, "localhost")))
      return {};
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return {};
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // Tested on the raw text, so an escaped %3F or %23 still puts "?" or "#" into the path.
    if (rest[i] == '?' || rest[i] == '#') break;
    // A percent sign without two hex digits after it is kept as it stands. With them, %20 gives 2
    // * 16 + 0 = 32, a space.
    if (rest[i] == '%' && i + 2 < rest.size() && FileUrlHexDigit(rest[i + 1]) >= 0 &&
        FileUrlHexDigit(rest[i + 2]) >= 0) {
      const char decoded =
          static_cast<char>(FileUrlHexDigit(rest[i + 1]) * 16 + FileUrlHexDigit(rest[i + 2]));
      // A NUL inside would cut the path short at the system's door.
      if (decoded == '\0') return {};
      path += decoded;
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

}  // namespace vel
