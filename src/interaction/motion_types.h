#pragma once
// The operations of each motion type, one row per type (running_motion.h),
// nine slots per row; an empty slot means the type does nothing for it.
#include <cstdint>

#include "engine/gobj.h"
#include "engine/status.h"
#include "interaction/running_motion.h"

namespace vel {

struct MotionTypeRow {
  const char* name;
  void (*construct)(RunningMotion* record, GObj* path, int32_t mode, int32_t forward, double speed);
  Status (*start)(RunningMotion* record);
  void (*setSpeed)(RunningMotion* record, double value, bool relative);
  void (*reverse)(RunningMotion* record);
  void (*freeHook)(RunningMotion* record);
  void (*touched)(RunningMotion* record, int32_t grabbed);
  int32_t (*step)(RunningMotion* record);
  // Nonzero while further objects follow index; *valueDriven set.
  int32_t (*enumerateDriven)(RunningMotion* record, int32_t index, GObj** out,
                             int32_t* valueDriven);
  bool (*involves)(RunningMotion* record, GObj* obj);
};

const MotionTypeRow& MotionTypeTable(int32_t type);

// Shared with the creation code.
void ComputePathIncrement(RunningMotion* record);
// Sets a parameter motion up from the parameter's own settings, or from
// explicit ones (internal units).
void SetUpParameterMotion(RunningMotion* record, int32_t direction, bool once, bool continuous,
                          double step, double period, double low, double high);
// The factor from a parameter's display units to internal units.
double ParameterUnitFactor(const GObj* parameter);
// One draw of the shared random generator, 0..32767.
int32_t MotionRandom();
// A value after one step under an end rule; false when the rule finished.
bool AdvanceWithEndRule(double* current, double* increment, double low, double high, double stop,
                        int32_t endMode, int32_t* reversed);

}  // namespace vel
