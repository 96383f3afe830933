#pragma once
// Puts a test's class readers in place of those the installed classes
// answer with: the whole record, each field replaced (a test stands in for
// classes that the program would install once).
#include "constructions/class_access.h"
#include "engine/services/modules.h"

namespace vel::testing {

inline void ReplaceClassAccess(const ClassAccess& access) {
  // Every field is replaced below; a new reader must be added there too.
  static_assert(sizeof(ClassAccess) == 13 * sizeof(void (*)()));
  HookSlot<ClassAccess>& slot = ProgramModules().Hooks<ClassAccess>();
  slot.Replace(&ClassAccess::readValue, access.readValue);
  slot.Replace(&ClassAccess::coordSystemFrame, access.coordSystemFrame);
  slot.Replace(&ClassAccess::axisFrame, access.axisFrame);
  slot.Replace(&ClassAccess::axisLabelMargins, access.axisLabelMargins);
  slot.Replace(&ClassAccess::polygonView, access.polygonView);
  slot.Replace(&ClassAccess::arcRecord, access.arcRecord);
  slot.Replace(&ClassAccess::iterationTerminal, access.iterationTerminal);
  slot.Replace(&ClassAccess::arcMeasures, access.arcMeasures);
  slot.Replace(&ClassAccess::markerAngle, access.markerAngle);
  slot.Replace(&ClassAccess::markerNeedsAngleSign, access.markerNeedsAngleSign);
  slot.Replace(&ClassAccess::underConstruction, access.underConstruction);
  slot.Replace(&ClassAccess::functionPlotForm, access.functionPlotForm);
  slot.Replace(&ClassAccess::pictureSize, access.pictureSize);
}

}  // namespace vel::testing
