#pragma once
// Making a custom tool from a sketch's selection: classifying
// the objects (givens, intermediate and result steps), inferring the genus
// each given must have, and reproducing the steps in a new tool sketch.
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/base/handles.h"

namespace vel {

struct Sketch;

// Row kinds of the classification table.
inline constexpr int32_t kToolRowGiven = 0;
inline constexpr int32_t kToolRowIntermediate = 2;
inline constexpr int32_t kToolRowResult = 3;

struct ToolTableRow {
  ObjRef object = kNoObject;
  int32_t genus = 0;  // required genus (inferred for givens)
  int32_t kind = kToolRowGiven;
  int32_t spare = 0;
  int32_t hidden = 0;  // the hidden value the step is created with
};

struct ToolTable {
  std::vector<ToolTableRow> rows;  // givens first
  int32_t givenCount = 0;
};

// Classifies the sketch's selection and builds the table; 0, or 200 when
// it defines no tool. Leaves the stamps cleared.
int32_t ClassifySelectionForTool(const Sketch& sketch, ToolTable* table);
// Writes into each row the genus its object of the sketch must have.
void InferGivenGenera(const Sketch& sketch, ToolTable* table);
// Joins two genus demands on one object of genus `own`.
int32_t JoinGenusDemands(int32_t a, int32_t b, int32_t own);

// Builds a tool sketch from the table in the source sketch (current); 0, 100 or
// the failing step's code. keepStates: free copies of the givens with
// their states (the copy of a selection), else default free objects.
int32_t BuildToolSketch(Sketch& source, const ToolTable& table, bool keepStates, Sketch** tool);

// Classifies, builds and names a tool from the selection: 0, 100, 105
// (name dialog cancelled) or 200.
int32_t CreateToolFromSelection(Sketch& sketch, Sketch** tool);

// The tool-shaped copy of the selection: the givens and steps as a tool
// sketch (free copies with their states) and the extent of the selected
// objects. allDependents: every dependent of a selected object comes
// along, else only those not defined at present.
int32_t BuildSelectionScript(Sketch& sketch, bool allDependents, Sketch** tool, ShortRect* extent);

}  // namespace vel
