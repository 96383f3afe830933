#pragma once
// The packager form's rules that need no window: the options and their
// defaults, the resolution fields, dropped files, the output name and the
// check of icon files.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/format/packaged_exe.h"

namespace vel {

// The form's check boxes, by control name, with their defaults.
struct PackagerOptions {
  bool chktitle = true;
  bool chkmenu = true;
  bool chktool = true;
  bool chkstatus = false;
  bool chksimple = false;
  bool chkScroll = false;
  bool chkNoSave = true;
  bool chkFullScreen = true;
  bool chkScreen = false;
  bool chkScreenEnabled = true;
  std::string edtX = "800";
  std::string edtY = "600";

  // A resolution is only set together with full screen.
  void SetFullScreen(bool ticked);
  PackagingFlags Flags() const;
};

// True when the text is non-empty and every character is "0" to "9".
bool IsAllDigits(std::string_view text);
// The resolution edits accept digits only; Backspace too is discarded.
bool IsResolutionKey(char32_t key);
// The largest width or height the trailer holds.
inline constexpr uint32_t kMaxResolution = 65535;
// Width and height as stored. False when either text fails IsAllDigits, is
// 0, or does not fit in 16 bits; the outputs are then left alone.
bool ParseResolution(std::string_view x, std::string_view y, uint16_t* width, uint16_t* height);

enum class DroppedFileKind { kDocument, kIcon, kIgnored };
// By the last four characters, upper-cased: ".VEL" or ".ICO"; folders and
// anything else are ignored.
DroppedFileKind ClassifyDroppedFile(const std::string& path);

// The input path with its last three characters replaced by "exe".
std::string OutputPathFor(const std::string& documentPath);

inline constexpr uint64_t kMaxIconFileLength = 1048576;
enum IconCheck : int32_t {
  kIconOk = 0,
  kIconTooLarge = 1,
  kIconInvalid = 2,
  kIconUpdateFailed = 3
};
bool IsValidIcoImage(std::span<const uint8_t> bytes);
// Result 0, 1 (larger than 1 MiB) or 2 (unreadable or not an icon).
int32_t CheckIconFile(const std::string& path);
// Makes the icon file the stub's main icon: result 0, 1 (larger than 1 MiB),
// 2 (not an icon) or 3 (the icon file cannot be read).
int32_t ReplaceMainIcon(const std::string& iconPath, std::vector<uint8_t>* stub);

}  // namespace vel
