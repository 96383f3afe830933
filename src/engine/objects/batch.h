#pragma once
// Construction commands create several objects as one step: either all of
// them exist (optionally selected) with one undo record, or every new one
// is rolled back and every re-shown one hidden again.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/sketch/gobj.h"

namespace vel {

inline constexpr int32_t kNoUndoText = -999;

// The i-th object of the batch (made without undo) or null; *flags as in
// creation lists.
using BatchGenerator = GObj* (*)(int32_t i, void* data, uint32_t* flags);
using BatchRollback = void (*)(Sketch& sketch, int32_t i, void* data, GObj* obj, uint32_t flags);

// The batch is made in, and recorded for, the sketch given.
GObj* CreateObjectBatch(Sketch& sketch, bool selectNew, bool hideParents, int32_t count,
                        BatchGenerator generator, BatchRollback rollback, void* data,
                        int32_t undoTextCode);
// Standard rollback of creation lists: destroy new objects, hide re-shown ones.
void CreationRollback(Sketch& sketch, int32_t i, void* data, GObj* obj, uint32_t flags);
GObj* CommitCreationList(Sketch& sketch, HeapHandle* list);
// Records the creation of a single object; null after destroying it when
// no record can be made.
GObj* RecordCreateUndo(Sketch& sketch, uint16_t status, GObj* obj, bool linked);
// Undo text code of a genus: genus × 2 − 2, plus 1 for the plural.
inline int32_t UndoTextCode(int32_t genus, bool plural) {
  return genus * 2 - 2 + (plural ? 1 : 0);
}
inline int32_t UndoTextCode(Genus genus, bool plural) {
  return UndoTextCode(ToIndex(genus), plural);
}

}  // namespace vel
