#pragma once
// Replacing the definition of a calculation or function in place: an edit
// record holds a whole definition (parents, source, parsed expression,
// notation flag, genus); swapping exchanges it with the object's, so the
// same record serves apply, undo and redo. Editing a function re-derives the
// derivatives that follow it, all in one undo step.
#include <cstdint>
#include <vector>

#include "engine/base/handles.h"
#include "engine/sketch/gobj.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"

namespace vel {

class Modules;
struct Sketch;

struct CalcEditRecord {
  ObjRef object = kNoObject;
  HeapHandle parents = 0;
  ExpressionSource source;
  Expression expression;
  int32_t notationFlag = 0;
  int32_t genus = 0;
};

// Exchanges the record's definition with its object's and recomputes the
// object and its dependents. 0, or 100 when the object cannot take the new
// parents (it then keeps its own definition). The record's object and
// lists are the sketch's, the current one.
int32_t SwapCalcEditUndo(Sketch& sketch, CalcEditRecord* record);
// Frees the definition the record holds.
void FreeCalcEditUndo(Sketch& sketch, CalcEditRecord* record);

// The derivatives that follow the function, recursively through functions
// (a derivative of a derivative follows too), in list order without
// repeats.
std::vector<GObj*> CollectDerivativeDependents(const Sketch& sketch, GObj* function);

// Gives the function the new definition (a source of its kind) and its
// derivatives the approximate definition of the new one, as one undo step,
// then makes the derivatives symbolic again (RegenerateDerivatives). 0; the
// parse error code plus 1000 when the source does not parse; 100 out of
// memory; or the failure code of the regeneration (the edit itself stays).
int32_t EditFunctionDefinition(Sketch& sketch, GObj* function, const ExpressionSource& source);

// The undoable edit of the calculator commands and the parameter's value:
// the object takes the definition (its parents, source, expression and,
// for functions, notation style; the record's object and genus are filled
// here) as one history step that also re-derives a function's derivatives.
// The definition is taken over whatever the outcome. When the units of a
// calculation change, its precision and genus are reset and engine
// message 128 warns once (not on redo). 0, or the failure code.
int32_t RecordCalcEditUndo(Sketch& sketch, GObj* obj, CalcEditRecord* definition);
// Function::ToggleYEquals: the function written with "y=" or without it,
// its caption built again, as one history step (the same definition
// otherwise). 0, or the failure code.
int32_t ToggleFunctionYEquals(Sketch& sketch, GObj* function);
// After a calculation's units changed: its precision and genus follow the
// new units, and its dependents are re-examined. Whether any dependent's
// units or meaning changed.
bool ReclassifyDependentUnits(Sketch& sketch, GObj* calculation);
// Lets parameters' value edits go through RecordCalcEditUndo.
void InstallCalcEditOperation(Modules& modules);

}  // namespace vel
