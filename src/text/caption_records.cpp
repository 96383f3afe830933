/*
 * Turns text trees into little-endian text blocks and back, and reads the compact styles and
 * number tables of older documents. Writing makes the bytes first, because their count decides the
 * block length; reading checks the header through TextBlockLength, then picks plain text or the
 * template parser by document version. Font numbers pass through two callbacks that find the font
 * table behind the data pointer and raise a loss mark, which the caller turns into status 9 once
 * the conversion is over. A font missing from the table is written as 0, so the table has to be
 * filled, as CollectTextFonts does, before a text is written with it.
 */
#include "text/caption_records.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "engine/base/little_endian.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/strings/charset.h"
#include "text/text_node_types.h"
#include "text/text_template.h"
#include "values/number_format.h"

namespace vel {
namespace {

constexpr int32_t kHeaderBytes = 12;
constexpr int32_t kTextExtra = 4;
constexpr uint32_t kMaxLegacyTable = 64000;

// 24 stays 24 and 25 becomes 28; the addition is done in 64 bits.
int32_t RoundUp4(int64_t n) {
  return static_cast<int32_t>((n + 3) & ~int64_t{3});
}

// Current documents keep their texts in UTF-8, older ones in Windows Latin.
int32_t CharsetFor(uint32_t version) {
  // Version 0 means current, not oldest, so a test for old versions has to exclude it before
  // comparing with 3.
  return version == 0 ? kUtf8CharsetIndex : kTemplateWindows1252;
}

// Plain text of the oldest documents: a paragraph of lines, each a run.
TextNode* TextFromPlain(const char* bytes, int32_t count, int32_t charset, int32_t* lossy) {
  char16_t* wide = nullptr;
  const int32_t n = count > 0 ? ConvertToWide(charset, 0, bytes, count, &wide, lossy) : 0;
  TextNode* paragraph = CreateTextNode(TextNodeKind::Paragraph, nullptr, 0);
  if (paragraph == nullptr) {
    if (wide != nullptr) FreeMemory(wide);
    return nullptr;
  }
  int32_t start = 0;
  bool ok = true;
  // The loop runs on to i == n so that the end of the text closes the last row. "ab\r\ncd" gives
  // "ab" at i = 2, moves start to 4 and gives "cd" at i = 6; an empty text gives one empty row.
  for (int32_t i = 0; ok && i <= n; ++i) {
    if (i < n && wide[i] != u'\r' && wide[i] != u'\n') continue;
    TextNode* row = CreateTextNode(TextNodeKind::Row, paragraph, 0);
    // An empty line gets a row without a run; testing i == start first also keeps a null wide out
    // of the pointer arithmetic.
    ok = row != nullptr && (i == start || NewTextRun(row, wide + start, i - start) != nullptr);
    if (i + 1 < n && wide[i] == u'\r' && wide[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (wide != nullptr) FreeMemory(wide);
  if (!ok) {
    FreeTextNode(paragraph);
    return nullptr;
  }
  return paragraph;
}

// File font numbers are 1-based so that 0 still inherits.
int32_t FontToFile(int32_t font, TemplateWriteOptions* options) {
  // With the table {7, 12}, font 12 is written as 2; a font not in it becomes 0 and marks the
  // write as lossy.
  const auto* fonts = static_cast<const std::vector<uint16_t>*>(options->data);
  const auto it = std::find(fonts->begin(), fonts->end(), static_cast<uint16_t>(font));
  if (it == fonts->end()) {
    options->flags |= kWriteLossy;
    return 0;
  }
  return static_cast<int32_t>(it - fonts->begin()) + 1;
}

// The reverse of FontToFile: with the table {7, 12}, 2 gives 12, while 3 gives font 1 and marks
// the parse as lossy.
int32_t FontFromFile(int32_t stored, TemplateParseContext* context) {
  if (stored == 0) return 0;
  const auto* fonts = static_cast<const std::vector<uint16_t>*>(context->data);
  if (stored < 0 || static_cast<size_t>(stored) > fonts->size()) {
    context->lossy = 1;
    return 1;
  }
  return (*fonts)[static_cast<size_t>(stored) - 1];
}

}  // namespace

// Siblings are walked in the loop, children and alternatives by recursion. Fonts are appended in
// order of first appearance without duplicates, so several texts can share one table, and that
// order fixes their file numbers.
void CollectTextFonts(const TextNode* node, std::vector<uint16_t>* fonts) {
  for (const TextNode* n = node; n != nullptr; n = n->next) {
    if (n->type == TextNodeKind::Style) {
      const int16_t font = AsStyleNode(n)->style.font;
      if (font != 0 &&
          std::find(fonts->begin(), fonts->end(), static_cast<uint16_t>(font)) == fonts->end()) {
        fonts->push_back(static_cast<uint16_t>(font));
      }
    } else if (n->type == TextNodeKind::Choice) {
      const TextChoiceNode* c = AsChoice(n);
      for (int32_t i = 0; i < c->count; ++i) CollectTextFonts(c->entries[i].tree, fonts);
    }
    CollectTextFonts(n->firstChild, fonts);
  }
}

std::vector<uint8_t> WriteTextBlock(TextNode* text, const TextBlockWrite& options, Status* status) {
  std::string bytes;
  if (text != nullptr) {
    TemplateWriteOptions write;
    write.charset = CharsetFor(options.version);
    if (options.fonts != nullptr) {
      write.translateFont = &FontToFile;
      // The data pointer is not const, but FontToFile casts it back to const and just reads the
      // table.
      write.data = const_cast<std::vector<uint16_t>*>(options.fonts);
    }
    if (options.version != 0 && options.version < 3) write.flags |= kWritePlainText;
    bytes = write.flags & kWritePlainText ? WritePlainTextUtf8(text)
                                          : WriteTemplateNarrow(text, &write);
    // FontToFile raises this flag while the template is being written, so it can be tested only
    // afterwards.
    if ((write.flags & kWriteLossy) != 0 && status != nullptr) {
      *status = WorstStatus(*status, 9);
    }
  }
  // The byte count is 16 bits: a longer text is cut (and said so).
  if (bytes.size() > 0xfff0) {
    bytes.resize(0xfff0);
    if (status != nullptr) *status = WorstStatus(*status, kStatusLongRecord);
  }
  const int32_t n = static_cast<int32_t>(bytes.size());
  // The last 1 is the closing zero byte: 5 bytes of text need 24 in all, 6 need 25 and so take 28.
  // The zero fill below supplies that byte and the padding.
  const int32_t length = RoundUp4(kHeaderBytes + kTextExtra + 2 + n + 1);
  std::vector<uint8_t> out(static_cast<size_t>(length), 0);
  le::Put32(out.data(), kTextBlockMark);
  le::Put32(out.data() + 4, static_cast<uint32_t>(length));
  le::Put32(out.data() + 8, kTextExtra);
  le::Put16(out.data() + 12, static_cast<uint16_t>(options.x));
  le::Put16(out.data() + 14, static_cast<uint16_t>(options.y));
  le::Put16(out.data() + 16, static_cast<uint16_t>(n));
  if (n > 0) std::memcpy(out.data() + 18, bytes.data(), static_cast<size_t>(n));
  return out;
}

Status TextBlockLength(const uint8_t* data, int32_t size, int32_t* length) {
  *length = 0;
  if (data == nullptr || size < kHeaderBytes) return kStatusMalformed;
  if (le::Get32(data) != kTextBlockMark) return kStatusMalformed;
  const uint32_t total = le::Get32(data + 4);
  // Both values are unsigned and come from the file. The extra length is compared with what
  // remains of the total, since adding to it could wrap around; the test for at least 14 comes
  // first so that the subtraction cannot wrap either. A total of 20 allows an extra header of up
  // to 6 bytes.
  const uint32_t extra = le::Get32(data + 8);
  // The header, the extra header and the byte count must fit the block,
  // and the block what the caller holds.
  if (total < kHeaderBytes + 2 || (total & 3) != 0 || total > static_cast<uint32_t>(size) ||
      extra > total - kHeaderBytes - 2) {
    return kStatusMalformed;
  }
  *length = static_cast<int32_t>(total);
  return kStatusOk;
}

Status ReadTextBlock(const uint8_t* data, int32_t size, uint32_t version, TextBlockRead* out,
                     const std::vector<uint16_t>* fonts) {
  *out = TextBlockRead{};
  int32_t total = 0;
  Status status = TextBlockLength(data, size, &total);
  if (status != kStatusOk) return status;
  const int32_t extra = static_cast<int32_t>(le::Get32(data + 8));
  // A shorter extra header leaves the position at 0, 0; a longer one is skipped, as the text is
  // found from its stated length.
  if (extra >= 4) {
    out->x = le::GetI16(data + 12);
    out->y = le::GetI16(data + 14);
  }
  const int32_t at = kHeaderBytes + extra;
  const int32_t n = le::Get16(data + at);
  // TextBlockLength has made sure that the count itself lies in the block, but not the text it
  // announces. The closing zero byte is not demanded here.
  if (at + 2 + n > total) return kStatusMalformed;
  // Set before the text is parsed, so the length is known even when parsing then fails.
  out->blockLength = total;
  const char* bytes = reinterpret_cast<const char*>(data + at + 2);
  const int32_t charset = CharsetFor(version);
  if (version != 0 && version < 3) {
    int32_t lossy = 0;
    out->text = TextFromPlain(bytes, n, charset, &lossy);
    if (out->text == nullptr) return kStatusOutOfMemory;
    return lossy != 0 ? 9 : kStatusOk;
  }
  TemplateParseContext context;
  context.charset = charset;
  if (fonts != nullptr) {
    context.translateFont = &FontFromFile;
    context.data = const_cast<std::vector<uint16_t>*>(fonts);
  }
  TextNode* text = nullptr;
  // An empty text bypasses the parser and gets an empty row below, so success always comes with a
  // tree, which the caller then owns.
  const int32_t r = n > 0 ? ParseTextTemplate(&context, &text, bytes, n) : kTemplateOk;
  if (r == kTemplateNoMemory || r == kTemplateSyntax) {
    if (text != nullptr) FreeTextNode(text);
    return r == kTemplateNoMemory ? kStatusOutOfMemory : kStatusUnknownCode;
  }
  if (text == nullptr) text = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (text == nullptr) return kStatusOutOfMemory;
  out->text = text;
  return (context.lossy != 0 || r == kTemplateTolerated) ? 9 : kStatusOk;
}

// Works in place, with position counted in stored bytes. "AB = 5.00" cut at 5 leaves "AB = ", then
// "AB": 2 is returned and the block length drops from 28 to 24. As fewer bytes are kept than there
// were, the new length cannot exceed the old one.
int32_t TrimCaptionRecordText(uint8_t* block, int32_t size, int32_t position) {
  int32_t total = 0;
  if (TextBlockLength(block, size, &total) != kStatusOk || position < 0) return -1;
  const int32_t at = kHeaderBytes + static_cast<int32_t>(le::Get32(block + 8));
  const int32_t n = le::Get16(block + at);
  if (at + 2 + n > total || n <= position) return -1;
  uint8_t* text = block + at + 2;
  int32_t keep = position;
  while (keep > 0 && (text[keep - 1] == ' ' || text[keep - 1] == '=')) --keep;
  // The cleared bytes become the closing zero and the padding of the shortened block.
  std::memset(text + keep, 0, static_cast<size_t>(n - keep));
  le::Put16(block + at, static_cast<uint16_t>(keep));
  le::Put32(block + 4, static_cast<uint32_t>(RoundUp4(at + 2 + keep + 1)));
  return keep;
}

// A set bit becomes 2 and a clear one 1. The font is not touched, so it keeps what the caller put
// there.
void LegacyStyleToTextStyle(uint16_t flags, uint16_t size, TextStyle* style) {
  style->size = static_cast<int16_t>(size);
  style->weight = (flags & 1) != 0 ? 2 : 1;
  style->slant = (flags & 2) != 0 ? 2 : 1;
  style->underline = (flags & 4) != 0 ? 2 : 1;
  style->red = 1;
  style->green = 1;
  style->blue = 1;
  style->sizeSteps = 0;
}

// Weight and underline count when they are exactly 2, slant from 2 upwards. Flags 5 read by
// LegacyStyleToTextStyle come back as 5; font, colours and size steps have no place in the pair
// and are dropped.
void TextStyleToLegacyStyle(const TextStyle& style, uint16_t* flags, uint16_t* size) {
  *flags = static_cast<uint16_t>((style.weight == 2 ? 1 : 0) | (style.slant >= 2 ? 2 : 0) |
                                 (style.underline == 2 ? 4 : 0));
  *size = static_cast<uint16_t>(style.size);
}

Status ReadLegacyTableRecord(const uint8_t* data, int32_t size, bool bigEndian, LegacyTable* out,
                             int32_t* consumed) {
  *out = LegacyTable{};
  *consumed = 0;
  auto u16 = [bigEndian](const uint8_t* p) {
    const uint16_t v = le::Get16(p);
    return bigEndian ? static_cast<uint16_t>((v >> 8) | (v << 8)) : v;
  };
  auto u32 = [bigEndian](const uint8_t* p) {
    const uint32_t v = le::Get32(p);
    return bigEndian ? __builtin_bswap32(v) : v;
  };
  if (data == nullptr || size < 8) return kStatusMalformed;
  const uint32_t length = u32(data);
  // The length does not include its own four bytes, hence size - 4, which the check above keeps
  // positive. At least 4 bytes are needed for the two counts.
  if (length > kMaxLegacyTable || length < 4 || length > static_cast<uint32_t>(size) - 4) {
    return kStatusMalformed;
  }
  *consumed = static_cast<int32_t>(length) + 4;
  const uint8_t* p = data + 4;
  const uint8_t* end = p + length;
  const int32_t columns = u16(p);
  const int32_t rows = u16(p + 2);
  if (columns < 1 || columns > 20 || rows < 1 || rows > 50) return kStatusUnknownCode;
  out->columns = columns;
  out->rows = rows;
  p += 4;
  const int32_t columnBytes = bigEndian ? 6 : 5;
  if (end - p < static_cast<ptrdiff_t>(columns) * columnBytes) return kStatusMalformed;
  bool numbered = true;
  for (int32_t c = 0; c < columns; ++c) {
    if (u16(p + static_cast<ptrdiff_t>(c) * columnBytes) != c + 1) numbered = false;
  }
  p += static_cast<ptrdiff_t>(columns) * columnBytes;
  // Columns numbered otherwise than 1, 2, 3 are no error: the counts are kept, but cells stays
  // empty and cellsRead false, so callers must look at cellsRead and not just at the status.
  if (!numbered) return kStatusOk;
  const int64_t cellBytes = int64_t{4} * columns * rows;
  if (end - p < cellBytes) return kStatusMalformed;
  out->cells.reserve(static_cast<size_t>(columns * rows));
  for (int32_t i = 0; i < columns * rows; ++i) {
    const float v = std::bit_cast<float>(u32(p + static_cast<ptrdiff_t>(i) * 4));
    char16_t text[64];
    const int32_t n = FormatNumber(text, static_cast<double>(v), 64, 2);
    // A negative result from FormatNumber gives an empty text, so the list keeps its rows x
    // columns entries and the cell at row r, column c, both from 0, stays at r * columns + c.
    out->cells.emplace_back(text, static_cast<size_t>(std::max(0, n)));
  }
  out->cellsRead = true;
  return kStatusOk;
}

}  // namespace vel
