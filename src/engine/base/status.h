#pragma once
// Result codes of engine operations: 0 success, 1..19 warnings (the largest
// wins), 20 and above failures. Callers keep the worst status of a series.
#include <cstdint>

namespace vel {

using Status = int32_t;

inline constexpr Status kStatusOk = 0;
inline constexpr Status kStatusShortRecord = 3;     // record shorter than expected
inline constexpr Status kStatusLongRecord = 4;      // record longer, or value replaced
inline constexpr Status kStatusFailure = 20;        // first failure code
inline constexpr Status kStatusUnknownCode = 12;    // unknown file code
inline constexpr Status kStatusNotInVersion = 13;   // not in this version
inline constexpr Status kStatusNoSwap = 31;         // class data is never swapped
inline constexpr Status kStatusMalformed = 39;      // malformed record
inline constexpr Status kStatusOutOfMemory = 100;   // out of memory
inline constexpr Status kStatusMissingBlock = 101;  // missing block, nothing to undo
inline constexpr Status kStatusCannotPlanDrag = 138;

inline constexpr bool IsFailure(Status s) {
  return s >= kStatusFailure;
}

// Keeps the worst of two statuses (larger codes are worse).
inline constexpr Status WorstStatus(Status a, Status b) {
  return a > b ? a : b;
}

}  // namespace vel
