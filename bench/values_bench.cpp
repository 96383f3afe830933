// Recompute of a sketch of 10 000 value objects: measurements of a moving
// construction and calculations chained on them, with the value texts
// refreshed through a minimal text library.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_modules.h"
#include "constructions/install.h"
#include "constructions/point.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "minimal_text_services.h"
#include "values/calculation.h"
#include "values/install.h"
#include "values/measurement.h"

namespace {

using namespace vel;
using bench::MinimalText;

// Parents are stored as heap handles, not addresses, in the order given. The handle starts at 0
// and the first append creates the block, so an empty list returns 0.
HeapHandle Block(Sketch& sketch, std::initializer_list<GObj*> objects) {
  HeapHandle h = 0;
  for (GObj* obj : objects) sketch.heap.AppendPointer(&h, static_cast<uint32_t>(obj->self));
  return h;
}

// A free point has no parents to compute it from, so its coordinates and its defined flag are set
// by hand.
GObj* FreePoint(Sketch& sketch, double x, double y) {
  ObjectBasics basics;
  basics.classIndex = ToIndex(ObjectClass::Point);
  basics.genus = ToIndex(Genus::Point);
  GObj* obj =
      CreateConstrainedObject(sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr, false);
  AsPoint(obj)->x = x;
  AsPoint(obj)->y = y;
  obj->defined = 1;
  return obj;
}

GObj* Calc(Sketch& sketch, const std::vector<uint16_t>& tokens, GObj* parent) {
  CalculationRequest request;
  ValueDisplaySettings::Init(&sketch, kMeasureCalculation, &request);
  request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size()));
  ObjectBasics objectBasics;
  objectBasics.row = ToIndex(ConstraintRow::Calculation);
  objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
  return CreateConstrainedObject(sketch, objectBasics, &request, Block(sketch, {parent}), 0,
                                 nullptr, true, false, nullptr, false);
}

void BM_RecomputeValues(benchmark::State& state) {
  MinimalText text;
  ProgramModules().Service<TextNodeServices>().Install(&text);
  vel::bench::InstallConstructionsOnce();
  vel::bench::InstallValuesOnce();
  Sketch* sketch = CreateSketch(nullptr, ProgramModules());
  GObj* driver = FreePoint(*sketch, 0, 0);
  // The tokens mean parent 0 times 2 plus 1. A distance of 10 gives 21, and the calculation
  // chained on that one gives 43.
  const std::vector<uint16_t> twice = {kTokenValueRef, kTokenMultiply, 2, kTokenAdd, 1};
  int32_t made = 0;
  // Each round makes five value objects: two measurements and three calculations. 2000 rounds
  // therefore reach exactly 10 000; the free points are not counted. Both measurements have the
  // driver as a parent, so moving it affects every value.
  while (made < 10000) {
    GObj* other = FreePoint(*sketch, made % 700, made % 500);
    GObj* distance = CreateObjectWithDefaults(*sketch, 44, Block(*sketch, {driver, other}), 0,
                                              nullptr, 0, true, false, nullptr);
    GObj* angle = CreateObjectWithDefaults(
        *sketch, 48, Block(*sketch, {other, driver, FreePoint(*sketch, 5, 9)}), 0, nullptr, 0, true,
        false, nullptr);
    GObj* calc = Calc(*sketch, twice, distance);
    Calc(*sketch, twice, calc);
    Calc(*sketch, twice, angle);
    made += 5;
  }
  // A full recompute before the loop keeps the first evaluation of the new objects out of the
  // timing.
  RecomputeAll(*sketch);
  double x = 0;
  for (auto _ : state) {
    // The driver gets a new position on each pass, so the measurements have fresh input every
    // time.
    x += 1;
    Point::MoveTo(*sketch, driver, 1, nullptr, false, x, 3);
    RecomputeAll(*sketch);
  }
  state.counters["objects"] = made;
  DestroySketch(sketch);
  // The text service is a local object, so it must be uninstalled before the function returns. The
  // sketch goes first, while the service is still in place.
  ProgramModules().Service<TextNodeServices>().Install(nullptr);
}
BENCHMARK(BM_RecomputeValues)->Unit(benchmark::kMillisecond);

}  // namespace
