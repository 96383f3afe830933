#pragma once
// Applying history steps: undo and redo of a sketch's records, sub-record
// by sub-record.
#include <cstdint>
#include <vector>

#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;
struct UndoRecord;

// Undoes the sketch's current step or redoes its next one: 0, 101 when
// there is none, or the first failing result of a sub-record (the position
// stays; the sub-records before it stay applied). The sketch need not be
// the current one.
int32_t StepUndoRedo(Sketch& sketch, bool undo);

// Applies one record's sub-records in order on the sketch whose history
// holds it; 0 or the first failure.
int32_t ApplyUndoRecord(Sketch& sketch, UndoRecord* record, bool undo);

// Takes an object out of the sketch for the history, which owns it until
// it comes back: dependents still registered with it are destroyed first;
// the object is deselected, invalidated, detached from its parents and
// unlinked, and the mark slots hear that the history holds it.
void UnlinkForUndo(Sketch& sketch, GObj* obj);

// Brings objects the history took out back to where they were: each after
// the object it followed when it was taken out, the last taken out first
// (the vector is put in that order). An object whose place is gone goes to
// the end of the list, behind its parents. 0, or the first failure of
// RestoreAfterRelink.
int32_t RestoreToOwnPlaces(Sketch& sketch, std::vector<GObj*>* objects);

// Brings one object the history had taken out back after `after`
// (kUnlinked: at the tail) and registers it with its parents again; 100
// when that fails, and then the object stays out.
int32_t RestoreAfterRelink(Sketch& sketch, GObj* obj, ObjRef after);

}  // namespace vel
