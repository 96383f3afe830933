#pragma once
// The history kinds of redefinition and the steps they share with the
// commands that make them.
#include <cstdint>
#include <vector>

#include "engine/gobj.h"
#include "engine/handles.h"
#include "engine/undo_record.h"

namespace vel {

// One merge: the merged object, the object that takes over its dependents
// (null when it goes without one), and that survivor's hidden state
// before the merge. 12 bytes in a kind-3 sub-record.
struct MergeEntry {
  GObj* merged = nullptr;
  GObj* survivor = nullptr;
  int32_t hidden = 0;
};
// A parent list as it was before a merge replaced it (8 bytes in kind 25:
// the object and the heap block of the copy).
struct SavedParentList {
  GObj* object = nullptr;
  HeapHandle parents = 0;
};

inline constexpr int32_t kRowPictureAtPoint = 97;

int32_t ApplyMergeEntry(const MergeEntry& entry, bool undo);
int32_t UndoMergeEntry(const MergeEntry& entry);
// Writes copies of the saved lists back (the saved blocks stay the record's).
int32_t RestoreSavedParentLists(const std::vector<SavedParentList>& saved);
// Objects that came back: each after its parents, its dependents after it.
void ReorderAfterRelink(const std::vector<GObj*>& objects);

// The appliers and discarders the history calls.
int32_t ApplyMergeRecord(const UndoSubRecord& sub, bool undo);            // kind 3
int32_t ApplyAttachRecord(const UndoSubRecord& sub, bool undo);           // kind 4
int32_t ApplySplitPointRecord(const UndoSubRecord& sub, bool undo);       // kind 5
int32_t ApplySplitDefinitionRecord(const UndoSubRecord& sub, bool undo);  // kind 6
int32_t ApplyOrientationFlips(const UndoSubRecord& sub, bool undo);       // kind 29
void DiscardMergeRecord(const UndoSubRecord& sub, bool redoSide);
void DiscardMergeData(const UndoSubRecord& sub, bool redoSide);
void DiscardSplitPointRecord(const UndoSubRecord& sub, bool redoSide);
void DiscardSplitDefinitionRecord(const UndoSubRecord& sub, bool redoSide);

}  // namespace vel
