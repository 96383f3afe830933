#pragma once
// The runner's window-geometry file: a small profile file beside the
// packaged executable, section "位置大小". It is written once, by the first
// windowed run, and never rewritten.
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

inline constexpr char kGeometrySection[] = "位置大小";
inline constexpr char kGeometryLeftKey[] = "左边界";
inline constexpr char kGeometryTopKey[] = "上边界";
inline constexpr char kGeometryWidthKey[] = "宽度";
inline constexpr char kGeometryHeightKey[] = "高度";
inline constexpr char kGeometryBorderKey[] = "有边框";

struct WindowGeometry {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 800;
  int32_t height = 600;
  bool border = true;

  bool operator==(const WindowGeometry&) const = default;
};

// The packaged executable's path with ".exe" replaced by ".ini"; a name
// without that ending gets ".ini" appended.
std::string GeometryFilePathFor(const std::string& executablePath);

// Values of the section; keys that are missing or not numbers keep their
// defaults. A boolean is an integer, non-zero meaning true.
WindowGeometry ParseGeometry(std::string_view text);
std::string FormatGeometry(const WindowGeometry& geometry);

// False when the file does not exist or cannot be read.
bool ReadGeometryFile(const std::string& path, WindowGeometry* out);
// Creates the file; an existing file is left as it is and gives false.
bool WriteGeometryFileIfMissing(const std::string& path, const WindowGeometry& geometry);

}  // namespace vel
