#pragma once
// What the engine and the other libraries ask of the motions module.
// Stepping the motions is a frame-tick subscription and stopping them when
// an object or a sketch goes away are notices (notices.h); stopping them
// with the other running activities goes through engine/sketch/activities.h.
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;

class MotionServices {
 public:
  virtual ~MotionServices() = default;
  // The activity bits follow the motions of the sketch about to be shown
  // (null: none).
  virtual void SyncMotionActivity(Sketch* /*sketch*/) {}
  // Stops the sketch's running motions that move or depend on the object
  // (before its state or parameters are exchanged).
  virtual void StopMotionsInvolving(Sketch& /*sketch*/, GObj* /*obj*/, int32_t /*flags*/) {}
  // Starts a motion of the type for the object to capture its state for
  // undo; false when none could be started.
  virtual bool StartMotion(Sketch& /*sketch*/, GObj* /*obj*/, int32_t /*type*/) { return false; }
  // Pushes one undo record of the sketch's motions started since the last
  // push, named by an undo text number.
  virtual void PushMotionUndo(Sketch& /*sketch*/, int32_t /*undoText*/) {}
};

MotionServices& MotionSvc();

}  // namespace vel
