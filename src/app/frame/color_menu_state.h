#pragma once
// The Colour popup's state as the selection summary reports it: the
// selection's common colour (or none) and whether it can be coloured.
#include <cstdint>

namespace vel {

struct ColorMenuReport {
  bool possible = false;
  bool hasColor = false;
  uint32_t color = 0;  // 0x00BBGGRR
};

void NoteColorMenu(const ColorMenuReport& report);
const ColorMenuReport& LastColorMenuReport();
// "其它(&O)…" is checked for a common colour that is none of the 16
// swatches (compared on the low 24 bits).
bool OtherColorChecked(const ColorMenuReport& report);

}  // namespace vel
