#pragma once
// The file forms of texts: the text block (mark 2300) that text objects
// and measurements keep in their class data, the compact text styles of
// older documents, and the number tables of the legacy format.
//
// Text block, little-endian: u32 2300; u32 block length (a multiple of 4,
// header included); u32 extra-header length k (4 for text objects); the
// extra header (s16 x, s16 y); u16 byte count n; n bytes of text; a zero
// byte. The text is template text from document version 3 on (UTF-8 in
// current documents, Windows Latin in older ones) and plain text before.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/status.h"
#include "engine/base/text_style.h"

namespace vel {

struct TextNode;

inline constexpr uint32_t kTextBlockMark = 2300;

struct TextBlockWrite {
  int16_t x = 0;
  int16_t y = 0;
  uint32_t version = 0;  // document version; 0 current
  // The document's font table (engine font per file font number): fonts
  // are written as their number + 1 in it. Null writes them as they are.
  const std::vector<uint16_t>* fonts = nullptr;
};
// The block of a text; empty when the text cannot be written.
std::vector<uint8_t> WriteTextBlock(TextNode* text, const TextBlockWrite& options, Status* status);

struct TextBlockRead {
  TextNode* text = nullptr;  // the caller's; null when nothing could be read
  int16_t x = 0;
  int16_t y = 0;
  int32_t blockLength = 0;
};
// 39 for a bad mark or length, 12 for a text that does not parse, 100
// when memory ran out, 9 when characters or fonts were lost. With the
// document's font table, file font numbers become engine fonts (a number
// outside the table is the default face, and a lost font).
Status ReadTextBlock(const uint8_t* data, int32_t size, uint32_t version, TextBlockRead* out,
                     const std::vector<uint16_t>* fonts = nullptr);
// Adds the fonts that style nodes of the tree (alternatives included) name.
void CollectTextFonts(const TextNode* node, std::vector<uint16_t>* fonts);
// The block's length from its header alone (39 when it cannot be).
Status TextBlockLength(const uint8_t* data, int32_t size, int32_t* length);
// Cuts the text of a block at `position` characters and drops the blanks
// and equals signs before the cut; the characters left, or -1 when the
// text is not longer than position (the block is left alone).
int32_t TrimCaptionRecordText(uint8_t* block, int32_t size, int32_t position);

// Compact styles {u16 flags, u16 size}: bit 0 bold, 1 italic, 2 underline.
void LegacyStyleToTextStyle(uint16_t flags, uint16_t size, TextStyle* style);
void TextStyleToLegacyStyle(const TextStyle& style, uint16_t* flags, uint16_t* size);

// A number table of the legacy format: a length-prefixed block of at most
// 64000 bytes with the column and row counts (1..20 columns, 1..50 rows),
// column records (6 bytes in big-endian files, 5 otherwise) numbered 1, 2,
// 3 ... in their first word, and 32-bit float cells, row by row.
struct LegacyTable {
  int32_t columns = 0;
  int32_t rows = 0;
  bool cellsRead = false;
  std::vector<std::u16string> cells;  // rows x columns number texts
};
// 0, 12 for counts out of range, 39 for a block that does not hold what it
// claims; *consumed the bytes the block took.
Status ReadLegacyTableRecord(const uint8_t* data, int32_t size, bool bigEndian, LegacyTable* out,
                             int32_t* consumed);

}  // namespace vel
