#pragma once
// What the engine needs of the sketch view and interaction library.
#include <cstdint>

namespace vel {

struct Sketch;
struct GObj;

inline constexpr int32_t kPointerStateDropTracking = 13;

class ViewServices {
 public:
  virtual ~ViewServices() = default;
  // Ends the pointer action being tracked in the current sketch.
  virtual void EndTrackingSession() {}
  virtual void SyncMotionActivity() {}
  virtual void StopActivities(int32_t /*kind*/) {}
  // One frame of the running motions; nonzero while any runs.
  virtual int32_t StepRunningMotions() { return 0; }
  virtual int32_t PollActionButtons() { return 0; }
  virtual int32_t AnimateHotSpotPopups() { return 0; }
  virtual int32_t PointerState() { return 0; }
  // Drop hit test; nonzero while it has a target.
  virtual int32_t DropTrackingHitTest() { return 0; }
  virtual void RequestViewUpdate(int32_t /*background*/) {}
  // Stops the running motions that move or depend on the object.
  virtual void StopMotionsInvolving(GObj* /*obj*/, int32_t /*flags*/) {}
  // Releases the run-time state of an action button that goes away.
  virtual void ReleaseActionButton(GObj* /*obj*/) {}
  // Lets hide/show buttons acting on the object follow its hidden state.
  virtual void SyncDependentHideShowButtons(GObj* /*obj*/) {}
  // A sketch about to be destroyed stops everything it runs.
  virtual void StopAllMotions(int32_t /*flag*/) {}
  virtual void CancelPointerInteraction() {}
  virtual void StopButtonSounds() {}
  virtual void RemoveHotSpotPopups(Sketch* /*sketch*/) {}
  virtual int32_t TouchMode() { return 0; }
  // Stores the active view's visible rectangle in the current sketch;
  // nonzero when there is such a view.
  virtual int32_t UpdateSketchVisibleRect() { return 0; }
  // The active view stores its client area as the current sketch's visible
  // rectangle; 0 when there is no such view.
  virtual int32_t UpdateActiveViewVisibleRect() { return 0; }
  // Starts a motion of the type for the object to capture its state for
  // undo; false when none could be started.
  virtual bool StartMotion(GObj* /*obj*/, int32_t /*type*/) { return false; }
  // Pushes one undo record of the motions started since the last push,
  // named by an undo text number.
  virtual void PushMotionUndo(int32_t /*undoText*/) {}
};

ViewServices& ViewSvc();
void InstallViewServices(ViewServices* services);

}  // namespace vel
