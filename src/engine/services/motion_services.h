#pragma once
// What the engine and the other libraries ask of the motions module.
// Stepping the motions is a frame-tick subscription and stopping them when
// an object or a sketch goes away are notices (notices.h); stopping them
// with the other running activities goes through engine/activities.h.
#include <cstdint>

namespace vel {

struct GObj;

class MotionServices {
 public:
  virtual ~MotionServices() = default;
  virtual void SyncMotionActivity() {}
  // Stops the running motions that move or depend on the object (before
  // its state or parameters are exchanged).
  virtual void StopMotionsInvolving(GObj* /*obj*/, int32_t /*flags*/) {}
  // Starts a motion of the type for the object to capture its state for
  // undo; false when none could be started.
  virtual bool StartMotion(GObj* /*obj*/, int32_t /*type*/) { return false; }
  // Pushes one undo record of the motions started since the last push,
  // named by an undo text number.
  virtual void PushMotionUndo(int32_t /*undoText*/) {}
};

MotionServices& MotionSvc();

}  // namespace vel
