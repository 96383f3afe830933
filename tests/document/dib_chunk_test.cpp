/*
 * Checks device-independent bitmaps held as one packed block: reading the header and pixels,
 * making such a block from a bitmap, and storing it as a chunk in a stream. Most tests build a
 * block with MakeDib, have DescribeDib validate it into a layout, and look up colours with
 * DibPixel through that layout. Blocks from CreateDibFromBitmap go down the same path, so the
 * decoder serves as the check on the encoder. For the chunk tests ChunkBytes writes the framing by
 * hand, so the reader is tested apart from the writer and can be given lengths and versions the
 * writer would not produce.
 */
#include "document/dib_chunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "document/dib_from_bitmap.h"

namespace vel {
namespace {

// Fields not set here keep the defaults of the struct, such as the size of 40 that the round-trip
// test finds. Tests that need other values change them afterwards.
BITMAPINFOHEADER Header(int32_t width, int32_t height, uint16_t bits, uint32_t clrUsed = 0) {
  BITMAPINFOHEADER h;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = bits;
  h.biClrUsed = clrUsed;
  return h;
}

// A packed DIB from a header, colour table entries (0xRRGGBB) and the stored
// rows exactly as given, each padded to its stride with 0xEE.
DibBlock MakeDib(const BITMAPINFOHEADER& h, const std::vector<uint32_t>& table,
                 const std::vector<std::vector<uint8_t>>& rows) {
  DibBlock block(kDibHeaderSize);
  WriteDibHeader(h, block.data());
  // Table entries are stored blue, green, red and a zero byte, so 0xFF0000 (red) becomes 00 00 FF
  // 00.
  for (uint32_t c : table) {
    block.insert(block.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                               static_cast<uint8_t>(c >> 16), 0});
  }
  size_t stride = static_cast<size_t>(DibRowStride(h, h.biBitCount));
  for (const auto& row : rows) {
    std::vector<uint8_t> padded(row);
    // An empty row becomes a whole stride of filler, which is enough where the pixel values don't
    // matter. The filler is not zero, so padding taken for pixels would show as a wrong colour.
    padded.resize(stride, 0xEE);
    block.insert(block.end(), padded.begin(), padded.end());
  }
  return block;
}

// The length is passed separately from the body so that a test can claim more bytes than it
// supplies.
std::vector<uint8_t> ChunkBytes(uint32_t tag, uint32_t version, uint32_t length,
                                const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  for (uint32_t v : {tag, version, length}) {
    // The shifts run from 24 down to 0, which puts the high byte first whatever the byte order of
    // the machine.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Colours read from a block have a full alpha byte, which keeps black (0xFF000000) apart from the
// plain 0 given for a position outside the picture.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

TEST(DibHeader, SizesOfA256ColourAndATrueColourPicture) {
  // 256 colours, 10 x 3: rows of 12 bytes after a full table.
  BITMAPINFOHEADER h = Header(10, 3, 8);
  EXPECT_EQ(DibColorCount(h), 256);
  EXPECT_EQ(DibRowStride(h, 8), 12);
  // The total is 40 for the header, 256 x 4 = 1024 for the table and 3 x 12 = 36 for the rows. The
  // chunk adds 12 bytes of tag, version and length, which gives 1112.
  EXPECT_EQ(DibSize(h), 1100);
  DibBlock block = MakeDib(h, std::vector<uint32_t>(256, 0), {{}, {}, {}});
  EXPECT_EQ(PackedDibSize(block), 1100);
  EXPECT_EQ(DibRecordLength(block), 1112);
  BufferSink sink;
  EXPECT_EQ(WriteDibChunk(&sink, block), kStatusOk);
  EXPECT_EQ(sink.Bytes().size(), 1112u);

  BITMAPINFOHEADER one = Header(1, 1, 24);
  EXPECT_EQ(DibRowStride(one, 24), 4);
  EXPECT_EQ(DibSize(one), 44);
}

TEST(DibHeader, StridesPadRowsToFourBytes) {
  struct Case {
    int32_t width;
    int64_t bits;
    int64_t stride;
  };
  // A row is rounded up to whole 32-bit units: 33 one-bit pixels need two units, so 8 bytes, and 5
  // pixels of 24 bits take 15 bytes and become 16. The last case is 4 x (2^31 - 1) bytes, which
  // does not fit in 32 bits.
  const Case cases[] = {{1, 1, 4},
                        {32, 1, 4},
                        {33, 1, 8},
                        {7, 4, 4},
                        {9, 4, 8},
                        {5, 8, 8},
                        {3, 16, 8},
                        {2, 16, 4},
                        {5, 24, 16},
                        {3, 32, 12},
                        {0x7FFFFFFF, 32, 0x1FFFFFFFC}};
  for (const Case& c : cases) {
    // The header says one bit per pixel in each case, so the stride has to come from the depth
    // passed as the argument.
    EXPECT_EQ(DibRowStride(Header(c.width, 1, 1), c.bits), c.stride) << c.width << " x " << c.bits;
  }
}

TEST(DibHeader, HeaderArithmeticFollowsPlanesUsedColoursAndNegativeHeights) {
  BITMAPINFOHEADER h = Header(4, -6, 4, 3);
  // Two planes of 4 bits count as 8 bits per pixel. That depth allows 256 colours, but the
  // header's own count of 3 takes precedence.
  h.biPlanes = 2;
  EXPECT_EQ(DibHeight(h), 6);
  EXPECT_EQ(DibBitCount(h), 8);
  EXPECT_EQ(DibColorCount(h), 3);
  EXPECT_EQ(DibPaletteEntries(8), 256);
  EXPECT_EQ(DibPaletteEntries(16), 0);
  // The magnitude of the smallest 32-bit height is 2^31, which an int32_t can't hold, so the
  // height must be widened before it is negated.
  EXPECT_EQ(DibHeight(Header(1, std::numeric_limits<int32_t>::min(), 1)), int64_t{1} << 31);
  // The size is plain 64-bit arithmetic on what the header claims: 40 bytes, 2^32 - 1 table
  // entries of 4 bytes and one 4-byte row. Whether a header makes sense is decided in DescribeDib.
  EXPECT_EQ(DibSize(Header(1, 1, 32, 0xFFFFFFFF)), 40 + 4 * int64_t{0xFFFFFFFF} + 4);
}

TEST(DibHeader, FieldsRoundTripLittleEndian) {
  // Every byte of these values differs from its neighbours, so a swapped byte order or a shifted
  // field would show.
  BITMAPINFOHEADER h = Header(-3, 0x01020304, 0x0506, 0x0708090A);
  h.biXPelsPerMeter = -1;
  uint8_t bytes[kDibHeaderSize];
  WriteDibHeader(h, bytes);
  EXPECT_EQ(bytes[0], 40);
  // The height occupies bytes 8 to 11, low byte first: 0x01020304 begins with 04 and ends with 01.
  EXPECT_EQ(bytes[8], 0x04);
  EXPECT_EQ(bytes[11], 0x01);
  BITMAPINFOHEADER back;
  ASSERT_TRUE(ReadDibHeader(bytes, sizeof bytes, &back));
  EXPECT_EQ(back.biWidth, -3);
  EXPECT_EQ(back.biHeight, 0x01020304);
  EXPECT_EQ(back.biBitCount, 0x0506);
  EXPECT_EQ(back.biClrUsed, 0x0708090Au);
  EXPECT_EQ(back.biXPelsPerMeter, -1);
  EXPECT_FALSE(ReadDibHeader(bytes, 39, &back));
}

// Hand-made 3 x 2 pictures of every bit depth, stored bottom-up: the top row
// is red, green, blue and the bottom row white, black, red.
struct DepthCase {
  const char* name;
  uint16_t bits;
  // Empty for the depths above 8 bits, whose pixels carry their own colours.
  std::vector<uint32_t> table;
  std::vector<std::vector<uint8_t>> storedRows;  // bottom row first
};

std::vector<DepthCase> DepthCases() {
  // Index 0 is red, 1 green, 2 blue, 3 white and 4 black, so the top row is 0, 1, 2 and the bottom
  // row 3, 4, 0.
  const std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
  // At 4 bits the left pixel is in the high half of the byte, so 0x34 0x00 reads as 3, 4, 0. At 16
  // bits each channel has five bits: 0x7FFF is white and 0x7C00 red, both stored low byte first.
  // The fourth bytes 0x12 and 0x34 at 32 bits are there to show that they don't reach the result.
  return {
      {"4 bits", 4, table, {{0x34, 0x00}, {0x01, 0x20}}},
      {"8 bits", 8, table, {{3, 4, 0}, {0, 1, 2}}},
      {"16 bits", 16, {}, {{0xFF, 0x7F, 0, 0, 0, 0x7C}, {0, 0x7C, 0xE0, 0x03, 0x1F, 0}}},
      {"24 bits",
       24,
       {},
       {{0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF}, {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0}}},
      {"32 bits",
       32,
       {},
       {{0xFF, 0xFF, 0xFF, 0x12, 0, 0, 0, 0x34, 0, 0, 0xFF, 0},
        {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}}},
  };
}

TEST(DibPixels, EveryDepthDecodesBottomUpAndTopDown) {
  const uint32_t expected[2][3] = {{kRed, kGreen, kBlue}, {kWhite, kBlack, kRed}};
  for (const DepthCase& c : DepthCases()) {
    for (bool topDown : {false, true}) {
      // A negative height means that the top row is stored first. Swapping the two rows along with
      // the sign gives the same picture, so one set of expected colours serves both orders.
      auto rows = c.storedRows;
      if (topDown) std::swap(rows[0], rows[1]);
      DibBlock block = MakeDib(Header(3, topDown ? -2 : 2, c.bits), c.table, rows);
      // With a used count of 0 the header would promise a full table of 16 or 256 entries. Five
      // were stored, so the header is rewritten to say so; otherwise the pixels would be looked
      // for too far on.
      if (c.bits <= 8) {
        // Only the used entries are stored.
        WriteDibHeader(Header(3, topDown ? -2 : 2, c.bits, 5), block.data());
      }
      DibLayout layout;
      ASSERT_EQ(DescribeDib(block, &layout), kStatusOk) << c.name;
      EXPECT_EQ(layout.totalSize, block.size()) << c.name;
      EXPECT_EQ(layout.topDown, topDown);
      for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
          EXPECT_EQ(DibPixel(block.data(), layout, x, y), expected[y][x])
              << c.name << (topDown ? " top-down" : " bottom-up") << " at " << x << "," << y;
        }
      }
      // Column 3 and row -1 lie just outside the 3 x 2 picture and must give 0 instead of reading
      // beyond it.
      EXPECT_EQ(DibPixel(block.data(), layout, 3, 0), 0u);
      EXPECT_EQ(DibPixel(block.data(), layout, 0, -1), 0u);
    }
  }
}

TEST(DibPixels, OneBitRowsReadMostSignificantBitFirst) {
  // 10 pixels: 1011001110 on a table of black and white.
  DibBlock block = MakeDib(Header(10, 1, 1), {0x000000, 0xFFFFFF}, {{0xB3, 0x80}});
  DibLayout layout;
  ASSERT_EQ(DescribeDib(block, &layout), kStatusOk);
  // The row bytes 0xB3 0x80 are 10110011 and 10000000 in binary. The first eight pixels come from
  // the first byte and the last two from the top bits of the second; its other six bits are
  // padding.
  const char* pattern = "1011001110";
  for (int32_t x = 0; x < 10; ++x) {
    EXPECT_EQ(DibPixel(block.data(), layout, x, 0), pattern[x] == '1' ? kWhite : kBlack) << x;
  }
}

TEST(DibPixels, IndicesBeyondAShortTableAreBlack) {
  DibBlock block = MakeDib(Header(2, 1, 8, 1), {0x00FF00}, {{0, 200}});
  DibLayout layout;
  ASSERT_EQ(DescribeDib(block, &layout), kStatusOk);
  EXPECT_EQ(DibPixel(block.data(), layout, 0, 0), kGreen);
  // Index 200 fits in a byte but the table has a single entry. The result is opaque black, not the
  // 0 of a position outside the picture and not bytes read from beyond the table.
  EXPECT_EQ(DibPixel(block.data(), layout, 1, 0), kBlack);
}

TEST(DibPixels, BitFieldMasksFollowTheHeader) {
  // 16-bit 5-6-5 pixels: pure green needs the sixth green bit.
  BITMAPINFOHEADER h = Header(2, 1, 16);
  h.biCompression = kDibCompressionBitFields;
  // This block is put together by hand because MakeDib has no place for the three masks, which
  // stand between header and pixels.
  DibBlock block(kDibHeaderSize);
  WriteDibHeader(h, block.data());
  for (uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) {
    block.insert(block.end(), {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8), 0, 0});
  }
  // The two pixels are 0x07E0 and 0xF800, low byte first. They fill exactly four bytes, so the row
  // needs no padding.
  block.insert(block.end(), {0xE0, 0x07, 0x00, 0xF8});
  DibLayout layout;
  ASSERT_EQ(DescribeDib(block, &layout), kStatusOk);
  // The pixels start after 40 bytes of header and three masks of 4 bytes each.
  EXPECT_EQ(layout.bitsOffset, 52u);
  EXPECT_EQ(DibPixel(block.data(), layout, 0, 0), kGreen);
  EXPECT_EQ(DibPixel(block.data(), layout, 1, 0), kRed);
}

TEST(DibFromBitmap, EveryDepthRoundTripsThroughTheDecoder) {
  // Rows are four pixels apart but three wide, so the values at index 3 and 7 are padding. An
  // encoder that took the width for the row distance would begin the second row with the pixel at
  // index 3.
  const uint32_t pixels[] = {kRed, kGreen, kBlue, 0x00FFFFFF, kBlack, kWhite, kRed, kBlue};
  BitmapPixels bitmap{3, 2, 4, pixels};  // one pixel of padding per row
  const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  struct Case {
    int32_t bits;
    int32_t headerSize;
    bool blackAndRedOnly;
  };
  // The header size includes the colour table: 40 + 2 x 4 = 48 at one bit, 40 + 16 x 4 = 104 at
  // four and 40 + 256 x 4 = 1064 at eight. The given palette has five colours, so the deeper
  // tables keep their full size and the one-bit table takes the first two. A depth of 0 is stored
  // as 32 bits.
  for (const Case& c :
       {Case{0, 40, false}, Case{1, 48, true}, Case{4, 104, false}, Case{8, 1064, false},
        Case{16, 40, false}, Case{24, 40, false}, Case{32, 40, false}}) {
    // Starting at -1 makes sure that the size compared below was stored by the call.
    int32_t headerSize = -1;
    DibBlock block = CreateDibFromBitmap(bitmap, c.bits, &palette, &headerSize);
    EXPECT_EQ(headerSize, c.headerSize) << c.bits;
    DibLayout layout;
    ASSERT_EQ(DescribeDib(block, &layout), kStatusOk) << c.bits;
    EXPECT_EQ(layout.totalSize, block.size());
    EXPECT_EQ(layout.header.biHeight, 2);
    EXPECT_EQ(layout.bitCount, c.bits == 0 ? 32 : c.bits);
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 3; ++x) {
        // At one bit, green and blue go to black, from which they differ in one channel, while
        // they differ from red in two.
        uint32_t want = pixels[y * 4 + x] | 0xFF000000;
        // At one bit the table is black and red: white is nearer red.
        if (c.blackAndRedOnly) want = want == kRed || want == kWhite ? kRed : kBlack;
        EXPECT_EQ(DibPixel(block.data(), layout, x, y), want) << c.bits << " at " << x << "," << y;
      }
    }
  }
}

TEST(DibFromBitmap, DefaultPaletteAndBadArguments) {
  const uint32_t pixel = 0xFFC0C0C0;
  BitmapPixels bitmap{1, 1, 1, &pixel};
  DibBlock block = CreateDibFromBitmap(bitmap, 8, nullptr, nullptr);
  DibLayout layout;
  ASSERT_EQ(DescribeDib(block, &layout), kStatusOk);
  EXPECT_EQ(block[layout.bitsOffset], 7);  // the silver of the fixed colours
  // The default colours fill entries 0 to 19, though the table has its full 256 entries at this
  // depth.
  EXPECT_EQ(DibPaletteColor(block.data(), layout, 19), kWhite);
  EXPECT_EQ(DibPaletteColor(block.data(), layout, 20), kBlack);  // unused entries are zero

  // An unsupported depth or an empty bitmap is reported by an exception, unlike the chunk
  // functions, which return a status.
  for (int32_t bits : {2, 33, -1}) {
    EXPECT_THROW(CreateDibFromBitmap(bitmap, bits, nullptr, nullptr), OsError);
  }
  BitmapPixels empty{0, 1, 1, &pixel};
  EXPECT_THROW(CreateDibFromBitmap(empty, 24, nullptr, nullptr), OsError);
}

// ---------------------------------------------------------------------------

TEST(DibChunk, TagVersionAndLengthAreBigEndianBeforeTheUntouchedDib) {
  DibBlock block = MakeDib(Header(1, 1, 24), {}, {{1, 2, 3}});
  block.push_back(0x99);  // a block may be larger than its DIB
  BufferSink sink;
  ASSERT_EQ(WriteDibChunk(&sink, block), kStatusOk);
  const std::vector<uint8_t>& bytes = sink.Bytes();
  // The chunk is 12 + 44 = 56 bytes. The writer takes the length from the DIB's own header, not
  // from the size of the block, so the extra byte 0x99 is left out.
  ASSERT_EQ(bytes.size(), 56u);
  const uint8_t head[] = {0x20, 0x44, 0x49, 0x42, 0, 0, 0, 2, 0, 0, 0, 44};
  EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 12, block.data(), 44), 0);

  sink.Rewind();
  DibBlock back{7};
  EXPECT_EQ(ReadDibChunk(&sink, &back), kStatusOk);
  EXPECT_EQ(back, DibBlock(block.begin(), block.begin() + 44));
  EXPECT_EQ(sink.ReadableCount(), 0);
}

TEST(DibChunk, NoBlockWritesALengthOfZeroAndReadsAsNone) {
  BufferSink sink;
  ASSERT_EQ(WriteDibChunk(&sink, DibBlock{}), kStatusOk);
  // No picture still writes the 12 bytes of framing, so a reader finds a chunk where it expects
  // one.
  EXPECT_EQ(sink.Bytes(), ChunkBytes(kDibChunkTag, 2, 0, {}));
  sink.Rewind();
  DibBlock back{1, 2};
  EXPECT_EQ(ReadDibChunk(&sink, &back), kStatusOk);
  EXPECT_TRUE(back.empty());
}

TEST(DibChunk, OtherTagsAndNewerVersionsAreSkippedWhole) {
  DibBlock dib = MakeDib(Header(1, 1, 24), {}, {{1, 2, 3}});
  struct Case {
    uint32_t tag;
    uint32_t version;
  };
  // The second tag is the right one with its bytes reversed, as a reader with the wrong byte order
  // would see it. A chunk that isn't understood is no error: the status is ok and the old contents
  // of the output are cleared.
  for (const Case& c : {Case{kDibChunkTag, 3}, Case{0x42494420, 2}, Case{0, 0xFFFFFFFF}}) {
    std::vector<uint8_t> bytes = ChunkBytes(c.tag, c.version, 44, dib);
    bytes.push_back(0x5A);  // what follows the chunk
    BufferSink sink(bytes.data(), bytes.size());
    DibBlock back{1};
    EXPECT_EQ(ReadDibChunk(&sink, &back), kStatusOk);
    EXPECT_TRUE(back.empty());
    // The position is 12 + 44, right after the skipped body, so the caller can go on with the next
    // record.
    EXPECT_EQ(sink.Position(), 56) << std::hex << c.tag << " v" << c.version;
  }
  // Older versions read as this one.
  std::vector<uint8_t> bytes = ChunkBytes(kDibChunkTag, 1, 44, dib);
  BufferSink sink(bytes.data(), bytes.size());
  DibBlock back;
  EXPECT_EQ(ReadDibChunk(&sink, &back), kStatusOk);
  EXPECT_EQ(back, dib);
}

TEST(DibChunk, ShortOrOversizedLengthsFailWithoutReadingPastTheEnd) {
  DibBlock dib = MakeDib(Header(1, 1, 24), {}, {{1, 2, 3}});
  std::vector<uint8_t> truncated = ChunkBytes(kDibChunkTag, 2, 44, dib);
  truncated.resize(truncated.size() - 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // A skipped chunk must have its bytes too: the version 3 case claims 45 where 44 follow, and
  // fails even though the content would be ignored. The lengths near and above 2^31 must not turn
  // negative or lead to a huge allocation.
  const Case cases[] = {
      {"truncated pixels", truncated},
      {"length beyond the input", ChunkBytes(kDibChunkTag, 2, 0x7FFFFFF0, dib)},
      {"length above 2^31", ChunkBytes(kDibChunkTag, 2, 0x80000000, dib)},
      {"skipped chunk beyond the input", ChunkBytes(kDibChunkTag, 3, 45, dib)},
      {"header cut short", {0x20, 0x44, 0x49, 0x42, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // An exact-size heap copy, so a read past the end shows under ASan.
    BufferSink sink(c.bytes.data(), c.bytes.size());
    DibBlock back{9};
    EXPECT_EQ(ReadDibChunk(&sink, &back), kStatusDibReadFailed) << c.name;
    // When the input runs out, the caller's block stays as it was. This differs from a skipped
    // chunk, which clears it.
    EXPECT_EQ(back, DibBlock{9}) << c.name;
  }
}

TEST(DibChunk, MalformedHeadersAreRefused) {
  // Takes a valid 2 x 1 picture, changes its header, and then appends the table, the rows and any
  // extra bytes. A header with a negative or enormous stride asks for 0 rows, because MakeDib
  // would otherwise try to allocate one of that size.
  auto with = [](auto change, std::vector<uint32_t> table = {}, size_t rows = 1, size_t extra = 0) {
    BITMAPINFOHEADER h = Header(2, 1, 24);
    change(h);
    DibBlock block = MakeDib(h, table, std::vector<std::vector<uint8_t>>(rows));
    block.resize(block.size() + extra);
    return block;
  };
  struct Case {
    const char* name;
    DibBlock block;
  };
  // The blocks are otherwise complete, so that the named fault is the one that counts. The 24-bit
  // case gets 12 extra bytes, room for the three masks, and so fails on its depth. Three colours
  // at one bit are really stored but exceed the two which that depth allows. A second row would
  // need 40 + 2 x 8 = 56 bytes, and the block has 48.
  const Case cases[] = {
      {"negative width", with([](auto& h) { h.biWidth = -2; }, {}, 0)},
      {"zero width", with([](auto& h) { h.biWidth = 0; })},
      {"zero height", with([](auto& h) { h.biHeight = 0; }, {}, 0)},
      {"height of -2^31", with([](auto& h) { h.biHeight = std::numeric_limits<int32_t>::min(); })},
      {"huge height", with([](auto& h) { h.biHeight = 0x7FFFFFFF; })},
      {"too many pixels", with([](auto& h) { h.biWidth = h.biHeight = 30000; })},
      {"stride overflow", with([](auto& h) { h.biWidth = 0x7FFFFFFF, h.biBitCount = 32; }, {}, 0)},
      {"two planes", with([](auto& h) { h.biPlanes = 2; })},
      {"bit count 0", with([](auto& h) { h.biBitCount = 0; })},
      {"bit count 2", with([](auto& h) { h.biBitCount = 2; })},
      {"bit count 64", with([](auto& h) { h.biBitCount = 64; })},
      {"run-length pixels", with([](auto& h) { h.biBitCount = 8, h.biCompression = 1; })},
      {"bit fields at 24 bits", with([](auto& h) { h.biCompression = 3; }, {}, 1, 12)},
      {"bit fields without masks", with([](auto& h) { h.biBitCount = 32, h.biCompression = 3; })},
      {"core header", with([](auto& h) { h.biSize = 12; })},
      {"odd header size", with([](auto& h) { h.biSize = 42; }, {}, 1, 2)},
      {"header larger than the block", with([](auto& h) { h.biSize = 0x10000; })},
      {"palette larger than the record",
       with([](auto& h) { h.biBitCount = 8, h.biClrUsed = 3; }, {0, 0})},
      {"more colours than the depth",
       with([](auto& h) { h.biBitCount = 1, h.biClrUsed = 3; }, {0, 0, 0})},
      {"used colours of 2^32 - 1", with([](auto& h) { h.biClrUsed = 0xFFFFFFFF; })},
      {"rows missing", with([](auto& h) { h.biHeight = 2; })},
      {"rows missing top-down", with([](auto& h) { h.biHeight = -2; })},
      {"fewer than 40 bytes", DibBlock(39)},
  };
  for (const Case& c : cases) {
    DibLayout layout;
    // Each way in has its own form of refusal: a status from DescribeDib, an exception from
    // PackedDibSize and the general write failure from WriteDibChunk.
    EXPECT_EQ(DescribeDib(c.block, &layout), kStatusMalformed) << c.name;
    EXPECT_THROW(PackedDibSize(c.block), OsError) << c.name;
    BufferSink written;
    EXPECT_EQ(WriteDibChunk(&written, c.block), kStatusDibWriteFailed) << c.name;

    // The chunk is framed by hand, since the writer has just refused this block. Its length is
    // correct, so the failure has to come from the DIB inside.
    std::vector<uint8_t> bytes =
        ChunkBytes(kDibChunkTag, 2, static_cast<uint32_t>(c.block.size()), c.block);
    bytes.push_back(0x5A);
    BufferSink sink(bytes.data(), bytes.size());
    DibBlock back;
    EXPECT_EQ(ReadDibChunk(&sink, &back), kStatusDibReadFailed) << c.name;
    EXPECT_TRUE(back.empty()) << c.name;
    // The chunk is consumed even so: the next record is where it should be.
    EXPECT_EQ(sink.ReadableCount(), 1) << c.name;
  }
}

TEST(DibChunk, ReadThroughALimitedRegionStopsAtItsEnd) {
  DibBlock dib = MakeDib(Header(1, 1, 24), {}, {{1, 2, 3}});
  std::vector<uint8_t> bytes = ChunkBytes(kDibChunkTag, 2, 44, dib);
  BufferSink inner(bytes.data(), bytes.size());
  // The inner sink holds the whole chunk of 56 bytes. The region ends after 40, which leaves 28 of
  // the 44 body bytes, so the failure can come from the limit alone.
  LimitingReadSink limited(&inner, 40);
  DibBlock back;
  EXPECT_EQ(ReadDibChunk(&limited, &back), kStatusDibReadFailed);
  EXPECT_TRUE(back.empty());
  EXPECT_LE(inner.Position(), 40);
}

TEST(DibChunk, AFailingSinkGivesTheWriteFailure) {
  // This sink throws on every write. WriteDibChunk has to catch that and return its own status; an
  // exception that got through would fail the test.
  struct FullSink : BufferSink {
    void Write(const void*, int32_t) override { throw VelErrTag{35}; }
  } sink;
  EXPECT_EQ(WriteDibChunk(&sink, MakeDib(Header(1, 1, 24), {}, {{}})), kStatusDibWriteFailed);
}

}  // namespace
}  // namespace vel
