// The charset table and conversion of 8-bit text by charset index.
#include "engine/strings/charset.h"

#include <algorithm>
#include <cstring>

#include "engine/memory/reserve_alloc.h"
#include "engine/strings/code_page.h"

namespace vel {
namespace {

// A row's position is its charset index, so a row inserted or removed in the middle would change
// the meaning of each stored index after it. Rows with code page 0 keep the numbering intact, and
// CharsetCodePage sends them to the default row.
constexpr CodePageEntry kCharsets[kCharsetCount] = {
    {0, 0},      // 0
    {0, 0},      // 1
    {10000, 1},  // 2
    {1252, 1},   // 3
    {10006, 1},  // 4
    {1251, 1},   // 5
    {0, 0},      // 6
    {0, 0},      // 7
    {0, 0},      // 8
    {65001, 0},  // 9
    {874, 1},    // 10
    {949, 1},    // 11
    {852, 1},    // 12
    {1253, 1},   // 13
    {10001, 1},  // 14
    {10002, 1},  // 15
    {10003, 1},  // 16
    {10004, 1},  // 17
    {10005, 1},  // 18
    {10006, 1},  // 19
    {10009, 1},  // 20
    {10010, 1},  // 21
    {10011, 1},  // 22
    {10012, 1},  // 23
    {10013, 1},  // 24
    {10014, 1},  // 25
    {10015, 1},  // 26
    {10016, 1},  // 27
    {10017, 1},  // 28
    {10018, 1},  // 29
    {10019, 1},  // 30
    {10020, 1},  // 31
    {10021, 1},  // 32
    {10022, 1},  // 33
    {10023, 1},  // 34
    {10024, 1},  // 35
    {10025, 1},  // 36
    {10026, 1},  // 37
    {10027, 1},  // 38
    {10028, 1},  // 39
    {10029, 1},  // 40
    {0, 0},      // 41
    {0, 0},      // 42
    {0, 0},      // 43
    {0, 0},      // 44
    {10081, 1},  // 45
    {10082, 1},  // 46
    {10079, 1},  // 47
    {10010, 1},  // 48
    {0, 0},      // 49
    {0, 0},      // 50
    {0, 0},      // 51
    {0, 0},      // 52
    {0, 0},      // 53
    {0, 0},      // 54
    {0, 0},      // 55
    {0, 0},      // 56
    {28591, 0},  // 57
    {28592, 0},  // 58
    {28593, 0},  // 59
    {28594, 0},  // 60
    {28595, 0},  // 61
    {28596, 0},  // 62
    {28597, 0},  // 63
    {28598, 0},  // 64
    {28599, 0},  // 65
    {28600, 0},  // 66
    {28603, 0},  // 67
    {28604, 0},  // 68
    {28605, 0},  // 69
    {0, 0},      // 70
    {437, 1},    // 71
    {737, 1},    // 72
    {775, 1},    // 73
    {850, 1},    // 74
    {851, 1},    // 75
    {855, 1},    // 76
    {857, 1},    // 77
    {860, 1},    // 78
    {861, 1},    // 79
    {862, 1},    // 80
    {863, 1},    // 81
    {864, 1},    // 82
    {865, 1},    // 83
    {866, 1},    // 84
    {869, 1},    // 85
    {932, 1},    // 86
    {936, 1},    // 87
    {950, 1},    // 88
    {1250, 1},   // 89
    {1254, 1},   // 90
    {1255, 1},   // 91
    {1256, 1},   // 92
    {1257, 1},   // 93
    {1258, 1},   // 94
    {1361, 1},   // 95
    {0, 0},      // 96
    {0, 0},      // 97
    {0, 0},      // 98
    {0, 0},      // 99
    {0, 0},      // 100
    {0, 0},      // 101
    {0, 0},      // 102
    {0, 0},      // 103
    {0, 0},      // 104
    {0, 0},      // 105
    {54936, 1},  // 106
    {0, 0},      // 107
    {0, 0},      // 108
    {0, 0},      // 109
    {0, 0},      // 110
    {0, 0},      // 111
    {50220, 1},  // 112
    {0, 0},      // 113
    {0, 0},      // 114
    {0, 0},      // 115
    {50227, 1},  // 116
    {0, 0},      // 117
    {50225, 1},  // 118
    {0, 0},      // 119
    {0, 0},      // 120
    {0, 0},      // 121
    {0, 0},      // 122
    {0, 0},      // 123
    {20866, 1},  // 124
    {0, 0},      // 125
    {52936, 1},  // 126
    {0, 0},      // 127
    {0, 0},      // 128
    {21866, 1},  // 129
    {0, 0},      // 130
    {0, 0},      // 131
    {0, 0},      // 132
    {0, 0},      // 133
    {0, 0},      // 134
};

// Row 3 of the table holds 1252, which is also the last resort in CharsetCodePage.
int32_t g_defaultCharsetIndex = 3;

// The Win32 pseudo code pages: system ANSI, OEM, Mac and thread ANSI.
uint32_t ResolvePseudoCodePage(uint32_t codePage) {
  // The index -1 lies outside the table on purpose, so CharsetCodePage goes straight to the
  // default row: with default index 3, code page 0 becomes 1252. No table row holds 1, 2 or 3 as
  // its code page, so the result needs no second pass through this switch.
  switch (codePage) {
    case 0:
    case 3:
      return CharsetCodePage(-1);
    case 1:
      return 437;
    case 2:
      return 10000;
    default:
      return codePage;
  }
}

// The system accepts the invalid-character error for these two although they
// take no other flags; without it invalid UTF-8 would never be reported.
bool AcceptsInvalidCharError(uint32_t codePage) {
  return codePage == 65001 || codePage == 54936;
}

}  // namespace

std::span<const CodePageEntry, kCharsetCount> CharsetTable() {
  return std::span<const CodePageEntry, kCharsetCount>(kCharsets);
}

int32_t DefaultCharsetIndex() {
  return g_defaultCharsetIndex;
}

// Stores the index unchecked. CharsetCodePage tests the range each time it reads it, so an index
// such as -1 or 200 leads to 1252 there.
void SetDefaultCharsetIndex(int32_t index) {
  g_defaultCharsetIndex = index;
}

// Gives a usable code page for every index, so callers need no error path. Index 9 gives 65001
// directly; index 41 has no code page and, with the default index at 3, gives 1252.
uint32_t CharsetCodePage(int32_t charsetIndex) {
  if (charsetIndex >= 0 && charsetIndex < kCharsetCount && kCharsets[charsetIndex].codePage != 0) {
    return kCharsets[charsetIndex].codePage;
  }
  // Indexes without a code page use the default charset row's code page (not
  // the index read as a code page number); 1252 when that row has none.
  int32_t fallback = g_defaultCharsetIndex;
  if (fallback >= 0 && fallback < kCharsetCount && kCharsets[fallback].codePage != 0) {
    return kCharsets[fallback].codePage;
  }
  return 1252;
}

// False for the code pages whose system conversion calls take no flags. MultiByteToWideChecked
// still tries a strict pass for 65001 and 54936 through AcceptsInvalidCharError, while
// ConvertFromWide relies on this answer alone and so reports no loss for them.
bool CodePageTakesStrictFlags(uint32_t codePage) {
  switch (codePage) {
    case 42:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 52936:
    case 54936:
    case 65000:
    case 65001:
      return false;
    default:
      return !(codePage >= 57002 && codePage <= 57011);
  }
}

// Makes zeros in the output agree with zeros in the input, since callers may treat a zero as the
// end of the text. Input without a zero byte must not yield one, so each becomes a question mark.
// Input that ends in a zero byte must yield text that ends in one, so the last unit is overwritten
// if needed. Zeros in the middle are left alone when the input has a zero byte anywhere.
void FixupConvertedNuls(int32_t byteCount, char16_t* out, int32_t count, const char* bytes,
                        int32_t* lossy) {
  if (out == nullptr || bytes == nullptr || byteCount <= 0 || count <= 0) return;
  if (std::memchr(bytes, 0, static_cast<size_t>(byteCount)) == nullptr) {
    bool replaced = false;
    for (int32_t i = 0; i < count; ++i) {
      if (out[i] == 0) {
        out[i] = u'?';
        replaced = true;
      }
    }
    if (replaced && lossy) *lossy = 1;
  } else if (bytes[byteCount - 1] == 0 && out[count - 1] != 0) {
    out[count - 1] = 0;
    if (lossy) *lossy = 1;
  }
}

// Returns the number of UTF-16 units, or 0 on failure or empty input. The lossy flag is read as
// well as written: a caller that passes 1 already knows of a loss, so the strict trial is skipped.
// It is set here but not cleared, so the caller must initialise it.
int32_t MultiByteToWideChecked(char16_t* out, uint32_t codePage, const char* bytes,
                               int32_t byteCount, int32_t capacity, int32_t* lossy) {
  if (bytes == nullptr || byteCount <= 0 || capacity < 0) return 0;
  codePage = ResolvePseudoCodePage(codePage);
  // Capacity 0 measures, as the system call does: nothing is written then.
  if (out == nullptr || capacity == 0) {
    out = nullptr;
    capacity = 0;
  }
  int32_t count = 0;
  bool strict = lossy != nullptr && *lossy != 1 &&
                (CodePageTakesStrictFlags(codePage) || AcceptsInvalidCharError(codePage));
  if (strict) {
    bool noTranslation = false;
    count = CodePageToWide(codePage, true, bytes, byteCount, out, capacity, &noTranslation);
    // A count of 0 alone does not prove bad input, because a buffer that is too small gives 0 too.
    // The second pass, which substitutes what it cannot translate, runs only when the strict pass
    // met untranslatable bytes.
    if (count == 0 && noTranslation) {
      *lossy = 1;
      count = CodePageToWide(codePage, false, bytes, byteCount, out, capacity, nullptr);
    }
  } else {
    count = CodePageToWide(codePage, false, bytes, byteCount, out, capacity, nullptr);
  }
  // Measuring has no output to inspect, so a loss found by this step shows up only when the text
  // is really written.
  if (out != nullptr && count > 0) FixupConvertedNuls(byteCount, out, count, bytes, lossy);
  return count;
}

int32_t ConvertToWide(int32_t charsetIndex, int32_t capacity, const char* bytes, int32_t byteCount,
                      char16_t** buffer, int32_t* lossy) {
  if (lossy) *lossy = 0;
  if (capacity < 0) return 0;
  uint32_t codePage = CharsetCodePage(charsetIndex);
  if (buffer == nullptr)
    return MultiByteToWideChecked(nullptr, codePage, bytes, byteCount, 0, lossy);
  int32_t bounded = capacity == 0 ? kUnboundedCapacity : std::min(capacity, kUnboundedCapacity);
  if (*buffer != nullptr) {
    return MultiByteToWideChecked(*buffer, codePage, bytes, byteCount, bounded, lossy);
  }
  if (capacity == 0) {
    // Allocate what the text needs (plus a terminator), not the unbounded size.
    bounded = MultiByteToWideChecked(nullptr, codePage, bytes, byteCount, 0, nullptr);
    // Measuring without a lossy flag takes the substituting path. The size still fits the real
    // conversion below, which gives either the same text or falls back to that path. Five ASCII
    // bytes measure 5, so 6 units are allocated, and the returned count is still 5.
    if (bounded <= 0) return 0;
    ++bounded;
  }
  auto* block = static_cast<char16_t*>(
      AllocWithReserve(static_cast<size_t>(bounded) * sizeof(char16_t), kAllocZero));
  if (block == nullptr) return 0;
  int32_t count = MultiByteToWideChecked(block, codePage, bytes, byteCount, bounded, lossy);
  if (count > 0) {
    *buffer = block;
  } else {
    // The block passes to the caller only with a positive count. Otherwise it is freed here and
    // the caller's pointer stays null, so there is nothing for the caller to release.
    FreeMemory(block);
  }
  return count;
}

int32_t ConvertFromWide(int32_t charsetIndex, int32_t capacity, const char16_t* text, int32_t count,
                        char** buffer, int32_t* lossy) {
  if (lossy) *lossy = 0;
  if (text == nullptr || count <= 0 || capacity < 0) return 0;
  uint32_t codePage = ResolvePseudoCodePage(CharsetCodePage(charsetIndex));
  // Best-fit look-alikes are refused, and the default character reported, only
  // where the system takes those flags.
  bool strict = CodePageTakesStrictFlags(codePage);
  bool usedDefault = false;
  // Without a report pointer the loss goes unrecorded, so for code pages that refuse the strict
  // flags the lossy result stays 0 even if characters were replaced.
  bool* report = strict && lossy != nullptr ? &usedDefault : nullptr;
  int32_t result = 0;
  if (buffer == nullptr) {
    result = CodePageFromWide(codePage, strict, text, count, nullptr, 0, report);
  } else {
    int32_t bounded = capacity == 0 ? kUnboundedCapacity : std::min(capacity, kUnboundedCapacity);
    if (*buffer != nullptr) {
      result = CodePageFromWide(codePage, strict, text, count, *buffer, bounded, report);
    } else {
      if (capacity == 0) {
        // Measures with the same strict setting as the real conversion, because the setting
        // decides which characters are replaced and so can change the length. The extra byte is
        // room for a terminator and is not part of the returned count.
        bounded = CodePageFromWide(codePage, strict, text, count, nullptr, 0, nullptr);
        if (bounded <= 0) return 0;
        ++bounded;
      }
      auto* block = static_cast<char*>(AllocWithReserve(static_cast<size_t>(bounded), kAllocZero));
      if (block == nullptr) return 0;
      result = CodePageFromWide(codePage, strict, text, count, block, bounded, report);
      if (result > 0) {
        *buffer = block;
      } else {
        FreeMemory(block);
      }
    }
  }
  // The flag can be true only if a report pointer was passed, which requires a lossy pointer, so
  // no null test is needed here.
  if (usedDefault && result > 0) *lossy = 1;
  return result;
}

}  // namespace vel
