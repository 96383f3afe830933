#pragma once
// The class table: 20 rows of instance size, paint layer and method slots.
// Data columns are fixed; the class Parts of the constructions and values
// libraries install their routines into the function slots at start-up.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/base/object_class.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct DrawContext;
struct Sketch;
struct TransferContext;
struct ValueTextOps;
struct OutputRecord;

inline constexpr int32_t kLayerPerObject = 13;  // class layer resolved per object
inline constexpr int32_t kLayerCount = 12;

// `isPath` column: never, always, or a routine deciding per object.
inline constexpr int32_t kIsPathNever = 0;
inline constexpr int32_t kIsPathAlways = -1;
inline constexpr int32_t kIsPathRoutine = 1;

// classFlags bits.
// New objects of the class start with a thin dashed line.
inline constexpr uint32_t kClassThinDashedDefault = 0x01;
// The class's geometry follows its line style: a style change recomputes it.
inline constexpr uint32_t kClassGeometryFollowsStyle = 0x02;
// Captions of older documents may refer to objects of the class.
inline constexpr uint32_t kClassLegacyReferable = 0x04;
// Text refreshes after a caption pass the class's objects by.
inline constexpr uint32_t kClassNoTextRefresh = 0x08;

// Function slot bits, for the "empty function slots" column.
enum ClassSlot : uint32_t {
  kSlotDraw = 1u << 0,
  kSlotDrawSelection = 1u << 1,
  kSlotDrawScaled = 1u << 2,
  kSlotResetLayout = 1u << 3,
  kSlotHitTest = 1u << 4,
  kSlotHitTestRect = 1u << 5,
  kSlotInit = 1u << 6,
  kSlotDestroy = 1u << 7,
  kSlotTransferState = 1u << 8,
  kSlotPrepareLegacyWrite = 1u << 9,
  kSlotCreateShadowCopy = 1u << 10,
  kSlotCopyComputedState = 1u << 11,
  kSlotApplyPointMap = 1u << 12,
  kSlotTransferClassData = 1u << 13,
  kSlotNeedsLabelUpdate = 1u << 14,
  kSlotDefaultOpacity = 1u << 15,
  kSlotGetStyleAttributes = 1u << 16,
  kSlotIsPath = 1u << 17,
  kSlotBuildLabelNode = 1u << 18,
  kSlotGetDefaultColorSlot = 1u << 19,
  kSlotHitDragHandle = 1u << 20,
  kSlotGetAnchorPoint = 1u << 21,
};

// Maps count points (two doubles each; source and destination may be the
// same array); count 0 maps one length, count < 0 one direction angle.
using PointMapFn = int32_t (*)(const double* source, double* destination, int32_t count,
                               void* argument);

// Slots that receive an object take the sketch the object lives in first;
// the draw slots find it in their DrawContext.
struct GObjClass {
  const char* name = nullptr;  // the ObjectClass enumerator
  int32_t classId = 0;
  uint32_t instanceSize = sizeof(GObj);
  int32_t shapeKind = 10;
  void (*Draw)(DrawContext*, GObj*) = nullptr;
  void (*DrawSelection)(DrawContext*, GObj*) = nullptr;
  void (*DrawScaled)(DrawContext*, GObj*, OutputRecord*) = nullptr;
  void (*ResetLayout)(Sketch&, GObj*) = nullptr;
  int32_t (*HitTest)(Sketch&, ScreenPoint, GObj*) = nullptr;
  int32_t (*HitTestRect)(Sketch&, const ShortRect*, GObj*) = nullptr;
  int32_t (*Init)(Sketch&, GObj*, void* initData) = nullptr;
  void (*Destroy)(Sketch&, GObj*) = nullptr;
  int32_t (*TransferState)(TransferContext*) = nullptr;
  int32_t (*PrepareLegacyWrite)(Sketch&, GObj*, int32_t version) = nullptr;
  GObj* (*CreateShadowCopy)(Sketch&, GObj*) = nullptr;
  void (*CopyComputedState)(Sketch&, const GObj* source, GObj* destination) = nullptr;
  int32_t (*ApplyPointMap)(Sketch&, GObj*, GObj* target, void* argument, PointMapFn map) = nullptr;
  int32_t baseClass = 0;
  int32_t (*TransferClassData)(TransferContext*) = nullptr;
  int32_t (*NeedsLabelUpdate)(const Sketch&, GObj*) = nullptr;
  float (*DefaultOpacity)(const Sketch&, GObj*) = nullptr;
  int32_t layer = 0;
  uint32_t (*GetStyleAttributes)(const Sketch&, GObj*) = nullptr;
  int32_t movesByPosition = 0;
  int32_t usesExtentRect = 0;
  int32_t textCategory = 8;
  int32_t isPath = kIsPathNever;  // see kIsPath*; kIsPathRoutine uses IsPathRoutine
  int32_t (*IsPathRoutine)(const Sketch&, GObj*) = nullptr;
  int32_t placementKind = 3;
  int32_t (*BuildLabelNode)(Sketch&, GObj*) = nullptr;
  const ValueTextOps* valueTextOps = nullptr;
  int32_t hasValueTextOps = 0;  // the class is a formatted-value class
  int32_t (*GetDefaultColorSlot)(const Sketch&, GObj*) = nullptr;
  int32_t (*HitDragHandle)(Sketch&, GObj*, ScreenPoint, void** dragCallback) = nullptr;
  // (sketch, object, which anchor, out screen point) -> 1 when the point is inside the canvas.
  int32_t (*GetAnchorPoint)(Sketch&, GObj*, int32_t which, ScreenPoint* out) = nullptr;
  uint32_t classFlags = 0;
  // Slots the class leaves empty (kSlot* bits); the rest are filled by its Part.
  uint32_t emptySlots = 0;
  // Derives the screen copies of a defined object (screenRect and the
  // class's own rounded or clipped copies) from its model state. Classes
  // whose screen copies follow from their model state alone fill it, so that
  // a full recompute can leave that work to the first reader
  // (screen_geometry.h).
  void (*RefreshScreenCopies)(Sketch&, GObj*) = nullptr;
};

// Object records are raw memory: the record of a class's instance size is
// zero-filled with only the header constructed, class data moves as bytes in
// state transfers, and the record is freed without a destructor. So class
// data must be trivially destructible and trivially copyable; memory a class
// owns is a plain pointer that its Destroy slot frees, and its zero state is
// its initial state. Each class states this beside its data with
// static_assert(IsObjectRecord<T>()), and the class table takes an instance
// size only through InstanceSizeOf<T>(), so a member that needs a destructor
// fails to compile instead of leaking.
template <typename T>
consteval bool IsObjectRecord() {
  static_assert(std::is_base_of_v<GObj, T>, "class data must follow the object header");
  static_assert(std::is_trivially_destructible_v<T>,
                "object records are freed without a destructor: class data must be "
                "trivially destructible");
  static_assert(std::is_trivially_copyable_v<T>,
                "object records move as bytes: class data must be trivially copyable");
  return true;
}
template <typename T>
constexpr uint32_t InstanceSizeOf() {
  static_assert(IsObjectRecord<T>());
  return static_cast<uint32_t>(sizeof(T));
}
static_assert(IsObjectRecord<GObj>());

namespace detail {
extern std::array<GObjClass, kClassCount> g_classTable;
}  // namespace detail

// The live class table (data columns preset, slots installed by class Parts).
std::array<GObjClass, kClassCount>& ClassTable();
// The class row, or null for an index outside 0..19. Inline: every
// recompute and paint asks it for every object.
inline const GObjClass* GetClass(int32_t classIndex) {
  if (classIndex < 0 || classIndex >= kClassCount) return nullptr;
  return &detail::g_classTable[static_cast<size_t>(classIndex)];
}
inline const GObjClass* GetClass(ObjectClass objectClass) {
  return GetClass(ToIndex(objectClass));
}
GObjClass* MutableClass(int32_t classIndex);
inline GObjClass* MutableClass(ObjectClass objectClass) {
  return MutableClass(ToIndex(objectClass));
}

// Whether the object is a path (applies the `isPath` column or routine).
int32_t ClassIsPath(const Sketch& sketch, GObj* obj);

}  // namespace vel
