#pragma once
// Names for new, copied and downloaded documents, unique among the open
// documents.
#include <string>

namespace vel {

inline constexpr int32_t kUntitledNameCapacity = 128;
inline constexpr int32_t kCopyNameCapacity = 256;

// "未命名1", "未命名2", ...: the run's counter rises with every call.
std::u16string MakeUntitledName();
// "lesson.vel" becomes "lesson的副本.vel", then "lesson的副本2.vel", ...
std::u16string MakeCopyName(const std::u16string& name);
// The document name in the last part of an address: the name characters
// before its first ".vel", e.g. "ab.vel" from ".../ab.vel?x=1"; an untitled
// name when there is none.
std::u16string DocumentNameFromUrl(const char16_t* address);

}  // namespace vel
