// Link query values are user text of any length: encoding must stay inside
// the buffer it was given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/strings/percent_encode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t capacity = 1 + data[0] % 96;
  std::vector<char16_t> text(static_cast<size_t>(capacity), 0);
  size_t chars = (size - 1) / 2;
  if (chars > static_cast<size_t>(capacity - 1)) chars = static_cast<size_t>(capacity - 1);
  for (size_t i = 0; i < chars; ++i) {
    char16_t c = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    text[i] = c == 0 ? u'a' : c;
  }
  vel::PercentEncodeUtf8(capacity, text.data());
  return 0;
}
