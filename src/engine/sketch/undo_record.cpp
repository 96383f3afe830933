/*
 * Builds, links and frees the records of a sketch's undo history. A record is created with its
 * header and optional name, filled through the write pointer, closed with an end mark and then
 * pushed, after which the history owns it. `undoCurrent` is the newest done step and `undoRedo`
 * the oldest redoable one; both sit in one linked list. Steps that leave the history go through
 * `Discard`, which first releases what their sub-records own. Joining replaces several steps with
 * one callback step that keeps them as a private list.
 */
#include "engine/sketch/undo_record.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "engine/base/catalogue.h"
#include "engine/base/little_endian.h"
#include "engine/base/refresh_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/command_services.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_capture.h"

namespace vel {
namespace {

int32_t StepUndoRedoOf(Sketch& sketch, bool undo) {
  return StepUndoRedo(sketch, undo);
}
UndoStepper g_stepper = &StepUndoRedoOf;
std::array<UndoKindHandler, 256> g_kindHandlers{};

// Packs genus and number into one selector: genus 3 gives 4 for one object and 5 for several. A
// count of zero gives `kGenusSelectorNone`, whatever the genus.
int16_t SelectorFor(int32_t genus, int32_t count) {
  if (count == 0) return kGenusSelectorNone;
  return static_cast<int16_t>(genus * 2 - 2 + (count > 1 ? 1 : 0));
}

// Objects a step owns while they are unlinked die with the step.
void DestroyListed(Sketch& sketch, const uint8_t* payload, uint32_t length) {
  for (uint32_t offset = 0; offset + 4 <= length; offset += 4) {
    // Handles that no longer resolve are skipped, and linked objects are left alone because the
    // sketch still holds them.
    GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(payload + offset)));
    if (obj != nullptr && !GObj::IsLinked(obj)) GObj::Destroy(sketch, obj, false, true);
  }
}

// Kinds whose routines belong to other libraries.
bool IsOwnerKind(UndoKind kind) {
  // These ranges follow the numeric order of `UndoKind`, so a kind inserted inside one of them
  // becomes an owner kind as well.
  return (kind >= UndoKind::MergePoints && kind <= UndoKind::Split) ||
         (kind >= UndoKind::PlotDomain && kind <= UndoKind::GridForm) ||
         (kind >= UndoKind::PictureState && kind <= UndoKind::CaptionWidth) ||
         kind == UndoKind::MergeData || kind == UndoKind::GroupRelink ||
         kind == UndoKind::CaptionStyle;
}

// Frees a step together with what it owns. The caller must have read the record's links
// beforehand, since the record is gone on return.
void Discard(Sketch& sketch, UndoRecord* record, bool redoSide) {
  uint8_t* at = FirstUndoSubRecord(record);
  uint8_t* end = record->bytes + record->capacity;
  UndoSubRecord sub;
  while (NextUndoSubRecord(&at, end, &sub)) {
    // On the redo side a creation has been undone, and on the undo side a deletion is in force; in
    // both cases the listed objects are out of the sketch and belong to the step. In the two
    // opposite cases they are live and must survive.
    if ((sub.kind == UndoKind::Created && redoSide) ||
        (sub.kind == UndoKind::Deleted && !redoSide)) {
      DestroyListed(sketch, sub.payload, sub.length);
    } else if (sub.kind == UndoKind::Looks) {
      DiscardLooks(sub);
    } else if (sub.kind == UndoKind::Callback) {
      UndoCallback function = nullptr;
      void* userData = nullptr;
      if (ReadUndoCallback(sub, &function, &userData) && function != nullptr) {
        // This is the last message the callback gets from this step, so it is where the user data
        // can be released, as `RunJoinedSteps` does.
        function(sketch, userData, redoSide ? kUndoMessageDiscardRedo : kUndoMessageDiscardUndo,
                 nullptr);
      }
    } else if (const UndoKindHandler* handler = FindUndoKindHandler(sub.kind)) {
      if (handler->discard) handler->discard(sketch, sub, redoSide);
    }
  }
  UndoRecord::Free(record);
}

// Steps joined into one: the oldest and the newest, still linked among
// themselves.
struct JoinedSteps {
  UndoRecord* first = nullptr;
  UndoRecord* last = nullptr;
};

// Callback of a joined step. The walks stop at the stored end records, and the first nonzero
// result ends the walk and is passed on to the caller.
int32_t RunJoinedSteps(Sketch& sketch, void* userData, int32_t message, void*) {
  auto* joined = static_cast<JoinedSteps*>(userData);
  switch (message) {
    case kUndoMessageUndo:
      for (UndoRecord* r = joined->last; r != nullptr; r = r == joined->first ? nullptr : r->prev) {
        const int32_t result = ApplyUndoRecord(sketch, r, true);
        if (result != 0) return result;
      }
      return 0;
    case kUndoMessageRedo:
      for (UndoRecord* r = joined->first; r != nullptr; r = r == joined->last ? nullptr : r->next) {
        const int32_t result = ApplyUndoRecord(sketch, r, false);
        if (result != 0) return result;
      }
      return 0;
    case kUndoMessageDiscardRedo:
    case kUndoMessageDiscardUndo: {
      // The pointers are collected first because `Discard` frees each record, and its links with
      // it.
      std::vector<UndoRecord*> records;
      for (UndoRecord* r = joined->first; r != nullptr; r = r == joined->last ? nullptr : r->next) {
        records.push_back(r);
      }
      const bool redoSide = message == kUndoMessageDiscardRedo;
      // As the history lets go of them: the redo side from the newest.
      if (redoSide) std::reverse(records.begin(), records.end());
      for (UndoRecord* r : records) Discard(sketch, r, redoSide);
      delete joined;
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

// With steps A, B, C and mark A, `first` becomes B and `last` C, and the new record follows A. A
// mark that is not in the list fails too: the walk then ends at the oldest step, whose `prev` is
// null and not the mark.
bool JoinUndoStepsSince(Sketch& sketch, UndoRecord* mark, const char16_t* name) {
  UndoRecord* last = sketch.undoCurrent;
  // Without redoable steps the current step is also the newest, so nothing after `last` has to be
  // relinked.
  if (last == nullptr || last == mark || sketch.undoRedo != nullptr) return false;
  UndoRecord* first = last;
  while (first->prev != nullptr && first->prev != mark) first = first->prev;
  if (first == last || first->prev != mark) return false;
  auto* joined = new (std::nothrow) JoinedSteps{first, last};
  if (joined == nullptr) return false;
  UndoDescriptor descriptor;
  descriptor.genusSelector = kGenusSelectorNone;
  descriptor.nameText = name;
  uint8_t* write = nullptr;
  // The payload is one header word plus the two pointers; `Create` adds the room for the end mark
  // itself.
  UndoRecord* record = UndoRecord::Create(&sketch, descriptor, 0,
                                          4 + static_cast<int32_t>(kUndoCallbackPayload), &write);
  if (record == nullptr) {
    delete joined;
    return false;
  }
  const UndoCallback function = &RunJoinedSteps;
  void* userData = joined;
  const uint32_t header = UndoHeaderWord(UndoKind::Callback, kUndoCallbackPayload);
  std::memcpy(write, &header, 4);
  std::memcpy(write + 4, &function, sizeof(UndoCallback));
  std::memcpy(write + 4 + sizeof(UndoCallback), &userData, sizeof(void*));
  UndoRecord::Close(record, write + 4 + kUndoCallbackPayload);
  // The joined steps stop being positions the history can stand on, so a saved mark on one of them
  // could not be matched again. A saved mark on `mark` itself stays valid.
  for (UndoRecord* r = first; r != nullptr; r = r == last ? nullptr : r->next) {
    if (sketch.undoSavedMark == r) sketch.undoSavedMark = UnreachableSavedMark();
  }
  // The joined steps leave the list; the new one stands in their place.
  first->prev = nullptr;
  // Only the outer ends are cut; the links between the joined steps remain, as `RunJoinedSteps`
  // follows them.
  last->next = nullptr;
  record->prev = mark;
  record->next = nullptr;
  if (mark != nullptr) mark->next = record;
  sketch.undoCurrent = record;
  sketch.undoRedo = nullptr;
  sketch.undoLastPushed = record;
  ++sketch.undoPushCount;
  return true;
}

void SetUndoStepper(UndoStepper stepper) {
  g_stepper = stepper != nullptr ? stepper : &StepUndoRedoOf;
}

// Call this after `undoCurrent` has moved. The modified state can change just when the move leaves
// the saved position or arrives at it; a move between two unsaved positions does not touch the
// document class.
void NoteUndoPositionChanged(Sketch* sketch, UndoRecord* before) {
  if (sketch == nullptr) return;
  if (before == sketch->undoSavedMark || sketch->undoCurrent == sketch->undoSavedMark) {
    CommandSvc().MarkCommandClassDirty(RefreshClass::Document);
  }
  if (IsDisplayedSketch(sketch)) CommandSvc().MarkCommandClassDirty(RefreshClass::History);
}

// Grows a record by copying it into a larger buffer. Pointers into the old bytes, including
// sub-record views, are stale after success.
bool AppendUndoSubRecord(UndoRecord* record, UndoKind kind, const uint8_t* payload, size_t length) {
  if (record == nullptr || record->bytes == nullptr) return false;
  uint8_t* at = FirstUndoSubRecord(record);
  uint8_t* end = record->bytes + record->capacity;
  UndoSubRecord sub;
  // The walk leaves `at` on the end mark, because a failing `NextUndoSubRecord` does not advance
  // it. The new sub-record overwrites that mark.
  while (NextUndoSubRecord(&at, end, &sub)) {
  }
  if (at == nullptr || at > end || length > 0xffffff) return false;
  const size_t used = static_cast<size_t>(at - record->bytes);
  // Header word, payload and a new end mark: 16 used bytes and a payload of 8 give 16 + 4 + 8 + 4
  // = 32.
  const size_t capacity = used + 4 + length + 4;
  auto* bytes = static_cast<uint8_t*>(AllocWithReserve(capacity, kAllocZero));
  if (bytes == nullptr) return false;
  std::memcpy(bytes, record->bytes, used);
  uint8_t* write = bytes + used;
  le::Put32(write, UndoHeaderWord(kind, static_cast<uint32_t>(length)));
  write += 4;
  if (length > 0) std::memcpy(write, payload, length);
  write += length;
  // The old bytes are released only after the copy, so a failed allocation leaves the record
  // intact.
  FreeMemory(record->bytes);
  record->bytes = bytes;
  record->capacity = static_cast<uint32_t>(capacity);
  UndoRecord::Close(record, write);
  return true;
}

bool NextUndoSubRecord(uint8_t** at, uint8_t* end, UndoSubRecord* out) {
  if (at == nullptr || *at == nullptr || end == nullptr || out == nullptr) return false;
  if (*at > end || end - *at < 4) return false;
  const uint32_t header = le::Get32(*at);
  const UndoKind kind = UndoKindOfHeader(header);
  const uint32_t length = header & 0xffffff;
  // At least four bytes remain here, so the subtraction cannot wrap. With 12 bytes left, a length
  // of 8 is accepted and 9 ends the walk.
  if (kind == UndoKind::End || static_cast<uint64_t>(end - *at) - 4 < length) return false;
  out->kind = kind;
  out->length = length;
  out->payload = *at + 4;
  out->rest = *at + 4 + length;
  out->end = end;
  *at = out->rest;
  return true;
}

// Skips the header by its stored length. In a record with a text name the result is the `Name`
// sub-record, so walkers meet that one too. A header length beyond the capacity gives the end of
// the bytes, where a walk finds nothing.
uint8_t* FirstUndoSubRecord(UndoRecord* record) {
  if (record == nullptr || record->bytes == nullptr || record->capacity < 4) return nullptr;
  const uint32_t length = le::Get32(record->bytes) & 0xffffff;
  if (length > record->capacity - 4) return record->bytes + record->capacity;
  return record->bytes + 4 + length;
}

// A second registration replaces the first, and one with both routines null makes the kind count
// as unregistered again.
bool RegisterUndoKind(UndoKind kind, const UndoKindHandler& handler) {
  if (!IsOwnerKind(kind)) return false;
  g_kindHandlers[ToIndex(kind)] = handler;
  return true;
}

// One of the two routines may still be null in the returned handler, so callers test the one they
// need.
const UndoKindHandler* FindUndoKindHandler(UndoKind kind) {
  if (!IsOwnerKind(kind)) return nullptr;
  const UndoKindHandler& handler = g_kindHandlers[ToIndex(kind)];
  return handler.apply != nullptr || handler.discard != nullptr ? &handler : nullptr;
}

bool ReadUndoCallback(const UndoSubRecord& sub, UndoCallback* function, void** userData) {
  if (sub.kind != UndoKind::Callback || sub.length < kUndoCallbackPayload) return false;
  // Copied bytewise, since the payload need not be aligned for pointers.
  std::memcpy(function, sub.payload, sizeof(UndoCallback));
  std::memcpy(userData, sub.payload + sizeof(UndoCallback), sizeof(void*));
  return true;
}

UndoRecord* UndoRecord::Create(const Sketch* sketch, const UndoDescriptor& descriptor,
                               int32_t slots, int32_t payload, uint8_t** write) {
  // These limits keep the 32-bit capacity sum below from overflowing.
  if (slots < 0 || payload < 0 || slots > (1 << 22) || payload > (1 << 24)) return nullptr;
  uint32_t nameBytes = 0;
  if (descriptor.nameText != nullptr) {
    uint32_t chars = 0;
    while (descriptor.nameText[chars] != 0 && chars < 4096) ++chars;
    // Header word plus the text with its terminator, rounded up to four bytes: "Undo" takes 10
    // bytes, padded to 12, so 16 in all.
    nameBytes = 4 + ((2 * (chars + 1) + 3) & ~3u);
  }
  const uint32_t capacity =
      16 + nameBytes + static_cast<uint32_t>(payload) + 4 * static_cast<uint32_t>(slots) + 4;
  auto* record = static_cast<UndoRecord*>(AllocWithReserve(sizeof(UndoRecord), kAllocZero));
  if (record == nullptr) return nullptr;
  record->bytes = static_cast<uint8_t*>(AllocWithReserve(capacity, kAllocZero));
  if (record->bytes == nullptr) {
    FreeMemory(record);
    return nullptr;
  }
  record->capacity = capacity;
  uint8_t* at = record->bytes;
  // The header's 12 payload bytes are eight unused ones, the name id at offset 12 and the genus
  // selector at offset 14, which `NameId` and `GenusSelector` read back.
  le::Put32(at, UndoHeaderWord(UndoKind::Header, 12));
  // The history links live in the record itself; their words stay zero.
  uint16_t nameId = descriptor.nameText ? 0 : descriptor.nameId;
  if (descriptor.secondParameter) nameId |= 0x8000;
  std::memcpy(at + 12, &nameId, 2);
  int16_t selector = descriptor.genusSelector;
  if (selector == kGenusSelectorComputed) {
    int32_t genus = 0;
    int32_t count = 0;
    for (GObj* obj = sketch ? sketch->At(sketch->selectionHead) : nullptr; obj != nullptr;
         obj = sketch->At(obj->nextSelected)) {
      genus = CommonGenus(genus, obj->genus);
      ++count;
    }
    // An empty selection, or no sketch, gives selector 0 here and not `kGenusSelectorNone`.
    selector = count == 0 ? SelectorFor(1, 1) : SelectorFor(genus, count);
  }
  std::memcpy(at + 14, &selector, 2);
  at += 16;
  if (descriptor.nameText != nullptr) {
    le::Put32(at, UndoHeaderWord(UndoKind::Name, nameBytes - 4));
    // The bound leaves at least the last two bytes untouched; they are zero from the allocation
    // and end the text.
    for (uint32_t i = 0; descriptor.nameText[i] != 0 && 4 + 2 * i + 2 < nameBytes; ++i) {
      std::memcpy(at + 4 + 2 * i, &descriptor.nameText[i], 2);
    }
    at += nameBytes;
  }
  *write = at;
  // Makes the record walkable at once. The caller's first sub-record overwrites this mark, so it
  // has to close the record again.
  Close(record, at);
  return record;
}

// With fewer than four bytes left nothing is written, and walkers then stop at the end of the
// bytes.
void UndoRecord::Close(UndoRecord* record, uint8_t* write) {
  if (write + 4 <= record->bytes + record->capacity)
    le::Put32(write, UndoHeaderWord(UndoKind::End, 0));
}

void UndoRecord::Free(UndoRecord* record) {
  if (record == nullptr) return;
  FreeMemory(record->bytes);
  FreeMemory(record);
}

uint16_t UndoRecord::NameId() const {
  uint16_t id = 0;
  std::memcpy(&id, bytes + 12, 2);
  return id;
}

int16_t UndoRecord::GenusSelector() const {
  int16_t selector = 0;
  std::memcpy(&selector, bytes + 14, 2);
  return selector;
}

// The header states `count` before the chain is walked, so the chain must hold at least that many
// objects.
void WriteChainRecord(const Sketch& sketch, GObj* chain, UndoKind kind, uint8_t** write,
                      int32_t count) {
  le::Put32(*write, UndoHeaderWord(kind, 4 * static_cast<uint32_t>(count)));
  *write += 4;
  int32_t written = 0;
  for (GObj* obj = chain; obj != nullptr && written < count; obj = sketch.At(obj->nextInChain)) {
    le::Put32(*write, static_cast<uint32_t>(obj->self));
    *write += 4;
    ++written;
  }
}

// Only the address matters. Null would not do, because it equals `undoCurrent` when no step is
// done.
UndoRecord* UnreachableSavedMark() {
  static UndoRecord unreachable;
  return &unreachable;
}

void DropRedoSteps(Sketch* sketch, uint32_t* bytesFreed) {
  if (bytesFreed) *bytesFreed = 0;
  if (sketch == nullptr || sketch->undoRedo == nullptr) return;
  UndoRecord* newest = sketch->undoRedo;
  while (newest->next != nullptr) newest = newest->next;
  // Goes from the newest step back to the current one, cutting each link before the record is
  // freed. `bytesFreed` adds up capacities, not the record structures.
  while (newest != nullptr && newest != sketch->undoCurrent) {
    UndoRecord* older = newest->prev;
    if (bytesFreed) *bytesFreed += newest->capacity;
    if (older) older->next = nullptr;
    // A saved state that is dropped can never be reached again; a later
    // record at the same address must not look saved.
    if (sketch->undoSavedMark == newest) sketch->undoSavedMark = UnreachableSavedMark();
    Discard(*sketch, newest, true);
    newest = older;
  }
  sketch->undoRedo = nullptr;
}

// The record belongs to the history from here on. Redoable steps go first, because the new record
// takes over the `next` link of the current step.
void PushUndoRecord(Sketch& sketch, UndoRecord* record, bool perform) {
  if (record == nullptr) return;
  DropRedoSteps(&sketch, nullptr);
  ++sketch.undoPushCount;
  sketch.undoLastPushed = record;
  UndoRecord* before = sketch.undoCurrent;
  record->prev = before;
  record->next = nullptr;
  if (before) before->next = record;
  if (perform) {
    // Applied as a redo step; the stepper moves the position and marks the
    // command classes. A step that fails stays redoable.
    sketch.undoRedo = record;
    g_stepper(sketch, false);
    return;
  }
  sketch.undoCurrent = record;
  NoteUndoPositionChanged(&sketch, before);
}

int32_t RecordObjectChainUndo(Sketch& sketch, const UndoDescriptor& descriptor, bool perform,
                              GObj* chain) {
  int32_t count = 0;
  int32_t genus = 0;
  for (GObj* obj = chain; obj != nullptr; obj = sketch.At(obj->nextInChain)) {
    genus = CommonGenus(genus, obj->genus);
    // The limit also ends the walk of a chain that loops back on itself.
    if (++count > (1 << 20)) return 100;
  }
  UndoDescriptor d = descriptor;
  // Settled from the chain here, as `Create` would otherwise compute it from the selection.
  if (d.genusSelector == kGenusSelectorComputed) d.genusSelector = SelectorFor(genus, count);
  uint8_t* write = nullptr;
  // The extra slot is the list's header word: three objects need four slots, 16 bytes.
  UndoRecord* record = UndoRecord::Create(&sketch, d, count + 1, 0, &write);
  if (record == nullptr) return 100;
  WriteChainRecord(sketch, chain, static_cast<UndoKind>(descriptor.nameId), &write, count);
  UndoRecord::Close(record, write);
  PushUndoRecord(sketch, record, perform);
  return 0;
}

int32_t RecordSingleObjectUndo(Sketch& sketch, const UndoDescriptor& descriptor, GObj* obj,
                               bool perform) {
  if (obj == nullptr) return 101;
  const ObjRef saved = obj->nextInChain;
  // Cuts the object out of its chain so that the recorder sees a chain of one; the link is
  // restored whatever the result.
  obj->nextInChain = kNoObject;
  UndoDescriptor d = descriptor;
  if (d.genusSelector == kGenusSelectorComputed) d.genusSelector = SelectorFor(obj->genus, 1);
  const int32_t result = RecordObjectChainUndo(sketch, d, perform, obj);
  obj->nextInChain = saved;
  return result;
}

uint32_t FreeHistory(Sketch& sketch) {
  uint32_t freed = 0;
  DropRedoSteps(&sketch, &freed);
  UndoRecord* oldest = sketch.undoCurrent;
  while (oldest != nullptr && oldest->prev != nullptr) oldest = oldest->prev;
  while (oldest != nullptr) {
    // Read before `Discard` frees the record that holds the link.
    UndoRecord* newer = oldest->next;
    freed += oldest->capacity;
    Discard(sketch, oldest, false);
    oldest = newer;
  }
  sketch.undoCurrent = nullptr;
  // With no steps left, null stands for the present position in both fields.
  sketch.undoSavedMark = nullptr;
  return freed;
}

}  // namespace vel
