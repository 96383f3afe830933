/*
 * Holds the layout tables of the old sketch format and the code that applies them.
 * ReadSwappedByTemplate reads a big-endian structure whole and ScatterFields moves its fields to
 * their internal offsets; the caller then runs SwapBytesByTemplate over the result, as the swap
 * templates are laid out by internal offsets, not by raw ones. The remaining tables are indexed
 * directly by codes from the file, so a code has to be checked against a table's size before it is
 * used.
 */
#include "document/legacy_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/stream.h"

namespace vel {

// The seventh font entry shares its room with fields of the window frame:
// they are mapped one by one below the six ordinary entries.
#define FONT(k)                                                   \
  {58 + 42 * k, 56 + 40 * k, 3}, {61 + 42 * k, 59 + 40 * k, 4}, { \
    65 + 42 * k, 63 + 40 * k, -33                                 \
  }
// Order matters: the closing zero of a full 32-character string falls on the first byte of the
// following field, which the next entry then overwrites. FONT(0), for example, ends at 63 + 33 =
// 96, where FONT(1) starts. Target bytes 0 to 3 stay zero, because the count is read ahead of this
// block and copied in later. The last entry puts four bytes in the scratch area.
const std::array<LegacyField, 33> kLegacyHeaderMap = {{
    {0, 4, 2},     {2, 10, 8},    {11, 19, 2},  {15, 21, 1},   {17, 22, 1},   {24, 23, -33},
    FONT(0),       FONT(1),       FONT(2),      FONT(3),       FONT(4),       FONT(5),
    {310, 296, 3}, {314, 299, 4}, {18, 303, 2}, {318, 309, 3}, {328, 312, 6}, {334, 318, 1},
    {335, 319, 1}, {321, 320, 2}, {20, -1, 4},
}};
#undef FONT

// The order counts here too: a full label ends its text at 73 and puts its zero on 74, the length
// byte of the next string, which is mapped after it. That string in turn can put its zero on 113,
// which the entry behind it fills.
const std::array<LegacyField, 15> kLegacyRecordMap = {{
    {0, 8, 8},
    {8, 16, 2},
    {10, 18, 4},
    {14, 0, 2},
    {16, 23, 1},
    {18, 24, 4},
    {39, 29, 2},
    {43, 28, 1},
    {46, 31, 5},
    {52, 36, 4},
    {56, 40, 1},
    {58, 41, -33},
    {92, 74, -39},
    {132, 113, 2},
    {134, 115, 1},
}};

// clang-format off
const uint8_t kLegacyHeaderSwap[] = {
    1, 4, 3, 2, 2, 4, 41, 1,
    1, 4, 36, 1, 1, 4, 36, 1, 1, 4, 36, 1, 1, 4, 36, 1, 1, 4, 36, 1, 1, 4, 36, 1,
    1, 4, 0};
// The pairs have to add up to the internal offsets. The pair 72, 1 steps over bytes 41 to 112,
// which hold the two strings, so that the pair after it lands on the text size at 113.
const uint8_t kLegacyRecordSwap[] = {
    1, 2, 1, 4, 1, 2, 2, 4, 1, 2, 1, 4, 3, 2, 8, 1, 1, 4, 1, 1, 72, 1, 1, 2, 1, 1, 0};
// clang-format on

const std::array<int8_t, 16> kLegacyClassRows = {0,  1,  2,  3,  17, 4, 20, 10,
                                                 20, 20, 12, 13, 8,  9, 6,  6};

// Indexed by the record's kind, whose upper bound is this table's size.
const std::array<uint8_t, 41> kLegacyGenusRows = {
    90, 90, 90, 4,  90, 90, 90, 11, 12, 13, 14, 15, 16, 17, 18, 19, 90, 90, 68, 20, 90,
    90, 90, 90, 22, 23, 24, 26, 27, 18, 29, 90, 31, 32, 33, 34, 35, 36, 90, 37, 38};

// Indexed by the record's construction code. Rows from 123 on make the reader drop an object that
// has parents.
const std::array<LegacyConstruction, 68> kLegacyConstructions = {{
    {0, 0},   {1, 0},   {2, 1},   {41, 0},  {9, 0},  {37, 0}, {5, 1},  {6, 1},   {3, 0},  {15, 0},
    {15, 0},  {11, 0},  {12, 0},  {21, 0},  {33, 0}, {13, 0}, {14, 0}, {123, 0}, {8, 0},  {4, 0},
    {7, 0},   {10, 0},  {43, 0},  {123, 0}, {20, 0}, {34, 0}, {39, 0}, {105, 0}, {70, 1}, {38, 0},
    {123, 0}, {123, 0}, {93, 0},  {15, 0},  {91, 0}, {94, 0}, {95, 0}, {35, 0},  {40, 0}, {27, 0},
    {26, 0},  {31, 0},  {30, 3},  {29, 0},  {23, 0}, {22, 0}, {24, 2}, {25, 0},  {24, 0}, {123, 0},
    {69, 0},  {69, 0},  {66, 0},  {66, 0},  {60, 0}, {69, 0}, {69, 0}, {71, 7},  {71, 8}, {80, 6},
    {84, 6},  {124, 0}, {124, 0}, {42, 5},  {15, 0}, {15, 0}, {77, 0}, {81, 0},
}};

// Indexed by the display byte: codes 1 and 3 hide the object.
const std::array<uint8_t, 4> kLegacyHidden = {0, 1, 0, 1};
// The reader falls back to the first entry for a line code of 3 or more.
const std::array<LegacyLineStyle, 3> kLegacyLineStyles = {{{1, 2}, {2, 2}, {1, 1}}};

namespace {

// 0xRRGGBB, as the old palette lists them.
constexpr std::array<uint32_t, 29> kLegacyColors = {
    0x000000, 0x404040, 0x808080, 0xC0C0C0, 0x0000C0, 0x0000FF, 0x6060FF, 0xA0A0FF,
    0xC000C0, 0xFF00FF, 0xFF60FF, 0xFFA0FF, 0xC00000, 0xFF0000, 0xFF6060, 0xFFA0A0,
    0xC0C000, 0xFFFF00, 0xFFFF60, 0xFFFFA0, 0x00C000, 0x00FF00, 0x60FF60, 0xA0FFA0,
    0x00C0C0, 0x00FFFF, 0x60FFFF, 0xA0FFFF, 0xFFFFFF};

}  // namespace

// Out of range also covers negative indexes, which are tested before the cast to an unsigned type.
uint32_t LegacyColor(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= kLegacyColors.size()) return 0;
  // The table reads red-green-blue; sketch colours keep red in the low byte.
  const uint32_t rgb = kLegacyColors[static_cast<size_t>(index)];
  // Swaps the outer two bytes and leaves green in place: 0xFF6060 becomes 0x6060FF.
  return (rgb >> 16 & 0xFFu) | (rgb & 0xFF00u) | (rgb & 0xFFu) << 16;
}

void SwapBytesByTemplate(uint8_t* data, size_t size, const uint8_t* swapTemplate) {
  size_t at = 0;
  // Each pair is a count and a width. The pair 2, 4 at offset 8 reverses bytes 8 to 11 and then 12
  // to 15.
  for (const uint8_t* t = swapTemplate; t[0] != 0; t += 2) {
    const size_t count = t[0];
    const size_t width = t[1];
    // Moves on without touching data, so no bound is needed here; the next wider field is checked
    // against size.
    if (width <= 1) {
      at += count;
      continue;
    }
    for (size_t i = 0; i < count; ++i, at += width) {
      // A field that would cross the end is left whole and ends the walk, since all later fields
      // lie further on.
      if (at + width > size) return;
      std::reverse(data + at, data + at + width);
    }
  }
}

// Works through the map in order and tests each entry on its own, so one that does not fit is
// skipped and the others still arrive.
void ScatterFields(const uint8_t* raw, size_t rawSize, uint8_t* target, size_t targetSize,
                   const LegacyField* map, size_t count, LegacyScratch* scratch) {
  for (size_t i = 0; i < count; ++i) {
    const LegacyField& f = map[i];
    if (f.source < 0) continue;
    const auto source = static_cast<size_t>(f.source);
    if (f.length < 0) {
      // A string: the length byte is trusted no further than the room on
      // either side, so a damaged one cannot shift what follows.
      const auto room = static_cast<size_t>(-f.length - 1);
      if (f.target < 0 || source >= rawSize) continue;
      const auto at = static_cast<size_t>(f.target);
      // Needs room for the length byte, the longest text and the closing zero: 34 bytes for a
      // length of -33.
      if (at + room + 2 > targetSize) continue;
      size_t n = std::min<size_t>(raw[source], room);
      // Also cuts the string to the raw bytes that follow its length byte.
      n = std::min(n, rawSize - source - 1);
      target[at] = static_cast<uint8_t>(n);
      std::memcpy(target + at + 1, raw + source + 1, n);
      target[at + 1 + n] = 0;
      continue;
    }
    const auto n = static_cast<size_t>(f.length);
    if (source + n > rawSize) continue;
    if (f.target < 0) {
      // Without a scratch area, or with a full one, the bytes are dropped and the map goes on.
      if (scratch == nullptr || scratch->used + n > scratch->bytes.size()) continue;
      std::memcpy(scratch->bytes.data() + scratch->used, raw + source, n);
      scratch->used += n;
      continue;
    }
    const auto at = static_cast<size_t>(f.target);
    if (at + n > targetSize) continue;
    std::memcpy(target + at, raw + source, n);
  }
}

// Despite the name no bytes are swapped here; the caller applies the template afterwards. If the
// read fails, target is left as it was.
Status ReadSwappedByTemplate(StreamHandle stream, uint32_t rawSize, uint8_t* target,
                             uint32_t targetSize, const LegacyField* map, size_t count,
                             LegacyScratch* scratch) {
  std::vector<uint8_t> raw(rawSize);
  const Status status = StreamRead(stream, rawSize, raw.data());
  if (IsFailure(status)) return status;
  // Internal bytes that no map entry reaches have to read as zero, such as the record's length,
  // which the big-endian form lacks.
  std::memset(target, 0, targetSize);
  ScatterFields(raw.data(), rawSize, target, targetSize, map, count, scratch);
  return kStatusOk;
}

}  // namespace vel
