// The table is built on first use from StringList::ShortText (style string 72 + 2k,
// face 73 + 2k) and kept for the process.
#include "engine/strings/font_styles.h"

#include <cmath>
#include <limits>

#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/text_startup_services.h"

namespace vel {
namespace {

constexpr int32_t kFirstStyleString = 72;
constexpr int32_t kStringCapacity = 256;

bool g_tableBuilt = false;
TextStyle g_styles[kFontStyleCount];
bool g_defaultFontKnown = false;
int16_t g_defaultFont = 0;
int16_t g_defaultSize = 0;

// Font fields are 1-based, so table index 0 gives 1. A negative index, or one whose successor
// would not fit in int16_t, falls back to 1.
int16_t FontFieldOf(const char16_t* faces) {
  int32_t index = TextStartupSvc().FontTableIndex(faces);
  if (index < 0 || index >= std::numeric_limits<int16_t>::max()) return 1;
  return static_cast<int16_t>(index + 1);
}

// Terminates out whatever count the loader returns: a negative one gives an empty string, and one
// above 255 is clipped so the last write stays inside the array.
void LoadString(int32_t item, char16_t (&out)[kStringCapacity]) {
  out[0] = 0;
  int32_t n = CommandSvc().LoadListString(StringList::ShortText, item, out, kStringCapacity);
  if (n < 0) n = 0;
  if (n > kStringCapacity - 1) n = kStringCapacity - 1;
  out[n] = 0;
}

void LoadFontStyleTable() {
  for (int32_t k = 0; k < kFontStyleCount; ++k) {
    char16_t style[kStringCapacity];
    char16_t face[kStringCapacity];
    LoadString(kFirstStyleString + 2 * k, style);
    LoadString(kFirstStyleString + 2 * k + 1, face);
    TextStyle entry = DefaultTextStyle();
    entry.font = FontFieldOf(face);
    // Parsed over an entry that already holds the defaults, so whatever the style string leaves
    // out keeps its default value.
    ParseFontStyle(style, &entry);
    g_styles[k] = entry;
  }
  g_tableBuilt = true;
}

}  // namespace

TextStyle DefaultTextStyle() {
  TextStyle style;
  style.font = 1;
  style.size = 9;
  style.weight = 1;
  style.slant = 1;
  style.underline = 1;
  style.decoration = 1;
  style.width = 1;
  style.red = 1;
  style.green = 1;
  style.blue = 1;
  style.sizeSteps = 0;
  return style;
}

// Letters must come before the number: "BI12" sets weight 2, slant 2 and size 12, while "12B" sets
// only the size. Letters switch attributes on and never off.
void ParseFontStyle(const char16_t* text, TextStyle* style) {
  if (text == nullptr || style == nullptr) return;
  const char16_t* p = text;
  for (;; ++p) {
    if (*p == u'B' || *p == u'b') {
      style->weight = 2;
    } else if (*p == u'I' || *p == u'i') {
      style->slant = 2;
    } else {
      break;
    }
  }
  // A decimal number as the C library reads one: blanks, a sign, digits.
  while (*p == u' ' || *p == u'\t') ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  int32_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    // Clamping after each digit keeps the next step within int32_t, at most 32767 * 10 + 9.
    if (value > std::numeric_limits<int16_t>::max()) value = std::numeric_limits<int16_t>::max();
  }
  if (negative) value = -value;
  // Sizes of 6 or less leave the old size in place; that covers negative numbers and the 0 that
  // results when there are no digits.
  if (value > 6) style->size = static_cast<int16_t>(value);
}

void GetFontStyle(TextStyle* out, int32_t n) {
  if (out == nullptr) return;
  if (n < 0 || n >= kFontStyleCount) {
    *out = DefaultTextStyle();
    return;
  }
  if (!g_tableBuilt) LoadFontStyleTable();
  *out = g_styles[n];
}

void GetDefaultFontAndSize(int16_t* font, int16_t* size) {
  if (!g_defaultFontKnown) {
    g_defaultFont = FontFieldOf(u"Arial");
    // Rounds up to 13.
    g_defaultSize = static_cast<int16_t>(std::ceil(12.5));
    g_defaultFontKnown = true;
  }
  if (font) *font = g_defaultFont;
  if (size) *size = g_defaultSize;
}

// Clearing the flags is enough, because the getters refill the stored values before reading them
// again.
void ResetFontStyleTableForTesting() {
  g_tableBuilt = false;
  g_defaultFontKnown = false;
}

}  // namespace vel
