#pragma once
// The small writers of the applet's construction grammar: numbers in the C
// locale, the written forms of expression operators and functions, colour
// words and quoted texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// A number as "%g" writes it, always with "." as the separator.
void AppendGrammarNumber(double value, std::string* out);
// An integer as "%d" writes it.
void AppendGrammarInteger(int64_t value, std::string* out);

// The written form of an operator or function token ("+", "@sin_"), or
// null for a token that has none.
const char* WrittenOperator(uint16_t token);

// The colour (COLORREF order: red in the low byte) by its name when it is
// one of the eight named colours, else "color(R,G,B)".
std::string ColorWord(uint32_t color);

// Text for the inside of apostrophes: UTF-8, an apostrophe doubled, a
// double quote as four apostrophes, a semicolon as a colon, and "&" as
// "&amp;" so that the page's attribute reads back as the text.
void AppendEscapedText(std::u16string_view text, std::string* out);

}  // namespace vel
