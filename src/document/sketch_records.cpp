// The record run of one sketch: start record, sketch-wide records, object
// records, trailer and end record; written to and read from any stream.
#include "document/sketch_records.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "constructions/mark_slot_ops.h"
#include "document/custom_transform_records.h"
#include "document/document_environment.h"
#include "document/file_string.h"
#include "document/page.h"
#include "document/preference_records.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/base/little_endian.h"
#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/tool_list.h"
#include "engine/services/command_services.h"
#include "engine/services/text_record_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/file_code_maps.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/file_fonts.h"

namespace vel {
namespace {

// The place of a run of sketch-wide records among the objects: before the first one, between two
// of them, or after the last one. ReadSketchRecordRun takes font and style records only in
// kPrologue and applies a page's selection only in kTrailer. A sketch without objects has a
// prologue and a trailer but no run between, and a tool has two trailer runs, one on each side of
// its givens record.
enum RunMode { kPrologue, kBetween, kTrailer };

// A tool's header word at offset 8: the sketch's id in the low 16 bits and
// its flag in bit 16.
constexpr uint32_t kToolSketchFlag = 0x10000;

// Reads one record and drops its contents. ReadSketchRecords uses it to step over the end record,
// and also when PeekRecordTag gives 0: a peek says nothing about the cause, while the read returns
// the actual status.
Status PassOverSketchRecord(StreamHandle stream) {
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  return ReadRecord(stream, &tag, &length, &body);
}

// Objects are usually listed in the order of their table entries: the
// entries a few places on are fetched ahead, so that the walk does not wait
// for memory at every link.
std::vector<GObj*> ObjectsInListOrder(const Sketch* sketch) {
  // The reach of the fetch ahead. Near the end of the table ref + kAhead names no entry, so the
  // loop prefetches only when At gives an object.
  constexpr ObjRef kAhead = 8;
  std::vector<GObj*> out;
  out.reserve(sketch->objects.size());
  // The walk ends at a link of 0 or below, or at a link that leads to no object; what was gathered
  // until then is the result.
  for (ObjRef ref = sketch->firstObject; ref > 0;) {
    GObj* obj = sketch->At(ref);
    if (obj == nullptr) break;
    if (const GObj* later = sketch->At(ref + kAhead)) __builtin_prefetch(&later->next);
    out.push_back(obj);
    ref = obj->next;
  }
  return out;
}

// The list order with every object after its parents: a parent is indexed
// in the file before the objects that name it, and a child written first
// would be left out. The list is in that order unless something put an
// object before its parent; then each such object waits for its parents,
// which keeps the rest of the order.
std::vector<GObj*> ObjectsParentsFirst(const Sketch* sketch) {
  std::vector<GObj*> listed = ObjectsInListOrder(sketch);
  // kAbsent marks a table entry outside the list, kListed an object still to be placed, kOpen one
  // that is on the stack with its parents being visited, and kPlaced one that already has its
  // place. The states are indexed by the object's self, which therefore has to lie inside the
  // sketch's table.
  enum : uint8_t { kAbsent, kListed, kOpen, kPlaced };
  std::vector<uint8_t> state(sketch->objects.size(), kAbsent);
  auto at = [&](const GObj* obj) -> uint8_t& { return state[static_cast<size_t>(obj->self)]; };
  for (const GObj* obj : listed) at(obj) = kListed;
  // A first pass looks for a parent still marked kListed when its child is reached, which means
  // the parent stands later in the list. Parents outside the list are kAbsent and do not count
  // against the order. In the usual case no such parent turns up and the list is returned
  // unchanged.
  bool ordered = true;
  for (const GObj* obj : listed) {
    const int32_t parents = ParentCountIn(*sketch, obj);
    for (int32_t p = 0; p < parents && ordered; ++p) {
      const GObj* parent = ParentAtIn(*sketch, obj, p);
      if (parent != nullptr && at(parent) == kListed) ordered = false;
    }
    if (!ordered) break;
    at(obj) = kPlaced;
  }
  if (ordered) return listed;

  // The check above stopped midway and left the objects before that point marked kPlaced. They are
  // reset, or the walk below would skip them as roots and they would be missing from the result.
  for (const GObj* obj : listed) at(obj) = kListed;
  std::vector<GObj*> out;
  out.reserve(listed.size());
  // Depth first over the parents without recursion: chains of
  // constructions may be very long.
  std::vector<std::pair<GObj*, int32_t>> stack;
  // For a list A, B, C in which A is a child of C, root A is opened, C is pushed above it and
  // placed first, then A, and then B follows as its own root. C is no longer kListed when its turn
  // as a root comes, so the result is C, A, B with nothing twice.
  for (GObj* root : listed) {
    if (at(root) != kListed) continue;
    at(root) = kOpen;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
      // Both names refer into the top stack entry. A push may move the stack's storage, so next is
      // advanced before emplace_back and neither name is touched after it.
      auto& [obj, next] = stack.back();
      const int32_t parents = ParentCountIn(*sketch, obj);
      GObj* parent = next < parents ? ParentAtIn(*sketch, obj, next) : nullptr;
      if (next < parents) {
        ++next;
        // A parent outside the list, or one open further up (a cycle,
        // which a sound sketch never has), is not waited for.
        if (parent != nullptr && at(parent) == kListed) {
          at(parent) = kOpen;
          stack.emplace_back(parent, 0);
        }
        continue;
      }
      // All parents have been visited, so the object can take its place. It is added to the result
      // before pop_back, because obj is a reference into the entry that the pop destroys.
      at(obj) = kPlaced;
      out.push_back(obj);
      stack.pop_back();
    }
  }
  return out;
}

// Fonts of the styles of objects that show text, and the styles; equal
// styles share one entry.
void BuildFileFontTables(const std::vector<GObj*>& objects, SketchRunTables* tables) {
  // Classes with a text category of 6 or more are passed over; their entry in styleIndex stays at
  // the -1 that WriteSketchToStream put there. The font is entered before the style, because the
  // style records the font's position in the table.
  for (GObj* obj : objects) {
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr || cls->textCategory >= 6) continue;
    const TextStyle& style = *TextStyleSlot(obj);
    std::string name;
    uint16_t word = 0;
    // A font is entered once, and only when the environment knows a face name for it, since the
    // name is what the font record carries.
    if (std::find(tables->fonts.begin(), tables->fonts.end(), static_cast<uint16_t>(style.font)) ==
            tables->fonts.end() &&
        DocumentEnv().FontFaceName(style.font, &name, &word)) {
      tables->fonts.push_back(static_cast<uint16_t>(style.font));
    }
    // Equal styles are entered once, so at most one entry can match and the loop needs no early
    // end.
    int32_t index = -1;
    for (size_t i = 0; i < tables->styles.size(); ++i) {
      if (tables->styles[i].style == style) index = static_cast<int32_t>(i);
    }
    if (index < 0) {
      FileStyle fs;
      fs.style = style;
      // The style first keeps the font's own number and then takes its position in the font table
      // if it has one. With fonts {12, 7}, a style in font 7 gets fileFont 1; a font without a
      // face name is not in the table and keeps its number.
      fs.fileFont = style.font;
      for (size_t i = 0; i < tables->fonts.size(); ++i) {
        if (tables->fonts[i] == static_cast<uint16_t>(style.font)) {
          fs.fileFont = static_cast<int32_t>(i);
        }
      }
      tables->styles.push_back(fs);
      index = static_cast<int32_t>(tables->styles.size() - 1);
    }
    tables->styleIndex[static_cast<size_t>(obj->self)] = index;
  }
  // Texts in class data name their fonts by number in this table too.
  std::vector<uint16_t> textFonts;
  // These fonts are appended behind those of the styles. Positions already stored in fileFont must
  // not move, so the table may only grow at its end.
  for (GObj* obj : objects) TextRecordSvc().CollectTextFonts(obj, &textFonts);
  for (uint16_t font : textFonts) {
    std::string name;
    uint16_t word = 0;
    if (std::find(tables->fonts.begin(), tables->fonts.end(), font) == tables->fonts.end() &&
        DocumentEnv().FontFaceName(static_cast<int16_t>(font), &name, &word)) {
      tables->fonts.push_back(font);
    }
  }
}

Status WriteFontTables(StreamHandle stream, const FormatContext& context,
                       const SketchRunTables& tables) {
  // A font record carries no number of its own: the reader counts the records, so their order in
  // the file is the numbering that the styles refer to. Fonts therefore go out in table order and
  // ahead of the styles.
  for (uint16_t font : tables.fonts) {
    std::string name;
    uint16_t word = 0;
    DocumentEnv().FontFaceName(font, &name, &word);
    // Two bytes for the word, then the name, then zeros up to an even length. A name of 5 bytes
    // gives 11, rounded down to 10, which leaves three zeros after it; a name of 4 bytes also
    // gives 10, with four zeros. The name is thus always ended, which is where ReadFontRecord
    // stops.
    const size_t length = (name.size() + 1 + 4 + 1) & ~size_t{1};
    std::vector<uint8_t> payload(length, 0);
    le::Put16(payload.data(), word);
    std::memcpy(payload.data() + 2, name.data(), name.size());
    const Status s =
        WriteTaggedRecord(stream, kTagFontName, static_cast<uint32_t>(length), payload.data());
    if (IsFailure(s)) return s;
  }
  // Formats up to 3 get the font records but no style records.
  if (context.formatByte <= 3) return kStatusOk;
  for (const FileStyle& fs : tables.styles) {
    uint8_t payload[20] = {};
    // The order of these ten values is the layout that ReadStyleRecord takes apart again, so both
    // have to change together. The first is the position in the file's font table, not the font
    // number used in memory.
    const int16_t attributes[10] = {static_cast<int16_t>(fs.fileFont),
                                    fs.style.size,
                                    fs.style.weight,
                                    fs.style.slant,
                                    fs.style.underline,
                                    fs.style.decoration,
                                    fs.style.width,
                                    fs.style.red,
                                    fs.style.green,
                                    fs.style.blue};
    for (int i = 0; i < 10; ++i) le::Put16(payload + 2 * i, static_cast<uint16_t>(attributes[i]));
    const Status s = WriteTaggedRecord(stream, kTagFileStyle, sizeof payload, payload);
    if (IsFailure(s)) return s;
  }
  return kStatusOk;
}

// Fills the fixed start record: origin at 4, the far corner or the tool's id and flag at 8, units
// at 16, object count at 24, and zero elsewhere. WriteSketchToStream may call it twice, the second
// time with the number of objects that really went out, so the result must depend on nothing but
// its arguments.
void PutSketchHeader(uint8_t* h, const Sketch* sketch, bool isPage, const SketchRunInfo& info,
                     uint32_t objectCount, Status* status) {
  std::memset(h, 0, kSketchHeaderSize);
  // Two 16-bit values share a word, the first in the low half: left 10 and top 20 give 0x0014000A.
  // The cast to uint16_t comes first so that a negative left does not spread its sign bits over
  // the top half.
  le::Put32(h + 4, static_cast<uint16_t>(info.left) |
                       static_cast<uint32_t>(static_cast<uint16_t>(info.top)) << 16);
  if (isPage) {
    le::Put32(h + 8, static_cast<uint16_t>(info.right) |
                         static_cast<uint32_t>(static_cast<uint16_t>(info.bottom)) << 16);
  } else {
    le::Put32(h + 8, sketch->tool.sketchId | (sketch->tool.sketchFlag ? kToolSketchFlag : 0u));
  }
  int32_t angle = sketch->defaults.angleUnit;
  int32_t distance = sketch->defaults.lengthUnit;
  // Units outside 0 to 2 are replaced by the same values ReadSketchRecords falls back to, 0 for
  // the angle and 1 for the distance. The save goes on, and the loss is reported through the
  // status.
  if (angle < 0 || angle > 2) angle = 0, *status = WorstStatus(*status, kStatusSaveSettingsLost);
  if (distance < 0 || distance > 2) {
    distance = 1;
    *status = WorstStatus(*status, kStatusSaveSettingsLost);
  }
  le::Put32(h + 16, static_cast<uint32_t>(angle) | static_cast<uint32_t>(distance) << 16);
  le::Put32(h + 24, objectCount);
}

// Writes text in the file's encoding with a zero byte at the end, so an empty text still makes a
// record of one byte. The return value is the result of the write alone; characters the encoding
// cannot hold are reported through *status.
Status WriteEncodedText(StreamHandle stream, uint32_t tag, const std::u16string& text,
                        int32_t encoding, Status* status) {
  int32_t lossy = 0;
  const auto count = static_cast<int32_t>(text.size());
  // The call without a buffer only measures. The second call then converts into a payload of
  // exactly that size, with one more byte that stays zero.
  const int32_t bytes =
      ConvertTextEncoding(nullptr, 0, &lossy, encoding, text.data(), kUtf16CodePageIndex, count);
  std::vector<uint8_t> payload(static_cast<size_t>(std::max(bytes, 0)) + 1, 0);
  if (bytes > 0) {
    ConvertTextEncoding(payload.data(), bytes, &lossy, encoding, text.data(), kUtf16CodePageIndex,
                        count);
  }
  if (lossy != 0) *status = WorstStatus(*status, kStatusLossyText);
  return WriteTaggedRecord(stream, tag, static_cast<uint32_t>(payload.size()), payload.data());
}

// The counterpart of WriteEncodedText. The text ends at the first zero byte or at the end of the
// body, whichever comes first, so a body without a terminator is not read past its length.
std::u16string DecodeText(const uint8_t* body, uint32_t length, int32_t encoding, Status* status) {
  uint32_t n = 0;
  while (n < length && body[n] != 0) ++n;
  int32_t lossy = 0;
  const auto count = static_cast<int32_t>(n);
  const int32_t units =
      ConvertTextEncoding(nullptr, 0, &lossy, kUtf16CodePageIndex, body, encoding, count);
  std::u16string text(static_cast<size_t>(std::max(units, 0)), u'\0');
  if (units > 0) {
    ConvertTextEncoding(text.data(), units, &lossy, kUtf16CodePageIndex, body, encoding, count);
  }
  if (lossy != 0) *status = WorstStatus(*status, kStatusLossyText);
  return text;
}

// Writes one object through the scratch stream, so that an object the
// format cannot hold leaves nothing behind on the target.
Status WriteObjectThroughScratch(const Sketch& sketch, GObj* obj, StreamHandle stream,
                                 StreamHandle scratch, const FormatContext& context,
                                 SketchRunTables* tables, std::vector<uint8_t>* buffer) {
  // The same scratch stream serves each object in turn. Taking it back to its start means that its
  // length afterwards is the length of this object's records alone.
  RewindAfterFailedWrite(scratch, 0, 0);
  const Status status = WriteObjectRecords(sketch, obj, scratch, context, tables);
  // Nothing has reached the target yet, so on these results the target stays at the end of the
  // previous object. Other statuses that are no failure are kept and returned once the records
  // have been copied.
  if (status == kStatusNotInVersion || IsFailure(status)) return status;
  // An object's records almost always fit the scratch stream's first block:
  // they go to the target straight from there.
  StreamRecord r;
  // The short way holds only while the scratch contents lie in one block, which is what the
  // missing chunks show, and while the stream carries no earlier error. Otherwise the contents are
  // gathered into the buffer, which the caller keeps from object to object so that it is not
  // allocated anew.
  if (LoadStream(scratch, &r) && r.kind == kStreamMemory && r.chunks == nullptr &&
      r.stickyError == kStatusOk) {
    const Status s = StreamWrite(stream, r.length, r.target);
    return IsFailure(s) ? s : status;
  }
  uint32_t length = 0;
  Status s = GetStreamLength(scratch, &length);
  if (IsFailure(s)) return s;
  buffer->resize(length);
  s = ReadWholeStream(scratch, buffer->data(), length);
  if (IsFailure(s)) return s;
  s = StreamWrite(stream, length, buffer->data());
  return IsFailure(s) ? s : status;
}

// Writes the records that refer to objects by file index. It can run only after the object loop
// has filled tables.fileIndex.
Status WriteTrailer(StreamHandle stream, const Sketch* sketch, bool isPage,
                    const SketchRunInfo& info, const SketchRunTables& tables,
                    const std::vector<GObj*>& objects, int32_t encoding) {
  // Gives 0 for a reference outside the table and for an object that was left out of the file.
  // File indexes start at 1, so 0 means "not in the file", and the records below skip such
  // objects.
  auto indexOf = [&](ObjRef ref) -> uint32_t {
    return ref > 0 && static_cast<size_t>(ref) < tables.fileIndex.size()
               ? tables.fileIndex[static_cast<size_t>(ref)]
               : 0;
  };
  // The selection list is newest first; the file keeps oldest first.
  std::vector<uint32_t> selected;
  for (ObjRef ref = sketch->selectionHead; ref > 0;) {
    const GObj* obj = sketch->At(ref);
    if (obj == nullptr) break;
    if (indexOf(ref) != 0) selected.push_back(indexOf(ref));
    ref = obj->nextSelected;
  }
  if (!selected.empty()) {
    std::vector<uint8_t> payload(4 * selected.size());
    for (size_t i = 0; i < selected.size(); ++i) {
      // With the list 5, 3, 8 from its head, the payload holds 8, 3, 5, so the reader selects the
      // objects in the order in which they were first selected.
      le::Put32(payload.data() + 4 * i, selected[selected.size() - 1 - i]);
    }
    const Status s = WriteTaggedRecord(stream, kTagSelection, static_cast<uint32_t>(payload.size()),
                                       payload.data());
    if (IsFailure(s)) return s;
  }
  // A page id of 0 stands for none and gets no record. The reader sets the top bit of an id it
  // reads, so an id that came from a file is never 0.
  if (isPage && info.pageId != 0) {
    uint8_t id[2];
    le::Put16(id, info.pageId);
    const Status s = WriteTaggedRecord(stream, kTagPageId, 2, id);
    if (IsFailure(s)) return s;
  }
  const uint32_t marked =
      indexOf(sketch->markSlots[static_cast<size_t>(kMarkSlotCoordSystem)].object);
  if (marked != 0) {
    uint8_t word[4];
    le::Put32(word, marked);
    const Status s = WriteTaggedRecord(stream, kTagCoordMark, 4, word);
    if (IsFailure(s)) return s;
  }
  {
    const Status s = WriteCustomTransforms(stream, *sketch, indexOf);
    if (IsFailure(s)) return s;
  }
  if (!isPage) {
    // The givens in the tool's given order; a sketch without a given list
    // (never built as a tool) has its free objects as givens.
    std::vector<uint32_t> givens;
    // Givens that were left out of the file are skipped here, and the count in front of the
    // payload covers only those that remain. The fallback to free objects depends on the tool's
    // own list being empty, not on whether anything was left of it.
    for (const ToolGiven& given : sketch->tool.givens) {
      if (indexOf(given.object) != 0) givens.push_back(indexOf(given.object));
    }
    if (sketch->tool.givens.empty()) {
      for (const GObj* obj : objects) {
        if (RowOf(*obj) == ConstraintRow::Free && indexOf(obj->self) != 0)
          givens.push_back(indexOf(obj->self));
      }
    }
    std::vector<uint8_t> payload(4 + 4 * givens.size());
    le::Put32(payload.data(), static_cast<uint32_t>(givens.size()));
    for (size_t i = 0; i < givens.size(); ++i) le::Put32(payload.data() + 4 + 4 * i, givens[i]);
    Status s = WriteTaggedRecord(stream, kTagToolGivens, static_cast<uint32_t>(payload.size()),
                                 payload.data());
    if (IsFailure(s)) return s;
    if (sketch->tool.hasComment) {
      Status textStatus = kStatusOk;
      s = WriteEncodedText(stream, kTagToolDescription, sketch->tool.comment, encoding,
                           &textStatus);
      if (IsFailure(s)) return s;
    }
  }
  return WriteTaggedRecord(stream, isPage ? kTagPageEnd : kTagToolEnd, 0, nullptr);
}

// --- reading ---------------------------------------------------------------

struct ReadRun {
  StreamHandle stream = 0;
  FormatContext context;
  bool isPage = true;
  Sketch* sketch = nullptr;
  SketchRunTables tables;
  SketchRunInfo* info = nullptr;
  DocumentPreferences preferences;  // the sketch's, record by record
  bool headerRead = false;          // the start record filled *info
};

// Each record adds one entry, whatever font the lookup answers with, because styles refer to fonts
// by the position of their record. The word in the first two bytes is not used. The name ends at a
// zero byte or at the end of the record.
Status ReadFontRecord(const uint8_t* body, uint32_t length, SketchRunTables* tables) {
  if (length < 2) return kStatusMalformed;
  size_t n = 0;
  while (2 + n < length && body[2 + n] != 0) ++n;
  const int16_t font = DocumentEnv().LookupFileFont(reinterpret_cast<const char*>(body + 2), n);
  tables->fonts.push_back(static_cast<uint16_t>(font));
  return kStatusOk;
}

// At least the ten values must be present; anything beyond them is ignored and reported as a long
// record. The check of the font number needs the complete font table, so it relies on font records
// standing before style records.
Status ReadStyleRecord(const uint8_t* body, uint32_t length, SketchRunTables* tables) {
  if (length < 20) return kStatusMalformed;
  int16_t a[10];
  for (int i = 0; i < 10; ++i) a[i] = static_cast<int16_t>(le::Get16(body + 2 * i));
  FileStyle fs;
  fs.style = TextStyle{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], 0};
  fs.fileFont = a[0];
  // A number outside a font table is read as its first entry; without a
  // table the number stands as it is.
  if (!tables->fonts.empty() && (a[0] < 0 || static_cast<size_t>(a[0]) >= tables->fonts.size())) {
    fs.fileFont = 0;
  }
  tables->styles.push_back(fs);
  return length > 20 ? kStatusLongRecord : kStatusOk;
}

// Label counters. A counter read from outside keeps its position within
// the class's letter sequence (StringList::LabelSequence), so that the next label never reads
// past it.
constexpr uint32_t kTagPlaceholderLabel = 2399;
constexpr uint32_t kLastClassLabelTag = 2490;
// Only the first four bytes carry values, the position and the cycle; the last two are written as
// zero.
constexpr uint32_t kClassLabelRecordSize = 6;
// Thirteen entries of six bytes each.
constexpr uint32_t kLabelSequencesRecordSize = 78;
// Label classes of the 13 entries of the one-record form.
constexpr int32_t kLabelSequenceClasses[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 12};

// Sets a counter from file values and starts its number at 1. The position is held below the
// length of the class's letter sequence: 30 in a sequence of 24 letters becomes 23, and with an
// empty sequence it becomes 0. Callers pass 16-bit values, so the conversion to signed cannot turn
// negative. A class outside the table is ignored.
void StoreLoadedCounter(Sketch* sketch, int32_t labelClass, uint32_t position, uint32_t cycle) {
  if (labelClass < 0 || labelClass >= kLabelClassCount) return;
  char16_t sequence[48] = {};
  const int32_t n = std::clamp(
      CommandSvc().LoadListString(StringList::LabelSequence, labelClass, sequence, 41), 0, 40);
  LabelCounter& c = sketch->labelCounters[static_cast<size_t>(labelClass)];
  c.position = static_cast<int32_t>(position);
  if (c.position >= n) c.position = std::max(n - 1, 0);
  c.cycle = static_cast<int32_t>(cycle);
  c.number = 1;
}

// The file code of a label class; -1 for none (row 20 has its own tag).
int32_t ClassLabelCode(int32_t labelClass) {
  for (int32_t code = 0; code < kClassCount; ++code) {
    if (ClassFromFileCode(code) == labelClass) return code;
  }
  return -1;
}

// Record version 1 holds the counters of 13 classes in one block, while later versions use one
// small record for each class. ReadLabelSequences and ReadClassLabelCounter are the matching
// readers.
Status WriteLabelCounters(StreamHandle stream, const Sketch* sketch, int32_t recordVersion) {
  const auto& counters = sketch->labelCounters;
  if (recordVersion == 1) {
    uint8_t payload[kLabelSequencesRecordSize] = {};
    for (int32_t i = 0; i < 13; ++i) {
      const LabelCounter& c = counters[static_cast<size_t>(kLabelSequenceClasses[i])];
      // The limits are those ReadLabelSequences checks. A single value above them would make it
      // ignore the whole block, so values are clamped here rather than written as they are.
      le::Put16(payload + 6 * i, static_cast<uint16_t>(std::clamp(c.position, 0, 512)));
      le::Put16(payload + 6 * i + 2, static_cast<uint16_t>(std::clamp(c.cycle, 0, 32768)));
    }
    return WriteTaggedRecord(stream, kTagLabelSequences, kLabelSequencesRecordSize, payload);
  }
  for (int32_t k = 0; k < kLabelClassCount; ++k) {
    uint32_t tag = kTagPlaceholderLabel;
    if (k != kPlaceholderLabelClass) {
      const int32_t code = ClassLabelCode(k);
      // A class without a file code, or with one above 19, has no record of its own and its
      // counter is not saved.
      if (code < 0 || code > 19) continue;
      tag = kTagClassLabelBase + static_cast<uint32_t>(code);
    }
    const LabelCounter& c = counters[static_cast<size_t>(k)];
    uint8_t payload[kClassLabelRecordSize] = {};
    // The position goes into the low half and the cycle into the high half: position 3 in cycle 2
    // gives 0x00020003.
    le::Put32(payload, static_cast<uint32_t>(std::clamp(c.position, 0, 0xFFFF)) |
                           static_cast<uint32_t>(std::clamp(c.cycle, 0, 0xFFFF)) << 16);
    const Status s = WriteTaggedRecord(stream, tag, kClassLabelRecordSize, payload);
    if (IsFailure(s)) return s;
  }
  return kStatusOk;
}

// Checks the whole block before storing anything, so the counters are either all taken from the
// file or all left as they were. Only a block that is too short is an error.
Status ReadLabelSequences(Sketch* sketch, const uint8_t* body, uint32_t length) {
  if (length < kLabelSequencesRecordSize) return kStatusMalformed;
  // A block with any entry out of range is damage: it is passed over whole.
  for (int32_t i = 0; i < 13; ++i) {
    if (le::Get16(body + 6 * i) > 512 || le::Get16(body + 6 * i + 2) > 32768) {
      return length > kLabelSequencesRecordSize ? kStatusLongRecord : kStatusOk;
    }
  }
  for (int32_t i = 0; i < 13; ++i) {
    StoreLoadedCounter(sketch, kLabelSequenceClasses[i], le::Get16(body + 6 * i),
                       le::Get16(body + 6 * i + 2));
  }
  return length > kLabelSequencesRecordSize ? kStatusLongRecord : kStatusOk;
}

// A tag that leads to no label class is passed over without an error, and the sketch keeps its own
// counter.
Status ReadClassLabelCounter(Sketch* sketch, uint32_t tag, const uint8_t* body, uint32_t length) {
  if (length < kClassLabelRecordSize) return kStatusMalformed;
  int32_t labelClass = kPlaceholderLabelClass;
  if (tag != kTagPlaceholderLabel) {
    const int32_t code = static_cast<int32_t>(tag - kTagClassLabelBase);
    labelClass = code < kClassCount ? ClassFromFileCode(code) : kClassInvalid;
  }
  if (labelClass >= 0 && labelClass < kLabelClassCount) {
    const uint32_t value = le::Get32(body);
    StoreLoadedCounter(sketch, labelClass, value & 0xFFFF, value >> 16);
  }
  return length > kClassLabelRecordSize ? kStatusLongRecord : kStatusOk;
}

// Reads sketch-wide records until one comes that is not of this kind. The tag is only peeked at,
// so that record, be it an object, the tool's givens or the end record, is left in the stream for
// the caller. Tolerated oddities are gathered with WorstStatus; a failure ends the run at once.
Status ReadSketchRecordRun(ReadRun* run, RunMode mode) {
  Status status = kStatusOk;
  const StreamHandle stream = run->stream;
  for (;;) {
    const uint32_t tag = PeekRecordTag(stream);
    // No tag to be had, for example at the end of the data, is not an error here. The caller's
    // next read or its check of the end record brings it out.
    if (tag == 0) return status;
    const bool known = tag == kTagSketchName || tag == kTagSketchName2 ||
                       tag == kTagLabelSequences || tag == kTagFontName || tag == kTagFileStyle ||
                       (tag >= kTagPlaceholderLabel && tag <= kLastClassLabelTag) || tag >= 8000;
    if (!known) return status;
    if (tag >= kFirstDocumentPreferenceTag && tag <= kLastDocumentPreferenceTag) {
      // The sketch's own preferences, one record at a time; the part the
      // engine reads goes into its defaults at once, over what the start
      // record and colour records put there.
      DocumentPreferences& preferences = run->preferences;
      // The defaults are taken in first because the start record and colour records change them
      // directly. Without this step, applying the preferences below would put older values back
      // over those.
      TakeFromSketchDefaults(run->sketch->defaults, &preferences);
      const Status s = ReadPreferenceRecord(stream, &preferences);
      if (IsFailure(s)) return s;
      ApplyToSketchDefaults(preferences, &run->sketch->defaults);
      continue;
    }
    uint32_t t = 0;
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    Status s = ReadRecord(stream, &t, &length, &body);
    if (IsFailure(s)) return s;
    switch (tag) {
      case kTagSketchName:
        SketchSetName(run->sketch,
                      DecodeText(body, length, run->context.encoding, &status).c_str());
        break;
      case kTagLabelSequences:
        // The one-record form belongs to record version 1 alone; later versions use the records by
        // class.
        if (run->context.recordVersion != 1) return kStatusMalformed;
        s = ReadLabelSequences(run->sketch, body, length);
        if (IsFailure(s)) return s;
        status = WorstStatus(status, s);
        break;
      case kTagFontName:
      case kTagFileStyle:
        // The tables are closed once objects are being read, because those objects resolve font
        // and style numbers against them. A late record is passed over and only noted in the
        // status.
        if (mode != kPrologue || run->tables.objectsStarted) {
          status = WorstStatus(status, kStatusLongRecord);
          break;
        }
        s = tag == kTagFontName ? ReadFontRecord(body, length, &run->tables)
                                : ReadStyleRecord(body, length, &run->tables);
        if (IsFailure(s)) return s;
        status = WorstStatus(status, s);
        break;
      case kTagSelection:
        // File indexes can be resolved to objects only when all of them have been read, so a
        // page's selection anywhere else is passed over and noted. A tool's selection is passed
        // over silently.
        if (run->isPage && mode == kTrailer) {
          for (uint32_t i = 0; i + 4 <= length; i += 4) {
            const uint32_t index = le::Get32(body + i);
            // Index 0, an index beyond the table and an object that was not kept are all skipped,
            // and the rest of the selection still applies.
            if (run->sketch != nullptr && index >= 1 && index < run->tables.objects.size() &&
                run->tables.objects[index] != nullptr) {
              SelectObject(*run->sketch, run->tables.objects[index]);
            }
          }
        } else if (run->isPage) {
          status = WorstStatus(status, kStatusLongRecord);
        }
        break;
      case kTagPageId:
        if (run->isPage) {
          if (length < 2) return kStatusMalformed;
          if (run->info != nullptr) {
            run->info->pageId = static_cast<uint16_t>(le::Get16(body) | 0x8000);
          }
        }
        break;
      case kTagColorSlot:
        // A slot number of two bytes, then the colour, of which only the low 24 bits are kept. A
        // record that is too short or names a slot above 8 changes nothing.
        if (length >= 6) {
          const uint16_t slot = le::Get16(body);
          if (slot < 9) {
            run->sketch->defaults.colors[slot] = le::Get32(body + 2) & 0xFFFFFFu;
          }
        }
        break;
      case kTagCoordMark:
        if (run->isPage) {
          if (length != 4) return kStatusMalformed;
          const uint32_t index = le::Get32(body);
          // Marked as the commands mark it (complete, with the object's
          // in-slot flag); an object that is no coordinate system is not.
          if (index >= 1 && index < run->tables.objects.size() &&
              run->tables.objects[index] != nullptr) {
            SetMark(*run->sketch, kSlotCoordSystem, run->tables.objects[index], nullptr, false);
          }
        }
        break;
      case kTagToolDescription:
        // A page has no description of its own. In record version 1 the record is tolerated and
        // passed over, and in later versions it makes the page malformed.
        if (run->isPage) {
          if (run->context.recordVersion != 1) return kStatusMalformed;
          break;
        }
        {
          const std::u16string text = DecodeText(body, length, run->context.encoding, &status);
          // The normalized text comes back as a separate block that has to be freed here, after it
          // has been copied into the comment.
          char16_t* normal = NormalizeNewlinesToCrLf(text.c_str());
          if (normal == nullptr) return kStatusOutOfMemory;
          run->sketch->tool.comment = normal;
          run->sketch->tool.hasComment = true;
          FreeMemory(normal);
        }
        break;
      case kTagCustomTransform:
        s = ReadCustomTransform(*run->sketch, body, length, run->tables.objects,
                                &run->tables.transformNamer);
        if (IsFailure(s)) return s;
        status = WorstStatus(status, s);
        break;
      default:
        // Known tags without a case of their own, kTagSketchName2 among them, end up here with
        // their record already consumed, so the run simply goes on. Those from 8000 to 8999 are
        // noted in the status, while higher ones pass without a note.
        if (tag >= 8000 && tag <= 8999) status = WorstStatus(status, kStatusLongRecord);
        if (tag >= kTagPlaceholderLabel && tag <= kLastClassLabelTag) {
          s = ReadClassLabelCounter(run->sketch, tag, body, length);
          if (IsFailure(s)) return s;
          status = WorstStatus(status, s);
        }
        // Records of parts of the program that do not exist yet.
        break;
    }
  }
}

// Reads the list of a tool's givens and rebuilds its given and step arrays. The objects must all
// be read before, since the list names them by file index and its length is checked against the
// number of free objects among them.
Status ReadToolGivens(ReadRun* run) {
  if (PeekRecordTag(run->stream) != kTagToolGivens) return kStatusMalformed;
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  const Status s = ReadRecord(run->stream, &tag, &length, &body);
  if (IsFailure(s)) return s;
  size_t freeObjects = 0;
  for (size_t i = 1; i < run->tables.objects.size(); ++i) {
    const GObj* obj = run->tables.objects[i];
    if (obj != nullptr && RowOf(*obj) == ConstraintRow::Free) ++freeObjects;
  }
  if (length < 4) return kStatusMalformed;
  const uint32_t n = le::Get32(body);
  // The upper bound keeps the reads below inside the body: a record of 16 bytes has room for at
  // most 3 indexes after the count. More entries than free objects are allowed at this point,
  // because repeated or empty ones drop out below.
  if (n < freeObjects || n > (length - 4) / 4) return kStatusMalformed;
  std::vector<GObj*> givens;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t index = le::Get32(body + 4 + 4 * i);
    GObj* obj =
        index >= 1 && index < run->tables.objects.size() ? run->tables.objects[index] : nullptr;
    // An index named twice is one given.
    if (obj != nullptr && obj->givenIndex < 0) {
      obj->givenIndex = static_cast<int32_t>(givens.size());
      givens.push_back(obj);
    }
  }
  if (givens.size() != freeObjects) return kStatusMalformed;
  // The tool's arrays: its givens in given order, first in the step order
  // too, then the other objects in file order; each object carries its
  // step index.
  ToolRecord& tool = run->sketch->tool;
  // The givens go in first and were numbered from 0 above; the remaining objects, known by their
  // still negative givenIndex, continue the count. With 2 givens and 3 other objects the givens
  // hold 0 and 1, and the others 2, 3 and 4. From here on givenIndex is the step index for objects
  // that are no givens too.
  tool.steps.clear();
  tool.givens.clear();
  for (GObj* obj : givens) {
    tool.givens.push_back(ToolGiven{obj->self, obj->genus, false});
    tool.steps.push_back(obj->self);
  }
  for (size_t i = 1; i < run->tables.objects.size(); ++i) {
    GObj* obj = run->tables.objects[i];
    if (obj != nullptr && obj->givenIndex < 0) {
      obj->givenIndex = static_cast<int32_t>(tool.steps.size());
      tool.steps.push_back(obj->self);
    }
  }
  SortToolGivensFirst(run->sketch);
  return kStatusOk;
}

// Reads a sketch in its fixed order: start record, prologue, each object with the run after it,
// for a tool its givens and a further run, and the end record. The result is the worst tolerated
// status, or the first failure. After a failure the sketch keeps what was read so far, which
// ReadSketchFromStream uses for a page cut short.
Status ReadSketchRecords(ReadRun* run, uint16_t* pageWidth, uint16_t* pageHeight) {
  const StreamHandle stream = run->stream;
  const uint32_t startTag = PeekRecordTag(stream);
  if (startTag != kTagPageStart && startTag != kTagToolStart) {
    if (startTag == 0) {
      // If this read succeeds, the record really carries tag 0, which cannot start a sketch. If it
      // fails, the failure itself, such as the end of the data, is passed on.
      const Status s = PassOverSketchRecord(stream);
      return IsFailure(s) ? s : kStatusMalformed;
    }
    return kStatusMalformed;
  }
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  Status status = ReadRecord(stream, &tag, &length, &body);
  if (IsFailure(status)) return status;
  if (length < kSketchHeaderSize) return kStatusMalformed;
  if (length > kSketchHeaderSize) status = kStatusLongRecord;
  SketchRunInfo& info = *run->info;
  // From here on *info holds the frame from the file, so ReadSketchFromStream may take the canvas
  // from it even if the data ends later.
  run->headerRead = true;
  const uint32_t origin = le::Get32(body + 4);
  const uint32_t corner = le::Get32(body + 8);
  // The narrowing cast brings the sign back: 0xFFFF in the low half is a left of -1.
  info.left = static_cast<int16_t>(origin & 0xffff);
  info.top = static_cast<int16_t>(origin >> 16);
  if (run->isPage) {
    info.right = static_cast<int16_t>(corner & 0xffff);
    info.bottom = static_cast<int16_t>(corner >> 16);
  } else {
    run->sketch->tool.sketchId = static_cast<uint16_t>(corner & 0xffff);
    run->sketch->tool.sketchFlag = (corner & kToolSketchFlag) != 0;
  }
  const uint32_t units = le::Get32(body + 16);
  const uint32_t angle = units & 0xffff;
  const uint32_t distance = units >> 16;
  run->sketch->defaults.angleUnit = angle <= 2 ? static_cast<int32_t>(angle) : 0;
  run->sketch->defaults.lengthUnit = distance <= 2 ? static_cast<int32_t>(distance) : 1;
  const uint32_t count = le::Get32(body + 24);
  info.objectCount = count;
  if (run->isPage) {
    // The page size is shared through the caller's two variables. A width of 0 means not known yet
    // and is filled from this page; otherwise the known size replaces the page's own, while its
    // origin stays. With 800 by 600 known, a page from left 10 to right 500 gets a right of 810.
    if (pageWidth != nullptr && pageHeight != nullptr && *pageWidth == 0) {
      *pageWidth = static_cast<uint16_t>(std::max(info.right - info.left, 0));
      *pageHeight = static_cast<uint16_t>(std::max(info.bottom - info.top, 0));
    }
    if (pageWidth != nullptr && pageHeight != nullptr) {
      info.right = static_cast<int16_t>(info.left + *pageWidth);
      info.bottom = static_cast<int16_t>(info.top + *pageHeight);
    }
  }
  run->tables.objectCount = count;
  // The table grows with the objects actually read, never beyond the count: a
  // count larger than what the data holds is a run cut short, which ends
  // with the end of the data.
  run->tables.objects.assign(1, nullptr);
  // Room for the objects at once, as many as the rest of the data can hold
  // (every object record takes at least its header), so that a large
  // document's tables are not copied as they grow and a false count
  // reserves no more than the data could fill.
  uint32_t position = 0;
  uint32_t streamLength = 0;
  if (!IsFailure(StreamTell(stream, &position)) &&
      !IsFailure(GetStreamLength(stream, &streamLength)) && streamLength > position) {
    // A count of 1000 where the data has room for only 40 record headers reserves 41 entries, one
    // of them for the unused index 0.
    const size_t plausible = std::min<size_t>(count, (streamLength - position) / kRecordHeaderSize);
    try {
      run->tables.objects.reserve(plausible + 1);
      Sketch& sketch = *run->sketch;
      sketch.objects.reserve(sketch.objects.size() + plausible);
      sketch.freeSlots.reserve(sketch.objects.capacity());
    } catch (const std::bad_alloc&) {
      // Grown one by one instead, as far as memory goes.
    }
  }

  // The prologue must be read before fileFonts is set up below, because it fills the font table
  // and so decides whether there is one.
  Status s = ReadSketchRecordRun(run, kPrologue);
  if (IsFailure(s)) return s;
  status = WorstStatus(status, s);
  run->tables.objectsStarted = true;
  // As with styles, without a font table the numbers stand as they are.
  const ScopedFileFonts fileFonts(run->tables.fonts.empty() ? nullptr : &run->tables.fonts);
  for (uint32_t i = 1; i <= count; ++i) {
    // The entry is made before the object is read, so that an object which is not kept leaves null
    // at its index and those after it still sit at the index the file gives them.
    run->tables.objects.push_back(nullptr);
    s = ReadObjectRecords(*run->sketch, stream, run->context, &run->tables, i);
    if (IsFailure(s)) return s;
    status = WorstStatus(status, s);
    // The run after the last object is the trailer, where the selection is accepted. Without
    // objects this loop never runs, so the trailer is read separately below.
    s = ReadSketchRecordRun(run, i == count ? kTrailer : kBetween);
    if (IsFailure(s)) return s;
    status = WorstStatus(status, s);
  }
  if (count == 0) {
    s = ReadSketchRecordRun(run, kTrailer);
    if (IsFailure(s)) return s;
    status = WorstStatus(status, s);
  }
  if (!run->isPage) {
    // The trailer run above stopped at the givens record, which is not one of its own. The writer
    // puts the tool's description after the givens, hence the second run.
    s = ReadToolGivens(run);
    if (IsFailure(s)) return s;
    s = ReadSketchRecordRun(run, kTrailer);
    if (IsFailure(s)) return s;
    status = WorstStatus(status, s);
  }
  const uint32_t endTag = run->isPage ? kTagPageEnd : kTagToolEnd;
  const uint32_t next = PeekRecordTag(stream);
  // Any other record here means that the object count or the order of the records does not fit the
  // data. A tag of 0 is read once more to tell the end of the data from a malformed record.
  if (next != endTag) {
    if (next == 0) {
      s = PassOverSketchRecord(stream);
      return IsFailure(s) ? s : kStatusMalformed;
    }
    return kStatusMalformed;
  }
  s = PassOverSketchRecord(stream);
  return IsFailure(s) ? s : status;
}

bool AnyObject(const Sketch* sketch) {
  return sketch->firstObject > 0;
}

}  // namespace

// Writes the records in the order ReadSketchRecords expects. The start record needs the object
// count before it is known which objects the format can hold, so it may be overwritten at the end;
// the stream must then allow seeking. A null infoIn takes the frame from the sketch's canvas, if
// that is not empty. A result that is no failure may still report something lost.
Status WriteSketchToStream(StreamHandle stream, Sketch* sketch, bool isPage,
                           const FormatContext& format, const SketchRunInfo* infoIn) {
  if (sketch == nullptr) return kStatusMalformed;
  FormatContext context = format;
  context.kind = isPage ? kSectionPage : kSectionTool;
  // Formats up to 1 use record version 1 for pages and 0 for tools; later formats use 4 for both.
  context.recordVersion = format.formatByte <= 1 ? (isPage ? 1 : 0) : 4;

  SketchRunInfo info;
  if (infoIn != nullptr) {
    info = *infoIn;
  } else if (!sketch->canvas.IsEmpty()) {
    info.left = sketch->canvas.left;
    info.top = sketch->canvas.top;
    info.right = sketch->canvas.right;
    info.bottom = sketch->canvas.bottom;
  }
  const std::vector<GObj*> objects = ObjectsParentsFirst(sketch);
  SketchRunTables tables;
  // Both tables are as long as the sketch's object table, so that an object's self can index them
  // directly. They start out as "not in the file" and "no style".
  tables.fileIndex.assign(sketch->objects.size(), 0);
  tables.styleIndex.assign(sketch->objects.size(), -1);
  BuildFileFontTables(objects, &tables);

  uint32_t start = 0;
  Status s = StreamTell(stream, &start);
  if (IsFailure(s)) return s;
  Status status = kStatusOk;
  uint8_t header[kSketchHeaderSize];
  PutSketchHeader(header, sketch, isPage, info, static_cast<uint32_t>(objects.size()), &status);
  s = WriteTaggedRecord(stream, isPage ? kTagPageStart : kTagToolStart, kSketchHeaderSize, header);
  if (IsFailure(s)) return s;
  if (!sketch->name.empty()) {
    s = WriteEncodedText(stream, kTagSketchName, sketch->name, context.encoding, &status);
    if (IsFailure(s)) return s;
  }
  if (isPage) {
    s = WriteLabelCounters(stream, sketch, context.recordVersion);
    if (IsFailure(s)) return s;
  }
  if (isPage) {
    // The stamp is written with its closing zero and padded to an even length, so 15 bytes become
    // 16.
    uint8_t stamp[(sizeof kBuildStamp + 1) & ~size_t{1}] = {};
    std::memcpy(stamp, kBuildStamp, sizeof kBuildStamp);
    s = WriteTaggedRecord(stream, kTagBuildStamp, sizeof stamp, stamp);
    if (IsFailure(s)) return s;
    uint8_t backEnd[4];
    le::Put32(backEnd, static_cast<uint32_t>(AppPreferences().graphicsAcceleration));
    s = WriteTaggedRecord(stream, kTagBackEnd, 4, backEnd);
    if (IsFailure(s)) return s;
  }
  s = WriteFontTables(stream, context, tables);
  if (IsFailure(s)) return s;
  if (isPage && context.formatByte >= 2) {
    s = WritePreferenceRecords(stream, SketchPreferences(sketch));
    if (IsFailure(s)) return s;
  }

  StreamHandle scratch = kNoStream;
  s = OpenMemoryStream(0, true, &scratch);
  if (IsFailure(s)) return s;
  std::vector<uint8_t> buffer;
  uint32_t written = 0;
  // Stays in force until the function returns, so it covers the objects and the trailer alike. The
  // font table must not change any more from here on.
  const ScopedFileFonts fileFonts(tables.fonts.empty() ? nullptr : &tables.fonts);
  for (GObj* obj : objects) {
    s = WriteObjectThroughScratch(*sketch, obj, stream, scratch, context, &tables, &buffer);
    // Tested ahead of the general failure check, because an object the format cannot hold must not
    // end the save. Its file index stays 0, so the trailer does not name it either.
    if (s == kStatusNotInVersion) {
      status = WorstStatus(status, kStatusObjectsLeftOut);
      continue;
    }
    if (IsFailure(s)) {
      CloseMemoryStream(scratch);
      return s;
    }
    status = WorstStatus(status, s);
    // Indexes count only objects that were written, starting at 1. When the third of five is left
    // out, the indexes are 1, 2, 0, 3 and 4, which matches the positions the reader will count.
    tables.fileIndex[static_cast<size_t>(obj->self)] = ++written;
  }
  CloseMemoryStream(scratch);
  s = WriteTrailer(stream, sketch, isPage, info, tables, objects, context.encoding);
  if (IsFailure(s)) return s;
  // The header has the same size as before, so it overwrites the first one in place without
  // touching the records behind it. The stream is then moved back to the end, or whatever the
  // caller writes next would land on top of the sketch.
  if (written != objects.size()) {
    // Objects were left out: the start record gets the final count.
    uint32_t end = 0;
    s = StreamTell(stream, &end);
    if (IsFailure(s)) return s;
    PutSketchHeader(header, sketch, isPage, info, written, &status);
    s = StreamSeek(stream, start, kSeekSet);
    if (!IsFailure(s)) {
      s = WriteTaggedRecord(stream, isPage ? kTagPageStart : kTagToolStart, kSketchHeaderSize,
                            header);
    }
    if (!IsFailure(s)) s = StreamSeek(stream, end, kSeekSet);
    if (IsFailure(s)) return s;
  }
  // The sketch counts as saved only when nothing was lost and the format is at least 5. A save to
  // an older format, or one with any warning, leaves the mark where it was.
  if (format.formatByte >= 5 && status == kStatusOk) sketch->undoSavedMark = sketch->undoCurrent;
  return status;
}

// Creates a sketch and fills it from the stream. On success the caller gets the sketch; on failure
// it is destroyed here and *out stays null. info may be null, in which case a local record takes
// its place.
Status ReadSketchFromStream(Modules& modules, StreamHandle stream, const FormatContext& context,
                            bool isPage, uint16_t* pageWidth, uint16_t* pageHeight, Sketch** out,
                            SketchRunInfo* info) {
  *out = nullptr;
  Sketch* sketch = CreateSketch(nullptr, modules);
  if (sketch == nullptr) return kStatusOutOfMemory;
  Status status = kStatusOk;
  {
    // Pages are read in context 1, tools in 2: the classes tell them apart
    // (a page's loci take their domains from their paths again).
    sketch->creationContext = isPage ? kCreateReadingSource : kCreateReading;
    ReadRun run;
    run.stream = stream;
    run.context = context;
    run.context.kind = isPage ? kSectionPage : kSectionTool;
    run.isPage = isPage;
    run.sketch = sketch;
    SketchRunInfo local;
    run.info = info != nullptr ? info : &local;
    // Preferences start from those of the new sketch, so that a setting without a record in the
    // file keeps its initial value.
    run.preferences = SketchPreferences(sketch);
    status = ReadSketchRecords(&run, pageWidth, pageHeight);
    run.info->preferences = run.preferences;
    // Units and colours read after the last preference record are only in the defaults, so they
    // are taken in once more before the caller sees the preferences.
    TakeFromSketchDefaults(sketch->defaults, &run.info->preferences);
    // Only pages are rescued in this way; a tool cut short remains a failure. The status tells
    // whether at least one object was read.
    if (status == kStatusEndOfData && isPage) {
      // A page cut short still opens, as a copy, with what was read.
      status = AnyObject(sketch) ? kStatusObjectsDropped : kStatusSectionsSkipped;
    }
    // The reading context ends before the recompute below, which then runs on an ordinary sketch.
    sketch->creationContext = kCreateOrdinary;
    if (run.headerRead) {
      sketch->canvas = ShortRect{run.info->left, run.info->top, run.info->right, run.info->bottom};
    }
    if (!IsFailure(status)) {
      // A sketch just read has no unsaved changes.
      sketch->undoSavedMark = sketch->undoCurrent;
      if (isPage) RecomputeAll(*sketch);
    }
  }
  // By now the ReadRun, which points to the sketch, has gone out of scope, so nothing refers to
  // the sketch when it is destroyed.
  if (IsFailure(status)) {
    DestroySketch(sketch);
    return status;
  }
  *out = sketch;
  return status;
}

// Writes through a growing memory stream and hands its block to the caller. On failure the stream
// is closed here, and *block and *size stay null and 0.
Status WriteSketchToMemory(Sketch* sketch, bool isPage, const FormatContext& format, void** block,
                           uint32_t* size) {
  *block = nullptr;
  *size = 0;
  StreamHandle stream = kNoStream;
  Status status = OpenMemoryStream(0, true, &stream);
  if (IsFailure(status)) return status;
  status = WriteSketchToStream(stream, sketch, isPage, format, nullptr);
  if (IsFailure(status)) {
    CloseMemoryStream(stream);
    return status;
  }
  *block = TakeMemoryStreamBlock(stream, size);
  return *block == nullptr && *size == 0 ? kStatusOutOfMemory : status;
}

Status ReadSketchFromMemory(Modules& modules, const void* block, uint32_t size,
                            const FormatContext& context, bool isPage, Sketch** out,
                            SketchRunInfo* info) {
  *out = nullptr;
  if (block == nullptr || size == 0) return kStatusMalformed;
  // A private copy: the buffer stream reads over it and the caller's block
  // stays untouched.
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(block),
                            static_cast<const uint8_t*>(block) + size);
  StreamHandle stream = kNoStream;
  Status status = OpenBufferStream(copy.data(), size, true, &stream);
  if (IsFailure(status)) return status;
  // No page size is shared here, so the page keeps the one in its start record. The stream is
  // closed before the copy it reads from goes out of scope.
  status = ReadSketchFromStream(modules, stream, context, isPage, nullptr, nullptr, out, info);
  CloseMemoryStream(stream);
  return status;
}

}  // namespace vel
