/*
 * Builds several measurements or constructions from the selection in one action: equations,
 * coordinates, values of points on paths, crossings of two paths, and a function that follows a
 * picture's top edge. Each command turns the selected objects it accepts into RowBatch entries,
 * and CreateRowBatch has them created through RowBatchStep, one entry per index. Commands that
 * need a coordinate system note undoPushCount before they ask for it. JoinStepsSince uses that
 * count to fold the system's undo step and the batch's step into one.
 */
#include "commands/construct/measure_batch_commands.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "commands/command_table.h"
#include "commands/selection_census.h"
#include "constructions/coord_system.h"
#include "constructions/picture.h"
#include "constructions/picture_pixels.h"
#include "constructions/picture_store.h"
#include "engine/base/little_endian.h"
#include "engine/geometry/general_intersection.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"
#include "values/calculation.h"
#include "values/expression_token.h"
#include "values/measurement.h"
#include "values/sampled_function.h"

namespace vel {
namespace {

// Tested as a bit of the command's argument; the other bits are ignored.
constexpr int32_t kArgumentPolar = 1;
// The picture is a solid block: its height is that of its top edge alone.
constexpr int32_t kMessageSolidPicture = 440;
// A picture's function starts smoothed at level 3 (word 0); the other two
// words are kept zero.
constexpr uint32_t kDrawingFunctionParams[] = {3, 0, 0};
// The crossings of a pair are numbered up to the cache's capacity.
constexpr int32_t kMaxCrossings = kMaxIntersectionSamples;

// The selection, oldest first.
std::vector<GObj*> SelectionOldestFirst(const Sketch& sketch) {
  std::vector<GObj*> list = SelectedObjects(sketch);
  // SelectedObjects starts with the most recent object, so reversing it makes results follow the
  // order of selection.
  std::reverse(list.begin(), list.end());
  return list;
}

bool IsGenus(const GObj* obj, Genus genus) {
  // Null belongs to no genus, so callers can pass a parent without checking it first.
  return obj != nullptr && GenusIsA(obj->genus, genus) != 0;
}

// One object per entry: its row, parents and parameter words.
struct RowBatch {
  struct Entry {
    int32_t row = 0;
    std::vector<GObj*> parents;
    std::vector<uint32_t> params;
    // A function whose values are sampled rather than computed from an
    // expression.
    bool sampledFunction = false;
  };
  // Set by CreateRowBatch, because the step callback receives nothing but the batch.
  Sketch* sketch = nullptr;
  std::vector<Entry> entries;
  // Asks for automatic labels on the points that the batch newly creates.
  bool labelPoints = false;
};

// Packs the objects' references, not their addresses, into a heap block. It returns 0 when an
// append fails, after freeing the partial block, and also for an empty list, so an entry needs at
// least one parent.
HeapHandle PointerBlock(SketchHeap& heap, const std::vector<GObj*>& objects) {
  HeapHandle block = 0;
  for (const GObj* obj : objects) {
    if (heap.AppendPointer(&block, static_cast<uint32_t>(obj->self)) != 1) {
      heap.Free(&block);
      return 0;
    }
  }
  return block;
}

HeapHandle WordBlock(SketchHeap& heap, const std::vector<uint32_t>& words) {
  // 0 stands for no words as well as for a failed allocation; the caller tells them apart by
  // looking at the entry.
  if (words.empty()) return 0;
  const auto count = static_cast<uint32_t>(words.size());
  HeapHandle block = 0;
  if (heap.AllocCounted(count, &block, count) != 1) return 0;
  uint32_t stored = 0;
  std::copy(words.begin(), words.end(), heap.GetBlockData(block, &stored));
  return block;
}

// Creates the object of entry i and reports through flags whether it is new. Failures before the
// creation call free the blocks made so far; from that call on this function no longer touches
// them.
GObj* RowBatchStep(int32_t i, void* data, uint32_t* flags) {
  auto* batch = static_cast<RowBatch*>(data);
  Sketch& sketch = *batch->sketch;
  const RowBatch::Entry& entry = batch->entries[static_cast<size_t>(i)];
  HeapHandle parents = PointerBlock(sketch.heap, entry.parents);
  if (parents == 0) return nullptr;
  HeapHandle params = WordBlock(sketch.heap, entry.params);
  if (!entry.params.empty() && params == 0) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  CalculationRequest function;
  if (entry.sampledFunction) {
    if (!ValueDisplaySettings::Init(&sketch, kMeasureParameter, &function)) {
      sketch.heap.Free(&parents);
      sketch.heap.Free(&params);
      return nullptr;
    }
    // Assigned after Init, so that the kind set there cannot replace it.
    function.kind = kExprYOfX;
  }
  // Sorts the result below: without kCreateReused the object is new, and with it kCreateReshown
  // separates an object brought back into view from one that was already there.
  uint16_t status = 0;
  GObj* obj = CreateObjectWithDefaults(sketch, entry.row, parents, kShown,
                                       entry.sampledFunction ? &function : nullptr, params, true,
                                       false, &status);
  if (obj == nullptr) return nullptr;
  *flags = (status & kCreateReused) == 0    ? kCreatedForList
           : (status & kCreateReshown) != 0 ? kShownForList
                                            : kExistingObject;
  // Objects that already existed keep their labels as they are. A new one is recomputed first, so
  // that its label is shown for a computed point.
  if (batch->labelPoints && *flags == kCreatedForList) {
    GObj::Recompute(sketch, obj, nullptr, false);
    LabelSvc().AutoShowPointLabel(&sketch, obj);
  }
  return obj;
}

// Folds the steps pushed since the sketch had pushed `pushCount` into the
// newest one, so that one undo takes the action back whole. The objects
// every step made form one list, the newest step's (the dependents) first,
// so that undo takes a system out together with what hangs on it.
void JoinStepsSince(Sketch& sketch, uint32_t pushCount) {
  // If the count was 12 before the command and is 14 now, two steps are folded. If the system
  // already existed, only the batch was pushed and there is nothing to join.
  const uint32_t pushed = sketch.undoPushCount - pushCount;
  UndoRecord* newest = sketch.undoCurrent;
  // Folding rewrites the tip of the undo chain, so it requires the current step to be the last one
  // pushed, with nothing waiting to be redone.
  if (pushed < 2 || newest == nullptr || newest != sketch.undoLastPushed ||
      sketch.undoRedo != nullptr) {
    return;
  }
  std::vector<UndoRecord*> steps;  // newest first
  for (UndoRecord* at = newest; at != nullptr && steps.size() < pushed; at = at->prev) {
    steps.push_back(at);
  }
  // The chain holds fewer steps than were counted, so they stay separate.
  if (steps.size() != pushed) return;
  std::vector<uint8_t> made;
  std::vector<uint8_t> rest;
  for (UndoRecord* step : steps) {
    uint8_t* at = FirstUndoSubRecord(step);
    uint8_t* end = step->bytes + step->capacity;
    UndoSubRecord sub;
    // Created payloads are gathered without their headers, to go under one new header. Other
    // sub-records are copied whole, beginning with the 4 header bytes in front of the payload.
    while (NextUndoSubRecord(&at, end, &sub)) {
      if (sub.kind == UndoKind::Created) {
        made.insert(made.end(), sub.payload, sub.payload + sub.length);
      } else {
        rest.insert(rest.end(), sub.payload - 4, sub.payload + sub.length);
      }
    }
  }
  // The bytes before the first sub-record, taken over unchanged from the newest step.
  const auto head = static_cast<size_t>(FirstUndoSubRecord(newest) - newest->bytes);
  // The length shares a header word with the kind, so a longer list could not be expressed.
  if (made.size() > 0xffffff) return;
  // With a head of 32 bytes, created payloads of 8 and 12 and 40 bytes of other records, this is
  // 32 + (4 + 20) + 40 + 4 = 100. The last 4 bytes lie beyond the records, where Close is pointed.
  const size_t capacity = head + (made.empty() ? 0 : 4 + made.size()) + rest.size() + 4;
  auto* bytes = static_cast<uint8_t*>(AllocWithReserve(capacity, kAllocZero));
  // Nothing has been changed up to here, so a failed allocation leaves the steps intact and
  // separate.
  if (bytes == nullptr) return;
  std::memcpy(bytes, newest->bytes, head);
  uint8_t* write = bytes + head;
  if (!made.empty()) {
    le::Put32(write, UndoHeaderWord(UndoKind::Created, static_cast<uint32_t>(made.size())));
    std::memcpy(write + 4, made.data(), made.size());
    write += 4 + made.size();
  }
  if (!rest.empty()) std::memcpy(write, rest.data(), rest.size());
  write += rest.size();
  // Freed only now, because the head was copied from this buffer.
  FreeMemory(newest->bytes);
  newest->bytes = bytes;
  newest->capacity = static_cast<uint32_t>(capacity);
  UndoRecord::Close(newest, write);
  // The older steps gave their contents away: only their shells go.
  UndoRecord* older = steps.back()->prev;
  // Links the newest step past the folded ones before they are freed.
  newest->prev = older;
  if (older != nullptr) older->next = newest;
  // Starts at 1 because steps[0] is the newest step, which stays.
  for (size_t i = 1; i < steps.size(); ++i) {
    // A save made between the folded steps can no longer be reached by undo, and the mark must not
    // keep pointing at a freed record.
    if (sketch.undoSavedMark == steps[i]) sketch.undoSavedMark = UnreachableSavedMark();
    UndoRecord::Free(steps[i]);
  }
}

// Makes the batch as one undo step with the new objects selected; the
// coordinate system it hangs on, made for it, joins that step. Measured
// objects show their parents' labels when the sketch labels them.
GObj* CreateRowBatch(Sketch& sketch, RowBatch* batch, Genus genus, uint32_t pushCount,
                     bool showParentLabels) {
  // A selection with nothing suitable ends here, without an undo step.
  if (batch->entries.empty()) return nullptr;
  batch->sketch = &sketch;
  const auto count = static_cast<int32_t>(batch->entries.size());
  GObj* last = CreateObjectBatch(sketch, true, false, count, &RowBatchStep, &CreationRollback,
                                 batch, UndoTextCode(genus, count > 1));
  if (last == nullptr) return nullptr;
  // Must follow the batch, whose own step has to be on the chain before it can be folded.
  JoinStepsSince(sketch, pushCount);
  if (showParentLabels && sketch.defaults.autoLabelMeasured != 0) {
    // Relies on the batch having left its objects selected.
    for (GObj* obj : SelectedObjects(sketch)) LabelSvc().ShowParentLabels(&sketch, obj);
  }
  return last;
}

GObj* DefaultSystem(Sketch& sketch) {
  // Square grid, neither axis in multiples of pi. Making a system can push an undo step, so
  // callers read undoPushCount before calling this.
  return FindDefaultCoordSystem(sketch, kGridSquare, 0, 0, true, nullptr, false, nullptr, nullptr);
}

Genus GenusOfRow(int32_t row) {
  const ConstraintDesc* desc = GetConstraint(row);
  // An unknown row falls back to the general genus; the result only chooses the undo text.
  return desc != nullptr ? static_cast<Genus>(desc->genus) : Genus::Object;
}

// The path a point lies on: the first of its parents that is one.
GObj* PathOf(const Sketch& sketch, GObj* point) {
  const int32_t parents = ParentCount(sketch, point);
  for (int32_t i = 0; i < parents; ++i) {
    GObj* parent = ParentAt(sketch, point, i);
    if (IsGenus(parent, Genus::Path)) return parent;
  }
  return nullptr;
}

// A non-empty image whose every pixel is opaque.
bool IsSolidPicture(const GObj* picture) {
  const PictureEntry* image = PictureStore::Get(AsPicture(picture)->imageId);
  // A picture without a loaded image is not called solid, so no question is asked about it.
  if (image == nullptr || image->handle == nullptr) return false;
  int32_t opaque = 0;
  int32_t transparent = 0;
  AnalyzePictureAlpha(image->handle, &opaque, &transparent);
  // Both counts matter: an image with no pixels has no transparent ones either.
  return opaque != 0 && transparent == 0;
}

// The top edge of a picture's ink, for the functions pictures define.
bool ReadPictureInk(const GObj* picture, int32_t capacity, InkProfile* out) {
  // The reader for pictures only; the caller supplies both output arrays, with room for capacity
  // entries.
  if (ClassOf(picture) != ObjectClass::Picture || out == nullptr || out->y == nullptr ||
      out->defined == nullptr || capacity <= 0) {
    return false;
  }
  // The sampler writes its flags as bytes, which are copied afterwards into the caller's own
  // element type.
  std::vector<uint8_t> defined(static_cast<size_t>(capacity), 0);
  int32_t count = 0;
  double start = 0.0;
  double step = 0.0;
  if (!SampleInkProfile(capacity, AsPicture(picture), out->y, defined.data(), &count, &start,
                        &step)) {
    return false;
  }
  out->count = count;
  out->firstX = start;
  out->step = step;
  // Only the sampled entries are copied, so flags past count keep their earlier contents.
  for (int32_t i = 0; i < count; ++i) out->defined[i] = defined[static_cast<size_t>(i)];
  return true;
}

}  // namespace

void EquationCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  const std::vector<GObj*> selection = SelectionOldestFirst(*sketch);
  // Read before the system is requested, so that a step pushed for making it is counted.
  const uint32_t pushCount = sketch->undoPushCount;
  RowBatch batch;
  GObj* system = nullptr;
  for (GObj* obj : selection) {
    int32_t row = 0;
    if (IsGenus(obj, Genus::Line)) {
      row = ToIndex(ConstraintRow::LinearEquation);
    } else if (IsGenus(obj, Genus::Circle)) {
      row = ToIndex(ConstraintRow::CircleEquation);
    } else {
      continue;
    }
    // Requested at the first line or circle, so a selection without either makes no system; later
    // entries share the same one.
    if (system == nullptr && (system = DefaultSystem(*sketch)) == nullptr) return;
    batch.entries.push_back({row, {obj, system}, {}});
  }
  CreateRowBatch(*sketch, &batch, Genus::Equation, pushCount, true);
}

void CoordinateValuesCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  const bool polar = (argument & kArgumentPolar) != 0;
  // The second measurement is taken from the row right after this one, so each pair must stay
  // adjacent in the constraint table.
  const int32_t first =
      ToIndex(polar ? ConstraintRow::MeasurePolarDistance : ConstraintRow::MeasureAbscissa);
  const std::vector<GObj*> selection = SelectionOldestFirst(*sketch);
  const uint32_t pushCount = sketch->undoPushCount;
  RowBatch batch;
  GObj* system = nullptr;
  for (GObj* obj : selection) {
    if (!IsGenus(obj, Genus::Point)) continue;
    if (system == nullptr && (system = DefaultSystem(*sketch)) == nullptr) return;
    // Both values of a point stay together: two points give four entries, the first point's pair
    // before the second's.
    batch.entries.push_back({first, {obj, system}, {}});
    batch.entries.push_back({first + 1, {obj, system}, {}});
  }
  CreateRowBatch(*sketch, &batch, GenusOfRow(first), pushCount, true);
}

void ValueOfPointCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  const int32_t row = ToIndex(ConstraintRow::MeasurePointValue);
  RowBatch batch;
  for (GObj* obj : SelectionOldestFirst(*sketch)) {
    if (!IsGenus(obj, Genus::PointOnPath)) continue;
    // A point for which no path turns up among its parents is left out.
    if (GObj* path = PathOf(*sketch, obj)) batch.entries.push_back({row, {obj, path}, {}});
  }
  // No system is involved, so the count is read just before the batch.
  CreateRowBatch(*sketch, &batch, GenusOfRow(row), sketch->undoPushCount, true);
}

void PathIntersectionCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  std::vector<GObj*> paths;
  for (GObj* obj : SelectionOldestFirst(*sketch)) {
    if (IsGenus(obj, Genus::Path)) paths.push_back(obj);
  }
  // Exactly two paths are required; with any other number the command does nothing.
  if (paths.size() != 2) return;
  GObj* first = paths[0];
  GObj* second = paths[1];
  // May exchange the two paths. Counting and creation both use the resulting order, so that
  // crossing numbers refer to the same pair.
  if (!OrderGeneralIntersectionPair(*sketch, &first, &second)) return;
  const int32_t crossings =
      std::min(CountGeneralIntersections(*sketch, first, second), kMaxCrossings);
  RowBatch batch;
  batch.labelPoints = true;
  // Three crossings give the parameters 0, 1 and 2 on the same two parents; none leaves the batch
  // empty.
  for (int32_t k = 0; k < crossings; ++k) {
    batch.entries.push_back(
        {ToIndex(ConstraintRow::IntersectGeneral), {first, second}, {static_cast<uint32_t>(k)}});
  }
  CreateRowBatch(*sketch, &batch, Genus::Point, sketch->undoPushCount, false);
}

void DefineDrawingFunctionCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  // Drawings and other pictures alike: the function follows the top edge
  // of what is opaque.
  GObj* picture = nullptr;
  // Takes the picture selected first and ignores any others.
  for (GObj* obj : SelectionOldestFirst(*sketch)) {
    if (ClassOf(obj) == ObjectClass::Picture && IsGenus(obj, Genus::Picture)) {
      picture = obj;
      break;
    }
  }
  if (picture == nullptr) return;
  // Asked before a system is requested, so declining leaves the sketch unchanged.
  if (IsSolidPicture(picture) && !EngineMessageBox(false, kMessageSolidPicture, 0)) return;
  const uint32_t pushCount = sketch->undoPushCount;
  GObj* system = DefaultSystem(*sketch);
  if (system == nullptr) return;
  RowBatch batch;
  // The picture is the first parent and the system the second; the final true makes the step
  // supply a function request.
  batch.entries.push_back({ToIndex(ConstraintRow::HeightFunction),
                           {picture, system},
                           {std::begin(kDrawingFunctionParams), std::end(kDrawingFunctionParams)},
                           true});
  CreateRowBatch(*sketch, &batch, GenusOfRow(ToIndex(ConstraintRow::HeightFunction)), pushCount,
                 false);
}

void InstallMeasureBatchCommands(Modules& modules) {
  // The functions Define Drawing Function makes read their picture's ink.
  if (!modules.Hooks<InkProfileReaderHook>().Installed()) {
    // A reader that is already installed is kept, so a repeated call does not replace it.
    modules.Hooks<InkProfileReaderHook>().Install({&ReadPictureInk});
  }
  InstallCommandAction(modules, CommandAction::MeasureEquation, &EquationCommand);
  InstallCommandAction(modules, CommandAction::CoordinateValues, &CoordinateValuesCommand);
  InstallCommandAction(modules, CommandAction::ValueOfPoint, &ValueOfPointCommand);
  InstallCommandAction(modules, CommandAction::PathIntersection, &PathIntersectionCommand);
  InstallCommandAction(modules, CommandAction::DefineDrawingFunction,
                       &DefineDrawingFunctionCommand);
}

}  // namespace vel
