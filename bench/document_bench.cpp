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
#include "values/install.h"

namespace vel {
namespace {

constexpr int32_t kObjects = 100000;

GObj* FreePoint(double x, double y) {
  ObjectSpec spec;
  spec.row = kRowFree;
  spec.classIndex = kClassPoint;
  spec.genus = 4;
  GObj* obj = CreateConstrainedObject(spec, nullptr, 0, 0, nullptr, true, false, nullptr, false);
  AsPoint(obj)->x = x;
  AsPoint(obj)->y = y;
  obj->defined = 1;
  return obj;
}

GObj* On(int32_t row, GObj* p, GObj* q) {
  HeapHandle parents = 0;
  SketchHeap::AppendPointer(&parents, static_cast<uint32_t>(p->self));
  SketchHeap::AppendPointer(&parents, static_cast<uint32_t>(q->self));
  return CreateObjectWithDefaults(row, parents, 0, nullptr, 0, true, false, nullptr);
}

struct Fixture {
  Fixture() {
    InitEngine();
    InstallConstructions();
    InstallValues();
    SketchDocument* raw = nullptr;
    NewSketchDocument(nullptr, &raw);
    document.reset(raw);
    PageRecord* page = nullptr;
    SketchDocument::AddPage(raw, nullptr, false, &page);
    SetCurrentSketch(page->sketch, nullptr);
    // Groups of four: two points, the segment and the circle on them.
    for (int32_t i = 0; i < kObjects / 4; ++i) {
      GObj* p = FreePoint(i % 700, i % 500);
      GObj* q = FreePoint(i % 300 + 5, i % 200 + 7);
      On(kRowSegment, p, q);
      On(kRowCircleCenterPoint, p, q);
    }
    document->pageWidth = 800;
    document->pageHeight = 600;
    bytes = Save();
  }
  std::vector<uint8_t> Save() {
    StreamHandle stream = kNoStream;
    OpenMemoryStream(1 << 20, true, &stream);
    SaveSketchDocument(document.get(), stream, kCurrentSaveFormat);
    uint32_t size = 0;
    void* block = TakeMemoryStreamBlock(stream, &size);
    std::vector<uint8_t> out(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    FreeMemory(block);
    return out;
  }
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
