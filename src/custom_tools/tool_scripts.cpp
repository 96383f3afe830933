/*
 * Supplies the tool scripts that turn the points a user gives into objects. InstallToolScripts
 * registers one service object, which makes a built-in script by number and genus or a custom
 * tool's script from the current tool sketch. A script states how many givens of which genus it
 * takes, then builds through BuildStep, which appends its result to the caller's list. The
 * two-point script builds as soon as its second given is there, while polygons wait for the
 * closing call.
 */
#include "custom_tools/tool_scripts.h"

#include <vector>

#include "constructions/straight.h"
#include "custom_tools/custom_tool_script.h"
#include "engine/base/status.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The row that builds an object of the genus through two points.
int32_t TwoPointRow(int32_t genus) {
  switch (genus) {
    case ToIndex(Genus::Line):
      return ToIndex(ConstraintRow::Line);
    case ToIndex(Genus::Ray):
      return ToIndex(ConstraintRow::Ray);
    case ToIndex(Genus::Segment):
      return ToIndex(ConstraintRow::Segment);
    case ToIndex(Genus::Circle):
      return ToIndex(ConstraintRow::CircleCenterPoint);
    default:
      // No row builds this genus from two points; MakeBuiltInToolScript turns the -1 into a null
      // script.
      return -1;
  }
}

// Takes back what one instantiation built, newest first.
void Undo(Sketch& sketch, std::vector<ToolStepResult>* built, size_t from) {
  // Entries below index from were in the list before this instantiation and stay. Each entry is
  // popped before it is disposed of, with the flags that tell whether its object was created,
  // shown again or merely found.
  while (built->size() > from) {
    const ToolStepResult step = built->back();
    built->pop_back();
    DisposeCreationEntry(sketch, step.object, step.flags);
  }
}

// One step: an object of the row on the parents, reusing an identical
// construction when there is one.
int32_t BuildStep(Sketch& sketch, int32_t row, const std::vector<GObj*>& parents, bool result,
                  std::vector<ToolStepResult>* built) {
  // The parents are passed as a heap block of object references, in the order given. A null parent
  // or a failed append frees the partly filled block and reports out of memory, before anything is
  // created.
  HeapHandle block = 0;
  for (GObj* parent : parents) {
    if (parent == nullptr ||
        sketch.heap.AppendPointer(&block, static_cast<uint32_t>(parent->self)) != 1) {
      sketch.heap.Free(&block);
      return kStatusOutOfMemory;
    }
  }
  uint16_t status = 0;
  GObj* obj = CreateObjectWithDefaults(sketch, row, block, 0, nullptr, 0, true, false, &status);
  if (obj == nullptr) return kStatusOutOfMemory;
  uint32_t flags = kCreatedForList;
  // The flags decide how Undo takes the entry back, so a reused object must not be listed as
  // created. A hidden object that was shown again is told apart from one that was visible all
  // along.
  if ((status & kCreateReused) != 0) {
    flags = (status & kCreateReshown) != 0 ? kShownForList : kExistingObject;
  }
  // Only a new object needs its first computation here.
  if (flags == kCreatedForList) GObj::Recompute(sketch, obj, nullptr, true);
  built->push_back(ToolStepResult{obj, flags, result});
  return kStatusOk;
}

// The given point is the whole result, so there are no steps to build.
class PointScript : public ToolScript {
 public:
  int32_t GivenCount() const override { return 1; }
  int32_t GivenGenus(int32_t) const override { return ToIndex(Genus::Point); }
  int32_t InstantiateSteps(Sketch&, int32_t, const std::vector<GObj*>&,
                           std::vector<ToolStepResult>*) override {
    return kStatusOk;
  }
};

class TwoPointScript : public ToolScript {
 public:
  explicit TwoPointScript(int32_t row) : row_(row) {}
  int32_t GivenCount() const override { return 2; }
  int32_t GivenGenus(int32_t) const override { return ToIndex(Genus::Point); }
  int32_t InstantiateSteps(Sketch& sketch, int32_t index, const std::vector<GObj*>& givens,
                           std::vector<ToolStepResult>* built) override {
    // The call with index 0 comes back ok with nothing added; the object is built at index 1, when
    // both points are known.
    if (index != 1 || givens.size() < 2) return kStatusOk;
    // The same point given twice cannot define the object, and the check comes before anything is
    // built.
    if (givens[0] == givens[1]) return kToolStepsParentsNotDistinct;
    return BuildStep(sketch, row_, {givens[0], givens[1]}, true, built);
  }

 private:
  int32_t row_;
};

// Takes points without a fixed number, so InstantiateSteps has nothing to do and the work is left
// to InstantiateClosingSteps. The two switches choose edges, interior or both.
class PolygonScript : public ToolScript {
 public:
  PolygonScript(bool edges, bool interior) : edges_(edges), interior_(interior) {}
  int32_t GivenCount() const override { return kOpenEndedGivens; }
  int32_t GivenGenus(int32_t) const override { return ToIndex(Genus::Point); }
  int32_t InstantiateSteps(Sketch&, int32_t, const std::vector<GObj*>&,
                           std::vector<ToolStepResult>*) override {
    return kStatusOk;
  }
  int32_t InstantiateClosingSteps(Sketch& sketch, const std::vector<GObj*>& givens,
                                  std::vector<ToolStepResult>* built) override {
    const size_t n = givens.size();
    if (n < 2) return kToolNoGivenLeft;
    const size_t from = built->size();
    int32_t result = kStatusOk;
    if (edges_) {
      // Two vertices have one edge; more close the figure.
      const size_t edges = n == 2 ? 1 : n;
      // The modulo closes the figure: with 4 points, i = 3 joins givens[3] to givens[0]. With 2
      // points the loop stops after i = 0, as i = 1 would join the same pair backwards.
      for (size_t i = 0; i < edges && result == kStatusOk; ++i) {
        GObj* a = givens[i];
        GObj* b = givens[(i + 1) % n];
        // Only neighbouring vertices are compared; a point that comes back later in the outline
        // passes.
        result = a == b ? kToolStepsParentsNotDistinct
                        : BuildStep(sketch, ToIndex(ConstraintRow::Segment), {a, b}, true, built);
      }
    }
    // An interior needs an area: two vertices make none.
    if (interior_ && n >= 3 && result == kStatusOk) {
      result = BuildStep(sketch, ToIndex(ConstraintRow::Polygon), givens, true, built);
    }
    // Edges built before the failure are taken back, so the caller's list is as long as it was on
    // entry.
    if (result != kStatusOk) Undo(sketch, built, from);
    return result;
  }

 private:
  bool edges_;
  bool interior_;
};

class BuiltInScripts : public ToolScriptServices {
 public:
  std::unique_ptr<ToolScript> LoadBuiltInScript(int32_t index, int32_t genus) override {
    // The service counts from 0 and the script numbers from 1: index 2 asks for script 3, the
    // two-point one.
    return MakeBuiltInToolScript(index + 1, genus);
  }
  std::unique_ptr<ToolScript> LoadCustomTool(Sketch& sketch) override {
    return MakeCustomToolScript(sketch, CurrentCustomToolSketch());
  }
};

// The service is handed this object's address, so it has static storage and outlives any single
// call.
BuiltInScripts g_scripts;

}  // namespace

std::unique_ptr<ToolScript> MakeBuiltInToolScript(int32_t number, int32_t genus) {
  switch (number) {
    case kScriptPoint:
      return std::make_unique<PointScript>();
    case kScriptTwoPoints: {
      const int32_t row = TwoPointRow(genus);
      if (row < 0) return nullptr;
      return std::make_unique<TwoPointScript>(row);
    }
    case kScriptPolygon:
      return std::make_unique<PolygonScript>(false, true);
    case kScriptPolygonEdges:
      return std::make_unique<PolygonScript>(true, false);
    case kScriptPolygonAndEdges:
      return std::make_unique<PolygonScript>(true, true);
    default:
      return nullptr;
  }
}

void InstallToolScripts(Modules& modules) {
  modules.Service<ToolScriptServices>().Install(&g_scripts);
}

}  // namespace vel
