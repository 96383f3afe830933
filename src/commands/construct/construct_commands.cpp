#include "commands/construct/construct_commands.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "commands/command_table.h"
#include "commands/graph/plotted_points.h"
#include "commands/selection_census.h"
#include "constructions/angle_marker.h"
#include "constructions/arc.h"
#include "constructions/axis.h"
#include "constructions/class_access.h"
#include "constructions/coord_system.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/geometry/line_geometry.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/paint/flash.h"
#include "engine/services/label_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"

namespace vel {

// clang-format off
const std::array<uint8_t, kRecipeCodeSize + 2> kRecipeTable{{
    1, 1, 3, 7, 5,        // 0: point first; a perpendicular per straight
    1, 1, 2, 1, 5,        // 5: point first; a perpendicular per point
    2, 2, 1,              // 10: a midpoint per segment
    0, 3,                 // 13: circle by centre and point
    1, 1, 3, 77, 4,       // 15: point first; a circle per segment or distance
    1, 1, 2, 1, 4,        // 20: point first; a circle per centre
    1, 1, 3, 7, 6,        // 25: point first; a parallel per straight
    1, 1, 2, 1, 6,        // 30: point first; a parallel per point
    0, 7,                 // 35: angle bisector
    0, 8,                 // 37: polygon
    0, 9,                 // 39: intersection of straights
    2, 3, 10,             // 41: an interior per circle
    2, 2, 43,             // 44: a length per segment
    1, 1, 2, 2, 45,       // 47: point first; a distance per straight
    1, 1, 2, 1, 45,       // 52: point first; a distance per point
    3, 83, 46,            // 57: a perimeter per polygon or arc interior
    3, 1, 47,             // 60: a circumference per object
    0, 48,                // 63: angle
    3, 1, 50,             // 65: an area per object
    3, 1, 51,             // 68: an arc angle per object
    1, 3, 0, 51,          // 71: circle first; arc angle of circle and points
    3, 1, 52,             // 75: an arc length per object
    1, 3, 0, 52,          // 78: circle first; arc length of circle and points
    3, 1, 53,             // 82: a slope per object
    3, 1, 54,             // 85: a radius per object
    0, 55,                // 88: ratio
    4, 1, 1, 2, 1, 73,    // 90: system; an abscissa per point
    4, 1, 1, 2, 1, 74,    // 96: system; an ordinate per point
    0, 44,                // 102: distance
    4, 2, 1, 57,          // 104: system; coordinates per point
    5, 0, 80,             // 108: fitted system; plot (x, y)
    5, 0, 84,             // 111: fitted system; plot polar
    4, 2, 1, 88,          // 114: system; polar coordinates per point
    4, 3, 54, 86,         // 118: system; a plot per function
    1, 3, 0, 91,          // 122: circle first; arc on circle
    0, 92,                // 126: arc by centre and points
    0, 93,                // 128: arc through three points
    2, 12, 94,            // 130: a sector per arc
    2, 12, 95,            // 133: an arc segment per arc
    4, 0, 102,            // 136: system; coordinate distance
    4, 3, 7, 103,         // 139: system; a coordinate slope per straight
    2, 15, 19,            // 143: a terminal point per iterated image
    0, 105,               // 146: table
    1, 2, 0, 107,         // 148: straight first; first boundary crossing
    1, 1, 2, 1, 109,      // 152: point first; a point value per point
    6, 28, 9, 28, 110,    // 157: value first; a point per value, domain checked
    6, 28, 9, 5, 110,     // 162: value first; a point per path, domain checked
    7, 4, 8, 63,          // 167: drop points; shared endpoint; angle
    7, 4, 8, 35,          // 171: drop points; shared endpoint; bisector
    2, 18, 49,            // 175: a measure per angle marker
    4, 1, 1, 2, 1, 75,    // 178: system; a polar distance per point
    4, 1, 1, 2, 1, 76,    // 184: system; a polar angle per point
    0, 0,
}};
// clang-format on

namespace {

constexpr int32_t kOffsetBits = 0x3FFFFFFF;
// A recipe ends after a handful of opcodes; a jump loop never does.
constexpr int32_t kMaxRecipeSteps = 1024;

// Questions of the domain check: one value outside its path, every path
// outside the one value's domain, every value outside the path's domain.
constexpr int32_t kMessageValueOutside = 152;
constexpr int32_t kMessagePathsOutside = 153;
constexpr int32_t kMessageValuesOutside = 154;

// Flash ramp of objects about to be hidden (counts up over one second).
constexpr int32_t kFlashHide = 4;

int32_t g_arcInteriorKind = kArcInteriorSector;

// The selection, oldest first (the order of the selection list block).
std::vector<ObjRef> SelectionList(const Sketch& sketch) {
  std::vector<ObjRef> list;
  for (GObj* obj : SelectedObjects(sketch)) list.push_back(obj->self);
  std::reverse(list.begin(), list.end());
  return list;
}

HeapHandle ParentBlock(Sketch& sketch, const std::vector<ObjRef>& objects) {
  HeapHandle block = 0;
  for (ObjRef ref : objects) {
    if (sketch.heap.AppendPointer(&block, static_cast<uint32_t>(ref)) != 1) {
      sketch.heap.Free(&block);
      return 0;
    }
  }
  return block;
}

uint32_t FlagsOf(uint16_t status) {
  if ((status & kCreateReused) == 0) return kCreatedForList;
  return (status & kCreateReshown) != 0 ? kShownForList : kExistingObject;
}

int32_t GenusOfRow(int32_t row) {
  const ConstraintDesc* desc = GetConstraint(row);
  return desc != nullptr ? desc->genus : ToIndex(Genus::Object);
}

// Objects made on parent lists: the i-th object of the batch is the row on
// lists[i]; points made by a command that labels new points show theirs.
struct ParentListBatch {
  Sketch* sketch = nullptr;  // set by CreateParentListBatch
  std::vector<int32_t> rows;
  std::vector<std::vector<ObjRef>> lists;
  std::vector<HeapHandle> params;  // taken by the creation, else freed
};

GObj* ParentListStep(int32_t i, void* data, uint32_t* flags) {
  auto* batch = static_cast<ParentListBatch*>(data);
  const auto at = static_cast<size_t>(i);
  HeapHandle params = at < batch->params.size() ? std::exchange(batch->params[at], 0) : 0;
  // A row the program cannot compute yet (tables) makes nothing rather
  // than an object no class looks after.
  const ConstraintDesc* desc = GetConstraint(batch->rows[at]);
  HeapHandle parents = desc != nullptr && desc->Evaluate != nullptr
                           ? ParentBlock(*batch->sketch, batch->lists[at])
                           : 0;
  if (parents == 0) {
    batch->sketch->heap.Free(&params);
    return nullptr;
  }
  uint16_t status = 0;
  GObj* obj = CreateObjectWithDefaults(*batch->sketch, batch->rows[at], parents, kShown, nullptr,
                                       params, true, false, &status);
  if (obj == nullptr) return nullptr;
  *flags = FlagsOf(status);
  // A new point shows its label when the sketch labels new points; it is
  // computed first, since only a defined point shows one.
  if (*flags == kCreatedForList && ClassOf(obj) == ObjectClass::Point) {
    GObj::Recompute(*batch->sketch, obj, nullptr, false);
    LabelSvc().AutoShowPointLabel(batch->sketch, obj);
  }
  return obj;
}

// Creates the batch as one undo step, the new objects selected.
GObj* CreateParentListBatch(Sketch& sketch, ParentListBatch* batch, int32_t genus) {
  batch->sketch = &sketch;
  const auto count = static_cast<int32_t>(batch->lists.size());
  GObj* last = nullptr;
  if (count > 0) {
    last = CreateObjectBatch(sketch, true, false, count, &ParentListStep, &CreationRollback, batch,
                             UndoTextCode(genus, count > 1));
  }
  for (HeapHandle& params : batch->params) sketch.heap.Free(&params);
  return last;
}

// The state of one run of a recipe.
class RecipeRun {
 public:
  RecipeRun(Sketch& sketch, std::span<const uint8_t> code, const CoordSystemRequest& request)
      : sketch_(sketch), code_(code), request_(request) {}

  GObj* Run(int32_t offset) {
    list_ = SelectionList(sketch_);
    int32_t at = offset;
    for (int32_t steps = 0; steps < kMaxRecipeSteps; ++steps) {
      int32_t code = 0;
      if (!Byte(at, &code)) return nullptr;
      switch (code) {
        case 0: {
          int32_t row = 0;
          if (!Byte(at + 1, &row)) return nullptr;
          return CreateOne(row);
        }
        case 1:
        case 6: {
          int32_t kind = 0;
          if (!Byte(at + 1, &kind)) return nullptr;
          MoveFirstToFront([code, kind](const GObj* obj) {
            return code == 1 ? obj->classIndex == kind : GenusIsA(obj->genus, kind) != 0;
          });
          at += 2;
          break;
        }
        case 2:
        case 3:
        case 9: {
          int32_t kind = 0;
          int32_t row = 0;
          if (!Byte(at + 1, &kind) || !Byte(at + 2, &row)) return nullptr;
          return CreatePerMatch(code, kind, row);
        }
        case 4:
        case 5:
          if (!AppendCoordSystem(code == 5)) return nullptr;
          at += 1;
          break;
        case 7: {
          int32_t genus = 0;
          if (!Byte(at + 1, &genus)) return nullptr;
          DropGenus(genus);
          at += 2;
          break;
        }
        case 8: {
          int32_t next = 0;
          if (!Byte(at + 1, &next) || ConstructSharedEndpointPoints(sketch_) == 0) return nullptr;
          list_ = SelectionList(sketch_);
          at = next;
          break;
        }
        default:
          at += 1;
          break;
      }
    }
    return nullptr;
  }

 private:
  // A byte of the recipe code; false past its end, so that no offset or
  // jump reads beyond the table.
  bool Byte(int32_t at, int32_t* out) const {
    if (at < 0 || static_cast<size_t>(at) >= code_.size()) return false;
    *out = code_[static_cast<size_t>(at)];
    return true;
  }

  // Drops list entries whose objects went away since the list was made.
  void DropAbsent() {
    std::erase_if(list_, [this](ObjRef ref) { return sketch_.At(ref) == nullptr; });
  }

  template <typename Test>
  void MoveFirstToFront(Test test) {
    DropAbsent();
    const auto found =
        std::find_if(list_.begin(), list_.end(), [&](ObjRef ref) { return test(sketch_.At(ref)); });
    // Nothing to move when no object fits (the command's rule should have
    // made sure one does) or when the first one already fits.
    if (found == list_.end() || found == list_.begin()) return;
    std::rotate(list_.begin(), found, found + 1);
  }

  void DropGenus(int32_t genus) {
    DropAbsent();
    std::erase_if(list_, [this, genus](ObjRef ref) {
      GObj* obj = sketch_.At(ref);
      if (GenusIsA(obj->genus, genus) == 0) return false;
      if (IsSelected(obj)) DeselectObject(sketch_, obj);
      return true;
    });
  }

  bool AppendCoordSystem(bool fitted) {
    CoordSystemRequest request = fitted ? CoordSystemRequest{} : request_;
    double ranges[2] = {0.0, 0.0};
    bool fit = false;
    if (fitted) {
      DropAbsent();
      fit = list_.size() >= 2 && GetFiniteValue(sketch_.At(list_[0]), &ranges[0]) != 0 &&
            GetFiniteValue(sketch_.At(list_[1]), &ranges[1]) != 0;
      ranges[0] = std::fabs(ranges[0]);
      ranges[1] = std::fabs(ranges[1]);
    }
    GObj* system =
        FindDefaultCoordSystem(sketch_, request.form, request.trigX, request.trigY, true, nullptr,
                               false, fit ? &ranges[0] : nullptr, fit ? &ranges[1] : nullptr);
    if (system == nullptr) return false;
    list_.push_back(system->self);
    return true;
  }

  GObj* CreateOne(int32_t row) {
    DropAbsent();
    ParentListBatch batch;
    batch.rows.push_back(row);
    batch.lists.push_back(list_);
    return CreateParentListBatch(sketch_, &batch, GenusOfRow(row));
  }

  // Opcodes 2, 3 and 9: the first match keeps its place; each further one
  // stands in that place in a copy of the list.
  GObj* CreatePerMatch(int32_t code, int32_t kind, int32_t row) {
    DropAbsent();
    std::vector<ObjRef> matches;
    size_t place = 0;
    std::vector<ObjRef> rest;
    for (ObjRef ref : list_) {
      const GObj* obj = sketch_.At(ref);
      const bool match = code == 2 ? obj->classIndex == kind : GenusIsA(obj->genus, kind) != 0;
      if (!match) {
        rest.push_back(ref);
        continue;
      }
      if (matches.empty()) {
        place = rest.size();
        rest.push_back(ref);
      }
      matches.push_back(ref);
    }
    ParentListBatch batch;
    if (matches.size() <= 1) {
      batch.lists.push_back(list_);
    } else {
      for (ObjRef match : matches) {
        batch.lists.push_back(rest);
        batch.lists.back()[place] = match;
      }
    }
    batch.rows.assign(batch.lists.size(), row);
    if (code == 9 && !DomainAccepted(sketch_, batch.lists, matches.size() > 1 ? place : 0)) {
      return nullptr;
    }
    return CreateParentListBatch(sketch_, &batch, GenusOfRow(row));
  }

  // Whether the value of a list lies in the domain of its path; a list
  // without both counts as inside.
  static bool InDomain(const Sketch& sketch, const std::vector<ObjRef>& list) {
    GObj* value = nullptr;
    GObj* path = nullptr;
    for (ObjRef ref : list) {
      GObj* obj = sketch.At(ref);
      if (value == nullptr && GenusIsA(obj->genus, Genus::Value) != 0) {
        value = obj;
      } else if (path == nullptr && GenusIsA(obj->genus, Genus::Path) != 0) {
        path = obj;
      }
    }
    if (value == nullptr || path == nullptr) return true;
    return IsInPlotDomain(sketch, 0.0, path, value);
  }

  // Asks once when the single value, or every candidate, lies outside;
  // false when the user declines.
  static bool DomainAccepted(const Sketch& sketch, const std::vector<std::vector<ObjRef>>& lists,
                             size_t place) {
    if (std::any_of(lists.begin(), lists.end(), [&sketch](const std::vector<ObjRef>& list) {
          return InDomain(sketch, list);
        })) {
      return true;
    }
    int32_t message = kMessageValueOutside;
    if (lists.size() > 1) message = place == 1 ? kMessagePathsOutside : kMessageValuesOutside;
    return EngineMessageBox(false, message, 0);
  }

  Sketch& sketch_;
  std::span<const uint8_t> code_;
  CoordSystemRequest request_;
  std::vector<ObjRef> list_;
};

bool IsStraightOrAxis(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::Straight) != 0 || ClassOf(obj) == ObjectClass::Axis;
}

bool HasNegativeSweep(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Arc && AsArc(obj)->orientation < 0;
}

// A ray or segment standing as itself (not an arc's chord).
bool IsRayOrSegment(GObj* obj) {
  if (ClassOf(obj) != ObjectClass::Straight && ClassOf(obj) != ObjectClass::Axis) return false;
  LineGeometry line;
  int32_t kind = 0;
  int32_t chord = 0;
  return GObj::GetLineGeometry(obj, &line, &kind, &chord) != 0 && chord == 0 &&
         (kind == kLineKindRay || kind == kLineKindSegment);
}

// A parameter block for a point on the path, with the path's random place
// (in the visible area when a view shows the sketch).
HeapHandle RandomPlaceOn(Sketch& sketch, GObj* path, const PathClass& kind, bool preferVisible) {
  const auto words = static_cast<uint32_t>(std::clamp(kind.paramBlockWords, 1, 4));
  HeapHandle params = 0;
  if (sketch.heap.AllocCounted(words, &params, words) != 1) return 0;
  uint32_t stored[4] = {};
  double parameter = 0.0;
  PointD point{};
  kind.RandomPoints(sketch, path, preferVisible ? 1 : 0,
                    preferVisible ? &sketch.visibleRect : nullptr, stored, &parameter, &point);
  uint32_t count = 0;
  uint32_t* items = sketch.heap.GetBlockData(params, &count);
  std::copy(stored, stored + words, items);
  return params;
}

}  // namespace

int32_t GetFiniteValue(const GObj* obj, double* value) {
  double v = 0.0;
  if (obj == nullptr || obj->defined == 0 || !ReadObjectValue(obj, &v) || !std::isfinite(v)) {
    return 0;
  }
  if (value != nullptr) *value = v;
  return 1;
}

GObj* RunRecipeCode(Sketch& sketch, std::span<const uint8_t> code, int32_t offset,
                    const CoordSystemRequest* request) {
  RecipeRun run(sketch, code, request != nullptr ? *request : CoordSystemRequest{});
  return run.Run(offset);
}

GObj* RunConstructionRecipe(Sketch& sketch, int32_t offset, const CoordSystemRequest* request) {
  // The two zero bytes after the code are not a recipe.
  return RunRecipeCode(sketch, std::span<const uint8_t>(kRecipeTable).first(kRecipeCodeSize),
                       offset & kOffsetBits, request);
}

void RunRecipeCommand(Sketch* sketch, int32_t argument) {
  if (sketch != nullptr) RunConstructionRecipe(*sketch, argument, nullptr);
}

void ConnectPointsCommand(Sketch* sketch, int32_t row) {
  if (sketch == nullptr) return;
  std::vector<ObjRef> points;
  for (ObjRef ref : SelectionList(*sketch)) {
    if (ClassOf(sketch->At(ref)) == ObjectClass::Point) points.push_back(ref);
  }
  const size_t n = points.size();
  if (n < 2) return;
  ParentListBatch batch;
  if (n == 2) {
    batch.lists.push_back(points);
  } else {
    for (size_t i = 0; i < n; ++i) batch.lists.push_back({points[i], points[(i + 1) % n]});
  }
  batch.rows.assign(batch.lists.size(), row);
  CreateParentListBatch(*sketch, &batch, GenusOfRow(row));
}

void IntersectCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  const std::vector<GObj*> selected = SelectedObjects(*sketch);  // newest first
  if (selected.size() < 2) return;
  GObj* first = selected[0];
  GObj* second = selected[1];
  // A straight object is always the second.
  if (IsStraightOrAxis(first)) std::swap(first, second);
  const int32_t row = IsStraightOrAxis(second) ? ToIndex(ConstraintRow::IntersectLineCircle1)
                                               : ToIndex(ConstraintRow::IntersectCircles1);
  const bool plus = IntersectionRoot(row, second, first, 1, nullptr);
  const bool minus = IntersectionRoot(row, second, first, -1, nullptr);
  ParentListBatch batch;
  if (plus == minus) {
    batch.rows = {row, row + 1};
  } else {
    // Two arcs of negative sweep cancel.
    const bool swapped = HasNegativeSweep(first) != HasNegativeSweep(second);
    batch.rows = {plus != swapped ? row : row + 1};
  }
  batch.lists.assign(batch.rows.size(), {second->self, first->self});
  CreateParentListBatch(*sketch, &batch, ToIndex(Genus::Point));
}

void PointOnObjectCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  const bool preferVisible = ViewSvc().UpdateSketchVisibleRect(*sketch) != 0;
  ParentListBatch batch;
  for (ObjRef ref : SelectionList(*sketch)) {
    GObj* path = sketch->At(ref);
    const PathClass* kind = PathClassOf(path);
    if (kind == nullptr || kind->RandomPoints == nullptr) continue;
    HeapHandle params = RandomPlaceOn(*sketch, path, *kind, preferVisible);
    if (params == 0) break;
    batch.rows.push_back(ToIndex(ConstraintRow::PointOnPath));
    batch.lists.push_back({ref});
    batch.params.push_back(params);
  }
  CreateParentListBatch(*sketch, &batch, ToIndex(Genus::Point));
}

void HideSelectedObjects(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  GObj* chain = SelectionToUpdateChain(*sketch);
  if (chain == nullptr) return;
  ClearSelection(*sketch);
  FlashObjects(*sketch, kFlashHide, chain, 0);
  UndoDescriptor descriptor;
  descriptor.nameId = kUndoHidden;
  RecordObjectChainUndo(*sketch, descriptor, true, chain);
}

void SetArcInteriorKind(int32_t kind) {
  g_arcInteriorKind = kind == kArcInteriorSegment ? kArcInteriorSegment : kArcInteriorSector;
}

int32_t ArcInteriorKind() {
  return g_arcInteriorKind;
}

void ArcInteriorCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  RunConstructionRecipe(
      *sketch,
      g_arcInteriorKind == kArcInteriorSector ? kRecipeSectorInterior : kRecipeArcSegmentInterior,
      nullptr);
}

int32_t ConstructSharedEndpointPoints(Sketch& sketch) {
  GObj* straights[2] = {nullptr, nullptr};
  for (ObjRef ref : SelectionList(sketch)) {
    GObj* obj = sketch.At(ref);
    if (!IsRayOrSegment(obj)) continue;
    if (straights[0] == nullptr) {
      straights[0] = obj;
    } else if (straights[1] == nullptr) {
      straights[1] = obj;
    }
  }
  if (straights[1] == nullptr) return 0;
  // The construction commits its points as one step and selects them.
  return ConstructFromSharedEndpoint(sketch, straights[0], straights[1], kPairMakesPoints, nullptr)
             ? 1
             : 0;
}

void InstallConstructCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::ConstructByRecipe, &RunRecipeCommand);
  InstallCommandAction(modules, CommandAction::ConnectPoints, &ConnectPointsCommand);
  InstallCommandAction(modules, CommandAction::Intersect, &IntersectCommand);
  InstallCommandAction(modules, CommandAction::PointOnObject, &PointOnObjectCommand);
  InstallCommandAction(modules, CommandAction::HideObjects, &HideSelectedObjects);
  InstallCommandAction(modules, CommandAction::ArcInterior, &ArcInteriorCommand);
}

}  // namespace vel
