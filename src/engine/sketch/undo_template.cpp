/*
 * Expands "^A" to "^Z" in a template from a field array, in one pass, so placeholders inside a
 * field's text are not expanded.
 */
#include "engine/sketch/undo_template.h"

namespace vel {
namespace {

constexpr char16_t kUnknownField[] = u"<?>";
constexpr int32_t kTemplateScanLimit = 1 << 16;

int32_t Length(const char16_t* text, int32_t limit) {
  int32_t n = 0;
  if (text != nullptr) {
    while (n < limit && text[n] != 0) ++n;
  }
  return n;
}

// Reads two characters, so the caller checks that a second one exists.
bool IsPlaceholder(const char16_t* at) {
  return at[0] == u'^' && at[1] >= u'A' && at[1] <= u'Z';
}

}  // namespace

int32_t FillTemplateFields(char16_t* out, int32_t capacity, const char16_t* templateText,
                           const char16_t* const* fields, int32_t count) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  if (templateText == nullptr) return 0;
  const int32_t templateLength = Length(templateText, kTemplateScanLimit);
  const int32_t room = capacity - 1;
  int32_t written = 0;
  for (int32_t i = 0; i < templateLength && written < room;) {
    if (i + 1 < templateLength && IsPlaceholder(templateText + i)) {
      const int32_t letter = templateText[i + 1] - u'A';
      i += 2;
      // A sub-index ("|a".."|z") chooses a form; the ready texts have one.
      if (i + 1 < templateLength && templateText[i] == u'|' && templateText[i + 1] >= u'a' &&
          templateText[i + 1] <= u'z') {
        i += 2;
      }
      // A letter beyond the array shows as "<?>", while a null entry counts as empty.
      const char16_t* field = letter < count && fields != nullptr ? fields[letter] : kUnknownField;
      const int32_t fieldLength = Length(field, kTemplateFieldLimit);
      // A field goes in whole or not at all, and must leave room for the remaining template. With
      // capacity 12 and "Undo ^A", six characters fit (5 + 6 = 11) and seven are dropped.
      if (written + fieldLength + (templateLength - i) <= room) {
        for (int32_t k = 0; k < fieldLength; ++k) out[written++] = field[k];
      }
      continue;
    }
    out[written++] = templateText[i++];
  }
  out[written] = 0;
  return written;
}

}  // namespace vel
