/*
 * Finds, reads and writes the small profile file that holds the runner window's position, size and
 * border. Reading is lenient: ParseGeometry starts from the defaults and overwrites just the
 * values it can parse. Writing goes through FormatGeometry, whose output ParseGeometry reads back
 * to the same values, and it creates the file only where none exists.
 */
#include "packaging/runner/geometry_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "packaging/format/file_util.h"

namespace vel {

namespace {

// Profile files are small; anything larger is not ours.
constexpr uint64_t kMaxGeometryFileLength = 64 * 1024;

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds A to Z alone and compares other bytes exactly, so the UTF-8 section and key names must
// match byte for byte.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void ParseInteger(std::string_view text, int32_t* value) {
  text = Trim(text);
  // std::from_chars takes a minus sign but no plus sign, so a leading "+" is removed here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The whole text must be a number that fits: "12px", an empty value or 3000000000 leaves *value
  // as it was.
  if (error == std::errc() && end == text.data() + text.size() && !text.empty()) *value = parsed;
}

}  // namespace

std::string GeometryFilePathFor(const std::string& executablePath) {
  const std::string name = FileNameOf(executablePath);
  // The name must be longer than the ending, so a file called just ".exe" gets ".exe.ini" rather
  // than ".ini".
  if (name.size() > 4 &&
      EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".exe")) {
    return executablePath.substr(0, executablePath.size() - 4) + ".ini";
  }
  return executablePath + ".ini";
}

WindowGeometry ParseGeometry(std::string_view text) {
  WindowGeometry g;
  int32_t border = 1;
  // A UTF-8 byte order mark would otherwise hide the "[" of a section header on the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // Without a final newline, end is npos: the line above took all the remaining text, and the
    // empty view ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // Any line starting with "[" decides the state anew, so another section, or a header without
      // "]", ends the current one.
      inSection = close != std::string_view::npos &&
                  EqualsIgnoringAsciiCase(Trim(line.substr(1, close - 1)), kGeometrySection);
      continue;
    }
    if (!inSection) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = line.substr(equals + 1);
    // The keys are tested for each line, so when a key is repeated the last value that parses
    // wins.
    if (EqualsIgnoringAsciiCase(key, kGeometryLeftKey)) ParseInteger(value, &g.left);
    if (EqualsIgnoringAsciiCase(key, kGeometryTopKey)) ParseInteger(value, &g.top);
    if (EqualsIgnoringAsciiCase(key, kGeometryWidthKey)) ParseInteger(value, &g.width);
    if (EqualsIgnoringAsciiCase(key, kGeometryHeightKey)) ParseInteger(value, &g.height);
    if (EqualsIgnoringAsciiCase(key, kGeometryBorderKey)) ParseInteger(value, &border);
  }
  g.border = border != 0;
  return g;
}

std::string FormatGeometry(const WindowGeometry& g) {
  std::string text = std::string("[") + kGeometrySection + "]\n";
  text += std::string(kGeometryLeftKey) + "=" + std::to_string(g.left) + "\n";
  text += std::string(kGeometryTopKey) + "=" + std::to_string(g.top) + "\n";
  text += std::string(kGeometryWidthKey) + "=" + std::to_string(g.width) + "\n";
  text += std::string(kGeometryHeightKey) + "=" + std::to_string(g.height) + "\n";
  text += std::string(kGeometryBorderKey) + "=" + (g.border ? "1" : "0") + "\n";
  return text;
}

bool ReadGeometryFile(const std::string& path, WindowGeometry* out) {
  std::vector<uint8_t> bytes;
  // On failure *out is not touched, and the caller keeps what it had there.
  if (ReadWholeFile(path, kMaxGeometryFileLength, &bytes) != ReadFileStatus::kOk) return false;
  *out = ParseGeometry(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return true;
}

bool WriteGeometryFileIfMissing(const std::string& path, const WindowGeometry& geometry) {
  // O_EXCL makes the test for an existing file and its creation one step, so of two runs starting
  // together only one writes.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  const std::string text = FormatGeometry(geometry);
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // An interrupted write is repeated from the same position; a short write moves done forward
    // and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close() comes first in the expression so that it runs even after a failed write; its own error
  // also counts as failure.
  ok = close(fd) == 0 && ok;
  // A half-written file would be read as this geometry forever after.
  if (!ok) unlink(path.c_str());
  return ok;
}

}  // namespace vel
