#pragma once
// What the engine and the shell ask of the pointer state machine.
#include <cstdint>

#include "engine/base/pointer_state_id.h"

namespace vel {

struct Sketch;

class PointerServices {
 public:
  virtual ~PointerServices() = default;
  // What the pointer state machine is doing.
  virtual PointerStateId PointerState() { return PointerStateId::Idle; }
  // Ends the pointer action being tracked, in whichever sketch it runs.
  virtual void EndTrackingSession() {}
  // Abandons whatever the pointer is doing in the sketch (none: only the
  // machine's own state); the button is up afterwards.
  virtual void CancelPointerInteraction(Sketch* /*sketch*/) {}
  // Nonzero while the last input came from touch (hit tests add 4 pixels).
  virtual int32_t TouchMode() { return 0; }
  // The current tool of the toolbox (1..17; 1 the translate arrow).
  virtual int32_t CurrentTool() { return 1; }
};

PointerServices& PointerSvc();

}  // namespace vel
