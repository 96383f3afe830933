/*
 * Gives history tests a path from raw bytes to a pushed step. The append helpers and Handles make
 * payloads, BuildRecord packs them behind header words into one record, and Push hands that record
 * to the sketch's history. A test takes snapshots around undo and redo and compares them, while
 * the step counters show where the history stands. Payload values are copied in the host's byte
 * order and without padding.
 */
#pragma once
// A sketch with recording services for history tests: records built
// sub-record by sub-record, and snapshots of everything undo and redo must
// restore about an object.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "fakes/engine_fixture.h"

namespace vel::undotest {

// The midpoint row's evaluation on the fake points the undo tests build.
inline void EvaluateFakeMidpoint(Sketch&, GObj* obj, GObj** parents) {
  // Each coordinate is the mean of the parents': 2 and 6 give 4. Both parents must already hold
  // their new positions.
  fakes::AsPoint(obj)->x = (fakes::AsPoint(parents[0])->x + fakes::AsPoint(parents[1])->x) / 2;
  fakes::AsPoint(obj)->y = (fakes::AsPoint(parents[0])->y + fakes::AsPoint(parents[1])->y) / 2;
}

using Bytes = std::vector<uint8_t>;

inline void AppendWord(Bytes* out, uint32_t word) {
  // The old size is the write offset and has to be taken before the resize changes it.
  const size_t at = out->size();
  out->resize(at + 4);
  std::memcpy(out->data() + at, &word, 4);
}

inline void AppendDouble(Bytes* out, double value) {
  const size_t at = out->size();
  out->resize(at + 8);
  // A double may follow a single word and so start at offset 4, which is why it is copied as bytes
  // and not stored through a double pointer.
  std::memcpy(out->data() + at, &value, 8);
}

// Makes a payload of four bytes per object, holding their own references in the order given.
inline Bytes Handles(std::initializer_list<const GObj*> objects) {
  Bytes out;
  for (const GObj* obj : objects) AppendWord(&out, static_cast<uint32_t>(obj->self));
  return out;
}

struct Sub {
  UndoKind kind;
  Bytes payload;
};

// A record of the sub-records, closed by an end mark.
inline UndoRecord* BuildRecord(const Sketch* sketch, const UndoDescriptor& descriptor,
                               const std::vector<Sub>& subs) {
  int32_t bytes = 0;
  // Four bytes of header precede each payload: payloads of 8 and 0 bytes need 12 + 4 = 16. The end
  // mark is not part of this sum.
  for (const Sub& sub : subs) bytes += 4 + static_cast<int32_t>(sub.payload.size());
  uint8_t* write = nullptr;
  UndoRecord* record = UndoRecord::Create(sketch, descriptor, 0, bytes, &write);
  if (record == nullptr) return nullptr;
  for (const Sub& sub : subs) {
    const uint32_t header = UndoHeaderWord(sub.kind, static_cast<uint32_t>(sub.payload.size()));
    std::memcpy(write, &header, 4);
    // The data pointer of an empty vector may be null, which memcpy must not be given even for
    // zero bytes.
    if (!sub.payload.empty()) std::memcpy(write + 4, sub.payload.data(), sub.payload.size());
    write += 4 + sub.payload.size();
  }
  // By now the write position is just behind the last payload, which is where the record is
  // closed.
  UndoRecord::Close(record, write);
  return record;
}

// What the history must put back exactly.
struct ObjectState {
  ObjRef prev, next;
  int32_t hidden, defined;
  bool linked, selected;
  double x, y;
  // Copies of the list contents, not the block handles, so a list rebuilt in another block still
  // compares equal if its items and their order are the same.
  std::vector<uint32_t> parents, dependents;
  // Records only whether the object is in a ring, not which neighbour it has there.
  bool inRing;
  int32_t labelLevel;

  // Compares member by member; the coordinates must agree exactly, with no tolerance.
  bool operator==(const ObjectState&) const = default;
};

inline std::vector<uint32_t> BlockItems(const Sketch& sketch, HeapHandle block) {
  std::vector<uint32_t> out;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(block, &count);
  for (uint32_t i = 0; i < count && items != nullptr; ++i) out.push_back(items[i]);
  return out;
}

// The object must be one of the fake points, because its coordinates are read through AsPoint. The
// values follow the member order of ObjectState.
inline ObjectState Snapshot(const Sketch& sketch, GObj* obj) {
  return ObjectState{obj->prev,
                     obj->next,
                     obj->hidden,
                     obj->defined,
                     GObj::IsLinked(obj),
                     IsSelected(obj),
                     fakes::AsPoint(obj)->x,
                     fakes::AsPoint(obj)->y,
                     BlockItems(sketch, obj->parents),
                     BlockItems(sketch, obj->dependents),
                     obj->ringNext != kUnlinked,
                     obj->label.level};
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; the lists
// appear by their sizes only.
inline void PrintTo(const ObjectState& s, std::ostream* os) {
  *os << "{prev " << s.prev << " next " << s.next << " hidden " << s.hidden << " defined "
      << s.defined << " linked " << s.linked << " selected " << s.selected << " at (" << s.x << ", "
      << s.y << ") parents " << s.parents.size() << " dependents " << s.dependents.size()
      << " ring " << s.inRing << "}";
}

class UndoFixture : public fakes::EngineFixture {
 protected:
  std::vector<ObjectState> SnapshotAll(std::initializer_list<GObj*> objects) {
    std::vector<ObjectState> out;
    for (GObj* obj : objects) out.push_back(Snapshot(*sketch, obj));
    return out;
  }
  std::vector<GObj*> Selection() {
    std::vector<GObj*> out;
    // The limit of 1000 ends the walk if a damaged list runs in a circle, so that the test fails
    // instead of hanging.
    for (GObj* at = sketch->At(sketch->selectionHead); at != nullptr && out.size() < 1000;
         at = sketch->At(at->nextSelected)) {
      out.push_back(at);
    }
    return out;
  }
  // Number of steps on each side of the position.
  int32_t DoneSteps() {
    int32_t n = 0;
    // Done steps are counted backwards from the current one; null means that nothing is left to
    // undo.
    for (UndoRecord* r = sketch->undoCurrent; r != nullptr; r = r->prev) ++n;
    return n;
  }
  int32_t RedoableSteps() {
    int32_t n = 0;
    // Steps that can be redone are counted forwards from the first of them.
    for (UndoRecord* r = sketch->undoRedo; r != nullptr; r = r->next) ++n;
    return n;
  }
  void Push(const UndoDescriptor& descriptor, const std::vector<Sub>& subs, bool perform = false) {
    UndoRecord* record = BuildRecord(sketch, descriptor, subs);
    // If no record could be made, this returns from Push alone, before the history is touched.
    ASSERT_NE(record, nullptr);
    PushUndoRecord(*sketch, record, perform);
  }
};

}  // namespace vel::undotest
