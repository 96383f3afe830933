// One pointer move with the segment tool while its second point is being
// placed, over a 10 000-object sketch of points, segments, lines and
// circles in the default styles: the snapping search under the pointer
// (hit test with crossings and projections) and the preview point with
// the segment built on it following the pointer. No view repaints.
#include <benchmark/benchmark.h>

#include <array>

#include "custom_tools/tool_scripts.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/services/tool_script_services.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/workspace.h"
#include "generated_sketch.h"
#include "interaction/construction_tools.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"

namespace {

void BM_SegmentToolMove(benchmark::State& state) {
  vel::AllocateReserves();
  vel::bench::BenchSketch bench;
  vel::GObj* first = nullptr;
  vel::Sketch* sketch = bench.sketch;
  const int64_t objects = vel::bench::FillGeneratedSketch(*sketch, state.range(0), &first);
  vel::RecomputeAll(*sketch);
  vel::EnsureScreenGeometry(*sketch);
  vel::InstallPointerStateMachine(vel::ProgramModules(), vel::CurrentWorkspace());
  vel::InstallToolScripts(vel::ProgramModules());
  vel::InstallConstructionTools(vel::ProgramModules());
  vel::PointerStateMachine& machine = vel::PointerMachineOf(vel::CurrentWorkspace());
  machine.Settings().tool = vel::kToolSegment;
  if (vel::PointerTools().For(vel::kToolSegment).Activate(machine, *sketch, vel::kToolSegment) !=
      0) {
    state.SkipWithError("the segment tool could not start");
    return;
  }
  // The first point, then the pointer roams over the sketch: empty
  // places, points, paths and crossings alike.
  const vel::ScreenPoint start{800, 500};
  machine.OnPointerMove(sketch, 0, start);
  machine.OnPointerDown(sketch, 0, start);
  machine.OnPointerUp(sketch, 0, start);
  std::array<vel::ScreenPoint, 64> path{};
  for (size_t i = 0; i < path.size(); ++i) {
    path[i] = vel::ScreenPoint{static_cast<int16_t>(37 + 23 * i % 1500),
                               static_cast<int16_t>(29 + 17 * i % 950)};
  }
  size_t at = 0;
  for (auto _ : state) {
    machine.OnPointerMove(sketch, 0, path[at]);
    at = (at + 1) % path.size();
  }
  state.counters["objects"] = static_cast<double>(objects);
  vel::UninstallConstructionTools();
  vel::ProgramModules().Service<vel::ToolScriptServices>().Install(nullptr);
  machine.Reset(sketch);
}
BENCHMARK(BM_SegmentToolMove)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
