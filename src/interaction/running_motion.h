#pragma once
// One running motion: a record that moves one object of its sketch
// a little on every frame tick. The common header comes first; the fields
// of the motion's type follow.
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/base/handles.h"
#include "engine/runtime/clock.h"
#include "engine/sketch/drag_plan.h"

namespace vel {

struct GObj;
struct PathClass;

enum MotionType : int32_t {
  kPathMotion = 0,
  kWanderMotion = 1,
  kPathJumpMotion = 2,
  kUnitScaleMotion = 3,
  kMoveMotion = 4,
  kParameterValueMotion = 5,
  kTouchMotion = 6,
};
inline constexpr int32_t kMotionTypeCount = 7;

// End modes of path and parameter motions.
enum MotionEndMode : int32_t {
  kEndWrap = 0,
  kEndBounce = 1,
  kEndOnceAround = 2,  // stop where it started
  kEndLowToHigh = 3,   // from the low end to the high end once
};

struct PathMotionData {
  ObjRef path = kNoObject;
  const PathClass* pathClass = nullptr;
  int32_t valueDriven = 0;
  uint32_t pathChange = 0;
  double speed = 0.0;
  double current = 0.0;
  double increment = 0.0;
  double stop = 0.0;
  double low = 0.0;
  double high = 0.0;
  int32_t endMode = kEndWrap;
  int32_t reversed = 0;
};

struct WanderMotionData {
  double speed = 0.0;
  double heading = 0.0;
  int32_t keepRunning = 1;
};

struct PathJumpMotionData {
  ObjRef path = kNoObject;
  const PathClass* pathClass = nullptr;
  int32_t valueDriven = 0;
  double speed = 0.0;
  double width = 0.0;
  double low = 0.0;
  TimeValue nextJump = 0;
  int32_t keepRunning = 1;
};

struct UnitScaleMotionData {
  double speed = 0.0;
  double lower = 1.0;
  double upper = 1.0;
};

struct MoveMotionData {
  int32_t destinationIsValue = 0;
  ObjRef destination = kNoObject;
  PointD destinationPoint;
  int32_t destinationMode = 0;  // 0 once, 1 fixed point, 2 follow
  double speed = 0.0;
  double progress = 0.0;
  double progressStep = 0.0;
  double stepX = 0.0;
  double stepY = 0.0;
  uint32_t destinationChange = 0;
  int32_t replan = 0;
  int32_t reposition = 0;
  MovePlanEntry* plan = nullptr;
  MarkedObject* order = nullptr;
  PointD planStart;  // the target's position when the plan was made
  int32_t instant = 0;
  int32_t moving = 0;
  int32_t finishing = 0;  // reached the destination: ends on the next tick
  ObjRef path = kNoObject;
  uint32_t pathChange = 0;
  double pathCurrent = 0.0;
  double pathDestination = 0.0;
  double pathLow = 0.0;
  double pathHigh = 0.0;
  double pathStep = 0.0;
};

struct ParameterMotionData {
  double speedReference = 0.0;
  int32_t continuous = 1;
  double increment = 0.0;
  double baseIncrement = 0.0;
  int32_t intervalMs = 0;  // 0: every tick
  int32_t baseIntervalMs = 0;
  TimeValue nextStep = 0;
  double period = 1.0;
  double stop = 0.0;
  double low = 0.0;
  double high = 0.0;
  int32_t endMode = kEndWrap;
  int32_t decreasing = 0;
  int32_t random = 0;
  int32_t genus = 0;
  int32_t unit = 0;
  int32_t startFromLow = 0;
};

struct SavedTouchPoint {
  ObjRef object = kNoObject;
  double x = 0.0;
  double y = 0.0;
  uint32_t pathChange = 0;
};

struct TouchMotionData {
  std::vector<ObjRef> objects;
  MovePlanEntry* plan = nullptr;
  MarkedObject* order = nullptr;
  uint32_t changeStamp = 0;
  PointD start;
  PointD current;
  int32_t moved = 0;
  uint32_t planStamp = 0;
  std::vector<SavedTouchPoint> saved;
  ObjRef axis = kNoObject;
  double axisScale = 1.0;
  double axisOffset = 0.0;
  double axisUnit = 0.0;
  PointD axisStart;
};

struct RunningMotion {
  // Scratch link of a caller's temporary list; null when not in use.
  RunningMotion* chainLink = nullptr;
  // The action button that started the motion (one run reference held on
  // it, motion_button_link.h), or none.
  GObj* button = nullptr;
  int32_t contactId = 0;
  int32_t moveButtonMark = 0;
  RunningMotion* next = nullptr;
  int32_t dead = 0;
  int32_t type = kPathMotion;
  int32_t suspended = 0;
  int32_t fresh = 0;
  ObjRef target = kNoObject;

  PathMotionData path;
  WanderMotionData wander;
  PathJumpMotionData jump;
  UnitScaleMotionData unit;
  MoveMotionData move;
  ParameterMotionData parameter;
  TouchMotionData touch;
};

}  // namespace vel
