#pragma once
// The sketch's history: one self-contained record per user step, made of
// sub-records (a 32-bit header of kind and byte length, then the payload),
// kept in a doubly linked list with the position between done and
// redoable steps.
#include <cstdint>

#include "engine/base/string_list.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/undo_kind.h"

namespace vel {

struct Sketch;

inline constexpr int16_t kGenusSelectorNone = -2;
inline constexpr int16_t kGenusSelectorComputed = -1;

struct UndoDescriptor {
  uint16_t nameId = 0;  // also the kind of the object-list sub-record of chain records
  int16_t genusSelector = kGenusSelectorComputed;
  bool secondParameter = false;  // sets bit 15 of the name id
  const char16_t* nameText = nullptr;
};

struct UndoRecord {
  UndoRecord* next = nullptr;  // newer
  UndoRecord* prev = nullptr;  // older
  uint32_t capacity = 0;       // bytes reserved for sub-records
  uint8_t* bytes = nullptr;    // sub-records, header first, end mark last

  // A record with room for `slots` 32-bit items and `payload` bytes after
  // the header and name; *write points where the caller writes its
  // sub-records. A computed genus comes from the sketch's selection (none
  // without a sketch). Null when memory runs out.
  static UndoRecord* Create(const Sketch* sketch, const UndoDescriptor& descriptor, int32_t slots,
                            int32_t payload, uint8_t** write);
  // Writes the end mark at the caller's final write position.
  static void Close(UndoRecord* record, uint8_t* write);
  static void Free(UndoRecord* record);
  uint16_t NameId() const;
  int16_t GenusSelector() const;
};

inline constexpr uint32_t UndoHeaderWord(UndoKind kind, uint32_t length) {
  return (static_cast<uint32_t>(kind) << 24) | (length & 0xffffff);
}
// The kind a sub-record header names (any byte; unknown kinds are skipped).
inline constexpr UndoKind UndoKindOfHeader(uint32_t header) {
  return static_cast<UndoKind>(header >> 24);
}
// A step's name id when the step is named after its kind (the undo menu's
// names of creating, deleting, hiding and showing and the like).
inline constexpr uint16_t UndoNameOf(UndoKind kind) {
  return static_cast<uint16_t>(kind);
}

// Writes a kind header for count objects and the chain's handles (the
// chain is linked through the sketch's objects).
void WriteChainRecord(const Sketch& sketch, GObj* chain, UndoKind kind, uint8_t** write,
                      int32_t count);
// Appends a sub-record to a closed record, before its end mark; false when
// memory runs out (the record stays as it was).
bool AppendUndoSubRecord(UndoRecord* record, UndoKind kind, const uint8_t* payload, size_t length);
// Pushes onto the sketch's history after its current step, dropping the
// redoable steps first. Records pushed with perform are applied at once as
// a redo step.
void PushUndoRecord(Sketch& sketch, UndoRecord* record, bool perform);
// One step listing the chain's objects; 0, or 100 when out of memory.
int32_t RecordObjectChainUndo(Sketch& sketch, const UndoDescriptor& descriptor, bool perform,
                              GObj* chain);
int32_t RecordSingleObjectUndo(Sketch& sketch, const UndoDescriptor& descriptor, GObj* obj,
                               bool perform);
void DropRedoSteps(Sketch* sketch, uint32_t* bytesFreed);
// The saved-state mark of a sketch whose saved step was dropped: it matches
// no record, so the sketch stays modified until the next save.
UndoRecord* UnreachableSavedMark();
// Makes the steps pushed after `mark` (the step that was current before;
// null: from the oldest) one step named by the text: undo takes them back
// newest first, redo does them again in order. Nothing happens when fewer
// than two steps follow the mark or memory runs out; false then.
bool JoinUndoStepsSince(Sketch& sketch, UndoRecord* mark, const char16_t* name);
// Frees every step of the sketch (the sketch is going away).
uint32_t FreeHistory(Sketch& sketch);

// Steps the history (StepUndoRedo unless a test replaces it); null puts
// StepUndoRedo back.
using UndoStepper = int32_t (*)(Sketch& sketch, bool undo);
void SetUndoStepper(UndoStepper stepper);

// Marks the command classes after the history position moved from `before`:
// 4 when the document's modified state changed, 6 for the displayed sketch.
void NoteUndoPositionChanged(Sketch* sketch, UndoRecord* before);

// One sub-record inside a record, with the bytes that follow it, so that a
// routine can read the data sub-records it consumes. Lengths were checked
// against the record's end before a view is handed out.
struct UndoSubRecord {
  UndoKind kind{};
  uint32_t length = 0;
  uint8_t* payload = nullptr;
  uint8_t* rest = nullptr;  // the next sub-record
  uint8_t* end = nullptr;   // end of the record's bytes
};
// The sub-record at *at (advancing *at past it); false at the end mark, at
// the end of the bytes, or when a header claims more bytes than remain.
bool NextUndoSubRecord(uint8_t** at, uint8_t* end, UndoSubRecord* out);
// The first sub-record after the header (and name text, when skipName).
uint8_t* FirstUndoSubRecord(UndoRecord* record);

// Kinds whose state belongs to other libraries (merge and split, plots,
// coordinate systems, captions, calculations, grids, pictures, group
// relinks) are applied and discarded by routines their owners register.
struct UndoKindHandler {
  // 0, or the failing result that stops the step. The sketch is the one
  // whose history holds the step.
  int32_t (*apply)(Sketch& sketch, const UndoSubRecord& sub, bool undo) = nullptr;
  // The step leaves the history; redoSide tells from which side.
  void (*discard)(Sketch& sketch, const UndoSubRecord& sub, bool redoSide) = nullptr;
};
// False for kinds the history applies itself.
bool RegisterUndoKind(UndoKind kind, const UndoKindHandler& handler);
const UndoKindHandler* FindUndoKindHandler(UndoKind kind);

// Callback steps (UndoKind::Callback): the payload holds the function and its data.
enum UndoCallbackMessage : int32_t {
  kUndoMessageDiscardRedo = 0,  // leaves the redo side and is freed
  kUndoMessageDiscardUndo = 1,  // leaves the undo side and is freed
  kUndoMessageUndo = 2,
  kUndoMessageRedo = 3,
  kUndoMessageDescribe = 4,  // out: UndoStepName
};
// The name a callback step reports for the Undo and Redo items: an item of
// a string list.
struct UndoStepName {
  int32_t type = 1;
  StringList list = StringList::UndoStep;
  int32_t item = -1;  // none
};
// Undo and redo answer 0, or a failing result that stops the step. The
// sketch is the one whose history holds the step.
using UndoCallback = int32_t (*)(Sketch& sketch, void* userData, int32_t message, void* out);
inline constexpr uint32_t kUndoCallbackPayload = sizeof(UndoCallback) + sizeof(void*);
// Reads a kind-27 payload; false when it is too short.
bool ReadUndoCallback(const UndoSubRecord& sub, UndoCallback* function, void** userData);

}  // namespace vel
