#pragma once
// Creation lists: heap blocks of (object, flags) pairs collected before a
// batch is committed, so that a failure can roll back exactly what the list
// created or showed.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/sketch/gobj.h"

namespace vel {

inline constexpr uint32_t kCreatedForList = 0;  // destroyed on rollback
inline constexpr uint32_t kExistingObject = 1;  // not recorded
inline constexpr uint32_t kShownForList = 2;    // hidden again on rollback

// Adds an entry; 1 on success. On failure the object is disposed of by its
// flags and *obj becomes null. The list lives in the sketch's heap and names
// objects of that sketch.
int32_t AddToCreationList(Sketch& sketch, HeapHandle* list, GObj** obj, uint32_t flags);
// Disposes of every entry beyond count, last first, and shrinks the list.
void TruncateCreationList(Sketch& sketch, int32_t count, HeapHandle* list);
// The object of entry i (null outside the list) and its flags.
GObj* CreationListItem(const Sketch& sketch, int32_t i, HeapHandle* list, uint32_t* flags);
int32_t CreationListCount(const Sketch& sketch, HeapHandle list);
// Removes the last n entries without disposing of their objects.
void DropCreationEntries(Sketch& sketch, HeapHandle* list, int32_t n);
// Removes repeated objects in place, keeping each one's first entry.
void RemoveCreationDuplicates(Sketch& sketch, HeapHandle list);

// The rollback of one entry: flags 0 destroy, flag 2 hide again.
void DisposeCreationEntry(Sketch& sketch, GObj* obj, uint32_t flags);

}  // namespace vel
