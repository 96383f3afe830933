// The class table: the data columns of the 20 classes. The
// function slots stay null here; the class Parts install them at start-up.
#include "engine/sketch/class_table.h"

#include <cstddef>

#include "engine/base/class_labels.h"
#include "engine/sketch/gobj.h"

namespace vel {
namespace {

// Builds one row at compile time. Nearly all parameters are int32_t, so two swapped columns still
// compile; check new rows against the column list. What is not passed, such as instanceSize and
// the function pointers, keeps its GObjClass default.
constexpr GObjClass C(const char* name, int32_t classId, int32_t shapeKind, int32_t layer,
                      int32_t baseClass, int32_t movesByPosition, int32_t usesExtentRect,
                      int32_t textCategory, int32_t isPath, int32_t placementKind,
                      int32_t hasValueTextOps, uint32_t classFlags, uint32_t emptySlots) {
  GObjClass c{};
  c.name = name;
  // GetClass and MutableClass index by position and never read this value, so each row must stand
  // at the place equal to its id: Circle, id 3, is the fourth row.
  c.classId = classId;
  c.shapeKind = shapeKind;
  // Locus and IteratedImage pass 13, which is kLayerPerObject and not a layer, so code that
  // indexes by layer must resolve it first.
  c.layer = layer;
  // Equal to the row's own id except for Axis, which gives 2, the id of Straight.
  c.baseClass = baseClass;
  c.movesByPosition = movesByPosition;
  c.usesExtentRect = usesExtentRect;
  c.textCategory = textCategory;
  c.isPath = isPath;
  c.placementKind = placementKind;
  // Only a flag: it is 1 for Caption, Measurement, Calculation and Table, while the valueTextOps
  // pointer stays null in this data.
  c.hasValueTextOps = hasValueTextOps;
  c.classFlags = classFlags;
  // A record of the slots a class leaves null; setting a bit here neither clears nor blocks a
  // pointer. Callers still need to test the pointer itself, as ClassIsPath does.
  c.emptySlots = emptySlots;
  return c;
}

// kNever is 0, but kAlways is -1 and kRoutine is 1, so a plain nonzero test of isPath would take
// every routine class for a path.
constexpr int32_t kNever = kIsPathNever;
constexpr int32_t kAlways = kIsPathAlways;
constexpr int32_t kRoutine = kIsPathRoutine;

// Columns: name, id, shapeKind, layer, baseClass, movesByPosition,
// usesExtentRect, textCategory, isPath, placementKind, valueTextOps (1 = yes),
// classFlags, then the empty function slots.
// clang-format off
constexpr std::array<GObjClass, kClassCount> kClassData = {{
    C("Caption", 0, 8, 8, 0, 1, 0, 1, kNever, 0, 1, kClassLegacyReferable,
      kSlotCopyComputedState),
    C("Point", 1, 0, 11, 1, 0, 0, 0, kNever, 3, 0, kClassLegacyReferable,
      kSlotInit | kSlotDestroy | kSlotPrepareLegacyWrite | kSlotTransferClassData |
      kSlotHitDragHandle),
    C("Straight", 2, 1, 5, 2, 0, 1, 0, kAlways, 3, 0, kClassLegacyReferable,
      kSlotInit | kSlotDestroy | kSlotPrepareLegacyWrite | kSlotCopyComputedState |
      kSlotTransferClassData | kSlotHitDragHandle),
    C("Circle", 3, 2, 5, 3, 0, 0, 0, kAlways, 3, 0, kClassLegacyReferable,
      kSlotInit | kSlotDestroy | kSlotPrepareLegacyWrite | kSlotCopyComputedState |
      kSlotTransferClassData | kSlotHitDragHandle),
    C("Polygon", 4, 3, 1, 4, 0, 0, 0, kAlways, 3, 0, kClassLegacyReferable,
      kSlotPrepareLegacyWrite | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotTransferClassData | kSlotHitDragHandle),
    C("CircleInterior", 5, 2, 1, 5, 0, 0, 0, kNever, 3, 0, kClassLegacyReferable,
      kSlotInit | kSlotDestroy | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy |
      kSlotCopyComputedState | kSlotTransferClassData | kSlotHitDragHandle),
    C("Locus", 6, 5, 13, 6, 0, 1, 0, kRoutine, 3, 0, kClassLegacyReferable,
      kSlotTransferState | kSlotCreateShadowCopy | kSlotCopyComputedState | kSlotApplyPointMap |
      kSlotHitDragHandle),
    C("Measurement", 7, 10, 8, 7, 1, 0, 2, kNever, 0, 1, kClassLegacyReferable,
      kSlotPrepareLegacyWrite | kSlotHitDragHandle),
    C("CoordSystem", 8, 10, 3, 8, 0, 1, 0, kNever, 3, 0, kClassThinDashedDefault,
      kSlotResetLayout | kSlotHitTestRect | kSlotDestroy | kSlotTransferState |
      kSlotPrepareLegacyWrite | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotApplyPointMap | kSlotHitDragHandle),
    C("Axis", 9, 10, 4, 2, 0, 1, 5, kAlways, 3, 0, kClassThinDashedDefault | kClassLegacyReferable,
      kSlotTransferState | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy |
      kSlotCopyComputedState | kSlotHitDragHandle),
    C("ActionButton", 10, 10, 9, 10, 1, 0, 3, kNever, 1, 0, kClassLegacyReferable,
      kSlotCreateShadowCopy | kSlotCopyComputedState | kSlotHitDragHandle),
    C("Calculation", 11, 10, 8, 11, 1, 0, 2, kNever, 0, 1, kClassLegacyReferable,
      kSlotPrepareLegacyWrite),
    C("Arc", 12, 4, 5, 12, 0, 0, 0, kAlways, 3, 0, kClassLegacyReferable,
      kSlotDestroy | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotTransferClassData | kSlotHitDragHandle),
    C("ArcInterior", 13, 4, 1, 13, 0, 0, 0, kNever, 3, 0, kClassLegacyReferable,
      kSlotDestroy | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotTransferClassData | kSlotHitDragHandle),
    C("IterationRule", 14, 10, 0, 14, 0, 0, 8, kNever, 3, 0, 0,
      kSlotDrawSelection | kSlotDrawScaled | kSlotResetLayout | kSlotHitTestRect |
      kSlotTransferState | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy |
      kSlotCopyComputedState | kSlotApplyPointMap | kSlotBuildLabelNode | kSlotHitDragHandle),
    C("IteratedImage", 15, 10, 13, 15, 0, 1, 8, kNever, 3, 0, 0,
      kSlotResetLayout | kSlotTransferState | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotApplyPointMap | kSlotTransferClassData | kSlotHitDragHandle),
    C("Picture", 16, 6, 1, 16, 0, 0, 8, kNever, 1, 0, 0,
      kSlotResetLayout | kSlotCreateShadowCopy | kSlotCopyComputedState),
    C("Table", 17, 10, 7, 17, 1, 0, 4, kNever, 0, 1, 0,
      kSlotPrepareLegacyWrite | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotHitDragHandle),
    C("AngleMarker", 18, 10, 2, 18, 0, 0, 0, kNever, 3, 0, kClassGeometryFollowsStyle,
      kSlotDestroy | kSlotTransferState | kSlotPrepareLegacyWrite | kSlotCopyComputedState |
      kSlotApplyPointMap | kSlotHitDragHandle),
    C("TickMark", 19, 10, 6, 19, 0, 0, 0, kNever, 3, 0, kClassGeometryFollowsStyle | kClassNoTextRefresh,
      kSlotResetLayout | kSlotDestroy | kSlotTransferState | kSlotPrepareLegacyWrite |
      kSlotCopyComputedState | kSlotApplyPointMap | kSlotHitDragHandle),
}};
// clang-format on

}  // namespace

namespace detail {
// The initializer is a constant, so the rows are in place before any start-up code runs and
// installs routines. It has external linkage because the inline GetClass in the header reads it
// directly.
std::array<GObjClass, kClassCount> g_classTable = kClassData;
}  // namespace detail

using detail::g_classTable;

// Gives the live array and not a copy: a slot written through it is seen by the next GetClass.
std::array<GObjClass, kClassCount>& ClassTable() {
  return g_classTable;
}

// Gives null outside 0 to 19, so a caller that takes its index from data must test the result
// before writing a slot.
GObjClass* MutableClass(int32_t classIndex) {
  if (classIndex < 0 || classIndex >= kClassCount) return nullptr;
  return &g_classTable[static_cast<std::size_t>(classIndex)];
}

// Answers from the class column and calls the class's routine only when the column leaves the
// choice to the object. A null object or a class index outside the table counts as no path.
int32_t ClassIsPath(const Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return 0;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr) return 0;
  switch (cls->isPath) {
    case kIsPathNever:
      return 0;
    case kIsPathAlways:
      return 1;
    // Only Locus has kIsPathRoutine. Until its routine is installed the slot is null and the
    // answer is 0.
    default:
      return cls->IsPathRoutine != nullptr ? cls->IsPathRoutine(sketch, obj) : 0;
  }
}

}  // namespace vel

namespace vel {

// Asks the class's NeedsLabelUpdate slot and turns its answer into a bool. A null object, an
// unknown class or an empty slot all give false, so before the slots are installed no object draws
// a label.
bool ClassDrawsLabel(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return false;
  const GObjClass* cls = GetClass(obj->classIndex);
  // The slot only reads the object.
  return cls != nullptr && cls->NeedsLabelUpdate != nullptr &&
         cls->NeedsLabelUpdate(sketch, const_cast<GObj*>(obj)) != 0;
}

}  // namespace vel
