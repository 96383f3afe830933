// Fixed maps from document file codes to table rows, the exact
// inverses of the `fileCode` columns of the constraint and genus tables.
#include "engine/sketch/file_code_maps.h"

#include <array>
#include <cstddef>

#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"

namespace vel {
namespace {

// Constraint file code -> row; 124 = no row (codes 103-107).
constexpr std::array<int16_t, 128> kRowFromFileCode = {{
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   // 0
    10,  11,  12,  13,  14,  15,  20,  21,  22,  23,  // 10
    24,  25,  26,  27,  29,  30,  31,  33,  34,  35,  // 20
    37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  // 30
    47,  48,  50,  51,  52,  53,  54,  55,  56,  57,  // 40
    58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  // 50
    68,  69,  70,  71,  72,  73,  74,  77,  81,  80,  // 60
    84,  85,  86,  87,  88,  89,  16,  18,  90,  91,  // 70
    92,  93,  94,  95,  96,  98,  102, 103, 19,  17,  // 80
    104, 105, 106, 107, 109, 110, 113, 108, 112, 97,  // 90
    99,  114, 115, 124, 124, 124, 124, 124, 100, 78,  // 100
    79,  82,  83,  116, 117, 118, 119, 28,  32,  36,  // 110
    49,  120, 101, 111, 75,  76,  121, 122,           // 120
}};

// Genus file code -> genus; 91 = no genus (codes 20-22, 24-26, 29-32).
constexpr std::array<int8_t, 100> kGenusFromFileCode = {{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   // 0
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19,  // 10
    91, 91, 91, 20, 91, 91, 91, 21, 22, 91,  // 20
    91, 91, 91, 28, 29, 30, 31, 32, 33, 34,  // 30
    35, 36, 37, 38, 39, 40, 41, 42, 43, 44,  // 40
    45, 46, 47, 48, 49, 50, 53, 54, 55, 56,  // 50
    77, 78, 79, 80, 51, 52, 23, 24, 26, 27,  // 60
    57, 25, 81, 82, 83, 58, 59, 61, 62, 64,  // 70
    65, 66, 67, 68, 69, 84, 85, 86, 87, 70,  // 80
    71, 72, 88, 89, 73, 74, 75, 60, 63, 76,  // 90
}};

}  // namespace

// File codes and rows drift apart after 15: code 16 gives row 20, while code 76 gives row 16. A
// code must therefore pass through this map before it is used as a row.
int32_t RowFromFileCode(int32_t code) {
  // The range test comes before the cast, since a negative code would turn into a huge index.
  // Codes 103 to 107 pass it and get their 124 from the array.
  if (code < 0 || code >= static_cast<int32_t>(kRowFromFileCode.size()))
    return ToIndex(ConstraintRow::Invalid);
  return kRowFromFileCode[static_cast<std::size_t>(code)];
}

// Unknown codes take two ways to the same kind of answer: 20 lies inside the array and reads 91
// there, while 100 or -1 is stopped by the range test.
int32_t GenusFromFileCode(int32_t code) {
  if (code < 0 || code >= static_cast<int32_t>(kGenusFromFileCode.size())) return kGenusInvalid;
  return kGenusFromFileCode[static_cast<std::size_t>(code)];
}

// Class codes are the class numbers themselves, so a range test replaces the array.
int32_t ClassFromFileCode(int32_t code) {
  if (code < 0 || code >= kClassCount) return kClassInvalid;
  return code;
}

// Reads the table column, so a changed `fileCode` needs the matching change in kRowFromFileCode.
// The -1 for a missing row maps back to Invalid through RowFromFileCode.
int32_t FileCodeFromRow(int32_t row) {
  const ConstraintDesc* desc = GetConstraint(row);
  return desc != nullptr ? desc->fileCode : -1;
}

// Unions have file codes too: genus 77 gives 60, and GenusFromFileCode(60) gives 77 again.
int32_t FileCodeFromGenus(int32_t genus) {
  const GenusDesc* desc = GetGenus(genus);
  return desc != nullptr ? desc->fileCode : -1;
}

}  // namespace vel
