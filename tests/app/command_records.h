#pragma once
// Command records the app tests send as the menus do (a row's command id),
// and object rows they look for, named once for every test file.
#include <cstdint>

namespace vel::app_testing {

inline constexpr int32_t kPointOnObjectRecord = 0;
inline constexpr int32_t kSaveAsRecord = 20;
inline constexpr int32_t kUndoRecord = 25;
inline constexpr int32_t kAnimateRecord = 28;
inline constexpr int32_t kLengthRecord = 34;
inline constexpr int32_t kCloseRecord = 101;
inline constexpr int32_t kCopyRecord = 112;
inline constexpr int32_t kClearRecord = 114;

}  // namespace vel::app_testing
