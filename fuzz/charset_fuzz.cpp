// Text bytes from documents and preference files, in any charset index a
// file may name, must convert without reading or writing out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/memory/reserve_alloc.h"
#include "engine/strings/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t charset = static_cast<int8_t>(data[0]) + 128;  // -128..255 covers bad indexes
  const int32_t capacity = 1 + data[1] % 64;  // 0 would mean "caller guarantees room"
  const char* bytes = reinterpret_cast<const char*>(data + 2);
  const auto count = static_cast<int32_t>(size - 2);

  int32_t lossy = data[2] & 1;
  int32_t needed = vel::ConvertToWide(charset, 0, bytes, count, nullptr, &lossy);
  if (needed < 0) __builtin_trap();

  std::vector<char16_t> fixed(static_cast<size_t>(capacity) + 1);
  char16_t* out = fixed.data();
  vel::ConvertToWide(charset, capacity, bytes, count, &out, &lossy);

  char16_t* allocated = nullptr;
  int32_t n = vel::ConvertToWide(charset, capacity, bytes, count, &allocated, &lossy);
  if (n > 0) {
    char* back = nullptr;
    vel::ConvertFromWide(charset, 0, allocated, n, &back, &lossy);
    vel::FreeMemory(back);
  }
  vel::FreeMemory(allocated);
  return 0;
}
