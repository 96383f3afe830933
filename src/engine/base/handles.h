#pragma once
// Objects are addressed by 32-bit handles into the sketch's object table and
// lists by byte offsets into the sketch heap, so that stored blocks keep the
// widths the file and undo formats expect.
#include <cstdint>

namespace vel {

using ObjRef = int32_t;       // 0 = none / end of list, -1 = unlinked
using HeapHandle = uint32_t;  // byte offset into the current heap; 0 = no block

inline constexpr ObjRef kNoObject = 0;
inline constexpr ObjRef kUnlinked = -1;

}  // namespace vel
