// Splitting a shared free point into several (UndoKind::SplitPoint) and an
// object from its definition (UndoKind::Split, after a Deleted list of the
// loci that cannot outlive it), and the registration of every redefinition kind.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/constants.h"
#include "engine/base/little_endian.h"
#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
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
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {
// Carries out two kinds of split: giving groups of a shared free point's dependents points of
// their own, and freeing an object from its parents. SplitCommand picks the case; SplitPoint or
// SplitFromDefinition then works out the change and packs it into an undo record, leaving the
// existing parent links alone. Pushing the record leads to the Apply functions, which do the
// relinking for redo and undo alike and rewrite the payload so the same bytes serve the next pass
// in the other direction. The Discard functions release what only the record still holds.
constexpr double kScreenLimit = 30000.0;

// Unlinked, hidden, undefined and already selected objects are skipped, so the appliers can pass
// whatever they touched without checking first.
void SelectIfShown(Sketch& sketch, GObj* obj) {
  if (obj != nullptr && GObj::IsLinked(obj) && obj->hidden == 0 && obj->defined != 0 &&
      !IsSelected(obj)) {
    SelectObject(sketch, obj);
  }
}

// Repoint and both appliers call this, so one split can raise the counters several times; they
// tell that something changed, not how many steps ran.
void BumpChange(Sketch& sketch) {
  ++sketch.changeCounter;
  ++sketch.structureStamp;
}

// Replaces `from` by `to` in the dependent's parent list and moves the
// dependent's registrations with it; false when memory runs out.
bool Repoint(Sketch& sketch, GObj* dependent, GObj* from, GObj* to) {
  uint32_t count = 0;
  uint32_t* items = sketch.heap.GetBlockData(dependent->parents, &count);
  int32_t occurrences = 0;
  // Slots are overwritten in place, so the new parent keeps the old one's position: [from, q,
  // from] becomes [to, q, to] with occurrences 2.
  for (uint32_t i = 0; items != nullptr && i < count; ++i) {
    if (items[i] == static_cast<uint32_t>(from->self)) {
      items[i] = static_cast<uint32_t>(to->self);
      ++occurrences;
    }
  }
  // The dependents list holds one entry for each use, not for each object, so two replaced slots
  // must move two entries or the two sides of the link disagree.
  for (int32_t k = 0; k < occurrences; ++k) {
    sketch.heap.RemovePointer(from->dependents, static_cast<uint32_t>(dependent->self), true);
    if (sketch.heap.AppendPointer(&to->dependents, static_cast<uint32_t>(dependent->self)) != 1) {
      return false;
    }
  }
  BumpChange(sketch);
  return true;
}

// The object is deselected and its area invalidated while still linked, then unlinked but not
// destroyed: the undo record still refers to it and a redo links it again.
void TakeOutPoint(Sketch& sketch, GObj* point) {
  if (!GObj::IsLinked(point)) return;
  if (IsSelected(point)) DeselectObject(sketch, point);
  InvalidateObject(sketch, point);
  GObj::UnlinkFromSketch(sketch, point);
}

// SplitGroups gives each dependent a group number. Group 0 stays with the original point and group
// g goes to made[g - 1], so three groups need two new points. The relinking itself waits for
// ApplySplitPointRecord.
int32_t SplitPoint(Sketch& sketch, GObj* point) {
  MotionSvc().StopMotionsInvolving(sketch, point, 0);
  std::vector<GObj*> dependents;
  const std::vector<int32_t> group = SplitGroups(sketch, point, &dependents);
  const int32_t groups = group.empty() ? 0 : *std::max_element(group.begin(), group.end()) + 1;
  // With fewer than two groups there is nothing to separate, which includes a point without
  // dependents. This exit comes before any object is created, so it needs no cleanup.
  if (groups < 2) {
    ShowEngineMessage(kMessageCannotSplit, 0);
    return kStatusFailure;
  }
  PointD origin{};
  if (!ObjectPosition(sketch, point, &origin)) return kStatusMissingBlock;
  std::vector<GObj*> made;
  // Until the record exists nothing else refers to the new points, so each failure before that
  // must destroy them here.
  auto destroyMade = [&sketch, &made] {
    for (GObj* obj : made) GObj::Destroy(sketch, obj, false, true);
  };
  for (int32_t g = 1; g < groups; ++g) {
    GObj* fresh = CreateObjectWithDefaults(sketch, ConstraintRow::Free, 0, 0, nullptr, 0, false,
                                           false, nullptr);
    if (fresh == nullptr) {
      destroyMade();
      return kStatusOutOfMemory;
    }
    made.push_back(fresh);
    fresh->defined = 1;
    if (point->label.shown != 0) LabelSvc().ShowLabel(&sketch, fresh, true, nullptr, false);
  }
  // The split point and the new ones on a circle about the old place.
  const double count = static_cast<double>(groups);
  double theta = kPi / 12;
  PointD spread{};
  // Angles start at 15 degrees and divide the full turn evenly: three groups give 15, 135 and 255
  // degrees. The sine is subtracted because screen y grows downwards. Place 0 is for the original
  // point and goes only into the record; the new points are placed at once.
  for (int32_t k = 0; k < groups; ++k, theta += kTwoPi / count) {
    const PointD at{origin.x + kSplitSpreadRadius * std::cos(theta),
                    origin.y - kSplitSpreadRadius * std::sin(theta)};
    if (k == 0) {
      spread = at;
    } else {
      PlaceObject(sketch, made[static_cast<size_t>(k - 1)], at);
    }
  }
  int32_t pairs = 0;
  // Only dependents that change parent get a pair; those in group 0 keep the original point and
  // are not recorded.
  for (int32_t g : group) pairs += g > 0 ? 1 : 0;
  // Header word, point, two doubles, then 8 bytes a pair. Three pairs make 48 bytes, and the
  // header states 44 because it leaves itself out; the applier's length check expects 20 plus a
  // multiple of 8.
  const int32_t payload = 4 + 4 + 16 + 8 * pairs;
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(UndoKind::SplitPoint);
  descriptor.genusSelector = kGenusSelectorNone;
  uint8_t* write = nullptr;
  UndoRecord* record = UndoRecord::Create(&sketch, descriptor, 0, payload, &write);
  if (record == nullptr) {
    destroyMade();
    return kStatusOutOfMemory;
  }
  le::Put32(write, UndoHeaderWord(UndoKind::SplitPoint, static_cast<uint32_t>(payload - 4)));
  le::Put32(write + 4, static_cast<uint32_t>(point->self));
  le::PutDouble(write + 8, spread.x);
  le::PutDouble(write + 16, spread.y);
  write += 24;
  for (size_t i = 0; i < dependents.size(); ++i) {
    if (group[i] == 0) continue;
    le::Put32(write, static_cast<uint32_t>(dependents[i]->self));
    le::Put32(write + 4, static_cast<uint32_t>(made[static_cast<size_t>(group[i] - 1)]->self));
    write += 8;
  }
  UndoRecord::Close(record, write);
  PushUndoRecord(sketch, record, true);
  // The push reports no status of its own here, so success is read from whether the record became
  // the current one.
  return sketch.undoCurrent == record ? kStatusOk : kStatusOutOfMemory;
}

// Objects that cannot outlive the split of obj from its definition: the
// loci and transformed pictures that use it through another parent than
// their first, with everything built on them, dependents first.
std::vector<GObj*> ObjectsRemovedBySplit(Sketch& sketch, GObj* obj) {
  std::vector<GObj*> out;
  for (GObj* dependent : UniqueDependents(sketch, obj)) {
    const ConstraintRow row = RowOf(*dependent);
    if (row != ConstraintRow::Locus && row != ConstraintRow::ValueLocus &&
        row != ConstraintRow::TransformLocus && row != ConstraintRow::TransformPicture) {
      continue;
    }
    bool throughOther = false;
    const int32_t count = ParentCount(sketch, dependent);
    // Counting starts at 1 because use as the first parent alone does not force removal; such a
    // dependent stays.
    for (int32_t i = 1; i < count; ++i)
      throughOther = throughOther || ParentAt(sketch, dependent, i) == obj;
    if (!throughOther) continue;
    GObj** chain = CollectDependentsArray(sketch, dependent);
    if (chain == nullptr) continue;
    for (GObj** at = chain; *at != nullptr; ++at) {
      // Chains of different dependents can overlap, and an object listed twice would be put twice
      // into the Deleted list.
      if (std::find(out.begin(), out.end(), *at) == out.end()) out.push_back(*at);
    }
    FreeMemory(chain);
  }
  // In list order, then reversed: dependents before their parents.
  RenumberObjectList(sketch);
  // The sort relies on the generation numbers just renewed by RenumberObjectList; stale ones could
  // put a parent ahead of its dependent.
  std::sort(out.begin(), out.end(),
            [](const GObj* a, const GObj* b) { return a->generation > b->generation; });
  return out;
}

// Folds the parents' genera into one common genus and packs it with a plural bit: genus 3 gives 4
// for one parent and 5 for several. Without parents or a common genus there is no selector.
int16_t ParentsSelector(Sketch& sketch, const GObj* obj) {
  int32_t genus = 0;
  const int32_t count = ParentCount(sketch, obj);
  for (int32_t i = 0; i < count; ++i) {
    if (const GObj* parent = ParentAt(sketch, obj, i)) genus = CommonGenus(genus, parent->genus);
  }
  if (count == 0 || genus <= 0) return kGenusSelectorNone;
  return static_cast<int16_t>(genus * 2 - 2 + (count > 1 ? 1 : 0));
}

int32_t SplitFromDefinition(Sketch& sketch, GObj* obj) {
  MotionSvc().StopMotionsInvolving(sketch, obj, 0);
  const std::vector<GObj*> removed = ObjectsRemovedBySplit(sketch, obj);
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(UndoKind::Split);
  descriptor.genusSelector = ParentsSelector(sketch, obj);
  const auto listed = static_cast<int32_t>(removed.size());
  // Two sub-records share the payload: a Deleted header with 4 bytes an object, and a Split header
  // with a 20-byte body. Two removed objects make 4 + 8 + 4 + 20 = 36 bytes. With none removed,
  // the Deleted header is still written with length 0.
  const int32_t payload = 4 + 4 * listed + 4 + 20;
  uint8_t* write = nullptr;
  UndoRecord* record = UndoRecord::Create(&sketch, descriptor, 0, payload, &write);
  if (record == nullptr) return kStatusOutOfMemory;
  le::Put32(write, UndoHeaderWord(UndoKind::Deleted, static_cast<uint32_t>(4 * listed)));
  write += 4;
  for (GObj* at : removed) {
    le::Put32(write, static_cast<uint32_t>(at->self));
    write += 4;
  }
  // The definition is filled in by the redo that takes it away.
  le::Put32(write, UndoHeaderWord(UndoKind::Split, 20));
  // Only the object's reference is known now. The other 16 bytes of the body are for row, genus,
  // parents and params, in that order, as the applier reads them.
  le::Put32(write + 4, static_cast<uint32_t>(obj->self));
  write += 24;
  UndoRecord::Close(record, write);
  PushUndoRecord(sketch, record, true);
  return sketch.undoCurrent == record ? kStatusOk : kStatusOutOfMemory;
}

// Rounds to a whole number before limiting, so 30012.6 becomes 30000 and 12.5 becomes 13.
double ClampToScreen(double v) {
  return std::clamp(std::round(v), -kScreenLimit, kScreenLimit);
}

}  // namespace

int32_t ApplySplitPointRecord(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  if (sub.length < 20 || (sub.length - 20) % 8 != 0) return kStatusMalformed;
  GObj* point = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload)));
  if (point == nullptr) return kStatusMalformed;
  std::vector<std::pair<GObj*, GObj*>> pairs;
  // References are resolved for the whole record before anything is altered, so a malformed pair
  // leaves the sketch as it was.
  for (uint32_t offset = 20; offset + 8 <= sub.length; offset += 8) {
    GObj* dependent = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload + offset)));
    GObj* fresh = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload + offset + 4)));
    if (dependent == nullptr || fresh == nullptr) return kStatusMalformed;
    pairs.emplace_back(dependent, fresh);
  }
  PointD current{};
  if (!ObjectPosition(sketch, point, &current)) return kStatusMalformed;
  // The stored and current positions trade places, which lets one record serve both directions.
  // The current position must be read before the point moves.
  PlaceObject(sketch, point,
              PointD{le::GetDouble(sub.payload + 4), le::GetDouble(sub.payload + 12)});
  le::PutDouble(sub.payload + 4, current.x);
  le::PutDouble(sub.payload + 12, current.y);
  BumpChange(sketch);
  std::vector<GObj*> touched{point};
  if (!undo) {
    for (auto& [dependent, fresh] : pairs) {
      // Several dependents may share a new point, so it is linked for the first pair and found
      // linked for the rest.
      if (!GObj::IsLinked(fresh)) GObj::LinkIntoSketch(sketch, fresh, point->self);
      if (!Repoint(sketch, dependent, point, fresh)) return kStatusOutOfMemory;
      if (Hooks(sketch).onParentsRedefined) Hooks(sketch).onParentsRedefined(sketch, fresh);
      LabelSvc().PropagateNameChange(&sketch, fresh);
      if (std::find(touched.begin(), touched.end(), fresh) == touched.end())
        touched.push_back(fresh);
    }
  } else {
    for (auto& [dependent, fresh] : pairs) {
      if (!Repoint(sketch, dependent, fresh, point)) return kStatusOutOfMemory;
      // A new point leaves the sketch only once its last dependent has gone back; taking it out
      // earlier would leave the remaining pairs pointing at an unlinked parent.
      if (sketch.heap.GetBlockInfo(fresh->dependents).count == 0) TakeOutPoint(sketch, fresh);
    }
    RenumberObjectList(sketch);
    EnsureDependentsOrder(sketch, point);
    if (Hooks(sketch).onParentsRedefined) Hooks(sketch).onParentsRedefined(sketch, point);
    LabelSvc().PropagateNameChange(&sketch, point);
  }
  RecomputeWithDependents(sketch, touched);
  for (GObj* obj : touched) SelectIfShown(sketch, obj);
  return kStatusOk;
}

// On the redo side the split is undone, so its new points are unlinked and only this record refers
// to them. On the other side they belong to the sketch and must stay.
void DiscardSplitPointRecord(Sketch& sketch, const UndoSubRecord& sub, bool redoSide) {
  if (!redoSide) return;
  for (uint32_t offset = 20; offset + 8 <= sub.length; offset += 8) {
    GObj* fresh = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload + offset + 4)));
    if (fresh != nullptr && !GObj::IsLinked(fresh)) GObj::Destroy(sketch, fresh, false, true);
  }
}

int32_t ApplySplitDefinitionRecord(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  if (sub.length < 20) return kStatusMalformed;
  GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload)));
  if (obj == nullptr) return kStatusMalformed;
  const bool picture = ClassOf(obj) == ObjectClass::Picture;
  const PictureRedefineHooks& pictureHooks = GetPictureRedefineHooks(sketch);
  InvalidateObject(sketch, obj);
  // The object is out of the layer ring while its row and genus change. Each exit below this line
  // has to insert it again, including the out-of-memory one.
  GObj::RemoveFromLayerRing(sketch, obj);
  if (!undo) {
    PointD at{};
    // Position and corner are read before the parents are detached, since they still come from the
    // definition being removed.
    ObjectPosition(sketch, obj, &at);
    PointD corner{};
    if (picture &&
        (pictureHooks.screenCorner == nullptr || !pictureHooks.screenCorner(obj, &corner))) {
      corner = at;
    }
    le::PutI32(sub.payload + 4, obj->row);
    le::PutI32(sub.payload + 8, obj->genus);
    // Ownership of the parents and params blocks passes to the record. The object's handles are
    // cleared below so that the blocks do not have two owners.
    le::Put32(sub.payload + 12, obj->parents);
    le::Put32(sub.payload + 16, obj->params);
    GObj::DetachFromParents(sketch, obj);
    obj->parents = 0;
    obj->params = 0;
    SetRow(*obj, ConstraintRow::Free);
    if (picture) {
      if (pictureHooks.setAnchored != nullptr) pictureHooks.setAnchored(sketch, obj, false);
      PlaceObject(sketch, obj,
                  PointD{corner.x + kSplitDefinitionOffset, corner.y + kSplitDefinitionOffset});
    } else {
      SetGenus(*obj, Genus::Point);
      PlaceObject(sketch, obj,
                  PointD{ClampToScreen(at.x + kSplitDefinitionOffset),
                         ClampToScreen(at.y + kSplitDefinitionOffset)});
    }
    if (obj->label.level == 4) obj->label.level = 6;
    obj->defined = 1;
  } else {
    HeapHandle parents = le::Get32(sub.payload + 12);
    const HeapHandle params = le::Get32(sub.payload + 16);
    if (parents != 0 && GObj::SetParents(sketch, obj, parents) == 0) {
      // SetParents gave the block up; the object stays free.
      le::Put32(sub.payload + 12, 0);
      GObj::InsertIntoLayerRing(sketch, obj);
      return kStatusOutOfMemory;
    }
    obj->row = le::GetI32(sub.payload + 4);
    obj->genus = le::GetI32(sub.payload + 8);
    // The params block the free object may have gained is released before the recorded one takes
    // its place.
    sketch.heap.Free(&obj->params);
    obj->params = params;
    // The blocks belong to the object again, so the record's handles are zeroed; otherwise
    // discarding the record would free blocks still in use.
    for (uint32_t offset = 12; offset < 20; offset += 4) le::Put32(sub.payload + offset, 0);
    if (obj->label.level == 6) obj->label.level = 4;
    if (picture && pictureHooks.setAnchored != nullptr) {
      pictureHooks.setAnchored(sketch, obj, RowOf(*obj) == ConstraintRow::PictureAtPoint);
    }
    // The object may now stand ahead of its restored parents in the list, so it is moved behind
    // them first and its own dependents are then put in order after it.
    EnsureAfterParents(sketch, obj);
    EnsureDependentsOrder(sketch, obj);
  }
  BumpChange(sketch);
  GObj::InsertIntoLayerRing(sketch, obj);
  if (Hooks(sketch).onParentsRedefined) Hooks(sketch).onParentsRedefined(sketch, obj);
  LabelSvc().PropagateNameChange(&sketch, obj);
  RecomputeWithDependents(sketch, {obj});
  SelectIfShown(sketch, obj);
  return kStatusOk;
}

void DiscardSplitDefinitionRecord(Sketch& sketch, const UndoSubRecord& sub, bool /*redoSide*/) {
  if (sub.length < 20) return;
  // Only the done side holds a definition; the other holds zeros.
  for (uint32_t offset = 12; offset < 20; offset += 4) {
    HeapHandle handle = le::Get32(sub.payload + offset);
    sketch.heap.Free(&handle);
    // Clearing the handle keeps a repeated discard from freeing the same block again.
    le::Put32(sub.payload + offset, 0);
  }
}

int32_t SplitCommand(Sketch& sketch, int32_t variant) {
  SplitMergeOffer offer;
  GObj* obj = nullptr;
  GObj* unused = nullptr;
  // The split from definition was offered with or without Shift; the
  // command takes whichever fits.
  if (!AnalyzeSplitMerge(sketch, variant == kSplitFromDefinition, &offer, &obj, &unused) ||
      offer.action != CommandAction::Split || offer.variant != variant || obj == nullptr) {
    // A lone free point whose dependents cannot be told apart: say so.
    const std::vector<GObj*> selected = RedefineSelection(sketch);
    // The one case let through is a single selected free point; SplitPoint then finds fewer than
    // two groups and shows the message. Other mismatches return without one.
    if (variant != kSplitPoint || selected.size() != 1 ||
        ClassOf(selected[0]) != ObjectClass::Point || RowOf(*selected[0]) != ConstraintRow::Free) {
      return kStatusMissingBlock;
    }
    obj = selected[0];
  }
  return variant == kSplitPoint ? SplitPoint(sketch, obj) : SplitFromDefinition(sketch, obj);
}

void InstallRedefinition() {
  RegisterUndoKind(UndoKind::MergePoints, UndoKindHandler{&ApplyMergeRecord, &DiscardMergeRecord});
  RegisterUndoKind(UndoKind::MergeInto, UndoKindHandler{&ApplyAttachRecord, nullptr});
  RegisterUndoKind(UndoKind::SplitPoint,
                   UndoKindHandler{&ApplySplitPointRecord, &DiscardSplitPointRecord});
  RegisterUndoKind(UndoKind::Split,
                   UndoKindHandler{&ApplySplitDefinitionRecord, &DiscardSplitDefinitionRecord});
  // MergeData has no applier: its sub-record carries saved parent lists, and the history only has
  // to release them.
  RegisterUndoKind(UndoKind::MergeData, UndoKindHandler{nullptr, &DiscardMergeData});
  RegisterUndoKind(UndoKind::GroupRelink, UndoKindHandler{&ApplyOrientationFlips, nullptr});
}

}  // namespace vel
