#pragma once
// The interactive activities under way in the active sketch, one bit each
// of the workspace in force (workspace.h), and how each is stopped. A
// press, a command, printing or a page change stops the activities that
// must not go on through it; the module that owns an activity sets its bit
// while it runs and registers the one stopper for it.
#include <cstdint>

namespace vel {

class Modules;
struct Sketch;

inline constexpr int32_t kActivityConstruction = 1;  // a construction tool mid-construction
inline constexpr int32_t kActivityMotions = 2;       // motions other than touch motions
inline constexpr int32_t kActivityPaused = 4;        // the motions are paused
inline constexpr int32_t kActivityTextEdit = 8;      // in-place text editing
inline constexpr int32_t kActivityPopups = 16;       // hover hot-spot popups
inline constexpr int32_t kActivityTracking = 32;     // tracking session or marker stroke
inline constexpr int32_t kActivityTouch = 64;        // touch contacts down
inline constexpr int32_t kAllActivities = 0x7f;

// Ends one activity of the sketch on screen (null: none), which is also
// current while the stopper runs. The activity's owner clears its bit (an
// activity that cannot end keeps it).
class ActivityStopper {
 public:
  virtual ~ActivityStopper() = default;
  virtual void StopActivity(Sketch* sketch, int32_t bit) = 0;
};

int32_t ActivityMask();
bool ActivityRunning(int32_t bit);
// Sets or clears the bits given (only the seven activity bits count).
void SetActivity(int32_t bits, bool on);

// One stopper per bit, held by the modules given: a second one is refused
// (and reported, as a second service is); unregistering takes back only
// the stopper registered.
bool RegisterActivityStopper(Modules& modules, int32_t bit, ActivityStopper* stopper);
void UnregisterActivityStopper(Modules& modules, int32_t bit, ActivityStopper* stopper);

// Stops the one activity (a single bit), its stopper given the displayed
// sketch, whether or not its bit is set; nothing without a stopper.
void StopActivity(int32_t bit);
// Stops every running activity whose bit is not in keep, in the order of
// the bits 1, 2, 4 .. 64, rereading the mask after each (a stopper may end
// or start others).
void StopActivities(int32_t keep);

}  // namespace vel
