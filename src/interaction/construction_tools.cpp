#include "interaction/construction_tools.h"

#include <algorithm>
#include <cstdlib>

#include "constructions/class_access.h"
#include "constructions/path_samplers.h"
#include "constructions/point.h"
#include "engine/base/object_class.h"
#include "engine/base/status.h"
#include "engine/geometry/general_intersection.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"
#include "interaction/construction_tool_state.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"

namespace vel {
namespace {

// The buffer a construction works in, allocated on first use.
constexpr size_t kWorkBufferBytes = 40960;
// A tool whose script refuses the sketch.
constexpr int32_t kToolRefused = kStatusFailure;

// Tools 4..11: the genus built and the built-in script number.
struct ToolRow {
  int32_t genus;
  int32_t script;
};
constexpr ToolRow kToolRows[] = {
    {4, 1},   // 4 point
    {22, 3},  // 5 compass
    {14, 3},  // 6 segment
    {13, 3},  // 7 ray
    {12, 3},  // 8 line
    {15, 8},  // 9 polygon edges
    {15, 9},  // 10 polygon and edges
    {15, 4},  // 11 polygon
};

const ToolRow* RowOf(int32_t tool) {
  if (tool < kToolPoint || tool > kToolPolygon) return nullptr;
  return &kToolRows[tool - kToolPoint];
}

bool Shift(int32_t flags) {
  return (flags & kPointerConstrain) != 0;
}

// Whether the construction runs in the sketch the pointer works on.
bool InOwnSketch(const Sketch& sketch) {
  ConstructionToolState& s = ToolState();
  return s.running && s.sketch == &sketch;
}

// Drops a construction of another sketch or whose objects went away; true
// when one runs in the sketch afterwards.
bool EnsureUsable(PointerStateMachine& machine, Sketch& sketch, int32_t tool) {
  ConstructionToolState& s = ToolState();
  s.machine = &machine;
  if (s.running && (s.broken || s.sketch != &sketch)) {
    ResetToolState(true, true, false, false);
  }
  if (!s.running && CheckConstructionTool(machine, sketch, tool) != 0) return false;
  return InOwnSketch(sketch);
}

void AfterGivenFailure(PointerStateMachine& machine, Sketch& sketch, int32_t status) {
  // Parents that are not distinct, or no given left: the gesture ends
  // quietly; anything else is explained.
  if (status != kToolStepsParentsNotDistinct && status != kToolNoGivenLeft) {
    ShowEngineMessage(kStatusOutOfMemory, 0);
    ResetToolState(true, true, true, false);
    return;
  }
  ResetToolState(true, true, false, false);
  CheckConstructionTool(machine, sketch, machine.Settings().tool);
}

void ConstructionClick(PointerStateMachine& machine, Sketch& sketch, ScreenPoint point,
                       bool /*shift*/) {
  ConstructionToolState& s = ToolState();
  if (s.placement == kPlaceNone || s.placement == kPlaceNothingYet) return;
  s.lastClick = point;
  const int32_t status = PlaceConstructionGiven(sketch);
  if (status != kStatusOk) AfterGivenFailure(machine, sketch, status);
}

void ConstructionPress(PointerStateMachine& machine, Sketch& sketch, int32_t tool, int32_t flags,
                       ScreenPoint point, bool release) {
  if (!EnsureUsable(machine, sketch, tool)) return;
  machine.SetPointerState(PointerStateId::Constructing);
  ConstructionToolState& s = ToolState();
  // A new press counts even where the last click was: only the release of
  // that click, and the repeated press of a double click, stay with the
  // given the click placed.
  const bool waiting = s.placement == kPlaceNone || s.placement == kPlaceNothingYet;
  if (!release && waiting && (flags & kPointerRepress) == 0) {
    s.lastClick = kNoTrackedPoint;
    TrackConstructionTool(sketch, point, Shift(flags));
  } else if (s.lastTracked.x != point.x || s.lastTracked.y != point.y) {
    // A press the hover did not track (too close to the last tracked point
    // before the construction began) is tracked here.
    TrackConstructionTool(sketch, point, Shift(flags));
  }
  ConstructionClick(machine, sketch, point, Shift(flags));
}

bool FinishPolygon(PointerStateMachine& machine, Sketch& sketch, ScreenPoint point) {
  ConstructionToolState& s = ToolState();
  if (!InOwnSketch(sketch) || !IsPolygonTool(s.tool)) return false;
  if (s.placement != kPlaceNone && s.placement != kPlaceNothingYet) {
    // The pending placement is the last vertex (or closes on an earlier one).
    s.lastClick = point;
    const int32_t status = PlaceConstructionGiven(sketch);
    if (status != kStatusOk) {
      AfterGivenFailure(machine, sketch, status);
      return true;
    }
    if (!s.running || s.pointsPlaced == 0) return true;  // closed on an earlier vertex
  }
  if (s.pointsPlaced < 2) {
    // Too few vertices: the construction ends without a result.
    ResetToolState(true, true, false, false);
    CheckConstructionTool(machine, sketch, s.tool);
    return true;
  }
  std::vector<GObj*> vertices;
  for (ObjRef ref : s.givens) vertices.push_back(sketch.At(ref));
  DestroyPreviewEntries(sketch);
  std::vector<ToolStepResult> built;
  const int32_t status = s.script->InstantiateClosingSteps(sketch, vertices, &built);
  for (const ToolStepResult& step : built) {
    uint32_t flags = step.result ? kEntryResult : 0;
    if (step.flags == 1) flags |= kEntryExistingGiven;
    if (step.flags == 2) flags |= kEntryExistingGiven | kEntryShownForTool;
    s.entries.push_back(WorkEntry{step.object->self, flags});
  }
  if (status != kStatusOk && status != kToolNoGivenLeft) {
    AfterGivenFailure(machine, sketch, status);
    return true;
  }
  CommitConstruction(sketch, true, false, true);
  return true;
}

// The one tool object for ids 4..11 and 16.
class ConstructionPointerTool : public PointerTool {
 public:
  void Press(PointerStateMachine& machine, Sketch& sketch, int32_t tool, int32_t flags,
             ScreenPoint point) override {
    ConstructionPress(machine, sketch, tool, flags, point, false);
  }
  void Drag(PointerStateMachine& machine, Sketch& sketch, int32_t tool, int32_t flags,
            ScreenPoint point) override {
    if (!EnsureUsable(machine, sketch, tool)) return;
    ConstructionToolState& s = ToolState();
    if ((flags & kPointerAlt) != 0 && !machine.ButtonDown()) {
      // Alt looks around without moving the preview.
      if (s.lastTracked.x != kNoTrackedPoint.x) {
        TrackConstructionTool(sketch, s.lastTracked, Shift(flags));
      }
      machine.SetCursorKind(kCursorAltHover);
      return;
    }
    TrackConstructionTool(sketch, point, Shift(flags));
    machine.SetCursorKind(kCursorConstruct);
  }
  void Release(PointerStateMachine& machine, Sketch* sketch, int32_t tool, int32_t flags,
               ScreenPoint point, bool completed) override {
    ToolState().machine = &machine;
    if (!completed || sketch == nullptr) {
      ResetToolState(true, true, true, false);
      return;
    }
    ConstructionPress(machine, *sketch, tool, flags, point, true);
  }
  void Hover(PointerStateMachine& machine, Sketch& sketch, int32_t tool, int32_t flags,
             ScreenPoint point, int32_t* cursor) override {
    ConstructionToolState& s = ToolState();
    if (!(InOwnSketch(sketch) && !s.broken && machine.State() == PointerStateId::Constructing)) {
      // Outside a running construction the tool wakes after a real move.
      const ScreenPoint last = s.lastTracked;
      if (last.x != kNoTrackedPoint.x && std::abs(point.x - last.x) < 7 &&
          std::abs(point.y - last.y) < 7) {
        return;
      }
      if (!EnsureUsable(machine, sketch, tool)) return;
      machine.SetPointerState(PointerStateId::Constructing);
    }
    TrackConstructionTool(sketch, point, Shift(flags));
    *cursor = kCursorConstruct;
  }
  bool DoubleClick(PointerStateMachine& machine, Sketch& sketch, int32_t /*tool*/,
                   int32_t /*flags*/, ScreenPoint point) override {
    ToolState().machine = &machine;
    return FinishPolygon(machine, sketch, point);
  }
  int32_t Activate(PointerStateMachine& machine, Sketch& sketch, int32_t tool) override {
    ConstructionToolState& s = ToolState();
    s.machine = &machine;
    if (s.running && (s.tool != tool || s.sketch != &sketch || s.broken)) {
      ResetToolState(true, true, true, false);
    }
    return CheckConstructionTool(machine, sketch, tool);
  }
  void Deactivate(PointerStateMachine& machine, int32_t /*tool*/) override {
    ToolState().machine = &machine;
    ResetToolState(true, true, true, false);
  }
};

ConstructionPointerTool g_tool;

bool PreviewUnderConstruction(const Sketch& sketch, const GObj* obj) {
  const ConstructionToolState& s = ToolState();
  // Only the sketch the tool works on holds its previews.
  if (!s.running || obj == nullptr || s.sketch != &sketch) return false;
  for (const WorkEntry& e : s.entries) {
    if (e.object == obj->self && (e.flags & kEntryPreview) != 0) return true;
  }
  return false;
}

// Objects of the working list that go away behind the tool's back.
class WorkingListWatch : public ObjectGoneSubscriber {
 public:
  void OnObjectGone(Sketch& sketch, GObj* obj) override {
    ConstructionToolState& s = ToolState();
    if (!s.running || ownDestroy > 0 || s.sketch != &sketch) return;
    for (WorkEntry& e : s.entries) {
      if (e.object == obj->self) {
        e.object = kNoObject;
        s.broken = true;
      }
    }
    if (s.preview == obj->self) s.preview = kNoObject;
  }
  int32_t ownDestroy = 0;
};

WorkingListWatch g_watch;

// A sketch that goes away takes the construction's objects with it.
class SketchGoneForgets : public SketchNoticeSubscriber {
 public:
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    ConstructionToolState& s = ToolState();
    if (notice != SketchNotice::kDestroying || !s.running || s.sketch != sketch) return;
    s.entries.clear();
    s.givens.clear();
    s.preview = kNoObject;
    s.placeObject = kNoObject;
    s.placeSecond = kNoObject;
    s.running = false;  // nothing left to take back
    ResetToolState(false, false, true, false);
  }
};

SketchGoneForgets g_toolSketchGone;

// A command, a press elsewhere or a page change ends the construction: the
// preview and whatever was built on it go, the history is untouched. The
// tool stays current and begins again at the next real move or press.
class ConstructionStopper : public ActivityStopper {
 public:
  void StopActivity(Sketch* /*sketch*/, int32_t /*bit*/) override {
    ResetToolState(true, true, true, false);
  }
};

ConstructionStopper g_stopper;

void TellCustomToolGiven(int32_t given, bool mayConstruct) {
  const CustomToolGivenHook& hook = ProgramModules().Hooks<CustomToolGivenHook>().Get();
  if (hook.tell != nullptr) hook.tell(given, mayConstruct);
}

}  // namespace

ConstructionToolState::~ConstructionToolState() {
  FreeMemory(workBuffer);
}

ConstructionToolState& ToolState() {
  return CurrentWorkspace().Part<ConstructionToolState>();
}

// The tools destroy their own objects without treating it as a loss.
void DestroyOwnObject(Sketch& sketch, GObj* obj) {
  ++g_watch.ownDestroy;
  GObj::Destroy(sketch, obj, true, true);
  --g_watch.ownDestroy;
}

bool IsPolygonTool(int32_t tool) {
  return tool >= kToolPolygonEdges && tool <= kToolPolygon;
}

int32_t ConstructionToolGenus(int32_t tool) {
  const ToolRow* row = RowOf(tool);
  return row != nullptr ? row->genus : 0;
}

int32_t ConstructionToolScript(int32_t tool) {
  const ToolRow* row = RowOf(tool);
  return row != nullptr ? row->script : 0;
}

ConstructionGridSnap& GridSnap() {
  return ProgramModules().Service<ConstructionGridSnap>().Get();
}
ConstructionStatusSink& StatusSink() {
  return ProgramModules().Service<ConstructionStatusSink>().Get();
}

namespace {

// The work buffer, allocated on first use; false (message shown) without.
bool EnsureWorkBuffer() {
  ConstructionToolState& s = ToolState();
  if (s.workBuffer != nullptr) return true;
  s.workBuffer = AllocWithReserve(kWorkBufferBytes, 0);
  if (s.workBuffer != nullptr) return true;
  ShowEngineMessage(kStatusOutOfMemory, 0);
  return false;
}

// The tool's construction with its script begins in the sketch.
int32_t StartConstruction(Sketch& sketch, int32_t tool, int32_t genus,
                          std::unique_ptr<ToolScript> script);

}  // namespace

int32_t CheckCustomToolApplication(PointerStateMachine& machine, Sketch& sketch) {
  if (CurrentCustomTool(machine) == nullptr) return kToolRefused;
  ConstructionToolState& s = ToolState();
  s.machine = &machine;
  if (s.running && s.tool == kToolAppliedCustom && s.sketch == &sketch && !s.broken) {
    return kStatusOk;
  }
  if (s.running) ResetToolState(true, true, false, false);
  if (!EnsureWorkBuffer()) return kStatusOutOfMemory;
  // The custom tool's own code matches its automatic givens as it loads
  // and explains a refusal itself.
  std::unique_ptr<ToolScript> script = ToolScriptSvc().LoadCustomTool(sketch);
  if (script == nullptr || script->GivenCount() <= 0) return kToolRefused;
  return StartConstruction(sketch, kToolAppliedCustom, 0, std::move(script));
}

int32_t CheckConstructionTool(PointerStateMachine& machine, Sketch& sketch, int32_t tool) {
  if (tool == kToolAppliedCustom) return CheckCustomToolApplication(machine, sketch);
  const ToolRow* row = RowOf(tool);
  if (row == nullptr) return kToolRefused;
  ConstructionToolState& s = ToolState();
  s.machine = &machine;
  if (s.running && s.tool == tool && s.sketch == &sketch && !s.broken) return kStatusOk;
  if (s.running) ResetToolState(true, true, false, false);
  if (!EnsureWorkBuffer()) return kStatusOutOfMemory;
  std::unique_ptr<ToolScript> script =
      ToolScriptSvc().LoadBuiltInScript(row->script - 1, row->genus);
  if (script == nullptr) return kToolRefused;
  return StartConstruction(sketch, tool, row->genus, std::move(script));
}

namespace {

int32_t StartConstruction(Sketch& sketch, int32_t tool, int32_t genus,
                          std::unique_ptr<ToolScript> script) {
  ConstructionToolState& s = ToolState();
  s.script = std::move(script);
  s.tool = tool;
  s.toolGenus = genus;
  s.sketch = &sketch;
  s.running = true;
  // The preview point lives in the sketch from here on.
  SetActivity(kActivityConstruction, true);
  s.broken = false;
  // A fresh start: no click of another construction holds the pointer back.
  s.lastClick = kNoTrackedPoint;
  BeginConstruction();
  return s.running ? kStatusOk : kStatusOutOfMemory;
}

}  // namespace

void BeginConstruction() {
  ConstructionToolState& s = ToolState();
  // A hover tracker gives way (SetPointerState ends it).
  if (s.machine != nullptr) s.machine->SetPointerState(PointerStateId::Constructing);
  s.placement = kPlaceNothingYet;
  s.placeObject = kNoObject;
  s.placeSecond = kNoObject;
  s.pointsPlaced = 0;
  s.givens.clear();
  s.entries.clear();
  s.givenIndex = 0;
  s.givensNeeded = s.script->GivenCount();
  const int32_t status = NextConstructionGiven();
  if (status != kStatusOk) {
    if (status == kStatusOutOfMemory) ShowEngineMessage(kStatusOutOfMemory, 0);
    ResetToolState(true, true, true, false);
  }
}

int32_t NextConstructionGiven() {
  ConstructionToolState& s = ToolState();
  if (s.tool == kToolAppliedCustom) {
    // A custom tool asks for its givens in order; a point given is placed
    // like a construction tool's, any other is matched by pointing at it.
    if (s.pointsPlaced >= s.givensNeeded) return kToolNoGivenLeft;
    const bool previousWasPoint = s.phase == kPhasePoint;
    s.givenIndex = s.pointsPlaced;
    s.givenGenus = s.script->GivenGenus(s.givenIndex);
    const bool point = GenusIsA(s.givenGenus, Genus::Point) != 0;
    s.givenPoints.clear();
    s.givenScript = point ? nullptr : ScriptBuildingGenus(s.givenGenus);
    TellCustomToolGiven(s.script->SourceGivenIndex(s.givenIndex),
                        point || s.givenScript != nullptr);
    if (point) {
      s.anchorValid = s.anchorValid && previousWasPoint;
      return CreatePreview(s.pointsPlaced == 0 ? kPhasePoint : kPhaseFurtherGiven);
    }
    s.anchorValid = false;
    s.phase = kPhaseMatchObject;
    s.preview = kNoObject;
    return kStatusOk;
  }
  // A construction tool asks for its genus once; the further givens of
  // an object of several follow from placing the first.
  if (s.pointsPlaced > 0) return kToolNoGivenLeft;
  const bool previousWasPoint = s.phase == kPhasePoint;
  s.givenGenus = s.toolGenus;
  if (s.givenGenus == ToIndex(Genus::Point)) {
    s.anchorValid = s.anchorValid && previousWasPoint;
    return CreatePreview(kPhasePoint);
  }
  s.anchorValid = false;
  return CreatePreview(kPhaseFirstGiven);
}

int32_t CreatePreview(int32_t phase) {
  ConstructionToolState& s = ToolState();
  s.phase = phase;
  uint16_t status = 0;
  if (s.sketch == nullptr) return kStatusOutOfMemory;
  Sketch& sketch = *s.sketch;
  GObj* point = CreateObjectWithDefaults(sketch, ConstraintRow::Free, 0, kHiddenUnderNewObject,
                                         nullptr, 0, true, false, &status);
  if (point == nullptr) return kStatusOutOfMemory;
  const ScreenPoint at = s.lastTracked.x != kNoTrackedPoint.x ? s.lastTracked : ScreenPoint{0, 0};
  Point::MoveTo(sketch, point, 1, nullptr, false, at.x, at.y);
  s.preview = point->self;
  s.entries.push_back(WorkEntry{point->self, kEntryPreview});
  // Steps the preview completes are built at once and follow it.
  std::vector<GObj*> givens;
  for (ObjRef ref : s.givens) givens.push_back(s.sketch->At(ref));
  givens.push_back(point);
  std::vector<ToolStepResult> built;
  const int32_t result = s.script->InstantiateSteps(
      *s.sketch, static_cast<int32_t>(givens.size()) - 1, givens, &built);
  for (const ToolStepResult& step : built) {
    uint32_t flags = kEntryPreview | (step.result ? kEntryResult : 0);
    if (step.flags != 0) flags |= kEntryExistingGiven;
    if (step.flags == 2) flags |= kEntryShownForTool;
    s.entries.push_back(WorkEntry{step.object->self, flags});
  }
  return result;
}

std::unique_ptr<ToolScript> ScriptBuildingGenus(int32_t genus) {
  const GenusDesc* row = GetGenus(genus);
  if (row == nullptr) return nullptr;
  int32_t tool = 0;
  switch (row->figureKind) {
    case 0:
      tool = kToolSegment;
      break;
    case 1:
      tool = kToolRay;
      break;
    case 2:
      tool = kToolLine;
      break;
    case 3:
      tool = kToolCompass;
      break;
    case 4:
      tool = kToolPolygon;
      break;
    default:
      return nullptr;
  }
  const ToolRow* toolRow = RowOf(tool);
  if (toolRow == nullptr || !GenusIsA(toolRow->genus, genus)) return nullptr;
  std::unique_ptr<ToolScript> script =
      ToolScriptSvc().LoadBuiltInScript(toolRow->script - 1, toolRow->genus);
  if (script == nullptr) return nullptr;
  // Two points make the straights and circles; a polygon is closed on its
  // third vertex.
  const int32_t wanted = tool == kToolPolygon ? kOpenEndedGivens : 2;
  if (script->GivenCount() != wanted) return nullptr;
  return script;
}

int32_t PointsBuildingGiven(const ToolScript& script) {
  return script.GivenCount() == kOpenEndedGivens ? kPolygonGivenVertices : script.GivenCount();
}

namespace {

// A point for a placement of a given: the existing point, a new point on
// the path or at the crossing, or a new free point where the pointer is.
// Null with *status set when it cannot be made (0: nothing to place).
GObj* MakePlacedPoint(Sketch& sketch, int32_t placement, GObj* target, GObj* second,
                      uint32_t* entryFlags, bool* newPoint, int32_t* status) {
  ConstructionToolState& s = ToolState();
  *entryFlags = 0;
  *newPoint = true;
  *status = kStatusOk;
  switch (placement) {
    case kPlaceExistingPoint: {
      if (target == nullptr) return nullptr;
      *entryFlags = kEntryExistingGiven;
      *newPoint = false;
      if (target->hidden != 0) {
        GObj::SetHiddenState(sketch, target, 0, false);
        *entryFlags |= kEntryShownForTool;
      }
      return target;
    }
    case kPlaceOnPath: {
      const PathClass* row = PathClassOf(target);
      if (target == nullptr || row == nullptr) return nullptr;
      const auto words = static_cast<uint32_t>(std::clamp(row->paramBlockWords, 0, 4));
      HeapHandle params = 0;
      if (words > 0) {
        if (sketch.heap.AllocCounted(words, &params, words) != 1) {
          *status = kStatusOutOfMemory;
          return nullptr;
        }
        uint32_t count = 0;
        uint32_t* items = sketch.heap.GetBlockData(params, &count);
        std::copy(s.pathParameter, s.pathParameter + words, items);
      }
      HeapHandle parents = 0;
      if (sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(target->self)) != 1) {
        sketch.heap.Free(&params);
        *status = kStatusOutOfMemory;
        return nullptr;
      }
      GObj* point = CreateObjectWithDefaults(sketch, ConstraintRow::PointOnPath, parents, 0,
                                             nullptr, params, true, false, nullptr);
      if (point == nullptr) *status = kStatusOutOfMemory;
      return point;
    }
    case kPlaceIntersection: {
      if (target == nullptr || second == nullptr) return nullptr;
      HeapHandle params = 0;
      if (s.intersectionRow == ToIndex(ConstraintRow::IntersectGeneral)) {
        uint32_t crossing = 0;
        if (!MakeGeneralIntersectionParams(sketch, &crossing, target, second, s.placePoint)) {
          return nullptr;
        }
        if (sketch.heap.AllocCounted(1, &params, 1) != 1) {
          *status = kStatusOutOfMemory;
          return nullptr;
        }
        uint32_t count = 0;
        *sketch.heap.GetBlockData(params, &count) = crossing;
      }
      HeapHandle parents = 0;
      if (sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(target->self)) != 1 ||
          sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(second->self)) != 1) {
        sketch.heap.Free(&parents);
        sketch.heap.Free(&params);
        *status = kStatusOutOfMemory;
        return nullptr;
      }
      uint16_t created = 0;
      GObj* point = CreateObjectWithDefaults(sketch, s.intersectionRow, parents, 0, nullptr, params,
                                             true, false, &created);
      if (point == nullptr) {
        *status = kStatusOutOfMemory;
        return nullptr;
      }
      if ((created & kCreateReused) != 0) {
        // The crossing has its point already: it is the given.
        *newPoint = false;
        *entryFlags = kEntryExistingGiven;
        if ((created & kCreateReshown) != 0) *entryFlags |= kEntryShownForTool;
      }
      return point;
    }
    case kPlaceFreePoint: {
      GObj* point = CreateObjectWithDefaults(sketch, ConstraintRow::Free, 0, 0, nullptr, 0, true,
                                             false, nullptr);
      if (point == nullptr) {
        *status = kStatusOutOfMemory;
        return nullptr;
      }
      Point::MoveTo(sketch, point, 1, nullptr, false, s.placePoint.x, s.placePoint.y);
      return point;
    }
    default:
      return nullptr;
  }
}

void AddBuiltEntries(const std::vector<ToolStepResult>& built) {
  ConstructionToolState& s = ToolState();
  for (const ToolStepResult& step : built) {
    uint32_t flags = step.result ? kEntryResult : 0;
    if (step.flags != 0) flags |= kEntryExistingGiven;
    if (step.flags == 2) flags |= kEntryShownForTool;
    s.entries.push_back(WorkEntry{step.object->self, flags});
  }
}

// The given is settled (placed, matched or built): the tool's steps it
// completes are built and the next given is asked for, or the
// construction ends.
int32_t AcceptGiven(GObj* given, bool stepsBuilt) {
  ConstructionToolState& s = ToolState();
  s.givens.push_back(given->self);
  ++s.pointsPlaced;
  if (!stepsBuilt) {
    std::vector<GObj*> givens;
    for (ObjRef ref : s.givens) givens.push_back(s.sketch->At(ref));
    std::vector<ToolStepResult> built;
    const int32_t result = s.script->InstantiateSteps(
        *s.sketch, static_cast<int32_t>(givens.size()) - 1, givens, &built);
    if (result != kStatusOk) return result;
    AddBuiltEntries(built);
  }
  if (ClassOf(given) == ObjectClass::Point) {
    const Point* placed = AsPoint(given);
    s.anchor = PointD{placed->x, placed->y};
    s.anchorValid = true;
  }
  s.placement = kPlaceNone;
  const bool more = s.givensNeeded == kOpenEndedGivens || s.pointsPlaced < s.givensNeeded;
  if (more) {
    return s.tool == kToolAppliedCustom ? NextConstructionGiven()
                                        : CreatePreview(kPhaseFurtherGiven);
  }
  CommitConstruction(*s.sketch, true, false, true);
  return kStatusOk;
}

// A point placed toward a custom tool's given that is built from points;
// once the script has its points, what it builds of the given's kind is
// the given.
int32_t PlaceGivenPoint(Sketch& sketch) {
  ConstructionToolState& s = ToolState();
  const int32_t placement = s.placement;
  GObj* target = sketch.At(s.placeObject);
  GObj* second = sketch.At(s.placeSecond);
  ClearPlacementEmphasis();
  uint32_t entryFlags = 0;
  bool newPoint = true;
  int32_t status = kStatusOk;
  // A point already placed for this given is not a further vertex or end.
  if (placement == kPlaceExistingPoint && target != nullptr &&
      std::find(s.givenPoints.begin(), s.givenPoints.end(), target->self) != s.givenPoints.end()) {
    s.placement = kPlaceNone;
    return kStatusOk;
  }
  GObj* point = MakePlacedPoint(sketch, placement, target, second, &entryFlags, &newPoint, &status);
  if (point == nullptr) return status;
  if (newPoint) GObj::Recompute(sketch, point, nullptr, true);
  s.entries.push_back(WorkEntry{point->self, entryFlags});
  InvalidateObject(sketch, point);
  if (newPoint) LabelSvc().AutoShowPointLabel(&sketch, point);
  s.givenPoints.push_back(point->self);
  const Point* placed = AsPoint(point);
  s.anchor = PointD{placed->x, placed->y};
  s.anchorValid = true;
  s.placement = kPlaceNone;

  std::vector<GObj*> points;
  for (ObjRef ref : s.givenPoints) points.push_back(sketch.At(ref));
  std::vector<ToolStepResult> built;
  int32_t result = s.givenScript->InstantiateSteps(sketch, static_cast<int32_t>(points.size()) - 1,
                                                   points, &built);
  AddBuiltEntries(built);
  if (result != kStatusOk) return result;
  const int32_t needed = PointsBuildingGiven(*s.givenScript);
  if (static_cast<int32_t>(s.givenPoints.size()) < needed) return kStatusOk;
  if (s.givenScript->GivenCount() == kOpenEndedGivens) {
    built.clear();
    result = s.givenScript->InstantiateClosingSteps(sketch, points, &built);
    AddBuiltEntries(built);
    if (result != kStatusOk && result != kToolNoGivenLeft) return result;
  }
  GObj* given = nullptr;
  for (const ToolStepResult& step : built) {
    if (GenusIsA(step.object->genus, s.givenGenus)) given = step.object;
  }
  s.givenScript.reset();
  s.givenPoints.clear();
  if (given == nullptr) return kToolStepsParentsNotDistinct;
  return AcceptGiven(given, false);
}

}  // namespace

int32_t PlaceConstructionGiven(Sketch& sketch) {
  ConstructionToolState& s = ToolState();
  if (!InOwnSketch(sketch)) return kStatusOk;
  const int32_t placement = s.placement;
  GObj* target = sketch.At(s.placeObject);
  GObj* second = sketch.At(s.placeSecond);

  // The polygon tools close on an earlier vertex.
  if (IsPolygonTool(s.tool) && placement == kPlaceExistingPoint && target != nullptr &&
      std::find(s.givens.begin(), s.givens.end(), target->self) != s.givens.end()) {
    if (s.pointsPlaced < 2) return kStatusOk;
    ClearPlacementEmphasis();
    s.placement = kPlaceNothingYet;
    // Placements come from the tool's gestures, which handed the machine.
    if (s.machine != nullptr) FinishPolygon(*s.machine, sketch, s.lastClick);
    return kStatusOk;
  }

  // A given built from points takes points until it is complete; an object
  // of the given's kind under the pointer is matched as it is.
  if (s.tool == kToolAppliedCustom && s.phase == kPhaseMatchObject && s.givenScript != nullptr &&
      !(placement == kPlaceExistingPoint && target != nullptr &&
        GenusIsA(GObj::GetEffectiveGenus(sketch, target), s.givenGenus))) {
    return PlaceGivenPoint(sketch);
  }

  ClearPlacementEmphasis();
  GObj* point = nullptr;
  uint32_t entryFlags = 0;
  bool newPoint = true;
  bool stepsBuilt = false;
  if (placement == kPlaceFreePoint) {
    point = sketch.At(s.preview);
    if (point == nullptr) return kStatusOk;
    // The preview and what was built on it become the construction's.
    for (WorkEntry& e : s.entries) e.flags &= ~kEntryPreview;
    s.preview = kNoObject;
    stepsBuilt = true;
  } else {
    if (placement != kPlaceExistingPoint && placement != kPlaceOnPath &&
        placement != kPlaceIntersection) {
      return kStatusOk;
    }
    if (target == nullptr) return kStatusOk;
    DestroyPreviewEntries(sketch);
    int32_t status = kStatusOk;
    point = MakePlacedPoint(sketch, placement, target, second, &entryFlags, &newPoint, &status);
    if (point == nullptr) return status;
    if (newPoint) GObj::Recompute(sketch, point, nullptr, true);
    s.entries.push_back(WorkEntry{point->self, entryFlags});
  }
  InvalidateObject(sketch, point);
  if (newPoint) LabelSvc().AutoShowPointLabel(&sketch, point);
  return AcceptGiven(point, stepsBuilt);
}

void ResetToolState(bool destroyPreview, bool abandon, bool resetPointerState,
                    bool /*selectDefault*/) {
  ConstructionToolState& s = ToolState();
  if (s.running) {
    if (abandon) ClearPlacementEmphasis();
    // The construction belongs to the sketch it was started in, current or not.
    if (s.sketch != nullptr) CommitConstruction(*s.sketch, destroyPreview, abandon, false);
  }
  if (resetPointerState && s.machine != nullptr &&
      s.machine->State() == PointerStateId::Constructing) {
    s.machine->SetPointerState(PointerStateId::Idle);
  }
  ClearConstructionStatus();
  if (s.running && s.tool == kToolAppliedCustom) TellCustomToolGiven(-1, false);
  // The default tool is the toolbox's to select.
  s.running = false;
  SetActivity(kActivityConstruction, false);
  s.broken = false;
  s.script.reset();
  s.givenScript.reset();
  s.givenPoints.clear();
  s.givens.clear();
  s.entries.clear();
  s.preview = kNoObject;
  s.placement = kPlaceNothingYet;
  s.placeObject = kNoObject;
  s.placeSecond = kNoObject;
  s.pointsPlaced = 0;
  s.sketch = nullptr;
}

GObj* GetToolStepObject(const Sketch& sketch, int32_t index) {
  // Only a custom tool's application exposes its givens as they are matched.
  const ConstructionToolState& s = ToolState();
  if (!s.running || s.tool != kToolAppliedCustom || s.sketch != &sketch) return nullptr;
  if (index < 0 || index >= static_cast<int32_t>(s.givens.size())) return nullptr;
  return sketch.At(s.givens[static_cast<size_t>(index)]);
}

void InstallConstructionTools(Modules& modules) {
  for (int32_t tool = kToolPoint; tool <= kToolPolygon; ++tool)
    PointerTools(modules).Register(tool, &g_tool);
  PointerTools(modules).Register(kToolAppliedCustom, &g_tool);
  modules.Hooks<ClassAccess>().Set(&ClassAccess::underConstruction, &PreviewUnderConstruction);
  modules.Subscribers<ObjectGoneSubscriber>().Add(&g_watch);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_toolSketchGone);
  RegisterActivityStopper(modules, kActivityConstruction, &g_stopper);
}

void UninstallConstructionTools() {
  ConstructionToolState& s = ToolState();
  if (s.running) ResetToolState(true, true, true, false);
  HookSlot<ClassAccess>& access = ProgramModules().Hooks<ClassAccess>();
  if (access.Get().underConstruction == &PreviewUnderConstruction) {
    access.Replace<decltype(ClassAccess::underConstruction)>(&ClassAccess::underConstruction,
                                                             nullptr);
  }
  FreeMemory(s.workBuffer);
  s.workBuffer = nullptr;
  s.lastTracked = kNoTrackedPoint;
  s.lastClick = kNoTrackedPoint;
  s.anchorValid = false;
  s.phase = kPhasePoint;
  s.machine = nullptr;
}

}  // namespace vel
