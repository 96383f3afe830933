#pragma once
// The history kinds of redefinition and the steps they share with the
// commands that make them.
#include <cstdint>
#include <vector>

#include "engine/base/handles.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/undo_record.h"

namespace vel {

// One merge: the merged object, the object that takes over its dependents
// (null when it goes without one), and that survivor's hidden state
// before the merge. 12 bytes in a kind-3 sub-record.
struct MergeEntry {
  GObj* merged = nullptr;
  GObj* survivor = nullptr;
  int32_t hidden = 0;
};
// A parent list as it was before a merge replaced it (8 bytes in
// UndoKind::MergeData:
// the object and the heap block of the copy).
struct SavedParentList {
  GObj* object = nullptr;
  HeapHandle parents = 0;
};

int32_t ApplyMergeEntry(Sketch& sketch, const MergeEntry& entry, bool undo);
int32_t UndoMergeEntry(Sketch& sketch, const MergeEntry& entry);
// Writes copies of the saved lists back (the saved blocks stay the record's).
int32_t RestoreSavedParentLists(Sketch& sketch, const std::vector<SavedParentList>& saved);
// Objects that came back: each after its parents, its dependents after it.
void ReorderAfterRelink(Sketch& sketch, const std::vector<GObj*>& objects);

// The appliers and discarders the history calls.
int32_t ApplyMergeRecord(Sketch& sketch, const UndoSubRecord& sub, bool undo);       // MergePoints
int32_t ApplyAttachRecord(Sketch& sketch, const UndoSubRecord& sub, bool undo);      // MergeInto
int32_t ApplySplitPointRecord(Sketch& sketch, const UndoSubRecord& sub, bool undo);  // SplitPoint
int32_t ApplySplitDefinitionRecord(Sketch& sketch, const UndoSubRecord& sub, bool undo);  // Split
int32_t ApplyOrientationFlips(Sketch& sketch, const UndoSubRecord& sub, bool undo);  // GroupRelink
void DiscardMergeRecord(Sketch& sketch, const UndoSubRecord& sub, bool redoSide);
void DiscardMergeData(Sketch& sketch, const UndoSubRecord& sub, bool redoSide);
void DiscardSplitPointRecord(Sketch& sketch, const UndoSubRecord& sub, bool redoSide);
void DiscardSplitDefinitionRecord(Sketch& sketch, const UndoSubRecord& sub, bool redoSide);

}  // namespace vel
