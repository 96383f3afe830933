// A table taking 1 000 timed entries: three values change before every
// evaluation and each evaluation appends a row (interval 0, so every entry
// is due), growing the grid ten rows at a time and keeping the measures.
#include <benchmark/benchmark.h>

#include <deque>

#include "bench_modules.h"
#include "constructions/install.h"
#include "constructions/point.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/sketch.h"
#include "values/install.h"
#include "values/table.h"
#include "values/table_entries.h"

namespace {

using namespace vel;

// Nodes that lay out 7 pixels per node and 12 high; freed with the bench.
class CellText : public TextNodeServices {
 public:
  TextNode* CreateTextNode(TextNodeKind, TextNode*, int32_t) override { return Make(); }
  TextNode* CloneTextNode(TextNode*) override { return Make(); }
  TextNode* BuildNameText(Sketch&, GObj*, TextNode*, int32_t, int32_t) override { return Make(); }
  // Every node gets the same 35 by 12 size, whatever its kind or style, so cell sizes do not
  // depend on the text.
  bool LayoutTextNode(TextNode*, const TextStyle&, int32_t* width, int32_t* height) override {
    *width = 35;
    *height = 12;
    return true;
  }
  // A deque keeps earlier elements in place as it grows, so pointers already handed out stay
  // valid. The pointer only serves as an identity: an int64_t lies behind it, not a TextNode.
  TextNode* Make() {
    storage.emplace_back();
    return reinterpret_cast<TextNode*>(&storage.back());
  }
  std::deque<int64_t> storage;
};

// Makes a point without parents; its position and defined flag are therefore set by hand.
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

void BM_TableTimedEntries(benchmark::State& state) {
  CellText text;
  ProgramModules().Service<TextNodeServices>().Install(&text);
  vel::bench::InstallConstructionsOnce();
  vel::bench::InstallValuesOnce();
  Sketch* sketch = CreateSketch(nullptr, ProgramModules());
  GObj* values[3] = {FreePoint(*sketch, 1, 2), FreePoint(*sketch, 3, 4), FreePoint(*sketch, 5, 6)};
  for (GObj* v : values) v->label.node = text.Make();
  const int32_t entries = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    HeapHandle parents = 0;
    // The parent list is built anew for every table, starting from a zero handle.
    for (GObj* v : values) sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(v->self));
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Table), parents, 0,
                                         nullptr, 0, true, false, nullptr);
    Table* table = AsTable(obj);
    GObj::Recompute(*sketch, obj, nullptr, false);
    table->followsValues = 0;
    TableRequestEntries(table, entries, 0);
    // With one row per pass, 1000 entries take 1000 passes; the guard ends the loop after 2000
    // even if entries are still pending.
    for (int32_t guard = 0; table->pendingEntries > 0 && guard < 2 * entries; ++guard) {
      // Only the counts move, to mark the values as changed; the coordinates stay as created.
      for (GObj* v : values) ++v->recomputeCount;
      GObj::Recompute(*sketch, obj, nullptr, false);
    }
    benchmark::DoNotOptimize(table->height);
    state.counters["rows"] = table->shownRows - 2;
    // Creating and destroying the table are both inside the timed loop, so the result covers its
    // whole life.
    GObj::Destroy(*sketch, obj, true, true);
  }
  // The label nodes are slots in the storage of text, so the points drop them before the sketch is
  // destroyed. The service is removed only after that, while text still exists.
  for (GObj* v : values) v->label.node = nullptr;
  DestroySketch(sketch);
  ProgramModules().Service<TextNodeServices>().Install(nullptr);
}
BENCHMARK(BM_TableTimedEntries)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
