#pragma once
// Length-prefixed strings of the file formats and the conversions between
// code pages and UTF-16. Code pages are named by their index in the
// engine's charset table; index 8 stands for UTF-16 itself, 9 for UTF-8.
#include <cstdint>

namespace vel {

inline constexpr int32_t kUtf16CodePageIndex = 8;
inline constexpr uint32_t kMaxFileStringBytes = 65535;

// u16 byte count n, the n bytes, a zero byte, and a pad byte to even.
inline constexpr uint32_t FileStringSize(uint32_t n) {
  return (n + 4) & ~1u;
}

// Converts text (textLength characters, or up to its terminator for 0) into
// the code page and stores the file string in out (null only measures).
// Returns the record size; 0 when the text needs more than 65535 bytes or
// memory runs out. *lossy (may be null) tells of characters the code page
// cannot hold.
uint32_t EncodeFileString(int32_t textLength, int32_t* lossy, int32_t codePageIndex,
                          const char16_t* text, uint8_t* out);

// Decodes a file string of at most `available` bytes into out (capacity
// characters; null only counts). Returns the characters including the
// terminator, 0 when the record's length passes the bytes available.
int32_t DecodeFileString(const uint8_t* record, uint32_t available, int32_t codePageIndex,
                         char16_t* out, int32_t capacity, int32_t* lossy);
// The same for a bare run of bytes.
int32_t DecodeTextBytes(const uint8_t* bytes, uint32_t count, int32_t codePageIndex, char16_t* out,
                        int32_t capacity, int32_t* lossy);

// Converts count units of data between code pages: UTF-16 to UTF-16 copies,
// a code page to UTF-16 decodes, UTF-16 to a code page encodes. Units
// written (null out measures); out holds capacity units of the target.
int32_t ConvertTextEncoding(void* out, int32_t capacity, int32_t* lossy, int32_t targetIndex,
                            const void* data, int32_t sourceIndex, int32_t count);

// Replaces a block of count bytes in a code page (AllocWithReserve) by a new
// block of UTF-16, terminated when asked; *length counts the terminator. On
// failure the old block stays and *length is count.
bool ConvertBufferToWide(void** buffer, int32_t count, int32_t sourceIndex, bool terminate,
                         int32_t* lossy, int32_t* length);

// The charset row names a code page that can be converted here.
bool IsCodePageAvailable(int32_t codePageIndex);

// A new text (AllocWithReserve) in which CR LF, a lone CR and a lone LF all
// become CR LF; null when memory runs out.
char16_t* NormalizeNewlinesToCrLf(const char16_t* text);

}  // namespace vel
