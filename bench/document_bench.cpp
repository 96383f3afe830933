// Open and save of generated documents of 100 000 to 400 000 objects (free
// points, segments between them and circles), in memory and through files,
// reported in bytes and objects per second: the rates stay level as the
// documents grow. The creation of the same objects in the engine alone is
// measured beside them, so that an open splits into parsing and creating.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_modules.h"
#include "constructions/circle.h"
#include "constructions/install.h"
#include "constructions/point.h"
#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/stream.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/engine_init.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "large_document.h"
#include "values/install.h"

namespace vel {
namespace {

// One generated document per size, made once.
struct Sized {
  SketchDocumentPtr document;
  std::vector<uint8_t> bytes;
  std::u16string file;  // the bytes saved to disk
};

struct Fixture {
  Fixture() {
    // The first touch of fresh memory costs a page fault per page, which
    // measures the system rather than the engine (and costs far more in a
    // virtual machine than the engine's own work): memory freed between
    // iterations stays with the process, as it does in the creation bench.
    mallopt(M_TRIM_THRESHOLD, -1);
    mallopt(M_MMAP_MAX, 0);
    InitEngine(ProgramModules());
    vel::bench::InstallConstructionsOnce();
    vel::bench::InstallValuesOnce();
    folder =
        std::filesystem::temp_directory_path() / ("document_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  Sized& Of(int64_t objects) {
    std::unique_ptr<Sized>& sized = documents[objects];
    if (sized == nullptr) {
      sized = std::make_unique<Sized>();
      sized->document = bench::MakeLargeDocument(static_cast<int32_t>(objects));
      sized->bytes = bench::SaveToMemory(sized->document.get());
      sized->file = (folder / ("open_" + std::to_string(objects) + ".vel")).u16string();
      SaveDocumentFile(sized->document.get(), sized->file.c_str(), kCurrentSaveFormat);
    }
    return *sized;
  }
  std::filesystem::path folder;
  std::map<int64_t, std::unique_ptr<Sized>> documents;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Rates(benchmark::State& state, const Sized& sized) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sized.bytes.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Rates are of the time that passes (a file save waits for the disk).
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// A save into a memory stream of the default size, taken as one block, as
// the clipboard and embedding do.
void BM_DocumentSave(benchmark::State& state) {
  Sized& sized = Shared().Of(state.range(0));
  for (auto _ : state) {
    StreamHandle stream = kNoStream;
    OpenMemoryStream(0, true, &stream);
    if (SaveSketchDocument(sized.document.get(), stream, kCurrentSaveFormat) != kStatusOk) {
      state.SkipWithError("the document was not saved");
    }
    CloseFileStream(stream, nullptr);
    uint32_t size = 0;
    void* block = TakeMemoryStreamBlock(stream, &size);
    benchmark::DoNotOptimize(size);
    FreeMemory(block);
  }
  Rates(state, sized);
}
BENCHMARK(BM_DocumentSave)->Apply(Sizes);

void BM_DocumentSaveFile(benchmark::State& state) {
  Sized& sized = Shared().Of(state.range(0));
  const std::u16string path = (Shared().folder / "save.vel").u16string();
  for (auto _ : state) {
    if (SaveDocumentFile(sized.document.get(), path.c_str(), kCurrentSaveFormat) != kStatusOk) {
      state.SkipWithError("the document was not saved");
    }
  }
  Rates(state, sized);
}
BENCHMARK(BM_DocumentSaveFile)->Apply(Sizes);

template <typename Load>
void OpenWith(benchmark::State& state, const Sized& sized, Load load) {
  {
    // One untimed open first, so that the timed ones reuse the memory.
    SketchDocument* raw = nullptr;
    NewSketchDocument(nullptr, ProgramModules(), &raw);
    SketchDocumentPtr warm(raw);
    load(warm.get());
  }
  for (auto _ : state) {
    SketchDocument* raw = nullptr;
    NewSketchDocument(nullptr, ProgramModules(), &raw);
    SketchDocumentPtr loaded(raw);
    if (load(loaded.get()).status != kStatusOk) state.SkipWithError("the document did not load");
    benchmark::DoNotOptimize(loaded->pages.size());
    // The freeing of the document is not part of the open.
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  Rates(state, sized);
}

void BM_DocumentOpen(benchmark::State& state) {
  Sized& sized = Shared().Of(state.range(0));
  OpenWith(state, sized, [&](SketchDocument* document) {
    return LoadDocumentFromMemory(sized.bytes.data(), static_cast<uint32_t>(sized.bytes.size()),
                                  document, false);
  });
}
BENCHMARK(BM_DocumentOpen)->Apply(Sizes);

void BM_DocumentOpenFile(benchmark::State& state) {
  Sized& sized = Shared().Of(state.range(0));
  OpenWith(state, sized, [&](SketchDocument* document) {
    return LoadDocumentFile(sized.file.c_str(), document, false);
  });
}
BENCHMARK(BM_DocumentOpenFile)->Apply(Sizes);

// The engine's share of an open: the same objects made directly in a new
// page, without any file.
void BM_CreateObjectsOnly(benchmark::State& state) {
  Sized& sized = Shared().Of(state.range(0));
  auto fill = [&] {
    SketchDocument* raw = nullptr;
    NewSketchDocument(nullptr, ProgramModules(), &raw);
    SketchDocumentPtr document(raw);
    PageRecord* page = nullptr;
    SketchDocument::AddPage(raw, nullptr, false, &page);
    bench::FillLargeSketch(*page->sketch, static_cast<int32_t>(state.range(0)));
    return document;
  };
  fill();  // untimed, as for the opens
  for (auto _ : state) {
    SketchDocumentPtr document = fill();
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  Rates(state, sized);
}
BENCHMARK(BM_CreateObjectsOnly)->Apply(Sizes);

}  // namespace
}  // namespace vel
