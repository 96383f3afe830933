/*
 * Takes a snapshot of a chain's class states, and of driven values the states do not hold, as one
 * undo step. It first measures everything, then creates a record of that size, copies the states
 * into it and pushes it. The snapshot is of the live state, so it must be recorded before the
 * objects change.
 */
#include "engine/sketch/undo_state.h"

#include <cstring>
#include <vector>

#include "engine/base/little_endian.h"
#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_hooks.h"

namespace vel {
namespace {

// A kept value: the object, then its 64-bit value.
constexpr int32_t kValueEntryBytes = 12;

// The bytes an object's state takes in memory form; 0 for classes without
// a state-transfer slot.
int32_t StateSize(Sketch& sketch, GObj* obj) {
  // Asks the class for the size without copying. The preset -1 makes a slot that succeeds without
  // reporting a size count as a failure too.
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->TransferState == nullptr) return 0;
  TransferContext context(sketch);
  context.op = kTransferSize;
  context.source.kind = kEndpointObject;
  context.source.object = obj->self;
  context.destination.kind = kEndpointMemory;
  context.destination.size = -1;
  if (IsFailure(cls->TransferState(&context)) || context.destination.size < 0) return -1;
  return context.destination.size;
}

}  // namespace

int32_t RecordStateSwapUndo(Sketch& sketch, const UndoDescriptor& descriptor, GObj* chain,
                            UndoKind kind, const std::vector<GObj*>& valueObjects) {
  // The values to keep, read through the hook of the library that owns them.
  std::vector<std::pair<GObj*, double>> values;
  const UndoHooks& hooks = GetUndoHooks(sketch);
  if (hooks.getParameterValue != nullptr) {
    for (GObj* obj : valueObjects) {
      double value = 0.0;
      // Objects for which the hook reports no value are left out of the step.
      if (obj != nullptr && hooks.getParameterValue(sketch, obj, &value))
        values.emplace_back(obj, value);
    }
  }
  if (values.size() > (1u << 20)) return kStatusOutOfMemory;
  const auto valueBytes = static_cast<int32_t>(values.size()) * kValueEntryBytes;
  std::vector<GObj*> objects;
  int64_t stateBytes = 0;
  for (GObj* obj = chain; obj != nullptr; obj = sketch.At(obj->nextInChain)) {
    const int32_t size = StateSize(sketch, obj);
    if (size < 0 || objects.size() > (1u << 20)) return kStatusOutOfMemory;
    objects.push_back(obj);
    stateBytes += size;
  }
  if (stateBytes > (1 << 23)) return kStatusOutOfMemory;
  const auto count = static_cast<int32_t>(objects.size());
  // Rounded up so that the next header starts on a multiple of four: 30 state bytes take 32.
  const auto padded = static_cast<int32_t>((stateBytes + 3) & ~int64_t{3});
  uint8_t* write = nullptr;
  const int32_t valueSlots = values.empty() ? 0 : 1;
  // Two objects with 30 state bytes and one value need 2 + 2 + 1 slots, for the handles, the list
  // and state headers and the value header, plus 32 + 12 payload bytes.
  UndoRecord* record =
      UndoRecord::Create(&sketch, descriptor, count + 2 + valueSlots, padded + valueBytes, &write);
  if (record == nullptr) return kStatusOutOfMemory;
  WriteChainRecord(sketch, chain, kind, &write, count);
  const uint32_t header = UndoHeaderWord(UndoKind::ClassStates, static_cast<uint32_t>(padded));
  std::memcpy(write, &header, 4);
  write += 4;
  uint8_t* state = write;
  // States lie back to back in chain order without lengths of their own, so they can be matched to
  // objects only by following the handle list in the same order.
  for (GObj* obj : objects) {
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr || cls->TransferState == nullptr) continue;
    TransferContext context(sketch);
    context.op = kTransferCopy;
    context.advance = 1;
    context.source.kind = kEndpointObject;
    context.source.object = obj->self;
    context.destination.kind = kEndpointMemory;
    context.destination.position = state;
    context.destination.size = static_cast<int32_t>(write + padded - state);
    if (IsFailure(cls->TransferState(&context))) {
      // The record is not in the history yet and owns no objects, so freeing its memory is enough.
      UndoRecord::Free(record);
      return kStatusOutOfMemory;
    }
    state = context.destination.position;
  }
  // Advances by the padded size, not to `state`; the gap stays zero from the allocation.
  write += padded;
  if (!values.empty()) {
    const uint32_t valuesHeader =
        UndoHeaderWord(UndoKind::ParamValues, static_cast<uint32_t>(valueBytes));
    std::memcpy(write, &valuesHeader, 4);
    write += 4;
    for (const auto& [obj, value] : values) {
      le::Put32(write, static_cast<uint32_t>(obj->self));
      std::memcpy(write + 4, &value, 8);
      write += kValueEntryBytes;
    }
  }
  UndoRecord::Close(record, write);
  // Not performed, because the objects already are in the recorded state.
  PushUndoRecord(sketch, record, false);
  return kStatusOk;
}

}  // namespace vel
