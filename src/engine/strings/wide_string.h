#pragma once
// Small functions on zero-terminated UTF-16 text. Buffer sizes count
// characters including the terminator.
#include <cstdint>

namespace vel {

int32_t WideStrLen(const char16_t* s);
// s itself for an empty pattern; null when absent.
const char16_t* WideStrStr(const char16_t* s, const char16_t* pattern);
char16_t* WideStrStr(char16_t* s, const char16_t* pattern);
// The terminator is never matched.
const char16_t* WideStrChr(const char16_t* s, char16_t c);
char16_t* WideStrChr(char16_t* s, char16_t c);
char16_t* WideStrCat(char16_t* dst, const char16_t* src);
// Returns the position after the copied terminator.
char16_t* WideStrCopy(const char16_t* src, char16_t* dst);
// Stops after the terminator or after n characters (then unterminated);
// returns the position after the last written character.
char16_t* WideStrCopyN(int32_t n, char16_t* dst, const char16_t* src);
void WideStrCopyBounded(char16_t* dst, const char16_t* src, int32_t size);
void WideStrCatBounded(int32_t size, char16_t* dst, const char16_t* src);
// Narrow text is widened byte by byte with sign extension.
void WideStrCatNarrowBounded(int32_t size, char16_t* dst, const char* src);
void NarrowToWideBounded(const char* src, char16_t* dst, int32_t size);
// A copy from AllocWithReserve (free with FreeMemory); null when out of memory.
char16_t* WideStrDup(const char16_t* s);
// -1, 0 or 1 by code unit order.
int32_t WideStrCmp(const char16_t* a, const char16_t* b);
int32_t WideStrCmpN(int32_t n, const char16_t* a, const char16_t* b);
// Characters below 128 are compared lower-cased.
int32_t NarrowWideCmpNoCase(const char* a, const char16_t* b);
char16_t WideToLower(char16_t c);

}  // namespace vel

namespace vel {

// Item `index` of a list of items separated by `separator`: its start and
// length in code units. When the list has fewer items the answer is false
// and the first item is described instead. Allocates nothing.
bool FindSeparatedItem(int32_t index, const char16_t* text, char16_t separator, int32_t* start,
                       int32_t* length);

}  // namespace vel
