#pragma once
// Percent-encoding of a link query value, in place.
#include <cstdint>

namespace vel {

// Replaces s (a buffer of size characters) by its UTF-8 bytes with every byte
// outside A-Z a-z 0-9 - . _ ~ written as "%XX"; false when the result does
// not fit (s may then hold part of the work).
bool PercentEncodeUtf8(int32_t size, char16_t* s);

}  // namespace vel
