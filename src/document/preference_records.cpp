/*
 * Translates preferences to and from the bodies of tagged records. The writers put out their
 * settings in a fixed order and stop at the first failed write. The readers take one whole record
 * from the stream, then switch on its tag; a number, flag or colour whose body has the wrong size
 * leaves its setting as it was and still returns kStatusOk. Errors therefore come from the stream
 * or from a tag outside the reader's range. Custom colours live outside the preference structures,
 * in a block that starts with its count.
 */
#include "document/preference_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "document/document_environment.h"
#include "document/file_io.h"
#include "document/file_string.h"
#include "document/tagged_record.h"
#include "engine/base/little_endian.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

// Document preference tags.
enum : uint32_t {
  // These numbers are part of the file format. After a renumbering, the records in existing files
  // would no longer reach their settings.
  kTagAutoLabelMeasured = 10002,
  kTagAutoLabelPoints = 10003,
  kTagShowTextToolbar = 10004,
  kTagItalicLabels = 10005,
  kTagFunctionsYEquals = 10006,
  kTagParameterEditBox = 10007,
  kTagTextStyleBecomesDefault = 10008,
  kTagColor = 10020,
  kTagFadeTime = 10021,
  kTagColorBecomesDefault = 10022,
  kTagRandomInteriorColors = 10023,
  kTagPrecision = 10040,
  kTagDistanceUnit = 10041,
  kTagAngleUnit = 10042,
  kTagDefaultTextStyle = 10044,
};

// Application setting tags.
enum : uint32_t {
  // Numbers without a case in ReadAppSettingRecord, such as 20005, are read and ignored there.
  kTagAdaptiveFrameTiming = 20002,
  kTagMotionSpeed = 20003,
  kTagScreenResolution = 20004,
  kTagLocusSamples = 20006,
  kTagPlotSamples = 20007,
  kTagMaxLocusSamples = 20008,
  kTagStartCount = 20009,
  kTagReservedText1 = 20010,
  kTagReservedText2 = 20011,
  kTagCustomColors = 20012,
  kTagExportArrows = 20014,
  kTagClipboardBitmapScale = 20016,
  kTagMaxIterationSamples = 20018,
  kTagLegacyCodePage = 20021,
  kTagLegacyCodePageOnSave = 20022,
  kTagPictureColor = 20023,
  kTagLegacyInteriorOpacity = 20024,
  kTagDoubleClickDeselects = 20025,
  kTagSelectability = 20026,
  kTagGraphicsAcceleration = 20027,
  kTagClipboardBitmapOnly = 20028,
  kTagShowNewPolygonBoundary = 20029,
  kTagInfoObjectKind = 20030,
  kTagButtonFlags = 20032,
  kTagPolygonOpacity = 20033,
  kTagMarkerInk = 20034,
  kTagMarkerWidth = 20035,
  kTagToolFolder = 20036,
};

// The file stores motion speeds in units of 1.98.
constexpr double kMotionSpeedToFile = 0.50505050505050505;
// The inverse of kMotionSpeedToFile, 1 / 1.98, so the two must change together. A speed of 1.98 is
// stored as about 1.0 and comes back as about 1.98.
constexpr double kMotionSpeedFromFile = 1.98;
// Spreads an opacity from 0 to 1 over a 16-bit field. The writers cut off the fraction: 0.5 gives
// 32767.5, is stored as 32767 and reads back slightly below 0.5.
constexpr double kOpacityScale = 65535.0;
constexpr uint32_t kStyleHeaderSize = 26;  // index, reserved, ten attributes, font word
// The shortest body ReadTextStyle accepts. It leaves at least two bytes for the name after the
// 26-byte header.
constexpr uint32_t kMinStyleRecord = 28;
constexpr int32_t kStoredStyleAttributes = 10;

// Saturates instead of wrapping: -5 becomes 0 and 70000 becomes 65535, where a plain cast would
// give 65531 and 4464.
uint16_t ToU16(int64_t v) {
  return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
}

// Keeps large stored counts from turning negative: 0xFFFFFFFF becomes 2147483647, not -1.
int32_t ToI32(uint32_t v) {
  return static_cast<int32_t>(std::min<uint32_t>(v, std::numeric_limits<int32_t>::max()));
}

// The value arrives as 64 bits so that signed and unsigned 32-bit settings both reach the clamp in
// ToU16 unchanged.
Status WriteU16(StreamHandle h, uint32_t tag, int64_t value) {
  uint8_t b[2];
  le::Put16(b, ToU16(value));
  return WriteTaggedRecord(h, tag, sizeof b, b);
}

Status WriteU32(StreamHandle h, uint32_t tag, uint32_t value) {
  uint8_t b[4];
  le::Put32(b, value);
  return WriteTaggedRecord(h, tag, sizeof b, b);
}

// Stores 1 for a nonzero value, in the two bytes that SetBool insists on.
Status WriteBool(StreamHandle h, uint32_t tag, int32_t value) {
  return WriteU16(h, tag, value != 0 ? 1 : 0);
}

// The body holds the slot in bytes 0-1 and the colour in bytes 2-5, with its top byte cleared. The
// kTagColor case of ReadPreferenceRecord depends on these offsets.
Status WriteColor(StreamHandle h, uint32_t slot, uint32_t color) {
  uint8_t b[6];
  le::Put16(b, static_cast<uint16_t>(slot));
  le::Put32(b + 2, color & 0xFFFFFFu);
  return WriteTaggedRecord(h, kTagColor, sizeof b, b);
}

// A style's record: header, the face name with its NUL, zero bytes to
// 28 + ((n + 4) rounded up to even). Skipped (0) when the name is too long.
Status WriteTextStyle(StreamHandle h, uint32_t index, const TextStyle& style) {
  std::string name;
  uint16_t entryWord = 0;
  uint32_t n = 0;
  // A font number of 0 or less is looked up as font 1. If no face name is found, n stays 0 and the
  // record is still written, with zeros where the name would be.
  if (DocumentEnv().FontFaceName(style.font <= 0 ? 1 : style.font, &name, &entryWord)) {
    // Cuts the name at its first NUL, so that n counts exactly the bytes copied from c_str()
    // below, terminator included.
    name = name.substr(0, name.find('\0'));
    // Returns success so that one overlong name does not end the whole save; this style simply has
    // no record in the file.
    if (name.size() >= kMaxStyleNamePart) return kStatusOk;
    n = static_cast<uint32_t>(name.size()) + 1;
  } else {
    entryWord = 0;
  }
  // For "Arial" n is 6, so the name part is 11 rounded down to 10 and the record has 38 bytes. The
  // name starts at byte 26, which leaves 12 bytes: 6 for the name with its NUL and 6 zeros.
  const uint32_t namePart = (n + 4 + 1) & ~1u;
  // Tested again because the padding can bring a name that passed the first test up to the limit.
  if (namePart >= kMaxStyleNamePart) return kStatusOk;
  std::vector<uint8_t> b(kMinStyleRecord + namePart, 0);
  le::Put16(b.data(), static_cast<uint16_t>(index));
  // The order here is the file order and must match the fields array in ReadTextStyle. The values
  // fill bytes 4 to 23; bytes 2 and 3 stay zero.
  const int16_t attributes[kStoredStyleAttributes] = {
      style.font,       style.size,  style.weight, style.slant, style.underline,
      style.decoration, style.width, style.red,    style.green, style.blue};
  for (int32_t i = 0; i < kStoredStyleAttributes; ++i) {
    le::Put16(b.data() + 4 + 2 * i, static_cast<uint16_t>(attributes[i]));
  }
  le::Put16(b.data() + 24, entryWord);
  if (n > 0) std::memcpy(b.data() + kStyleHeaderSize, name.c_str(), n);
  return WriteTaggedRecord(h, kTagDefaultTextStyle, static_cast<uint32_t>(b.size()), b.data());
}

void ReadTextStyle(const uint8_t* body, uint32_t length, DocumentPreferences* doc) {
  if (length < kMinStyleRecord) return;
  const uint16_t index = le::Get16(body);
  // The index comes from the file, so it is checked before it selects an array element. A style
  // with an unknown index is dropped.
  if (index >= kTextCategoryCount) return;
  TextStyle& style = doc->textStyles[index];
  int16_t* fields[kStoredStyleAttributes] = {
      &style.font,       &style.size,  &style.weight, &style.slant, &style.underline,
      &style.decoration, &style.width, &style.red,    &style.green, &style.blue};
  for (int32_t i = 0; i < kStoredStyleAttributes; ++i) {
    *fields[i] = static_cast<int16_t>(le::Get16(body + 4 + 2 * i));
  }
  const auto* name = reinterpret_cast<const char*>(body + kStyleHeaderSize);
  const size_t room = length - kStyleHeaderSize;
  // The search stays inside the record: a name without a NUL ends where the record ends, because
  // room is then passed as its length.
  const auto* end = static_cast<const char*>(std::memchr(name, 0, room));
  // Replaces the font number that the loop has just read. The face name decides the font, and the
  // stored number is not used.
  style.font = DocumentEnv().LookupFileFont(name, end != nullptr ? end - name : room);
}

// Reads the padded body, so the stream moves past the padding to the next record, but hands back
// the unpadded length for the callers' size checks.
Status ReadBody(StreamHandle h, uint32_t* tag, uint32_t* length, const uint8_t** body) {
  uint32_t padded = 0;
  Status status = ReadRecordHeader(h, tag, length, &padded);
  if (status != kStatusOk) return status;
  return ReadRecordBody(h, padded, body);
}

// A body of another size than two bytes leaves the field alone; a nonzero value is stored as 1.
void SetBool(int32_t* field, uint32_t length, const uint8_t* body) {
  if (length == 2) *field = le::Get16(body) != 0 ? 1 : 0;
}

// A longer body is cut to the field, and a shorter one replaces just as many leading bytes as it
// has. The last byte is set to zero in both cases, so the text ends inside the array.
void CopyReservedText(std::array<char, kReservedTextSize>* field, uint32_t length,
                      const uint8_t* body) {
  std::memcpy(field->data(), body, std::min<uint32_t>(length, kReservedTextSize));
  field->back() = 0;
}

}  // namespace

// The order of the records does not matter to ReadPreferenceRecord, since colours, precisions and
// text styles carry their own index.
Status WritePreferenceRecords(StreamHandle h, const DocumentPreferences& d) {
  const struct {
    uint32_t tag;
    int32_t value;
  } flags[] = {
      {kTagAutoLabelMeasured, d.autoLabelMeasured}, {kTagAutoLabelPoints, d.autoLabelPoints},
      {kTagShowTextToolbar, d.showTextToolbar},     {kTagItalicLabels, d.italicLabels},
      {kTagFunctionsYEquals, d.functionsYEquals},   {kTagParameterEditBox, d.parameterEditBox}};
  for (const auto& f : flags) {
    if (Status s = WriteBool(h, f.tag, f.value); s != kStatusOk) return s;
  }
  for (uint32_t slot = 0; slot < kColorSlotCount; ++slot) {
    if (Status s = WriteColor(h, slot, d.colors[slot]); s != kStatusOk) return s;
  }
  // The upper end here is the 16-bit limit in ToU16; the reader applies kMaxFadeTime.
  if (Status s = WriteU16(h, kTagFadeTime, std::max(d.fadeTime, 0)); s != kStatusOk) return s;
  if (Status s = WriteBool(h, kTagColorBecomesDefault, d.colorBecomesDefault); s != kStatusOk)
    return s;
  if (Status s = WriteBool(h, kTagRandomInteriorColors, d.randomInteriorColors); s != kStatusOk)
    return s;
  if (Status s = WriteBool(h, kTagTextStyleBecomesDefault, d.textStyleBecomesDefault);
      s != kStatusOk)
    return s;
  for (uint32_t i = 0; i < kPrecisionCount; ++i) {
    // Packs the index into the high byte and the precision into the low one. Index 1 with
    // precision 3 is 259 (0x103), which the reader splits into 259 >> 8 = 1 and 259 & 0xFF = 3.
    const uint32_t value = i * 256 + (static_cast<uint32_t>(d.precision[i]) & 0xFF);
    if (Status s = WriteU16(h, kTagPrecision, value); s != kStatusOk) return s;
  }
  if (Status s = WriteU16(h, kTagDistanceUnit, d.distanceUnit); s != kStatusOk) return s;
  if (Status s = WriteU16(h, kTagAngleUnit, d.angleUnit); s != kStatusOk) return s;
  for (uint32_t i = 0; i < kTextCategoryCount; ++i) {
    if (Status s = WriteTextStyle(h, i, d.textStyles[i]); s != kStatusOk) return s;
  }
  return kStatusOk;
}

Status ReadPreferenceRecord(StreamHandle h, DocumentPreferences* d) {
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  // The whole record is consumed before its tag or content is judged, so a refused value cannot
  // put the next read out of step.
  Status status = ReadBody(h, &tag, &length, &body);
  if (status != kStatusOk) return status;
  if (tag < kFirstDocumentPreferenceTag || tag > kLastDocumentPreferenceTag) {
    return kStatusTagOutOfRange;
  }
  // A body too short for a number gives 0 here. The cases that use v therefore check the length
  // first, or a short record would be taken as a real 0.
  const uint16_t v = length >= 2 ? le::Get16(body) : 0;
  switch (tag) {
    case kTagAutoLabelMeasured:
      SetBool(&d->autoLabelMeasured, length, body);
      break;
    case kTagAutoLabelPoints:
      SetBool(&d->autoLabelPoints, length, body);
      break;
    case kTagShowTextToolbar:
      SetBool(&d->showTextToolbar, length, body);
      break;
    case kTagItalicLabels:
      SetBool(&d->italicLabels, length, body);
      break;
    case kTagFunctionsYEquals:
      SetBool(&d->functionsYEquals, length, body);
      break;
    case kTagParameterEditBox:
      SetBool(&d->parameterEditBox, length, body);
      break;
    case kTagTextStyleBecomesDefault:
      SetBool(&d->textStyleBecomesDefault, length, body);
      break;
    case kTagColorBecomesDefault:
      SetBool(&d->colorBecomesDefault, length, body);
      break;
    case kTagRandomInteriorColors:
      SetBool(&d->randomInteriorColors, length, body);
      break;
    case kTagColor:
      if (length >= 6 && v < kColorSlotCount)
        d->colors[v] = PreferenceRgb(body[2], body[3], body[4]);
      break;
    case kTagFadeTime:
      if (length == 2) d->fadeTime = std::min<int32_t>(v, kMaxFadeTime);
      break;
    case kTagPrecision:
      // An index past the table is ignored, as it would write outside the array.
      if (length == 2 && (v >> 8) < kPrecisionCount) d->precision[v >> 8] = v & 0xFF;
      break;
    case kTagDistanceUnit:
      // Units are stored as 0, 1 or 2; a larger number keeps the present unit.
      if (length == 2 && v < 3) d->distanceUnit = v;
      break;
    case kTagAngleUnit:
      if (length == 2 && v < 3) d->angleUnit = v;
      break;
    case kTagDefaultTextStyle:
      ReadTextStyle(body, length, d);
      break;
    // A tag inside the range but without a case has already been consumed and counts as success,
    // so reading goes on with the next record.
    default:
      break;
  }
  return kStatusOk;
}

// The variable s carries the first failure down to the end: each later step runs just while it is
// kStatusOk, so nothing more is written after an error.
Status WriteAppSettingRecords(StreamHandle h, const Preferences& p, const uint32_t* customColors) {
  Status s = WriteBool(h, kTagAdaptiveFrameTiming, p.adaptiveFrameTiming);
  if (s == kStatusOk) {
    uint8_t b[8];
    le::PutDouble(b, p.motionSpeed * kMotionSpeedToFile);
    s = WriteTaggedRecord(h, kTagMotionSpeed, sizeof b, b);
  }
  if (s == kStatusOk) s = WriteU16(h, kTagScreenResolution, p.screenResolution);
  // Negative counts are raised to 0 before the cast. Otherwise -1 would be stored as 4294967295
  // and ToI32 would read it back as 2147483647.
  const uint32_t counts[][2] = {
      {kTagLocusSamples, static_cast<uint32_t>(std::max(p.locusSamples, 0))},
      {kTagPlotSamples, static_cast<uint32_t>(std::max(p.plotSamples, 0))},
      {kTagMaxLocusSamples, static_cast<uint32_t>(std::max(p.maxLocusSamples, 0))},
      {kTagMaxIterationSamples, static_cast<uint32_t>(std::max(p.maxIterationSamples, 0))},
      {kTagStartCount, p.startCount}};
  for (const auto& c : counts) {
    if (s == kStatusOk) s = WriteU32(h, c[0], c[1]);
  }
  if (s == kStatusOk) {
    // Writes the full fixed size whatever the text length, so a reader replaces the whole array.
    s = WriteTaggedRecord(h, kTagReservedText1, kReservedTextSize, p.reservedText1.data());
  }
  if (s == kStatusOk) {
    s = WriteTaggedRecord(h, kTagReservedText2, kReservedTextSize, p.reservedText2.data());
  }
  if (s == kStatusOk && customColors != nullptr) {
    // The first word of the block is the number of colours that follow, the layout
    // UnpackCustomColors builds. The cap bounds the buffer below at 4 + 4 * 1048576 bytes.
    const uint32_t count = std::min<uint32_t>(customColors[0], 1u << 20);
    // The call without an output buffer just measures: three colours need 16 bytes. The second
    // call fills the buffer.
    std::vector<uint8_t> b(PackCustomColors(count, nullptr, customColors + 1));
    PackCustomColors(count, b.data(), customColors + 1);
    s = WriteTaggedRecord(h, kTagCustomColors, static_cast<uint32_t>(b.size()), b.data());
  }
  if (s == kStatusOk) s = WriteBool(h, kTagExportArrows, p.exportArrows);
  if (s == kStatusOk) s = WriteU16(h, kTagClipboardBitmapScale, p.clipboardBitmapScale);
  if (s == kStatusOk) s = WriteU32(h, kTagLegacyCodePage, static_cast<uint32_t>(p.legacyCodePage));
  if (s == kStatusOk) s = WriteU16(h, kTagLegacyCodePageOnSave, p.legacyCodePageOnSave & 0xFFFF);
  if (s == kStatusOk) {
    uint8_t b[4];
    le::Put32(b, p.pictureColor & 0xFFFFFFu);
    s = WriteTaggedRecord(h, kTagPictureColor, sizeof b, b);
  }
  if (s == kStatusOk) {
    // The clamp comes before scaling so that the product stays between 0 and 65535.
    s = WriteU16(
        h, kTagLegacyInteriorOpacity,
        static_cast<int64_t>(std::clamp(p.legacyInteriorOpacity, 0.0f, 1.0f) * kOpacityScale));
  }
  if (s == kStatusOk) s = WriteBool(h, kTagDoubleClickDeselects, p.doubleClickDeselects);
  if (s == kStatusOk) s = WriteU16(h, kTagSelectability, p.selectability);
  if (s == kStatusOk) s = WriteU16(h, kTagGraphicsAcceleration, p.graphicsAcceleration);
  if (s == kStatusOk) s = WriteU16(h, kTagClipboardBitmapOnly, p.clipboardBitmapOnly);
  if (s == kStatusOk) s = WriteBool(h, kTagShowNewPolygonBoundary, p.showNewPolygonBoundary);
  if (s == kStatusOk) s = WriteU16(h, kTagInfoObjectKind, p.infoObjectKind);
  if (s == kStatusOk) s = WriteU16(h, kTagButtonFlags, p.buttonFlags);
  if (s == kStatusOk) {
    s = WriteU16(h, kTagPolygonOpacity,
                 static_cast<int64_t>(std::clamp(p.polygonOpacity, 0.0f, 1.0f) * kOpacityScale));
  }
  if (s == kStatusOk) s = WriteU16(h, kTagMarkerInk, p.markerInk);
  if (s == kStatusOk) s = WriteU16(h, kTagMarkerWidth, p.markerWidth);
  if (s == kStatusOk) {
    // The path is stored without its NUL, which the reader adds again. An empty path still gives a
    // record, of length 0, and that record clears the folder when read.
    const size_t n = strnlen(p.toolFolder.data(), kToolFolderSize - 1);
    s = WriteTaggedRecord(h, kTagToolFolder, static_cast<uint32_t>(n), p.toolFolder.data());
  }
  return s;
}

// Sets *customColors for a custom colour record alone, so the caller has to start it at null. A
// block returned there passes to the caller.
Status ReadAppSettingRecord(StreamHandle h, Preferences* p, uint32_t** customColors) {
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  Status status = ReadBody(h, &tag, &length, &body);
  if (status != kStatusOk) return status;
  if (tag < kFirstAppSettingTag || tag > kLastAppSettingTag) return kStatusTagOutOfRange;
  // Both are 0 when the body is too short, so the cases below test the length before they use
  // them.
  const uint16_t v = length >= 2 ? le::Get16(body) : 0;
  const uint32_t v32 = length >= 4 ? le::Get32(body) : 0;
  switch (tag) {
    case kTagAdaptiveFrameTiming:
      SetBool(&p->adaptiveFrameTiming, length, body);
      break;
    case kTagMotionSpeed:
      if (length == 8) {
        const double speed = le::GetDouble(body) * kMotionSpeedFromFile;
        // A speed that is not a number would stop every motion for good.
        if (std::isfinite(speed)) p->motionSpeed = speed;
      }
      break;
    case kTagScreenResolution:
      // A resolution of 0 would make every length unit zero.
      if (length == 2 && v != 0) p->screenResolution = p->resolution = v;
      break;
    case kTagLocusSamples:
      if (length == 4) p->locusSamples = ToI32(v32);
      break;
    case kTagPlotSamples:
      if (length == 4) p->plotSamples = ToI32(v32);
      break;
    case kTagMaxLocusSamples:
      if (length == 4) p->maxLocusSamples = ToI32(v32);
      break;
    case kTagMaxIterationSamples:
      if (length == 4) p->maxIterationSamples = ToI32(v32);
      break;
    case kTagStartCount:
      if (length == 4) p->startCount = v32;
      break;
    case kTagReservedText1:
      CopyReservedText(&p->reservedText1, length, body);
      break;
    case kTagReservedText2:
      CopyReservedText(&p->reservedText2, length, body);
      break;
    case kTagCustomColors:
      // Without a place to return the block nothing is unpacked, which keeps an allocation from
      // being lost.
      if (customColors != nullptr) *customColors = UnpackCustomColors(body, length);
      break;
    case kTagExportArrows:
      SetBool(&p->exportArrows, length, body);
      break;
    case kTagClipboardBitmapScale:
      if (length == 2) p->clipboardBitmapScale = v;
      break;
    case kTagLegacyCodePage:
      // The range test comes before the cast to a signed number. A code page that this system
      // cannot provide leaves the present one in place.
      if (length == 4 && v32 < 0x10000 && IsCodePageAvailable(static_cast<int32_t>(v32))) {
        p->legacyCodePage = static_cast<int32_t>(v32);
      }
      break;
    case kTagLegacyCodePageOnSave:
      if (length == 2) p->legacyCodePageOnSave = v != 0 ? 1 : 0;
      break;
    case kTagPictureColor:
      // Takes the three low bytes of the stored colour and ignores the fourth, which the writer
      // sets to zero.
      if (length == 4) p->pictureColor = PreferenceRgb(body[0], body[1], body[2]);
      break;
    case kTagLegacyInteriorOpacity:
      // A stored 0 keeps the present opacity, whereas the kTagPolygonOpacity case accepts 0 as a
      // value.
      if (length == 2 && v > 0) p->legacyInteriorOpacity = static_cast<float>(v / kOpacityScale);
      break;
    case kTagDoubleClickDeselects:
      SetBool(&p->doubleClickDeselects, length, body);
      break;
    case kTagSelectability:
      // Pulls values into 1 to 9 instead of refusing them: 0 becomes 1 and 12 becomes 9.
      if (length == 2) p->selectability = std::clamp<int32_t>(v, 1, 9);
      break;
    case kTagGraphicsAcceleration:
      if (length == 2) p->graphicsAcceleration = v;
      break;
    case kTagClipboardBitmapOnly:
      if (length == 2) p->clipboardBitmapOnly = std::min<int32_t>(v, 1);
      break;
    case kTagShowNewPolygonBoundary:
      SetBool(&p->showNewPolygonBoundary, length, body);
      break;
    case kTagInfoObjectKind:
      // Accepts longer bodies too and uses their first two bytes; numbers above 2 become 2.
      if (length >= 2) p->infoObjectKind = std::min<int32_t>(v, 2);
      break;
    case kTagButtonFlags:
      if (length == 2) p->buttonFlags = v;
      break;
    case kTagPolygonOpacity:
      if (length == 2) p->polygonOpacity = static_cast<float>(v / kOpacityScale);
      break;
    case kTagMarkerInk:
      if (length >= 2) p->markerInk = std::min<int32_t>(v, 2);
      break;
    case kTagMarkerWidth:
      if (length >= 2) p->markerWidth = std::min<int32_t>(v, 1);
      break;
    case kTagToolFolder: {
      // Leaves one byte of the array for the terminating NUL.
      uint32_t n = std::min<uint32_t>(length, kToolFolderSize - 1);
      // A cut path ends before the code point it would split.
      const auto* bytes = static_cast<const uint8_t*>(static_cast<const void*>(body));
      // Here bytes[n] is the first byte left out, and it lies inside the body because n < length.
      // If the cut falls after the first byte of a three-byte code point, bytes[n] is a
      // continuation byte; n steps back once to the lead byte and the loop stops, so the lead byte
      // is left out as well.
      if (n < length) {
        while (n > 0 && (bytes[n] & 0xC0) == 0x80) --n;
      }
      if (n > 0) std::memcpy(p->toolFolder.data(), body, n);
      // Runs for n = 0 too, so an empty record empties the path.
      p->toolFolder[n] = 0;
      break;
    }
    default:
      break;
  }
  return kStatusOk;
}

// Returns null for a short body, a count of zero or a failed allocation, and callers cannot tell
// these apart.
uint32_t* UnpackCustomColors(const uint8_t* stored, uint32_t length) {
  // The length test must come first: for a length below 4 the unsigned length - 4 further down
  // would wrap to a huge number.
  if (stored == nullptr || length < 4) return nullptr;
  // The stored count is not relied on beyond the bytes present. With a count of 5 and a length of
  // 18, (18 - 4) / 4 = 3 colours are taken.
  const uint32_t count = std::min({le::Get32(stored), kMaxCustomColors, (length - 4) / 4});
  if (count == 0) return nullptr;
  // One word for the count, then one for each colour. The caller owns the block once it is
  // returned.
  auto* block = static_cast<uint32_t*>(AllocWithReserve(4 + 4 * count, 0));
  if (block == nullptr) return nullptr;
  block[0] = count;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* c = stored + 4 + 4 * i;
    block[1 + i] = PreferenceRgb(c[0], c[1], c[2]);
  }
  return block;
}

// With a null out this just returns the size needed; otherwise out must have room for that many
// bytes. The size is computed in 32 bits, so the caller has to bound count beforehand, as
// WriteAppSettingRecords does.
uint32_t PackCustomColors(uint32_t count, uint8_t* out, const uint32_t* colors) {
  if (out != nullptr) {
    le::Put32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
      le::Put32(out + 4 + 4 * i, colors[i] & 0xFFFFFFu);
    }
  }
  return 4 + 4 * count;
}

}  // namespace vel
