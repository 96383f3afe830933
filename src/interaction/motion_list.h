#pragma once
// The running motions of each sketch: starting, stepping (once per frame
// tick), stopping and freeing them, pausing, speeds and the undo capture of
// what they move. Frees asked for inside a stepping pass are deferred to
// its end. Every function works on the sketch it is handed; only the
// displayed sketch's motions reach the menus and the activity bits.
#include <cstdint>

#include "engine/base/status.h"
#include "interaction/running_motion.h"

namespace vel {

struct GObj;
struct Sketch;

// A user speed s is stored as s * 3 * speed unit; every SetSpeed clamps
// the stored speed to [kMinSpeedFactor, kMaxSpeedFactor] * speed unit.
inline constexpr double kDefaultSpeedUnit = 1.188;
inline constexpr double kMinSpeedFactor = 0.00003;
inline constexpr double kMaxSpeedFactor = 30000.0;
double SpeedUnit();
void SetSpeedUnit(double unit);  // the motionSpeed preference
double ClampMotionSpeed(double speed);

// StopAllMotions flags.
inline constexpr int32_t kStopReselect = 1;       // select the driven objects first
inline constexpr int32_t kStopSelectionOnly = 2;  // only the motions of the selection

// NewMotion: a record of the type for the target, constructed with the
// path (or none), mode and speed; not started. Null when the type cannot
// move the target.
RunningMotion* NewMotion(Sketch& sketch, int32_t type, GObj* target, GObj* path, int32_t mode,
                         double speed);
// StartMotion: links the record into the sketch's list, takes a
// run reference on the button (or none) and starts the frame timer. A
// motion on an object another motion drives replaces it. 0, or the type's
// start code (the record is then freed and the reference released).
Status StartMotion(Sketch& sketch, GObj* button, RunningMotion* record, bool* isNew);
// FreeMotion: frees now, or marks dead inside a stepping pass.
void FreeMotion(Sketch& sketch, RunningMotion* record);
void FreeMotionGuarded(Sketch& sketch, RunningMotion* record);
// Frees a record that was never started (from CreateMotionsForObjects).
void DiscardMotion(RunningMotion* record);
void PurgeDeadMotions(Sketch& sketch);

void StopAllMotions(Sketch& sketch, int32_t flags);
// Frees every live motion the button started.
void StopMotionsOfButton(Sketch& sketch, GObj* button);
// Frees every live motion that involves the object (flag for the other
// types, parameterFlag for parameter motions); a button going away only
// loses its references.
void StopMotionsInvolving(Sketch& sketch, GObj* obj, bool flag, bool parameterFlag);
// Every motion of every sketch (documents closing).
void StopMotionsEverywhere();
// Whether some sketch still has a motion in its list.
bool AnySketchHasMotions();
// What the motions of the sketch do to the object: 3 a live
// motion drives it, 2 one depends on it, 0 neither.
int32_t MotionStateOf(Sketch& sketch, GObj* obj);

// The first live motion of the list (newest first), and the next one.
RunningMotion* FirstMotion(Sketch& sketch);
RunningMotion* NextMotion(RunningMotion* record);
// Live motions the button started; 0 when none.
int32_t CountMotionsOfButton(Sketch& sketch, GObj* button);
// Live motions other than touch motions in the sketch.
int32_t CountRunningMotions(Sketch& sketch);

// The motions of the selection (or all non-touch motions) chained through
// chainLink, newest first.
RunningMotion* FindMotionsForSelection(Sketch& sketch, bool selectionOnly);
void SetMotionSpeed(Sketch& sketch, bool selectionOnly, double value, bool relative);
void ReverseMotions(Sketch& sketch, bool selectionOnly);
// Scales the speeds of the motions (selection only or all) up or down.
void ScaleAnimationSpeed(Sketch& sketch, bool selectionOnly, bool faster);
bool GetSelectionMotionSpeeds(Sketch& sketch, bool selectionOnly, bool* hasDirection, double* min,
                              double* max);
// The speed of a motion in its stored units; 0 for touch motions.
double MotionSpeed(const RunningMotion* record);

// Holding a driven object suspends its motions until it is let go.
void SuspendMotionsDriving(Sketch& sketch, GObj* obj);
void SuspendMotionsForPlan(Sketch& sketch, const MovePlanEntry* plan);
void ResumeSuspendedMotions(Sketch& sketch);

void MarkDrivenListDirty(Sketch& sketch);
void CollectDrivenObjects(Sketch& sketch, bool freshOnly);

// One frame tick of the sketch; nonzero while the tick
// must go on.
int32_t StepRunningMotions(Sketch& sketch);
// Whether the sketch is paused; toggling pauses or resumes.
bool MotionsPaused(Sketch& sketch);
void ToggleMotionPause(Sketch& sketch);
// Sets the motion activity bits from the displayed sketch (null: none).
void SyncMotionActivity(Sketch* sketch);

// One undo step over what the motions drive (and the objects of
// extraChain); 0, or 100 when memory runs out. nameId names the step.
Status PushMotionUndoRecord(Sketch& sketch, uint16_t nameId, GObj* extraChain);

// The Display menu's motion commands: 0 animate (resuming), 1 stop, 2
// pause, 3 faster, 4 slower, 7 reverse.
void DoMotionCommand(Sketch* sketch, int32_t action);

// Drops every motion of the sketch without touching its objects (the
// sketch is going away).
void ForgetSketchMotions(Sketch* sketch);

}  // namespace vel
