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
#include "engine/base/catalogue.h"
#include "engine/base/constraint_row.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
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

namespace {

// The bytes of the recipe table: a step, then its operands.
constexpr uint8_t Step(RecipeStep step) {
  return ToIndex(step);
}
constexpr uint8_t Class(ObjectClass c) {
  return static_cast<uint8_t>(ToIndex(c));
}
constexpr uint8_t OfGenus(Genus genus) {
  return static_cast<uint8_t>(ToIndex(genus));
}
constexpr uint8_t Row(ConstraintRow row) {
  return static_cast<uint8_t>(ToIndex(row));
}

}  // namespace

// Each recipe begins at the offset its comment gives; the commands name
// recipes by these offsets.
// clang-format off
const std::array<uint8_t, kRecipeCodeSize + 2> kRecipeTable{{
    // 0: point first; a perpendicular per straight
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::Straight), Row(ConstraintRow::Perpendicular),
    // 5: point first; a perpendicular per point
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::Perpendicular),
    // 10: a midpoint per segment
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Straight), Row(ConstraintRow::Midpoint),
    // 13: circle by centre and point
    Step(RecipeStep::MakeOne), Row(ConstraintRow::CircleCenterPoint),
    // 15: point first; a circle per segment or distance
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::SegmentOrDistance), Row(ConstraintRow::CircleCenterRadius),
    // 20: point first; a circle per centre
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::CircleCenterRadius),
    // 25: point first; a parallel per straight
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::Straight), Row(ConstraintRow::Parallel),
    // 30: point first; a parallel per point
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::Parallel),
    // 35: angle bisector
    Step(RecipeStep::MakeOne), Row(ConstraintRow::AngleBisector),
    // 37: polygon
    Step(RecipeStep::MakeOne), Row(ConstraintRow::Polygon),
    // 39: intersection of straights
    Step(RecipeStep::MakeOne), Row(ConstraintRow::IntersectStraights),
    // 41: an interior per circle
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Circle), Row(ConstraintRow::CircleInterior),
    // 44: a length per segment
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Straight), Row(ConstraintRow::MeasureLength),
    // 47: point first; a distance per straight
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Straight), Row(ConstraintRow::MeasurePointLineDistance),
    // 52: point first; a distance per point
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::MeasurePointLineDistance),
    // 57: a perimeter per polygon or arc interior
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::PolygonOrArcInterior), Row(ConstraintRow::MeasurePerimeter),
    // 60: a circumference per object
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::Object), Row(ConstraintRow::MeasureCircumference),
    // 63: angle
    Step(RecipeStep::MakeOne), Row(ConstraintRow::MeasureAngle),
    // 65: an area per object
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::Object), Row(ConstraintRow::MeasureArea),
    // 68: an arc angle per object
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::Object), Row(ConstraintRow::MeasureArcAngle),
    // 71: circle first; arc angle of circle and points
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Circle),
    Step(RecipeStep::MakeOne), Row(ConstraintRow::MeasureArcAngle),
    // 75: an arc length per object
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::Object), Row(ConstraintRow::MeasureArcLength),
    // 78: circle first; arc length of circle and points
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Circle),
    Step(RecipeStep::MakeOne), Row(ConstraintRow::MeasureArcLength),
    // 82: a slope per object
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::Object), Row(ConstraintRow::MeasureSlope),
    // 85: a radius per object
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::Object), Row(ConstraintRow::MeasureRadius),
    // 88: ratio
    Step(RecipeStep::MakeOne), Row(ConstraintRow::MeasureRatio),
    // 90: system; an abscissa per point
    Step(RecipeStep::AppendSystem),
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::MeasureAbscissa),
    // 96: system; an ordinate per point
    Step(RecipeStep::AppendSystem),
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::MeasureOrdinate),
    // 102: distance
    Step(RecipeStep::MakeOne), Row(ConstraintRow::MeasureDistance),
    // 104: system; coordinates per point
    Step(RecipeStep::AppendSystem),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::Coordinates),
    // 108: fitted system; plot (x, y)
    Step(RecipeStep::AppendFittedSystem),
    Step(RecipeStep::MakeOne), Row(ConstraintRow::PlotXY),
    // 111: fitted system; plot polar
    Step(RecipeStep::AppendFittedSystem),
    Step(RecipeStep::MakeOne), Row(ConstraintRow::PlotPolar),
    // 114: system; polar coordinates per point
    Step(RecipeStep::AppendSystem),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::PolarCoordinates),
    // 118: system; a plot per function
    Step(RecipeStep::AppendSystem),
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::Function), Row(ConstraintRow::FunctionPlot),
    // 122: circle first; arc on circle
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Circle),
    Step(RecipeStep::MakeOne), Row(ConstraintRow::ArcOnCircle),
    // 126: arc by centre and points
    Step(RecipeStep::MakeOne), Row(ConstraintRow::ArcCenterPoints),
    // 128: arc through three points
    Step(RecipeStep::MakeOne), Row(ConstraintRow::ArcThreePoints),
    // 130: a sector per arc
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Arc), Row(ConstraintRow::Sector),
    // 133: an arc segment per arc
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Arc), Row(ConstraintRow::ArcSegment),
    // 136: system; coordinate distance
    Step(RecipeStep::AppendSystem),
    Step(RecipeStep::MakeOne), Row(ConstraintRow::MeasureCoordinateDistance),
    // 139: system; a coordinate slope per straight
    Step(RecipeStep::AppendSystem),
    Step(RecipeStep::MakePerGenus), OfGenus(Genus::Straight), Row(ConstraintRow::MeasureCoordinateSlope),
    // 143: a terminal point per iterated image
    Step(RecipeStep::MakePerClass), Class(ObjectClass::IteratedImage), Row(ConstraintRow::IterationTerminalPoint),
    // 146: table
    Step(RecipeStep::MakeOne), Row(ConstraintRow::Table),
    // 148: straight first; first boundary crossing
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Straight),
    Step(RecipeStep::MakeOne), Row(ConstraintRow::FirstBoundaryIntersection),
    // 152: point first; a point value per point
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::MeasurePointValue),
    // 157: value first; a point per value, domain checked
    Step(RecipeStep::GenusToFront), OfGenus(Genus::Value),
    Step(RecipeStep::MakePerGenusInDomain), OfGenus(Genus::Value), Row(ConstraintRow::PointAtValue),
    // 162: value first; a point per path, domain checked
    Step(RecipeStep::GenusToFront), OfGenus(Genus::Value),
    Step(RecipeStep::MakePerGenusInDomain), OfGenus(Genus::Path), Row(ConstraintRow::PointAtValue),
    // 167: drop points; shared endpoint; angle
    Step(RecipeStep::DropGenus), OfGenus(Genus::Point),
    Step(RecipeStep::SharedEndpointPoints), 63,
    // 171: drop points; shared endpoint; bisector
    Step(RecipeStep::DropGenus), OfGenus(Genus::Point),
    Step(RecipeStep::SharedEndpointPoints), 35,
    // 175: a measure per angle marker
    Step(RecipeStep::MakePerClass), Class(ObjectClass::AngleMarker), Row(ConstraintRow::MeasureMarkedAngle),
    // 178: system; a polar distance per point
    Step(RecipeStep::AppendSystem),
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::MeasurePolarDistance),
    // 184: system; a polar angle per point
    Step(RecipeStep::AppendSystem),
    Step(RecipeStep::ClassToFront), Class(ObjectClass::Point),
    Step(RecipeStep::MakePerClass), Class(ObjectClass::Point), Row(ConstraintRow::MeasurePolarAngle),
    0, 0,  // the end of the table
}};
// clang-format on

namespace {

constexpr int32_t kOffsetBits = 0x3FFFFFFF;
// A recipe ends after a handful of steps; a jump loop never does.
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

Genus GenusOfRow(int32_t row) {
  const ConstraintDesc* desc = GetConstraint(row);
  return desc != nullptr ? static_cast<Genus>(desc->genus) : Genus::Object;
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
GObj* CreateParentListBatch(Sketch& sketch, ParentListBatch* batch, Genus genus) {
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
      // Codes past the last step are skipped.
      if (code > ToIndex(kLastRecipeStep)) {
        at += 1;
        continue;
      }
      const auto step = static_cast<RecipeStep>(code);
      switch (step) {
        case RecipeStep::MakeOne: {
          int32_t row = 0;
          if (!Byte(at + 1, &row)) return nullptr;
          return CreateOne(row);
        }
        case RecipeStep::ClassToFront:
        case RecipeStep::GenusToFront: {
          int32_t kind = 0;
          if (!Byte(at + 1, &kind)) return nullptr;
          MoveFirstToFront([step, kind](const GObj* obj) {
            return step == RecipeStep::ClassToFront ? obj->classIndex == kind
                                                    : GenusIsA(obj->genus, kind) != 0;
          });
          at += 2;
          break;
        }
        case RecipeStep::MakePerClass:
        case RecipeStep::MakePerGenus:
        case RecipeStep::MakePerGenusInDomain: {
          int32_t kind = 0;
          int32_t row = 0;
          if (!Byte(at + 1, &kind) || !Byte(at + 2, &row)) return nullptr;
          return CreatePerMatch(step, kind, row);
        }
        case RecipeStep::AppendSystem:
        case RecipeStep::AppendFittedSystem:
          if (!AppendCoordSystem(step == RecipeStep::AppendFittedSystem)) return nullptr;
          at += 1;
          break;
        case RecipeStep::DropGenus: {
          int32_t genus = 0;
          if (!Byte(at + 1, &genus)) return nullptr;
          DropGenus(genus);
          at += 2;
          break;
        }
        case RecipeStep::SharedEndpointPoints: {
          int32_t next = 0;
          if (!Byte(at + 1, &next) || ConstructSharedEndpointPoints(sketch_) == 0) return nullptr;
          list_ = SelectionList(sketch_);
          at = next;
          break;
        }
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
      fit = list_.size() >= 2 && GetFiniteValue(sketch_, sketch_.At(list_[0]), &ranges[0]) != 0 &&
            GetFiniteValue(sketch_, sketch_.At(list_[1]), &ranges[1]) != 0;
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

  // The steps that make one object per match: the first match keeps its
  // place; each further one stands in that place in a copy of the list.
  GObj* CreatePerMatch(RecipeStep step, int32_t kind, int32_t row) {
    DropAbsent();
    std::vector<ObjRef> matches;
    size_t place = 0;
    std::vector<ObjRef> rest;
    for (ObjRef ref : list_) {
      const GObj* obj = sketch_.At(ref);
      const bool match = step == RecipeStep::MakePerClass ? obj->classIndex == kind
                                                          : GenusIsA(obj->genus, kind) != 0;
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
    if (step == RecipeStep::MakePerGenusInDomain &&
        !DomainAccepted(sketch_, batch.lists, matches.size() > 1 ? place : 0)) {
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

int32_t GetFiniteValue(const Sketch& sketch, const GObj* obj, double* value) {
  double v = 0.0;
  if (obj == nullptr || obj->defined == 0 || !ReadObjectValue(sketch, obj, &v) ||
      !std::isfinite(v)) {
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
  const bool plus = IntersectionRoot(*sketch, row, second, first, 1, nullptr);
  const bool minus = IntersectionRoot(*sketch, row, second, first, -1, nullptr);
  ParentListBatch batch;
  if (plus == minus) {
    batch.rows = {row, row + 1};
  } else {
    // Two arcs of negative sweep cancel.
    const bool swapped = HasNegativeSweep(first) != HasNegativeSweep(second);
    batch.rows = {plus != swapped ? row : row + 1};
  }
  batch.lists.assign(batch.rows.size(), {second->self, first->self});
  CreateParentListBatch(*sketch, &batch, Genus::Point);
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
  CreateParentListBatch(*sketch, &batch, Genus::Point);
}

void HideSelectedObjects(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  GObj* chain = SelectionToUpdateChain(*sketch);
  if (chain == nullptr) return;
  ClearSelection(*sketch);
  FlashObjects(*sketch, kFlashHide, chain, 0);
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(UndoKind::Hidden);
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
