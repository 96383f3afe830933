#pragma once
// The reader of the older single-sketch format (versions 10 to 12, both
// byte orders). The file becomes one page; its objects are rebuilt from the
// old codes through today's rows, the old calculation code becomes
// expression tokens and, in the little-endian form, a font chunk after the
// objects names the faces of the texts.
//
// After each object record come its parents (u16 file indexes) and the
// data of its class:
//   text, action button, table   u16 byte count, the text or block
//   free, on-path, unit-x point  two 32-bit floats
//   straight                     30 bytes
//   circle                       20 bytes: two 32-bit floats (label place)
//   polygon                      vertex count (u16; from version 11 in a
//                                10-byte block), 8 bytes per vertex
//   locus                        6 bytes (u16 index count at 4), u16 indexes
//   measurement, calculation     u16 byte count, text, u16 code count, codes
//   coordinate system            18 bytes
//   axis                         4 bytes
// The little-endian record carries its whole length, which the reader
// follows whatever it makes of the data; the big-endian form has none.
#include <cstdint>
#include <vector>

#include "document/sketch_records.h"
#include "document/stream_record.h"

namespace vel {

struct LongOperation;
struct Sketch;
struct SketchDocument;

// Old calculation codes (u16 words).
namespace legacy_code {
inline constexpr uint16_t kAdd = 0xFE00;            // to 0xFE05: + - * / ^ negate
inline constexpr uint16_t kFirstFunction = 0xFE10;  // to 0xFE1C: sin .. trunc
inline constexpr uint16_t kOpen = 0xFE20;
inline constexpr uint16_t kClose = 0xFE21;
inline constexpr uint16_t kPi = 0xFE22;
inline constexpr uint16_t kE = 0xFE23;
inline constexpr uint16_t kNumber = 0xFED0;        // two words: a 32-bit float
inline constexpr uint16_t kObjectRef = 0xFED2;     // one word: a file index
inline constexpr uint16_t kValueRef = 0xFED3;      // two words: a value, made a parameter
inline constexpr uint16_t kAngleUnit = 0xFED4;     // one word: old angle unit
inline constexpr uint16_t kDistanceUnit = 0xFED5;  // one word: old distance unit
}  // namespace legacy_code

// What the reader keeps between the objects of one file.
struct LegacyContext {
  bool bigEndian = false;
  uint16_t version = 0;
  int32_t angleUnit = 1;  // today's units
  int32_t distanceUnit = 1;
  int32_t encoding = 3;
  double oldScale = 96.0;
  uint8_t coordFlag = 0;
  std::vector<GObj*> objects;      // file index -> object (null dropped)
  std::vector<int16_t> fileFonts;  // file index -> old font number
  GObj* coordSystem = nullptr;
  std::vector<uint32_t> labelsToPlace;  // file indexes placed after the fonts
};

// Reads the header: 38 for an unknown version or too many objects, else
// the stream's code for a short read.
Status ReadLegacySketchHeader(StreamHandle stream, Sketch* sketch, LegacyContext* context,
                              uint32_t* objectCount, SketchRunInfo* info);

// One object with file index i; *stop ends the list (12 when its codes are
// out of range).
Status ReadLegacyObjectRecord(Sketch& sketch, StreamHandle stream, LegacyContext* context,
                              uint32_t index, bool* stop);

// Old calculation codes to expression tokens; references to objects become
// parents (appended to *parents when new), values that are no objects new
// parameters of the sketch. 12 for a code without a token.
Status TranslateLegacyCalculation(Sketch& sketch, const uint16_t* codes, size_t count,
                                  LegacyContext* context, std::vector<GObj*>* parents,
                                  std::vector<uint16_t>* tokens);

// The chunks after the objects (little-endian form): the font table; the
// labels left to place are placed in the sketch read.
Status FinishLegacyFonts(Sketch& sketch, StreamHandle stream, LegacyContext* context);

// The whole file (the stream at its first byte) into the sketch, which is
// the current one; the progress record, when given, is polled with the
// stream position (in units of 16 bytes) before each object.
Status ReadLegacySketch(Sketch& sketch, StreamHandle stream, SketchRunInfo* info,
                        LongOperation* progress = nullptr);

// A new page sketch from the file, or null on a failure (20 and up); the
// page size is taken from the old window when given.
Status ReadLegacySketchFromStream(Modules& modules, StreamHandle stream, uint16_t* pageWidth,
                                  uint16_t* pageHeight, Sketch** out, SketchRunInfo* info,
                                  LongOperation* progress = nullptr);

}  // namespace vel
