#pragma once
// The fixed layouts of the older single-sketch format (versions 10 to 12):
// a header and one record per object, stored big-endian by the older
// platform and little-endian (after the magic "VELk") by the newer one.
// Big-endian structures are read raw, scattered into the internal layout
// by a field map and then swapped by a byte-order template; the code
// tables turn the old codes into today's rows.
#include <array>
#include <cstddef>
#include <cstdint>

#include "document/stream_record.h"

namespace vel {

inline constexpr uint32_t kLegacyHeaderSize = 322;      // internal layout
inline constexpr uint32_t kLegacyHeaderRawSize = 356;   // big-endian, after the count
inline constexpr uint16_t kLegacyHeaderFileSize = 326;  // little-endian: magic + header
inline constexpr uint32_t kLegacyRecordSize = 116;      // internal layout
inline constexpr uint32_t kLegacyRecordRawSize = 136;   // big-endian
inline constexpr uint32_t kLegacyMaxObjects = 0x4000;
inline constexpr uint16_t kLegacyFirstVersion = 10;
inline constexpr uint16_t kLegacyLastVersion = 12;
inline constexpr int32_t kLegacyFontEntries = 7;
inline constexpr uint16_t kLegacyFontChunk = 2001;
inline constexpr uint32_t kLegacyFontEntrySize = 34;

// Internal header offsets.
namespace legacy_header {
inline constexpr size_t kCount = 0;
inline constexpr size_t kVersion = 4;
inline constexpr size_t kHeaderSize = 8;  // little-endian form only
inline constexpr size_t kWindow = 10;     // left, top, width, height
inline constexpr size_t kFonts = 56;      // 40 bytes per entry
inline constexpr size_t kFontStride = 40;
inline constexpr size_t kFrameFlag = 304;
inline constexpr size_t kSettings = 312;  // three u16
inline constexpr size_t kAngleUnit = 318;
inline constexpr size_t kDistanceUnit = 319;
inline constexpr size_t kCoordFlag = 320;
}  // namespace legacy_header

// Internal record offsets.
namespace legacy_record {
inline constexpr size_t kKind = 0;
inline constexpr size_t kLength = 2;  // little-endian form only
inline constexpr size_t kPosition = 8;
inline constexpr size_t kParentCount = 16;
inline constexpr size_t kValue = 18;
inline constexpr size_t kFont = 23;
inline constexpr size_t kClass = 28;
inline constexpr size_t kFlags = 29;
inline constexpr size_t kConstruction = 30;
inline constexpr size_t kTextKind = 31;
inline constexpr size_t kDisplay = 32;
inline constexpr size_t kTraced = 33;
inline constexpr size_t kLineStyle = 34;
inline constexpr size_t kColor = 35;
inline constexpr size_t kSecondValue = 36;
inline constexpr size_t kTextLengthKind = 40;
inline constexpr size_t kLabel = 41;  // length byte, up to 32 characters, zero
inline constexpr size_t kSecondText = 74;
inline constexpr size_t kTextSize = 113;
inline constexpr size_t kTextStyle = 115;
}  // namespace legacy_record
inline constexpr uint8_t kLegacyEndOfList = 0xFF;

// Bits the reader sets in a record's flags byte for the class data it read.
namespace legacy_flags {
inline constexpr uint8_t kTextRead = 0x10;        // a text or block
inline constexpr uint8_t kCodeRead = 0x20;        // calculation code or an index list
inline constexpr uint8_t kNumbersRead = 0x40;     // a point's or circle's two numbers
inline constexpr uint8_t kLabelPlaceRead = 0x80;  // the label's place came with the data
}  // namespace legacy_flags

// One entry of a field map: raw bytes at source go to target. A negative
// length -n-1 copies a length-byte string of at most n characters and ends
// it with a zero; target -1 sends the bytes to the scratch area.
struct LegacyField {
  int16_t source;
  int16_t target;
  int16_t length;
};

// Scratch bytes a field map sends aside, in map order.
struct LegacyScratch {
  std::array<uint8_t, 16> bytes{};
  size_t used = 0;
};

extern const std::array<LegacyField, 33> kLegacyHeaderMap;
extern const std::array<LegacyField, 15> kLegacyRecordMap;
extern const uint8_t kLegacyHeaderSwap[];
extern const uint8_t kLegacyRecordSwap[];

// Reverses the bytes of fields by a template of (count, size) pairs ended
// by a count of 0; size 1 skips count bytes. Nothing past size is touched.
void SwapBytesByTemplate(uint8_t* data, size_t size, const uint8_t* swapTemplate);

// Scatters raw bytes into target by the map. Fields that would pass either
// end are left out; strings longer than their room are cut to it.
void ScatterFields(const uint8_t* raw, size_t rawSize, uint8_t* target, size_t targetSize,
                   const LegacyField* map, size_t count, LegacyScratch* scratch);

// Reads rawSize bytes and scatters them into a zeroed target.
Status ReadSwappedByTemplate(StreamHandle stream, uint32_t rawSize, uint8_t* target,
                             uint32_t targetSize, const LegacyField* map, size_t count,
                             LegacyScratch* scratch);

// Code tables; -1 where an old code has no row.
extern const std::array<int8_t, 16> kLegacyClassRows;
extern const std::array<uint8_t, 41> kLegacyGenusRows;  // 90: no genus
struct LegacyConstruction {
  uint8_t row;
  uint8_t paramKind;
};
extern const std::array<LegacyConstruction, 68> kLegacyConstructions;
extern const std::array<uint8_t, 4> kLegacyHidden;
struct LegacyLineStyle {
  uint8_t width;
  uint8_t style;
};
extern const std::array<LegacyLineStyle, 3> kLegacyLineStyles;
inline constexpr uint8_t kLegacyNoGenus = 90;
inline constexpr int32_t kLegacyFirstUnknownRow = 123;

// The sketch colour (0x00BBGGRR) of an old colour index; black past the table.
uint32_t LegacyColor(int32_t index);

}  // namespace vel
