#pragma once
// The reason a file could not be read or written, in the program's own
// language: the C library's texts are English whatever the user reads.
#include <string>

namespace vel {

// The text for a system error number; a general one for numbers without
// their own.
std::u16string SystemErrorText(int error);

}  // namespace vel
