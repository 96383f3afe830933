#pragma once
// Writes sketches of the older single-sketch format for the reader's tests:
// the little-endian form ("VELk", header of 322 bytes, records of 116 bytes
// with their lengths) and the big-endian form (object count, 356 raw header
// bytes, records of 136 raw bytes). Fields are laid out where the reader's
// internal layout has them, turned big-endian field by field and moved to
// their raw places for the older form.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "document/legacy_layout.h"
#include "document/legacy_reader.h"
#include "engine/base/little_endian.h"

namespace vel::testing {

struct LegacyObject {
  uint16_t kind = 3;  // Genus::Point
  uint8_t oldClass = 1;
  uint8_t construction = 0;
  std::vector<uint16_t> parents;
  float x = 0.0f;
  float y = 0.0f;
  float value = 0.0f;
  float secondValue = 0.0f;
  uint8_t display = 0;
  uint8_t traced = 0;
  uint8_t lineStyle = 0;
  uint8_t color = 0;
  uint8_t font = 1;
  uint16_t textSize = 12;
  uint8_t textStyle = 0;
  std::string label;
  uint8_t labelLengthByte = 0;     // non-zero: written in place of the true length
  std::vector<uint8_t> data;       // class data, already in the file's byte order
  std::optional<uint32_t> length;  // little-endian form: in place of the true length
};

class LegacyFileBuilder {
 public:
  explicit LegacyFileBuilder(bool bigEndian) : bigEndian_(bigEndian) {}

  bool bigEndian_;
  uint16_t version = 11;
  uint16_t headerSize = kLegacyHeaderFileSize;
  std::optional<uint32_t> count;  // in place of the number of objects
  int16_t left = 10, top = 20, width = 400, height = 300;
  int16_t frameTop = 0, frameLeft = 0;  // big-endian form: the old frame's offset
  uint8_t frameFlag = 1;                // big-endian form: 0 widens by 32
  uint8_t angleUnit = 1, distanceUnit = 1, coordFlag = 0;
  uint16_t settings[3] = {2, 1, 3};

  // Class data pieces in the file's byte order.
  std::vector<uint8_t> Word(uint16_t v) const {
    return bigEndian_ ? std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)}
                      : std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)};
  }
  std::vector<uint8_t> Float(float f) const {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    std::vector<uint8_t> hi = Word(uint16_t(bits >> 16));
    std::vector<uint8_t> lo = Word(uint16_t(bits));
    if (bigEndian_) return {hi[0], hi[1], lo[0], lo[1]};
    return {lo[0], lo[1], hi[0], hi[1]};
  }
  std::vector<uint8_t> Text(const std::string& text) const {
    std::vector<uint8_t> out = Word(uint16_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
  }
  std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) const {
    std::vector<uint8_t> out;
    for (uint16_t w : words) Append(&out, Word(w));
    return out;
  }
  static void Append(std::vector<uint8_t>* out, const std::vector<uint8_t>& more) {
    out->insert(out->end(), more.begin(), more.end());
  }
  // A measurement's or calculation's data: no text, the codes.
  std::vector<uint8_t> Codes(const std::vector<uint16_t>& codes) const {
    std::vector<uint8_t> out = Text("");
    Append(&out, Word(uint16_t(codes.size())));
    for (uint16_t c : codes) Append(&out, Word(c));
    return out;
  }

  std::vector<uint8_t> Header(uint32_t objects) const {
    uint8_t h[kLegacyHeaderSize] = {};
    le::Put32(h, count.value_or(objects));
    le::Put16(h + legacy_header::kVersion, version);
    le::Put16(h + legacy_header::kHeaderSize, headerSize);
    le::PutI16(h + legacy_header::kWindow, left);
    le::PutI16(h + legacy_header::kWindow + 2, top);
    le::PutI16(h + legacy_header::kWindow + 4, width);
    le::PutI16(h + legacy_header::kWindow + 6, height);
    h[legacy_header::kFrameFlag] = frameFlag;
    for (int i = 0; i < 3; ++i) le::Put16(h + legacy_header::kSettings + 2 * i, settings[i]);
    h[legacy_header::kAngleUnit] = angleUnit;
    h[legacy_header::kDistanceUnit] = distanceUnit;
    h[legacy_header::kCoordFlag] = coordFlag;
    if (!bigEndian_) {
      std::vector<uint8_t> out(4 + sizeof h);
      std::memcpy(out.data(), "VELk", 4);
      std::memcpy(out.data() + 4, h, sizeof h);
      return out;
    }
    SwapBytesByTemplate(h, sizeof h, kLegacyHeaderSwap);
    std::vector<uint8_t> raw(kLegacyHeaderRawSize, 0);
    Gather(h, raw.data(), kLegacyHeaderMap.data(), kLegacyHeaderMap.size());
    raw[20] = uint8_t(frameTop >> 8);
    raw[21] = uint8_t(frameTop);
    raw[22] = uint8_t(frameLeft >> 8);
    raw[23] = uint8_t(frameLeft);
    std::vector<uint8_t> out(4 + raw.size());
    std::memcpy(out.data(), h, 4);
    std::memcpy(out.data() + 4, raw.data(), raw.size());
    return out;
  }

  std::vector<uint8_t> Record(const LegacyObject& o) const {
    uint8_t r[kLegacyRecordSize] = {};
    le::Put16(r + legacy_record::kKind, o.kind);
    const uint32_t length = o.length.value_or(kLegacyRecordSize + 2 * uint32_t(o.parents.size()) +
                                              uint32_t(o.data.size()));
    if (!bigEndian_) le::Put32(r + legacy_record::kLength, length);
    le::PutFloat(r + legacy_record::kPosition, o.x);
    le::PutFloat(r + legacy_record::kPosition + 4, o.y);
    le::Put16(r + legacy_record::kParentCount, uint16_t(o.parents.size()));
    le::PutFloat(r + legacy_record::kValue, o.value);
    r[legacy_record::kFont] = o.font;
    r[legacy_record::kClass] = o.oldClass;
    r[legacy_record::kConstruction] = o.construction;
    r[legacy_record::kDisplay] = o.display;
    r[legacy_record::kTraced] = o.traced;
    r[legacy_record::kLineStyle] = o.lineStyle;
    r[legacy_record::kColor] = o.color;
    le::PutFloat(r + legacy_record::kSecondValue, o.secondValue);
    r[legacy_record::kLabel] = uint8_t(o.label.size());
    std::memcpy(r + legacy_record::kLabel + 1, o.label.data(),
                std::min<size_t>(o.label.size(), 32));
    le::Put16(r + legacy_record::kTextSize, o.textSize);
    r[legacy_record::kTextStyle] = o.textStyle;
    std::vector<uint8_t> out;
    if (bigEndian_) {
      SwapBytesByTemplate(r, sizeof r, kLegacyRecordSwap);
      out.assign(kLegacyRecordRawSize, 0);
      Gather(r, out.data(), kLegacyRecordMap.data(), kLegacyRecordMap.size());
      if (o.labelLengthByte != 0) out[58] = o.labelLengthByte;
    } else {
      if (o.labelLengthByte != 0) r[legacy_record::kLabel] = o.labelLengthByte;
      out.assign(r, r + sizeof r);
    }
    for (uint16_t p : o.parents) Append(&out, Word(p));
    Append(&out, o.data);
    return out;
  }

  // The end-of-list record: old class 0xFF.
  std::vector<uint8_t> EndRecord() const {
    LegacyObject end;
    end.oldClass = kLegacyEndOfList;
    return Record(end);
  }

  std::vector<uint8_t> Build(const std::vector<LegacyObject>& objects,
                             const std::vector<uint8_t>& trailer = {}) const {
    std::vector<uint8_t> out = Header(uint32_t(objects.size()));
    for (const LegacyObject& o : objects) Append(&out, Record(o));
    Append(&out, trailer);
    return out;
  }

  // A chunk after the objects (little-endian form): kind, length, body.
  static std::vector<uint8_t> Chunk(uint16_t kind, const std::vector<uint8_t>& body,
                                    std::optional<uint32_t> length = std::nullopt) {
    std::vector<uint8_t> out(6);
    le::Put16(out.data(), kind);
    le::Put32(out.data() + 2, length.value_or(uint32_t(body.size())));
    Append(&out, body);
    return out;
  }
  // A font table entry: old font number and face name.
  static std::vector<uint8_t> FontEntry(uint16_t number, const std::string& face) {
    std::vector<uint8_t> out(kLegacyFontEntrySize, 0);
    le::Put16(out.data(), number);
    out[2] = uint8_t(face.size());
    std::memcpy(out.data() + 3, face.data(), face.size());
    return out;
  }

 private:
  // The field map run backwards: internal bytes to their raw places.
  static void Gather(const uint8_t* internal, uint8_t* raw, const LegacyField* map, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const LegacyField& f = map[i];
      if (f.target < 0) continue;
      const size_t length = f.length < 0 ? size_t(internal[f.target]) + 1 : size_t(f.length);
      std::memcpy(raw + f.source, internal + f.target, length);
    }
  }
};

}  // namespace vel::testing
