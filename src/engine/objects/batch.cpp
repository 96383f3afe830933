/*
 * Creates several objects as one step that can be undone, or takes back the ones already made.
 * CreateObjectBatch asks a generator for the objects one by one, holds them with their flags in a
 * temporary array, then sorts them into chains linked through nextInChain and writes those chains
 * into a single undo record. CommitCreationList runs a creation list through the same path, and
 * RecordCreateUndo writes a similar record for one object. Flags decide the treatment throughout:
 * 0 is a new object, bit 2 one shown again, and 1 an existing object that is neither recorded nor
 * rolled back.
 */
#include "engine/objects/batch.h"

#include <cstring>
#include <vector>

#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/shared_slots.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

// The flags are kept beside the object because both the rollback and the sorting into chains need
// them after the generator has returned.
struct BatchEntry {
  GObj* object;
  uint32_t flags;
};

void RollBack(Sketch& sketch, BatchEntry* entries, int32_t made, BatchRollback rollback,
              void* data) {
  // Runs from newest to oldest, so an object goes before the earlier ones it may be built on. Only
  // the first `made` entries are filled; the rest of the array is raw memory.
  for (int32_t i = made - 1; i >= 0; --i) {
    if (rollback) rollback(sketch, i, data, entries[i].object, entries[i].flags);
  }
}

// Chains objects through nextInChain, last added first.
void Push(GObj** head, GObj* obj) {
  // The link is a handle rather than a pointer, and kNoObject ends the chain. Whatever the link
  // held before is overwritten.
  obj->nextInChain = *head ? (*head)->self : kNoObject;
  *head = obj;
}

int32_t ChainLength(const Sketch& sketch, GObj* head) {
  int32_t n = 0;
  for (GObj* at = head; at != nullptr; at = sketch.At(at->nextInChain)) ++n;
  return n;
}

struct CreationListData {
  Sketch* sketch;
  HeapHandle* list;
};

GObj* CreationListGenerator(int32_t i, void* data, uint32_t* flags) {
  auto* d = static_cast<CreationListData*>(data);
  return CreationListItem(*d->sketch, i, d->list, flags);
}

}  // namespace

// Flags of 1 match neither branch, so an object that existed before the batch is left as it was.
void CreationRollback(Sketch& sketch, int32_t, void*, GObj* obj, uint32_t flags) {
  if (obj == nullptr) return;
  if (flags == 0) {
    GObj::Destroy(sketch, obj, true, true);
  } else if (flags & 2) {
    GObj::SetHiddenState(sketch, obj, 1, false);
  }
}

GObj* CreateObjectBatch(Sketch& sketch, bool selectNew, bool hideParents, int32_t count,
                        BatchGenerator generator, BatchRollback rollback, void* data,
                        int32_t undoTextCode) {
  // An empty batch gives null just as a failure does, so callers can't tell the two apart by the
  // result.
  if (count <= 0 || generator == nullptr) return nullptr;
  auto* entries = static_cast<BatchEntry*>(
      AllocWithReserve(sizeof(BatchEntry) * static_cast<size_t>(count), 0));
  if (entries == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t flags = 0;
    GObj* obj = generator(i, data, &flags);
    if (obj == nullptr) {
      // Entry i was never filled, so exactly i entries are taken back: a failure at i = 3 rolls
      // back 2, 1 and 0.
      RollBack(sketch, entries, i, rollback, data);
      FreeMemory(entries);
      return nullptr;
    }
    entries[i] = {obj, flags};
    // A new object is recomputed before the generator is asked for the next one, so later objects
    // can build on its values.
    if (flags == 0) GObj::Recompute(sketch, obj, nullptr, true);
  }
  // The selection is cleared only once every object exists; a generator that fails leaves it
  // untouched.
  if (selectNew) ClearSelection(sketch);

  GObj* created = nullptr;
  GObj* reshown = nullptr;
  GObj* hiddenParents = nullptr;
  ShortRect bounds;
  for (int32_t i = 0; i < count; ++i) {
    GObj* obj = entries[i].object;
    const uint32_t flags = entries[i].flags;
    if (obj->defined && obj->hidden == 0) {
      const GObjClass* cls = GetClass(obj->classIndex);
      if (selectNew && cls != nullptr && cls->DrawSelection != nullptr) SelectObject(sketch, obj);
      AddScreenBounds(sketch, obj, &bounds);
    }
    if (flags == 0) {
      Push(&created, obj);
    } else if (flags & 2) {
      Push(&reshown, obj);
    }
    if (hideParents) {
      GObj* parent0 = ParentAt(sketch, obj, 0);
      // The hidden test also keeps a parent shared by several objects from being pushed twice: the
      // first visit hides it. A second push would link the chain into a loop that ChainLength
      // could not leave.
      if (parent0 != nullptr && parent0->hidden == 0) {
        // The chain link of a parent may already carry another list.
        Push(&hiddenParents, parent0);
        GObj::SetHiddenState(sketch, parent0, 4, false);
      }
    }
  }
  AddDirtyRect(sketch, bounds);

  // A batch made up only of existing objects changes nothing that needs undoing, so it gets no
  // record.
  if (undoTextCode != kNoUndoText && (created != nullptr || reshown != nullptr)) {
    const int32_t nCreated = ChainLength(sketch, created);
    const int32_t nReshown = ChainLength(sketch, reshown);
    const int32_t nHidden = ChainLength(sketch, hiddenParents);
    UndoDescriptor descriptor;
    descriptor.nameId = UndoNameOf(created ? UndoKind::Created : UndoKind::Shown);
    descriptor.genusSelector = static_cast<int16_t>(undoTextCode);
    // One slot for each chained object and one extra for each of the three chains, counted even
    // when a chain is empty: 3 created objects and 2 hidden parents ask for 3 + 0 + 2 + 3 = 8.
    int32_t slots = nCreated + nReshown + nHidden + 3;
    uint8_t* write = nullptr;
    UndoRecord* record = UndoRecord::Create(&sketch, descriptor, slots, 0, &write);
    if (record == nullptr) {
      if (selectNew) ClearSelection(sketch);
      RollBack(sketch, entries, count, rollback, data);
      FreeMemory(entries);
      return nullptr;
    }
    if (created) WriteChainRecord(sketch, created, UndoKind::Created, &write, nCreated);
    if (reshown) WriteChainRecord(sketch, reshown, UndoKind::Shown, &write, nReshown);
    if (hiddenParents) WriteChainRecord(sketch, hiddenParents, UndoKind::Hidden, &write, nHidden);
    UndoRecord::Close(record, write);
    // Redo hides the parents as the batch did, not as the user would.
    int32_t listed = 0;
    for (GObj* p = hiddenParents; p != nullptr && listed < nHidden;
         p = sketch.At(p->nextInChain), ++listed) {
      AppendHiddenState(record, p, p->hidden);
    }
    PushUndoRecord(sketch, record, false);
    if (created) MarkCoincidentObjects(sketch, created);
  }
  // Read before the array is freed. This is the last object in generator order, whatever its
  // flags.
  GObj* last = entries[count - 1].object;
  FreeMemory(entries);
  return last;
}

// Duplicates must go first, because an object pushed twice would corrupt its chain. The list block
// is freed on success and on failure alike, so the caller must not use it afterwards.
GObj* CommitCreationList(Sketch& sketch, HeapHandle* list) {
  RemoveCreationDuplicates(sketch, *list);
  const int32_t count = CreationListCount(sketch, *list);
  int32_t genus = 0;
  bool compoundMix = false;
  for (int32_t i = 0; i < count; ++i) {
    GObj* obj = CreationListItem(sketch, i, list, nullptr);
    if (obj == nullptr) continue;
    if (i > 0 && (obj->genus >= kFirstCompoundGenus || genus >= kFirstCompoundGenus) &&
        obj->genus != genus) {
      compoundMix = true;
    }
    genus = i == 0 ? obj->genus : CommonGenus(genus, obj->genus);
  }
  // Unlike genera with a compound one among them fall back to genus 1. With several objects the
  // text code is then 1 × 2 − 2 + 1 = 1.
  if (compoundMix) genus = 1;
  CreationListData data{&sketch, list};
  GObj* result = count > 0
                     ? CreateObjectBatch(sketch, false, false, count, &CreationListGenerator,
                                         &CreationRollback, &data, UndoTextCode(genus, count > 1))
                     : nullptr;
  sketch.heap.Free(list);
  return result;
}

GObj* RecordCreateUndo(Sketch& sketch, uint16_t status, GObj* obj, bool linked) {
  if (obj == nullptr) return nullptr;
  // An object that was reused and already visible has not changed, so it is returned without a
  // record.
  if ((status & kCreateReused) && !(status & kCreateReshown)) return obj;
  const bool reshown = (status & kCreateReshown) != 0;
  int32_t selected = 0;
  // The selection is counted ahead of time because the record's size is fixed when it is created.
  for (GObj* at = sketch.At(sketch.selectionHead); at != nullptr;
       at = sketch.At(at->nextSelected)) {
    ++selected;
  }
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(reshown ? UndoKind::Shown : UndoKind::Created);
  descriptor.genusSelector = static_cast<int16_t>(UndoTextCode(obj->genus, false));
  uint8_t* write = nullptr;
  // Two slots serve the object itself; a selection adds one for its header and one per member, so
  // 3 selected objects make 2 + 4 = 6.
  UndoRecord* record =
      UndoRecord::Create(&sketch, descriptor, 2 + (selected ? selected + 1 : 0), 0, &write);
  if (record == nullptr) {
    if (!reshown) GObj::Destroy(sketch, obj, linked, true);
    return nullptr;
  }
  // WriteChainRecord gets a chain of exactly one object, so the link is cut for the call and then
  // put back for whatever list it belongs to.
  const ObjRef savedLink = obj->nextInChain;
  obj->nextInChain = kNoObject;
  WriteChainRecord(sketch, obj, reshown ? UndoKind::Shown : UndoKind::Created, &write, 1);
  obj->nextInChain = savedLink;
  if (selected) {
    // The selection from its last member to its first.
    std::vector<ObjRef> order;
    for (GObj* at = sketch.At(sketch.selectionHead); at != nullptr;
         at = sketch.At(at->nextSelected)) {
      order.push_back(at->self);
    }
    // The header carries the size of the items in bytes, 4 for each selected handle.
    uint32_t header = UndoHeaderWord(UndoKind::Selection, 4 * static_cast<uint32_t>(selected));
    std::memcpy(write, &header, 4);
    write += 4;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      uint32_t item = static_cast<uint32_t>(*it);
      std::memcpy(write, &item, 4);
      write += 4;
    }
  }
  UndoRecord::Close(record, write);
  PushUndoRecord(sketch, record, false);
  return obj;
}

}  // namespace vel
