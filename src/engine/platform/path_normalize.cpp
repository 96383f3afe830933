/*
 * Rebuilds a path in "/" form with the links on its way replaced by their targets. NormalizePath
 * splits the text, walks the folder parts through the file system, and turns to ResolveShortcut
 * for a part that is no folder or for a last part ending in ".desktop". ResolveShortcut follows
 * symbolic links itself and leaves link files to ReadDesktopLink. The result is written at the
 * very end of each path through the code, so a false return leaves the caller's string as it was.
 */
#include "engine/platform/path_normalize.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/platform/file_url.h"

namespace vel {

namespace fs = std::filesystem;

namespace {

constexpr char kShortcutExtension[] = ".desktop";
constexpr std::streamsize kShortcutFileRoom = 65536;

// Only s is folded, and only its ASCII letters, so tail must be passed in lower case.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char a = s[s.size() - tail.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != tail[i]) return false;
  }
  return true;
}

bool ReadDesktopLink(const fs::path& file, std::string* target) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string text(static_cast<size_t>(kShortcutFileRoom), '\0');
  in.read(text.data(), kShortcutFileRoom);
  // A file shorter than the buffer puts the stream in a failed state, so the length comes from
  // gcount and not from the stream's state.
  text.resize(static_cast<size_t>(in.gcount()));
  bool inEntry = false;
  bool isLink = false;
  std::string url;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Each group header switches this anew, so keys under other groups are ignored.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    if (line == "Type=Link") isLink = true;
    if (line.rfind("URL=", 0) == 0) url = line.substr(4);
  }
  if (!isLink) return false;
  const std::string path = FileUrlLocalPath(url);
  if (path.empty() || path.size() > kMaxNormalPath) return false;
  *target = path;
  return true;
}

}  // namespace

bool ResolveShortcut(std::string* out, const std::string& shortcut) {
  if (shortcut.empty() || shortcut.size() > kMaxNormalPath) return false;
  std::error_code error;
  const fs::path file(shortcut);
  if (fs::is_symlink(fs::symlink_status(file, error))) {
    const fs::path target = fs::weakly_canonical(file, error);
    if (error) return false;
    *out = target.string();
    return true;
  }
  if (!fs::is_regular_file(file, error)) return false;
  return ReadDesktopLink(file, out);
}

bool NormalizePath(std::string* out, const std::string& in) {
  if (in.empty() || in.size() > kMaxNormalPath) return false;
  std::string path = in;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  size_t at = absolute ? 1 : 0;
  // Empty pieces are dropped: "/a//b/c.txt" gives a, b and c.txt, and the last becomes name below.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  // With a trailing slash name stays empty, so the last part must resolve as a folder too.
  const bool trailing = path.back() == '/';
  std::string name;
  if (!trailing && !parts.empty()) {
    name = parts.back();
    parts.pop_back();
  }
  std::error_code error;
  std::string dir = absolute ? "/" : "";
  for (const std::string& part : parts) {
    if (part == ".") continue;
    std::string next = dir + part;
    if (fs::is_directory(next, error)) {
      // is_directory follows links and symlink_status does not; both true means a link to a
      // folder.
      if (fs::is_symlink(fs::symlink_status(next, error))) {
        const fs::path real = fs::canonical(next, error);
        if (error) return false;
        next = real.string();
      }
      dir = next + "/";
      continue;
    }
    // Not a folder: the part names a shortcut to one.
    std::string target;
    if (!ResolveShortcut(&target, next + kShortcutExtension)) return false;
    if (!fs::is_directory(target, error)) return false;
    dir = target;
    if (dir.empty() || dir.back() != '/') dir += '/';
  }
  std::string result = dir + name;
  // A last part with this ending must resolve: an entry without Type=Link makes the whole call
  // fail.
  if (EndsWithNoCase(name, kShortcutExtension)) {
    std::string target;
    if (!ResolveShortcut(&target, result)) return false;
    result = target;
  }
  if (result.size() > kMaxNormalPath) return false;
  *out = result;
  return true;
}

}  // namespace vel
