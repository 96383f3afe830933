/*
 * Rebuilds a sketch from the older single-sketch format. ReadLegacySketchFromStream creates the
 * sketch and ReadLegacySketch drives the work: first the header, then one record at a time, then
 * the font chunks in the little-endian form. A record is decoded into a fixed layout plus
 * ClassData, turned into engine arguments by BuildLegacyObject and completed by
 * FinishLegacyObject. LegacyContext is shared throughout: it carries byte order, units and
 * encoding from the header, and the table of objects by file index through which later records
 * find their parents. Objects that cannot be rebuilt are dropped with a warning status, while
 * failures end the read.
 */
#include "document/legacy_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "constructions/coord_system.h"
#include "constructions/locus_setup.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "constructions/transformation.h"
#include "document/document_environment.h"
#include "document/document_format.h"
#include "document/file_io.h"
#include "document/file_string.h"
#include "document/legacy_hooks.h"
#include "document/legacy_layout.h"
#include "document/page.h"
#include "document/preferences.h"
#include "document/stream.h"
#include "engine/base/constants.h"
#include "engine/base/little_endian.h"
#include "engine/geometry/angles.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/caption_record.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/parent_templates.h"
#include "engine/objects/table_object.h"
#include "engine/services/label_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "values/calculation.h"
#include "values/expression_token.h"
#include "values/measurement.h"
#include "values/table_record.h"

namespace vel {
namespace {

// The entry in kLegacyClassRows for class codes without a class. Their data is still read, to get
// past it, before the record is dropped.
constexpr int32_t kNoClassCode = 20;
constexpr size_t kPolygonCountBlock = 10;  // from version 11
// Compared with the length from the file before any room is made for the block.
constexpr uint32_t kLegacyMaxTableBytes = 64000;
constexpr int32_t kInteriorLayer = 1;  // the paint layer of interiors
// The level of a label an older file names: an automatic sequence label.
// Below the display level a label counts as a placeholder, which the next
// request for a name replaces and a save leaves out, so the file's name
// would be lost.
constexpr int32_t kLegacyLabelLevel = 6;

// The two bytes promote to int, so the shift cannot overflow before the cast back.
uint16_t Word(const uint8_t* at, bool bigEndian) {
  return bigEndian ? static_cast<uint16_t>(at[0] << 8 | at[1]) : le::Get16(at);
}

// Each byte is widened first: shifting a promoted int by 24 could reach its sign bit.
uint32_t BigEndian32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
         static_cast<uint32_t>(at[2]) << 8 | at[3];
}

// The class data of one record: from a block cut to the record's length in
// the little-endian form, straight from the stream in the big-endian form,
// which has no lengths.
class ClassDataSource {
 public:
  // Reads on from the stream's current position, which stays shared with the caller.
  ClassDataSource(StreamHandle stream, bool bigEndian) : stream_(stream), bigEndian_(bigEndian) {}
  // The block is borrowed and must outlive this source.
  ClassDataSource(const std::vector<uint8_t>* block, bool bigEndian)
      : block_(block), bigEndian_(bigEndian) {}

  // Takes exactly n bytes or fails; there are no short reads. A block that runs out is malformed,
  // a stream that runs out is end of data, and ReadLegacySketch treats the two differently.
  Status Read(size_t n, uint8_t* out) {
    if (block_ != nullptr) {
      // at_ never passes the block's size, so the subtraction cannot wrap.
      if (n > block_->size() - at_) return kStatusMalformed;
      if (n > 0) std::memcpy(out, block_->data() + at_, n);
      at_ += n;
      return kStatusOk;
    }
    if (n == 0) return kStatusOk;
    // Asks for the whole length first, so a request beyond the end does not use up part of the
    // stream.
    Status room = Fits(n);
    if (room != kStatusOk) return room;
    return StreamRead(stream_, static_cast<uint32_t>(n), out);
  }
  // Goes through a real read, so passing over data obeys the same limits as reading it.
  Status Skip(size_t n) {
    std::vector<uint8_t> bytes;
    return ReadBlock(n, &bytes);
  }
  // Sets *out even when the read fails, so callers must look at the status before using the value.
  Status ReadWord(uint16_t* out) {
    uint8_t b[2] = {};
    const Status s = Read(2, b);
    *out = Word(b, bigEndian_);
    return s;
  }
  Status ReadU32(uint32_t* out) {
    uint8_t b[4] = {};
    const Status s = Read(4, b);
    *out = bigEndian_ ? BigEndian32(b) : le::Get32(b);
    return s;
  }
  Status ReadFloat(float* out) {
    uint8_t b[4] = {};
    const Status s = Read(4, b);
    const uint32_t bits = bigEndian_ ? BigEndian32(b) : le::Get32(b);
    // Moves the bit pattern over as it is; a conversion from the integer would change the value.
    std::memcpy(out, &bits, 4);
    return s;
  }
  // n bytes into a block, never more than the data can still hold.
  Status ReadBlock(size_t n, std::vector<uint8_t>* out) {
    // Tested before the resize below, so a damaged count cannot ask for memory the data could
    // never fill.
    if (block_ != nullptr && n > block_->size() - at_) return kStatusMalformed;
    if (block_ == nullptr) {
      const Status room = Fits(n);
      if (room != kStatusOk) return room;
    }
    out->resize(n);
    return Read(n, out->data());
  }
  // n counts words, so 2 * n bytes are needed; *out is only touched once they have all arrived.
  Status ReadWords(size_t n, std::vector<uint16_t>* out) {
    std::vector<uint8_t> bytes;
    const Status s = ReadBlock(2 * n, &bytes);
    if (s != kStatusOk) return s;
    out->resize(n);
    for (size_t i = 0; i < n; ++i) (*out)[i] = Word(bytes.data() + 2 * i, bigEndian_);
    return kStatusOk;
  }

 private:
  // Tells whether n more bytes lie ahead in the stream. A stream that cannot give its position or
  // length counts as ended.
  Status Fits(size_t n) {
    uint32_t at = 0;
    uint32_t length = 0;
    if (IsFailure(StreamTell(stream_, &at)) || IsFailure(GetStreamLength(stream_, &length))) {
      return kStatusEndOfData;
    }
    // The minimum keeps a position past the end from wrapping: at 120 in a stream of 100 bytes, 0
    // bytes remain.
    return n <= static_cast<size_t>(length - std::min(at, length)) ? kStatusOk : kStatusEndOfData;
  }

  StreamHandle stream_ = kNoStream;
  const std::vector<uint8_t>* block_ = nullptr;
  size_t at_ = 0;
  bool bigEndian_;
};

// What ReadLegacyClassData found behind a record, with the fields filled depending on the class.
// text holds encoded characters for captions, buttons and measurements, but a whole table block
// with its length for tables. The two floats are a point's numbers or those that place a circle's
// label.
struct ClassData {
  std::vector<uint8_t> text;
  std::vector<uint16_t> codes;
  std::vector<uint16_t> locusIndexes;
  float first = 0.0f;
  float second = 0.0f;
  bool hasNumbers = false;
  bool labelPlace = false;  // the numbers place the label

  // The record's flags byte after this data was read.
  uint8_t UpdateFlags(uint8_t flags) const {
    // Bits are only added, so whatever the file had set stays set.
    if (!text.empty()) flags |= legacy_flags::kTextRead;
    if (!codes.empty() || !locusIndexes.empty()) flags |= legacy_flags::kCodeRead;
    if (hasNumbers) flags |= legacy_flags::kNumbersRead;
    if (labelPlace) flags |= legacy_flags::kLabelPlaceRead;
    return flags;
  }
};

// A 16-bit count and then that many bytes, with no terminator expected.
Status ReadCountedText(ClassDataSource* source, std::vector<uint8_t>* text) {
  uint16_t n = 0;
  const Status s = source->ReadWord(&n);
  if (s != kStatusOk) return s;
  return source->ReadBlock(n, text);
}

// Reads what the class stores after the record and its parents; 12 when the
// class is one whose data this reader does not know (it is passed over).
Status ReadLegacyClassData(int32_t classIndex, int32_t row, const LegacyContext& context,
                           ClassDataSource* source, uint32_t recordLength, uint32_t parentCount,
                           ClassData* out) {
  Status s = kStatusOk;
  // Each case must consume exactly what its class stored. In the form without record lengths the
  // next record begins right where this one stops.
  switch (static_cast<ObjectClass>(classIndex)) {
    case ObjectClass::Caption:
    case ObjectClass::ActionButton:
      return ReadCountedText(source, &out->text);
    case ObjectClass::Table: {
      // A number table: u32 length, then the block.
      uint32_t length = 0;
      s = source->ReadU32(&length);
      if (s != kStatusOk) return s;
      // Malformed ends the whole read in the form without lengths; where the record has a length,
      // it costs only this table.
      if (length > kLegacyMaxTableBytes) return kStatusMalformed;
      std::vector<uint8_t> block;
      s = source->ReadBlock(length, &block);
      if (s != kStatusOk) return s;
      // Kept whole, its length in the file's byte order, for the table reader.
      out->text.resize(4);
      // Writes the length highest byte first, by shifts of 24, 16, 8 and 0, because the table
      // reader is told the file's byte order and decodes it again.
      if (context.bigEndian) {
        for (int i = 0; i < 4; ++i) out->text[i] = static_cast<uint8_t>(length >> (24 - 8 * i));
      } else {
        le::Put32(out->text.data(), length);
      }
      out->text.insert(out->text.end(), block.begin(), block.end());
      return kStatusOk;
    }
    case ObjectClass::Point:
      // Points of other constructions store no numbers, so reading any would eat into the next
      // record.
      if (row != ToIndex(ConstraintRow::Free) && row != ToIndex(ConstraintRow::PointOnPath) &&
          row != ToIndex(ConstraintRow::UnitPointX))
        return kStatusOk;
      // Set before the reads; the caller gives up on a failure, so half-read numbers are not used.
      out->hasNumbers = true;
      s = source->ReadFloat(&out->first);
      return s != kStatusOk ? s : source->ReadFloat(&out->second);
    case ObjectClass::Straight:
      return source->Skip(30);
    case ObjectClass::Circle:
      out->hasNumbers = true;
      // Marks the floats as a label place. UpdateFlags passes that on as a flag, and
      // FinishLegacyObject turns them into a direction and offsets.
      out->labelPlace = true;
      s = source->ReadFloat(&out->first);
      if (s == kStatusOk) s = source->ReadFloat(&out->second);
      return s != kStatusOk ? s : source->Skip(12);
    case ObjectClass::Polygon: {
      uint16_t count = 0;
      s = source->ReadWord(&count);
      // From version 11 the count opens a block of 10 bytes, of which 8 are left to pass; version
      // 10 has the count alone. Five vertices thus take 2 + 8 + 40 = 50 bytes, or 42 in version
      // 10.
      if (s == kStatusOk && context.version >= 11) s = source->Skip(kPolygonCountBlock - 2);
      // Each vertex is read against what remains, so a damaged count ends
      // at the data instead of asking for room it does not have.
      return s != kStatusOk ? s : source->Skip(static_cast<size_t>(count) * 8);
    }
    case ObjectClass::Locus: {
      uint8_t head[6] = {};
      s = source->Read(6, head);
      if (s != kStatusOk) return s;
      // The last two of the six leading bytes give the number of index words that follow.
      return source->ReadWords(Word(head + 4, context.bigEndian), &out->locusIndexes);
    }
    case ObjectClass::Measurement: {
      // Two counted runs in a row: the shown text in bytes, then the calculation code in words.
      s = ReadCountedText(source, &out->text);
      uint16_t n = 0;
      if (s == kStatusOk) s = source->ReadWord(&n);
      return s != kStatusOk ? s : source->ReadWords(n, &out->codes);
    }
    case ObjectClass::CoordSystem:
      return source->Skip(18);
    case ObjectClass::Axis:
      return source->Skip(4);
    case ObjectClass::Arc:
    case ObjectClass::ArcInterior:
      return kStatusOk;
    default:
      break;
  }
  // A class without a known layout: its length tells how much to pass over.
  const uint32_t fixed = kLegacyRecordSize + 2 * parentCount;
  // A length of 0 stands for a form that has none, and goes on to the words below.
  if (recordLength > kLegacyRecordSize) {
    if (recordLength < fixed) return kStatusMalformed;
    s = source->Skip(recordLength - fixed);
    return s != kStatusOk ? s : kStatusUnknownCode;
  }
  // Without a record length the data has to announce its own size: one word to pass over, then a
  // word that must be zero, or the position of the next record would be in doubt.
  uint16_t skip = 0;
  uint16_t more = 0;
  s = source->ReadWord(&skip);
  if (s == kStatusOk) s = source->ReadWord(&more);
  if (s != kStatusOk) return s;
  if (more != 0) return kStatusMalformed;
  s = source->Skip(skip);
  // The data has been passed correctly, so the warning drops this object and the list can go on.
  return s != kStatusOk ? s : kStatusUnknownCode;
}

// Decodes in two passes, one to count and one to fill. An empty run or one that cannot be decoded
// gives an empty string.
std::u16string LegacyText(const uint8_t* bytes, size_t n, int32_t encoding) {
  if (n == 0) return std::u16string();
  const int32_t count =
      DecodeTextBytes(bytes, static_cast<uint32_t>(n), encoding, nullptr, 0, nullptr);
  if (count <= 0) return std::u16string();
  // count includes the terminator, so the string is made one longer than the text, and the loop
  // below takes trailing zeros off again.
  std::u16string text(static_cast<size_t>(count), u'\0');
  const int32_t written =
      DecodeTextBytes(bytes, static_cast<uint32_t>(n), encoding, text.data(), count, nullptr);
  text.resize(static_cast<size_t>(std::clamp(written, 0, count)));
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

// The label string of the record: length byte, characters, zero.
std::u16string RecordString(const uint8_t* record, size_t at, size_t room, int32_t encoding) {
  // The length byte comes from the file and is held to the room of the field.
  const size_t n = std::min<size_t>(record[at], room);
  return LegacyText(record + at + 1, n, encoding);
}

// Turns a printed number into calculation tokens character by character; a digit's token is its
// own value.
void AppendNumber(double x, const char* format, std::vector<uint16_t>* tokens) {
  char text[64] = {};
  std::snprintf(text, sizeof text, format, x);
  bool exponent = false;
  for (const char* c = text; *c != 0; ++c) {
    if (*c >= '0' && *c <= '9') {
      tokens->push_back(static_cast<uint16_t>(*c - '0'));
    } else if (*c == '.') {
      tokens->push_back(kTokenDecimalPoint);
    } else if (*c == '-') {
      tokens->push_back(kTokenNegate);
    } else if (*c == 'e' || *c == 'E') {
      // Tokens have no exponent form, so e becomes times 10 to the power of. 1.5e+09 turns into 1
      // . 5 times 1 0 power 0 9.
      exponent = true;
      tokens->push_back(kTokenMultiply);
      tokens->push_back(1);
      tokens->push_back(0);
      tokens->push_back(kTokenPower);
    } else if (*c == '+' && exponent) {
      continue;
    }
  }
}

int32_t AngleUnitFromOld(uint32_t old) {
  // Old code 0 becomes 1, 1 becomes 2 and 2 becomes 0; an unknown code also gives 1.
  static constexpr int32_t kUnits[] = {1, 2, 0};
  return old < 3 ? kUnits[old] : 1;
}

int32_t DistanceUnitFromOld(uint32_t old) {
  // Old codes 0 and 2 change places and 1 stays; an unknown code gives 1.
  static constexpr int32_t kUnits[] = {2, 1, 0};
  return old < 3 ? kUnits[old] : 1;
}

float FloatFrom(const uint8_t* at) {
  return le::GetFloat(at);
}

// Infinities and NaN from a damaged file become 0, since clamping would let a NaN through and
// casting one to an integer is undefined.
double Finite(double x) {
  return std::isfinite(x) ? x : 0.0;
}

TextStyle RecordTextStyle(const uint8_t* r, const LegacyContext& context) {
  TextStyle style{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // The file's own font number for now. In the little-endian form FinishLegacyFonts replaces it
  // once the font names are known.
  style.font = static_cast<int16_t>(std::max<int32_t>(1, r[legacy_record::kFont]));
  int32_t size = le::Get16(r + legacy_record::kTextSize);
  // Scales by 4/3 and rounds to the nearest whole: 9 becomes 37 / 3 = 12, and 8 becomes 33 / 3 =
  // 11.
  if (!context.bigEndian) size = (size * 4 + 1) / 3;
  // The range is tested after the scaling; a size outside it is replaced by 12 rather than moved
  // to the nearer end.
  if (size < 8 || size > 127) size = 12;
  style.size = static_cast<int16_t>(size);
  const uint8_t flags = r[legacy_record::kTextStyle];
  // Each of the three low bits raises its attribute from the starting 1 to 2.
  if (flags & 1) style.weight = 2;
  if (flags & 2) style.slant = 2;
  if (flags & 4) style.underline = 2;
  return style;
}

// Looks at direct parents only. An ancestor further up is not found.
bool BuiltOn(const Sketch& sketch, const GObj* obj, const GObj* ancestor) {
  if (obj == nullptr || ancestor == nullptr || obj->parents == 0) return false;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &count);
  for (uint32_t i = 0; i < count && items != nullptr; ++i) {
    if (items[i] == static_cast<uint32_t>(ancestor->self)) return true;
  }
  return false;
}

// Lists the parents' handles in file order, which the constraint rows rely on. No parents gives 0
// without an error, so callers must test the status, not the handle.
HeapHandle ParentBlock(Sketch& sketch, const std::vector<GObj*>& parents, Status* status) {
  HeapHandle block = 0;
  for (GObj* p : parents) {
    if (sketch.heap.AppendPointer(&block, static_cast<uint32_t>(p->self)) != 1) {
      // The part built so far is released here, because the caller gets 0 and could not free it.
      sketch.heap.Free(&block);
      *status = kStatusOutOfMemory;
      return 0;
    }
  }
  return block;
}

HeapHandle DoubleBlock(Sketch& sketch, std::initializer_list<double> values, Status* status) {
  // The heap counts in 32-bit words, so each double takes two.
  const auto words = static_cast<uint32_t>(2 * values.size());
  HeapHandle block = 0;
  if (sketch.heap.AllocCounted(words, &block, words) != 1) {
    *status = kStatusOutOfMemory;
    return 0;
  }
  auto* data = reinterpret_cast<uint8_t*>(sketch.heap.GetBlockData(block, nullptr));
  size_t i = 0;
  for (const double v : values) le::PutDouble(data + 8 * i++, v);
  return block;
}

// The fixed amounts of a transformation with a parameter block, from the
// record's value and second value taken in turn: distances first (the
// translation's horizontal or polar amount, then its vertical one), then a
// fixed angle or ratio. Old distances are in the file's distance unit on the
// old screen (72 or 96 pixels per inch); a vertical amount grew downward and
// is turned upward; an angle is in the file's angle unit and becomes its
// unit direction.
HeapHandle BuildLegacyTransformParams(Sketch& sketch, int32_t row, const uint8_t* r,
                                      const LegacyContext& context, Status* status) {
  const TransformationDesc* t = GetTransformation(TransformRowOf(row));
  // A result of 0 with the status untouched means that this row needs no block.
  if (t == nullptr || t->paramWords == 0) return 0;
  // At most two amounts fit in a record. They are handed out in the order of the calls below, not
  // by meaning.
  const double numbers[2] = {Finite(FloatFrom(r + legacy_record::kValue)),
                             Finite(FloatFrom(r + legacy_record::kSecondValue))};
  size_t next = 0;
  auto take = [&] { return next < 2 ? numbers[next++] : 0.0; };
  // The unit also goes into the block and selects a scale, so it is held to the three known
  // values.
  const int32_t unit = std::clamp(context.distanceUnit, 0, 2);
  // Pixels per unit. On the 96-pixel screen 2 units of code 1 make 2 * 96 / 2.54, about 75.6
  // pixels, and 2 units of code 2 make 192.
  const double oldPerUnit = unit == 0   ? 1.0
                            : unit == 1 ? context.oldScale / 2.54
                                        : context.oldScale;
  double dx = 0.0;
  double dy = 0.0;
  // These four lines must stay in this order, since each take() moves on to the next number. A
  // transformation with only a fixed angle finds it in the first number.
  if (t->flags & kTfDxFixed) dx = take();
  if (t->flags & kTfDyFixed) dy = -take();
  const double angle = (t->flags & kTfAngleFixed) ? take() : 0.0;
  // An amount the transformation does not fix uses up no number; the ratio then counts as 1.
  const double ratio = (t->flags & kTfRatioFixed) ? take() : 1.0;

  HeapHandle block = 0;
  if (sketch.heap.AllocCounted(t->paramWords, &block, t->paramWords) != 1) {
    *status = kStatusOutOfMemory;
    return 0;
  }
  auto* data = reinterpret_cast<uint8_t*>(sketch.heap.GetBlockData(block, nullptr));
  std::memset(data, 0, 4u * t->paramWords);
  // Stores in a different order than the amounts were taken: angle, ratio, then the distances.
  // Each part moves at on by its own size, so parts that are absent leave no gap.
  size_t at = 0;
  if (t->flags & kTfAngleFixed) {
    const double radians = AngleToRadians(context.angleUnit, angle);
    // The direction is stored as minus sine and cosine: a quarter turn gives -1 and 0. The angle
    // as written and its unit follow.
    le::PutDouble(data + at, -std::sin(radians));
    le::PutDouble(data + at + 8, std::cos(radians));
    le::PutDouble(data + at + 16, angle);
    le::Put32(data + at + 24, static_cast<uint32_t>(context.angleUnit));
    at += sizeof(AngleBlock);
  }
  if (t->flags & kTfRatioFixed) {
    le::PutDouble(data + at, ratio);
    at += 8;
  }
  for (int32_t i = 0; i < 2; ++i) {
    const uint32_t flag = i == 0 ? kTfDxFixed : kTfDyFixed;
    if (!(t->flags & flag)) continue;
    const double shown = i == 0 ? dx : dy;
    // Keeps both the length in pixels and the amount in the file's unit.
    le::PutDouble(data + at, shown * oldPerUnit);
    le::PutDouble(data + at + 8, shown);
    le::Put32(data + at + 16, static_cast<uint32_t>(unit));
    at += sizeof(DistanceBlock);
  }
  return block;
}

// A caption's text as a group holding one run.
TextNode* CaptionText(const std::u16string& text) {
  TextNodeServices& nodes = TextNodeSvc();
  TextNode* root = nodes.CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (root == nullptr) return nullptr;
  TextNode* run = nodes.CreateTextNode(TextNodeKind::Run, root, 0);
  if (run == nullptr) {
    // No run could be made, so the lone root is freed here and the caller gets null instead of
    // half a group.
    nodes.FreeTextNode(root);
    return nullptr;
  }
  nodes.SetRunText(run, text.c_str(), static_cast<int32_t>(text.size()));
  return root;
}

// The clamp comes before the cast, because converting a float outside the 16-bit range is
// undefined.
int16_t RecordCoordinate(const uint8_t* r, size_t at) {
  return static_cast<int16_t>(
      std::clamp(Finite(FloatFrom(r + legacy_record::kPosition + at)), -32768.0, 32767.0));
}

// The table's creation record from an old number table: the numbers below
// the header row, one column per parent after the bookkeeping column.
Status BuildLegacyTable(const Sketch& sketch, const ClassData& data, const LegacyContext& context,
                        const uint8_t* r, TableRecord* out) {
  const LegacyReaderHooks& hooks = LegacyHooks(sketch);
  // Without an installed reader, or without data, the table is dropped with a warning and the rest
  // of the sketch goes on.
  if (hooks.readTable == nullptr || data.text.empty()) return kStatusUnknownCode;
  LegacyTableCells read;
  const Status status = hooks.readTable(data.text.data(), static_cast<int32_t>(data.text.size()),
                                        context.bigEndian, &read);
  // A table that cannot be read costs only itself, so failures are turned into the warning.
  if (status != kStatusOk) return IsFailure(status) ? kStatusUnknownCode : status;
  out->left = RecordCoordinate(r, 0);
  out->top = RecordCoordinate(r, 4);
  // The extra column is the bookkeeping column at index 0.
  out->columns = read.columns + 1;
  // Two rows stand above the numbers, and they are there even when no cells were read.
  out->rows = (read.cellsRead ? read.rows : 0) + 2;
  out->followsValues = 0;
  const size_t count = static_cast<size_t>(out->rows) * static_cast<size_t>(out->columns);
  // Zeroed, so cells without a text hold null and the record can be released when only partly
  // filled.
  out->cells = static_cast<TableCell*>(AllocWithReserve(count * sizeof(TableCell), kAllocZero));
  if (out->cells == nullptr) return kStatusOutOfMemory;
  if (!read.cellsRead) return kStatusOk;
  for (int32_t row = 0; row < read.rows; ++row) {
    for (int32_t column = 0; column < read.columns; ++column) {
      const size_t from = static_cast<size_t>(row * read.columns + column);
      // The reader may return fewer texts than rows times columns; the missing cells stay empty.
      if (from >= read.cells.size()) continue;
      TextNode* cell = CaptionText(read.cells[from]);
      // The cells filled so far stay in the caller's record, whose owner releases them.
      if (cell == nullptr) return kStatusOutOfMemory;
      // Skips two rows and one column. With 2 old columns the new table has 3, so the first number
      // goes to cell 2 * 3 + 0 + 1 = 7.
      out->cells[static_cast<size_t>((row + 2) * out->columns + column + 1)].text = cell;
    }
  }
  return kStatusOk;
}

// Owns what has been prepared for an object until the engine takes it, so that the many early
// returns of BuildLegacyObject leak nothing of it. Copying is ruled out, as two owners would free
// the same things. The parent block is not held here.
struct Built {
  explicit Built(Sketch& owner) : sketch(owner) {}
  Built(const Built&) = delete;
  Built& operator=(const Built&) = delete;

  Sketch& sketch;  // holds the parameter block until the engine takes it
  ObjectBasics basics;
  std::vector<GObj*> parents;
  HeapHandle params = 0;
  CaptionTextRecord caption;
  CalculationRequest calculation;
  bool hasCaption = false;
  bool hasCalculation = false;

  TableRecord table;
  void* button = nullptr;

  // Frees what is still marked as held. The button record goes in any case, whether or not an
  // object was made from it.
  ~Built() {
    FreeTableRecord(&table);
    if (button != nullptr && LegacyHooks(sketch).freeButtonRecord != nullptr) {
      LegacyHooks(sketch).freeButtonRecord(button);
    }
    sketch.heap.Free(&params);
    if (hasCaption && caption.root != nullptr) TextNodeSvc().FreeTextNode(caption.root);
    if (hasCalculation) CalculationRequest::Release(&calculation);
  }
};

// Declared ahead because both ways through BuildLegacyObject, the locus and the ordinary one, end
// in it.
Status FinishLegacyObject(Sketch& sketch, LegacyContext* context, uint32_t index, const uint8_t* r,
                          GObj* obj, int32_t classIndex, int32_t row, const ClassData* data);

// Turns one decoded record into an engine object. It settles the constraint row first, as row,
// class and genus can all differ from the file's codes, then builds parameters and parents, then
// the init record and label, and creates the object last. The unknown-code status drops just this
// object.
Status BuildLegacyObject(Sketch& sketch, LegacyContext* context, uint32_t index, const uint8_t* r,
                         int32_t classIndex, int32_t genus, int32_t row, ClassData* data,
                         std::vector<GObj*> parents) {
  Built b(sketch);
  b.parents = std::move(parents);
  Status status = kStatusOk;
  const bool isCalculation = classIndex == ToIndex(ObjectClass::Measurement) && b.parents.empty();
  // Only captions, points and calculations can stand without parents. They become free objects,
  // whatever construction the file named.
  if (b.parents.empty()) {
    if (classIndex != ToIndex(ObjectClass::Caption) && classIndex != ToIndex(ObjectClass::Point) &&
        !isCalculation) {
      return kStatusUnknownCode;
    }
    // Also takes a parentless object past the check for unknown rows further down.
    row = ToIndex(ConstraintRow::Free);
  }
  if (isCalculation) {
    // A free value text is a calculation on the objects its code names.
    row = ToIndex(ConstraintRow::Calculation);
    classIndex = ToIndex(ObjectClass::Calculation);
    std::vector<uint16_t> tokens;
    // Fills b.parents with the objects the code refers to, so from here on the calculation has
    // parents although its record listed none.
    status = TranslateLegacyCalculation(sketch, data->codes.data(), data->codes.size(), context,
                                        &b.parents, &tokens);
    if (status != kStatusOk) return status;
    // An empty calculation becomes the single digit 0, so that there is something to evaluate.
    if (tokens.empty()) tokens.push_back(0);
    if (!ValueDisplaySettings::Init(&sketch, kMeasureCalculation, &b.calculation)) {
      return kStatusOutOfMemory;
    }
    // Set only after Init has succeeded, because the destructor releases the request when this is
    // true.
    b.hasCalculation = true;
    b.calculation.kind = kExprCalculation;
    if (!b.calculation.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size()))) {
      return kStatusOutOfMemory;
    }
    // A calculation that names no object depends on nothing and is treated as free.
    if (b.parents.empty()) row = ToIndex(ConstraintRow::Free);
    genus = ToIndex(Genus::ScalarValue);
  }
  // Tested before the lookup: these rows mark old constructions that have no counterpart.
  if (row >= kLegacyFirstUnknownRow) return kStatusUnknownCode;
  const ConstraintDesc* desc = GetConstraint(row);
  if (desc == nullptr) return kStatusUnknownCode;

  GObj* first = b.parents.empty() ? nullptr : b.parents[0];
  // Intersections with the file's axes count their two points the other way
  // round here. Axes come before the coordinate system they carry, so the
  // link is looked for in both directions.
  if ((row == ToIndex(ConstraintRow::IntersectLineCircle1) ||
       row == ToIndex(ConstraintRow::IntersectLineCircle2)) &&
      (BuiltOn(sketch, first, context->coordSystem) ||
       BuiltOn(sketch, context->coordSystem, first))) {
    row = row == ToIndex(ConstraintRow::IntersectLineCircle1)
              ? ToIndex(ConstraintRow::IntersectLineCircle2)
              : ToIndex(ConstraintRow::IntersectLineCircle1);
  }
  // Both old forms of arc share one code. A point as the first parent, where a circle would be
  // expected, tells them apart.
  if (row == ToIndex(ConstraintRow::ArcOnCircle) && first != nullptr &&
      ClassOf(first) == ObjectClass::Point) {
    row = ToIndex(ConstraintRow::ArcCenterPoints);
  }
  // Fetched again, because the row may have changed since the first lookup.
  desc = GetConstraint(row);

  switch (static_cast<ConstraintRow>(row)) {
    case ConstraintRow::PointOnPath: {
      const PathClass* path = PathClassOf(first);
      if (path == nullptr) return kStatusUnknownCode;
      // The path's class says how many words its parameter takes; at least one and at most four
      // are allotted.
      const auto words = static_cast<uint32_t>(std::clamp(path->paramBlockWords, 1, 4));
      if (sketch.heap.AllocCounted(words, &b.params, words) != 1) return kStatusOutOfMemory;
      // Zero is only a start: FinishLegacyObject moves the point to its stored place and derives
      // the parameter from there.
      std::memset(sketch.heap.GetBlockData(b.params, nullptr), 0, 4 * words);
      break;
    }
    case ConstraintRow::UnitPointX: {
      const double scale = data->hasNumbers ? Finite(data->first) : 0.0;
      // The stored scale is held to at least 10, which is also what a record without numbers gets.
      b.params = DoubleBlock(sketch, {std::max(scale, 10.0)}, &status);
      break;
    }
    case ConstraintRow::PlotFixedXY:
    case ConstraintRow::PlotFixedPolar:
      // The two coordinates go in as they stand in the record, with no unit or scale applied.
      b.params = DoubleBlock(sketch,
                             {Finite(FloatFrom(r + legacy_record::kValue)),
                              Finite(FloatFrom(r + legacy_record::kSecondValue))},
                             &status);
      break;
    default:
      if (row != ToIndex(ConstraintRow::Free) && desc->paramTransferKind == kParamsTransform) {
        // Returns 0 when the transformation has no block; only the status tells of a failure.
        b.params = BuildLegacyTransformParams(sketch, row, r, *context, &status);
        break;
      }
      // Rows with other parameter blocks are not rebuilt from these files.
      if (row != ToIndex(ConstraintRow::Free) && row != ToIndex(ConstraintRow::Locus) &&
          row != ToIndex(ConstraintRow::ActionButton) && desc->paramTransferKind != kParamsNone) {
        return kStatusUnknownCode;
      }
      break;
  }
  if (IsFailure(status)) return status;
  // A row that cannot be evaluated would leave an object that is never placed. Free objects need
  // no evaluation.
  if (row != ToIndex(ConstraintRow::Free) && desc->Evaluate == nullptr) return kStatusUnknownCode;

  // This block is not held by Built, so each early return from here to the creation call has to
  // free it by hand.
  HeapHandle parentBlock = ParentBlock(sketch, b.parents, &status);
  if (IsFailure(status)) return status;
  // The file's parents must suit the constraint in kind and number before it runs on them.
  if (row != ToIndex(ConstraintRow::Free) &&
      CheckParentGenusTemplate(sketch, parentBlock, row) == 0) {
    sketch.heap.Free(&parentBlock);
    return kStatusUnknownCode;
  }
  if (row != ToIndex(ConstraintRow::Free)) {
    // For a constructed object the class follows from the row and its parents, not from the file's
    // class code.
    classIndex = ClassForRow(sketch, row, desc->classIndex, parentBlock);
    // The file's genus is kept only where it names one plain genus; for circle interiors and
    // measurements the constraint's own always wins.
    if (genus == kLegacyNoGenus || genus >= kFirstCompoundGenus ||
        classIndex == ToIndex(ObjectClass::CircleInterior) ||
        classIndex == ToIndex(ObjectClass::Measurement)) {
      genus = desc->genus;
    }
  }
  if (genus == kLegacyNoGenus)
    genus = classIndex == ToIndex(ObjectClass::Caption) ? ToIndex(Genus::Caption) : desc->genus;
  const GObjClass* cls = GetClass(classIndex);
  // A class that cannot be hit-tested is treated as one that cannot be created.
  if (cls == nullptr || cls->HitTest == nullptr) {
    sketch.heap.Free(&parentBlock);
    return kStatusUnknownCode;
  }

  ObjectBasics& objectBasics = b.basics;
  objectBasics.row = row;
  objectBasics.classIndex = classIndex;
  objectBasics.genus = genus;
  // ReadLegacyObjectRecord has already checked this index against the table.
  objectBasics.hidden = kLegacyHidden[r[legacy_record::kDisplay]];
  objectBasics.traced = r[legacy_record::kTraced] != 0 ? 1 : 0;
  const LegacyLineStyle line =
      kLegacyLineStyles[r[legacy_record::kLineStyle] < 3 ? r[legacy_record::kLineStyle] : 0];
  objectBasics.lineWidth = line.width;
  objectBasics.lineStyle = line.style;
  objectBasics.pointStyle = 1;
  // A class without style attributes gets a fixed line, and the file's line code is ignored.
  if (cls->GetStyleAttributes == nullptr) {
    objectBasics.lineWidth = 1;
    objectBasics.lineStyle = 2;
    objectBasics.pointStyle = 1;
  }
  int32_t colorIndex = r[legacy_record::kColor];
  // An untraced point in colour 0, black, takes entry 28 instead, the white at the end of the
  // palette.
  if (classIndex == ToIndex(ObjectClass::Point) && colorIndex == 0 && objectBasics.traced == 0)
    colorIndex = 28;
  objectBasics.color = LegacyColor(colorIndex);
  objectBasics.opacity = 1.0f;
  // FinishLegacyObject looks for this value to find objects whose label still has to be placed.
  objectBasics.labelNumber = kLabelNumberUnassigned;

  GObj* obj = nullptr;
  if (classIndex == ToIndex(ObjectClass::Locus) && row == ToIndex(ConstraintRow::Locus)) {
    // The traced object, its path and the driver come first; the chain
    // between driver and traced object is found anew rather than trusted.
    sketch.heap.Free(&parentBlock);
    // Three parents are read below by position, so a shorter list cannot be used.
    if (b.parents.size() < 3) return kStatusUnknownCode;
    uint16_t created = 0;
    obj = CreateLocus(sketch, b.parents[1], false, b.parents[0], b.parents[2], &created);
    if (obj == nullptr) return kStatusUnknownCode;
    // CreateLocus is not given the basics, so the look from the file is set on the finished
    // object.
    obj->hidden = objectBasics.hidden;
    obj->traced = objectBasics.traced;
    obj->lineWidth = objectBasics.lineWidth;
    obj->lineStyle = objectBasics.lineStyle;
    obj->color = objectBasics.color;
    return FinishLegacyObject(sketch, context, index, r, obj, classIndex, row, data);
  }

  void* init = nullptr;
  CoordSystemSettings systemSettings;
  if (classIndex == ToIndex(ObjectClass::Caption)) {
    b.caption.root =
        CaptionText(LegacyText(data->text.data(), data->text.size(), context->encoding));
    b.caption.style = RecordTextStyle(r, *context);
    // Tells the caption to use the position from the record, set just below.
    b.caption.hasPosition = 1;
    b.caption.x = static_cast<int16_t>(
        std::clamp(Finite(FloatFrom(r + legacy_record::kPosition)), -32768.0, 32767.0));
    b.caption.y = static_cast<int16_t>(
        std::clamp(Finite(FloatFrom(r + legacy_record::kPosition + 4)), -32768.0, 32767.0));
    // From here the destructor owns the text nodes, until the flag is cleared before creation.
    b.hasCaption = true;
    init = &b.caption;
  } else if (b.hasCalculation) {
    init = &b.calculation;
  } else if (classIndex == ToIndex(ObjectClass::CoordSystem)) {
    init = &systemSettings;
  } else if (classIndex == ToIndex(ObjectClass::Table)) {
    status = BuildLegacyTable(sketch, *data, *context, r, &b.table);
    // Warnings also end here: without its cells there is no table to create.
    if (status != kStatusOk) {
      sketch.heap.Free(&parentBlock);
      return status;
    }
    init = &b.table;
  } else if (classIndex == ToIndex(ObjectClass::ActionButton)) {
    const LegacyReaderHooks& hooks = LegacyHooks(sketch);
    // Only 0 to 3 are known; the fraction is cut, so 2.7 gives 2, and anything else gives 0.
    const double type = Finite(FloatFrom(r + legacy_record::kValue));
    b.button =
        hooks.newButtonRecord == nullptr
            ? nullptr
            : hooks.newButtonRecord(type >= 0.0 && type <= 3.0 ? static_cast<int32_t>(type) : 0,
                                    RecordCoordinate(r, 0), RecordCoordinate(r, 4));
    // Covers both a missing hook and a hook that could make no record.
    if (b.button == nullptr) {
      sketch.heap.Free(&parentBlock);
      return kStatusUnknownCode;
    }
    init = b.button;
  }

  LabelBlock label;
  std::u16string name = RecordString(r, legacy_record::kLabel, 32, context->encoding);
  // Captions of buttons can be longer than the record's 32 characters, so they come from the class
  // data, up to 255 bytes.
  if (classIndex == ToIndex(ObjectClass::ActionButton) && !data->text.empty()) {
    // A button's caption is its label.
    name =
        LegacyText(data->text.data(), std::min<size_t>(data->text.size(), 255), context->encoding);
  }
  LabelBlock* labelArg = nullptr;
  // An empty name passes no label block at all.
  if (!name.empty()) {
    label.text = static_cast<char16_t*>(AllocWithReserve(2 * (name.size() + 1), 0));
    if (label.text == nullptr) {
      sketch.heap.Free(&parentBlock);
      return kStatusOutOfMemory;
    }
    std::copy(name.begin(), name.end(), label.text);
    label.text[name.size()] = 0;
    label.textLength = static_cast<uint16_t>(name.size());
    label.level = kLegacyLabelLevel;
    labelArg = &label;
  }

  // Moves the block out of b, so that the destructor finds 0 and does not free what now belongs to
  // the object.
  HeapHandle params = b.params;
  b.params = 0;
  // The engine takes over parents, parameters, label and the init record.
  if (b.hasCaption) b.hasCaption = false;
  // Cleared before the call, not after it, since the request is the engine's even when creation
  // fails.
  if (b.hasCalculation) b.hasCalculation = false;
  uint16_t created = 0;
  obj = CreateConstrainedObject(sketch, objectBasics, init, parentBlock, params, labelArg, true,
                                false, &created, false);
  if (obj == nullptr) return kStatusUnknownCode;
  // Colour and genus are set once more, so the values worked out above hold whatever creation
  // assigned.
  obj->color = objectBasics.color;
  obj->genus = genus;
  return FinishLegacyObject(sketch, context, index, r, obj, classIndex, row, data);
}

// What every object read gets once it exists: its text style, its place,
// a recompute, the legacy opacity and its entry in the table.
Status FinishLegacyObject(Sketch& sketch, LegacyContext* context, uint32_t index, const uint8_t* r,
                          GObj* obj, int32_t classIndex, int32_t row, const ClassData* data) {
  // Taken from the finished object, whose class creation may have settled differently from
  // classIndex.
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls->GetStyleAttributes != nullptr || classIndex == ToIndex(ObjectClass::Caption)) {
    obj->textStyle = RecordTextStyle(r, *context);
    // A caption keeps a second copy of its style, which must match the object's.
    if (HasCaptionLayout(obj)) AsCaption(obj)->text.style = obj->textStyle;
  }
  if (classIndex == ToIndex(ObjectClass::Point) &&
      (row == ToIndex(ConstraintRow::Free) || row == ToIndex(ConstraintRow::PointOnPath))) {
    double x = Finite(FloatFrom(r + legacy_record::kPosition));
    double y = Finite(FloatFrom(r + legacy_record::kPosition + 4));
    // A point on a path was saved with its own pair of numbers, and they take the place of the
    // record's position.
    if (row == ToIndex(ConstraintRow::PointOnPath) && data->hasNumbers) {
      x = Finite(data->first);
      y = Finite(data->second);
    }
    // Must come before the recompute below, which works from the position and, on a path, from the
    // parameter taken from it.
    Point::MoveTo(sketch, obj, 1, nullptr, false, x, y);
    // Replaces the zeroed parameter with the one that belongs to the stored place.
    if (row == ToIndex(ConstraintRow::PointOnPath)) Point::UpdateParameterFromPosition(sketch, obj);
  }
  // No constraint decides whether a free object exists, so it is marked as defined here.
  if (row == ToIndex(ConstraintRow::Free)) obj->defined = 1;
  GObj::Recompute(sketch, obj, nullptr, false);
  if (r[legacy_record::kFlags] & legacy_flags::kLabelPlaceRead) {
    // A circle's label: the direction of the two numbers round the circle,
    // and their offsets.
    const double first = Finite(data->first);
    const double second = Finite(data->second);
    // atan2 runs from -pi to pi, and adding a full turn to negative results gives 0 to 2 pi: the
    // numbers 0 and -1 give 3/2 pi.
    double direction = std::atan2(second, first);
    if (direction < 0.0) direction += 2.0 * kPi;
    obj->label.position = direction;
    // The two factors differ: 2.0 gives 32 across but 20 down. The clamp keeps the result within
    // 16 bits.
    obj->label.offsetX = static_cast<int16_t>(std::clamp(first * 16.0, -30000.0, 30000.0));
    obj->label.offsetY = static_cast<int16_t>(std::clamp(second * 10.0, -30000.0, 30000.0));
  } else if (obj->labelNumber == kLabelNumberUnassigned) {
    // No label place was stored: the class places the label, in the
    // little-endian form once the fonts are known.
    if (context->bigEndian) {
      LabelSvc().RefreshLabel(&sketch, obj);
    } else {
      context->labelsToPlace.push_back(index);
    }
  }
  // Only interiors (the layer that paints with opacity) were see-through in
  // the older programs; points, lines and the rest stay opaque.
  if (cls->DefaultOpacity != nullptr && classIndex != ToIndex(ObjectClass::Picture) &&
      GObj::GetLayer(sketch, obj) == kInteriorLayer) {
    // The same value goes to all interiors; it comes from the preferences, not from the file.
    obj->opacity = AppPreferences().legacyInteriorOpacity;
  }
  // Needed before the list ends: later intersection records are compared with it. With several
  // systems the last one read counts.
  if (classIndex == ToIndex(ObjectClass::CoordSystem)) context->coordSystem = obj;
  // Only now can later records name this object as a parent. A dropped object leaves null in its
  // slot.
  context->objects[index] = obj;
  context->fileFonts[index] = r[legacy_record::kFont];
  return kStatusOk;
}

}  // namespace

// Reads either form into the same little-endian layout h, so that all checks after the branch are
// written once. Both info and sketch may be null, for a caller that wants only the facts in the
// header. On success the stream stands at the first record.
Status ReadLegacySketchHeader(StreamHandle stream, Sketch* sketch, LegacyContext* context,
                              uint32_t* objectCount, SketchRunInfo* info) {
  *objectCount = 0;
  // These four bytes are either the magic of the little-endian form or already the object count of
  // the big-endian one.
  uint8_t first[4] = {};
  Status status = StreamRead(stream, 4, first);
  if (IsFailure(status)) return status;
  uint8_t h[kLegacyHeaderSize] = {};
  int16_t frameTop = 0;
  int16_t frameLeft = 0;
  if (std::memcmp(first, kLegacySketchMagic, 4) == 0) {
    context->bigEndian = false;
    status = StreamRead(stream, kLegacyHeaderSize, h);
    if (IsFailure(status)) return status;
    // The stored size counts the magic as well: 4 + 322 = 326.
    if (le::Get16(h + legacy_header::kHeaderSize) != kLegacyHeaderFileSize) {
      return kStatusWrongVersion;
    }
  } else {
    context->bigEndian = true;
    LegacyScratch scratch;
    status = ReadSwappedByTemplate(stream, kLegacyHeaderRawSize, h, kLegacyHeaderSize,
                                   kLegacyHeaderMap.data(), kLegacyHeaderMap.size(), &scratch);
    if (IsFailure(status)) return status;
    // Puts the count where the map left a gap. It has to happen before the swap, which turns it
    // round with the other fields: 00 00 00 05 becomes 5.
    std::memcpy(h, first, 4);
    SwapBytesByTemplate(h, kLegacyHeaderSize, kLegacyHeaderSwap);
    // The window offset of the old frame: top, then left.
    frameTop = static_cast<int16_t>(scratch.bytes[0] << 8 | scratch.bytes[1]);
    // The scratch bytes are outside the swapped header and still highest byte first, so they are
    // joined by hand.
    frameLeft = static_cast<int16_t>(scratch.bytes[2] << 8 | scratch.bytes[3]);
  }
  const uint32_t count = le::Get32(h + legacy_header::kCount);
  context->version = le::Get16(h + legacy_header::kVersion);
  // The count is limited here because the object table is sized from it before a single record is
  // read.
  if (context->version < kLegacyFirstVersion || context->version > kLegacyLastVersion ||
      count >= kLegacyMaxObjects) {
    return kStatusWrongVersion;
  }
  int32_t left = le::GetI16(h + legacy_header::kWindow);
  int32_t top = le::GetI16(h + legacy_header::kWindow + 2);
  int32_t width = le::GetI16(h + legacy_header::kWindow + 4);
  int32_t height = le::GetI16(h + legacy_header::kWindow + 6);
  // Takes the old frame off the window size: a height of 400 with a frame top of 40 leaves 400 -
  // 40 - 16 = 344.
  if (context->bigEndian) {
    height = height - frameTop - 16;
    width = width + (h[legacy_header::kFrameFlag] == 0 ? 32 : 0) - frameLeft - 48;
  }
  // Keeps left + width within 16 bits: from a left of 100 the width may reach 32667. A negative
  // width becomes 0.
  width = std::clamp(width, 0, 0x7FFF - std::max(left, 0));
  height = std::clamp(height, 0, 0x7FFF - std::max(top, 0));
  context->angleUnit = AngleUnitFromOld(h[legacy_header::kAngleUnit]);
  context->distanceUnit = DistanceUnitFromOld(h[legacy_header::kDistanceUnit]);
  context->coordFlag = h[legacy_header::kCoordFlag];
  context->oldScale = context->bigEndian ? 72.0 : 96.0;
  const Preferences& prefs = AppPreferences();
  // A code page set in the preferences overrides the choice by byte order.
  context->encoding = prefs.legacyCodePageOnSave != 0
                          ? prefs.legacyCodePage
                          : (context->bigEndian ? kEncodingMacRoman : kEncodingWindowsLatin);
  if (info != nullptr) {
    info->left = static_cast<int16_t>(left);
    info->top = static_cast<int16_t>(top);
    info->right = static_cast<int16_t>(left + width);
    info->bottom = static_cast<int16_t>(top + height);
    info->objectCount = count;
  }
  // The header's units and precisions become the sketch's defaults before any object is created.
  if (sketch != nullptr) {
    sketch->canvas =
        ShortRect{static_cast<int16_t>(left), static_cast<int16_t>(top),
                  static_cast<int16_t>(left + width), static_cast<int16_t>(top + height)};
    sketch->defaults.angleUnit = context->angleUnit;
    sketch->defaults.lengthUnit = context->distanceUnit;
    for (size_t i = 0; i < 3; ++i) {
      // The three settings are consecutive 16-bit words, each held to 255 at most.
      sketch->defaults.precisions[i] =
          std::min<int32_t>(le::Get16(h + legacy_header::kSettings + 2 * i), 255);
    }
  }
  *objectCount = count;
  return kStatusOk;
}

// Reads one record with its parents and class data and builds the object. There are three kinds of
// outcome: a failure ends the whole read, a warning drops this object and lets the list go on, and
// *stop ends the list, with or without a warning.
Status ReadLegacyObjectRecord(Sketch& sketch, StreamHandle stream, LegacyContext* context,
                              uint32_t index, bool* stop) {
  *stop = false;
  uint32_t start = 0;
  Status status = StreamTell(stream, &start);
  if (IsFailure(status)) return status;
  uint8_t r[kLegacyRecordSize] = {};
  if (context->bigEndian) {
    status = ReadSwappedByTemplate(stream, kLegacyRecordRawSize, r, kLegacyRecordSize,
                                   kLegacyRecordMap.data(), kLegacyRecordMap.size(), nullptr);
    // After the swap the record reads as little-endian in both forms, which the plain le::Get
    // calls below depend on.
    if (!IsFailure(status)) SwapBytesByTemplate(r, kLegacyRecordSize, kLegacyRecordSwap);
  } else {
    status = StreamRead(stream, kLegacyRecordSize, r);
  }
  if (IsFailure(status)) return status;
  const uint8_t oldClass = r[legacy_record::kClass];
  // The closing mark sits in the class byte; the other bytes of that record are not looked at.
  if (oldClass == kLegacyEndOfList) {
    *stop = true;
    return kStatusOk;
  }
  const uint16_t kind = le::Get16(r + legacy_record::kKind);
  const uint8_t construction = r[legacy_record::kConstruction];
  // All four codes index tables further on without another test. A code out of range suggests the
  // position is lost, so the list ends instead of going on to the next record.
  if (oldClass >= kLegacyClassRows.size() || construction >= kLegacyConstructions.size() ||
      kind >= kLegacyGenusRows.size() || r[legacy_record::kDisplay] >= kLegacyHidden.size()) {
    *stop = true;
    return kStatusUnknownCode;
  }
  // A length of 0 selects reading directly from the stream below.
  const uint32_t length = context->bigEndian ? 0 : le::Get32(r + legacy_record::kLength);
  const uint32_t parentCount = le::Get16(r + legacy_record::kParentCount);
  // With 2 parents the fixed part is 116 + 4 = 120 bytes, and anything beyond that is class data.
  const uint32_t fixed = kLegacyRecordSize + 2 * parentCount;
  if (length != 0 && length < fixed) {
    // A length short of the record and its parents cannot say where the
    // next record begins: the list ends here.
    *stop = true;
    return kStatusUnknownCode;
  }
  std::vector<uint16_t> parentIndexes;
  {
    ClassDataSource direct(stream, context->bigEndian);
    // The parent indexes follow the record in both forms, so they are read from the stream even
    // when the class data will come from a block.
    status = direct.ReadWords(parentCount, &parentIndexes);
    if (IsFailure(status)) return status;
  }

  int32_t classIndex = kLegacyClassRows[oldClass];
  int32_t genus = kLegacyGenusRows[kind];
  const int32_t row = kLegacyConstructions[construction].row;
  // The genus outranks the class byte here: text of a measuring kind is stored in the measurement
  // layout.
  if (genus < kFirstCompoundGenus &&
      (GenusIsA(genus, Genus::MeasurementText) || GenusIsA(genus, Genus::AnalyticText))) {
    classIndex = ToIndex(ObjectClass::Measurement);
  }
  // The old format files a circle's interior under polygons, and only the genus sets it apart.
  if (classIndex == ToIndex(ObjectClass::Polygon) && genus == ToIndex(Genus::CircleInterior)) {
    classIndex = ToIndex(ObjectClass::CircleInterior);
  }

  ClassData data;
  // The data of such an interior is still laid out like a polygon's, so reading uses that class
  // while building uses the other.
  const int32_t layoutClass = classIndex == ToIndex(ObjectClass::CircleInterior)
                                  ? ToIndex(ObjectClass::Polygon)
                                  : classIndex;
  Status read = kStatusOk;
  if (length != 0) {
    std::vector<uint8_t> body;
    ClassDataSource direct(stream, false);
    // Takes the whole body off the stream before looking into it, so the stream stands at the next
    // record even if the contents make no sense.
    read = direct.ReadBlock(length - fixed, &body);
    if (IsFailure(read)) return read;
    ClassDataSource source(&body, false);
    read = ReadLegacyClassData(layoutClass, row, *context, &source, length, parentCount, &data);
    // The record's length stands whatever its data held.
    if (IsFailure(read)) read = kStatusUnknownCode;
  } else {
    ClassDataSource source(stream, context->bigEndian);
    read = ReadLegacyClassData(layoutClass, row, *context, &source, length, parentCount, &data);
    // Nothing tells where the next record would start after a failure here, so it is passed on and
    // ends the read.
    if (IsFailure(read)) return read;
  }
  // Warnings come through here: the data was passed over, and the object is left out.
  if (read != kStatusOk) return read;
  r[legacy_record::kFlags] = data.UpdateFlags(r[legacy_record::kFlags]);
  // Comes after the class data has been read, since returning earlier would leave the stream in
  // the middle of the record.
  if (classIndex == kNoClassCode) return kStatusUnknownCode;

  std::vector<GObj*> parents;
  for (const uint16_t p : parentIndexes) {
    // File indexes start at 1, so 0 is as wrong as one past the table.
    if (p == 0 || p >= context->objects.size()) return kStatusMalformed;
    // Parents have to come earlier in the list. One that was dropped is null, so dropping an
    // object also drops whatever was built on it.
    GObj* parent = p < index ? context->objects[p] : nullptr;
    if (parent == nullptr) return kStatusUnknownCode;
    parents.push_back(parent);
  }
  try {
    return BuildLegacyObject(sketch, context, index, r, classIndex, genus, row, &data,
                             std::move(parents));
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

// Rewrites old calculation code as token words and gathers the objects it refers to. It stops at
// the first code it cannot translate; parents and tokens may then be partly filled.
Status TranslateLegacyCalculation(Sketch& sketch, const uint16_t* codes, size_t count,
                                  LegacyContext* context, std::vector<GObj*>* parents,
                                  std::vector<uint16_t>* tokens) {
  auto reference = [&](GObj* obj) {
    // An object used twice appears once among the parents, and both tokens carry its one position:
    // the first object gets 0, the next 1.
    auto at = std::find(parents->begin(), parents->end(), obj);
    if (at == parents->end()) at = parents->insert(parents->end(), obj);
    tokens->push_back(static_cast<uint16_t>(kTokenValueRef | (at - parents->begin())));
  };
  auto floatAt = [&](size_t i) {
    // A float takes two code words, the high one first: 0x3F80 and 0x0000 make 1.0.
    const uint32_t bits = static_cast<uint32_t>(codes[i]) << 16 | codes[i + 1];
    float f = 0.0f;
    std::memcpy(&f, &bits, 4);
    return static_cast<double>(f);
  };
  for (size_t i = 0; i < count; ++i) {
    const uint16_t code = codes[i];
    // The operator codes run in one block in the same order as the new ones, so subtracting the
    // first is enough.
    if (code >= legacy_code::kAdd && code <= legacy_code::kAdd + kOpNegate) {
      tokens->push_back(static_cast<uint16_t>(kTokenOperator | (code - legacy_code::kAdd)));
    } else if (code >= legacy_code::kFirstFunction &&
               code < legacy_code::kFirstFunction + kNamedFunctionCount) {
      tokens->push_back(
          static_cast<uint16_t>(kTokenFunction | (code - legacy_code::kFirstFunction)));
    } else if (code == legacy_code::kOpen) {
      tokens->push_back(kTokenOpenParen);
    } else if (code == legacy_code::kClose) {
      tokens->push_back(kTokenCloseParen);
    } else if (code == legacy_code::kPi) {
      tokens->push_back(kTokenPi);
    } else if (code == legacy_code::kE) {
      tokens->push_back(kTokenE);
    } else if (code == legacy_code::kNumber && i + 2 < count) {
      const double x = floatAt(i + 1);
      i += 2;
      if (!std::isfinite(x)) return kStatusUnknownCode;
      // Seven significant digits are about what a float holds, so 0.1 comes out as 0.1 and not
      // with its rounding tail.
      AppendNumber(x, "%.7g", tokens);
    } else if (code == legacy_code::kObjectRef && i + 1 < count) {
      const uint16_t file = codes[++i];
      GObj* obj = file < context->objects.size() ? context->objects[file] : nullptr;
      // A calculation on an object that was dropped is dropped as well.
      if (obj == nullptr) return kStatusUnknownCode;
      reference(obj);
    } else if (code == legacy_code::kValueRef && i + 2 < count) {
      const double x = floatAt(i + 1);
      i += 2;
      if (!std::isfinite(x)) return kStatusUnknownCode;
      // Puts the fixed value into the sketch as a parameter object of its own, which the
      // calculation then has as a parent like any other.
      GObj* parameter = CreateParameterWithValue(sketch, x);
      if (parameter == nullptr) return kStatusOutOfMemory;
      reference(parameter);
    } else if (code == legacy_code::kAngleUnit && i + 1 < count) {
      tokens->push_back(static_cast<uint16_t>(kTokenRadianMark + AngleUnitFromOld(codes[++i])));
    } else if (code == legacy_code::kDistanceUnit && i + 1 < count) {
      tokens->push_back(static_cast<uint16_t>(kTokenPixelMark + DistanceUnitFromOld(codes[++i])));
    } else if (code <= 9) {
      tokens->push_back(code);
    } else {
      return kStatusUnknownCode;
    }
  }
  return kStatusOk;
}

// Reads the chunks behind the object list, replaces the file's font numbers by fonts found here,
// and then places the labels that were waiting for them.
Status FinishLegacyFonts(Sketch& sketch, StreamHandle stream, LegacyContext* context) {
  std::vector<std::pair<uint16_t, int16_t>> fonts;
  Status status = kStatusOk;
  for (;;) {
    // A chunk starts with a 16-bit kind and a 32-bit length; kind 0 closes the list.
    uint8_t head[6] = {};
    status = StreamRead(stream, 6, head);
    if (status == kStatusEndOfData) {
      status = kStatusOk;  // files that end without the closing chunk
      break;
    }
    if (IsFailure(status)) break;
    const uint16_t kind = le::Get16(head);
    const uint32_t length = le::Get32(head + 2);
    if (kind == 0) break;
    std::vector<uint8_t> body;
    ClassDataSource source(stream, false);
    // Bounded by what the stream still holds, so a damaged length fails here instead of asking for
    // memory.
    status = source.ReadBlock(length, &body);
    if (IsFailure(status)) break;
    // The body has already been read, so an unknown chunk is passed by going on to the next.
    if (kind != kLegacyFontChunk) continue;
    // An entry has 34 bytes: a 16-bit number, a length byte and room for 31 characters of name. An
    // incomplete last entry is ignored.
    for (size_t at = 0; at + kLegacyFontEntrySize <= body.size(); at += kLegacyFontEntrySize) {
      const uint16_t number = le::Get16(body.data() + at);
      const size_t n = std::min<size_t>(body[at + 2], kLegacyFontEntrySize - 3);
      const int16_t font =
          DocumentEnv().LookupFileFont(reinterpret_cast<const char*>(body.data() + at + 3), n);
      fonts.emplace_back(number, font);
    }
  }
  for (size_t i = 1; i < context->objects.size(); ++i) {
    GObj* obj = context->objects[i];
    if (obj == nullptr) continue;
    // If the chunks cannot be read, the file's font numbers mean nothing here, and the objects go
    // back to the default text style.
    if (IsFailure(status)) {
      obj->textStyle = TextStyle{};
      continue;
    }
    // The number as the file gave it, because the one in the text style has already been raised to
    // at least 1.
    const int16_t old = context->fileFonts[i];
    for (const auto& [number, font] : fonts) {
      // A font that could not be found, result 0, becomes font 1.
      if (number == old) obj->textStyle.font = font == 0 ? 1 : font;
    }
  }
  // Has to follow the loop above, since a label's place depends on its font. It also runs when the
  // chunks failed.
  for (const uint32_t i : context->labelsToPlace) {
    if (i < context->objects.size() && context->objects[i] != nullptr) {
      LabelSvc().RefreshLabel(&sketch, context->objects[i]);
    }
  }
  // Trouble with the fonts does not cost the sketch; it is reported as a warning.
  return IsFailure(status) ? kStatusObjectsDropped : kStatusOk;
}

// Reads a file into an existing sketch and returns the worst status met on the way. A warning
// means that the sketch can be used but is missing something.
Status ReadLegacySketch(Sketch& sketch, StreamHandle stream, SketchRunInfo* info,
                        LongOperation* progress) {
  LegacyContext context;
  uint32_t count = 0;
  Status status = ReadLegacySketchHeader(stream, &sketch, &context, &count, info);
  if (IsFailure(status)) return status;
  // One slot more than the count, because file indexes start at 1; slot 0 stays null.
  context.objects.assign(count + 1, nullptr);
  context.fileFonts.assign(count + 1, 0);
  for (uint32_t i = 1; i <= count; ++i) {
    if (progress != nullptr) {
      uint32_t position = 0;
      if (!IsFailure(StreamTell(stream, &position))) {
        // Reports progress in units of 16 bytes of the stream position.
        ShellSvc().PollLongOperation(progress, static_cast<int32_t>(position / 16));
      }
    }
    bool stop = false;
    const Status s = ReadLegacyObjectRecord(sketch, stream, &context, i, &stop);
    // Tested ahead of the general failure check below, which would throw away the objects read so
    // far.
    if (s == kStatusEndOfData) {
      // The data ends inside the list: the page keeps what came before.
      status = WorstStatus(status, kStatusObjectsDropped);
      break;
    }
    if (IsFailure(s)) return s;
    status = WorstStatus(status, s);
    if (stop) break;
  }
  // Only the little-endian form carries these chunks. They are also looked for after a list that
  // ended early.
  if (!context.bigEndian) status = WorstStatus(status, FinishLegacyFonts(sketch, stream, &context));
  // Waits for the end of the list, so that with several systems the last one read is marked.
  if (context.coordSystem != nullptr) {
    // Snapping to the system's grid comes from the header.
    sketch.snapToGrid = context.coordFlag != 0 ? 1 : 0;
    // The file's system is the one the graph commands and snapping use.
    SetMark(sketch, kSlotCoordSystem, context.coordSystem, nullptr, false);
  }
  return status;
}

// Creates a sketch, reads the file into it and hands it over through *out. Since *out is also set
// when the status is a warning, callers must test for failure and not for a status other than OK.
Status ReadLegacySketchFromStream(Modules& modules, StreamHandle stream, uint16_t* pageWidth,
                                  uint16_t* pageHeight, Sketch** out, SketchRunInfo* info,
                                  LongOperation* progress) {
  *out = nullptr;
  Sketch* sketch = CreateSketch(nullptr, modules);
  if (sketch == nullptr) return kStatusOutOfMemory;
  SketchRunInfo local;
  // The window size is needed further down even when the caller does not ask for it.
  SketchRunInfo* run = info != nullptr ? info : &local;
  Status status = kStatusOk;
  {
    // Marks the objects made in between as coming from a file. It is put back on success and
    // failure alike, as nothing returns between the two lines.
    sketch->creationContext = kCreateReading;
    status = ReadLegacySketch(*sketch, stream, run, progress);
    sketch->creationContext = kCreateOrdinary;
    run->preferences = SketchPreferences(sketch);
    // Lays the units and precisions from the file's header over the preferences just taken from
    // the sketch.
    TakeFromSketchDefaults(sketch->defaults, &run->preferences);
    if (!IsFailure(status)) {
      // Levels the saved mark with the current undo position, so reading the file does not look
      // like an edit.
      sketch->undoSavedMark = sketch->undoCurrent;
      RecomputeAll(*sketch);
    }
  }
  if (IsFailure(status)) {
    // Objects already read belong to the sketch and go with it; *out stays null.
    DestroySketch(sketch);
    return status;
  }
  const int32_t width = run->right - run->left;
  const int32_t height = run->bottom - run->top;
  // Sizes below 50 are raised to 50. A width of zero or less leaves the caller's value alone.
  if (pageWidth != nullptr && width > 0) *pageWidth = static_cast<uint16_t>(std::max(width, 50));
  if (pageHeight != nullptr && height > 0)
    *pageHeight = static_cast<uint16_t>(std::max(height, 50));
  *out = sketch;
  return status;
}

}  // namespace vel
