/*
 * Turns single values into the pieces of text that the construction grammar and the page's
 * parameters are built from. The appending writers add to the caller's string and keep what it
 * already holds, and no state survives a call. Constant tables supply the fixed spellings; the
 * operator and function tables are indexed by part of the token, so the order of their entries is
 * part of the mapping.
 */
#include "web_export/grammar_text.h"

#include <array>
#include <charconv>

#include "engine/strings/utf8.h"

namespace vel {
namespace {

struct NamedColor {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  const char* name;
};

constexpr std::array<NamedColor, 8> kNamedColors = {{
    {0, 0, 0, "black"},
    {255, 0, 0, "red"},
    {255, 255, 0, "yellow"},
    {0, 0, 255, "blue"},
    {255, 255, 255, "white"},
    {255, 0, 255, "magenta"},
    {0, 255, 255, "cyan"},
    {0, 255, 0, "green"},
}};

constexpr std::array<const char*, 6> kOperators = {"+", "-", "*", "/", "^", "!"};
constexpr std::array<const char*, 13> kFunctions = {"@sin_", "@cos_", "@tan_", "@asin", "@acos",
                                                    "@atan", "@abs_", "@sqrt", "@ln__", "@log_",
                                                    "@sgn_", "@rond", "@trnc"};

}  // namespace

void AppendGrammarNumber(double value, std::string* out) {
  char buffer[64];
  // General form with six significant digits is what "%g" writes; to_chars
  // never looks at the locale.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  out->append(buffer, result.ptr);
}

void AppendGrammarInteger(int64_t value, std::string* out) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out->append(buffer, result.ptr);
}

// The top four bits pick the table and the low twelve the entry: 0x1002 gives "*", 0x2001 gives
// "@cos_", and an index past the table's end gives null.
const char* WrittenOperator(uint16_t token) {
  const uint16_t index = token & 0x0FFF;
  switch (token & 0xF000) {
    case 0x1000:
      return index < kOperators.size() ? kOperators[index] : nullptr;
    case 0x2000:
      return index < kFunctions.size() ? kFunctions[index] : nullptr;
    default:
      return nullptr;
  }
}

std::string ColorWord(uint32_t color) {
  const auto red = static_cast<uint8_t>(color & 0xff);
  const auto green = static_cast<uint8_t>((color >> 8) & 0xff);
  const auto blue = static_cast<uint8_t>((color >> 16) & 0xff);
  // Only an exact match gets a name: 0x0000FF is "red", while 0xC08040 becomes
  // "color(64,128,192)".
  for (const NamedColor& named : kNamedColors) {
    if (named.red == red && named.green == green && named.blue == blue) return named.name;
  }
  std::string out = "color(";
  AppendGrammarInteger(red, &out);
  out += ',';
  AppendGrammarInteger(green, &out);
  out += ',';
  AppendGrammarInteger(blue, &out);
  out += ')';
  return out;
}

void AppendEscapedText(std::u16string_view text, std::string* out) {
  std::string utf8;
  AppendUtf8(text, &utf8);
  // Going byte by byte is enough, since the bytes of a multi-byte UTF-8 character are 0x80 or
  // above and match none of the cases.
  for (char c : utf8) {
    switch (c) {
      case '\'':
        *out += "''";
        break;
      case '"':
        *out += "''''";
        break;
      case ';':
        *out += ':';
        break;
      case '&':
        *out += "&amp;";
        break;
      default:
        *out += c;
        break;
    }
  }
}

}  // namespace vel
