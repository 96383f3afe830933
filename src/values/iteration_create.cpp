// Making and removing iterations, their options and the keyboard and menu
// adjustments of the selected ones, and the installation of the classes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/shared_slots.h"
#include "engine/objects/walkers.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/sketch.h"
#include "values/iteration.h"
#include "values/iteration_internal.h"
#include "values/table.h"

namespace vel {
namespace {

// Builds a rule from pre-images and their images, gives the dependents of the pre-images iterated
// images or a table, and later changes or removes the whole set. Creation stamps the dependents,
// packs them into the rule's parents block, makes the rule, then its images and table, and only
// then settles the depth. Later edits store a field in the rule and go through RefreshImages,
// which recomputes, redraws or, during a batch, notes the rule in g_deferred. Stamps drawn from
// the sketch's pass counter mark objects during walks. Parent positions fixed at creation are what
// the selection code later reads back.
constexpr int32_t kShapeKindValue = 10;
constexpr int32_t kShapeKindText = 8;

// Refreshes put off while a batch runs.
struct Deferred {
  bool active = false;
  // Rules are noted by reference and looked up again when the batch ends, so no object pointer is
  // held across the batch.
  std::vector<ObjRef> full;
  std::vector<ObjRef> redraw;
};
// One record serves every sketch, and its references are resolved in the sketch passed with the
// end of the batch, so a batch must begin and end on the same sketch.
Deferred g_deferred;

// A fresh number makes all older marks in the generation fields stale at once, so no walk has to
// clear them first. Taking another stamp in mid-walk does not disturb marks compared against the
// earlier one.
uint32_t NextStamp(Sketch& sketch) {
  return ++sketch.passCounter;
}

// Parent i of an object of the sketch (null past the end).
GObj* ChainParentAt(const Sketch& sketch, const GObj* obj, int32_t i) {
  uint32_t n = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &n);
  // The sign of i is tested before the cast, since a negative index would otherwise turn into a
  // huge unsigned one.
  return items != nullptr && i >= 0 && static_cast<uint32_t>(i) < n
             ? sketch.At(static_cast<ObjRef>(items[i]))
             : nullptr;
}

// Looks at direct parents only; CreateIteration reaches indirect dependents by stamping each
// object it finds as it moves along the sketch.
bool AnyParentStamped(const Sketch& sketch, const GObj* obj, uint32_t stamp) {
  uint32_t n = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &n);
  for (uint32_t i = 0; items != nullptr && i < n; ++i) {
    const GObj* parent = sketch.At(static_cast<ObjRef>(items[i]));
    if (parent != nullptr && parent->generation == stamp) return true;
  }
  return false;
}

// Visitor for WalkAncestors. It answers 0 for an object that already carries the stamp and 1 for
// one it has just marked, so walks sharing a stamp can tell what an earlier one covered.
int32_t StampAncestor(GObj* obj, void* data) {
  const uint32_t stamp = *static_cast<const uint32_t*>(data);
  if (obj->generation == stamp) return 0;
  obj->generation = stamp;
  return 1;
}

// What is stored is the object's reference (self), not its address, which is why ChainParentAt
// resolves entries through the sketch. A block starts as handle 0, and after a failure the caller
// still has to free it.
bool Append(Sketch& sketch, HeapHandle* block, const GObj* obj) {
  return sketch.heap.AppendPointer(block, static_cast<uint32_t>(obj->self)) != 0;
}

// Objects accepted here can only be shown in a table. Pegged text is excluded and so gets an
// iterated image like a shape.
bool IsValueOrText(const GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr) return false;
  return cls->shapeKind == kShapeKindValue ||
         (cls->shapeKind == kShapeKindText && RowOf(*obj) != ConstraintRow::PeggedText);
}

// Joins two draws into one word: 3 and 5 give 3 * 65536 + 5 = 196613.
uint32_t NewSeed() {
  const auto high = static_cast<uint32_t>(NextRandom15());
  const auto low = static_cast<uint32_t>(NextRandom15());
  return (high << 16) | low;
}

// Keeps in the rule's chain only what feeds a pre-image, an image or an
// iterated image.
bool ReduceChain(Sketch& sketch, GObj* rule, const std::vector<IteratedImage*>& images) {
  // Marks the ancestors of every pre-image, image and traced object under one stamp, then rebuilds
  // the parents block without the unmarked chain entries. It needs the iterated images to exist
  // already, because their first parents say what must stay.
  IterationLayout layout;
  if (!ReadIterationLayout(sketch, rule, &layout)) return false;
  const uint32_t stamp = NextStamp(sketch);
  uint32_t walkStamp = stamp;
  // The walk starts after any depth value and ends where the chain begins: with a depth value, 2
  // pre-images and 2 maps it covers entries 1 to 6, and the chain starts at 7.
  for (int32_t k = layout.first; k < layout.chainStart; ++k) {
    GObj* obj = ChainParentAt(sketch, rule, k);
    if (obj != nullptr) WalkAncestors(sketch, obj, &StampAncestor, &walkStamp, true);
  }
  for (IteratedImage* image : images) {
    GObj* traced = ChainParentAt(sketch, image, 0);
    if (traced != nullptr) WalkAncestors(sketch, traced, &StampAncestor, &walkStamp, true);
  }
  HeapHandle block = 0;
  for (int32_t k = 0; k < layout.count; ++k) {
    GObj* obj = ChainParentAt(sketch, rule, k);
    if (obj == nullptr) continue;
    // Only chain entries may be dropped. Those before chainStart are found by position from the
    // rule's counts, so losing one would shift all that follow.
    if (k >= layout.chainStart && obj->generation != stamp) continue;
    if (!Append(sketch, &block, obj)) {
      sketch.heap.Free(&block);
      return false;
    }
  }
  // Detaching comes first, while rule->parents still names the old parents. The field is then
  // cleared before the old block is freed, so the rule never holds a freed handle.
  GObj::DetachFromParents(sketch, rule);
  HeapHandle old = rule->parents;
  rule->parents = 0;
  sketch.heap.Free(&old);
  return GObj::SetParents(sketch, rule, block) != 0;
}

void DestroyMade(Sketch& sketch, std::vector<GObj*>& made) {
  // Goes backwards because the rule was made first and the images and table depend on it. Each is
  // invalidated before it is destroyed, while its area is still known.
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    InvalidateObject(sketch, *it);
    GObj::Destroy(sketch, *it, true, true);
  }
  made.clear();
}

// Several changes to one rule within a batch leave a single entry, so it is refreshed once.
void NoteDeferred(std::vector<ObjRef>& list, GObj* rule) {
  if (std::find(list.begin(), list.end(), rule->self) == list.end()) list.push_back(rule->self);
}

// Rules reached from the selection, each once.
std::vector<GObj*> RulesOfSelection(const Sketch* sketch) {
  std::vector<GObj*> rules;
  if (sketch == nullptr) return rules;
  for (GObj* at = sketch->At(sketch->selectionHead); at != nullptr;
       at = sketch->At(at->nextSelected)) {
    GObj* rule = nullptr;
    if (IsIteratedImage(at)) {
      // An image's parents are the traced object and then the rule, while a table has the rule
      // first; CreateIteration appends them in that order.
      rule = ChainParentAt(*sketch, at, 1);
    } else if (RowOf(*at) == ConstraintRow::TableTrace) {
      rule = ChainParentAt(*sketch, at, 0);
    }
    if (IsIterationRule(rule) && std::find(rules.begin(), rules.end(), rule) == rules.end()) {
      rules.push_back(rule);
    }
    if (rules.size() > 4096) break;
  }
  return rules;
}

// A rule has no look of its own: it draws nothing, is never hit and reports no style attributes.
// Users reach it through its images and tables.
void RuleDraw(DrawContext*, GObj*) {}
int32_t RuleHitTest(Sketch&, ScreenPoint, GObj*) {
  return 0;
}
uint32_t RuleStyleAttributes(const Sketch&, GObj*) {
  return 0;
}

}  // namespace

IterationResult CreateIteration(Sketch& sketch, const IterationRequest& request) {
  IterationResult result;
  const int32_t p = request.preImages;
  const int32_t m = request.maps;
  // Bounds the fixed part of the parents block, depth value included: 3 pre-images and 4 maps need
  // 3 * 5 + 1 = 16 entries. It also ensures that both counts fit the 16-bit fields of the block
  // below.
  if (p <= 0 || m <= 0 || request.objects == nullptr || int64_t{p} * (m + 1) + 1 > UINT16_MAX) {
    return result;
  }
  GObj* const* objects = request.objects;

  // The chain: what depends on the pre-images, in sketch order.
  const uint32_t stamp = NextStamp(sketch);
  // The stamped pre-images seed the search for dependents. A null one ends the call before
  // anything has been made.
  for (int32_t j = 0; j < p; ++j) {
    if (objects[j] == nullptr) return result;
    objects[j]->generation = stamp;
  }
  std::vector<GObj*> chain;
  // A single forward pass finds indirect dependents too, as long as parents stand before their
  // dependents in the list. Pre-images already carry the stamp, so one that depends on another
  // stays out of the chain.
  for (GObj* at = sketch.At(sketch.firstObject); at != nullptr; at = sketch.At(at->next)) {
    if (at->generation == stamp || !AnyParentStamped(sketch, at, stamp)) continue;
    // Stamped before the row test, so objects built on one that cannot be iterated are still
    // found.
    at->generation = stamp;
    const ConstraintDesc* desc = GetConstraint(at->row);
    if (desc != nullptr && (desc->rowFlags & kRowNotIterated) != 0) continue;
    chain.push_back(at);
  }

  HeapHandle parents = 0;
  bool ok = true;
  if (request.depthValue != nullptr) ok = Append(sketch, &parents, request.depthValue);
  for (int32_t j = 0; ok && j < p; ++j) ok = Append(sketch, &parents, objects[j]);
  for (int32_t i = 0; ok && i < m; ++i) {
    for (int32_t j = 0; ok && j < p; ++j) {
      // Group 0 of objects holds the pre-images, hence i + 1: with p = 2, map 1 and slot 1 read
      // objects[5]. An empty slot takes the pre-image itself, which keeps every group p entries
      // long.
      GObj* image = objects[p * (i + 1) + j];
      ok = Append(sketch, &parents, image != nullptr ? image : objects[j]);
    }
  }
  for (size_t k = 0; ok && k < chain.size(); ++k) ok = Append(sketch, &parents, chain[k]);
  if (!ok) {
    sketch.heap.Free(&parents);
    return result;
  }

  IterationBlock block;
  block.preImageCount = static_cast<uint16_t>(p);
  block.mapCount = static_cast<uint16_t>(m);
  // A fixed depth is only kept from being negative here; the upper limit is applied by
  // SetDepthWithinLimit once the images exist.
  block.depth = request.depthValue != nullptr ? Iteration::DepthFromValue(request.depthValue, m)
                                              : std::max(request.depth, 0);
  block.finalOnly = request.finalOnly ? 1 : 0;
  block.randomMode = request.randomMode ? 1 : 0;
  // Drawn even when random mode is off, so that switching it on later finds a seed in place.
  block.randomSeed = static_cast<int32_t>(NewSeed());
  const int32_t row = request.depthValue != nullptr ? ToIndex(ConstraintRow::IterateToDepth)
                                                    : ToIndex(ConstraintRow::Iterate);
  uint16_t status = 0;
  GObj* rule = CreateObjectWithDefaults(sketch, row, parents, 0, &block, 0, true, false, &status);
  if (rule == nullptr || !IsIterationRule(rule)) return result;

  // Kept in order of creation with the rule first; DestroyMade, the creation list and the preview
  // recompute all rely on that order.
  std::vector<GObj*> made{rule};
  std::vector<IteratedImage*> images;
  std::vector<GObj*> values;
  const IterationTableHooks& tables = GetIterationTableHooks(sketch);
  for (GObj* obj : chain) {
    bool preImage = false;
    for (int32_t j = 0; j < p && !preImage; ++j) preImage = objects[j] == obj;
    // A hidden object gets no image but stays in the chain, since visible ones may be built on it.
    if (preImage || obj->hidden != 0) continue;
    if (IsValueOrText(obj)) {
      if (tables.canShow != nullptr && tables.canShow(obj) &&
          RowOf(*obj) != ConstraintRow::HyperlinkText) {
        values.push_back(obj);
        // Set even when no table is wanted, so the caller can learn that one would have had
        // something to show.
        result.valueImages = true;
      }
      continue;
    }
    if (ClassOf(obj) == ObjectClass::Point) {
      // Reported before the point is skipped, so the flag tells what the construction holds and
      // not what was made.
      result.pointImages = true;
      if (request.keepOnlyNonPoints) continue;
    } else {
      result.nonPointImages = true;
    }
    HeapHandle imageParents = 0;
    if (!Append(sketch, &imageParents, obj) || !Append(sketch, &imageParents, rule)) {
      sketch.heap.Free(&imageParents);
      DestroyMade(sketch, made);
      return IterationResult{};
    }
    GObj* image = CreateObjectWithDefaults(sketch, ConstraintRow::IteratedImage, imageParents,
                                           obj->hidden, nullptr, 0, true, false, nullptr);
    if (image == nullptr) {
      DestroyMade(sketch, made);
      return IterationResult{};
    }
    made.push_back(image);
    images.push_back(AsIteratedImage(image));
  }
  if (!values.empty() && request.makeTable && tables.canShow != nullptr) {
    HeapHandle tableParents = 0;
    // The rule must be the first parent, followed by the values; RulesOfSelection depends on it.
    ok = Append(sketch, &tableParents, rule);
    for (size_t k = 0; ok && k < values.size(); ++k) ok = Append(sketch, &tableParents, values[k]);
    GObj* table = ok ? CreateObjectWithDefaults(sketch, ConstraintRow::TableTrace, tableParents, 0,
                                                nullptr, 0, true, false, nullptr)
                     : nullptr;
    if (!ok) sketch.heap.Free(&tableParents);
    if (table == nullptr) {
      DestroyMade(sketch, made);
      return IterationResult{};
    }
    made.push_back(table);
    result.tableMade = true;
  }
  int32_t depth = AsIterationRule(rule)->depth;
  // Has to follow the creation of the images and the table, because it sizes each of them for the
  // depth it settles on.
  if (!Iteration::SetDepthWithinLimit(sketch, rule, &depth)) {
    DestroyMade(sketch, made);
    return IterationResult{};
  }

  // A preview keeps its full chain and leaves no undo step; it is meant to be removed with
  // DestroyIteration.
  if (!request.preview) {
    if (!ReduceChain(sketch, rule, images)) {
      DestroyMade(sketch, made);
      return IterationResult{};
    }
    HeapHandle list = 0;
    for (GObj* obj : made) {
      GObj* entry = obj;
      if (!AddToCreationList(sketch, &list, &entry, kCreatedForList)) {
        // The list disposed of that one; the rest go with it.
        made.erase(std::find(made.begin(), made.end(), obj));
        sketch.heap.Free(&list);
        DestroyMade(sketch, made);
        return IterationResult{};
      }
    }
    // Committing recomputes each in order and records one undo step; a
    // failure rolls every one of them back.
    if (CommitCreationList(sketch, &list) == nullptr) return IterationResult{};
  } else {
    // The rule comes first in made, so it is evaluated before the images that show its results.
    for (GObj* obj : made) GObj::RecomputeAndInvalidate(sketch, obj);
  }
  result.rule = rule;
  return result;
}

void DestroyIteration(Sketch& sketch, GObj* rule) {
  if (!IsIterationRule(rule)) return;
  std::vector<IteratedImage*> images;
  std::vector<GObj*> tables;
  // Images and tables are collected while the rule still exists and destroyed before it, since
  // they have it as a parent.
  CollectIterationDependents(sketch, rule, &images, &tables);
  for (GObj* table : tables) {
    InvalidateObject(sketch, table);
    GObj::Destroy(sketch, table, true, true);
  }
  for (IteratedImage* image : images) {
    InvalidateObject(sketch, image);
    GObj::Destroy(sketch, image, true, true);
  }
  // Without this, the end of a running batch would look up the reference of a rule that is gone.
  g_deferred.full.erase(std::remove(g_deferred.full.begin(), g_deferred.full.end(), rule->self),
                        g_deferred.full.end());
  g_deferred.redraw.erase(
      std::remove(g_deferred.redraw.begin(), g_deferred.redraw.end(), rule->self),
      g_deferred.redraw.end());
  GObj::Destroy(sketch, rule, true, true);
}

bool Iteration::Batching() {
  return g_deferred.active;
}

void Iteration::RefreshImages(Sketch& sketch, GObj* rule, bool full) {
  if (!IsIterationRule(rule) || rule->givenIndex != -1) return;
  // During a batch nothing is recomputed or invalidated; the request waits in one of the two
  // lists.
  if (g_deferred.active) {
    NoteDeferred(full ? g_deferred.full : g_deferred.redraw, rule);
    return;
  }
  std::vector<IteratedImage*> images;
  std::vector<GObj*> tables;
  CollectIterationDependents(sketch, rule, &images, &tables);
  // Invalidated here for the area the images cover now and again after the recompute for the area
  // they move to; leaving out either pass would leave stale or missing drawing.
  for (IteratedImage* image : images) InvalidateObject(sketch, image);
  if (!full) return;
  for (GObj* table : tables) InvalidateObject(sketch, table);
  // The rule runs first because its evaluation writes the samples its dependents then publish.
  GObj::Recompute(sketch, rule, nullptr, false);
  GObj::RecomputeDependents(sketch, rule);
  for (IteratedImage* image : images) InvalidateObject(sketch, image);
  for (GObj* table : tables) InvalidateObject(sketch, table);
}

void Iteration::SetOption(Sketch& sketch, int32_t value, int32_t option, GObj* obj) {
  if (option == kIterationOptionBeginBatch) {
    // Batches do not nest: beginning one discards whatever an unfinished one had noted. Both batch
    // options ignore value and obj.
    g_deferred = Deferred{};
    g_deferred.active = true;
    return;
  }
  if (option == kIterationOptionEndBatch) {
    Deferred noted = g_deferred;
    // Cleared before the loops, because RefreshImages would otherwise see an active batch and note
    // the rules again instead of refreshing them.
    g_deferred = Deferred{};
    for (ObjRef ref : noted.full) RefreshImages(sketch, sketch.At(ref), true);
    for (ObjRef ref : noted.redraw) {
      // A full refresh has already invalidated the images, so a rule in both lists is not redrawn
      // a second time.
      if (std::find(noted.full.begin(), noted.full.end(), ref) == noted.full.end()) {
        RefreshImages(sketch, sketch.At(ref), false);
      }
    }
    return;
  }
  if (!IsIterationRule(obj)) return;
  IterationRule* rule = AsIterationRule(obj);
  switch (option) {
    case kIterationOptionDepth: {
      if (value == rule->depth) return;
      int32_t depth = value;
      // May settle on less than the value asked for; the refresh then works with the depth stored
      // in the rule.
      SetDepthWithinLimit(sketch, obj, &depth);
      RefreshImages(sketch, obj, true);
      return;
    }
    case kIterationOptionFinalOnly:
      if ((value != 0) == (rule->finalOnly != 0)) return;
      rule->finalOnly = value != 0 ? 1 : 0;
      // The flag only selects which stored samples are drawn, so a redraw is enough and nothing is
      // recomputed.
      RefreshImages(sketch, obj, false);
      return;
    case kIterationOptionRandomSeed: {
      const int32_t seed = value != 0 ? value : static_cast<int32_t>(NewSeed());
      if (seed == rule->randomSeed) return;
      rule->randomSeed = seed;
      // The new seed is stored in any case, but the images change only when random mode is on and
      // there is a table to fill.
      if (rule->randomMode && rule->randomTable != nullptr) RefreshImages(sketch, obj, true);
      return;
    }
    case kIterationOptionRandomMode:
      if ((value != 0) == (rule->randomMode != 0)) return;
      rule->randomMode = value != 0 ? 1 : 0;
      if (rule->randomTable != nullptr) RefreshImages(sketch, obj, true);
      return;
    default:
      return;
  }
}

// Returns the number found even when fewer fit: 5 rules with a capacity of 3 write 3 and return 5.
// A null out with capacity 0 just counts.
int32_t SelectedIterationRules(const Sketch* sketch, GObj** out, int32_t capacity) {
  const std::vector<GObj*> rules = RulesOfSelection(sketch);
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(rules.size()), capacity);
  for (int32_t i = 0; out != nullptr && i < n; ++i) out[i] = rules[static_cast<size_t>(i)];
  return static_cast<int32_t>(rules.size());
}

bool SelectionHasIteration(const Sketch* sketch, bool any) {
  for (GObj* rule : RulesOfSelection(sketch)) {
    // Rules whose depth comes from a value object have the other row and are passed over.
    if (RowOf(*rule) != ConstraintRow::Iterate) continue;
    if (any || AsIterationRule(rule)->depth > 1) return true;
  }
  return false;
}

bool AdjustSelectedIterations(Sketch* sketch, int32_t step, int32_t kind) {
  bool affected = false;
  for (GObj* obj : RulesOfSelection(sketch)) {
    IterationRule* rule = AsIterationRule(obj);
    if (kind == kIterationOptionDepth) {
      // Added in 64 bits so a large step cannot overflow. Depth 1 with step -1 gives 0, and the
      // rule is left unchanged.
      const int64_t target = int64_t{rule->depth} + step;
      if (target <= 0 || target > INT32_MAX) continue;
      int32_t depth = static_cast<int32_t>(target);
      Iteration::SetDepthWithinLimit(*sketch, obj, &depth);
      Iteration::RefreshImages(*sketch, obj, true);
      affected = true;
    } else if (kind == kIterationOptionRandomSeed) {
      if (rule->randomTable == nullptr) continue;
      if (rule->randomMode) {
        const int32_t before = rule->randomSeed;
        rule->randomSeed = static_cast<int32_t>(NewSeed());
        if (rule->randomSeed != before) Iteration::RefreshImages(*sketch, obj, true);
      } else {
        // The first request on a rule that is not random only turns random mode on, using the seed
        // it already has; later requests draw new seeds.
        rule->randomMode = 1;
        Iteration::RefreshImages(*sketch, obj, true);
      }
      affected = true;
    } else {
      Iteration::SetOption(*sketch, step, kind, obj);
      affected = true;
    }
  }
  return affected;
}

void InstallIteration(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::IterationRule);
  // The class creates records larger than a plain GObj, so the size must be that of IterationRule
  // for its extra fields to have room.
  cls->instanceSize = InstanceSizeOf<IterationRule>();
  cls->Draw = &RuleDraw;
  cls->HitTest = &RuleHitTest;
  cls->Init = &IterationRuleInit;
  cls->Destroy = &IterationRuleDestroy;
  cls->TransferClassData = &IterationRuleTransferClassData;
  cls->GetStyleAttributes = &RuleStyleAttributes;
  cls->GetDefaultColorSlot = &ColorSlotIteration;
  InstallIteratedImageClass(modules);
  InstallIterationTableRows(modules);
  // Both rule rows share the class set up above and differ in their evaluator, the second taking
  // its depth from the first parent.
  MutableConstraint(ConstraintRow::Iterate)->Evaluate = &IterationRuleEvaluate;
  MutableConstraint(ConstraintRow::IterateToDepth)->Evaluate = &IterationRuleEvaluateToDepth;
  MutableConstraint(ConstraintRow::IteratedImage)->Evaluate = &IteratedImageEvaluate;
}

}  // namespace vel
