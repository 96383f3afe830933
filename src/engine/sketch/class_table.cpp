// The class table: the data columns of the 20 classes. The
// function slots stay null here; the class Parts install them at start-up.
#include "engine/sketch/class_table.h"

#include <cstddef>

#include "engine/base/class_labels.h"
#include "engine/sketch/gobj.h"

namespace vel {
namespace {

constexpr GObjClass C(int32_t classId, int32_t shapeKind, int32_t layer, int32_t baseClass,
                      int32_t movesByPosition, int32_t usesExtentRect, int32_t textCategory,
                      int32_t isPath, int32_t placementKind, int32_t hasValueTextOps,
                      uint32_t classFlags, uint32_t emptySlots) {
  GObjClass c{};
  c.classId = classId;
  c.shapeKind = shapeKind;
  c.layer = layer;
  c.baseClass = baseClass;
  c.movesByPosition = movesByPosition;
  c.usesExtentRect = usesExtentRect;
  c.textCategory = textCategory;
  c.isPath = isPath;
  c.placementKind = placementKind;
  c.hasValueTextOps = hasValueTextOps;
  c.classFlags = classFlags;
  c.emptySlots = emptySlots;
  return c;
}

constexpr int32_t kNever = kIsPathNever;
constexpr int32_t kAlways = kIsPathAlways;
constexpr int32_t kRoutine = kIsPathRoutine;

// Columns: id, shapeKind, layer, baseClass, movesByPosition,
// usesExtentRect, textCategory, isPath, placementKind, valueTextOps (1 = yes),
// classFlags, then the empty function slots.
// clang-format off
constexpr std::array<GObjClass, kClassCount> kClassData = {{
    // 0 Caption
    C( 0,  8,  8,  0, 1, 0, 1,   kNever, 0, 1,  4,
      kSlotCopyComputedState),
    // 1 Point
    C( 1,  0, 11,  1, 0, 0, 0,   kNever, 3, 0,  4,
      kSlotInit | kSlotDestroy | kSlotPrepareLegacyWrite | kSlotTransferClassData |
      kSlotHitDragHandle),
    // 2 Straight
    C( 2,  1,  5,  2, 0, 1, 0,  kAlways, 3, 0,  4,
      kSlotInit | kSlotDestroy | kSlotPrepareLegacyWrite | kSlotCopyComputedState |
      kSlotTransferClassData | kSlotHitDragHandle),
    // 3 Circle
    C( 3,  2,  5,  3, 0, 0, 0,  kAlways, 3, 0,  4,
      kSlotInit | kSlotDestroy | kSlotPrepareLegacyWrite | kSlotCopyComputedState |
      kSlotTransferClassData | kSlotHitDragHandle),
    // 4 Polygon
    C( 4,  3,  1,  4, 0, 0, 0,  kAlways, 3, 0,  4,
      kSlotPrepareLegacyWrite | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotTransferClassData | kSlotHitDragHandle),
    // 5 CircleInterior
    C( 5,  2,  1,  5, 0, 0, 0,   kNever, 3, 0,  4,
      kSlotInit | kSlotDestroy | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy |
      kSlotCopyComputedState | kSlotTransferClassData | kSlotHitDragHandle),
    // 6 Locus
    C( 6,  5, 13,  6, 0, 1, 0, kRoutine, 3, 0,  4,
      kSlotTransferState | kSlotCreateShadowCopy | kSlotCopyComputedState | kSlotApplyPointMap |
      kSlotHitDragHandle),
    // 7 Measurement
    C( 7, 10,  8,  7, 1, 0, 2,   kNever, 0, 1,  4,
      kSlotPrepareLegacyWrite | kSlotHitDragHandle),
    // 8 CoordSystem
    C( 8, 10,  3,  8, 0, 1, 0,   kNever, 3, 0,  1,
      kSlotResetLayout | kSlotHitTestRect | kSlotDestroy | kSlotTransferState |
      kSlotPrepareLegacyWrite | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotApplyPointMap | kSlotHitDragHandle),
    // 9 Axis
    C( 9, 10,  4,  2, 0, 1, 5,  kAlways, 3, 0,  5,
      kSlotTransferState | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy |
      kSlotCopyComputedState | kSlotHitDragHandle),
    // 10 ActionButton
    C(10, 10,  9, 10, 1, 0, 3,   kNever, 1, 0,  4,
      kSlotCreateShadowCopy | kSlotCopyComputedState | kSlotHitDragHandle),
    // 11 Calculation
    C(11, 10,  8, 11, 1, 0, 2,   kNever, 0, 1,  4,
      kSlotPrepareLegacyWrite),
    // 12 Arc
    C(12,  4,  5, 12, 0, 0, 0,  kAlways, 3, 0,  4,
      kSlotDestroy | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotTransferClassData | kSlotHitDragHandle),
    // 13 ArcInterior
    C(13,  4,  1, 13, 0, 0, 0,   kNever, 3, 0,  4,
      kSlotDestroy | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotTransferClassData | kSlotHitDragHandle),
    // 14 IterationRule
    C(14, 10,  0, 14, 0, 0, 8,   kNever, 3, 0,  0,
      kSlotDrawSelection | kSlotDrawScaled | kSlotResetLayout | kSlotHitTestRect |
      kSlotTransferState | kSlotPrepareLegacyWrite | kSlotCreateShadowCopy |
      kSlotCopyComputedState | kSlotApplyPointMap | kSlotBuildLabelNode | kSlotHitDragHandle),
    // 15 IteratedImage
    C(15, 10, 13, 15, 0, 1, 8,   kNever, 3, 0,  0,
      kSlotResetLayout | kSlotTransferState | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotApplyPointMap | kSlotTransferClassData | kSlotHitDragHandle),
    // 16 Picture
    C(16,  6,  1, 16, 0, 0, 8,   kNever, 1, 0,  0,
      kSlotResetLayout | kSlotCreateShadowCopy | kSlotCopyComputedState),
    // 17 Table
    C(17, 10,  7, 17, 1, 0, 4,   kNever, 0, 1,  0,
      kSlotPrepareLegacyWrite | kSlotCreateShadowCopy | kSlotCopyComputedState |
      kSlotHitDragHandle),
    // 18 AngleMarker
    C(18, 10,  2, 18, 0, 0, 0,   kNever, 3, 0,  2,
      kSlotDestroy | kSlotTransferState | kSlotPrepareLegacyWrite | kSlotCopyComputedState |
      kSlotApplyPointMap | kSlotHitDragHandle),
    // 19 TickMark
    C(19, 10,  6, 19, 0, 0, 0,   kNever, 3, 0, 10,
      kSlotResetLayout | kSlotDestroy | kSlotTransferState | kSlotPrepareLegacyWrite |
      kSlotCopyComputedState | kSlotApplyPointMap | kSlotHitDragHandle),
}};
// clang-format on

}  // namespace

namespace detail {
std::array<GObjClass, kClassCount> g_classTable = kClassData;
}  // namespace detail

using detail::g_classTable;

std::array<GObjClass, kClassCount>& ClassTable() {
  return g_classTable;
}

GObjClass* MutableClass(int32_t classIndex) {
  if (classIndex < 0 || classIndex >= kClassCount) return nullptr;
  return &g_classTable[static_cast<std::size_t>(classIndex)];
}

int32_t ClassIsPath(const Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return 0;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr) return 0;
  switch (cls->isPath) {
    case kIsPathNever:
      return 0;
    case kIsPathAlways:
      return 1;
    default:
      return cls->IsPathRoutine != nullptr ? cls->IsPathRoutine(sketch, obj) : 0;
  }
}

}  // namespace vel

namespace vel {

bool ClassDrawsLabel(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return false;
  const GObjClass* cls = GetClass(obj->classIndex);
  // The slot only reads the object.
  return cls != nullptr && cls->NeedsLabelUpdate != nullptr &&
         cls->NeedsLabelUpdate(sketch, const_cast<GObj*>(obj)) != 0;
}

}  // namespace vel
