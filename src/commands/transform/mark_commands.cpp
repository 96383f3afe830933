/*
 * Turns the selection into marks. ApplyMarkToSelection, installed as the action for Mark, offers
 * the selected objects to SetMark and deselects those it accepts. For kMarkAngleOfTwoStraights it
 * first lets SelectAngleOfTwoStraights replace two rays or segments by three points, so that the
 * ordinary slot loop can mark them. The flags in kMarkSlotTable decide whether that loop moves to
 * the next slot after an accepted object.
 */
#include "commands/transform/mark_commands.h"

#include <vector>

#include "commands/command_table.h"
#include "commands/selection_census.h"
#include "constructions/mark_slot_ops.h"
#include "engine/base/refresh_class.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Command-state classes that show what is marked.
constexpr RefreshClass kMarkCommandClasses[] = {RefreshClass::Grid, RefreshClass::Selection,
                                                RefreshClass::ShowHide};

bool IsRayOrSegment(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::Ray) != 0 || GenusIsA(obj->genus, Genus::Segment) != 0;
}

// The defining points of a ray or segment an angle side can run along: a
// segment's two ends, a ray's origin (first) and the point it runs through.
bool DefiningPoints(const Sketch& sketch, const GObj* straight, GObj** first, GObj** second) {
  if (ParentCount(sketch, straight) < 2) return false;
  *first = ParentAt(sketch, straight, 0);
  *second = ParentAt(sketch, straight, 1);
  return *first != nullptr && *second != nullptr && GenusIsA((*first)->genus, Genus::Point) != 0 &&
         GenusIsA((*second)->genus, Genus::Point) != 0 && *first != *second;
}

// The vertex both share and the other point of each; a ray's vertex must
// be its origin.
bool CommonVertex(const Sketch& sketch, const GObj* a, const GObj* b, GObj** vertex, GObj** sideA,
                  GObj** sideB) {
  GObj* a0 = nullptr;
  GObj* a1 = nullptr;
  GObj* b0 = nullptr;
  GObj* b1 = nullptr;
  if (!DefiningPoints(sketch, a, &a0, &a1) || !DefiningPoints(sketch, b, &b0, &b1)) return false;
  const bool aRay = GenusIsA(a->genus, Genus::Ray) != 0;
  const bool bRay = GenusIsA(b->genus, Genus::Ray) != 0;
  // Compares the ends of a with the ends of b. Segments AB and CB match at i = 1, j = 1, which
  // gives vertex B with sides A and C. Two segments over the same pair of points do share a
  // vertex, but their sides are equal, so the result is false although the outputs are already
  // written.
  for (int i = 0; i < 2; ++i) {
    if (aRay && i == 1) break;
    GObj* va = i == 0 ? a0 : a1;
    for (int j = 0; j < 2; ++j) {
      if (bRay && j == 1) break;
      GObj* vb = j == 0 ? b0 : b1;
      if (va != vb) continue;
      *vertex = va;
      *sideA = i == 0 ? a1 : a0;
      *sideB = j == 0 ? b1 : b0;
      return *sideA != *sideB;
    }
  }
  return false;
}

void RefreshMarkCommands() {
  for (RefreshClass c : kMarkCommandClasses) CommandSvc().MarkCommandClassDirty(c);
}

// True when all three low flag bits are set; the marking loop then stays on this slot for the
// objects that follow. The slot must lie inside the table.
bool TakesOneObject(int32_t slot) {
  return (kMarkSlotTable[static_cast<size_t>(slot)].flags & 0x07) == 0x07;
}

bool EndsGroup(int32_t slot) {
  return (kMarkSlotTable[static_cast<size_t>(slot)].flags & kSlotGroupLast) != 0;
}

}  // namespace

bool SelectAngleOfTwoStraights(Sketch& sketch) {
  const std::vector<GObj*> selected = SelectedObjects(sketch);
  std::vector<GObj*> straights;
  size_t others = 0;
  for (GObj* obj : selected) {
    if (IsRayOrSegment(obj)) {
      straights.push_back(obj);
    } else {
      ++others;
    }
  }
  if (straights.size() != 2 || others > 1) return false;
  GObj* vertex = nullptr;
  GObj* sideA = nullptr;
  GObj* sideB = nullptr;
  const AngleOfStraightsFinder find =
      ProgramModules().Hooks<AngleOfStraightsFinderHook>().Get().find;
  // The finder may add objects to the sketch, so it runs only when CommonVertex fails. It takes
  // the vertex between the two sides, while CommonVertex takes it first.
  if (!CommonVertex(sketch, straights[0], straights[1], &vertex, &sideA, &sideB) &&
      (find == nullptr || !find(sketch, straights[0], straights[1], &sideA, &vertex, &sideB))) {
    return false;
  }
  ClearSelection(sketch);
  SelectObject(sketch, sideA);
  SelectObject(sketch, vertex);
  SelectObject(sketch, sideB);
  return true;
}

void ApplyMarkToSelection(Sketch* sketch, int32_t kind) {
  if (sketch == nullptr || kind < 0 || kind >= kMarkSlotTableCount) return;
  if (kind == kMarkAngleOfTwoStraights) {
    if (!SelectAngleOfTwoStraights(*sketch)) return;
    kind = kSlotArmB;
  }
  const std::vector<GObj*> selected = SelectedObjects(*sketch);
  if (kind == kSlotCoordSystem) {
    for (GObj* obj : selected) {
      if (GenusIsA(obj->genus, Genus::CoordSystem) == 0) continue;
      // Only the first coordinate system of the selection is tried, whether or not SetMark accepts
      // it.
      if (SetMark(*sketch, kind, obj, nullptr, true) != 0) DeselectObject(*sketch, obj);
      break;
    }
  } else {
    int32_t slot = kind;
    for (GObj* obj : selected) {
      // A refused object stays selected and does not use up the slot, so the next object is tried
      // there.
      if (SetMark(*sketch, slot, obj, nullptr, true) == 0) continue;
      DeselectObject(*sketch, obj);
      // A group takes its members one object each, up to its last slot.
      if (!TakesOneObject(slot) && !EndsGroup(slot)) ++slot;
    }
  }
  RefreshMarkCommands();
}

void InstallMarkCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::Mark, &ApplyMarkToSelection);
}

}  // namespace vel
