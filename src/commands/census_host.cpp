#include "commands/census_host.h"

#include <algorithm>

#include "commands/command_ports.h"
#include "constructions/coord_system.h"
#include "engine/base/class_labels.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "values/iteration.h"
#include "values/table.h"

namespace vel {

// Whether the class draws a label for the object and keeps it with it. The
// label number is the object's key in its layer ring, not a label: points
// never get one, whether made here or read from a file.
bool CensusHost::CanCarryLabel(const Sketch& sketch, const GObj* obj) {
  return ClassDrawsLabel(sketch, obj);
}

bool CensusHost::ClassTakesLabels(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return false;
  if (ClassOf(obj) == ObjectClass::Measurement || ClassOf(obj) == ObjectClass::Calculation)
    return true;
  // A button's caption is its label: drawn on its face rather than beside
  // it, and edited on its label page like any other.
  if (ClassOf(obj) == ObjectClass::ActionButton) return true;
  return CanCarryLabel(sketch, obj);
}

bool CensusHost::LabelShown(const GObj* obj) {
  return obj != nullptr && obj->label.shown != 0;
}

int32_t CensusHost::ClassTextKind(const GObj* obj) {
  const GObjClass* cls = obj != nullptr ? GetClass(obj->classIndex) : nullptr;
  if (cls == nullptr) return 0;
  return cls->textCategory >= 1 && cls->textCategory <= 5 ? cls->textCategory : 0;
}

bool CensusHost::IsPolarCoordSystem(const GObj* system) {
  return IsCoordSystem(system) && AsCoordSystem(system)->gridForm == kGridPolar;
}

bool CensusHost::BelongsToCoordSystem(const Sketch& sketch, const GObj* obj) {
  // The search only reads the dependents lists.
  return FindCoordinateSystem(sketch, const_cast<GObj*>(obj)) != nullptr;
}

bool CensusHost::IsIterationImageOfFlaggedPoint(const Sketch& sketch, const GObj* obj) {
  return HasIterationTerminal(sketch, obj);
}

int32_t CensusHost::TableEntryCount(const GObj* obj) {
  if (!IsTable(obj)) return 0;
  return std::max(0, static_cast<const Table*>(obj)->shownRows - 2);
}

bool CensusHost::SelectionHasIteration(const Sketch* sketch, bool deepOnly) {
  return vel::SelectionHasIteration(sketch, !deepOnly);
}

void CensusHost::ArmDeferredCheck(Sketch* sketch, int32_t row, int32_t record) {
  TheCommandPorts().Deferred().Arm(sketch, row, record);
}

CensusHost& CensusHostSvc() {
  return ProgramModules().Service<CensusHost>().Get();
}

}  // namespace vel
