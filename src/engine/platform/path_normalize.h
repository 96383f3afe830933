#pragma once
// Paths as the program keeps them: separators made "/", every folder on
// the way looked up, and shortcuts followed. Shortcuts here are symbolic
// links and ".desktop" link files (Type=Link, URL=file:... or a path).
#include <cstddef>
#include <string>

namespace vel {

// Longest path handled (bytes of UTF-8).
inline constexpr size_t kMaxNormalPath = 4096;

// The target of a shortcut file (a symbolic link or a ".desktop" link);
// false when it is none or cannot be read.
bool ResolveShortcut(std::string* out, const std::string& shortcut);
// Rebuilds the path folder by folder: a folder that does not exist but is
// named by a shortcut ("name.desktop" beside it) continues at the
// shortcut's target; a folder reached through a symbolic link continues
// at its real place. A last part that is itself a shortcut gives its
// target. False (out untouched) when a folder on the way neither exists
// nor has a shortcut, or the path is empty or too long.
bool NormalizePath(std::string* out, const std::string& in);

}  // namespace vel
