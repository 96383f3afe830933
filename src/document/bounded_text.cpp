#include "document/bounded_text.h"

namespace vel {

std::u16string BoundedText(std::u16string_view text, size_t limit) {
  if (text.size() <= limit) return std::u16string(text);
  size_t end = limit;
  // The unit after the cut is the second half of a pair: its first half
  // goes too.
  const char16_t next = text[end];
  if (end > 0 && next >= 0xDC00 && next <= 0xDFFF && text[end - 1] >= 0xD800 &&
      text[end - 1] <= 0xDBFF) {
    --end;
  }
  return std::u16string(text.substr(0, end));
}

}  // namespace vel
