/*
 * Turns an owner's routine into a history step. RecordCallbackUndo stores a function and its data
 * pointer in a one-sub-record step; RecordDataUndo builds on it by copying the caller's bytes into
 * a block and pushing RunDataStep as the function. The block belongs to the step from then on and
 * is freed by whichever discard message arrives.
 */
#include "engine/sketch/undo_callback.h"

#include <cstring>

#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

// Header and copied bytes share one allocation, so a single FreeMemory releases both.
struct DataStep {
  UndoDataFunction function;
  int32_t nameItem;
  int32_t size;
  // The copied bytes follow.
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// Undo and redo hand the function the same bytes, which it may rewrite in place for the opposite
// direction. Unknown messages return 0, so they do not stop the history.
int32_t RunDataStep(Sketch& sketch, void* userData, int32_t message, void* out) {
  auto* step = static_cast<DataStep*>(userData);
  switch (message) {
    case kUndoMessageDiscardRedo:
    case kUndoMessageDiscardUndo:
      FreeMemory(step);
      return 0;
    case kUndoMessageUndo:
    case kUndoMessageRedo:
      return step->function(sketch, step->Bytes(), step->size, message == kUndoMessageUndo);
    case kUndoMessageDescribe:
      if (out != nullptr) {
        auto* name = static_cast<UndoStepName*>(out);
        name->type = 1;
        name->list = StringList::UndoStep;
        name->item = step->nameItem;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int32_t RecordCallbackUndo(Sketch& sketch, UndoCallback function, bool perform, void* userData) {
  if (function == nullptr) return 0;
  UndoDescriptor descriptor;
  descriptor.nameId = 0;
  descriptor.genusSelector = kGenusSelectorNone;
  uint8_t* write = nullptr;
  UndoRecord* record = UndoRecord::Create(&sketch, descriptor, 0,
                                          4 + static_cast<int32_t>(kUndoCallbackPayload), &write);
  if (record == nullptr) {
    // No record holds userData now, so this discard message is the last chance to free it.
    function(sketch, userData, perform ? kUndoMessageDiscardRedo : kUndoMessageDiscardUndo,
             nullptr);
    return 0;
  }
  const uint32_t header = UndoHeaderWord(UndoKind::Callback, kUndoCallbackPayload);
  // The payload is the function pointer, then the data pointer. With 8-byte pointers they lie at
  // offsets 4 and 12 from the header, hence memcpy instead of aligned stores.
  std::memcpy(write, &header, 4);
  std::memcpy(write + 4, &function, sizeof(UndoCallback));
  std::memcpy(write + 4 + sizeof(UndoCallback), &userData, sizeof(void*));
  UndoRecord::Close(record, write + 4 + kUndoCallbackPayload);
  PushUndoRecord(sketch, record, perform);
  return 1;
}

int32_t RecordDataUndo(Sketch& sketch, int32_t nameItem, UndoDataFunction function,
                       const void* data, int32_t size) {
  // Null data is accepted only with size 0. The cap of 16,777,216 bytes keeps the size sum below
  // far from overflow.
  if (function == nullptr || size < 0 || (size > 0 && data == nullptr) || size > (1 << 24)) {
    return 0;
  }
  auto* step = static_cast<DataStep*>(
      AllocWithReserve(sizeof(DataStep) + static_cast<size_t>(size), kAllocZero));
  if (step == nullptr) return 0;
  step->function = function;
  step->nameItem = nameItem;
  step->size = size;
  if (size > 0) std::memcpy(step->Bytes(), data, static_cast<size_t>(size));
  // A failed push has already freed the copy through the discard message.
  return RecordCallbackUndo(sketch, &RunDataStep, false, step);
}

}  // namespace vel
