#pragma once
// The string lists: user-interface texts fetched as list n, entry i. The
// list directory gives each list's first and last string id; entry i of
// list n is string id first(n) + i. The names of undo steps and the message
// texts are the engine's own data and are served from there.
#include <array>
#include <cstdint>
#include <span>

#include "engine/base/string_list.h"

namespace vel {

inline constexpr int32_t kStringListCount = 29;
static_assert(static_cast<int32_t>(StringList::SupportFile) + 1 == kStringListCount,
              "the last list closes the catalogue");

struct StringListRange {
  uint16_t first;
  uint16_t last;
};

// The list directory, as the resource gives it (count, then first and last
// per list, little-endian) and decoded.
inline constexpr int32_t kStringListDirectoryBytes = 2 + 4 * kStringListCount;
extern const std::array<uint8_t, kStringListDirectoryBytes> kStringListDirectory;
// False for a list number outside the directory.
bool GetStringListRange(StringList list, StringListRange* out);
// Entries a list can address (last − first + 1); 0 for an unknown list.
int32_t StringListLength(StringList list);

struct ListString {
  uint16_t entry;
  const char16_t* text;
};
// The entries this library holds for a list, by ascending entry; empty for
// the undo steps and messages (engine data) and for unknown lists.
std::span<const ListString> StringListEntries(StringList list);
// The entries by list (the data behind StringListEntries).
extern const std::array<std::span<const ListString>, kStringListCount> kStringListData;

// The text of an entry, or null when the entry has no string (outside the
// list, or a number without a text).
const char16_t* ListStringText(StringList list, int32_t entry);

// Copies an entry as wide text into out, cut to capacity − 1 characters and
// terminated; the number of characters copied (0 when there is no string).
int32_t LoadListString(StringList list, int32_t entry, char16_t* out, int32_t capacity);
// The same in the program's ANSI code page (936), cut at a character
// boundary; the number of bytes copied.
int32_t LoadListStringA(StringList list, int32_t entry, char* out, int32_t capacity);
inline constexpr int32_t kListStringBufferBytes = 256;
int32_t LoadListStringA256(StringList list, int32_t entry,
                           std::array<char, kListStringBufferBytes>* out);

inline constexpr uint32_t kAnsiCodePage = 936;

}  // namespace vel
