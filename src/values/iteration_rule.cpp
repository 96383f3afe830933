// The iteration rule (ObjectClass::IterationRule): its record, the depth limit and the
// evaluation that runs the construction chain once per step of the map
// tree and restores the pre-images afterwards.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "constructions/point.h"
#include "engine/base/little_endian.h"
#include "engine/base/random_state.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "values/iteration.h"
#include "values/iteration_internal.h"
#include "values/table.h"
#include "values/value_object.h"

namespace vel {
namespace {

// Process-wide ceiling on the images one rule may make. SetMaxIterationImages keeps it at 1 or
// more, so depth searches against it have a usable bound.
int32_t g_maxImages = kDefaultMaxIterationImages;

// The state of one pre-image or image: a point's position or a value.
struct ObjState {
  int32_t defined = 0;
  int32_t valueDefined = 0;
  // For a value object, x carries the value and y stays 0; for a point, valueDefined stays 0.
  double x = 0.0;
  double y = 0.0;
};

bool IsValueClass(const GObj* obj) {
  return obj != nullptr &&
         (ClassOf(obj) == ObjectClass::Measurement || ClassOf(obj) == ObjectClass::Calculation);
}

// Null gives the all-zero, undefined state. For a class that is neither a point nor a value, just
// the defined flag is kept, so Apply can put back no more than that.
ObjState Capture(const GObj* obj) {
  ObjState s;
  if (obj == nullptr) return s;
  s.defined = obj->defined;
  if (ClassOf(obj) == ObjectClass::Point) {
    s.x = AsPoint(obj)->x;
    s.y = AsPoint(obj)->y;
  } else if (IsValueClass(obj) && IsValueObject(obj)) {
    s.valueDefined = AsValueObject(obj)->valueDefined;
    s.x = AsValueObject(obj)->value;
  }
  return s;
}

// The target's class decides which fields are used, so the state should come from an object of the
// same kind. Coordinates are written even when undefined, but the screen position is refreshed
// just for a defined point.
void Apply(GObj* obj, const ObjState& s) {
  if (obj == nullptr) return;
  obj->defined = s.defined;
  if (ClassOf(obj) == ObjectClass::Point) {
    AsPoint(obj)->x = s.x;
    AsPoint(obj)->y = s.y;
    if (s.defined) Point::UpdateScreenPosition(obj);
  } else if (IsValueClass(obj) && IsValueObject(obj)) {
    AsValueObject(obj)->valueDefined = s.valueDefined;
    AsValueObject(obj)->value = s.x;
  }
}

// Keeps the nesting depth raised for the time of an evaluation.
class NestingGuard {
 public:
  // Evaluate must read IterationDepth before this is constructed, because from here on the
  // outermost evaluation would look nested too. The destructor restores the depth on early returns
  // as well.
  NestingGuard() : saved_(IterationDepth()) { SetIterationDepth(saved_ + 1); }
  ~NestingGuard() { SetIterationDepth(saved_); }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int32_t saved_;
};

// The random generator's state for the time of an evaluation in random mode.
class SeedGuard {
 public:
  // Restores the seed on leaving, so random steps do not disturb the sequence used outside. Given
  // the current seed, as when random mode is off, construction changes nothing.
  explicit SeedGuard(uint32_t seed) : saved_(InteriorColorSeed()) { SetInteriorColorSeed(seed); }
  ~SeedGuard() { SetInteriorColorSeed(saved_); }
  SeedGuard(const SeedGuard&) = delete;
  SeedGuard& operator=(const SeedGuard&) = delete;

 private:
  uint32_t saved_;
};

// Everything one evaluation works on, read once.
struct Run {
  Sketch* sketch = nullptr;  // the sketch the rule is evaluated in
  IterationRule* rule = nullptr;
  IterationLayout layout;
  std::vector<GObj*> preImages;
  std::vector<std::vector<GObj*>> images;  // [map][pre-image]
  std::vector<GObj*> chain;
  std::vector<IteratedImage*> outputs;
  std::vector<GObj*> tables;
  std::vector<GObj*> randomPoints;
  // One area per depth level, allocated before the first step, so that recursion does not
  // overwrite the states an outer level still has to restore.
  std::vector<std::vector<ObjState>> saveAreas;  // per level: maps 2..m
  std::vector<ObjState> scratch;
  bool nested = false;
  // Steps recorded so far. It is raised before table rows are written, so the first step gets row
  // 1 and row 0 is left for the starting state.
  int32_t steps = 0;
};

// Works in the order of the rule's parent list, so an object must stand there after the ones it is
// built from. Missing entries are skipped.
void RecomputeChain(const Run& run) {
  for (GObj* obj : run.chain) {
    if (obj != nullptr) GObj::Recompute(*run.sketch, obj, nullptr, false);
  }
}

// Adds the traced objects' present state to the images. It must run after RecomputeChain and
// before the next TakeImages, since the construction holds this step's result just between the
// two.
void RecordStep(Run& run, int32_t level) {
  for (IteratedImage* image : run.outputs) {
    GObj* traced = ParentAt(*run.sketch, image, 0);
    if (traced == nullptr) continue;
    if (traced->defined) {
      image->anyStepDefined = 1;
      AddScreenBounds(*run.sketch, traced, &image->bounds);
      const GObjClass* cls = GetClass(traced->classIndex);
      if (cls != nullptr && cls->usesExtentRect) UnionRect(&image->extentRect, traced->extentRect);
    }
    if (image->samples == nullptr || image->writer == nullptr || image->cursor == nullptr) continue;
    // The number of samples written is derived from the cursor; a stride of 0 is taken as 1 to
    // avoid dividing by zero. With a stride of 20 and the cursor 60 bytes in, 3 samples are
    // written, and a sampleCount of 3 stops further writing.
    const int64_t written = (image->cursor - image->samples) / std::max(image->sampleStride, 1);
    if (written >= image->sampleCount) continue;
    uint8_t* start = image->cursor;
    image->writer(traced, image->cursor, &image->kindScratch);
    // The color takes the last four bytes of the sample, so it must go in after the writer, which
    // could otherwise overwrite it.
    if (image->perSampleColor) {
      le::Put32(start + image->sampleStride - 4, traced->color);
    }
    // Advances by the full stride from the remembered start, whatever number of bytes the writer
    // filled, so samples stay evenly spaced.
    image->cursor = start + image->sampleStride;
  }
  ++run.steps;
  const auto recordRow = GetIterationTableHooks(*run.sketch).recordRow;
  // A nested evaluation runs again for each outer step, so its rows are left out of the tables.
  // Levels count from 0 here and from 1 in the table.
  if (!run.nested && recordRow != nullptr) {
    for (GObj* table : run.tables) recordRow(*run.sketch, table, run.steps, level + 1);
  }
}

// Draws new parameter words straight into each point's own block, then recomputes the point from
// them. The old words must have been saved first by TransferRandomTable. A point whose path is
// undefined or offers no random placement keeps its present parameter.
void PlaceRandomPoints(const Run& run) {
  if (run.sketch == nullptr) return;
  for (GObj* point : run.randomPoints) {
    GObj* path = ParentAt(*run.sketch, point, 0);
    const PathClass* row = PathClassOf(path);
    if (row == nullptr || row->RandomPoints == nullptr || path == nullptr || !path->defined) {
      continue;
    }
    uint32_t count = 0;
    uint32_t* stored = run.sketch->heap.GetBlockData(point->params, &count);
    if (stored == nullptr) continue;
    double parameter = 0.0;
    PointD at{};
    row->RandomPoints(*run.sketch, path, 0, nullptr, stored, &parameter, &at);
    GObj::Recompute(*run.sketch, point, nullptr, false);
  }
}

// Pre-image j takes the state of image j of the map.
void TakeImages(Run& run, int32_t map) {
  const size_t p = run.preImages.size();
  // Through a copy: an image may itself be one of the pre-images.
  for (size_t j = 0; j < p; ++j) run.scratch[j] = Capture(run.images[map][j]);
  // Writing starts once all images are captured. If A and B map to B and A, copying directly would
  // give A the state of B and then B its own state back.
  for (size_t j = 0; j < p; ++j) Apply(run.preImages[j], run.scratch[j]);
}

// Walks the map tree depth first; level must be below the rule's depth. With two maps and depth 2
// the order is 0, 00, 01, 1, 10, 11: six steps, matching IterationImageCount(2, 2) = 2 + 4.
void Step(Run& run, int32_t level) {
  const int32_t m = run.layout.maps;
  const int32_t d = run.rule->depth;
  const size_t p = run.preImages.size();
  if (m == 1) {
    // One map: a loop, since the depth may be large.
    for (int32_t a = level; a < d; ++a) {
      TakeImages(run, 0);
      // Random points are moved after their old places were taken as pre-images, so a new place
      // takes effect as input in the following step. The chain is recomputed afterwards to follow
      // the move.
      if (!run.randomPoints.empty()) PlaceRandomPoints(run);
      RecomputeChain(run);
      RecordStep(run, a);
    }
    return;
  }
  // Working on one map changes the images of the others.
  std::vector<ObjState>& save = run.saveAreas[static_cast<size_t>(level)];
  // Map 0 is used before anything at this level changes, so saving starts at map 1. With 3
  // pre-images, image 1 of map 2 lands in slot (2 - 1) * 3 + 1 = 4.
  for (int32_t i = 1; i < m; ++i) {
    for (size_t j = 0; j < p; ++j) save[(i - 1) * p + j] = Capture(run.images[i][j]);
  }
  for (int32_t i = 0; i < m; ++i) {
    if (i > 0) {
      // Brings back the images as they were on entry to this level; map i must start from the
      // parent step, not from the results of the map before it.
      for (size_t j = 0; j < p; ++j) Apply(run.images[i][j], save[(i - 1) * p + j]);
    }
    TakeImages(run, i);
    if (!run.randomPoints.empty()) PlaceRandomPoints(run);
    RecomputeChain(run);
    RecordStep(run, level);
    // The images now show the result of map i, so the next level builds on that result. The test
    // keeps level inside saveAreas, which has one entry per depth.
    if (level < d - 1) Step(run, level + 1);
  }
}

// Collects the rule's parents and dependents once, so that steps work on plain lists. An
// unreadable layout or a missing pre-image fails the run; the caller then marks the images empty.
bool LoadRun(Sketch& sketch, IterationRule* rule, Run* run) {
  run->sketch = &sketch;
  run->rule = rule;
  if (!ReadIterationLayout(sketch, rule, &run->layout)) return false;
  const IterationLayout& layout = run->layout;
  for (int32_t j = 0; j < layout.preImages; ++j) {
    GObj* pre = layout.PreImage(sketch, rule, j);
    if (pre == nullptr) return false;
    run->preImages.push_back(pre);
  }
  run->images.resize(static_cast<size_t>(layout.maps));
  for (int32_t i = 0; i < layout.maps; ++i) {
    for (int32_t j = 0; j < layout.preImages; ++j) {
      GObj* image = layout.Image(sketch, rule, i, j);
      // A missing image is replaced by its own pre-image, so the map leaves that pre-image where
      // it is and each map's list keeps its full length for indexing.
      run->images[static_cast<size_t>(i)].push_back(image != nullptr ? image : run->preImages[j]);
    }
  }
  for (int32_t k = layout.chainStart; k < layout.count; ++k) {
    run->chain.push_back(ParentAt(sketch, rule, k));
  }
  CollectIterationDependents(sketch, rule, &run->outputs, &run->tables);
  run->scratch.resize(static_cast<size_t>(layout.preImages));
  return true;
}

// The image objects that are points on paths, each once.
void FindRandomPoints(Run* run) {
  for (const auto& group : run->images) {
    for (GObj* image : group) {
      if (image == nullptr || RowOf(*image) != ConstraintRow::PointOnPath ||
          ClassOf(image) != ObjectClass::Point) {
        continue;
      }
      // One object may serve as an image in several maps. Listed twice, its words would be counted
      // and saved twice and it would be placed twice per step.
      if (std::find(run->randomPoints.begin(), run->randomPoints.end(), image) ==
          run->randomPoints.end()) {
        run->randomPoints.push_back(image);
      }
    }
  }
}

// Sums in 64 bits and caps the result, so that a huge total cannot turn into a negative table
// size.
int32_t RandomWords(const Sketch& sketch, const std::vector<GObj*>& points) {
  int64_t words = 0;
  for (GObj* point : points) words += sketch.heap.GetBlockInfo(point->params).count;
  return static_cast<int32_t>(std::min<int64_t>(words, INT32_MAX));
}

// Keeps a table of the right size, since its contents are rewritten before use. Zero words or a
// failed allocation leaves no table and size 0, which makes Evaluate go on without random
// placement.
void ResizeRandomTable(IterationRule* rule, int32_t words) {
  if (words == rule->randomTableSize && (words == 0 || rule->randomTable != nullptr)) return;
  delete[] rule->randomTable;
  rule->randomTable = nullptr;
  rule->randomTableSize = 0;
  if (words <= 0) return;
  rule->randomTable = new (std::nothrow) uint32_t[static_cast<size_t>(words)];
  if (rule->randomTable != nullptr) rule->randomTableSize = words;
}

// Copies the points' parameter words into the table (save) or back.
void TransferRandomTable(Sketch& sketch, IterationRule* rule, const std::vector<GObj*>& points,
                         bool save) {
  // Offsets follow from the order of the points and their block sizes, so saving and restoring
  // must use the same list. Blocks of 1 and 2 words occupy table words 0 and 1 to 2.
  int32_t at = 0;
  for (GObj* point : points) {
    uint32_t count = 0;
    uint32_t* stored = sketch.heap.GetBlockData(point->params, &count);
    if (stored == nullptr) continue;
    if (at + static_cast<int32_t>(count) > rule->randomTableSize) return;
    if (save) {
      std::memcpy(rule->randomTable + at, stored, count * sizeof(uint32_t));
    } else {
      std::memcpy(stored, rule->randomTable + at, count * sizeof(uint32_t));
    }
    at += static_cast<int32_t>(count);
  }
}

// Used when the run could not be loaded. It collects the images itself, because LoadRun may fail
// before it reaches its own list.
void MarkImagesEmpty(const Sketch& sketch, IterationRule* rule) {
  std::vector<IteratedImage*> images;
  std::vector<GObj*> tables;
  CollectIterationDependents(sketch, rule, &images, &tables);
  for (IteratedImage* image : images) {
    image->anyStepDefined = 0;
    image->bounds = ShortRect{};
    image->pending = 1;
  }
}

// Saves the starting state, steps through the maps while the images collect samples, then restores
// pre-images, random parameters and chain. The construction is moved in place, so anything that
// needs an iterate must read it before the restoring begins.
void Evaluate(Sketch& sketch, IterationRule* rule) {
  const bool nested = IterationDepth() > 0;
  // Just the outermost evaluation fits the depth and the buffers again; a nested one works with
  // the depth its rule already has.
  if (!nested) {
    int32_t depth = rule->depth;
    Iteration::SetDepthWithinLimit(sketch, rule, &depth);
  }
  NestingGuard nesting;
  rule->screenRect = ShortRect{};
  rule->defined = 0;

  Run run;
  run.nested = nested;
  try {
    if (!LoadRun(sketch, rule, &run)) {
      MarkImagesEmpty(sketch, rule);
      return;
    }
    // The table exists whenever there are such points, so that switching
    // random mode on knows there is something to place.
    FindRandomPoints(&run);
    ResizeRandomTable(rule, RandomWords(sketch, run.randomPoints));
    // Emptying the list is what turns random placement off: the code below asks about the list,
    // not about randomMode.
    if (rule->randomTable == nullptr || !rule->randomMode) run.randomPoints.clear();
    // Three maps, two pre-images and depth 3 give three areas of (3 - 1) * 2 = 4 states. A single
    // map runs as a loop and needs none.
    if (run.layout.maps > 1) {
      run.saveAreas.assign(
          static_cast<size_t>(std::max(rule->depth, 0)),
          std::vector<ObjState>(static_cast<size_t>(run.layout.maps - 1) * run.preImages.size()));
    }
  } catch (const std::bad_alloc&) {
    // No room for the snapshots: the images stay as they were.
    return;
  }

  const bool random = !run.randomPoints.empty();
  SeedGuard seed(random ? static_cast<uint32_t>(rule->randomSeed) : InteriorColorSeed());
  // The parameter words must be saved before the first step, because PlaceRandomPoints overwrites
  // them in the points' own blocks.
  if (random) TransferRandomTable(sketch, rule, run.randomPoints, true);

  for (IteratedImage* image : run.outputs) {
    GObj* traced = ParentAt(sketch, image, 0);
    image->cursor = image->samples;
    // A null writer makes RecordStep skip the samples while it still gathers bounds. It is set
    // again just for images with a buffer, a traced object and a trace kind that can write.
    image->writer = nullptr;
    if (image->samples != nullptr && traced != nullptr && image->traceKind != nullptr &&
        image->traceKind->beginWriting != nullptr) {
      image->writer = image->traceKind->beginWriting(traced, kTraceForIteration,
                                                     &image->kindScratch, image->sampleCount);
    }
    image->pending = 1;
    // Emptied here because RecordStep adds to these rectangles and to anyStepDefined; old contents
    // would otherwise stay part of the new result.
    image->bounds = ShortRect{};
    image->extentRect = ShortRect{};
    image->anyStepDefined = 0;
  }

  std::vector<ObjState> snapshot;
  snapshot.reserve(run.preImages.size());
  for (GObj* pre : run.preImages) snapshot.push_back(Capture(pre));

  const auto recordRow = GetIterationTableHooks(*run.sketch).recordRow;
  // Row 0 shows the construction before any step, which is why the tables are sized to one row
  // more than the number of images.
  if (!nested && recordRow != nullptr) {
    for (GObj* table : run.tables) recordRow(*run.sketch, table, 0, 0);
  }
  if (rule->depth > 0) Step(run, 0);

  // With one map the traced point now stands at its last iterate. It must be read before the
  // pre-images are put back, and at depth 0 there is no iterate, so it counts as undefined.
  if (run.layout.maps == 1) {
    for (IteratedImage* image : run.outputs) {
      GObj* traced = ParentAt(sketch, image, 0);
      if (traced == nullptr || ClassOf(traced) != ObjectClass::Point) continue;
      image->finalDefined = rule->depth > 0 ? traced->defined : 0;
      image->finalX = AsPoint(traced)->x;
      image->finalY = AsPoint(traced)->y;
    }
  }
  for (size_t j = 0; j < run.preImages.size(); ++j) Apply(run.preImages[j], snapshot[j]);

  for (IteratedImage* image : run.outputs) {
    GObj* traced = ParentAt(sketch, image, 0);
    if (image->traceKind != nullptr && image->traceKind->finishWriting != nullptr &&
        traced != nullptr) {
      image->traceKind->finishWriting(traced, &image->kindScratch);
    }
    const GObjClass* cls = traced != nullptr ? GetClass(traced->classIndex) : nullptr;
    // Classes without an extent rectangle of their own get the screen bounds gathered over the
    // steps.
    if (cls == nullptr || !cls->usesExtentRect) image->extentRect = image->bounds;
  }
  if (random) {
    // The saved words go back first and the points are recomputed from them, so that the final
    // pass over the chain uses the original places.
    TransferRandomTable(sketch, rule, run.randomPoints, false);
    for (GObj* point : run.randomPoints) GObj::Recompute(sketch, point, nullptr, false);
  }
  // The sketch shows the construction as it stands.
  RecomputeChain(run);
}

// The file record and the memory block.
Status ConvertRecord(uint8_t* destination, const uint8_t* source, int32_t toMemory,
                     int32_t fromMemory, TransferContext*) {
  if (fromMemory && !toMemory) {
    // Copied into a local block because the source is a byte pointer with no promised alignment.
    IterationBlock b;
    std::memcpy(&b, source, sizeof b);
    // Clears the bytes that no field fills, among them the 16-bit depth at offset 0, so equal
    // rules give equal records.
    std::memset(destination, 0, kIterationRecordBytes);
    le::Put16(destination + 2, static_cast<uint16_t>(b.randomMode != 0 ? 1 : 0));
    le::Put16(destination + 4, static_cast<uint16_t>(b.finalOnly != 0 ? 1 : 0));
    le::Put16(destination + 6, b.preImageCount);
    le::Put16(destination + 8, b.mapCount);
    le::PutI32(destination + 12, b.randomSeed);
    le::PutI32(destination + 16, b.depth);
    return kStatusOk;
  }
  if (toMemory && !fromMemory) {
    IterationBlock b;
    // Some records hold the depth in the first 16 bits. It counts when the 32-bit depth at offset
    // 16 is 0: a first word of 5 with a zero there gives depth 5.
    const int32_t oldDepth = le::Get16(source);
    b.randomMode = le::Get16(source + 2) != 0 ? 1 : 0;
    b.finalOnly = le::Get16(source + 4) != 0 ? 1 : 0;
    b.preImageCount = le::Get16(source + 6);
    b.mapCount = le::Get16(source + 8);
    b.randomSeed = le::GetI32(source + 12);
    b.depth = le::GetI32(source + 16);
    if (b.depth == 0) b.depth = oldDepth;
    // A rule without maps or with a negative depth cannot be evaluated.
    if (b.mapCount == 0 || b.depth < 0) return kStatusMalformed;
    // Written after the checks have passed, so a malformed record leaves the destination
    // untouched.
    std::memcpy(destination, &b, sizeof b);
    return kStatusOk;
  }
  return kStatusMalformed;
}

// Measures on a static instance where the class data begins inside the object. preImageCount must
// therefore stay the first field of that block.
int32_t ClassDataOffset() {
  static const IterationRule probe{};
  return static_cast<int32_t>(reinterpret_cast<const uint8_t*>(&probe.preImageCount) -
                              reinterpret_cast<const uint8_t*>(&probe));
}

}  // namespace

// Sums maps^1 to maps^depth: three maps at depth 3 give 3 + 9 + 27 = 39. The result stops at
// INT32_MAX, and with two or more maps that also ends the loop early however large the depth. One
// map is handled apart, as its sum is just the depth.
int64_t IterationImageCount(int64_t maps, int64_t depth) {
  if (maps <= 0 || depth <= 0) return 0;
  if (maps == 1) return std::min<int64_t>(depth, INT32_MAX);
  int64_t total = 0;
  int64_t power = 1;
  for (int64_t k = 0; k < depth; ++k) {
    power *= maps;  // maps ≤ 65535 and power ≤ INT32_MAX: no overflow
    total += power;
    if (total >= INT32_MAX || power >= INT32_MAX) return INT32_MAX;
  }
  return total;
}

int32_t MaxIterationImages() {
  return g_maxImages;
}

void SetMaxIterationImages(int32_t limit) {
  g_maxImages = std::max(limit, 1);
}

// The hooks are filled by InstallIterationTableRows; callers here test a routine for null before
// using it.
const IterationTableHooks& GetIterationTableHooks(const Sketch& sketch) {
  return sketch.modules.Hooks<IterationTableHooks>().Get();
}

bool IsIterationRule(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::IterationRule;
}

bool IsIteratedImage(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::IteratedImage;
}

bool HasIterationTerminal(const Sketch& sketch, const GObj* obj) {
  if (!IsIteratedImage(obj)) return false;
  const GObj* traced = ParentAt(sketch, obj, 0);
  const GObj* rule = ParentAt(sketch, obj, 1);
  // Only a single map records the last iterate of a point.
  return traced != nullptr && ClassOf(traced) == ObjectClass::Point && IsIterationRule(rule) &&
         AsIterationRule(rule)->mapCount == 1;
}

GObj* IterationLayout::PreImage(const Sketch& sketch, const GObj* rule, int32_t j) const {
  if (j < 0 || j >= preImages) return nullptr;
  return ParentAt(sketch, rule, first + j);
}

// Parents are stored as pre-images first, then one group per map. With first = 1, two pre-images
// and two maps, parents 1-2 are pre-images, 3-4 belong to map 0 and 5-6 to map 1: Image(1, 0) is 1
// + 2 * 2 + 0 = 5.
GObj* IterationLayout::Image(const Sketch& sketch, const GObj* rule, int32_t map, int32_t j) const {
  if (map < 0 || map >= maps || j < 0 || j >= preImages) return nullptr;
  return ParentAt(sketch, rule, first + preImages * (map + 1) + j);
}

bool ReadIterationLayout(const Sketch& sketch, const GObj* rule, IterationLayout* out) {
  *out = IterationLayout{};
  if (!IsIterationRule(rule)) return false;
  const IterationRule* r = AsIterationRule(rule);
  // A rule that iterates to a depth has the value giving that depth as parent 0, which shifts
  // everything else by one.
  out->first = RowOf(*rule) == ConstraintRow::IterateToDepth ? 1 : 0;
  out->preImages = r->preImageCount;
  out->maps = r->mapCount;
  out->count = ParentCount(sketch, rule);
  // In 64 bits: counts read from a file may be anything.
  const int64_t needed = int64_t{out->first} + int64_t{out->preImages} * (int64_t{out->maps} + 1);
  // The same count may equal needed, which means an empty chain. Passing this test also shows that
  // needed fits into 32 bits for chainStart.
  if (out->preImages == 0 || out->maps == 0 || needed > out->count) return false;
  out->chainStart = static_cast<int32_t>(needed);
  return true;
}

void CollectIterationDependents(const Sketch& sketch, GObj* rule,
                                std::vector<IteratedImage*>* images, std::vector<GObj*>* tables) {
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(rule->dependents, &count);
  for (uint32_t i = 0; items != nullptr && i < count; ++i) {
    GObj* dep = sketch.At(static_cast<ObjRef>(items[i]));
    if (dep == nullptr) continue;
    // The parent's position matters: an image names its rule as parent 1, a table trace as parent
    // 0. Dependents that use the rule in another way are left out.
    if (ClassOf(dep) == ObjectClass::IteratedImage && ParentAt(sketch, dep, 1) == rule) {
      if (images != nullptr) images->push_back(AsIteratedImage(dep));
    } else if (RowOf(*dep) == ConstraintRow::TableTrace && ParentAt(sketch, dep, 0) == rule) {
      if (tables != nullptr) tables->push_back(dep);
    }
  }
}

// Finds the largest workable depth not above the request, first by image count, then by whether
// the buffers can be resized. On success the rule and *depthInOut receive it; on failure both keep
// their old depth.
bool Iteration::SetDepthWithinLimit(const Sketch& sketch, GObj* obj, int32_t* depthInOut) {
  if (!IsIterationRule(obj) || depthInOut == nullptr) return false;
  IterationRule* rule = AsIterationRule(obj);
  const int64_t maps = std::max<int32_t>(rule->mapCount, 1);
  const int64_t limit = MaxIterationImages();
  int32_t depth = std::max(*depthInOut, 0);
  int32_t failures = 0;
  for (;;) {
    int64_t total = IterationImageCount(maps, depth);
    // With a limit of 100 and three maps, depth 5 gives 363 images, depth 4 gives 120 and depth 3
    // gives 39, so 3 is kept. Depth 1 stays even if the maps alone exceed the limit.
    while (total > limit && depth > 1) {
      --depth;
      total = IterationImageCount(maps, depth);
    }
    bool ok = true;
    if (rule->givenIndex == -1) {
      std::vector<IteratedImage*> images;
      std::vector<GObj*> tables;
      CollectIterationDependents(sketch, rule, &images, &tables);
      for (IteratedImage* image : images) {
        if (ok && !IteratedImageResize(image, static_cast<int32_t>(total))) ok = false;
      }
      const auto resize = GetIterationTableHooks(sketch).resize;
      if (ok && IterationDepth() < 2 && resize != nullptr) {
        for (GObj* table : tables) {
          if (ok && !resize(table, static_cast<int32_t>(total) + 1)) ok = false;
        }
      }
    }
    if (ok) {
      rule->depth = depth;
      rule->totalImages = static_cast<int32_t>(total);
      *depthInOut = depth;
      return true;
    }
    if (depth == 0) return false;
    ++failures;
    // Steps down by one twice, then jumps to 2 to avoid many costly attempts. If all fail, a
    // request of 10 tries 10, 9, 8, 2, 1 and 0.
    depth = failures > 2 && depth > 2 ? 2 : depth - 1;
  }
}

// Drops the fraction, so 3.9 gives 3. Undefined, negative or non-finite values give 0. The cap is
// applied as a double, before the cast, because converting a double beyond the int32_t range is
// undefined.
int32_t Iteration::DepthFromValue(const GObj* value, int32_t maps) {
  if (value == nullptr || !value->defined || !IsValueObject(value) ||
      !AsValueObject(value)->valueDefined) {
    return 0;
  }
  const double v = AsValueObject(value)->value;
  if (!std::isfinite(v) || v < 0.0) return 0;
  const double cap =
      maps >= 2 ? std::min<double>(kMaxMultiMapDepth, MaxIterationImages()) : MaxIterationImages();
  return static_cast<int32_t>(std::min(std::trunc(v), cap));
}

void IterationRuleEvaluate(Sketch& sketch, GObj* obj, GObj**) {
  if (!IsIterationRule(obj)) return;
  Evaluate(sketch, AsIterationRule(obj));
}

void IterationRuleEvaluateToDepth(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!IsIterationRule(obj)) return;
  IterationRule* rule = AsIterationRule(obj);
  const int32_t depth = Iteration::DepthFromValue(
      parents != nullptr ? parents[0] : ParentAt(sketch, obj, 0), rule->mapCount);
  // A nested Evaluate does not fit the depth itself, so a changed value must be applied here for
  // the buffers to match.
  if (depth != rule->depth) {
    int32_t d = depth;
    Iteration::SetDepthWithinLimit(sketch, obj, &d);
  }
  Evaluate(sketch, rule);
}

int32_t IterationRuleInit(Sketch&, GObj* obj, void* initData) {
  if (obj == nullptr) return 1;
  if (!IsIterationRule(obj)) return 0;
  IterationRule* rule = AsIterationRule(obj);
  if (initData != nullptr) {
    IterationBlock b;
    std::memcpy(&b, initData, sizeof b);
    rule->preImageCount = b.preImageCount;
    // At least one map is enforced, because a layout with none cannot be read.
    rule->mapCount = std::max<uint16_t>(b.mapCount, 1);
    rule->depth = std::max(b.depth, 0);
    rule->finalOnly = b.finalOnly;
    rule->randomMode = b.randomMode;
    rule->randomSeed = b.randomSeed;
  } else if (rule->mapCount == 0) {
    rule->mapCount = 1;
  }
  // Lowers the depth by count alone and touches no buffers; Evaluate sizes those through
  // SetDepthWithinLimit.
  const int64_t limit = MaxIterationImages();
  if (rule->mapCount == 1) {
    rule->depth = static_cast<int32_t>(std::min<int64_t>(rule->depth, limit));
  } else {
    rule->depth = std::min(rule->depth, kMaxMultiMapDepth);
    while (rule->depth > 1 && IterationImageCount(rule->mapCount, rule->depth) > limit) {
      --rule->depth;
    }
  }
  rule->totalImages = static_cast<int32_t>(IterationImageCount(rule->mapCount, rule->depth));
  // An earlier pointer is dropped, not freed, so Init must run on an object that does not own a
  // table yet.
  rule->randomTable = nullptr;
  rule->randomTableSize = 0;
  return 1;
}

void IterationRuleDestroy(Sketch&, GObj* obj) {
  if (!IsIterationRule(obj)) return;
  IterationRule* rule = AsIterationRule(obj);
  // Clearing pointer and size after the delete makes a repeated call do nothing.
  delete[] rule->randomTable;
  rule->randomTable = nullptr;
  rule->randomTableSize = 0;
}

Status IterationRuleTransferClassData(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  // A creation record is the memory block: Init copies it.
  const bool creation = context->destination.kind == kEndpointCreation;
  if (creation) context->destination.kind = kEndpointMemory;
  const Status status = TransferClassBlock(context, &ConvertRecord, kIterationRecordBytes,
                                           kIterationBlockBytes, ClassDataOffset());
  // The caller's endpoint kind is put back whatever the status, since it was changed just for this
  // one transfer.
  if (creation) context->destination.kind = kEndpointCreation;
  return status;
}

}  // namespace vel
