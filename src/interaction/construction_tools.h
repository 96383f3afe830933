#pragma once
// The construction tools: the point, compass, straightedge and polygon
// tools (tool ids 4..11) and the application of a custom tool (16). Each
// runs a tool script (engine/services/tool_script_services.h) whose givens
// the user supplies by pointing: a preview point follows the pointer,
// snapping to points, paths and crossings; each click supplies the next
// given, and the steps it completes are built at once so that the object
// follows the pointer while its last given is placed. A finished
// construction is one history step, and the tool starts over.
#include <cstdint>
#include <string>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

class PointerStateMachine;

class Modules;
struct Sketch;

// Grid snapping of new points: the nearest point of the sketch's snapping
// grid. Coordinate systems answer it (a service of the program's modules);
// without one there is no grid.
class ConstructionGridSnap {
 public:
  virtual ~ConstructionGridSnap() = default;
  // True with *grid set when the sketch snaps to a grid.
  virtual bool NearestGridPoint(const Sketch& /*sketch*/, PointD /*point*/, PointD* /*grid*/) {
    return false;
  }
};

// The status-bar text that says what a click will do (a service of the
// program's modules).
class ConstructionStatusSink {
 public:
  virtual ~ConstructionStatusSink() = default;
  virtual void ShowConstructionStatus(const std::u16string& /*text*/) {}
  virtual void ClearConstructionStatus() {}
};

// Installs the tools for ids 4..11 and 16 and the question whether an
// object is still being placed. Uninstall ends what the tools have in
// progress and frees their work state (tests).
void InstallConstructionTools(Modules& modules);
void UninstallConstructionTools();

// The genus a construction tool builds (15 for the polygon tools) and the
// number of its built-in script; 0 for other tool ids.
int32_t ConstructionToolGenus(int32_t tool);
int32_t ConstructionToolScript(int32_t tool);

// Makes the tool's construction ready: 0, or an error code when the sketch
// cannot use the tool (the toolbox then falls back to its default tool).
int32_t CheckConstructionTool(PointerStateMachine& machine, Sketch& sketch, int32_t tool);
// Tool 16: the custom tool being applied (none yet: refused).
int32_t CheckCustomToolApplication(PointerStateMachine& machine, Sketch& sketch);
// Ends the construction in progress. abandon drops what it has built.
void ResetToolState(bool destroyPreview, bool abandon, bool resetPointerState, bool selectDefault);
// Entry `index` of the working list while a custom tool is applied; null
// otherwise.
GObj* GetToolStepObject(const Sketch& sketch, int32_t index);
// Told which given of the custom tool being applied the next click must
// match (its index among the tool's givens, and whether a click may also
// construct it), and -1 when the application ends. Null: nobody listens.
struct CustomToolGivenHook {
  void (*tell)(int32_t given, bool mayConstruct) = nullptr;
};

}  // namespace vel
