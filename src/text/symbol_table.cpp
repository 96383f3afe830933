/*
 * Translates between symbol codes and Unicode characters through one table built at compile time
 * from a short list of pairs. Code to character is a direct index; character to code is a linear
 * search over part of the same table.
 */
#include "text/symbol_table.h"

#include <array>
#include <cstddef>
#include <utility>

namespace vel {
namespace {

constexpr std::pair<int32_t, char16_t> kMapped[] = {
    {32, 0x00A0},  {34, 0x2200},  {36, 0x2203},  {40, u'('},    {41, u')'},    {63, u'?'},
    {64, 0x2245},  {68, 0x0394},  {87, 0x03A9},  {91, u'['},    {92, 0x2234},  {93, u']'},
    {94, 0x22A5},  {97, 0x03B1},  {98, 0x03B2},  {99, 0x03C7},  {100, 0x03B4}, {101, 0x03B5},
    {103, 0x03B3}, {106, 0x03C6}, {108, 0x03BB}, {109, 0x03BC}, {110, 0x03BD}, {112, 0x03C0},
    {113, 0x03B8}, {115, 0x03C3}, {119, 0x03C9}, {123, u'{'},   {125, u'}'},   {126, 0x223C},
    {163, 0x2264}, {165, 0x221E}, {174, 0x2192}, {176, 0x00B0}, {177, 0x00B1}, {179, 0x2265},
    {180, 0x2202}, {183, 0x2022}, {184, 0x00F7}, {185, 0x2260}, {186, 0x2261}, {187, 0x2248},
    {194, 0x221D}, {198, 0x2205}, {199, 0x2229}, {200, 0x222A}, {206, 0x2208}, {208, 0x2220},
    {213, 0x220F}, {215, 0x2219}, {222, 0x21D2}, {229, 0x2211}, {242, 0x222B}, {258, 0x25B3},
    {259, 0x2013},
};

constexpr std::array<char16_t, kSymbolCodeCount> BuildTable() {
  std::array<char16_t, kSymbolCodeCount> table{};
  // Filled first, so that codes without a pair answer "none" instead of a zero character.
  for (char16_t& c : table) c = kNoSymbolChar;
  for (const auto& [code, ch] : kMapped) table[static_cast<size_t>(code)] = ch;
  return table;
}

constexpr std::array<char16_t, kSymbolCodeCount> kTable = BuildTable();

}  // namespace

char16_t SymbolCodeToUnicode(int32_t code) {
  if (code < 0 || code >= kSymbolCodeCount) return kNoSymbolChar;
  return kTable[static_cast<size_t>(code)];
}

int32_t SymbolCodeForUnicode(char16_t ch) {
  // The "none" mark has to be refused before the search, or it would match the first code without
  // a pair, 1.
  if (ch == kNoSymbolChar || ch == 0) return 0;
  if (ch == 0x2013) return 45;
  // Stops before the program's own codes: 0x03B1 gives 97, but 0x25B3, held only at 258, gives 0.
  for (int32_t code = 1; code < 256; ++code) {
    if (kTable[static_cast<size_t>(code)] == ch) return code;
  }
  return 0;
}

}  // namespace vel
