#pragma once
// The Function page's row, for a function read off a picture: how much its
// samples are smoothed (0 to 7, applied while the sheet is open and put
// back on Cancel) and whether it is written with "y=".
#include "properties/page_rows.h"

namespace vel {

inline constexpr int32_t kFunctionFieldSmoothing = 0;
inline constexpr int32_t kFunctionFieldYEquals = 1;
inline constexpr int32_t kMaxSmoothing = 7;

PropertyPageRow FunctionPageRow();

}  // namespace vel
