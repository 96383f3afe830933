/*
 * Checks the helpers for zero-terminated char16_t strings: length, search, copy, append,
 * duplicate, compare, case folding and item lookup. Tables of inputs and expected results drive
 * most of the checks. Where a helper writes, the buffer is often filled with a marker character
 * first, so that a write past the expected end shows up. A size given to a bounded helper counts
 * the whole destination including the terminator, while the count of WideStrCopyN may run out
 * before any terminator is written.
 */
#include "engine/strings/wide_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/memory/reserve_alloc.h"
#include "fakes/failing_allocator.h"

namespace vel {
namespace {

TEST(WideStringTest, LengthCountsUpToTheTerminator) {
  EXPECT_EQ(WideStrLen(u""), 0);
  EXPECT_EQ(WideStrLen(u"abc"), 3);
  const char16_t embedded[] = {u'a', 0, u'b', 0};
  EXPECT_EQ(WideStrLen(embedded), 1);
}

TEST(WideStringTest, FindsSubstrings) {
  const char16_t* text = u"abcabd";
  struct Case {
    const char16_t* pattern;
    int offset;  // -1 = not found
  };
  // "abd" needs a restart: the try at offset 0 fails on its third character, and the match is
  // found at 3. "abdx" agrees up to the end of the text and must then stop at the terminator
  // instead of reading on.
  const Case cases[] = {
      {u"", 0},  {u"a", 0},     {u"abd", 3},    {u"bd", 4},       {u"abx", -1},
      {u"d", 5}, {u"abdx", -1}, {u"abcabd", 0}, {u"abcabdx", -1},
  };
  for (const Case& c : cases) {
    const char16_t* found = WideStrStr(text, c.pattern);
    if (c.offset < 0) {
      EXPECT_EQ(found, nullptr) << std::u16string(c.pattern).size();
    } else {
      EXPECT_EQ(found, text + c.offset) << std::u16string(c.pattern).size();
    }
  }
  // An empty text holds only the empty pattern.
  const char16_t* empty = u"";
  EXPECT_EQ(WideStrStr(empty, u""), empty);
  EXPECT_EQ(WideStrStr(empty, u"a"), nullptr);
}

TEST(WideStringTest, ChrNeverMatchesTheTerminator) {
  const char16_t* text = u"hello";
  EXPECT_EQ(WideStrChr(text, u'l'), text + 2);
  EXPECT_EQ(WideStrChr(text, u'z'), nullptr);
  // This differs from the standard strchr, which returns the address of the terminator when asked
  // for zero.
  EXPECT_EQ(WideStrChr(text, u'\0'), nullptr);
}

TEST(WideStringTest, CopyReturnsPositionAfterTerminator) {
  char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  char16_t* end = WideStrCopy(u"abc", buffer);
  EXPECT_EQ(end, buffer + 4);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(buffer[4], u'x');

  // The append overwrites the terminator at index 3 and writes a new one at index 5, which still
  // fits the eight elements.
  WideStrCat(buffer, u"de");
  EXPECT_EQ(std::u16string(buffer), u"abcde");
}

TEST(WideStringTest, CopyNStopsAtTerminatorOrCount) {
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'x');
  // Short source: the terminator is copied and counted.
  EXPECT_EQ(WideStrCopyN(6, buffer, u"ab"), buffer + 3);
  EXPECT_EQ(std::u16string(buffer), u"ab");
  EXPECT_EQ(buffer[3], u'x');
  // Long source: n characters, no terminator.
  std::fill(std::begin(buffer), std::end(buffer), u'x');
  EXPECT_EQ(WideStrCopyN(3, buffer, u"abcdef"), buffer + 3);
  // The explicit length of 4 is needed because the copy left no terminator; the fourth character
  // is the old filling.
  EXPECT_EQ(std::u16string(buffer, 4), u"abcx");
  EXPECT_EQ(WideStrCopyN(0, buffer, u"abc"), buffer);
}

TEST(WideStringTest, BoundedCopyAlwaysTerminates) {
  struct Case {
    int size;
    std::u16string expected;
  };
  // Size 4 leaves room for three characters and the terminator; size 5 is the first that holds all
  // of "abcd".
  const Case cases[] = {{1, u""}, {2, u"a"}, {4, u"abc"}, {5, u"abcd"}, {8, u"abcd"}};
  for (const Case& c : cases) {
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    WideStrCopyBounded(buffer, u"abcd", c.size);
    EXPECT_EQ(std::u16string(buffer), c.expected) << "size " << c.size;
    // With size 8 the whole array is in use, so there is no element behind it to check.
    if (c.size < 8) {
      EXPECT_EQ(buffer[c.size], u'x') << "size " << c.size;
    }
  }
  char16_t untouched[2] = {u'x', u'x'};
  // Size 0 has no room even for a terminator, so the buffer must stay as it is.
  WideStrCopyBounded(untouched, u"abc", 0);
  EXPECT_EQ(untouched[0], u'x');
}

TEST(WideStringTest, BoundedCatKeepsBelowSize) {
  struct Case {
    int size;
    std::u16string expected;
  };
  // The size covers the text already there: "ab" and its terminator fill size 3, so nothing is
  // added, while size 5 leaves room for two more characters.
  const Case cases[] = {{3, u"ab"}, {4, u"abc"}, {5, u"abcd"}, {10, u"abcdef"}};
  for (const Case& c : cases) {
    char16_t buffer[10] = u"ab";
    WideStrCatBounded(c.size, buffer, u"cdef");
    EXPECT_EQ(std::u16string(buffer), c.expected) << "size " << c.size;
    char16_t narrow[10] = u"ab";
    WideStrCatNarrowBounded(c.size, narrow, "cdef");
    EXPECT_EQ(std::u16string(narrow), c.expected) << "size " << c.size;
  }
  // A destination without a terminator inside size is cut to fit.
  char16_t full[4] = {u'a', u'b', u'c', u'd'};
  // No terminator lies within the first three elements, so index 2 becomes one and nothing of "z"
  // is appended.
  WideStrCatBounded(3, full, u"z");
  EXPECT_EQ(std::u16string(full), u"ab");
}

TEST(WideStringTest, NarrowBytesAreSignExtended) {
  char16_t buffer[4];
  NarrowToWideBounded("a\xe9", buffer, 4);
  EXPECT_EQ(buffer[0], u'a');
  // The byte 0xE9 is -23 as a signed char, and widening that to 16 bits gives 0xFFE9, not U+00E9.
  EXPECT_EQ(buffer[1], char16_t{0xFFE9});
  EXPECT_EQ(buffer[2], 0);

  char16_t appended[4] = u"x";
  WideStrCatNarrowBounded(4, appended, "\x80");
  EXPECT_EQ(appended[1], char16_t{0xFF80});

  char16_t sized[3] = {u'q', u'q', u'q'};
  NarrowToWideBounded("abc", sized, 0);
  EXPECT_EQ(sized[0], u'q');
  NarrowToWideBounded("abc", sized, 3);
  EXPECT_EQ(std::u16string(sized), u"ab");
}

TEST(WideStringTest, DupCopiesAndFailsWithoutMemory) {
  char16_t* copy = WideStrDup(u"copy me");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), u"copy me");
  // The copy belongs to the caller, who gives it back with FreeMemory.
  FreeMemory(copy);

  fakes::FailingAllocator failing(0);
  EXPECT_EQ(WideStrDup(u"no room"), nullptr);
}

TEST(WideStringTest, CompareByUnsignedCodeUnits) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int expected;
  };
  // The results are exactly -1, 0 or 1, not just a sign. The 0xFFFF row tells unsigned from signed
  // comparison: as a signed value it would be -1 and sort below 1.
  const Case cases[] = {
      {u"abc", u"abc", 0}, {u"abc", u"abd", -1}, {u"abd", u"abc", 1}, {u"ab", u"abc", -1},
      {u"abc", u"ab", 1},  {u"", u"", 0},        {u"\xE9", u"z", 1},  {u"\xFFFF", u"\x0001", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideStrCmp(c.a, c.b), c.expected)
        << std::u16string(c.a).size() << " vs " << std::u16string(c.b).size();
  }
  EXPECT_EQ(WideStrCmpN(2, u"abX", u"abY"), 0);
  EXPECT_EQ(WideStrCmpN(3, u"abX", u"abY"), -1);
  // A count beyond both strings must end at the common terminator.
  EXPECT_EQ(WideStrCmpN(5, u"ab", u"ab"), 0);
  EXPECT_EQ(WideStrCmpN(0, u"a", u"b"), 0);
}

TEST(WideStringTest, NarrowWideCompareIgnoresAsciiCase) {
  struct Case {
    const char* a;
    const char16_t* b;
    int expected;
  };
  // The "[" row fixes the direction of folding: "[" is 0x5B, below "a" at 0x61 but above "A" at
  // 0x41, so folding to upper case would give 1. In the "a" and "B" row a comparison without
  // folding would also give 1.
  const Case cases[] = {
      {"Arial", u"aRIAL", 0},
      {"arial", u"arialx", -1},
      {"arialx", u"arial", 1},
      {"a", u"B", -1},
      {"[", u"a", -1},
      {"", u"", 0},
      // Only ASCII letters fold: U+00C9 and U+00E9 stay different.
      {"\xe9", u"\xC9", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NarrowWideCmpNoCase(c.a, c.b), c.expected) << c.a;
  }
}

TEST(WideStringTest, LowerCasesOnlyAscii) {
  EXPECT_EQ(WideToLower(u'A'), u'a');
  EXPECT_EQ(WideToLower(u'Z'), u'z');
  EXPECT_EQ(WideToLower(u'a'), u'a');
  // "@" and "[" are the direct neighbours of "A" and "Z", so a range that is one too wide fails
  // here.
  EXPECT_EQ(WideToLower(u'@'), u'@');
  EXPECT_EQ(WideToLower(u'['), u'[');
  EXPECT_EQ(WideToLower(u'\xC9'), u'\xC9');
  EXPECT_EQ(WideToLower(u'\x0410'), u'\x0410');
}

struct SeparatedCase {
  const char16_t* text;
  int32_t index;
  // When this is false, start and length describe the first item instead of the one asked for.
  bool found;
  int32_t start;
  int32_t length;
};

TEST(FindSeparatedItem, LocatesItemsAndFallsBackToTheFirst) {
  // A separator at either end makes an empty item, so "a|" has a second item at 2 with length 0.
  // An empty or null text still has one empty item at index 0, and a negative index falls back
  // just as one that is too large does.
  const SeparatedCase cases[] = {
      {u"a|bc|d", 0, true, 0, 1},  {u"a|bc|d", 1, true, 2, 2}, {u"a|bc|d", 2, true, 5, 1},
      {u"a|bc|d", 3, false, 0, 1}, {u"", 0, true, 0, 0},       {u"", 1, false, 0, 0},
      {u"abc", 0, true, 0, 3},     {u"abc", 1, false, 0, 3},   {u"a|", 1, true, 2, 0},
      {u"|x", 0, true, 0, 0},      {nullptr, 0, true, 0, 0},   {u"a|b", -1, false, 0, 1},
  };
  for (const SeparatedCase& c : cases) {
    // No row expects -7, so an output that is left unwritten fails the checks below.
    int32_t start = -7;
    int32_t length = -7;
    EXPECT_EQ(FindSeparatedItem(c.index, c.text, u'|', &start, &length), c.found) << c.index;
    EXPECT_EQ(start, c.start) << c.index;
    EXPECT_EQ(length, c.length) << c.index;
  }
}

}  // namespace
}  // namespace vel
