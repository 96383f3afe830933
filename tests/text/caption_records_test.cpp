// The text block of documents (mark 2300), the compact styles of older
// documents and their number tables: round trips, and damaged bytes that
// give a status instead of a read past the end.
#include "text/caption_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/little_endian.h"
#include "text/text_node_types.h"
#include "text/text_template.h"

namespace vel {
namespace {

// Builds text blocks, compact styles and number-table records in memory and passes them through
// the writers and readers, so no document file is needed. Templates are parsed into node trees,
// written as bytes, read back and compared as template strings, because reading builds a new tree
// with its own pointers. The caller owns both trees and frees them with FreeTextNode. Other tests
// lay out the bytes by hand or patch one place in a good block and compare the returned status,
// and the table tests do the same with records from LegacyBytes.
TextNode* Parse(const char16_t* text) {
  TextNode* node = nullptr;
  EXPECT_EQ(ParseTextTemplate(&node, text), kTemplateOk);
  return node;
}

std::u16string Template(TextNode* node) {
  return WriteTemplateString(node);
}

TEST(TextBlockTest, ATemplateWithAFractionAndAReferenceComesBackAsItWent) {
  // A fraction, a reference to parent 2 of kind 1 showing "AB", and
  // characters outside Latin-1.
  TextNode* text = Parse(u"<H<T'x = '></<T'1'><T'2'>><?1x10002<T'AB'>><T'长度'>>");
  // The ASSERT ends the test here if parsing gave no tree, so the writer is not handed a null
  // node.
  ASSERT_NE(text, nullptr);
  Status status = kStatusOk;
  const std::vector<uint8_t> block = WriteTextBlock(text, TextBlockWrite{-7, 300, 0}, &status);
  EXPECT_EQ(status, kStatusOk);
  ASSERT_GE(block.size(), 20u);
  EXPECT_EQ(le::Get32(block.data()), kTextBlockMark);
  // The length word counts the whole block, header and padding included, which is why it equals
  // the size of the vector and is a multiple of 4.
  EXPECT_EQ(le::Get32(block.data() + 4), block.size());
  EXPECT_EQ(block.size() % 4, 0u);
  EXPECT_EQ(le::Get32(block.data() + 8), 4u);
  // A 16-bit byte count stands at offset 16 and the text starts at 18. The zero at 18 + n ends the
  // text but is not part of the count.
  const uint16_t n = le::Get16(block.data() + 16);
  EXPECT_EQ(block[18 + n], 0);

  TextBlockRead read;
  EXPECT_EQ(ReadTextBlock(block.data(), static_cast<int32_t>(block.size()), 0, &read), kStatusOk);
  ASSERT_NE(read.text, nullptr);
  EXPECT_EQ(read.x, -7);
  EXPECT_EQ(read.y, 300);
  EXPECT_EQ(read.blockLength, static_cast<int32_t>(block.size()));
  EXPECT_EQ(Template(read.text), Template(text));
  FreeTextNode(read.text);
  FreeTextNode(text);
}

// The block's text as the file holds it.
// The writer's own form of a template.
std::u16string Canonical(const char16_t* text) {
  // Expected templates go through the same parser and writer as the tested text, so a difference
  // in spelling between the literal and the writer's form does not fail a comparison. The tree is
  // freed here and the returned string stands on its own.
  TextNode* node = Parse(text);
  const std::u16string out = Template(node);
  FreeTextNode(node);
  return out;
}

// Takes the length from the count at offset 16, not from the closing zero. It does no bounds
// check, so it is for blocks that WriteTextBlock has just made.
std::string StoredText(const std::vector<uint8_t>& block) {
  const uint16_t n = le::Get16(block.data() + 16);
  return std::string(reinterpret_cast<const char*>(block.data() + 18), n);
}

TEST(TextBlockTest, FontsGoThroughTheDocumentsFontTableBothWays) {
  // Font 9 inside a reference's text too: alternatives are written.
  TextNode* text = Parse(u"<H<SP7<T'a'>><SP3<T'b'>><?1x2<SP9<T'c'>>>>");
  ASSERT_NE(text, nullptr);
  std::vector<uint16_t> fonts;
  CollectTextFonts(text, &fonts);
  // The fonts come in the order they appear in the text, not sorted: 7, then 3, then the 9 inside
  // the reference.
  EXPECT_EQ(fonts, (std::vector<uint16_t>{7, 3, 9}));

  // Written with the document's table {3, 7, 9}: file numbers 2, 1, 3.
  const std::vector<uint16_t> written = {3, 7, 9};
  TextBlockWrite options;
  // The options hold a pointer to the table, so the vector has to outlive the call to
  // WriteTextBlock.
  options.fonts = &written;
  Status status = kStatusOk;
  const std::vector<uint8_t> block = WriteTextBlock(text, options, &status);
  EXPECT_EQ(status, kStatusOk);
  // A file number is the position in the table plus one. Font 7 is at index 1 of {3, 7, 9} and is
  // stored as 2, font 3 becomes 1 and font 9 becomes 3.
  EXPECT_NE(StoredText(block).find("SP2<"), std::string::npos) << StoredText(block);
  EXPECT_NE(StoredText(block).find("SP1<"), std::string::npos) << StoredText(block);
  EXPECT_NE(StoredText(block).find("SP3<"), std::string::npos) << StoredText(block);

  // Read where file fonts 1, 2 and 3 are local fonts 12, 5 and 40.
  const std::vector<uint16_t> local = {12, 5, 40};
  TextBlockRead read;
  EXPECT_EQ(ReadTextBlock(block.data(), static_cast<int32_t>(block.size()), 0, &read, &local),
            kStatusOk);
  ASSERT_NE(read.text, nullptr);
  // Font numbers in a template are hexadecimal. File font 2 picks local[1] = 5, file font 1 picks
  // local[0] = 12, written C, and file font 3 picks local[2] = 40, written 28.
  EXPECT_EQ(Template(read.text), Canonical(u"<H<SP5<T'a'>><SPC<T'b'>><?1x2<SP28<T'c'>>>>"));
  FreeTextNode(read.text);

  // Without a table the numbers stand as they are.
  TextBlockRead raw;
  EXPECT_EQ(ReadTextBlock(block.data(), static_cast<int32_t>(block.size()), 0, &raw), kStatusOk);
  EXPECT_EQ(Template(raw.text), Canonical(u"<H<SP2<T'a'>><SP1<T'b'>><?1x2<SP3<T'c'>>>>"));
  FreeTextNode(raw.text);
  FreeTextNode(text);
}

TEST(TextBlockTest, FontsMissingFromTheTableAreLostWithAWarning) {
  TextNode* text = Parse(u"<H<SP7W2<T'a'>><SP3<T'b'>>>");
  ASSERT_NE(text, nullptr);
  // Font 7 has no entry in the document's table: it is written without a
  // font (the bold stays) and said so.
  const std::vector<uint16_t> written = {3};
  TextBlockWrite options;
  options.fonts = &written;
  Status status = kStatusOk;
  const std::vector<uint8_t> block = WriteTextBlock(text, options, &status);
  // Status 9 is a warning: the block is still complete and the next lines read it back. Font 3 is
  // the first table entry, so it is stored as 1 and returns as 3 through the same table.
  EXPECT_EQ(status, 9);
  TextBlockRead read;
  EXPECT_EQ(ReadTextBlock(block.data(), static_cast<int32_t>(block.size()), 0, &read, &written),
            kStatusOk);
  EXPECT_EQ(Template(read.text), Canonical(u"<H<SW2<T'a'>><SP3<T'b'>>>"));
  FreeTextNode(read.text);

  // A file number beyond the table reads as the default face, with the
  // lost-font warning.
  TextNode* stray = Parse(u"<SP6<T'x'>>");
  // Written without a font table, so the 6 goes into the block unchanged. The one-entry table
  // given to the reader then has no sixth entry; the text survives and its font becomes 1.
  const std::vector<uint8_t> strayBlock = WriteTextBlock(stray, TextBlockWrite{}, &status);
  TextBlockRead strayRead;
  EXPECT_EQ(ReadTextBlock(strayBlock.data(), static_cast<int32_t>(strayBlock.size()), 0, &strayRead,
                          &written),
            9);
  EXPECT_EQ(Template(strayRead.text), Canonical(u"<SP1<T'x'>>"));
  FreeTextNode(strayRead.text);
  FreeTextNode(stray);
  FreeTextNode(text);
}

TEST(TextBlockTest, OlderDocumentsHoldPlainTextReadAsAParagraphOfLines) {
  TextNode* text = Parse(u"<T'one'>");
  Status status = kStatusOk;
  std::vector<uint8_t> block = WriteTextBlock(text, TextBlockWrite{0, 0, 2}, &status);
  FreeTextNode(text);
  // An old block with two lines.
  const char bytes[] = "line one\r\nline two";
  const int32_t n = static_cast<int32_t>(std::strlen(bytes));
  // Room for the 18 header bytes, the text and its closing zero, rounded up to a multiple of 4.
  // Here n is 18, so 37 bytes become 40. Filling with zeros also supplies the terminator and the
  // padding.
  block.assign(static_cast<size_t>((18 + n + 1 + 3) & ~3), 0);
  le::Put32(block.data(), kTextBlockMark);
  le::Put32(block.data() + 4, static_cast<uint32_t>(block.size()));
  le::Put32(block.data() + 8, 4);
  le::Put16(block.data() + 16, static_cast<uint16_t>(n));
  std::memcpy(block.data() + 18, bytes, static_cast<size_t>(n));
  TextBlockRead read;
  // The third argument 2 matches the older form, where the bytes are plain lines and not a
  // template. The carriage return and line feed count as one break, so the paragraph gets two
  // children and not three.
  EXPECT_EQ(ReadTextBlock(block.data(), static_cast<int32_t>(block.size()), 2, &read), kStatusOk);
  ASSERT_NE(read.text, nullptr);
  EXPECT_EQ(read.text->type, TextNodeKind::Paragraph);
  EXPECT_EQ(CountTextChildren(read.text), 2);
  EXPECT_EQ(WritePlainTextUtf8(TextChildAt(read.text, 1)), "line two");
  FreeTextNode(read.text);
}

TEST(TextBlockTest, DamagedBlocksGiveTheirStatus) {
  TextNode* text = Parse(u"<T'abc'>");
  Status status = kStatusOk;
  const std::vector<uint8_t> good = WriteTextBlock(text, TextBlockWrite{}, &status);
  FreeTextNode(text);
  struct Case {
    const char* name;
    size_t at;  // where a 32-bit word (or the 16-bit count) is patched
    uint32_t value;
    bool count16;
    int32_t size;  // bytes handed to the reader; -1 all
    Status expected;
  };
  const int32_t all = static_cast<int32_t>(good.size());
  // The values are picked so that one rule fails at a time: 4096 and 8 are multiples of 4, and the
  // case with 8 bytes patches the mark with its own value. The extra header 0x7fffffff would
  // overflow a signed 32-bit sum if a size were added to it before the check. The last case puts
  // four "<" at the start of the text and leaves the header intact, hence its different status.
  const Case cases[] = {
      {"other mark", 0, 2301, false, -1, kStatusMalformed},
      {"length past the bytes", 4, 4096, false, -1, kStatusMalformed},
      {"length not a multiple of 4", 4, static_cast<uint32_t>(all - 1), false, -1,
       kStatusMalformed},
      {"length shorter than the header", 4, 8, false, -1, kStatusMalformed},
      {"extra header past the block", 8, 0x7fffffff, false, -1, kStatusMalformed},
      {"byte count past the block", 16, 0xffff, true, -1, kStatusMalformed},
      {"fewer bytes than the header", 0, kTextBlockMark, false, 8, kStatusMalformed},
      {"text that does not parse", 18, 0x3c3c3c3c, false, -1, kStatusUnknownCode},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so damage from one does not carry over to the next.
    std::vector<uint8_t> bytes = good;
    if (c.count16) {
      le::Put16(bytes.data() + c.at, static_cast<uint16_t>(c.value));
    } else {
      le::Put32(bytes.data() + c.at, c.value);
    }
    TextBlockRead read;
    const Status s = ReadTextBlock(bytes.data(), c.size < 0 ? all : c.size, 0, &read);
    EXPECT_EQ(s, c.expected) << c.name;
    // An unknown code is tested by name beside IsFailure, because text that does not parse must
    // leave the node null as well.
    if (IsFailure(s) || s == kStatusUnknownCode) {
      EXPECT_EQ(read.text, nullptr) << c.name;
    }
    if (read.text != nullptr) FreeTextNode(read.text);
  }
}

TEST(TextBlockTest, TrimmingDropsBlanksAndEqualsBeforeTheCut) {
  struct Case {
    const char* text;
    int32_t position;
    int32_t left;
    const char* kept;
  };
  // Positions count bytes, so \xe2 is one. In the first case the cut at 7 leaves "m\xe2 AB =", and
  // dropping the equals sign and the blank before it leaves 5 bytes. In "AB" the position is
  // already the end of the text: the result is -1 and the text stays. " = 2" shows that the text
  // may become empty, with result 0.
  for (const Case& c : {Case{"m\xe2 AB = 3.5 cm", 7, 5, "m\xe2 AB"}, Case{"AB", 2, -1, "AB"},
                        Case{" = 2", 3, 0, ""}, Case{"AB=x", 3, 2, "AB"}}) {
    const int32_t n = static_cast<int32_t>(std::strlen(c.text));
    std::vector<uint8_t> block(static_cast<size_t>((18 + n + 1 + 3) & ~3), 0);
    le::Put32(block.data(), kTextBlockMark);
    le::Put32(block.data() + 4, static_cast<uint32_t>(block.size()));
    le::Put32(block.data() + 8, 4);
    le::Put16(block.data() + 16, static_cast<uint16_t>(n));
    std::memcpy(block.data() + 18, c.text, static_cast<size_t>(n));
    EXPECT_EQ(TrimCaptionRecordText(block.data(), static_cast<int32_t>(block.size()), c.position),
              c.left)
        << c.text;
    const uint16_t count = le::Get16(block.data() + 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 18), count), c.kept);
    int32_t length = 0;
    EXPECT_EQ(TextBlockLength(block.data(), static_cast<int32_t>(block.size()), &length), 0);
    // After the count has shrunk, the block must still have a valid length that covers the header,
    // the kept text and its closing zero.
    EXPECT_GE(length, 18 + count + 1);
  }
}

TEST(CompactStyleTest, FlagsMapToAttributesBothWays) {
  struct Case {
    uint16_t flags;
    int16_t weight, slant, underline;
  };
  // Bit 1 is weight, bit 2 slant and bit 4 underline; a clear bit gives attribute value 1 and a
  // set bit gives 2. Flags 7 therefore give 2, 2, 2.
  for (const Case& c :
       {Case{0, 1, 1, 1}, Case{1, 2, 1, 1}, Case{2, 1, 2, 1}, Case{4, 1, 1, 2}, Case{7, 2, 2, 2}}) {
    TextStyle style;
    style.font = 5;
    // Red and the size steps start with other values than the expected ones, so the checks below
    // prove that the conversion resets them and does not just leave them alone.
    style.red = 200;
    style.sizeSteps = 3;
    LegacyStyleToTextStyle(c.flags, 18, &style);
    EXPECT_EQ(style.weight, c.weight);
    EXPECT_EQ(style.slant, c.slant);
    EXPECT_EQ(style.underline, c.underline);
    EXPECT_EQ(style.size, 18);
    EXPECT_EQ(style.font, 5);  // the font stays
    EXPECT_EQ(style.red, 1);
    EXPECT_EQ(style.green, 1);
    EXPECT_EQ(style.blue, 1);
    EXPECT_EQ(style.sizeSteps, 0);
    uint16_t flags = 0, size = 0;
    TextStyleToLegacyStyle(style, &flags, &size);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(size, 18);
  }
}

// Builds a record: a 32-bit length, 16-bit column and row counts, a header of 6 (big-endian) or 5
// bytes per column, then the cells as 32-bit floats. Cells are not matched against the counts, so
// a caller can make a short record. Two by two cells give 4 + 12 + 16 = 32 body bytes in
// big-endian order and 30 in little-endian.
std::vector<uint8_t> LegacyBytes(int columns, int rows, bool bigEndian, bool numbered,
                                 const std::vector<float>& cells) {
  const int columnBytes = bigEndian ? 6 : 5;
  std::vector<uint8_t> body;
  auto put16 = [&](uint16_t v) {
    if (bigEndian) {
      body.push_back(static_cast<uint8_t>(v >> 8));
      body.push_back(static_cast<uint8_t>(v));
    } else {
      body.push_back(static_cast<uint8_t>(v));
      body.push_back(static_cast<uint8_t>(v >> 8));
    }
  };
  put16(static_cast<uint16_t>(columns));
  put16(static_cast<uint16_t>(rows));
  for (int c = 0; c < columns; ++c) {
    put16(static_cast<uint16_t>(numbered ? c + 1 : 9));
    for (int k = 2; k < columnBytes; ++k) body.push_back(0);
  }
  for (float f : cells) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    // The loop below writes the low byte first, so swapping the value beforehand puts the bytes
    // out in big-endian order.
    if (bigEndian) v = __builtin_bswap32(v);
    for (int k = 0; k < 4; ++k) body.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  // The length covers the body without its own four bytes, so the whole record is four bytes
  // longer.
  uint32_t length = static_cast<uint32_t>(body.size());
  if (bigEndian) length = __builtin_bswap32(length);
  std::vector<uint8_t> out;
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(length >> (8 * k)));
  for (uint8_t byte : body) out.push_back(byte);
  return out;
}

TEST(LegacyTableTest, CellsBecomeNumberTextsInEitherByteOrder) {
  for (bool big : {false, true}) {
    const std::vector<uint8_t> bytes = LegacyBytes(2, 2, big, true, {1.5f, 2.0f, -3.25f, 4.0f});
    LegacyTable table;
    int32_t used = 0;
    ASSERT_EQ(
        ReadLegacyTableRecord(bytes.data(), static_cast<int32_t>(bytes.size()), big, &table, &used),
        kStatusOk);
    // The used count includes the length word, so a caller can step to whatever follows the
    // record.
    EXPECT_EQ(used, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(table.columns, 2);
    EXPECT_EQ(table.rows, 2);
    ASSERT_TRUE(table.cellsRead);
    ASSERT_EQ(table.cells.size(), 4u);
    EXPECT_EQ(table.cells[0], u"1.50");
    EXPECT_EQ(table.cells[2], u"-3.25");
  }
}

TEST(LegacyTableTest, BadCountsShortBlocksAndUnnumberedColumns) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t size;  // -1 all
    Status expected;
    bool cells;
  };
  const std::vector<uint8_t> good = LegacyBytes(1, 2, false, true, {1.0f, 2.0f});
  std::vector<uint8_t> huge = good;
  le::Put32(huge.data(), 64001);
  // The records with 21 columns and 51 rows carry their full cell data, so it is the count that is
  // refused. Unnumbered columns give an OK status but no cells: callers must look at cellsRead as
  // well as the status. In "cells cut short" the length word agrees with the bytes, but two by two
  // cells need 16 bytes and 4 are there.
  const Case cases[] = {
      {"no columns", LegacyBytes(0, 2, false, true, {}), -1, kStatusUnknownCode, false},
      {"21 columns", LegacyBytes(21, 1, false, true, std::vector<float>(21)), -1,
       kStatusUnknownCode, false},
      {"51 rows", LegacyBytes(1, 51, false, true, std::vector<float>(51)), -1, kStatusUnknownCode,
       false},
      {"unnumbered columns", LegacyBytes(2, 1, false, false, {1.0f, 2.0f}), -1, kStatusOk, false},
      {"cells cut short", LegacyBytes(2, 2, false, true, {1.0f}), -1, kStatusMalformed, false},
      {"length past the bytes", good, static_cast<int32_t>(good.size()) - 1, kStatusMalformed,
       false},
      {"length over 64000", huge, -1, kStatusMalformed, false},
  };
  for (const Case& c : cases) {
    LegacyTable table;
    int32_t used = 0;
    const int32_t size = c.size < 0 ? static_cast<int32_t>(c.bytes.size()) : c.size;
    EXPECT_EQ(ReadLegacyTableRecord(c.bytes.data(), size, false, &table, &used), c.expected)
        << c.name;
    EXPECT_EQ(table.cellsRead, c.cells) << c.name;
  }
}

}  // namespace
}  // namespace vel
