#pragma once
// Names with a length limit (page titles, tool names): cut to the limit in
// UTF-16 units, but never between the two halves of a character outside
// the basic plane, which would leave half a character behind.
#include <cstddef>
#include <string>
#include <string_view>

namespace vel {

std::u16string BoundedText(std::u16string_view text, size_t limit);

}  // namespace vel
