#pragma once
// Charsets: the fixed table of 135 rows that documents and preferences name
// by index, and the conversion of 8-bit text by charset or code page.
#include <cstdint>
#include <span>

namespace vel {

struct CodePageEntry {
  uint32_t codePage;  // 0 = none
  uint32_t offered;   // 1 = listed when the user chooses an encoding
};

inline constexpr int32_t kCharsetCount = 135;
inline constexpr int32_t kUtf8CharsetIndex = 9;
// A caller's buffer with capacity 0 is taken to be this large.
inline constexpr int32_t kUnboundedCapacity = (1 << 30) - 1;

std::span<const CodePageEntry, kCharsetCount> CharsetTable();

// Process-wide; engine start-up sets it from the shell. 3 until then.
int32_t DefaultCharsetIndex();
void SetDefaultCharsetIndex(int32_t index);

// The code page that text of a charset index is converted with.
uint32_t CharsetCodePage(int32_t charsetIndex);

bool CodePageTakesStrictFlags(uint32_t codePage);

// Lossy flags hold 0 or 1; null when the caller does not ask.
int32_t MultiByteToWideChecked(char16_t* out, uint32_t codePage, const char* bytes,
                               int32_t byteCount, int32_t capacity, int32_t* lossy);
void FixupConvertedNuls(int32_t byteCount, char16_t* out, int32_t count, const char* bytes,
                        int32_t* lossy);

// A null buffer measures; a null *buffer is allocated (AllocWithReserve) and
// stored only when the count is positive; capacity 0 means unbounded.
int32_t ConvertToWide(int32_t charsetIndex, int32_t capacity, const char* bytes, int32_t byteCount,
                      char16_t** buffer, int32_t* lossy);
int32_t ConvertFromWide(int32_t charsetIndex, int32_t capacity, const char16_t* text, int32_t count,
                        char** buffer, int32_t* lossy);

}  // namespace vel
