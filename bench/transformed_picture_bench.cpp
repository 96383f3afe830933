// Evaluating a transformed picture of 1200 cells (and of 12 000) through a
// chain of 20 objects, on one worker and on all of them, once its colours
// are read (every frame of a drag).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>

#include "bench_modules.h"
#include "constructions/locus.h"
#include "constructions/locus_setup.h"
#include "constructions/picture.h"
#include "constructions/picture_image_services.h"
#include "constructions/picture_sampling.h"
#include "constructions/picture_store.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "generated_sketch.h"
#include "values/install.h"
#include "values/worker_pool.h"
#include "values/worker_threads.h"

namespace {

using namespace vel;

// The image stands for itself: only its id matters to the evaluation.
PictureImage* const kImage = reinterpret_cast<PictureImage*>(uintptr_t{16});

// These services need no real image or file. The handle that open returns is a made-up non-null
// address that the other functions here accept but do not read through, which is why close has
// nothing to free.
PictureSamplerServices FlatSampler() {
  PictureSamplerServices s;
  s.open = [](const PictureImage*) { return reinterpret_cast<PictureSampler*>(uintptr_t{16}); };
  s.close = [](PictureSampler*) {};
  s.selectRow = [](PictureSampler*, double) {};
  s.sampleAt = [](const PictureSampler*, double u) {
    // The top byte stays 0xFF and u is truncated into the bits below, so u = 300.7 gives
    // 0xFF00012C.
    return 0xFF000000u | static_cast<uint32_t>(u);
  };
  return s;
}

// The pool's processor count: the machine's, or the one a run asks for.
class BenchProcessors : public WorkerThreads {
 public:
  // A wanted count of 0 falls through to the machine's own count, which is how the runs with a
  // processors argument of 0 use every processor.
  int ProcessorCount() override { return wanted > 0 ? wanted : WorkerThreads::ProcessorCount(); }
  int wanted = 0;
};

void UsePool(int processors) {
  WorkerPool::ResetForTesting();
  static BenchProcessors threads;
  // The service is given a pointer to a static object, so it stays valid after this call.
  // Installation happens once; later runs only change the wanted count.
  static const bool installed = ProgramModules().Service<WorkerThreads>().Install(&threads);
  (void)installed;
  threads.wanted = processors;
}

void BM_TransformedPicture(benchmark::State& state) {
  UsePool(static_cast<int>(state.range(1)));
  bench::BenchSketch owner;
  Sketch* sketch = owner.sketch;
  vel::bench::InstallValuesOnce();
  // The library calls this function again for each argument pair and may repeat it to settle the
  // iteration count, so the process-wide hooks are installed through a static.
  static const bool imagesInstalled = [] {
    PictureImageServices images;
    images.free = [](PictureImage*) {};
    ProgramModules().Hooks<PictureImageServices>().Install(images);
    ProgramModules().Hooks<PictureSamplerServices>().Install(FlatSampler());
    return true;
  }();
  (void)imagesInstalled;
  PictureStore::Create();
  PictureInitData init{400, 300, 400, 300};
  ObjectBasics basics;
  basics.classIndex = ToIndex(ObjectClass::Picture);
  basics.genus = ToIndex(Genus::Picture);
  GObj* obj =
      CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
  Picture* picture = AsPicture(obj);
  picture->imageId = PictureStore::Intern(PictureEntry{kImage, 400, 300}, true);
  picture->placement = Affine2D::Translation(100, 100);
  Picture::RecomputeCorners(picture);
  GObj* driver = bench::FreePoint(*sketch, 0, 0);
  GObj* at = driver;
  // Each round adds a segment and its midpoint, so ten rounds make the 20 objects between driver
  // and at. The free far ends are extra. The first midpoint lies at (450, 25), and each round
  // halves the driver's influence on the point that follows.
  for (int32_t i = 0; i < 10; ++i) {
    GObj* segment = bench::Make(*sketch, ConstraintRow::Segment,
                                {at, bench::FreePoint(*sketch, 900 + 10 * i, 50 + 7 * i)});
    at = bench::Make(*sketch, ConstraintRow::Midpoint, {segment});
  }
  GObj* locus = CreateLocus(*sketch, picture, true, at, driver, nullptr);
  const auto cells = static_cast<int32_t>(state.range(0));
  if (locus == nullptr || !LocusSetSampleCount(*sketch, locus, cells)) {
    state.SkipWithError("no transformed picture");
    return;
  }
  GObj::Recompute(*sketch, locus, nullptr, false);  // reads the colours
  for (auto _ : state) {
    GObj::Recompute(*sketch, locus, nullptr, false);
    benchmark::DoNotOptimize(AsLocus(locus)->samples);
  }
  // An undefined locus could make the loop look fast without doing the work, so such a run is
  // reported as an error.
  if (locus->defined == 0) state.SkipWithError("the transformed picture is undefined");
  state.counters["workers"] = WorkerPool::WorkerCount();
  // Counting cells as items makes the rates for 1200 and 12 000 cells directly comparable.
  state.SetItemsProcessed(state.iterations() * cells);
  WorkerPool::ResetForTesting();
}
// Wall-clock time is needed because the main thread's CPU time would leave out work done on the
// pool's threads.
BENCHMARK(BM_TransformedPicture)
    ->ArgNames({"cells", "processors"})
    ->Args({1200, 1})
    ->Args({1200, 0})
    ->Args({12000, 1})
    ->Args({12000, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
