#pragma once
// Marking givens: the 25 mark slots of a sketch (centre, mirror, vector,
// angles, ratios, distances, the marked coordinate system) and the six
// per-object bit marks (slots 25 to 30). Slot contents follow their objects
// through undo: a slot goes to state 1 or 2 while its object is taken out
// by the history, back to 3 when it returns, and empties when the object is
// destroyed.
#include <array>
#include <cstdint>

#include "engine/base/mark_slots.h"
#include "engine/base/transform_command_kind.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {

class Modules;

inline constexpr int32_t kMarkSlotTableCount = 25;
inline constexpr int32_t kFirstBitMark = 25;
inline constexpr int32_t kLastBitMark = 30;

// Slot states.
inline constexpr int32_t kSlotEmpty = 0;
inline constexpr int32_t kSlotComplete = 3;

enum MarkSlotIndex : int32_t {
  kSlotCentre = 0,
  kSlotMirror = 1,
  kSlotVector = 2,
  kSlotVectorEnd = 3,
  kSlotVectorStart = 4,
  kSlotAngle3 = 5,
  kSlotArmB = 6,
  kSlotVertex = 7,
  kSlotArmA = 8,
  kSlotAngle2 = 9,
  kSlotAngleValue = 12,
  kSlotAngleMarker = 13,
  kSlotRatioValue = 14,
  kSlotRatio2 = 15,
  kSlotDenominator = 16,
  kSlotNumerator = 17,
  kSlotRatio3 = 18,
  kSlotRatioC = 19,
  kSlotRatioB = 20,
  kSlotRatioA = 21,
  kSlotDistance = 22,
  kSlotDistanceVertical = 23,
  kSlotCoordSystem = 24,
};

// Slot flags.
inline constexpr uint32_t kSlotGroupFirst = 0x01;
inline constexpr uint32_t kSlotMember = 0x02;
inline constexpr uint32_t kSlotGroupLast = 0x04;
inline constexpr uint32_t kSlotAngleFamily = 0x08;
inline constexpr uint32_t kSlotRatioFamily = 0x10;

// The object flag set while an object stands in one of slots 0 to 24.
inline constexpr uint32_t kObjectInMarkSlot = 0x8000;

struct MarkSlotDesc {
  int32_t genus;  // the object must descend from it; -1 for group headers
  uint32_t flags;
};
extern const std::array<MarkSlotDesc, kMarkSlotTableCount> kMarkSlotTable;

// What marking tells the modules above it (Modules::Hooks<MarkSlotListeners>,
// each module setting its own field). Each is optional.
struct MarkSlotListeners {
  // The transform dialog's state of the sketch learns that slot (2..23) is
  // or is not marked.
  void (*dialogMark)(Sketch& sketch, int32_t slot, bool marked) = nullptr;
  // A brief highlight of what was just marked in the sketch (up to three
  // objects).
  void (*showFeedback)(Sketch& sketch, int32_t slot, GObj* const* objects, int32_t count) = nullptr;
  // Bit mark 30 of an object: whether the step list of a custom tool being
  // applied lets the bit go for this event.
  bool (*toolStepObjectChanged)(int32_t event, GObj* obj) = nullptr;
  // Another coordinate system of the sketch to hold slot 24 (search only),
  // or null.
  GObj* (*findDefaultCoordSystem)(Sketch& sketch, GObj* excluded) = nullptr;
};
const MarkSlotListeners& GetMarkSlotListeners(const Sketch& sketch);

// All work on the marks of the sketch given.
int32_t SetMark(Sketch& sketch, int32_t slot, GObj* obj, GObj* source, bool announce);
void ClearMark(Sketch& sketch, int32_t slot);
void ClearMarkSlot(Sketch& sketch, int32_t slot, GObj* obj);
bool IsMarked(const Sketch& sketch, int32_t slot);
void UpdateMarkGroup(Sketch& sketch, int32_t slot);
void ClearMarkFamily(Sketch& sketch, int32_t slot);
void AnnounceMarkGroup(Sketch& sketch, int32_t slot, GObj* source);
// event 0 destroyed, 1 or 2 taken out by the history, 3 linked again.
void OnMarkedObjectChanged(Sketch& sketch, GObj* obj, int32_t event);
// The object of a complete slot, or null.
GObj* MarkedSlotObject(const Sketch& sketch, int32_t slot);
// The number of objects carrying a bit mark (25..30).
int32_t BitMarkCount(const Sketch& sketch, int32_t slot);
GObj* GetMarkedPoint(Sketch& sketch, bool allowHidden, int32_t slot);
// The centre a transform of the kind turns about (a rotation prefers an
// angle's vertex, a dilation a ratio's).
GObj* FindOrMarkCenter(Sketch& sketch, TransformCommandKind kind);
GObj* FindOrMarkMirror(Sketch& sketch);

// Installs OnMarkedObjectChanged into the engine's construction hooks.
void InstallMarkSlots(Modules& modules);

}  // namespace vel
