// Loading document collections of 1 000 to 128 000 items from memory,
// reported in items per second: the rate stays level as the collections
// grow (the fitted complexity is linear).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/document_collection.h"
#include "document/stream.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

// Item 7 becomes a section titled "Lesson 7" that names lesson7.vel twice, as file and as URL.
// Each item adds the same five lines, so the text grows in step with the item count, apart from
// the digits of the numbers.
std::string CollectionText(int64_t items) {
  std::string text = "[CollectionInfo]\nDescription=Lessons\n";
  for (int64_t i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    text += "[Document]\nPrimaryDescription=Lesson " + n +
            "\nSecondaryDescription=Triangles and circles\nFilename=lesson" + n +
            ".vel\nURL=lessons/lesson" + n + ".vel\n";
  }
  return text;
}

void BM_LoadCollection(benchmark::State& state) {
  // Streams live in the engine's tables.
  static const bool started = InitEngine(ProgramModules()) != 0;
  if (!started) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const std::string text = CollectionText(state.range(0));
  const std::u16string address = u"file:///home/teacher/lessons.rdb";
  for (auto _ : state) {
    // The clock runs only around LoadCollection. Every iteration gets a new stream and an empty
    // collection, so the item count checked afterwards comes from this load alone.
    state.PauseTiming();
    StreamHandle stream = kNoStream;
    if (OpenMemoryStreamCopy(static_cast<uint32_t>(text.size()), text.data(), &stream) !=
        kStatusOk) {
      state.SkipWithError("no memory stream");
      break;
    }
    DocumentCollection collection;
    state.ResumeTiming();
    const Status status = LoadCollection(&collection, stream, address);
    state.PauseTiming();
    if (status != kStatusOk || collection.items.size() != static_cast<size_t>(state.range(0))) {
      state.SkipWithError("the collection did not load");
    }
    DocumentCollection::Free(&collection);
    CloseMemoryStream(stream);
    state.ResumeTiming();
  }
  // Ten iterations at 4096 items count as 40 960 items processed.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
// The range adds powers of four between its ends: 1000, 1024, 4096, 16384, 65536 and 128000.
BENCHMARK(BM_LoadCollection)
    ->RangeMultiplier(4)
    ->Range(1000, 128000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace vel
