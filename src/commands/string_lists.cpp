/*
 * Looks up user-interface texts by list and entry and copies them out as wide or code page text.
 * The directory bytes give each list's range, which bounds the entry; ListStringText then picks
 * the source, either the engine's own tables or the sorted entries held here. Both loaders go
 * through it and leave an empty, terminated string when there is no text.
 */
#include "commands/string_lists.h"

#include <string>

#include "engine/base/catalogue.h"
#include "engine/base/little_endian.h"
#include "engine/base/string_list.h"
#include "engine/sketch/undo_menu.h"
#include "engine/strings/code_page.h"
#include "engine/strings/message_table.h"

namespace vel {
namespace {

int32_t TextLength(const char16_t* text) {
  return static_cast<int32_t>(std::char_traits<char16_t>::length(text));
}

// A lower-bound search, so the entries must be in ascending order. Numbers may have gaps: a
// missing one ends at the next higher entry, fails the equality test and gives null.
const char16_t* FindEntry(std::span<const ListString> entries, int32_t entry) {
  size_t lo = 0;
  size_t hi = entries.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (entries[mid].entry < entry) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < entries.size() && entries[lo].entry == entry ? entries[lo].text : nullptr;
}

}  // namespace

bool GetStringListRange(StringList list, StringListRange* out) {
  if (ToIndex(list) < 0 || ToIndex(list) >= kStringListCount) return false;
  // Skips the two-byte count, then four bytes per list: list 3 starts at byte 14.
  const auto at = static_cast<size_t>(2 + 4 * ToIndex(list));
  if (out != nullptr) {
    out->first = le::Get16(kStringListDirectory.data() + at);
    out->last = le::Get16(kStringListDirectory.data() + at + 2);
  }
  return true;
}

int32_t StringListLength(StringList list) {
  StringListRange range{};
  if (!GetStringListRange(list, &range) || range.last < range.first) return 0;
  return range.last - range.first + 1;
}

std::span<const ListString> StringListEntries(StringList list) {
  if (ToIndex(list) < 0 || ToIndex(list) >= kStringListCount) return {};
  return kStringListData[static_cast<size_t>(ToIndex(list))];
}

const char16_t* ListStringText(StringList list, int32_t entry) {
  // Also rejects negative entries and unknown lists, whose length is 0, so the casts to size_t
  // below cannot wrap.
  if (entry < 0 || entry >= StringListLength(list)) return nullptr;
  // One copy of each text: the engine keeps the names of its undo steps and
  // its messages.
  if (list == StringList::UndoStep) {
    return entry < kUndoStepNameCount ? kUndoStepNames[static_cast<size_t>(entry)] : nullptr;
  }
  if (list == StringList::Message) {
    // A message the engine has no text for falls through to the search of the list's own entries.
    if (const char16_t* text = EngineMessageString(entry)) return text;
  }
  return FindEntry(StringListEntries(list), entry);
}

int32_t LoadListString(StringList list, int32_t entry, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  const char16_t* text = ListStringText(list, entry);
  if (text == nullptr) return 0;
  int32_t n = TextLength(text);
  // Keeps one place for the terminator; a capacity of 1 gives an empty string and 0.
  if (n > capacity - 1) n = capacity - 1;
  for (int32_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
  return n;
}

int32_t LoadListStringA(StringList list, int32_t entry, char* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  const char16_t* text = ListStringText(list, entry);
  if (text == nullptr) return 0;
  // Cut the wide text until its bytes fit, so that no character is split.
  int32_t count = TextLength(text);
  // Each round measures the text without a buffer and drops one character. With capacity 4 and
  // three two-byte characters, 6 and then 4 bytes exceed the 3 available, so one character is
  // written and 2 returned.
  while (count > 0) {
    const int32_t bytes = CodePageFromWide(kAnsiCodePage, false, text, count, nullptr, 0, nullptr);
    if (bytes > 0 && bytes <= capacity - 1) break;
    --count;
    // Never split a surrogate pair.
    if (count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
  }
  if (count <= 0) return 0;
  const int32_t written =
      CodePageFromWide(kAnsiCodePage, false, text, count, out, capacity - 1, nullptr);
  if (written <= 0) {
    out[0] = 0;
    return 0;
  }
  out[written] = 0;
  return written;
}

int32_t LoadListStringA256(StringList list, int32_t entry,
                           std::array<char, kListStringBufferBytes>* out) {
  if (out == nullptr) return 0;
  return LoadListStringA(list, entry, out->data(), kListStringBufferBytes);
}

}  // namespace vel
