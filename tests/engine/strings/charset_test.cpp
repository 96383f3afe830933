/*
 * Checks conversion between byte texts and UTF-16 by charset index: which code page a row stands
 * for, what bytes and characters come out, when a text counts as lossy, and how buffers are
 * measured, filled or allocated. Most tests go through ToWide and FromWide, which supply roomy
 * buffers; the buffer tests call the conversion functions directly. The default charset is state
 * shared by the whole process: it decides how rows without a code page are read, so the fixture
 * resets it after each test.
 */
#include "engine/strings/charset.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/memory/reserve_alloc.h"
#include "engine/strings/code_page.h"
#include "fakes/failing_allocator.h"

namespace vel {
namespace {

// These are row numbers of the charset table, not code pages. Functions taking an index and
// functions taking a code page both accept plain integers, so a mix-up would compile.
constexpr int32_t kLatinIndex = 3;      // 1252
constexpr int32_t kShiftJisIndex = 86;  // 932
constexpr int32_t kGbkIndex = 87;       // 936
constexpr int32_t kIso2022JpIndex = 112;

// Restores the process-wide default charset after each test.
class CharsetTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDefaultCharsetIndex(3); }
};

// The buffer is passed by address because ConvertToWide allocates one when the pointer is null;
// here it points into the vector. The size leaves room to spare, so an empty result means a failed
// conversion or an empty input. Building the string from the count keeps NULs inside the text.
std::u16string ToWide(int32_t index, const std::string& bytes, int32_t* lossy = nullptr) {
  std::vector<char16_t> out(bytes.size() * 2 + 4);
  char16_t* buffer = out.data();
  int32_t n = ConvertToWide(index, static_cast<int32_t>(out.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &buffer, lossy);
  return std::u16string(out.data(), static_cast<size_t>(n));
}

// Eight bytes for each unit and 16 more leave room for the shift sequences that the stateful
// encodings add around the characters.
std::string FromWide(int32_t index, const std::u16string& text, int32_t* lossy = nullptr) {
  std::vector<char> out(text.size() * 8 + 16);
  char* buffer = out.data();
  int32_t n = ConvertFromWide(index, static_cast<int32_t>(out.size()), text.data(),
                              static_cast<int32_t>(text.size()), &buffer, lossy);
  return std::string(out.data(), static_cast<size_t>(n));
}

TEST_F(CharsetTest, TableHoldsTheListedRows) {
  std::map<int, CodePageEntry> expected = {
      {2, {10000, 1}},   {3, {1252, 1}},    {4, {10006, 1}},   {5, {1251, 1}},    {9, {65001, 0}},
      {10, {874, 1}},    {11, {949, 1}},    {12, {852, 1}},    {13, {1253, 1}},   {45, {10081, 1}},
      {46, {10082, 1}},  {47, {10079, 1}},  {48, {10010, 1}},  {86, {932, 1}},    {87, {936, 1}},
      {88, {950, 1}},    {106, {54936, 1}}, {112, {50220, 1}}, {116, {50227, 1}}, {118, {50225, 1}},
      {124, {20866, 1}}, {126, {52936, 1}}, {129, {21866, 1}},
  };
  const uint32_t mac[] = {10001, 10002, 10003, 10004, 10005, 10006, 10009, 10010, 10011,
                          10012, 10013, 10014, 10015, 10016, 10017, 10018, 10019, 10020,
                          10021, 10022, 10023, 10024, 10025, 10026, 10027, 10028, 10029};
  // A run of rows starts at the given offset and follows the order of its array: 10004 is at
  // position 3, so it belongs to row 14 + 3 = 17, the Mac Arabic row used further down.
  for (int i = 0; i < 27; ++i) expected[14 + i] = {mac[i], 1};
  const uint32_t iso[] = {28591, 28592, 28593, 28594, 28595, 28596, 28597,
                          28598, 28599, 28600, 28603, 28604, 28605};
  for (int i = 0; i < 13; ++i) expected[57 + i] = {iso[i], 0};
  const uint32_t oem[] = {437, 737, 775, 850, 851, 855, 857, 860,
                          861, 862, 863, 864, 865, 866, 869};
  for (int i = 0; i < 15; ++i) expected[71 + i] = {oem[i], 1};
  const uint32_t ansi[] = {1250, 1254, 1255, 1256, 1257, 1258, 1361};
  for (int i = 0; i < 7; ++i) expected[89 + i] = {ansi[i], 1};

  auto table = CharsetTable();
  ASSERT_EQ(table.size(), 135u);
  for (int i = 0; i < kCharsetCount; ++i) {
    // Rows that are not listed must hold zeros, so a code page added to the table has to be added
    // here as well.
    CodePageEntry want = expected.count(i) ? expected[i] : CodePageEntry{0, 0};
    EXPECT_EQ(table[static_cast<size_t>(i)].codePage, want.codePage) << "row " << i;
    EXPECT_EQ(table[static_cast<size_t>(i)].offered, want.offered) << "row " << i;
  }
}

TEST_F(CharsetTest, IndexesWithoutCodePageUseTheDefaultRow) {
  EXPECT_EQ(CharsetCodePage(9), 65001u);
  // Rows 0, 1, 6 and 134 exist but have no code page; 135, 1000 and -1 lie outside the table. Both
  // sorts must follow the default, and must do so again after it changes.
  for (int32_t index : {0, 1, 6, 134, 135, 1000, -1}) {
    SetDefaultCharsetIndex(3);
    EXPECT_EQ(CharsetCodePage(index), 1252u) << index;
    SetDefaultCharsetIndex(kGbkIndex);
    EXPECT_EQ(CharsetCodePage(index), 936u) << index;
  }
  // A default index without a code page of its own falls back to Western.
  SetDefaultCharsetIndex(0);
  // Index 200 is outside the table and the default row 0 is empty, so both lookups fail and 1252
  // remains. The default of -7 takes the same way.
  EXPECT_EQ(CharsetCodePage(200), 1252u);
  SetDefaultCharsetIndex(-7);
  EXPECT_EQ(CharsetCodePage(200), 1252u);

  // The fallback decides how bytes of an unknown charset are read.
  SetDefaultCharsetIndex(kGbkIndex);
  // The same two bytes are one double-byte character in code page 936 and two single-byte
  // characters in 1252.
  EXPECT_EQ(ToWide(500, "\xD6\xD0"), u"\u4E2D");
  SetDefaultCharsetIndex(3);
  EXPECT_EQ(ToWide(500, "\xD6\xD0"), u"\u00D6\u00D0");
}

TEST_F(CharsetTest, StrictFlagsExceptForTheListedCodePages) {
  for (uint32_t cp : {42u, 50220u, 50221u, 50222u, 50225u, 50227u, 50229u, 52936u, 54936u, 57002u,
                      57006u, 57011u, 65000u, 65001u}) {
    EXPECT_FALSE(CodePageTakesStrictFlags(cp)) << cp;
  }
  // These include the neighbours of the listed values: 50224 beside 50225, 57001 and 57012 at the
  // ends of the range from 57002 to 57011, and 65002 after 65001. An off-by-one in a range check
  // shows here.
  for (uint32_t cp : {0u, 437u, 932u, 936u, 1252u, 10000u, 50224u, 57001u, 57012u, 65002u}) {
    EXPECT_TRUE(CodePageTakesStrictFlags(cp)) << cp;
  }
}

TEST_F(CharsetTest, RoundTripsLatinCyrillicGreekAndCjk) {
  struct Case {
    int32_t index;
    std::u16string text;
    std::string bytes;
  };
  // U+1F600 lies outside the basic plane: it is two UTF-16 units, and four bytes in both UTF-8 and
  // GB18030. Those rows therefore also check that surrogate pairs are joined and split correctly.
  const Case cases[] = {
      {kLatinIndex, u"Abc", "Abc"},
      {kLatinIndex, u"caf\u00E9 \u20AC", "caf\xE9 \x80"},
      {5, u"\u0416\u044F", "\xC6\xFF"},   // 1251
      {13, u"\u03A9\u03B1", "\xD9\xE1"},  // 1253
      {2, u"\u00E9\u00FC", "\x8E\x9F"},   // Mac Roman
      {kShiftJisIndex, u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
      {kGbkIndex, u"\u4E2D\u6587", "\xD6\xD0\xCE\xC4"},
      {88, u"\u4E2D\u6587", "\xA4\xA4\xA4\xE5"},  // Big5
      {11, u"\uD55C\uAE00", "\xC7\xD1\xB1\xDB"},  // 949
      {9, u"\u00E9\u4E2D\U0001F600", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {106, u"\u4E2D\U0001F600", "\xD6\xD0\x94\x39\xFC\x36"},  // GB18030
      {17, u"\u0627\u0644", "\xC7\xE4"},                       // Mac Arabic, our table
      {47, u"\u00DE\u00F0", "\xDE\xDD"},                       // Mac Icelandic
  };
  for (const Case& c : cases) {
    // The flag starts at 7, so a 0 afterwards proves that the conversion set it and did not merely
    // leave it alone.
    int32_t lossy = 7;
    EXPECT_EQ(ToWide(c.index, c.bytes, &lossy), c.text) << "row " << c.index;
    EXPECT_EQ(lossy, 0) << "row " << c.index;
    lossy = 7;
    EXPECT_EQ(FromWide(c.index, c.text, &lossy), c.bytes) << "row " << c.index;
    EXPECT_EQ(lossy, 0) << "row " << c.index;
  }
}

TEST_F(CharsetTest, StatefulEncodingsRoundTrip) {
  struct Case {
    int32_t index;
    std::u16string text;
  };
  const Case cases[] = {
      {kIso2022JpIndex, u"A\u65E5\u672Cb"},
      {116, u"A\u4E2Db"},  // ISO-2022-CN
      {118, u"A\uD55Cb"},  // ISO-2022-KR
      {126, u"A\u4E2Db"},  // HZ
  };
  for (const Case& c : cases) {
    std::string bytes = FromWide(c.index, c.text);
    ASSERT_FALSE(bytes.empty()) << "row " << c.index;
    // The ISO-2022 encodings switch character sets with an escape byte, HZ with a tilde. Without
    // either, the ideograph or Hangul between the two letters could not have been encoded.
    EXPECT_TRUE(bytes.find('\x1B') != std::string::npos || bytes.find('~') != std::string::npos)
        << "row " << c.index << ": no shift sequence";
    EXPECT_EQ(ToWide(c.index, bytes), c.text) << "row " << c.index;
  }
}

TEST_F(CharsetTest, InvalidUtf8SetsTheLossyFlag) {
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, the b would become part of \xFF.
  const std::string bytes =
      "a\xFF"
      "b\xC3";  // a stray byte and a cut sequence
  int32_t lossy = 0;
  char16_t out[16];
  // The stray byte and the cut sequence each become one U+FFFD, so four bytes give four units.
  int32_t n = MultiByteToWideChecked(out, 65001, bytes.data(), 4, 16, &lossy);
  EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(lossy, 1);

  // Already lossy: straight to the replacing conversion.
  n = MultiByteToWideChecked(out, 65001, bytes.data(), 4, 16, &lossy);
  EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(lossy, 1);

  // Without a flag nothing is reported, the text is the same.
  EXPECT_EQ(MultiByteToWideChecked(out, 65001, bytes.data(), 4, 16, nullptr), 4);

  // Through the charset entry the flag starts at 0.
  lossy = 1;
  EXPECT_EQ(ToWide(9, "ok", &lossy), u"ok");
  EXPECT_EQ(lossy, 0);
  EXPECT_EQ(ToWide(9, bytes, &lossy), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(lossy, 1);
  // Measuring reports the same.
  lossy = 0;
  EXPECT_EQ(ConvertToWide(9, 0, bytes.data(), 4, nullptr, &lossy), 4);
  EXPECT_EQ(lossy, 1);
}

TEST_F(CharsetTest, InvalidDoubleByteTextIsLossy) {
  int32_t lossy = 0;
  // A Shift_JIS lead byte followed by a byte that cannot trail it.
  std::u16string text = ToWide(kShiftJisIndex, std::string("\x81\x20x"), &lossy);
  EXPECT_EQ(lossy, 1);
  EXPECT_FALSE(text.empty());
  // What replaces the bad pair is left open; the x after it must survive, which shows that
  // decoding picks up again behind the error.
  EXPECT_EQ(text.back(), u'x');
}

TEST_F(CharsetTest, ConvertedNulsBecomeQuestionMarksWhenInputHasNone) {
  // UTF-7 spells NUL without a zero byte.
  const std::string bytes = "a+AAA-b";
  char16_t out[8];
  int32_t lossy = 0;
  // Between the plus and the minus, UTF-7 holds base64: three times A is 18 zero bits, of which 16
  // make one U+0000. The input has no zero byte, so that NUL is turned into a question mark and
  // reported.
  int32_t n = MultiByteToWideChecked(out, 65000, bytes.data(), 7, 8, &lossy);
  EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), u"a?b");
  EXPECT_EQ(lossy, 1);

  // A real zero byte stays a NUL and is not lossy.
  lossy = 0;
  // The length of 3 is given explicitly, as a string built from the bare literal would stop before
  // the zero byte.
  EXPECT_EQ(ToWide(kLatinIndex, std::string("ab\0", 3), &lossy), std::u16string(u"ab\0", 3));
  EXPECT_EQ(lossy, 0);
}

TEST_F(CharsetTest, FixupOfNulsInBothDirections) {
  struct Case {
    std::string bytes;
    std::u16string before;
    std::u16string after;
    int32_t lossy;
  };
  const Case cases[] = {
      // No zero byte: produced NULs are replaced.
      {"abc", std::u16string(u"a\0c", 3), u"a?c", 1},
      {"abc", u"abc", u"abc", 0},
      // Input ends in a zero byte the output lost: the last character becomes NUL.
      {std::string("ab\0", 3), u"abx", std::u16string(u"ab\0", 3), 1},
      {std::string("ab\0", 3), std::u16string(u"ab\0", 3), std::u16string(u"ab\0", 3), 0},
      // A zero byte inside, not at the end: untouched.
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3), 0},
  };
  for (const Case& c : cases) {
    std::u16string out = c.before;
    int32_t lossy = 0;
    // The text is repaired in place and its length never changes: for "ab\0" against u"abx" the x
    // is overwritten, not followed by a NUL.
    FixupConvertedNuls(static_cast<int32_t>(c.bytes.size()), out.data(),
                       static_cast<int32_t>(out.size()), c.bytes.data(), &lossy);
    EXPECT_EQ(out, c.after);
    EXPECT_EQ(lossy, c.lossy);
  }
  // Without a flag the text is still repaired.
  std::u16string out(u"\0", 1);
  FixupConvertedNuls(1, out.data(), 1, "z", nullptr);
  EXPECT_EQ(out, u"?");
}

TEST_F(CharsetTest, ToWideBufferRules) {
  const std::string bytes = "caf\xE9";
  // Measure only.
  EXPECT_EQ(ConvertToWide(kLatinIndex, 0, bytes.data(), 4, nullptr, nullptr), 4);
  // Without a buffer argument the capacity has no effect: 2 is too small for the text, yet the
  // full length of 4 is returned.
  EXPECT_EQ(ConvertToWide(kLatinIndex, 2, bytes.data(), 4, nullptr, nullptr), 4);

  // A caller's buffer with capacity 0 is unbounded; nothing past the text is written.
  char16_t out[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  char16_t* buffer = out;
  EXPECT_EQ(ConvertToWide(kLatinIndex, 0, bytes.data(), 4, &buffer, nullptr), 4);
  // The fifth unit is still the x it was filled with, so no terminator is written to a caller's
  // buffer and the caller must use the count.
  EXPECT_EQ(std::u16string(out, 5), u"caf\u00E9x");
  EXPECT_EQ(buffer, out);

  // Too small a caller's buffer fails.
  EXPECT_EQ(ConvertToWide(kLatinIndex, 3, bytes.data(), 4, &buffer, nullptr), 0);
  // A negative capacity fails like one that is too small; it is not taken as unbounded, as 0 is.
  EXPECT_EQ(ConvertToWide(kLatinIndex, -1, bytes.data(), 4, &buffer, nullptr), 0);

  // Null pointer: allocated, stored when something came out.
  char16_t* allocated = nullptr;
  // A null pointer behind the last-but-one argument asks for a block, which then belongs to the
  // caller and must be released with FreeMemory.
  EXPECT_EQ(ConvertToWide(kLatinIndex, 10, bytes.data(), 4, &allocated, nullptr), 4);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::u16string(allocated, 4), u"caf\u00E9");
  FreeMemory(allocated);

  allocated = nullptr;
  EXPECT_EQ(ConvertToWide(kLatinIndex, 0, bytes.data(), 4, &allocated, nullptr), 4);
  ASSERT_NE(allocated, nullptr);
  // Read without a length, so a block allocated for capacity 0 must end in a zero. The block for
  // capacity 10 above was read by its count instead.
  EXPECT_EQ(std::u16string(allocated), u"caf\u00E9");
  FreeMemory(allocated);

  // Too small, or nothing to convert: the allocated block is freed (the leak
  // checker of the sanitizer build sees it otherwise).
  allocated = nullptr;
  EXPECT_EQ(ConvertToWide(kLatinIndex, 2, bytes.data(), 4, &allocated, nullptr), 0);
  EXPECT_EQ(allocated, nullptr);
  EXPECT_EQ(ConvertToWide(kLatinIndex, 2, bytes.data(), 0, &allocated, nullptr), 0);
  EXPECT_EQ(allocated, nullptr);
  EXPECT_EQ(ConvertToWide(kLatinIndex, 2, nullptr, 4, &allocated, nullptr), 0);

  fakes::FailingAllocator failing(0);
  // When the allocation fails, the result is the same as for a text that does not fit: a count of
  // 0 and a pointer that stays null.
  EXPECT_EQ(ConvertToWide(kLatinIndex, 10, bytes.data(), 4, &allocated, nullptr), 0);
  EXPECT_EQ(allocated, nullptr);
}

TEST_F(CharsetTest, CheckedConversionWithCapacityZeroOnlyMeasures) {
  char16_t out[4] = {0, 0, 0, 0};
  int32_t lossy = 0;
  // UTF-7 "+AAA-" is a NUL: nothing may be written or repaired in out.
  EXPECT_EQ(MultiByteToWideChecked(out, 65000, "a+AAA-", 6, 0, &lossy), 2);
  // The text would be an a and a NUL. Any write would show in out[0], and a repaired NUL would
  // leave a question mark in out[1].
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(lossy, 0);
  // Capacity 1 is a real limit, unlike 0: the text needs two units, so the call fails instead of
  // measuring.
  EXPECT_EQ(MultiByteToWideChecked(out, 65000, "a+AAA-", 6, 1, &lossy), 0);
}

TEST_F(CharsetTest, FromWideBufferRules) {
  const std::u16string text = u"\u4E2D\u6587";
  // The count is in bytes, not characters: two ideographs take two bytes each in GBK.
  EXPECT_EQ(ConvertFromWide(kGbkIndex, 0, text.data(), 2, nullptr, nullptr), 4);

  char out[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  char* buffer = out;
  EXPECT_EQ(ConvertFromWide(kGbkIndex, 0, text.data(), 2, &buffer, nullptr), 4);
  // The x after the four bytes is untouched, so this direction writes no terminator to a caller's
  // buffer either.
  EXPECT_EQ(std::string(out, 5), "\xD6\xD0\xCE\xC4x");
  // Three bytes would hold the first character and half of the second. The call fails as a whole
  // and does not report a shortened text.
  EXPECT_EQ(ConvertFromWide(kGbkIndex, 3, text.data(), 2, &buffer, nullptr), 0);

  char* allocated = nullptr;
  EXPECT_EQ(ConvertFromWide(kGbkIndex, 4, text.data(), 2, &allocated, nullptr), 4);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::string(allocated, 4), "\xD6\xD0\xCE\xC4");
  FreeMemory(allocated);

  allocated = nullptr;
  EXPECT_EQ(ConvertFromWide(kGbkIndex, 0, text.data(), 2, &allocated, nullptr), 4);
  ASSERT_NE(allocated, nullptr);
  // As in the other direction, a block allocated for capacity 0 ends in a zero and can be read
  // without the count.
  EXPECT_EQ(std::string(allocated), "\xD6\xD0\xCE\xC4");
  FreeMemory(allocated);

  allocated = nullptr;
  // Too little room and an empty input both return 0 and leave the pointer null, so a caller has
  // nothing to free after a 0.
  EXPECT_EQ(ConvertFromWide(kGbkIndex, 3, text.data(), 2, &allocated, nullptr), 0);
  EXPECT_EQ(allocated, nullptr);
  EXPECT_EQ(ConvertFromWide(kGbkIndex, 3, text.data(), 0, &allocated, nullptr), 0);
  EXPECT_EQ(allocated, nullptr);
}

TEST_F(CharsetTest, UnmappableCharactersAreLossyOnlyForStrictCodePages) {
  int32_t lossy = 0;
  // A character the code page lacks becomes a question mark, and the flag is what tells it apart
  // from a question mark in the source text.
  EXPECT_EQ(FromWide(kLatinIndex, u"a\u4E2Db", &lossy), "a?b");
  EXPECT_EQ(lossy, 1);
  lossy = 0;
  EXPECT_EQ(FromWide(17, u"a\u4E2D", &lossy), "a?");  // our own Mac Arabic table
  EXPECT_EQ(lossy, 1);

  // UTF-8 takes no flags: a lone surrogate is replaced without a report.
  lossy = 0;
  // The three bytes are U+FFFD in UTF-8. A flag of 0 therefore does not prove that a UTF-8 result
  // holds the whole text.
  EXPECT_EQ(FromWide(9, u"a\xD800", &lossy), "a\xEF\xBF\xBD");
  EXPECT_EQ(lossy, 0);
}

TEST_F(CharsetTest, StrictCodePagesRefuseBestFitCharacters) {
  // U+00AA has a look-alike ("a") in GBK, and U+00A5 a backslash in Shift_JIS.
  int32_t lossy = 0;
  // Accepting the look-alike would change the text without notice, so the strict conversion gives
  // a question mark and sets the flag.
  EXPECT_EQ(FromWide(kGbkIndex, u"\u00AA", &lossy), "?");
  EXPECT_EQ(lossy, 1);
  lossy = 0;
  EXPECT_EQ(FromWide(kShiftJisIndex, u"\u00A5", &lossy), "?");
  EXPECT_EQ(lossy, 1);

  char out[4];
  // The same characters converted directly, with false as the second argument, do give the
  // look-alikes. The question marks above thus come from the strict conversion and not from a
  // missing mapping.
  EXPECT_EQ(CodePageFromWide(936, false, u"\u00AA", 1, out, 4, nullptr), 1);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(CodePageFromWide(932, false, u"\u00A5", 1, out, 4, nullptr), 1);
  EXPECT_EQ(out[0], '\\');
}

TEST_F(CharsetTest, PseudoCodePagesFollowTheDefaultCharset) {
  char16_t out[4];
  SetDefaultCharsetIndex(kGbkIndex);
  // Code pages 0 and 3 name no encoding of their own and are resolved through the default charset
  // at each call, so changing the default changes the result.
  EXPECT_EQ(MultiByteToWideChecked(out, 0, "\xD6\xD0", 2, 4, nullptr), 1);
  EXPECT_EQ(out[0], u'\u4E2D');
  SetDefaultCharsetIndex(kLatinIndex);
  // The 3 is a code page here, not the row index kLatinIndex, which happens to have the same
  // value.
  EXPECT_EQ(MultiByteToWideChecked(out, 3, "\xE9", 1, 4, nullptr), 1);
  EXPECT_EQ(out[0], u'\u00E9');
}

TEST_F(CharsetTest, EveryRowOfASystemCodePageConvertsAscii) {
  // Code pages the system itself lacks; their conversions fail.
  const std::set<uint32_t> missing = {10009, 10011, 10012, 10013, 10014, 10015, 10016, 10018, 10019,
                                      10020, 10022, 10023, 10024, 10025, 10026, 10027, 10028};
  // Rows are collected rather than checked one by one, so a single failure message lists every row
  // concerned.
  std::vector<int> failed;
  std::vector<int> unexpectedlyConverted;
  for (int32_t i = 0; i < kCharsetCount; ++i) {
    uint32_t cp = CharsetTable()[static_cast<size_t>(i)].codePage;
    // Rows without a code page would only test the default row again.
    if (cp == 0) continue;
    std::u16string wide = ToWide(i, "Abc");
    std::string bytes = FromWide(i, u"Abc");
    // The bytes are checked by converting them back, not by comparing them with "Abc", since a
    // stateful encoding may add shift bytes even to plain ASCII.
    bool ok = wide == u"Abc" && !bytes.empty() && ToWide(i, bytes) == u"Abc";
    if (missing.count(cp)) {
      // A missing code page must give nothing in either direction. If the system does convert one,
      // its row lands here and the set above no longer matches.
      if (!wide.empty() || !bytes.empty()) unexpectedlyConverted.push_back(i);
    } else if (!ok) {
      failed.push_back(i);
    }
  }
  EXPECT_EQ(failed, std::vector<int>{});
  EXPECT_EQ(unexpectedlyConverted, std::vector<int>{});
}

}  // namespace
}  // namespace vel
