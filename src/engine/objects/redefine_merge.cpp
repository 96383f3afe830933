// Merging a point into another point, attaching a point to a path and a
// picture to a point, with their history kinds: 3 (merge entries), 25 (the
// parent lists a merge replaced), 29 (orientation choices it flipped) and 4
// (the attachment).
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/base/little_endian.h"
#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/parent_templates.h"
#include "engine/objects/redefine.h"
#include "engine/objects/redefine_internal.h"
#include "engine/objects/redefine_records.h"
#include "engine/services/label_services.h"
#include "engine/services/motion_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_hooks.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

constexpr int32_t kMarkSlotConstructGiven = 25;
// Size in words of the parameter block ApplyAttachRecord allocates for a picture; a point on a
// path takes its size from the path class instead.
constexpr int32_t kPictureParamWords = 6;

// Everything one merge has done so far, kept so that it can be either written to the history by
// WriteMergeSubRecords or taken back by RollBack.
struct MergeWork {
  // In the order they are applied. The list grows while it is being processed, so hold indexes
  // into it, not references.
  std::vector<MergeEntry> entries;
  // Copies of the parent lists from before the merge. They belong to this struct until the record
  // takes over the handles or RollBack frees them.
  std::vector<SavedParentList> saved;
  std::unordered_set<GObj*> savedObjects;
  // One element for each flip made. An object flipped twice is listed twice, and flipping it twice
  // more brings it back.
  std::vector<GObj*> reversed;
  // Once set it stays set: the processing loops stop, no record is created and the caller rolls
  // back.
  bool failed = false;
};

// The result points into the entries vector and is invalid once another entry is added.
const MergeEntry* EntryMerging(const MergeWork& work, const GObj* obj) {
  for (const MergeEntry& e : work.entries) {
    if (e.merged == obj) return &e;
  }
  return nullptr;
}

// A null survivor means that the object goes away with nothing in its place. With B merging into C
// already listed, adding A into B records A into C. The guard bounds the walk by the number of
// entries, so even a circular chain ends.
void AddMergeEntry(MergeWork& work, GObj* merged, GObj* survivor) {
  // A survivor that is itself merged hands on to its own survivor.
  for (size_t guard = 0; survivor != nullptr && guard <= work.entries.size(); ++guard) {
    const MergeEntry* chain = EntryMerging(work, survivor);
    if (chain == nullptr) break;
    survivor = chain->survivor;
  }
  // The first entry for an object wins. ProcessMergeEntry relies on this when it adds a grandchild
  // with a survivor before the parent's own removal would add it without one.
  if (merged == nullptr || merged == survivor || EntryMerging(work, merged) != nullptr) return;
  // The survivor's hidden state is noted now because ApplyMergeEntry may change it, and
  // UndoMergeEntry puts this value back.
  work.entries.push_back({merged, survivor, survivor != nullptr ? survivor->hidden : 0});
}

void SaveParentList(Sketch& sketch, MergeWork& work, GObj* obj) {
  // Only the first copy holds the list from before the merge; a later one would already contain
  // the relinked parents.
  if (!work.savedObjects.insert(obj).second) return;
  HeapHandle copy = 0;
  // An object without parents is saved with a zero handle, which RestoreSavedParentLists takes as
  // an empty list.
  if (obj->parents != 0 && !sketch.heap.CopyBlock(obj->parents, &copy)) {
    work.failed = true;
    work.savedObjects.erase(obj);
    return;
  }
  work.saved.push_back({obj, copy});
}

// A dependent of a construction found with its parents in reverse order
// takes the other orientation: the other intersection of a line with a
// circle, the mirrored parameter along the path.
void FlipOrientation(Sketch& sketch, GObj* obj) {
  // Each case is its own opposite, so a second call undoes the first, up to rounding of the
  // parameter. RollBack and ApplyOrientationFlips depend on this, as no old value is stored. Other
  // rows are left alone.
  if (RowOf(*obj) == ConstraintRow::IntersectLineCircle1) {
    SetRow(*obj, ConstraintRow::IntersectLineCircle2);
  } else if (RowOf(*obj) == ConstraintRow::IntersectLineCircle2) {
    SetRow(*obj, ConstraintRow::IntersectLineCircle1);
  } else if (RowOf(*obj) == ConstraintRow::PointOnPath) {
    uint32_t count = 0;
    uint32_t* words = sketch.heap.GetBlockData(obj->params, &count);
    // The parameter is a double and fills two words, so a shorter block is not touched. A
    // parameter of 0.25 becomes 0.75.
    if (words != nullptr && count >= 2)
      StoreParameterDouble(words, 1.0 - LoadParameterDouble(words));
  }
}

// Must name the same rows as FlipOrientation handles, so that the recorded list holds only objects
// that a flip affects.
bool IsFlippable(const GObj* obj) {
  return RowOf(*obj) == ConstraintRow::IntersectLineCircle1 ||
         RowOf(*obj) == ConstraintRow::IntersectLineCircle2 ||
         RowOf(*obj) == ConstraintRow::PointOnPath;
}

// The construction about to be replaced matched with its parents reversed, so its direct
// dependents are flipped at once and noted for the history. This has to happen while they still
// hang on it, before its own entry is applied.
void RecordOrientationFlips(Sketch& sketch, MergeWork& work, GObj* obj) {
  for (GObj* dependent : UniqueDependents(sketch, obj)) {
    if (!IsFlippable(dependent)) continue;
    FlipOrientation(sketch, dependent);
    work.reversed.push_back(dependent);
  }
}

// Keeps the order and any repeats of the parent list; both matter to the search for identical
// constructions and to the test for distinct parents.
std::vector<ObjRef> ParentRefs(Sketch& sketch, const GObj* obj) {
  std::vector<ObjRef> refs;
  const int32_t count = ParentCount(sketch, obj);
  for (int32_t i = 0; i < count; ++i) {
    refs.push_back(static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->parents, i)));
  }
  return refs;
}

// Asks whether the object would duplicate an existing construction if it had the given parents,
// without changing the object. Sets *reversed when the match has its parents in the opposite
// order. A row without a dedupKind has no duplicates, and a failed allocation also counts as no
// match.
GObj* FindIdenticalOn(Sketch& sketch, const GObj* obj, const std::vector<ObjRef>& parents,
                      int32_t* reversed) {
  const ConstraintDesc* row = GetConstraint(obj->row);
  if (row == nullptr || row->dedupKind == 0) return nullptr;
  HeapHandle block = 0;
  for (ObjRef ref : parents) {
    if (sketch.heap.AppendPointer(&block, static_cast<uint32_t>(ref)) != 1) {
      sketch.heap.Free(&block);
      return nullptr;
    }
  }
  GObj* found = FindIdenticalConstruction(sketch, static_cast<DedupKind>(row->dedupKind), block,
                                          obj->params, obj->row, nullptr, false, reversed);
  sketch.heap.Free(&block);
  // The search can return the object itself, when its parents are unchanged, or one that has left
  // the sketch; neither can serve as a survivor.
  return found != obj && found != nullptr && GObj::IsLinked(found) ? found : nullptr;
}

// Decides for each dependent of the merged object whether it moves to the survivor, merges into an
// identical construction or disappears, then applies the entry. New entries are only appended
// here; the caller's loop reaches them later. The entry is named by index because appending can
// move the vector's storage.
void ProcessMergeEntry(Sketch& sketch, MergeWork& work, size_t index) {
  GObj* merged = work.entries[index].merged;
  GObj* survivor = work.entries[index].survivor;
  const std::vector<GObj*> dependents = UniqueDependents(sketch, merged);
  for (auto it = dependents.rbegin(); it != dependents.rend(); ++it) {
    GObj* dependent = *it;
    // Without a survivor the dependents go too, and their own turn removes theirs in the same way.
    // Their parent lists need no copy, since ApplyMergeEntry rewrites lists only when there is a
    // survivor.
    if (survivor == nullptr) {
      AddMergeEntry(work, dependent, nullptr);
      continue;
    }
    std::vector<ObjRef> parents = ParentRefs(sketch, dependent);
    // Tries out the parents as they will be after the merge. Merging A into B turns a segment's
    // {A, B} into {B, B}, which the distinctness test below turns down.
    std::replace(parents.begin(), parents.end(), merged->self, survivor->self);
    int32_t reversed = 0;
    if (GObj* same = FindIdenticalOn(sketch, dependent, parents, &reversed);
        same != nullptr && EntryMerging(work, same) == nullptr) {
      AddMergeEntry(work, dependent, same);
      if (reversed != 0) RecordOrientationFlips(sketch, work, dependent);
    } else if (CheckParentsDistinct(dependent->row, parents.data(),
                                    static_cast<int32_t>(parents.size())) == 0) {
      // Degenerate: a midpoint or a point on a segment or circle that
      // collapses goes to the point it collapses on.
      if ((RowOf(*dependent) == ConstraintRow::Segment ||
           RowOf(*dependent) == ConstraintRow::CircleCenterPoint) &&
          !parents.empty()) {
        // For the segment that became {B, B}, its midpoint gets an entry into B. These entries
        // must come before the segment's own removal below, which would otherwise list the
        // midpoint with no survivor.
        for (GObj* grandchild : UniqueDependents(sketch, dependent)) {
          if (RowOf(*grandchild) == ConstraintRow::Midpoint ||
              RowOf(*grandchild) == ConstraintRow::PointOnPath) {
            AddMergeEntry(work, grandchild, sketch.At(parents[0]));
          }
        }
      }
      AddMergeEntry(work, dependent, nullptr);
    }
    // Needed whatever was decided above: the list still names the merged object, and
    // ApplyMergeEntry is about to rewrite it in place.
    SaveParentList(sketch, work, dependent);
  }
  const GObjClass* cls = GetClass(merged->classIndex);
  // Runs before the entry is applied, so that the PropagateNameChange call in ApplyMergeEntry
  // comes after the survivor has its new label.
  if (survivor != nullptr && cls != nullptr && cls->NeedsLabelUpdate != nullptr &&
      cls->NeedsLabelUpdate(sketch, merged) != 0 && merged->label.level > 1 &&
      survivor->label.level <= 1 && GetUndoHooks(sketch).generateLabel != nullptr) {
    GetUndoHooks(sketch).generateLabel(sketch, survivor, 2);
  }
  // Applied right away, so the entries that follow are judged against the relinked parents and not
  // the old ones.
  if (ApplyMergeEntry(sketch, work.entries[index], false) != kStatusOk) work.failed = true;
}

// Loci whose driver would come to depend on their own path cannot stay.
void CheckLocusCycles(Sketch& sketch, MergeWork& work, GObj* survivor) {
  if (survivor == nullptr) return;
  // A null-terminated array that this function must free.
  GObj** descendants = CollectDependentsArray(sketch, survivor);
  if (descendants == nullptr) return;
  // Collected first and removed in a second pass, because removing a locus takes its dependents
  // out of the sketch as well.
  std::vector<GObj*> loci;
  for (GObj** at = descendants; *at != nullptr; ++at) {
    GObj* obj = *at;
    if (RowOf(*obj) != ConstraintRow::Locus && RowOf(*obj) != ConstraintRow::TransformLocus)
      continue;
    GObj* path = ParentAt(sketch, obj, 1);
    GObj* driver = ParentAt(sketch, obj, 2);
    // The path standing above the driver closes the circle: the driver would need the path, which
    // the locus moves it along.
    if (path != nullptr && driver != nullptr && IsAncestor(sketch, driver, path))
      loci.push_back(obj);
  }
  FreeMemory(descendants);
  for (GObj* locus : loci) {
    const size_t first = work.entries.size();
    AddMergeEntry(work, locus, nullptr);
    // Removing a locus can append entries for its dependents, so the size is read again on every
    // turn. If the locus already had an entry, nothing was added and the loop does not run.
    for (size_t i = first; i < work.entries.size() && !work.failed; ++i)
      ProcessMergeEntry(sketch, work, i);
  }
}

// Takes back a merge that could not be recorded. Merged objects must be linked again before the
// parent lists are restored, because RestoreSavedParentLists registers only linked objects with
// their parents. Order and values are put right last. With no entries it changes nothing.
void RollBack(Sketch& sketch, MergeWork& work) {
  // Latest first, for the hidden states: if a survivor went from 1 to 0 in one entry, a later
  // entry for it noted 0. Undoing backwards sets 0 and then 1; forwards would end at 0.
  for (auto it = work.entries.rbegin(); it != work.entries.rend(); ++it)
    UndoMergeEntry(sketch, *it);
  RestoreSavedParentLists(sketch, work.saved);
  for (GObj* obj : work.reversed) FlipOrientation(sketch, obj);
  std::vector<GObj*> touched;
  for (const MergeEntry& e : work.entries) {
    touched.push_back(e.merged);
    if (e.survivor != nullptr) touched.push_back(e.survivor);
  }
  ReorderAfterRelink(sketch, touched);
  // The restore above worked from copies, and no record has taken these handles, so they are freed
  // here.
  for (SavedParentList& s : work.saved) sketch.heap.Free(&s.parents);
  work.saved.clear();
  RecomputeWithDependents(sketch, touched);
}

// The size WriteMergeSubRecords will fill: three 4-byte headers, then 12 bytes for an entry, 8 for
// a saved list and 4 for a flip. Two entries, three lists and one flip give 12 + 24 + 24 + 4 = 64.
// Change both functions together.
uint32_t MergePayloadBytes(const MergeWork& work) {
  return 12 + static_cast<uint32_t>(12 * work.entries.size() + 8 * work.saved.size() +
                                    4 * work.reversed.size());
}

// Writes all three sub-records even when one is empty, as MergePayloadBytes counts their headers.
// The saved lists must directly follow the entries, because ApplyMergeRecord looks for them there.
// Leaves *write just past the last byte.
void WriteMergeSubRecords(const MergeWork& work, uint8_t** write) {
  uint8_t* at = *write;
  le::Put32(at,
            UndoHeaderWord(UndoKind::MergePoints, static_cast<uint32_t>(12 * work.entries.size())));
  at += 4;
  for (const MergeEntry& e : work.entries) {
    le::Put32(at, static_cast<uint32_t>(e.merged->self));
    le::Put32(at + 4, static_cast<uint32_t>(e.survivor != nullptr ? e.survivor->self : kNoObject));
    le::PutI32(at + 8, e.hidden);
    at += 12;
  }
  le::Put32(at, UndoHeaderWord(UndoKind::MergeData, static_cast<uint32_t>(8 * work.saved.size())));
  at += 4;
  for (const SavedParentList& s : work.saved) {
    le::Put32(at, static_cast<uint32_t>(s.object->self));
    // The handle itself is stored, not the list, so the block now belongs to the record until
    // DiscardMergeData frees it.
    le::Put32(at + 4, s.parents);
    at += 8;
  }
  le::Put32(at,
            UndoHeaderWord(UndoKind::GroupRelink, static_cast<uint32_t>(4 * work.reversed.size())));
  at += 4;
  for (GObj* obj : work.reversed) {
    le::Put32(at, static_cast<uint32_t>(obj->self));
    at += 4;
  }
  *write = at;
}

// Runs the entries from `first` on, each processed and applied in turn.
void ProcessEntries(Sketch& sketch, MergeWork& work, size_t first) {
  // ProcessMergeEntry appends entries as it goes, so the size is read afresh each time. The loop
  // ends because an object can get only one entry.
  for (size_t i = first; i < work.entries.size() && !work.failed; ++i)
    ProcessMergeEntry(sketch, work, i);
}

// Null, unlinked, hidden and undefined objects are passed over, so the selection can end up empty.
void SelectOnly(Sketch& sketch, GObj* a, GObj* b) {
  ClearSelection(sketch);
  for (GObj* obj : {a, b}) {
    if (obj != nullptr && GObj::IsLinked(obj) && obj->hidden == 0 && obj->defined != 0) {
      SelectObject(sketch, obj);
    }
  }
}

UndoDescriptor Descriptor(UndoKind kind, int16_t selector) {
  UndoDescriptor d;
  d.nameId = UndoNameOf(kind);
  d.genusSelector = selector;
  return d;
}

// Moves the point to its target on screen, merges it with everything that follows from that, and
// records the result. The record comes after the merge because its size depends on how many
// entries the merge produced. If either the merge or the record fails, everything is rolled back
// and the mover is left selected at its starting place.
int32_t MergePoints(Sketch& sketch, GObj* mover, GObj* target) {
  PointD start{};
  PointD goal{};
  if (!ObjectPosition(sketch, mover, &start) || !ObjectPosition(sketch, target, &goal))
    return kStatusMissingBlock;
  // Stops motions that involve the mover, so that they do not compete with the animation for its
  // position.
  MotionSvc().StopMotionsInvolving(sketch, mover, 0);
  AnimateToPosition(sketch, mover, goal.x, goal.y);
  MergeWork work;
  AddMergeEntry(work, mover, target);
  ProcessEntries(sketch, work, 0);
  if (!work.failed) {
    const size_t before = work.entries.size();
    // Only now do the parent lists show the merged state, in which a locus can turn out to depend
    // on itself.
    CheckLocusCycles(sketch, work, target);
    ProcessEntries(sketch, work, before);
  }
  UndoRecord* record = nullptr;
  uint8_t* write = nullptr;
  if (!work.failed) {
    record = UndoRecord::Create(&sketch, Descriptor(UndoKind::MergePoints, kGenusSelectorNone), 0,
                                static_cast<int32_t>(MergePayloadBytes(work)), &write);
  }
  // The merged point keeps its own place while the history holds it.
  PlaceObject(sketch, mover, start);
  if (record == nullptr) {
    RollBack(sketch, work);
    SelectOnly(sketch, mover, nullptr);
    return kStatusOutOfMemory;
  }
  sketch.markSlots[kMarkSlotConstructGiven] = MarkSlot{};
  WriteMergeSubRecords(work, &write);
  UndoRecord::Close(record, write);
  // Removed objects contribute null here and a shared survivor appears more than once;
  // RecomputeWithDependents skips both.
  std::vector<GObj*> survivors;
  for (const MergeEntry& e : work.entries) survivors.push_back(e.survivor);
  RecomputeWithDependents(sketch, survivors);
  PushUndoRecord(sketch, record, false);
  SelectOnly(sketch, target, nullptr);
  return kStatusOk;
}

// A 4-byte header and 24 bytes of payload: the mover's reference (4), its starting x and y (8
// each) and the target's reference (4).
int32_t AttachPayloadBytes() {
  return 4 + 24;
}

// Animates the mover to its place on the target, attaches it through the same code that redo uses,
// then merges dependents that now duplicate others. The attachment's sub-record is built in a
// local buffer first, because the full record can only be sized once those merges are known.
int32_t Attach(Sketch& sketch, GObj* mover, GObj* target, int32_t variant) {
  PointD start{};
  if (!ObjectPosition(sketch, mover, &start)) return kStatusMissingBlock;
  PointD goal{};
  if (variant == kMergeOntoPath) {
    const PathClass* path = PathClassOf(target);
    if (path == nullptr || path->NearestPoint == nullptr || target->defined == 0) {
      return kStatusMissingBlock;
    }
    double parameter = 0.0;
    path->NearestPoint(sketch, target, start, &goal, &parameter, nullptr);
  } else {
    PointD at{};
    PointD size{};
    const PictureRedefineHooks& hooks = GetPictureRedefineHooks(sketch);
    if (!ObjectPosition(sketch, target, &at) || hooks.size == nullptr ||
        !hooks.size(mover, &size)) {
      return kStatusMissingBlock;
    }
    // The picture is placed by its origin but should be centred on the point. With the point at
    // (100, 80) and a size of 40 by 20 the origin goes to (80, 70).
    goal = PointD{at.x - size.x / 2, at.y - size.y / 2};
  }
  MotionSvc().StopMotionsInvolving(sketch, mover, 0);
  AnimateToPosition(sketch, mover, goal.x, goal.y);
  // The attachment itself, applied from the starting place as its record's
  // redo will apply it, so that both give the same parameter.
  PlaceObject(sketch, mover, start);
  std::vector<uint8_t> attach(static_cast<size_t>(AttachPayloadBytes()));
  le::Put32(attach.data(), UndoHeaderWord(UndoKind::MergeInto, 24));
  // Offsets in this buffer are 4 higher than those ApplyAttachRecord reads, as its payload starts
  // after the header.
  le::Put32(attach.data() + 4, static_cast<uint32_t>(mover->self));
  le::PutDouble(attach.data() + 8, start.x);
  le::PutDouble(attach.data() + 16, start.y);
  le::Put32(attach.data() + 24, static_cast<uint32_t>(target->self));
  UndoSubRecord sub;
  sub.kind = UndoKind::MergeInto;
  sub.length = 24;
  sub.payload = attach.data() + 4;
  sub.rest = sub.end = attach.data() + attach.size();
  if (ApplyAttachRecord(sketch, sub, false) != kStatusOk) {
    PlaceObject(sketch, mover, start);
    RecomputeWithDependents(sketch, {mover});
    SelectOnly(sketch, mover, nullptr);
    return kStatusOutOfMemory;
  }
  // Dependents that became identical to existing constructions merge into them.
  MergeWork work;
  for (GObj* dependent : UniqueDependents(sketch, mover)) {
    int32_t reversed = 0;
    if (GObj* same = FindIdenticalOn(sketch, dependent, ParentRefs(sketch, dependent), &reversed)) {
      const size_t first = work.entries.size();
      AddMergeEntry(work, dependent, same);
      // AddMergeEntry may refuse the pair. Without a new entry the dependent stays, so what hangs
      // on it must keep its orientation.
      if (reversed != 0 && work.entries.size() > first)
        RecordOrientationFlips(sketch, work, dependent);
    }
  }
  ProcessEntries(sketch, work, 0);
  const int16_t selector = static_cast<int16_t>(target->genus * 2 - 2);
  uint8_t* write = nullptr;
  UndoRecord* record = nullptr;
  if (!work.failed) {
    record = UndoRecord::Create(
        &sketch, Descriptor(UndoKind::MergeInto, selector), 0,
        AttachPayloadBytes() + static_cast<int32_t>(MergePayloadBytes(work)), &write);
  }
  // Undone in the opposite order: first the merges of the dependents, then the attachment they
  // resulted from. The sub-record built above carries the starting place back to the mover.
  if (record == nullptr) {
    RollBack(sketch, work);
    ApplyAttachRecord(sketch, sub, true);
    SelectOnly(sketch, mover, nullptr);
    return kStatusOutOfMemory;
  }
  std::memcpy(write, attach.data(), attach.size());
  write += attach.size();
  // With no entries there are no saved lists or flips either, so the sub-records are left out, and
  // Close is given the place where writing really ended.
  if (!work.entries.empty()) WriteMergeSubRecords(work, &write);
  UndoRecord::Close(record, write);
  // The mover comes first and is recomputed even when nothing merged.
  std::vector<GObj*> survivors{mover};
  for (const MergeEntry& e : work.entries) survivors.push_back(e.survivor);
  RecomputeWithDependents(sketch, survivors);
  PushUndoRecord(sketch, record, false);
  SelectOnly(sketch, mover, nullptr);
  return kStatusOk;
}

// A removed object's survivor was stored as kNoObject and comes back as null.
MergeEntry ReadEntry(Sketch& sketch, const uint8_t* at) {
  return {sketch.At(static_cast<ObjRef>(le::Get32(at))),
          sketch.At(static_cast<ObjRef>(le::Get32(at + 4))), le::GetI32(at + 8)};
}

}  // namespace

// Hands the merged object's dependents over to the survivor and takes the merged object out of the
// sketch. It is unlinked but not destroyed, because undo links the same object again;
// DiscardMergeRecord destroys it when the history lets go. With a null survivor only the removal
// takes place.
int32_t ApplyMergeEntry(Sketch& sketch, const MergeEntry& entry, bool undo) {
  if (undo) return UndoMergeEntry(sketch, entry);
  GObj* merged = entry.merged;
  GObj* survivor = entry.survivor;
  if (survivor != nullptr) {
    // Iterates over a copy, since the loop removes items from the merged object's own dependent
    // list.
    for (GObj* dependent : UniqueDependents(sketch, merged)) {
      uint32_t count = 0;
      uint32_t* items = sketch.heap.GetBlockData(dependent->parents, &count);
      int32_t occurrences = 0;
      for (uint32_t i = 0; items != nullptr && i < count; ++i) {
        if (items[i] == static_cast<uint32_t>(merged->self)) {
          items[i] = static_cast<uint32_t>(survivor->self);
          ++occurrences;
        }
      }
      // A dependent list holds one item for each time the object is named as a parent. A dependent
      // that names the merged object twice therefore has two items to move.
      for (int32_t k = 0; k < occurrences; ++k) {
        sketch.heap.RemovePointer(merged->dependents, static_cast<uint32_t>(dependent->self), true);
        if (sketch.heap.AppendPointer(&survivor->dependents,
                                      static_cast<uint32_t>(dependent->self)) != 1) {
          return kStatusOutOfMemory;
        }
      }
    }
    ++sketch.changeCounter;
    ++sketch.structureStamp;
  }
  if (GObj::IsLinked(merged)) {
    if (IsSelected(merged)) DeselectObject(sketch, merged);
    InvalidateObject(sketch, merged);
    GObj::DetachFromParents(sketch, merged);
    GObj::UnlinkFromSketch(sketch, merged);
    if (Hooks(sketch).onMarkedObjectChanged) Hooks(sketch).onMarkedObjectChanged(sketch, merged, 2);
  }
  if (survivor != nullptr) {
    // The lower state wins, so if either object was showing (0), the survivor shows: 1 and 0 give
    // 0.
    const int32_t hidden = std::min(survivor->hidden, merged->hidden);
    if (hidden != survivor->hidden) GObj::SetHiddenState(sketch, survivor, hidden, false);
    // The survivor may stand later in the object list than the dependents it has just received.
    EnsureDependentsOrder(sketch, survivor);
    if (Hooks(sketch).onParentsRedefined) Hooks(sketch).onParentsRedefined(sketch, survivor);
    LabelSvc().PropagateNameChange(&sketch, survivor);
  }
  return kStatusOk;
}

// Brings back the object and the survivor's hidden state, but not the parent lists; the caller
// must follow with RestoreSavedParentLists. RollBack may pass an entry that was not yet applied:
// its object is still linked, and the relinking is skipped.
int32_t UndoMergeEntry(Sketch& sketch, const MergeEntry& entry) {
  GObj* merged = entry.merged;
  if (!GObj::IsLinked(merged)) {
    const int32_t result = RestoreAfterRelink(sketch, merged, kUnlinked);
    if (result != kStatusOk) return result;
  }
  if (entry.survivor != nullptr && entry.survivor->hidden != entry.hidden) {
    GObj::SetHiddenState(sketch, entry.survivor, entry.hidden, false);
  }
  return kStatusOk;
}

// Works from copies, so the saved lists stay with their owner and can serve again after a redo. A
// list that cannot be copied is passed over and the rest are still restored; the result then
// reports the failure.
int32_t RestoreSavedParentLists(Sketch& sketch, const std::vector<SavedParentList>& saved) {
  int32_t result = kStatusOk;
  for (const SavedParentList& s : saved) {
    HeapHandle copy = 0;
    if (s.parents != 0 && !sketch.heap.CopyBlock(s.parents, &copy)) {
      result = kStatusOutOfMemory;
      continue;
    }
    // Detaching needs the current parent list, so it comes before the list is freed.
    if (GObj::IsLinked(s.object)) GObj::DetachFromParents(sketch, s.object);
    sketch.heap.Free(&s.object->parents);
    if (!GObj::IsLinked(s.object)) {
      // Unlinked objects are registered when they come back.
      s.object->parents = copy;
    } else if (copy != 0 && GObj::SetParents(sketch, s.object, copy) == 0) {
      result = kStatusOutOfMemory;
    }
  }
  return result;
}

// Moves each linked object behind its parents, and then its dependents behind it, since the
// restored lists may name parents that stand later. The hooks and the label service are told even
// when nothing moved.
void ReorderAfterRelink(Sketch& sketch, const std::vector<GObj*>& objects) {
  for (GObj* obj : objects) {
    if (obj == nullptr || !GObj::IsLinked(obj)) continue;
    if (EnsureAfterParents(sketch, obj)) {
      // moved behind its parents
    }
    EnsureDependentsOrder(sketch, obj);
    if (Hooks(sketch).onParentsRedefined) Hooks(sketch).onParentsRedefined(sketch, obj);
    LabelSvc().PropagateNameChange(&sketch, obj);
  }
}

int32_t ApplyMergeRecord(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  const uint32_t count = sub.length / 12;
  std::vector<MergeEntry> entries;
  // All entries are read before any is applied, so a malformed one leaves the sketch unchanged.
  for (uint32_t i = 0; i < count; ++i) {
    MergeEntry e = ReadEntry(sketch, sub.payload + 12 * i);
    if (e.merged == nullptr) return kStatusMalformed;
    entries.push_back(e);
  }
  std::vector<GObj*> touched;
  for (const MergeEntry& e : entries) {
    touched.push_back(e.merged);
    if (e.survivor != nullptr) touched.push_back(e.survivor);
  }
  if (!undo) {
    // Recorded order matters, as an entry was worked out with the earlier ones already applied.
    // The entries list every object affected, so redo does not search for duplicates again.
    for (const MergeEntry& e : entries) {
      const int32_t result = ApplyMergeEntry(sketch, e, false);
      if (result != kStatusOk) return result;
    }
    std::vector<GObj*> survivors;
    for (const MergeEntry& e : entries) survivors.push_back(e.survivor);
    RecomputeWithDependents(sketch, survivors);
    if (!entries.empty()) SelectOnly(sketch, entries.front().survivor, nullptr);
    return kStatusOk;
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const int32_t result = UndoMergeEntry(sketch, *it);
    if (result != kStatusOk) return result;
  }
  // The parent lists the merge replaced follow in their own sub-record.
  uint8_t* at = sub.rest;
  UndoSubRecord data;
  std::vector<SavedParentList> saved;
  // The cursor is a local copy, so the sub-record passed in is not advanced. The flips have a
  // sub-record of their own and are not handled here.
  if (NextUndoSubRecord(&at, sub.end, &data) && data.kind == UndoKind::MergeData) {
    for (uint32_t offset = 0; offset + 8 <= data.length; offset += 8) {
      GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(data.payload + offset)));
      if (obj == nullptr) return kStatusMalformed;
      saved.push_back({obj, le::Get32(data.payload + offset + 4)});
    }
  }
  // Comes after the loop above has linked the merged objects again; only linked objects are
  // registered with their parents.
  const int32_t result = RestoreSavedParentLists(sketch, saved);
  ReorderAfterRelink(sketch, touched);
  RecomputeWithDependents(sketch, touched);
  if (!entries.empty()) SelectOnly(sketch, entries.front().survivor, entries.front().merged);
  return result;
}

// On the redo side the merge has been undone and its objects are back in the sketch, so there is
// nothing to destroy. Otherwise the record is what still holds the merged objects, and those not
// linked are destroyed with it.
void DiscardMergeRecord(Sketch& sketch, const UndoSubRecord& sub, bool redoSide) {
  if (redoSide) return;
  for (uint32_t offset = 0; offset + 12 <= sub.length; offset += 12) {
    GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload + offset)));
    if (obj != nullptr && !GObj::IsLinked(obj)) GObj::Destroy(sketch, obj, false, true);
  }
}

// The copies belong to the record whichever side it is on. The stored handle is zeroed so that the
// payload does not keep naming a freed block.
void DiscardMergeData(Sketch& sketch, const UndoSubRecord& sub, bool /*redoSide*/) {
  for (uint32_t offset = 0; offset + 8 <= sub.length; offset += 8) {
    HeapHandle handle = le::Get32(sub.payload + offset + 4);
    sketch.heap.Free(&handle);
    le::Put32(sub.payload + offset + 4, 0);
  }
}

// Undo and redo are the same operation here, because a flip reverses itself. An object listed
// twice is flipped twice.
int32_t ApplyOrientationFlips(Sketch& sketch, const UndoSubRecord& sub, bool /*undo*/) {
  std::vector<GObj*> flipped;
  for (uint32_t offset = 0; offset + 4 <= sub.length; offset += 4) {
    GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload + offset)));
    if (obj == nullptr) return kStatusMalformed;
    FlipOrientation(sketch, obj);
    flipped.push_back(obj);
  }
  RecomputeWithDependents(sketch, flipped);
  return kStatusOk;
}

// Attaches a point to a path or a picture to a point, or frees it again. The payload holds the
// object at 0, its earlier x and y at 4 and 12, and the target at 20. Attach calls this for the
// first application too, so a redo repeats the same steps.
int32_t ApplyAttachRecord(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  if (sub.length < 24) return kStatusMalformed;
  GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload)));
  GObj* target = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload + 20)));
  if (obj == nullptr || target == nullptr) return kStatusMalformed;
  const bool picture = ClassOf(obj) == ObjectClass::Picture;
  const PictureRedefineHooks& pictureHooks = GetPictureRedefineHooks(sketch);
  InvalidateObject(sketch, obj);
  // The object is out of its layer ring while its row and genus change. Every return from here on
  // has to put it back first.
  GObj::RemoveFromLayerRing(sketch, obj);
  if (undo) {
    // Detach first, while the parent list still says which parents to leave; only then free the
    // list.
    GObj::DetachFromParents(sketch, obj);
    sketch.heap.Free(&obj->parents);
    sketch.heap.Free(&obj->params);
    SetRow(*obj, ConstraintRow::Free);
    if (picture) {
      if (pictureHooks.setAnchored != nullptr) pictureHooks.setAnchored(sketch, obj, false);
    } else {
      SetGenus(*obj, Genus::Point);
    }
    PlaceObject(sketch, obj,
                PointD{le::GetDouble(sub.payload + 4), le::GetDouble(sub.payload + 12)});
  } else {
    const PathClass* path = picture ? nullptr : PathClassOf(target);
    if (!picture && path == nullptr) {
      GObj::InsertIntoLayerRing(sketch, obj);
      return kStatusMalformed;
    }
    // A point's block size comes from the path class, held between 0 and 4 words. At 0 nothing is
    // allocated and the handle stays zero.
    const uint32_t words = picture ? kPictureParamWords
                                   : static_cast<uint32_t>(std::clamp(path->paramBlockWords, 0, 4));
    HeapHandle params = 0;
    HeapHandle parents = 0;
    if ((words > 0 && sketch.heap.AllocCounted(words, &params, words) != 1) ||
        sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(target->self)) != 1) {
      sketch.heap.Free(&params);
      sketch.heap.Free(&parents);
      GObj::InsertIntoLayerRing(sketch, obj);
      return kStatusOutOfMemory;
    }
    PointD position{};
    // The projection starts from where the object stands now. Both Attach and undo leave it at the
    // recorded starting place, so the same parameter results each time.
    ObjectPosition(sketch, obj, &position);
    if (!picture) {
      PointD nearest{};
      double parameter = 0.0;
      uint32_t count = 0;
      uint32_t* stored = sketch.heap.GetBlockData(params, &count);
      if (path->NearestPoint != nullptr) {
        path->NearestPoint(sketch, target, position, &nearest, &parameter, stored);
        position = nearest;
      }
    }
    if (GObj::SetParents(sketch, obj, parents) == 0) {
      sketch.heap.Free(&params);
      GObj::InsertIntoLayerRing(sketch, obj);
      return kStatusOutOfMemory;
    }
    // Set only after SetParents has succeeded, so the failure path above can free the block
    // without the object pointing to it.
    obj->params = params;
    if (picture) {
      SetRow(*obj, ConstraintRow::PictureAtPoint);
      if (pictureHooks.syncParams != nullptr) pictureHooks.syncParams(sketch, obj);
      if (pictureHooks.setAnchored != nullptr) pictureHooks.setAnchored(sketch, obj, true);
    } else {
      SetRow(*obj, ConstraintRow::PointOnPath);
      obj->genus = GetConstraint(ConstraintRow::PointOnPath)->genus;
      WritePointPosition(obj, position);
    }
    // The target may have been created later than the object, which must now follow it in the
    // list.
    EnsureAfterParents(sketch, obj);
    EnsureDependentsOrder(sketch, obj);
  }
  GObj::InsertIntoLayerRing(sketch, obj);
  ++sketch.changeCounter;
  ++sketch.structureStamp;
  RecomputeWithDependents(sketch, {obj});
  ClearSelection(sketch);
  // Undo selects the target as well, which gives back the pair that the merge was offered for.
  SelectOnly(sketch, obj, undo ? target : nullptr);
  return kStatusOk;
}

// Works out the offer again from the current selection and goes ahead only if it is still the
// variant asked for, so a command chosen for an earlier selection does nothing.
int32_t MergeCommand(Sketch& sketch, int32_t variant) {
  SplitMergeOffer offer;
  GObj* mover = nullptr;
  GObj* target = nullptr;
  if (!AnalyzeSplitMerge(sketch, false, &offer, &mover, &target) ||
      offer.action != CommandAction::Merge || offer.variant != variant || mover == nullptr ||
      target == nullptr) {
    return kStatusMissingBlock;
  }
  return variant == kMergePoints ? MergePoints(sketch, mover, target)
                                 : Attach(sketch, mover, target, variant);
}

}  // namespace vel
