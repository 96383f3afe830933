#pragma once
// The operations of each motion type, one row per type (running_motion.h),
// each given the sketch whose motion list holds the record,
// nine slots per row; an empty slot means the type does nothing for it.
#include <cstdint>

#include "engine/base/status.h"
#include "engine/sketch/gobj.h"
#include "interaction/running_motion.h"

namespace vel {

struct Sketch;

struct MotionTypeRow {
  const char* name;
  void (*construct)(Sketch& sketch, RunningMotion* record, GObj* path, int32_t mode,
                    int32_t forward, double speed);
  Status (*start)(Sketch& sketch, RunningMotion* record);
  void (*setSpeed)(Sketch& sketch, RunningMotion* record, double value, bool relative);
  void (*reverse)(Sketch& sketch, RunningMotion* record);
  void (*freeHook)(RunningMotion* record);
  void (*touched)(Sketch& sketch, RunningMotion* record, int32_t grabbed);
  int32_t (*step)(Sketch& sketch, RunningMotion* record);
  // Nonzero while further objects follow index; *valueDriven set.
  int32_t (*enumerateDriven)(Sketch& sketch, RunningMotion* record, int32_t index, GObj** out,
                             int32_t* valueDriven);
  bool (*involves)(Sketch& sketch, RunningMotion* record, GObj* obj);
};

const MotionTypeRow& MotionTypeTable(int32_t type);

// Shared with the creation code.
void ComputePathIncrement(Sketch& sketch, RunningMotion* record);
// Sets a parameter motion up from the parameter's own settings, or from
// explicit ones (internal units).
void SetUpParameterMotion(Sketch& sketch, RunningMotion* record, int32_t direction, bool once,
                          bool continuous, double step, double period, double low, double high);
// The factor from a parameter's display units to internal units.
double ParameterUnitFactor(const Sketch& sketch, const GObj* parameter);
// One draw of the shared random generator, 0..32767.
int32_t MotionRandom();
// A value after one step under an end rule; false when the rule finished.
bool AdvanceWithEndRule(double* current, double* increment, double low, double high, double stop,
                        int32_t endMode, int32_t* reversed);

}  // namespace vel
