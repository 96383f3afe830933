/*
 * Makes a private copy of a locus' construction chain, so that it can be moved without touching
 * the originals. A chain is checked as a whole, then copied object by object from the driver on,
 * and the copies' parent references are turned from the originals to the copies. The result is a
 * block with one slot per parent of the locus, which goes back through FreeClonedChain with the
 * same locus. The originals' generation stamps are borrowed during the relinking and restored
 * before the block is returned.
 */
#include "values/locus_clone.h"

#include <vector>

#include "constructions/locus.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "values/locus_evaluation.h"

namespace vel {
namespace {

bool CloneableRow(ConstraintRow row) {
  return row == ConstraintRow::Locus || row == ConstraintRow::ValueLocus ||
         row == ConstraintRow::TransformPicture || row == ConstraintRow::TransformPoint ||
         row == ConstraintRow::TransformLocus;
}

// The locus' parents as objects; empty when one is missing.
std::vector<GObj*> Entries(const Sketch& sketch, const GObj* locus) {
  std::vector<GObj*> entries;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(locus->parents, &count);
  for (uint32_t i = 0; items != nullptr && i < count; ++i) {
    GObj* obj = sketch.At(static_cast<ObjRef>(items[i]));
    // An empty list makes the count check in CanCloneChain fail, so a locus with a missing parent
    // is refused.
    if (obj == nullptr) return {};
    entries.push_back(obj);
  }
  return entries;
}

bool Copyable(const GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  const ConstraintDesc* desc = GetConstraint(obj->row);
  return cls != nullptr && cls->CreateShadowCopy != nullptr && desc != nullptr &&
         (desc->rowFlags & kRowCopiedInLocus) != 0;
}

void DestroyCopies(Sketch& sketch, GObj** block, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    if (block[i] != nullptr) GObj::Destroy(sketch, block[i], false, true);
    block[i] = nullptr;
  }
}

}  // namespace

bool LocusChainClone::CanCloneChain(const Sketch& sketch, GObj* locus) {
  if (locus == nullptr || !CloneableRow(RowOf(*locus))) return false;
  const std::vector<GObj*> entries = Entries(sketch, locus);
  const auto count = static_cast<int32_t>(entries.size());
  const int32_t driver = LocusDriverIndex(RowOf(*locus));
  if (count <= driver) return false;
  for (int32_t i = driver; i < count; ++i) {
    if (!Copyable(entries[static_cast<size_t>(i)])) return false;
  }
  return true;
}

// Returns null if the chain cannot be cloned or memory runs out. Slots before the driver keep
// pointing to the originals, which the block does not own.
GObj** LocusChainClone::CloneChain(Sketch& sketch, GObj* locus) {
  if (!CanCloneChain(sketch, locus)) return nullptr;
  const std::vector<GObj*> entries = Entries(sketch, locus);
  const auto count = static_cast<int32_t>(entries.size());
  const int32_t driver = LocusDriverIndex(RowOf(*locus));
  auto** block = static_cast<GObj**>(AllocWithReserve(sizeof(GObj*) * entries.size(), kAllocZero));
  if (block == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) block[i] = entries[static_cast<size_t>(i)];
  for (int32_t i = driver; i < count; ++i) {
    GObj* original = entries[static_cast<size_t>(i)];
    GObj* copy = GetClass(original->classIndex)->CreateShadowCopy(sketch, original);
    if (copy == nullptr) {
      // Undoes the copies made so far, from the driver up to the one that failed, so a failure
      // leaves no partial chain behind.
      for (int32_t k = driver; k < i; ++k) {
        GObj::Destroy(sketch, block[k], false, true);
        block[k] = entries[static_cast<size_t>(k)];
      }
      FreeMemory(block);
      return nullptr;
    }
    block[i] = copy;
  }
  // Stamp each chain object with the pass counter plus its index, so that a
  // copy's parent inside the chain is found by its stamp; the old stamps
  // come back afterwards.
  const uint32_t base = sketch.passCounter;
  std::vector<uint32_t> stamps(entries.size());
  // All stamps are saved before the first is changed; an object listed twice would otherwise have
  // its temporary stamp saved as the old one.
  for (int32_t i = driver; i < count; ++i) {
    stamps[static_cast<size_t>(i)] = entries[static_cast<size_t>(i)]->generation;
  }
  for (int32_t i = driver; i < count; ++i) {
    entries[static_cast<size_t>(i)]->generation = base + static_cast<uint32_t>(i);
  }
  for (int32_t i = driver; i < count; ++i) {
    uint32_t n = 0;
    uint32_t* items = sketch.heap.GetBlockData(block[i]->parents, &n);
    for (uint32_t k = 0; items != nullptr && k < n; ++k) {
      const GObj* parent = sketch.At(static_cast<ObjRef>(items[k]));
      if (parent == nullptr || parent->generation <= base) continue;
      const uint32_t index = parent->generation - base;
      // With base 40, a parent stamped 43 gives index 3 and is replaced by block[3]. The
      // comparison with entries rejects an outside object whose own stamp happens to fall in this
      // range.
      if (index >= static_cast<uint32_t>(driver) && index < static_cast<uint32_t>(count) &&
          entries[index] == parent) {
        items[k] = static_cast<uint32_t>(block[index]->self);
      }
    }
  }
  for (int32_t i = driver; i < count; ++i) {
    entries[static_cast<size_t>(i)]->generation = stamps[static_cast<size_t>(i)];
  }
  // Slot 0 gives the caller the copy of the last chain object directly.
  block[0] = block[count - 1];
  return block;
}

void LocusChainClone::FreeClonedChain(Sketch& sketch, GObj** block, GObj* locus) {
  if (block == nullptr) return;
  // The slot count is read from the locus' parents, so that list must still have the length it had
  // when the chain was cloned.
  const int32_t count =
      locus != nullptr ? static_cast<int32_t>(sketch.heap.GetBlockInfo(locus->parents).count) : 0;
  const int32_t driver = locus != nullptr ? LocusDriverIndex(RowOf(*locus)) : 0;
  // Destroying a copy frees its parents block with it.
  DestroyCopies(sketch, block, driver, count);
  FreeMemory(block);
}

}  // namespace vel
