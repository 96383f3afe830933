#pragma once
// Applying history steps: undo and redo of the current sketch's records,
// sub-record by sub-record.
#include <cstdint>
#include <vector>

#include "engine/gobj.h"

namespace vel {

struct UndoRecord;

// Undoes the current step or redoes the next one: 0, 101 when there is
// none, or the first failing result of a sub-record (the position stays;
// the sub-records before it stay applied).
int32_t StepUndoRedo(bool undo);

// Applies one record's sub-records in order; 0 or the first failure.
int32_t ApplyUndoRecord(UndoRecord* record, bool undo);

// Takes an object out of the sketch for the history, which owns it until
// it comes back: dependents still registered with it are destroyed first;
// the object is deselected, invalidated, detached from its parents and
// unlinked, and the mark slots hear that the history holds it.
void UnlinkForUndo(GObj* obj);

// Brings objects the history took out back to where they were: each after
// the object it followed when it was taken out, the last taken out first
// (the vector is put in that order). An object whose place is gone goes to
// the end of the list, behind its parents. 0, or the first failure of
// GObj::RestoreAfterRelink.
int32_t RestoreToOwnPlaces(std::vector<GObj*>* objects);

}  // namespace vel
