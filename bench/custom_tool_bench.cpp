// Applying a custom tool of ten steps to N selected points: the tool's
// second given is matched automatically by its label to the point "O" of
// the sketch, the first one takes each selected point in turn, so the tool
// runs N times as one command with one undo step.
#include <benchmark/benchmark.h>

#include <vector>

#include "custom_tools/custom_tool.h"
#include "custom_tools/tool_application.h"
#include "custom_tools/tool_build.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/tool_record.h"
#include "generated_sketch.h"
#include "text/labels.h"

namespace {

using namespace vel;

// A free point has no parents to compute it from, so its position is written directly and it is
// marked defined by hand.
GObj* FreePoint(Sketch& sketch, double x, double y) {
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::Free);
  basics.classIndex = ToIndex(ObjectClass::Point);
  basics.genus = 4;
  GObj* obj =
      CreateConstrainedObject(sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr, true);
  obj->defined = 1;
  WritePointPosition(obj, PointD{x, y});
  return obj;
}

// The parents go into the block in the order given, which the row depends on: a circle on {o, m3}
// is not the one on {m3, o}. The new object is recomputed at once, so a later object built on it
// finds its geometry ready; parents must therefore be made before their children.
GObj* On(Sketch& sketch, ConstraintRow row, std::initializer_list<GObj*> parents) {
  HeapHandle block = 0;
  for (GObj* parent : parents)
    sketch.heap.AppendPointer(&block, static_cast<uint32_t>(parent->self));
  GObj* obj =
      CreateObjectWithDefaults(sketch, ToIndex(row), block, 0, nullptr, 0, true, false, nullptr);
  GObj::Recompute(sketch, obj, nullptr, false);
  return obj;
}

// The tool, built from a construction on O and P in the sketch.
Sketch* MakeTool(Sketch& sketch) {
  GObj* o = FreePoint(sketch, 800, 500);
  GObj* p = FreePoint(sketch, 300, 200);
  std::vector<GObj*> made;
  GObj* po = On(sketch, ConstraintRow::Segment, {p, o});
  GObj* m1 = On(sketch, ConstraintRow::Midpoint, {po});
  made = {po, m1, On(sketch, ConstraintRow::CircleCenterPoint, {p, o}),
          On(sketch, ConstraintRow::CircleCenterPoint, {m1, p})};
  GObj* mo = On(sketch, ConstraintRow::Segment, {m1, o});
  GObj* m2 = On(sketch, ConstraintRow::Midpoint, {mo});
  GObj* pm2 = On(sketch, ConstraintRow::Segment, {p, m2});
  GObj* m3 = On(sketch, ConstraintRow::Midpoint, {pm2});
  // The two circles are created while the braced list is evaluated, left to right and before the
  // loop body first runs, so m3 already exists for both. With the four objects above, made ends up
  // holding ten.
  for (GObj* obj : {mo, m2, pm2, m3, On(sketch, ConstraintRow::CircleCenterPoint, {m3, o}),
                    On(sketch, ConstraintRow::CircleCenterPoint, {o, m3})}) {
    made.push_back(obj);
  }
  // Anything still selected would become part of the tool. O is selected before P, and the first
  // given is the one labelled "O" below.
  ClearSelection(sketch);
  SelectObject(sketch, o);
  SelectObject(sketch, p);
  for (GObj* obj : made) SelectObject(sketch, obj);
  Sketch* tool = nullptr;
  if (CreateToolFromSelection(sketch, &tool) != 0) return nullptr;
  // O is matched by its label.
  GObj* given = tool->objects[static_cast<size_t>(tool->tool.givens[0].object)];
  SetLabelByUser(tool, given, u"O", false);
  SetUsesLabel(given, true);
  SortGivensFirst(tool);
  return tool;
}

void BM_ApplyToolToPoints(benchmark::State& state) {
  AllocateReserves();
  bench::BenchSketch source;
  Sketch* tool = MakeTool(*source.sketch);
  // Twelve steps are the two givens O and P plus the ten objects constructed on them.
  if (tool == nullptr || tool->tool.StepCount() != 12) {
    state.SkipWithError("the tool could not be built");
    return;
  }
  const auto n = static_cast<int32_t>(state.range(0));
  int64_t objects = 0;
  for (auto _ : state) {
    // Applying the tool adds objects to its target, so each iteration builds a new sketch with the
    // clock stopped and times the application alone.
    state.PauseTiming();
    Sketch* target = CreateSketch(nullptr, ProgramModules());
    target->canvas = ShortRect{0, 0, 1600, 1000};
    target->visibleRect = target->canvas;
    GObj* o = FreePoint(*target, 800, 500);
    SetLabelByUser(target, o, u"O", false);
    // Point 41 lands at x = 10 + 1517 % 1500 = 27 and y = 10 + 2173 % 950 = 283. All points stay
    // inside the 1600 by 1000 canvas, and the pattern repeats only after 28 500 points, so no two
    // coincide at the sizes used here.
    for (int32_t i = 0; i < n; ++i) FreePoint(*target, 10 + (i * 37) % 1500, 10 + (i * 53) % 950);
    for (ObjRef ref = target->firstObject; ref > 0; ref = target->At(ref)->next) {
      // O stays out of the selection, which leaves it to be found by its label.
      if (ref != o->self) SelectObject(*target, target->At(ref));
    }
    state.ResumeTiming();
    std::vector<AppliedStep> applied;
    if (ApplyToolToSelection(*target, tool, &applied) != 0) state.SkipWithError("the tool failed");
    // This is overwritten in each iteration, so the counter shows the steps of one application and
    // not a sum.
    objects = static_cast<int64_t>(applied.size());
    state.PauseTiming();
    DestroySketch(target);
    state.ResumeTiming();
  }
  state.counters["made"] = static_cast<double>(objects);
  DestroySketch(tool);
}
BENCHMARK(BM_ApplyToolToPoints)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
