// The records of one object: header, parents, parameter block, class data,
// label, text style, free-object state, end of object.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "constructions/axis.h"
#include "constructions/picture.h"
#include "document/file_string.h"
#include "document/picture_records.h"
#include "document/preferences.h"
#include "document/sketch_records.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/base/little_endian.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/caption_record.h"
#include "engine/objects/gobj_create.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/file_code_maps.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/strings/file_text_encoding.h"
#include "values/value_object.h"

namespace vel {
namespace {

// Row codes from here up are refused by BuildHeader, so 128 is the highest a header can carry.
constexpr int32_t kNoRowCode = 129;
// The same bound for genus codes: 100 still passes the first test in BuildHeader.
constexpr int32_t kNoGenusCode = 101;
// The fixed part ends with the eight-byte position at byte 14, and 14 + 8 = 22 is where the text
// starts.
constexpr uint32_t kLabelRecordFixed = 22;
// The lowest label level a document stores.
constexpr int32_t kStoredLabelLevel = 3;
// Room for the largest creation record of any class.
constexpr size_t kCreationUnits = 4096 / sizeof(std::max_align_t);

// Records 8000 to 8004: a picture's image in one of its forms.
bool IsImageTag(uint32_t tag) {
  return tag >= 8000 && tag <= 8004;
}

// The length goes out as 32 bits. TransferToRecord refuses blocks above 1 << 30 bytes, so the cast
// cannot cut off a size that comes from there.
Status Write(StreamHandle stream, uint32_t tag, const std::vector<uint8_t>& payload) {
  return WriteTaggedRecord(stream, tag, static_cast<uint32_t>(payload.size()), payload.data());
}

// Class data and parameter blocks name their document version through the
// file endpoint; 0 stands for the current one.
uint32_t EndpointVersion(const FormatContext& context) {
  // A record version of 0 is raised to 1, because a 0 passed on would be taken for the current
  // version. Format 4 with record version 3 gives 3, while format 5 gives 0 whatever its record
  // version.
  return context.formatByte >= 5 ? 0 : static_cast<uint32_t>(std::max(context.recordVersion, 1));
}

// Names the object by its self index. The same endpoint is the source when records are written and
// the destination when the state of a free object is read back.
TransferEndpoint ObjectEnd(const GObj* obj) {
  TransferEndpoint e;
  e.kind = kEndpointObject;
  e.object = obj->self;
  return e;
}

// Position and size depend on the use. To measure a record for writing they are null and 0, and
// the transfer leaves the needed size in the endpoint. To fill it they describe the output buffer,
// and to read they describe the record body and its length.
TransferEndpoint FileEnd(const FormatContext& context, uint8_t* position, int32_t size) {
  TransferEndpoint e;
  e.kind = kEndpointFile;
  e.position = position;
  e.size = size;
  e.callerWord = EndpointVersion(context);
  e.clipboardForm = context.clipboard ? 1 : 0;
  return e;
}

// Measure, then fill: the file form of a transfer from the object.
Status TransferToRecord(const Sketch& sketch, int32_t (*transfer)(TransferContext*), GObj* obj,
                        const FormatContext& format, std::vector<uint8_t>* out) {
  // The encoding object lives until the function returns, so the measuring and the filling pass
  // run under the same setting. With two different ones a text could need more bytes than were
  // measured.
  const ScopedFileTextEncoding encoding(format.encoding);
  // A copy out of an object only reads its sketch.
  Sketch* source = const_cast<Sketch*>(&sketch);
  TransferContext measure(*source);
  measure.op = kTransferSize;
  measure.source = ObjectEnd(obj);
  measure.destination = FileEnd(format, nullptr, 0);
  Status status = transfer(&measure);
  // A failure or a block that the version cannot hold ends the transfer here. Milder statuses are
  // kept and joined with the result of the second pass.
  if (status == kStatusNotInVersion || IsFailure(status)) return status;
  // The size is a signed number set by the transfer, so it is checked before the cast to size_t
  // below, where a negative value would turn into a huge allocation.
  if (measure.destination.size < 0 || measure.destination.size > (1 << 30)) {
    return kStatusMalformed;
  }
  out->assign(static_cast<size_t>(measure.destination.size), 0);
  TransferContext fill(*source);
  fill.op = kTransferCopy;
  fill.source = ObjectEnd(obj);
  fill.destination = FileEnd(format, out->data(), static_cast<int32_t>(out->size()));
  return WorstStatus(status, transfer(&fill));
}

size_t TextLength(const char16_t* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Header fields written by format byte; 13 when the format cannot hold the
// object.
Status BuildHeader(const GObj* obj, const FormatContext& context, std::vector<uint8_t>* out) {
  // Row and genus are translated into file codes, but the class index is stored as it is, so
  // renumbering the classes would change what files mean.
  const int32_t rowCode = FileCodeFromRow(obj->row);
  int32_t genusCode = FileCodeFromGenus(obj->genus);
  const int32_t classCode = obj->classIndex;
  if (rowCode < 0 || rowCode >= kNoRowCode || genusCode < 0 || genusCode >= kNoGenusCode ||
      classCode < 0 || classCode >= kClassCount) {
    return kStatusNotInVersion;
  }
  Status status = kStatusOk;
  int32_t hidden = obj->hidden;
  const int32_t f = context.formatByte;
  // The replacements must come before the limits. Genus code 92 exceeds 84 and would be refused,
  // but as 63 it passes; 98 passes as 78, at the price of a status that reports a lost setting.
  if (f == 4) {
    if (genusCode == 92) genusCode = 63;
    if (genusCode == 98) {
      genusCode = 78;
      status = kStatusSaveSettingsLost;
    }
    if (rowCode > 92 || genusCode > 84 || classCode > 17) return kStatusNotInVersion;
  } else if (f < 4) {
    // Formats below 4 have tighter limits. Genus code 92 again passes as 63, the highest one
    // allowed, whereas 98 has no replacement here and makes the object unwritable.
    if (genusCode == 92) genusCode = 63;
    if (rowCode > 74 || genusCode >= 64 || classCode > 11) return kStatusNotInVersion;
    // Values from 5 up become 1, which is also what ParseHeader puts in place of a value above 4.
    if (hidden >= 5) {
      hidden = 1;
      status = kStatusSaveSettingsLost;
    }
  }
  out->assign(ObjectHeaderSize(f), 0);
  uint8_t* h = out->data();
  le::Put16(h + 0, static_cast<uint16_t>(rowCode));
  le::Put16(h + 2, static_cast<uint16_t>(hidden));
  le::Put16(h + 4, static_cast<uint16_t>(obj->traced));
  le::Put16(h + 6, static_cast<uint16_t>(classCode));
  le::Put16(h + 8, static_cast<uint16_t>(genusCode));
  if (f >= 5) {
    // Three four-bit fields share the word: width 2, line style 1 and point style 3 give 0x312.
    // ParseHeader takes them apart with the same shifts, so both places must change together.
    le::Put16(h + 10, static_cast<uint16_t>((obj->lineWidth & 0xF) | (obj->lineStyle & 0xF) << 4 |
                                            (obj->pointStyle & 0xF) << 8));
  } else {
    // Older formats have one code for width and style together, and the width is tested first: a
    // line wider than 1 is code 2 whatever its style. The point style is not stored, and
    // ParseHeader sets it to 1.
    le::Put16(h + 10, obj->lineWidth > 1 ? 2 : obj->lineStyle == 2 ? 1 : 0);
  }
  // The size chosen by ObjectHeaderSize decides which fields exist, so these tests keep the writes
  // inside the buffer.
  if (out->size() >= 16) {
    h[12] = static_cast<uint8_t>(obj->color);
    h[13] = static_cast<uint8_t>(obj->color >> 8);
    h[14] = static_cast<uint8_t>(obj->color >> 16);
  }
  if (out->size() >= kObjectHeaderFullSize) {
    // Opacity is stored as a fraction of 65535 and clamped first so that it fits 16 bits: 0.5
    // gives 32767.5, which rounds to 32768.
    const float opacity = std::clamp(obj->opacity, 0.0f, 1.0f);
    le::Put16(h + 16, static_cast<uint16_t>(std::lround(static_cast<double>(opacity) * 65535.0)));
    // The number starts at byte 20, not directly after the opacity; bytes 18 and 19 stay zero from
    // the assign above.
    le::Put32(h + 20, static_cast<uint32_t>(obj->labelNumber));
    le::Put32(h + 24, static_cast<uint32_t>(obj->styleFlags));
  }
  return status;
}

// Asked in both directions: the writer stores a style record just for such objects, and the reader
// applies one to them alone. An unknown class counts as showing no text.
bool ShowsTextStyle(const GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  return cls != nullptr && cls->textCategory < 6;
}

}  // namespace

// Returns a pointer into the object itself, so a caller that writes through it changes the object.
// It stays usable no longer than the object does.
TextStyle* TextStyleSlot(GObj* obj) {
  if (IsValueObject(obj)) return &AsValueObject(obj)->labelStyle;
  // A text draws with its text record's style; the object's own copy may
  // lag behind it (a colour given to the selected text).
  if (HasCaptionLayout(obj)) return &AsCaption(obj)->text.style;
  return &obj->textStyle;
}

namespace {

// The label record: u16 level, shown and match-by-label flags, s16 offset
// x and y, two zero words, the position as a little-endian double, then at
// byte 22 the text as a file string in the document's code page.
std::vector<uint8_t> LabelRecord(const LabelBlock& label, int32_t encoding, Status* status) {
  // The text must not be null, as its length is counted here; WriteObjectRecords checks this
  // before it calls.
  const auto n = static_cast<int32_t>(TextLength(label.text));
  int32_t lossy = 0;
  // Without an output buffer the call just gives the size. A size of 0 means that the text cannot
  // be encoded, and room for an empty file string is made instead, so that the record still has a
  // well-formed text.
  uint32_t textSize = EncodeFileString(n, &lossy, encoding, label.text, nullptr);
  if (textSize == 0) textSize = EncodeFileString(0, &lossy, encoding, u"", nullptr);
  std::vector<uint8_t> out(kLabelRecordFixed + textSize, 0);
  uint8_t* p = out.data();
  // The clamp matches ReadLabelRecord, which refuses a level above 8 and would have the whole
  // object dropped for it.
  le::Put16(p, static_cast<uint16_t>(std::clamp(label.level, 0, 8)));
  le::Put16(p + 2, static_cast<uint16_t>(label.shown != 0 ? 1 : 0));
  le::Put16(p + 4, label.word);
  le::Put16(p + 6, static_cast<uint16_t>(label.offsetX));
  le::Put16(p + 8, static_cast<uint16_t>(label.offsetY));
  le::PutDouble(p + 14, label.position);
  // If encoding fails, an empty text is written and the loss is reported through the status, while
  // the other label fields are kept.
  if (EncodeFileString(n, &lossy, encoding, label.text, p + kLabelRecordFixed) == 0) {
    EncodeFileString(0, &lossy, encoding, u"", p + kLabelRecordFixed);
    lossy = 1;
  }
  if (lossy != 0) *status = WorstStatus(*status, kStatusLossyText);
  return out;
}

Status ReadLabelRecord(const uint8_t* body, uint32_t length, int32_t encoding, LabelBlock* label) {
  // The shortest record has 24 bytes: the 22 fixed ones and the u16 byte count of the text, which
  // is read below.
  if (length < kLabelRecordFixed + 2) return kStatusMalformed;
  const uint16_t level = le::Get16(body);
  if (level > 8) return kStatusUnknownCode;
  const uint32_t available = length - kLabelRecordFixed;
  const uint8_t* text = body + kLabelRecordFixed;
  const uint32_t bytes = le::Get16(text);
  // The count must fit into what follows it. A record of 30 bytes leaves 8 after the fixed part, 2
  // of them for the count itself, so at most 6 text bytes are accepted.
  if (bytes > available - 2) return kStatusMalformed;
  // Surplus bytes after the text do not spoil the label; they are merely reported.
  Status status =
      length > kLabelRecordFixed + FileStringSize(bytes) ? kStatusLongRecord : kStatusOk;
  int32_t lossy = 0;
  // This call only counts. The count includes the closing zero, as the write to chars[units - 1]
  // below relies on, so 1 means an empty text and 0 or less a text that cannot be decoded.
  const int32_t units = DecodeFileString(text, available, encoding, nullptr, 0, &lossy);
  if (units <= 0) return kStatusMalformed;
  label->level = level;
  label->shown = le::Get16(body + 2) != 0 ? 1 : 0;
  label->word = le::Get16(body + 4);
  label->offsetX = static_cast<int16_t>(le::Get16(body + 6));
  label->offsetY = static_cast<int16_t>(le::Get16(body + 8));
  label->position = le::GetDouble(body + 14);
  // A position that is not a number places the label afresh.
  if (!std::isfinite(label->position)) label->position = 9101966.0335;
  if (units > 1) {
    auto* chars = static_cast<char16_t*>(AllocWithReserve(2 * static_cast<size_t>(units), 0));
    if (chars == nullptr) return kStatusOutOfMemory;
    DecodeFileString(text, available, encoding, chars, units, &lossy);
    chars[units - 1] = 0;
    const int32_t n = static_cast<int32_t>(TextLength(chars));
    // The length is counted again because a zero inside the decoded text ends it early. A text
    // that is empty or too long for the 16-bit length is given back, and the label stays without
    // text.
    if (n == 0 || n > 65534) {
      FreeMemory(chars);
    } else {
      label->text = chars;
      label->textLength = static_cast<uint16_t>(n);
    }
  }
  if (lossy != 0) status = WorstStatus(status, kStatusLossyText);
  return status;
}

// A nonzero textLength marks a text that the label owns, since ReadLabelRecord sets both together.
// The reset afterwards keeps a second call from freeing the same text again.
void FreeLabel(LabelBlock* label) {
  if (label->textLength != 0) FreeMemory(label->text);
  *label = LabelBlock{};
}

// Numbers that are negative, have bit 0x8000 set or lie past the table come back unchanged. With
// three fonts in the table, 2 gives the entry fonts[2] while 3 stays 3.
int32_t FontFromFileFont(const SketchRunTables& tables, int32_t number) {
  if (number < 0 || (number & 0x8000) != 0 || static_cast<size_t>(number) >= tables.fonts.size()) {
    return number;
  }
  return tables.fonts[static_cast<size_t>(number)];
}

Status ReadRecordOf(StreamHandle stream, uint32_t* tag, uint32_t* length, const uint8_t** body) {
  return ReadRecord(stream, tag, length, body);
}

// Skips one record whatever it holds.
Status PassOverObject(StreamHandle stream) {
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  return ReadRecord(stream, &tag, &length, &body);
}

// Init data of a class, built from its class-data record; released through
// the class's Init slot as the engine does.
struct InitData {
  // The flag filled says whether the storage holds a finished record whose contents must be
  // released. The storage is freed with this struct in any case; the contents need the class's
  // Init, called with a null object.
  explicit InitData(Sketch& into) : sketch(into) {}
  Sketch& sketch;  // where the object is being read
  const GObjClass* cls = nullptr;
  std::unique_ptr<std::max_align_t[]> storage;
  bool filled = false;
  void* Get() { return filled ? storage.get() : nullptr; }
  void Release() {
    // Clearing the flag afterwards makes a later Release, such as the one in the destructor, do
    // nothing.
    if (filled && cls != nullptr && cls->Init != nullptr) cls->Init(sketch, nullptr, storage.get());
    filled = false;
  }
  // Called when the contents pass to the engine. From then on Get answers null, so the pointer has
  // to be fetched before.
  void Disown() { filled = false; }
  ~InitData() { Release(); }
};

// Works in two passes over the same record body, first to check and measure it, then to build the
// creation record in init. The caller must have checked that the class has a TransferClassData
// slot.
Status ReadClassData(Sketch& sketch, const GObjClass* cls, const FormatContext& context,
                     const uint8_t* body, uint32_t length, InitData* init) {
  const ScopedFileTextEncoding encoding(context.encoding);
  // Creation records are small fixed structs that the class fills in place
  // already while it measures, so the block is made before the measure.
  init->cls = cls;
  // Units of max_align_t give the block an alignment that suits the ordinary structs the classes
  // place in it.
  init->storage.reset(new (std::nothrow) std::max_align_t[kCreationUnits]);
  if (init->storage == nullptr) return kStatusOutOfMemory;
  std::memset(static_cast<void*>(init->storage.get()), 0,
              kCreationUnits * sizeof(std::max_align_t));
  TransferContext measure(sketch);
  measure.op = kTransferSize;
  measure.source = FileEnd(context, const_cast<uint8_t*>(body), static_cast<int32_t>(length));
  measure.destination.kind = kEndpointCreation;
  measure.destination.position = reinterpret_cast<uint8_t*>(init->storage.get());
  // Going in, the size tells the transfer how much room there is; coming out, it is the size of
  // the creation record, which is checked against the same room below.
  measure.destination.size = static_cast<int32_t>(kCreationUnits * sizeof(std::max_align_t));
  Status status = cls->TransferClassData(&measure);
  if (IsFailure(status)) return status;
  const int32_t size = measure.destination.size;
  if (size <= 0 || static_cast<size_t>(size) > kCreationUnits * sizeof(std::max_align_t)) {
    return kStatusMalformed;
  }
  TransferContext fill(sketch);
  fill.op = kTransferCopy;
  fill.source = FileEnd(context, const_cast<uint8_t*>(body), static_cast<int32_t>(length));
  fill.destination.kind = kEndpointCreation;
  fill.destination.position = reinterpret_cast<uint8_t*>(init->storage.get());
  fill.destination.size = size;
  status = cls->TransferClassData(&fill);
  // A failed read releases what it built itself.
  if (!IsFailure(status)) init->filled = true;
  return status;
}

// A parameter block read into a new heap block; the row named by its code
// word must know how to read it.
Status ReadParams(Sketch& sketch, const FormatContext& context, const uint8_t* body,
                  uint32_t length, HeapHandle* params) {
  // The first word selects the construction row whose transfer can read the rest, so a shorter
  // block cannot be interpreted at all.
  if (length < 4) return kStatusMalformed;
  const int32_t row = RowFromFileCode(le::Get16(body));
  const ConstraintDesc* desc = GetConstraint(row);
  if (desc == nullptr || desc->TransferParams == nullptr) return kStatusUnknownCode;
  TransferContext measure(sketch);
  measure.op = kTransferSize;
  measure.source = FileEnd(context, const_cast<uint8_t*>(body), static_cast<int32_t>(length));
  measure.destination.kind = kEndpointMemory;
  Status status = desc->TransferParams(&measure);
  if (IsFailure(status)) return status;
  // A block this version cannot take (a point on a path whose path is of
  // no kind with points) makes the object unknown: it alone is dropped.
  if (status == kStatusNotInVersion || status == kStatusUnknownCode) return kStatusUnknownCode;
  const int32_t size = measure.destination.size;
  // The form in memory may be larger than the one in the file, but by no more than 65536 bytes, so
  // that a damaged record cannot ask for an enormous block. The lower bound covers the four
  // leading bytes that are left out of the heap block below.
  if (size < 4 || size > static_cast<int32_t>(length) + (1 << 16)) return kStatusMalformed;
  // The transfer fills a temporary buffer first, because the heap block must not contain the
  // leading four bytes that this form starts with. It also means that a failing transfer leaves no
  // heap block behind.
  std::vector<uint8_t> memory(static_cast<size_t>(size), 0);
  TransferContext fill(sketch);
  fill.op = kTransferCopy;
  fill.source = FileEnd(context, const_cast<uint8_t*>(body), static_cast<int32_t>(length));
  fill.destination.kind = kEndpointMemory;
  fill.destination.position = memory.data();
  fill.destination.size = size;
  status = WorstStatus(status, desc->TransferParams(&fill));
  if (status == kStatusNotInVersion) return kStatusUnknownCode;
  if (IsFailure(status) || status == kStatusUnknownCode) return status;
  // The heap counts in units of four bytes, so the size is rounded up. A size of 14 leaves 10
  // bytes after the lead and takes (14 - 4 + 3) / 4 = 3 units; the memset keeps the last 2 of
  // these 12 bytes zero.
  const auto items = static_cast<uint32_t>((size - 4 + 3) / 4);
  if (!sketch.heap.AllocCounted(items, params, items)) return kStatusOutOfMemory;
  uint8_t* data = reinterpret_cast<uint8_t*>(sketch.heap.GetBlockData(*params, nullptr));
  std::memset(data, 0, static_cast<size_t>(items) * 4);
  std::memcpy(data, memory.data() + 4, static_cast<size_t>(size - 4));
  return status;
}

struct ObjectHeaderFields {
  ObjectBasics basics;
  uint32_t color = 0;
};

// Treats bad values in two ways. A row, genus or class that cannot be resolved gives
// kStatusUnknownCode and costs the object, while hidden, width and style values out of range are
// replaced by usable ones and reported as kStatusLongRecord.
Status ParseHeader(const FormatContext& context, const uint8_t* h, uint32_t length,
                   ObjectHeaderFields* out) {
  if (length < kObjectHeaderMinSize) return kStatusMalformed;
  Status status = kStatusOk;
  ObjectBasics& objectBasics = out->basics;
  const int32_t row = RowFromFileCode(le::Get16(h));
  int32_t genus = GenusFromFileCode(le::Get16(h + 8));
  const int32_t classIndex = ClassFromFileCode(le::Get16(h + 6));
  const ConstraintDesc* desc = GetConstraint(row);
  // An unknown genus code can be made good from the row, as long as the row's own genus is not one
  // of the compound ones.
  if (genus == kGenusInvalid && desc != nullptr && desc->genus < kFirstCompoundGenus) {
    genus = desc->genus;
  }
  if (desc == nullptr || genus == kGenusInvalid || GetClass(classIndex) == nullptr) {
    return kStatusUnknownCode;
  }
  // A picture only on a row that places pictures: another class's evaluator
  // would take its record for one of its own.
  if (classIndex == ToIndex(ObjectClass::Picture) && row != ToIndex(ConstraintRow::Free) &&
      desc->classIndex != ToIndex(ObjectClass::Picture) && desc->classIndex != kClassOfParentBase) {
    return kStatusUnknownCode;
  }
  objectBasics.row = row;
  objectBasics.genus = genus;
  objectBasics.classIndex = classIndex;
  int32_t hidden = le::Get16(h + 2);
  if (hidden > 4) {
    hidden = 1;
    status = kStatusLongRecord;
  }
  objectBasics.hidden = hidden;
  objectBasics.traced = le::Get16(h + 4);
  const uint16_t style = le::Get16(h + 10);
  if (context.formatByte >= 5) {
    objectBasics.lineWidth = style & 0xF;
    objectBasics.lineStyle = style >> 4 & 0xF;
    objectBasics.pointStyle = style >> 8 & 0xF;
    if (objectBasics.lineWidth >= 4) objectBasics.lineWidth = 1, status = kStatusLongRecord;
    if (objectBasics.lineStyle >= 3) objectBasics.lineStyle = 2, status = kStatusLongRecord;
    if (objectBasics.pointStyle >= 4) objectBasics.pointStyle = 2, status = kStatusLongRecord;
    if (style >= 4096) status = kStatusLongRecord;
  } else {
    objectBasics.pointStyle = 1;
    // Reverses the single code of the older formats: 0 is width 1 with style 1, 1 is width 1 with
    // style 2, and 2 is width 2 with style 2. A code above 2 is read as 1.
    const int32_t code = style > 2 ? 1 : style;
    objectBasics.lineWidth = code == 2 ? 2 : 1;
    objectBasics.lineStyle = code == 0 ? 1 : 2;
    if (style > 2) status = kStatusLongRecord;
  }
  // With record version 1 the colour stays 0 even if the header is long enough, and
  // ReadObjectRecords then looks for a default colour of the class. The mask removes byte 15,
  // which is not part of the colour.
  if (length >= 16 && context.recordVersion > 1) {
    out->color = le::Get32(h + 12) & 0xFFFFFFu;
  }
  objectBasics.opacity = 1.0f;
  objectBasics.labelNumber = kLabelNumberUnassigned;
  objectBasics.styleFlags = 0;
  // Each field is taken when the record holds it whole.
  if (length >= 18) {
    const float opacity = static_cast<float>(le::Get16(h + 16) / 65535.0);
    objectBasics.opacity = opacity >= 0.0f && opacity <= 1.0f ? opacity : 1.0f;
  }
  if (length >= 24) objectBasics.labelNumber = static_cast<int32_t>(le::Get32(h + 20));
  if (length >= 28) objectBasics.styleFlags = static_cast<int32_t>(le::Get32(h + 24));
  if (length > kObjectHeaderFullSize) status = WorstStatus(status, kStatusLongRecord);
  objectBasics.color = out->color;
  return status;
}

// Lists the results that leave a usable object. If anything else has been gathered by the time the
// object would be created, ReadObjectRecords drops it.
bool KeepsReading(Status s) {
  return s == kStatusOk || s == kStatusShortRecord || s == kStatusLongRecord ||
         s == kStatusLossyText;
}

}  // namespace

// BuildHeader allocates this size and fills what fits, and the reader measures current headers
// against it. Format 4 ends after the colour, and older ones come without it.
uint32_t ObjectHeaderSize(int32_t formatByte) {
  if (formatByte >= 5) return kObjectHeaderFullSize;
  return formatByte >= 4 ? 16 : kObjectHeaderMinSize;
}

// Writes the records in the order in which the reader takes them, ending at once on a stream
// failure and gathering milder statuses into the result. kStatusNotInVersion can come back after
// some records have gone out, so it does not mean that the stream is untouched.
Status WriteObjectRecords(const Sketch& sketch, GObj* obj, StreamHandle stream,
                          const FormatContext& context, SketchRunTables* tables) {
  const GObjClass* cls = GetClass(obj->classIndex);
  const ConstraintDesc* desc = GetConstraint(obj->row);
  if (cls == nullptr || desc == nullptr) return kStatusNotInVersion;
  // An older version may need the object in a form it knows (a caption
  // whose references it cannot hold goes as plain text); the object is
  // put back whatever happens below.
  const uint32_t version = EndpointVersion(context);
  Status status = kStatusOk;
  // Only for the time of the write: the object goes back as it was.
  Sketch& writing = const_cast<Sketch&>(sketch);
  // Its destructor runs on each way out, early returns included, and calls PrepareLegacyWrite with
  // version 0 to restore the object.
  struct PutBack {
    Sketch& sketch;
    const GObjClass* cls;
    GObj* obj;
    bool armed;
    ~PutBack() {
      if (armed) cls->PrepareLegacyWrite(sketch, obj, 0);
    }
  } putBack{writing, cls, obj, false};
  if (version != 0 && cls->PrepareLegacyWrite != nullptr) {
    // Armed before the call, so that a preparation that ends in a failure is undone as well.
    putBack.armed = true;
    status = cls->PrepareLegacyWrite(writing, obj, static_cast<int32_t>(version));
    if (status == kStatusNotInVersion || IsFailure(status)) return status;
  }
  // One buffer serves several records in turn. Each use assigns it a new size filled with zeros,
  // so nothing of the previous record is left in it.
  std::vector<uint8_t> payload;
  status = WorstStatus(status, BuildHeader(obj, context, &payload));
  if (status == kStatusNotInVersion) return status;
  Status written = Write(stream, kTagObjectHeader, payload);
  if (IsFailure(written)) return written;

  const int32_t parents = ParentCountIn(sketch, obj);
  if (parents > 0) {
    // The record is a u32 count followed by one u32 per parent, so two parents take 4 + 4 * 2 = 12
    // bytes.
    payload.assign(4 + 4 * static_cast<size_t>(parents), 0);
    le::Put32(payload.data(), static_cast<uint32_t>(parents));
    for (int32_t i = 0; i < parents; ++i) {
      const GObj* parent = ParentAtIn(sketch, obj, i);
      const uint32_t index =
          parent != nullptr && static_cast<size_t>(parent->self) < tables->fileIndex.size()
              ? tables->fileIndex[static_cast<size_t>(parent->self)]
              : 0;
      // A parent left out takes its dependents with it.
      if (index == 0) return kStatusNotInVersion;
      le::Put32(payload.data() + 4 + 4 * i, index);
    }
    written = Write(stream, kTagParents, payload);
    if (IsFailure(written)) return written;
  }
  if (obj->params != 0 && desc->TransferParams != nullptr) {
    const Status s = TransferToRecord(sketch, desc->TransferParams, obj, context, &payload);
    if (s == kStatusNotInVersion || IsFailure(s)) return s;
    // In writing, a block whose code is unknown is treated like one that the version cannot hold:
    // the object is refused, not the whole file.
    if (s == kStatusUnknownCode) return kStatusNotInVersion;
    status = WorstStatus(status, s);
    written = Write(stream, kTagParams, payload);
    if (IsFailure(written)) return written;
  }
  if (cls->TransferClassData != nullptr) {
    const Status s = TransferToRecord(sketch, cls->TransferClassData, obj, context, &payload);
    if (s == kStatusNotInVersion || IsFailure(s)) return s;
    status = WorstStatus(status, s);
    // The class index is part of the tag. The reader compares it with the class in the header
    // before it lets that class read the data.
    written = Write(stream, kTagClassDataBase + static_cast<uint32_t>(obj->classIndex), payload);
    if (IsFailure(written)) return written;
  }
  // Placeholders and names derived from the parents (levels 0 to 2) are made
  // again when the object is read: only a label asked for by name or given
  // by the user is stored.
  if (obj->label.level >= kStoredLabelLevel && obj->label.text != nullptr &&
      obj->label.text[0] != 0) {
    written = Write(stream, kTagLabelText, LabelRecord(obj->label, context.encoding, &status));
    if (IsFailure(written)) return written;
  }
  const size_t self = static_cast<size_t>(obj->self);
  // The style index is looked up by the object's self index, and a negative entry means that no
  // style was collected for it.
  if (ShowsTextStyle(obj) && self < tables->styleIndex.size() && tables->styleIndex[self] >= 0) {
    const int32_t index = tables->styleIndex[self];
    // Newer records refer to the style table of the file, whereas older ones spell the style out
    // in six bytes: flags, size and font.
    if (context.recordVersion > 2) {
      payload.assign(2, 0);
      le::Put16(payload.data(), static_cast<uint16_t>(index));
      written = Write(stream, kTagTextStyle, payload);
    } else {
      const FileStyle& fs = tables->styles[static_cast<size_t>(index)];
      payload.assign(6, 0);
      // Weight, slant and underline set to 2 give the bits 1, 2 and 4, so a text with weight and
      // underline set has the flags 5.
      le::Put16(payload.data(), static_cast<uint16_t>((fs.style.weight == 2 ? 1 : 0) |
                                                      (fs.style.slant == 2 ? 2 : 0) |
                                                      (fs.style.underline == 2 ? 4 : 0)));
      le::Put16(payload.data() + 2, static_cast<uint16_t>(fs.style.size));
      // The font number is stored one higher, so font 0 is written as 1; the reader subtracts the
      // one again and is left with -1 for a stored 0.
      le::Put16(payload.data() + 4, static_cast<uint16_t>(fs.fileFont + 1));
      written = Write(stream, kTagOldTextStyle, payload);
    }
    if (IsFailure(written)) return written;
  }
  // The state is stored for free objects alone. The reader accepts the record under the same
  // condition, so both tests must stay alike.
  if (RowOf(*obj) == ConstraintRow::Free && cls->TransferState != nullptr) {
    const Status s = TransferToRecord(sketch, cls->TransferState, obj, context, &payload);
    if (s == kStatusNotInVersion || IsFailure(s)) return s;
    status = WorstStatus(status, s);
    written = Write(stream, kTagFreeStateBase + static_cast<uint32_t>(obj->classIndex), payload);
    if (IsFailure(written)) return written;
  }
  // The record has no body: its presence is the whole message, and a draggable object has none.
  if (context.recordVersion >= 2 && obj->draggable == 0) {
    written = WriteTaggedRecord(stream, kTagNotDraggable, 0, nullptr);
    if (IsFailure(written)) return written;
  }
  if (ClassOf(obj) == ObjectClass::Picture && IsSourcePicture(obj)) {
    // Whatever the format, a source picture carries or names its image.
    const uint32_t white = 0xFFFFFF;
    written = WritePictureImage(obj, stream, context.formatByte, white);
    if (IsFailure(written)) return written;
    status = WorstStatus(status, written);
  }
  // Version 1 objects have no end record. The reader finds their end by the first tag that it
  // cannot assign to the object.
  if (context.recordVersion > 1) {
    written = WriteTaggedRecord(stream, kTagObjectEnd, 0, nullptr);
    if (IsFailure(written)) return written;
  }
  return status;
}

// Passes over what is left of an object whose header has been read. Tags are peeked first, so in a
// page a record that belongs to the next object or to the page stays unread for the caller.
// Running out of records is no failure here.
Status SkipObjectRecords(StreamHandle stream, bool isPage) {
  for (;;) {
    const uint32_t tag = PeekRecordTag(stream);
    if (tag == 0) return kStatusOk;
    if (isPage &&
        (tag >= 8000 || tag == kTagPageEnd || tag == kTagToolEnd || tag == kTagObjectHeader)) {
      return kStatusOk;
    }
    const Status status = PassOverObject(stream);
    if (IsFailure(status)) return status;
    // Tested after the record has been passed over, so the end record reached this way is consumed
    // too.
    if (tag == kTagObjectEnd) return kStatusOk;
  }
}

// Works in two phases. Header, parents, parameters, class data and label are gathered first,
// because the create call needs them together; style, state and image are then read into the
// finished object. Damage ends the read with a failure, whereas an object that cannot be built is
// skipped and reported as dropped. The tables must already have a slot for fileIndex.
Status ReadObjectRecords(Sketch& sketch, StreamHandle stream, const FormatContext& context,
                         SketchRunTables* tables, uint32_t fileIndex) {
  const bool isPage = context.kind == kSectionPage;
  uint32_t tag = PeekRecordTag(stream);
  if (tag == 0) {
    // Nothing complete remains: the caller learns why from the stream.
    uint32_t t = 0;
    uint32_t n = 0;
    const uint8_t* b = nullptr;
    const Status s = ReadRecordOf(stream, &t, &n, &b);
    return IsFailure(s) ? s : kStatusMalformed;
  }
  if (tag != kTagObjectHeader) return kStatusMalformed;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  Status status = ReadRecordOf(stream, &tag, &length, &body);
  if (IsFailure(status)) return status;
  ObjectHeaderFields header;
  status = ParseHeader(context, body, length, &header);
  // A malformed header ends the read with no attempt to skip the object, unlike an unknown code,
  // which is handled by drop below.
  if (status == kStatusMalformed) return status;
  if (length < ObjectHeaderSize(context.formatByte) && context.formatByte >= 5) {
    status = WorstStatus(status, kStatusShortRecord);
  }
  // Moves the stream past the rest of the object and then reports the given reason. A failure
  // while skipping goes first, since the stream can no longer be relied on for the next object.
  auto drop = [&](Status why) {
    const Status skipped = SkipObjectRecords(stream, isPage);
    return IsFailure(skipped) ? skipped : why;
  };
  if (status == kStatusUnknownCode) return drop(kStatusObjectsDropped);
  const GObjClass* cls = GetClass(header.basics.classIndex);
  const ConstraintDesc* desc = GetConstraint(header.basics.row);
  // Classes and constructions this program does not build yet are objects
  // of unknown kind: they have no slots and no evaluator to stand on.
  if (cls->HitTest == nullptr ||
      (RowOf(header.basics) != ConstraintRow::Free && desc->Evaluate == nullptr)) {
    return drop(kStatusObjectsDropped);
  }

  HeapHandle parents = 0;
  HeapHandle params = 0;
  LabelBlock label;
  InitData init(sketch);
  // Releases what was gathered for an object that has not been created. In the returns below the
  // comma operator runs this first and then yields the status. It must not run after the create
  // call, which has been given these parts.
  auto cleanup = [&]() {
    sketch.heap.Free(&parents);
    sketch.heap.Free(&params);
    FreeLabel(&label);
    init.Release();
  };
  // Two results are kept apart: this one condemns the object alone, while status gathers remarks
  // on an object that is still built. Once it is set, the blocks below are passed by and drop
  // skips their records.
  Status objectStatus = kStatusOk;  // 12 once the object cannot be built

  if (PeekRecordTag(stream) == kTagParents) {
    Status s = ReadRecordOf(stream, &tag, &length, &body);
    if (IsFailure(s)) return cleanup(), s;
    if (length < 4) return cleanup(), kStatusMalformed;
    const uint32_t n = le::Get32(body);
    // Dividing avoids an overflow. With n = 0x40000000 the product 4 * n would wrap to 0 in 32
    // bits and pass, whereas a record of 12 bytes allows (12 - 4) / 4 = 2 parents.
    if (n > (length - 4) / 4) return cleanup(), kStatusMalformed;
    if (length > 4 + 4 * n) status = WorstStatus(status, kStatusLongRecord);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t index = le::Get32(body + 4 + 4 * i);
      // Parents come before their children: a later index is damage.
      if (index == 0 || index >= fileIndex || index > tables->objectCount) {
        return cleanup(), kStatusMalformed;
      }
      const GObj* parent = tables->objects[index];
      // A parent that was dropped left its slot null, so the loss spreads to its children and
      // theirs in turn. The loop goes on in order to find damaged indexes among the remaining
      // parents.
      if (parent == nullptr) {
        objectStatus = kStatusObjectsDropped;
        continue;
      }
      if (!sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(parent->self))) {
        return cleanup(), kStatusOutOfMemory;
      }
    }
  }
  // The row decides the class the engine builds; class data read for
  // another class would be handed to the wrong class to own and release.
  if (objectStatus == kStatusOk && ClassForRow(sketch, header.basics.row, header.basics.classIndex,
                                               parents) != header.basics.classIndex) {
    objectStatus = kStatusObjectsDropped;
  }
  if (objectStatus == kStatusOk && PeekRecordTag(stream) == kTagParams) {
    Status s = ReadRecordOf(stream, &tag, &length, &body);
    if (IsFailure(s)) return cleanup(), s;
    s = ReadParams(sketch, context, body, length, &params);
    // An unknown parameter block costs this object alone, while a real failure ends the whole
    // read.
    if (s == kStatusUnknownCode) {
      objectStatus = kStatusObjectsDropped;
    } else if (IsFailure(s)) {
      return cleanup(), s;
    } else {
      status = WorstStatus(status, s);
    }
  }
  if (objectStatus == kStatusOk && cls->TransferClassData != nullptr) {
    tag = PeekRecordTag(stream);
    // Accepts the data tag of any class, so that data meant for another class is noticed and drops
    // the object. Without such a record init stays empty and the create call receives null.
    if (tag >= kTagClassDataBase && tag < kTagClassDataBase + kClassCount) {
      Status s = ReadRecordOf(stream, &tag, &length, &body);
      if (IsFailure(s)) return cleanup(), s;
      if (tag != kTagClassDataBase + static_cast<uint32_t>(header.basics.classIndex)) {
        objectStatus = kStatusObjectsDropped;
      } else {
        s = ReadClassData(sketch, cls, context, body, length, &init);
        if (IsFailure(s)) return cleanup(), s;
        status = WorstStatus(status, s);
      }
    }
  }
  if (objectStatus == kStatusOk && PeekRecordTag(stream) == kTagLabelText) {
    Status s = ReadRecordOf(stream, &tag, &length, &body);
    if (IsFailure(s)) return cleanup(), s;
    s = ReadLabelRecord(body, length, context.encoding, &label);
    if (s == kStatusUnknownCode) {
      objectStatus = kStatusObjectsDropped;
    } else if (IsFailure(s)) {
      return cleanup(), s;
    } else {
      status = WorstStatus(status, s);
    }
  }
  // The gathered parts are released before the skip, and a reason that concerns the object itself
  // takes precedence over the general status.
  if (objectStatus != kStatusOk || !KeepsReading(status)) {
    cleanup();
    return drop(objectStatus != kStatusOk ? objectStatus : status);
  }

  uint16_t created = 0;
  // A label whose text decoded to nothing is not passed on, so its level and offsets are ignored
  // as if there had been no label record.
  LabelBlock* labelArg = label.text != nullptr ? &label : nullptr;
  // Fetched before Disown, after which Get answers null. The storage itself stays with init until
  // this function returns.
  void* initData = init.Get();
  init.Disown();  // the engine takes it over whatever happens
  GObj* obj = CreateConstrainedObject(sketch, header.basics, initData, parents, params, labelArg,
                                      true, false, &created, false);
  // These parts were handed to the create call. Forgetting them here keeps the local names from
  // being used to free them again.
  parents = 0;
  params = 0;
  if (labelArg != nullptr) label = LabelBlock{};
  if (obj == nullptr) return drop(kStatusObjectsDropped);
  // The stored genus stands: a calculation's genus follows the units it
  // had when it was saved, not the row's.
  obj->genus = header.basics.genus;
  obj->color = header.color;
  obj->opacity = header.basics.opacity;
  // ParseHeader has left the colour at 0 for these versions, so the sketch's default for the class
  // is used when the class names a valid slot.
  if (context.recordVersion <= 1 && cls->GetDefaultColorSlot != nullptr) {
    const int32_t slot = cls->GetDefaultColorSlot(sketch, obj);
    if (slot >= 0 && slot < kColorSlotCount) {
      obj->color = sketch.defaults.colors[static_cast<size_t>(slot)];
    }
  }

  // From here on a failure destroys the finished object. Its slot in the table is still unset, as
  // that is filled on the last line.
  auto fail = [&](Status s) {
    GObj::Destroy(sketch, obj, true, true);
    return s;
  };
  // The first two flags let a style and a state record be taken once each; a repeated one falls
  // through to the break. The third tells whether an image came before the end record.
  bool styleRead = false;
  bool stateRead = false;
  bool imageRead = false;
  auto readImage = [&]() {
    imageRead = true;
    return ReadPictureImage(obj, stream, &AppPreferences().pictureColor);
  };
  // Each round peeks at a tag. Branches that read their record themselves end with continue, while
  // the others fall out of the chain to the call at the bottom that passes over the record. A
  // branch doing neither would see the same tag forever.
  for (;;) {
    tag = PeekRecordTag(stream);
    if (IsImageTag(tag) && ClassOf(obj) == ObjectClass::Picture) {
      const Status s = readImage();
      if (IsFailure(s)) return fail(s);
      status = WorstStatus(status, s);
      continue;
    } else if (IsImageTag(tag)) {
      status = WorstStatus(status, kStatusLongRecord);
    } else if (tag == kTagNotDraggable) {
      obj->draggable = 0;
    } else if (tag >= 8005 && context.recordVersion >= 2 && tag != kTagObjectEnd) {
      if (tag < 9000) status = WorstStatus(status, kStatusLongRecord);
    } else if (!styleRead && (tag == kTagTextStyle || tag == kTagOldTextStyle)) {
      Status s = ReadRecordOf(stream, &tag, &length, &body);
      if (IsFailure(s)) return fail(s);
      styleRead = true;
      TextStyle style;
      if (tag == kTagTextStyle) {
        if (length < 2) return fail(kStatusMalformed);
        const uint16_t index = le::Get16(body);
        // An index outside the table is no failure: the style keeps its initial values.
        if (index < tables->styles.size()) {
          const FileStyle& fs = tables->styles[index];
          style = fs.style;
          style.font = static_cast<int16_t>(FontFromFileFont(*tables, fs.fileFont));
        }
      } else {
        if (length < 6) return fail(kStatusMalformed);
        const uint16_t flags = le::Get16(body);
        style.weight = (flags & 1) ? 2 : 1;
        style.slant = (flags & 2) ? 2 : 1;
        style.underline = (flags & 4) ? 2 : 1;
        style.size = static_cast<int16_t>(le::Get16(body + 2));
        // Undoes the shift by one: a stored 3 means fonts[2], and a stored 0 or a number past the
        // table gives font 1.
        const int32_t number = le::Get16(body + 4) - 1;
        style.font = number >= 0 && static_cast<size_t>(number) < tables->fonts.size()
                         ? static_cast<int16_t>(tables->fonts[static_cast<size_t>(number)])
                         : 1;
      }
      // The record has been consumed by now, so a class that shows no text simply ignores it.
      if (ShowsTextStyle(obj)) {
        *TextStyleSlot(obj) = style;
        // Texts keep the style twice: what draws and what the format bar shows.
        if (HasCaptionLayout(obj)) obj->textStyle = style;
      }
      // An axis's tick labels take the style one size step smaller.
      if (IsAxis(obj)) axis::SetLabelStyle(obj, obj);
      continue;
    } else if (!stateRead && RowOf(*obj) == ConstraintRow::Free && cls->TransferState != nullptr &&
               (tag == kTagFreeStateBase + static_cast<uint32_t>(obj->classIndex) ||
                tag == kTagFreeStateBase - 1)) {
      Status s = ReadRecordOf(stream, &tag, &length, &body);
      if (IsFailure(s)) return fail(s);
      stateRead = true;
      // One pass is enough here, because the destination is the object itself and no buffer has to
      // be measured.
      TransferContext read(sketch);
      read.op = kTransferCopy;
      read.source = FileEnd(context, const_cast<uint8_t*>(body), static_cast<int32_t>(length));
      read.destination = ObjectEnd(obj);
      s = cls->TransferState(&read);
      if (IsFailure(s)) return fail(s);
      status = WorstStatus(status, s);
      // The check near the top lets free objects through without an Evaluate slot, so it is the
      // stored state that marks them as defined here.
      obj->defined = 1;
      continue;
    } else {
      break;
    }
    const Status s = PassOverObject(stream);
    if (IsFailure(s)) return fail(s);
  }
  if (context.recordVersion >= 2) {
    // Reading the unexpected record lets a stream that has run out report its own failure; if a
    // record does come, the object is malformed because the end record should have stood here.
    if (PeekRecordTag(stream) != kTagObjectEnd) {
      const Status s = PassOverObject(stream);
      return fail(IsFailure(s) ? s : kStatusMalformed);
    }
    Status s = PassOverObject(stream);
    if (IsFailure(s)) return fail(s);
    // Some writers put a picture's image after its end record.
    const bool imageBefore = imageRead;
    // The test uses the copy taken before the loop, because readImage sets imageRead and would
    // otherwise end the loop after the first of several image records.
    while (!imageBefore && ClassOf(obj) == ObjectClass::Picture &&
           IsImageTag(PeekRecordTag(stream))) {
      s = readImage();
      if (IsFailure(s)) return fail(s);
      status = WorstStatus(status, s);
    }
  }
  // Registered last, when nothing can fail any more, so that later objects never find a parent
  // that has been destroyed.
  tables->objects[fileIndex] = obj;
  return status;
}

}  // namespace vel
