#pragma once
// The sketch's history: one self-contained record per user step, made of
// sub-records (a 32-bit header of kind and byte length, then the payload),
// kept in a doubly linked list with the position between done and
// redoable steps.
#include <cstdint>

#include "engine/gobj.h"

namespace vel {

struct Sketch;

enum UndoKind : uint8_t {
  kUndoCreated = 1,
  kUndoDeleted = 2,
  kUndoHidden = 7,
  kUndoShown = 8,
  kUndoCallback = 27,
  kUndoEnd = 30,
  kUndoHeader = 31,
  kUndoName = 32,
  kUndoReselect = 28,
  kUndoSelection = 0x1c,
};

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
  // sub-records. Null when memory runs out.
  static UndoRecord* Create(const UndoDescriptor& descriptor, int32_t slots, int32_t payload,
                            uint8_t** write);
  // Writes the end mark at the caller's final write position.
  static void Close(UndoRecord* record, uint8_t* write);
  static void Free(UndoRecord* record);
  uint16_t NameId() const;
  int16_t GenusSelector() const;
};

inline constexpr uint32_t UndoHeaderWord(uint8_t kind, uint32_t length) {
  return (static_cast<uint32_t>(kind) << 24) | (length & 0xffffff);
}

// Writes a kind header for count objects and the chain's handles.
void WriteChainRecord(GObj* chain, uint8_t kind, uint8_t** write, int32_t count);
// Pushes after the current step, dropping the redoable steps first. Records
// pushed with perform are applied at once as a redo step.
void PushUndoRecord(UndoRecord* record, bool perform);
// One step listing the chain's objects; 0, or 100 when out of memory.
int32_t RecordObjectChainUndo(const UndoDescriptor& descriptor, bool perform, GObj* chain);
int32_t RecordSingleObjectUndo(const UndoDescriptor& descriptor, GObj* obj, bool perform);
void DropRedoSteps(Sketch* sketch, uint32_t* bytesFreed);
// Frees every step of the current sketch (the sketch is going away).
uint32_t FreeHistory();

// Applies a redo step; installed by the history's apply code.
using UndoStepper = int32_t (*)(bool undo);
void SetUndoStepper(UndoStepper stepper);

}  // namespace vel
