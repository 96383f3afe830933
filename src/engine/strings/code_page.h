#pragma once
// Conversion by Windows code page number, on ICU: the two system calls the
// charset layer needs, with their buffer rules (capacity 0 measures; a result
// that does not fit fails with 0; nothing is ever terminated).
#include <cstdint>
#include <string>

namespace vel {

// True when text of this code page can be converted here.
bool CodePageSupported(uint32_t codePage);
// The code page as the system names it: its number and the converter that
// carries it, e.g. "936 (windows-936-2000)".
std::u16string CodePageName(uint32_t codePage);

// Bytes to UTF-16. With strict set, input without a Unicode translation makes
// the call fail and sets *noTranslation; otherwise such input is substituted.
int32_t CodePageToWide(uint32_t codePage, bool strict, const char* bytes, int32_t byteCount,
                       char16_t* out, int32_t capacity, bool* noTranslation);

// UTF-16 to bytes. With noBestFit set, characters without an exact mapping
// become the default character "?" and set *usedDefault (when not null);
// otherwise the nearest look-alike is taken where one exists.
int32_t CodePageFromWide(uint32_t codePage, bool noBestFit, const char16_t* text, int32_t count,
                         char* out, int32_t capacity, bool* usedDefault);

}  // namespace vel
