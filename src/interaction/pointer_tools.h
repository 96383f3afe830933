#pragma once
// The tools of the toolbox as the pointer state machine sees them: each
// tool id (1..17) may have one registered tool that gets the presses,
// drags, releases, hovers and double clicks of that tool and chooses the
// cursor while it hovers. The arrow tools (1..3) are the machine's own.
#include <array>
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

class Modules;
class PointerStateMachine;
struct Sketch;

inline constexpr int32_t kFirstToolId = 1;
inline constexpr int32_t kLastToolId = 17;

// Tool ids of the toolbox (the toolbar command of tool t is 34007 + t).
enum ToolId : int32_t {
  kToolTranslateArrow = 1,
  kToolRotateArrow = 2,
  kToolDilateArrow = 3,
  kToolPoint = 4,
  kToolCompass = 5,
  kToolSegment = 6,
  kToolRay = 7,
  kToolLine = 8,
  kToolPolygonEdges = 9,
  kToolPolygonAndEdges = 10,
  kToolPolygon = 11,
  kToolInformation = 12,
  kToolText = 13,
  kToolCustomButton = 14,
  kToolAppliedCustom = 16,
  kToolMarker = 17,
};

// Each call carries the pointer machine of the workspace the gesture runs
// in, for the tool to set its state and cursor.
class PointerTool {
 public:
  virtual ~PointerTool() = default;
  // A press with the tool (for the text tool also its second click, see
  // DoubleClick).
  virtual void Press(PointerStateMachine& /*machine*/, Sketch& /*sketch*/, int32_t /*tool*/,
                     int32_t /*flags*/, ScreenPoint /*point*/) {}
  // Movement while the tool's gesture runs (PointerStateId::Constructing).
  virtual void Drag(PointerStateMachine& /*machine*/, Sketch& /*sketch*/, int32_t /*tool*/,
                    int32_t /*flags*/, ScreenPoint /*point*/) {}
  // The end of the gesture; completed is false for a cancel. A gesture
  // cancelled without a sketch (its view went) ends without one.
  virtual void Release(PointerStateMachine& /*machine*/, Sketch* /*sketch*/, int32_t /*tool*/,
                       int32_t /*flags*/, ScreenPoint /*point*/, bool /*completed*/) {}
  // Movement with the button up; the tool may set the cursor kind.
  virtual void Hover(PointerStateMachine& /*machine*/, Sketch& /*sketch*/, int32_t /*tool*/,
                     int32_t /*flags*/, ScreenPoint /*point*/, int32_t* /*cursor*/) {}
  // A double click with the tool; true when the tool took it (otherwise
  // it is a fresh press).
  virtual bool DoubleClick(PointerStateMachine& /*machine*/, Sketch& /*sketch*/, int32_t /*tool*/,
                           int32_t /*flags*/, ScreenPoint /*point*/) {
    return false;
  }
  // The tool became current, or the active sketch changed while it is:
  // 0 when it can be used with the sketch, else an error code (the toolbox
  // then falls back to its default tool).
  virtual int32_t Activate(PointerStateMachine& /*machine*/, Sketch& /*sketch*/, int32_t /*tool*/) {
    return 0;
  }
  // Another tool becomes current, or what the tool has in progress is
  // stopped from outside (Escape, a command): end it, abandoning it.
  virtual void Deactivate(PointerStateMachine& /*machine*/, int32_t /*tool*/) {}
};

class PointerToolRegistry {
 public:
  // One tool per id. False (and reported) for an id out of range or an id
  // that has another tool already; registering the same tool again is fine.
  bool Register(int32_t toolId, PointerTool* tool);
  // Takes the tool off the id when it is the one registered there.
  void Unregister(int32_t toolId, PointerTool* tool);
  // The tool of the id, or a tool that does nothing.
  PointerTool& For(int32_t toolId);
  bool Has(int32_t toolId) const;

 private:
  std::array<PointerTool*, kLastToolId + 1> tools_{};
};

// The registry the pointer state machine consults: the one the modules
// hold (tools register into the modules their install is given).
PointerToolRegistry& PointerTools(Modules& modules);
PointerToolRegistry& PointerTools();

}  // namespace vel
