#pragma once
// The table class slots (ObjectClass::Table) and the evaluators of rows Table and TableTrace.
#include <cstdint>

#include "engine/base/status.h"

namespace vel {

class Modules;

struct GObj;
struct TransferContext;

struct Sketch;

namespace table {
// Init with a TableRecord (whose grid the table takes) or none; 0 when the
// record's columns do not match the parents or no grid can be made.
int32_t Init(Sketch& sketch, GObj* obj, void* record);
void Destroy(Sketch& sketch, GObj* obj);
// Every cell measured again at the current metrics, then laid out (the
// class's ResetLayout slot and the routine of text category 4; the layout
// follows from the table alone).
void ResetLayout(Sketch& sketch, GObj* obj);
Status TransferClassData(TransferContext* context);
}  // namespace table

void InstallTableClass(Modules& modules);

}  // namespace vel
