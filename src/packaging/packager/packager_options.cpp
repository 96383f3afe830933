/*
 * Turns the packager form's check boxes into package flags, and judges typed resolutions, dropped
 * files, output names and icon files. The free functions keep no state, so they can be called in
 * any order. CheckIconFile and ReplaceMainIcon read the icon under the same length cap and pass
 * the bytes to IsValidIcoImage, but they report an unreadable file with different results.
 */
#include "packaging/packager/packager_options.h"

#include <sys/stat.h>

#include <vector>

#include "engine/base/little_endian.h"
#include "packaging/format/file_util.h"

namespace vel {

void PackagerOptions::SetFullScreen(bool ticked) {
  chkFullScreen = ticked;
  chkScreenEnabled = ticked;
  // Ticking only enables the resolution box, while unticking also clears it, so Flags() does not
  // give Windowed together with SetResolution after this call.
  if (!ticked) chkScreen = false;
}

PackagingFlags PackagerOptions::Flags() const {
  PackagingFlags f;
  f.HideTitleBar = chktitle;
  f.HideTaskbar = chkstatus;
  f.HideMenu = chkmenu;
  f.HideToolbox = chktool;
  f.NoScrollBars = chkScroll;
  f.HideContextMenu = chksimple;
  // The one inverted option: the box says full screen, the flag says windowed.
  f.Windowed = !chkFullScreen;
  f.NoSave = chkNoSave;
  f.SetResolution = chkScreen;
  return f;
}

bool IsAllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsResolutionKey(char32_t key) {
  return key >= U'0' && key <= U'9';
}

bool ParseResolution(std::string_view x, std::string_view y, uint16_t* width, uint16_t* height) {
  // A size the trailer cannot hold would come out as another size, and 0
  // is no screen size at all: both are refused rather than stored.
  const auto parse = [](std::string_view digits, uint16_t* out) {
    if (!IsAllDigits(digits)) return false;
    uint32_t value = 0;
    for (char c : digits) {
      value = value * 10 + static_cast<uint32_t>(c - '0');
      // Checked after each digit, so value is at most 65535 before a step and cannot wrap. "65536"
      // fails at its last digit; "00800" gives 800.
      if (value > kMaxResolution) return false;
    }
    if (value == 0) return false;
    *out = static_cast<uint16_t>(value);
    return true;
  };
  // Both texts are parsed into locals first, so a bad height does not leave a new width behind.
  uint16_t w = 0;
  uint16_t h = 0;
  if (!parse(x, &w) || !parse(y, &h)) return false;
  *width = w;
  *height = h;
  return true;
}

DroppedFileKind ClassifyDroppedFile(const std::string& path) {
  if (path.size() < 4) return DroppedFileKind::kIgnored;
  std::string ending = path.substr(path.size() - 4);
  for (char& c : ending) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  struct stat st {};
  // A folder named "a.vel" is ignored, but a path that stat cannot reach is still judged by its
  // ending.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DroppedFileKind::kIgnored;
  if (ending == ".VEL") return DroppedFileKind::kDocument;
  if (ending == ".ICO") return DroppedFileKind::kIcon;
  return DroppedFileKind::kIgnored;
}

std::string OutputPathFor(const std::string& documentPath) {
  // Characters, not bytes: a name may end in multi-byte UTF-8.
  size_t cut = documentPath.size();
  // Each round steps back over continuation bytes (10xxxxxx) to the start of one character.
  // "plan.vel" loses "vel", keeps its dot and becomes "plan.exe".
  for (int removed = 0; removed < 3 && cut > 0; ++removed) {
    do {
      --cut;
    } while (cut > 0 && (static_cast<uint8_t>(documentPath[cut]) & 0xC0) == 0x80);
  }
  return documentPath.substr(0, cut) + "exe";
}

bool IsValidIcoImage(std::span<const uint8_t> bytes) {
  if (bytes.size() < 6 || (bytes[0] == 'M' && bytes[1] == 'Z')) return false;
  const uint32_t count = le::Get16(bytes.data() + 4);
  // A 6-byte header is followed by 16 bytes per entry, so two entries need 38 bytes. The reads in
  // the loop rely on this check to stay inside the buffer.
  if (bytes.size() < uint64_t{count} * 16 + 6) return false;
  const auto u32 = [&](size_t at) { return le::Get32(bytes.data() + at); };
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = 6 + size_t{i} * 16;
    // Image offset plus length, added in 64 bits: in 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10
    // and pass.
    const uint64_t end = uint64_t{u32(entry + 12)} + u32(entry + 8);
    if (end > 0xFFFFFFFFu || end > bytes.size()) return false;
  }
  return true;
}

int32_t CheckIconFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(path, kMaxIconFileLength, &bytes)) {
    case ReadFileStatus::kOk:
      return IsValidIcoImage(bytes) ? kIconOk : kIconInvalid;
    case ReadFileStatus::kTooLarge:
      return kIconTooLarge;
    default:
      return kIconInvalid;
  }
}

int32_t ReplaceMainIcon(const std::string& iconPath, [[maybe_unused]] std::vector<uint8_t>* stub) {
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(iconPath, kMaxIconFileLength, &bytes)) {
    case ReadFileStatus::kOk:
      break;
    case ReadFileStatus::kTooLarge:
      return kIconTooLarge;
    default:
      return kIconUpdateFailed;
  }
  if (!IsValidIcoImage(bytes)) return kIconInvalid;
  // An ELF executable has no icon resources to replace: desktops take a
  // program's icon from its .desktop entry, never from the file itself. The
  // checked icon is accepted and the stub stays as it is.
  return kIconOk;
}

}  // namespace vel
