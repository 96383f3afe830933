/*
 * Writes a table cell's formatted text as template bytes and reads it back, in 16-bit units or
 * Windows-1252 bytes as the character width says. The installer hands both functions to the table
 * record code as a codec hook. Sizes at this boundary are bytes, while the template parser counts
 * characters, so the wide paths convert between them.
 */
#include "text/table_cell_templates.h"

#include <algorithm>
#include <string>

#include "engine/services/modules.h"
#include "text/text_template.h"
#include "values/table_record.h"

namespace vel {

int32_t WriteTableCellTemplate(TextNode* cell, int32_t charWidth, uint8_t* out, int32_t capacity,
                               bool* warning) {
  TemplateWriteOptions options;
  if (charWidth == 2) {
    const std::u16string text = WriteTemplateString(cell, &options);
    const int32_t bytes = static_cast<int32_t>(text.size()) * 2;
    // Without a buffer the call only measures: the full size comes back and capacity is not read.
    if (out == nullptr) return bytes;
    // Cut to whole units: a capacity of 7 takes 3 units, 6 bytes.
    const int32_t n = std::min<int32_t>(bytes, capacity) / 2;
    for (int32_t i = 0; i < n; ++i) {
      // Low byte first whatever the machine's own byte order, matching the reader below.
      out[2 * i] = static_cast<uint8_t>(text[static_cast<size_t>(i)] & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>(text[static_cast<size_t>(i)] >> 8);
    }
    return n * 2;
  }
  options.charset = kTemplateWindows1252;
  const std::string text = WriteTemplateNarrow(cell, &options);
  // The flag is only ever raised, so one variable can gather the losses of several cells.
  if ((options.flags & kWriteLossy) != 0 && warning != nullptr) *warning = true;
  const int32_t bytes = static_cast<int32_t>(text.size());
  if (out == nullptr) return bytes;
  const int32_t n = std::min(bytes, capacity);
  std::copy_n(text.begin(), n, out);
  return n;
}

int32_t ParseTableCellTemplate(const uint8_t* text, int32_t available, int32_t charWidth,
                               TextNode** out, int32_t* consumed) {
  *out = nullptr;
  *consumed = 0;
  TemplateParseContext context;
  int32_t characters = 0;
  int32_t result = kTemplateSyntax;
  if (charWidth == 2) {
    // Record bytes need not be aligned for char16_t: copy them out.
    std::u16string wide(static_cast<size_t>(available / 2), u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
      wide[i] = static_cast<char16_t>(text[2 * i] | (text[2 * i + 1] << 8));
    }
    context.charset = kTemplateUtf16;
    // Parses a prefix, since more data may follow the template; 5 characters read count as 10
    // bytes consumed.
    result = ParseTextTemplatePrefix(&context, out, wide.data(), static_cast<int32_t>(wide.size()),
                                     &characters);
    *consumed = characters * 2;
  } else {
    context.charset = kTemplateWindows1252;
    result = ParseTextTemplatePrefix(&context, out, text, available, &characters);
    *consumed = characters;
  }
  // Only a clean success is lowered to tolerated; an error code from the parser passes through
  // unchanged.
  if (result == kTemplateOk && context.lossy != 0) result = kTemplateTolerated;
  return result;
}

void InstallTableCellTemplates(Modules& modules) {
  TableCellCodec codec;
  codec.write = &WriteTableCellTemplate;
  codec.parse = &ParseTableCellTemplate;
  codec.charWidth = 2;
  modules.Hooks<TableCellCodec>().Install(codec);
}

}  // namespace vel
