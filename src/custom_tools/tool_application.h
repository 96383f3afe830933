#pragma once
// Applying a custom tool to a sketch's selection: matching the
// selection to the givens, matching automatic givens by label, running the
// steps once per application and recording one undo step.
#include <cstdint>
#include <vector>

#include "engine/base/handles.h"

namespace vel {

struct Sketch;
struct GObj;
struct ToolInstantiation;

struct ToolMatch {
  std::vector<ObjRef> matched;  // by given index; none for automatic givens
  int32_t repeatGiven = -1;
  std::vector<ObjRef> extra;  // further objects for the repeat given
};

// Against the sketch's selection: 0 when it does not fit, else the number
// of applications + 1.
int32_t MatchSelection(const Sketch& sketch, Sketch* tool, ToolMatch* match);
// The object of the sketch whose label equals the given's, of a genus
// within `genus`; none.
GObj* FindObjectByLabel(const Sketch& sketch, const GObj* given, int32_t genus);
// Maps the automatic givens of the source to objects of the target; the
// number mapped.
int32_t AutoMatchGivens(Sketch& target, ToolInstantiation* record, int32_t* missing, bool stop);

// Shows the missing-givens dialog for the automatic givens the record
// could not map (after AutoMatchGivens reported some missing); the number
// missing.
int32_t ShowMissingToolGivens(Sketch* tool, const ToolInstantiation& record);

// One application's objects with their reuse flags.
struct AppliedStep {
  ObjRef object = kNoObject;
  uint16_t flags = 0;
};

// 0, 100, 101 (the selection does not fit), 202, or 206 (automatic givens
// missing, already reported).
// Applies the tool to the selection of the sketch, which must be current;
// applied (may be null) gets the steps made.
int32_t ApplyToolToSelection(Sketch& sketch, Sketch* tool, std::vector<AppliedStep>* applied);

}  // namespace vel
