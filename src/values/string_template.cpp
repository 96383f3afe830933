/*
 * Expands templates whose placeholders are a caret and a capital letter, optionally followed by
 * the list separator and a small letter. FormatTemplate fills them from an array of typed
 * parameters and leaves out a field that does not fit; ExpandCaretTemplate asks a callback and
 * ends an overlong result with an ellipsis. Both recognise placeholders through ReadPlaceholder
 * and so depend on the one global separator. Returned lengths leave out the terminator, for which
 * the writers reserve a place in the buffer.
 */
#include "values/string_template.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/template_field_services.h"

namespace vel {
namespace {

// Shared by every expansion and not synchronised; a change applies to placeholders read from then
// on.
char16_t g_listSeparator = u'|';

// A callback's field is taken up to this length; longer ones are cut so a
// faulty callback cannot make the expansion allocate without bound.
constexpr int32_t kCaretFieldMax = 65535;

struct Placeholder {
  int32_t field = 0;
  int32_t subIndex = 0;
  int32_t length = 0;  // characters of the template it takes
};

// "^B" gives field 1, sub-index 0 and length 2; "^A|c" gives field 0, sub-index 2 and length 4. A
// caret before anything but A to Z is no placeholder and stays literal text.
bool ReadPlaceholder(const char16_t* text, int32_t length, int32_t i, Placeholder* out) {
  if (text[i] != u'^' || i + 1 >= length) return false;
  const char16_t letter = text[i + 1];
  if (letter < u'A' || letter > u'Z') return false;
  out->field = letter - u'A';
  out->subIndex = 0;
  out->length = 2;
  // An incomplete suffix is not consumed: in "^A|7" the placeholder is "^A" and "|7" remains as
  // text.
  if (i + 3 < length && text[i + 2] == g_listSeparator && text[i + 3] >= u'a' &&
      text[i + 3] <= u'z') {
    out->subIndex = text[i + 3] - u'a';
    out->length = 4;
  }
  return true;
}

// The length of a terminated text, looking at most at `limit` characters.
int32_t BoundedLength(const char16_t* text, int32_t limit) {
  int32_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

// A service answer made safe: terminated within the buffer, and no longer
// than what was really written.
int32_t Settle(int32_t reported, char16_t* out, int32_t capacity) {
  // The capacity must be at least 1. A reported 40 for a buffer of 16 becomes 15, a negative
  // report 0; an earlier terminator then shortens the result further.
  const int32_t n = std::clamp(reported, 0, capacity - 1);
  out[n] = 0;
  return BoundedLength(out, n);
}

std::u16string Ellipsis() {
  std::array<char16_t, 16> buf{};
  const int32_t n = CommandSvc().LoadListString(StringList::ShortText, 31, buf.data(), buf.size());
  if (n <= 0) return u"…";
  return std::u16string(buf.data(), static_cast<size_t>(BoundedLength(buf.data(), n)));
}

}  // namespace

char16_t TemplateListSeparator() {
  return g_listSeparator;
}

void SetTemplateListSeparator(char16_t separator) {
  g_listSeparator = separator;
}

// A failed or empty load keeps the current separator; of a longer string only the first character
// counts.
void LoadTemplateListSeparator() {
  std::array<char16_t, 8> buf{};
  if (CommandSvc().LoadListString(StringList::ShortText, 49, buf.data(), buf.size()) > 0 &&
      buf[0] != 0) {
    g_listSeparator = buf[0];
  }
}

int32_t FormatTemplateField(const TemplateParam& param, int32_t subIndex, char16_t* out,
                            int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  // Even a larger buffer receives at most kTemplateFieldMax characters.
  capacity = std::min(capacity, kTemplateFieldMax + 1);
  // The early returns below rely on this to leave an empty string.
  out[0] = 0;
  switch (param.type) {
    case kTemplateInteger: {
      std::array<char, 16> digits{};
      // The longest value, -2147483648, takes 11 characters and fits with its terminator.
      std::snprintf(digits.data(), digits.size(), "%i", param.value);
      int32_t n = 0;
      for (; digits[static_cast<size_t>(n)] != 0 && n < capacity - 1; ++n) {
        out[n] = static_cast<char16_t>(digits[static_cast<size_t>(n)]);
      }
      out[n] = 0;
      return n;
    }
    case kTemplateListString:
      return Settle(CommandSvc().LoadListString(static_cast<StringList>(param.value),
                                                param.extra & 0xFFFF, out, capacity),
                    out, capacity);
    case kTemplateGenusName:
      return Settle(
          TemplateFieldSvc().GetGenusName(param.value, param.extra, subIndex, out, capacity), out,
          capacity);
    case kTemplateGenusAndLabel:
      if (param.object == nullptr) return 0;
      return Settle(TemplateFieldSvc().FormatGenusAndLabel(param.sketch, param.object, param.extra,
                                                           subIndex, out, capacity),
                    out, capacity);
    case kTemplateLabel:
      if (param.object == nullptr) return 0;
      return Settle(
          TemplateFieldSvc().GetLabelText(param.sketch, param.object, param.extra, out, capacity),
          out, capacity);
    case kTemplateNarrowText: {
      if (param.narrow == nullptr) return 0;
      int32_t n = 0;
      for (; param.narrow[n] != 0 && n < capacity - 1; ++n) {
        // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
        // U+00E9, not U+FFE9.
        out[n] = static_cast<char16_t>(static_cast<unsigned char>(param.narrow[n]));
      }
      out[n] = 0;
      return n;
    }
    case kTemplateWideText: {
      if (param.wide == nullptr) return 0;
      int32_t n = 0;
      for (; param.wide[n] != 0 && n < capacity - 1; ++n) out[n] = param.wide[n];
      out[n] = 0;
      return n;
    }
    default:
      return 0;
  }
}

int32_t FormatTemplate(char16_t* out, const TemplateParam* params, const char16_t* templateText,
                       int32_t count, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  if (templateText == nullptr) return 0;
  // Without parameters the text is still expanded, each placeholder showing as <?>.
  if (params == nullptr || count < 0) count = 0;
  const int32_t limit = capacity - 1;
  const int32_t length = BoundedLength(templateText, std::numeric_limits<int32_t>::max());
  int32_t pos = 0;
  int32_t i = 0;
  while (i < length) {
    Placeholder ph;
    if (!ReadPlaceholder(templateText, length, i, &ph)) {
      // Literal text is cut where the buffer is full, unlike fields, which go in whole or not at
      // all.
      if (pos >= limit) break;
      out[pos++] = templateText[i++];
      continue;
    }
    std::array<char16_t, kTemplateFieldMax + 1> field{};
    int32_t n;
    if (ph.field < count) {
      n = FormatTemplateField(params[ph.field], ph.subIndex, field.data(), field.size());
    } else {
      n = 3;
      // Four characters are copied, the terminator included, but n counts three.
      std::copy_n(u"<?>", 4, field.data());
    }
    i += ph.length;
    // A field goes in only if the rest of the raw template would still fit behind it. For "^A
    // items" and a capacity of 11, rest is 6: a field of 4 characters fits the limit of 10, one of
    // 5 is dropped and leaves " items". Later placeholders count with their raw 2 or 4 characters,
    // not their expanded length.
    const int64_t rest = length - i;
    if (pos + n + rest <= limit) {
      std::copy_n(field.data(), n, out + pos);
      pos += n;
    }
  }
  out[pos] = 0;
  return pos;
}

// Without a buffer or a positive limit nothing is written and the full length is returned. A
// negative `length` means the template is terminated.
int32_t ExpandCaretTemplate(CaretFieldFn field, void* context, const char16_t* templateText,
                            int32_t length, bool cut, int32_t limit, char16_t* out) {
  if (templateText == nullptr) return 0;
  if (length < 0) length = BoundedLength(templateText, std::numeric_limits<int32_t>::max());
  const bool writing = out != nullptr && limit > 0;
  if (writing) out[0] = 0;
  const int32_t usable = limit - 1;
  int64_t total = 0;
  int32_t pos = 0;
  std::u16string chunk;
  int32_t i = 0;
  while (i < length) {
    // The next chunk: one field, or a literal run up to the next field.
    Placeholder ph;
    chunk.clear();
    if (ReadPlaceholder(templateText, length, i, &ph)) {
      i += ph.length;
      // The callback is asked twice when writing: first with capacity 0 and a null buffer for the
      // length, then to fill the chunk. It must accept both forms. A null callback gives empty
      // fields.
      int32_t n = field ? field(ph.field, ph.subIndex, context, 0, nullptr) : 0;
      n = std::clamp(n, 0, kCaretFieldMax);
      if (!writing) {
        total += n;
        continue;
      }
      if (n > 0) {
        chunk.assign(static_cast<size_t>(n) + 1, 0);
        const int32_t got = field(ph.field, ph.subIndex, context, n + 1, chunk.data());
        chunk[static_cast<size_t>(n)] = 0;
        // The second answer may be shorter than the first; the chunk shrinks to what was reported
        // and written, whichever is less.
        chunk.resize(static_cast<size_t>(BoundedLength(chunk.data(), std::clamp(got, 0, n))));
      }
    } else {
      // The character at i is known to start no placeholder, so it is taken unchecked, which also
      // guarantees progress.
      const int32_t start = i++;
      while (i < length && !ReadPlaceholder(templateText, length, i, &ph)) ++i;
      if (!writing) {
        total += i - start;
        continue;
      }
      chunk.assign(templateText + start, templateText + i);
    }
    const int32_t n = static_cast<int32_t>(chunk.size());
    if (pos + n <= usable) {
      std::copy_n(chunk.data(), n, out + pos);
      pos += n;
      continue;
    }
    const std::u16string ellipsis = Ellipsis();
    const int32_t e = static_cast<int32_t>(ellipsis.size());
    if (cut) {
      // The chunk is longer than the room left, so this never reads past its end. The ellipsis
      // then replaces the last characters: with 10 usable places, 5 filled and a chunk of 8, five
      // characters are copied and a one-character ellipsis overwrites the tenth.
      std::copy_n(chunk.data(), usable - pos, out + pos);
      pos = usable;
      if (e <= usable) std::copy_n(ellipsis.data(), e, out + usable - e);
    } else if (pos + e <= usable) {
      std::copy_n(ellipsis.data(), e, out + pos);
      pos += e;
    }
    // Expansion ends at the first chunk that does not fit, even if a later one would.
    break;
  }
  if (!writing)
    return static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
  out[pos] = 0;
  return pos;
}

int32_t AppendWideText(char16_t* out, int32_t capacity, const char16_t* text, int32_t count) {
  if (out == nullptr || capacity <= 0 || text == nullptr) return 0;
  // The existing text must be terminated within the capacity; otherwise nothing is appended and
  // the buffer stays as it was.
  const int32_t end = BoundedLength(out, capacity);
  if (end >= capacity) return 0;
  // A count of 0 or less means up to the terminator. With capacity 8 and "abc" in the buffer, at
  // most 4 characters are added.
  const int32_t wanted = count > 0 ? count : std::numeric_limits<int32_t>::max();
  int32_t n = 0;
  while (n < wanted && text[n] != 0 && end + n < capacity - 1) {
    out[end + n] = text[n];
    ++n;
  }
  out[end + n] = 0;
  return n;
}

}  // namespace vel
