#pragma once
// The name the desktop shows for the program: the title of its message
// boxes, its save prompt and its desktop entry. Files and settings keep the
// program's own folder names.
#include <QString>

namespace vel {

inline constexpr char kProgramDisplayName[] = "维创绘图";

inline QString ProgramDisplayName() {
  return QString::fromUtf8(kProgramDisplayName);
}

}  // namespace vel
