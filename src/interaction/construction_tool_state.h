#pragma once
// The one record of the construction in progress, shared by the parts of
// the construction tools: the flow (construction_tools.cpp), tracking and
// placement under the pointer (construction_placement.cpp) and the
// history step that ends it (construction_commit.cpp).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/services/tool_script_services.h"
#include "engine/sketch/gobj.h"

namespace vel {

class PointerStateMachine;

struct Sketch;

enum ConstructionPhase : int32_t {
  kPhasePoint = 0,         // a point given while nothing else is pending
  kPhaseFirstGiven = 1,    // the first given of an object of several
  kPhaseFurtherGiven = 2,  // its further givens
  kPhaseMatchObject = 3,   // a custom tool's given that is not a point
};

enum Placement : int32_t {
  kPlaceNone = 0,  // just placed: the pointer must move away first
  kPlaceExistingPoint = 1,
  kPlaceOnPath = 2,
  kPlaceIntersection = 3,
  kPlaceFreePoint = 4,
  kPlaceNothingYet = 5,
};

// Working-list entry flags.
inline constexpr uint32_t kEntryExistingGiven = 0x1;  // not made by the construction
inline constexpr uint32_t kEntryShownForTool = 0x2;   // a hidden object shown for it
inline constexpr uint32_t kEntryPreview = 0x4;        // the preview point and the steps built on it
inline constexpr uint32_t kEntryResult = 0x8;

struct WorkEntry {
  ObjRef object = kNoObject;
  uint32_t flags = 0;
};

inline constexpr ScreenPoint kNoTrackedPoint{-32767, -32767};

// A part of the workspace: the construction of the program it runs in.
struct ConstructionToolState {
  ConstructionToolState() = default;
  ~ConstructionToolState();
  ConstructionToolState(const ConstructionToolState&) = delete;
  ConstructionToolState& operator=(const ConstructionToolState&) = delete;

  bool running = false;
  int32_t tool = 0;
  Sketch* sketch = nullptr;
  int32_t toolGenus = 0;
  std::unique_ptr<ToolScript> script;

  int32_t phase = kPhasePoint;
  int32_t givenGenus = 0;
  int32_t givenIndex = 0;

  int32_t placement = kPlaceNothingYet;
  ObjRef placeObject = kNoObject;  // emphasized while the placement lasts
  ObjRef placeSecond = kNoObject;
  int32_t intersectionRow = 0;
  PointD placePoint;               // where the new point would go
  uint32_t pathParameter[4] = {};  // the path's stored parameter of placement 2

  ObjRef preview = kNoObject;
  // A custom tool's given that is not a point may also be built from
  // points the user places: the built-in script that builds it (null when
  // the given can only be matched) and the points placed for it so far.
  std::unique_ptr<ToolScript> givenScript;
  std::vector<ObjRef> givenPoints;
  int32_t givensNeeded = 0;  // kOpenEndedGivens for the polygon tools
  int32_t pointsPlaced = 0;
  std::vector<ObjRef> givens;

  PointD anchor;
  bool anchorValid = false;

  std::vector<WorkEntry> entries;

  ScreenPoint lastTracked = kNoTrackedPoint;
  ScreenPoint lastClick = kNoTrackedPoint;
  // An object of the working list went away behind the tool's back (an
  // undo from the keyboard): the construction is dropped at the next event.
  bool broken = false;
  void* workBuffer = nullptr;
  // The pointer machine whose gestures work the construction, as the last
  // tool call or check handed it (null before any).
  PointerStateMachine* machine = nullptr;
};

ConstructionToolState& ToolState();

// construction_tools.cpp
void BeginConstruction();
int32_t NextConstructionGiven();
int32_t PlaceConstructionGiven(Sketch& sketch);
bool IsPolygonTool(int32_t tool);
// Creates the preview point of the next given and the steps built on it.
int32_t CreatePreview(int32_t phase);
// The built-in script that builds objects of the genus from placed points
// (segment, ray, line or circle from two, a polygon from three), or null.
std::unique_ptr<ToolScript> ScriptBuildingGenus(int32_t genus);
// The vertices of a polygon given built by clicking.
inline constexpr int32_t kPolygonGivenVertices = 3;
// The points the user places to build a given with the script.
int32_t PointsBuildingGiven(const ToolScript& script);

// Destroys an object of the construction (not a loss to watch for).
void DestroyOwnObject(Sketch& sketch, GObj* obj);
class ConstructionGridSnap;
class ConstructionStatusSink;
ConstructionGridSnap& GridSnap();
ConstructionStatusSink& StatusSink();

// construction_placement.cpp
void TrackConstructionTool(Sketch& sketch, ScreenPoint point, bool shift);
// Switches the emphasis of the pending placement off.
void ClearPlacementEmphasis();
void ClearConstructionStatus();

// construction_commit.cpp
// Ends the construction: abandon drops what it built; else the built
// objects become one history step. beginNext starts the next one.
void CommitConstruction(Sketch& sketch, bool destroyPreview, bool abandon, bool beginNext);
// Destroys the preview point and the steps built on it.
void DestroyPreviewEntries(Sketch& sketch);
// Takes back every entry the construction made or showed.
void DiscardGesture(Sketch& sketch);

}  // namespace vel
