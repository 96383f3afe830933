// Open and save of a generated document of 100 000 objects: free points,
// segments between them and circles, in memory, reported in bytes and
// objects per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "constructions/circle.h"
#include "constructions/install.h"
#include "constructions/point.h"
#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/stream.h"
#include "engine/constraint_table.h"
#include "engine/engine_context.h"
#include "engine/engine_init.h"
#include "engine/gobj_create.h"
#include "engine/reserve_alloc.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"
#include "large_document.h"
#include "values/install.h"

namespace vel {
namespace {

constexpr int32_t kObjects = bench::kLargeDocumentObjects;

struct Fixture {
  Fixture() {
    InitEngine();
    InstallConstructions();
    InstallValues();
    document = bench::MakeLargeDocument(kObjects);
    bytes = Save();
  }
  std::vector<uint8_t> Save() { return bench::SaveToMemory(document.get()); }
  SketchDocumentPtr document;
  std::vector<uint8_t> bytes;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_DocumentSave(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(f.Save().size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_DocumentSave)->Unit(benchmark::kMillisecond);

void BM_DocumentOpen(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    SketchDocument* raw = nullptr;
    NewSketchDocument(nullptr, &raw);
    const SketchDocumentPtr loaded(raw);
    const LoadResult result = LoadDocumentFromMemory(
        f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), loaded.get(), false);
    if (result.status != kStatusOk) state.SkipWithError("the document did not load");
    benchmark::DoNotOptimize(loaded->pages.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_DocumentOpen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel
