// Undo and redo of history steps. Every sub-record is applied in record
// order for both directions; creation and deletion lists relink or unlink
// their objects, hide and show lists toggle them, and state swaps exchange
// the saved state with the live one, so applying a swap twice restores it.
#include "engine/sketch/undo_apply.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/little_endian.h"
#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/motion_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/drag_plan.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_capture.h"
#include "engine/sketch/undo_hooks.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

uint32_t ListedCount(const UndoSubRecord& sub) {
  return sub.length / 4;
}
GObj* ListedAt(const Sketch& sketch, const UndoSubRecord& sub, uint32_t i) {
  return sketch.At(static_cast<ObjRef>(le::Get32(sub.payload + 4 * i)));
}
bool IsListed(const UndoSubRecord* sub, const GObj* obj) {
  if (sub == nullptr) return false;
  for (uint32_t i = 0; i < ListedCount(*sub); ++i) {
    if (static_cast<ObjRef>(le::Get32(sub->payload + 4 * i)) == obj->self) return true;
  }
  return false;
}

bool ShownAndDefined(const GObj* obj) {
  return GObj::IsLinked(obj) && obj->hidden == kShown && obj->defined != 0;
}

// The mark slots hear which kind of step took the object out (1 undo of a
// creation, 2 redo of a deletion): the object may come back, so its marks
// wait for it instead of being dropped.
void TakeOut(Sketch& sketch, GObj* obj, int32_t unlinkKind) {
  if (IsSelected(obj)) DeselectObject(sketch, obj);
  InvalidateObject(sketch, obj);
  GObj::DetachFromParents(sketch, obj);
  // Its place, for the step that brings it back.
  if (GObj::IsLinked(obj)) {
    const GObj* before = sketch.At(obj->prev);
    obj->takenAfter = before != nullptr ? before->self : kNoObject;
    obj->takenAfterSerial = before != nullptr ? before->serial : 0;
    obj->takeOutOrder = ++sketch.takeOutCount;
    obj->takenRingAfter = kUnlinked;
    const int32_t layer = GObj::GetLayer(sketch, obj);
    if (obj->ringNext != kUnlinked && layer >= 0 && layer < kLayerCount) {
      const GObj* drawnBefore = sketch.At(obj->ringPrev);
      const bool head = sketch.layerRings[static_cast<size_t>(layer)] == obj->self;
      obj->takenRingAfter = head || drawnBefore == nullptr ? kNoObject : drawnBefore->self;
      obj->takenRingAfterSerial = head || drawnBefore == nullptr ? 0 : drawnBefore->serial;
    }
  }
  GObj::UnlinkFromSketch(sketch, obj);
  if (Hooks(sketch).onMarkedObjectChanged)
    Hooks(sketch).onMarkedObjectChanged(sketch, obj, unlinkKind);
}

// Dependents that later steps did not take out cannot outlive the object
// they hang on; those the same list takes out are spared for the history.
void UnlinkSparing(Sketch& sketch, GObj* obj, const UndoSubRecord* listed) {
  const int32_t unlinkKind = listed != nullptr && listed->kind == UndoKind::Deleted ? 2 : 1;
  if (obj == nullptr || !GObj::IsLinked(obj)) return;
  // Lists name dependents before their parents, so usually none is left
  // and the walk down the sketch list is not needed.
  if (sketch.heap.GetBlockInfo(obj->dependents).count == 0) {
    TakeOut(sketch, obj, unlinkKind);
    return;
  }
  GObj* head = obj;
  CollectDependents(sketch, &head, true);
  ReverseUpdateChain(sketch, &head);  // the last dependent first, the object last
  for (GObj* at = head; at != nullptr && at != obj;) {
    GObj* next = sketch.At(at->nextInChain);
    at->nextInChain = kNoObject;
    if (IsListed(listed, at)) {
      TakeOut(sketch, at, unlinkKind);
    } else {
      if (IsSelected(at)) DeselectObject(sketch, at);
      InvalidateObject(sketch, at);
      GObj::Destroy(sketch, at, true, true);
    }
    at = next;
  }
  obj->nextInChain = kNoObject;
  TakeOut(sketch, obj, unlinkKind);
}

int32_t ApplyLifeList(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  const bool remove = (sub.kind == UndoKind::Created) == undo;
  const uint32_t count = ListedCount(sub);
  if (remove) {
    for (uint32_t i = 0; i < count; ++i) UnlinkSparing(sketch, ListedAt(sketch, sub, i), &sub);
    if (sub.kind == UndoKind::Created) {
      for (uint32_t i = 0; i < count; ++i) {
        GObj* obj = ListedAt(sketch, sub, i);
        if (obj == nullptr) continue;
        const int32_t parents = ParentCount(sketch, obj);
        for (int32_t p = 0; p < parents; ++p) {
          GObj* parent = ParentAt(sketch, obj, p);
          if (parent != nullptr && ShownAndDefined(parent) &&
              ClassOf(parent) != ObjectClass::CoordSystem) {
            SelectObject(sketch, parent);
          }
        }
      }
    }
    return kStatusOk;
  }
  std::vector<GObj*> back;
  for (uint32_t i = count; i-- > 0;) {
    GObj* obj = ListedAt(sketch, sub, i);
    if (obj != nullptr && !GObj::IsLinked(obj)) back.push_back(obj);
  }
  const int32_t result = RestoreToOwnPlaces(sketch, &back);
  for (GObj* obj : back) {
    if (ShownAndDefined(obj) && ClassOf(obj) != ObjectClass::CoordSystem) SelectObject(sketch, obj);
  }
  return result;
}

// The state the step's UndoKind::HiddenStates pairs give the object on its hidden side;
// hidden by the user when none names it.
int32_t HiddenStateOf(const UndoSubRecord& list, const GObj* obj) {
  uint8_t* at = list.rest;
  UndoSubRecord sub;
  while (NextUndoSubRecord(&at, list.end, &sub)) {
    if (sub.kind != UndoKind::HiddenStates) continue;
    for (uint32_t offset = 0; offset + 8 <= sub.length; offset += 8) {
      if (static_cast<ObjRef>(le::Get32(sub.payload + offset)) != obj->self) continue;
      const auto state = static_cast<int32_t>(le::Get32(sub.payload + offset + 4));
      if (state > kShown && state <= kHiddenUnderNewObject) return state;
    }
  }
  return kHiddenByUser;
}

int32_t ApplyHideList(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  const bool hide = (sub.kind == UndoKind::Shown) == undo;
  for (uint32_t i = 0; i < ListedCount(sub); ++i) {
    GObj* obj = ListedAt(sketch, sub, i);
    if (obj == nullptr) continue;
    if (hide) {
      if (IsSelected(obj)) DeselectObject(sketch, obj);
      GObj::SetHiddenState(sketch, obj, HiddenStateOf(sub, obj), false);
    } else {
      GObj::SetHiddenState(sketch, obj, kShown, false);
      if (ShownAndDefined(obj)) SelectObject(sketch, obj);
    }
  }
  return kStatusOk;
}

int32_t ApplySelectionList(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  if (sub.kind == UndoKind::Selection) {
    if (!undo) return kStatusOk;
    ClearSelection(sketch);
  }
  for (uint32_t i = 0; i < ListedCount(sub); ++i) {
    GObj* obj = ListedAt(sketch, sub, i);
    if (obj != nullptr && ShownAndDefined(obj)) SelectObject(sketch, obj);
  }
  return kStatusOk;
}

int32_t ApplyCallback(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  UndoCallback function = nullptr;
  void* userData = nullptr;
  if (!ReadUndoCallback(sub, &function, &userData) || function == nullptr) {
    return kStatusMalformed;
  }
  return function(sketch, userData, undo ? kUndoMessageUndo : kUndoMessageRedo, nullptr);
}

// The data sub-records of a state swap: the class states, then any saved
// parameter-block words and parameter values.
struct SwapData {
  UndoSubRecord states;
  uint8_t* extrasBegin = nullptr;  // the first sub-record after the states
  uint8_t* extrasEnd = nullptr;    // the first sub-record that is not 23 or 24
};

constexpr uint32_t kParamValueEntry = 12;  // object, 64-bit value

bool ParamValuesWellFormed(const UndoSubRecord& sub) {
  for (uint32_t offset = 0; offset + 4 <= sub.length; offset += kParamValueEntry) {
    if (le::Get32(sub.payload + offset) == 0) return true;
    if (sub.length - offset < kParamValueEntry) return false;
  }
  return true;
}

bool GatherSwapData(const Sketch& sketch, const UndoSubRecord& sub, SwapData* data) {
  uint8_t* at = sub.rest;
  if (!NextUndoSubRecord(&at, sub.end, &data->states) ||
      data->states.kind != UndoKind::ClassStates) {
    return false;
  }
  data->extrasBegin = at;
  UndoSubRecord extra;
  uint8_t* next = at;
  while (NextUndoSubRecord(&next, sub.end, &extra)) {
    if (extra.kind == UndoKind::ParamWords) {
      if (extra.length < 4) return false;
    } else if (extra.kind == UndoKind::ParamValues) {
      if (!ParamValuesWellFormed(extra)) return false;
    } else {
      break;
    }
    at = next;
  }
  data->extrasEnd = at;
  for (uint32_t i = 0; i < ListedCount(sub); ++i) {
    if (ListedAt(sketch, sub, i) == nullptr) return false;
  }
  return true;
}

void SwapParamWords(Sketch& sketch, const UndoSubRecord& sub) {
  GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload)));
  if (obj == nullptr) return;
  MotionSvc().StopMotionsInvolving(sketch, obj, 0);
  uint32_t count = 0;
  uint32_t* words = sketch.heap.GetBlockData(obj->params, &count);
  if (words == nullptr) return;
  const uint32_t saved = (sub.length - 4) / 4;
  const uint32_t n = saved < count ? saved : count;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* slot = sub.payload + 4 + 4 * i;
    const uint32_t live = words[i];
    words[i] = le::Get32(slot);
    le::Put32(slot, live);
  }
}

void SwapParamValues(Sketch& sketch, const UndoSubRecord& sub) {
  const UndoHooks& hooks = GetUndoHooks(sketch);
  for (uint32_t offset = 0; offset + kParamValueEntry <= sub.length; offset += kParamValueEntry) {
    const ObjRef ref = static_cast<ObjRef>(le::Get32(sub.payload + offset));
    if (ref == kNoObject) break;
    GObj* obj = sketch.At(ref);
    double live = 0.0;
    if (obj == nullptr || hooks.getParameterValue == nullptr ||
        hooks.setParameterValue == nullptr || !hooks.getParameterValue(sketch, obj, &live)) {
      continue;
    }
    uint8_t* slot = sub.payload + offset + 4;
    double saved = 0.0;
    std::memcpy(&saved, slot, 8);
    hooks.setParameterValue(sketch, obj, saved);
    std::memcpy(slot, &live, 8);
    GObj::RecomputeAndInvalidate(sketch, obj);
  }
}

void RecomputeSwapped(Sketch& sketch, GObj* head) {
  if (head == nullptr) return;
  MarkedObject* marked = nullptr;
  if (CollectMarkedObjects(sketch, head, &marked) && marked != nullptr) {
    RecomputeMarkedObjects(sketch, marked);
    FreeMemory(marked);
    return;
  }
  // Without memory for the list: the chain and its dependents in list
  // order, which needs none.
  CollectDependents(sketch, &head, false);
  RecomputeObjectList(sketch, head);
}

int32_t ApplyStateSwap(Sketch& sketch, const UndoSubRecord& sub) {
  SwapData data;
  if (!GatherSwapData(sketch, sub, &data)) return kStatusMalformed;
  UndoSubRecord extra;
  for (uint8_t* at = data.extrasBegin; at < data.extrasEnd;) {
    if (!NextUndoSubRecord(&at, sub.end, &extra)) break;
    if (extra.kind == UndoKind::ParamWords) SwapParamWords(sketch, extra);
  }
  for (uint8_t* at = data.extrasBegin; at < data.extrasEnd;) {
    if (!NextUndoSubRecord(&at, sub.end, &extra)) break;
    if (extra.kind == UndoKind::ParamValues) SwapParamValues(sketch, extra);
  }

  const UndoHooks& hooks = GetUndoHooks(sketch);
  uint8_t* state = data.states.payload;
  int32_t remaining = static_cast<int32_t>(data.states.length);
  int32_t result = kStatusOk;
  GObj* head = nullptr;
  GObj* tail = nullptr;
  for (uint32_t i = 0; i < ListedCount(sub); ++i) {
    GObj* obj = ListedAt(sketch, sub, i);
    MotionSvc().StopMotionsInvolving(sketch, obj, 0);
    InvalidateObject(sketch, obj);
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls != nullptr && cls->TransferState != nullptr) {
      TransferContext context(sketch);
      context.op = kTransferSwap;
      context.advance = 1;
      context.source.kind = kEndpointObject;
      context.source.object = obj->self;
      context.destination.kind = kEndpointMemory;
      context.destination.position = state;
      context.destination.size = remaining;
      const Status status = cls->TransferState(&context);
      if (IsFailure(status)) {
        result = status;
        break;
      }
      state = context.destination.position;
      remaining = context.destination.size;
    }
    const ConstraintDesc* row = GetConstraint(obj->row);
    if (row != nullptr && (row->rowFlags & kRowFreeParameter) != 0 &&
        hooks.placeAtOwnPosition != nullptr) {
      hooks.placeAtOwnPosition(sketch, obj);
    }
    ++obj->recomputeCount;
    MarkPaintChange(sketch, obj->self);
    if (cls != nullptr && cls->textCategory >= 1 && cls->textCategory <= 5 &&
        obj->givenIndex == -1) {
      if (TextLayoutRoutine layout = GetTextLayoutRoutine(sketch, cls->textCategory))
        layout(sketch, obj);
    }
    obj->nextInChain = kNoObject;
    if (tail == nullptr) {
      head = obj;
    } else {
      tail->nextInChain = obj->self;
    }
    tail = obj;
  }
  RecomputeSwapped(sketch, head);
  return result;
}

int32_t ApplySubRecord(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  switch (sub.kind) {
    case UndoKind::Created:
    case UndoKind::Deleted:
      return ApplyLifeList(sketch, sub, undo);
    case UndoKind::Hidden:
    case UndoKind::Shown:
      return ApplyHideList(sketch, sub, undo);
    case UndoKind::StateSwap:
    case UndoKind::MotionSwap:
      return ApplyStateSwap(sketch, sub);
    case UndoKind::Reselect:
    case UndoKind::Selection:
      return ApplySelectionList(sketch, sub, undo);
    case UndoKind::Callback:
      return ApplyCallback(sketch, sub, undo);
    case UndoKind::Looks:
      return ApplyLookSwap(sketch, sub);
    case UndoKind::LabelCounters:
      return ApplyLabelCounters(sketch, sub, undo);
    case UndoKind::InteriorColor:
      return ApplyInteriorColor(sketch, sub, undo);
    case UndoKind::ClassStates:
    case UndoKind::HiddenStates:
    case UndoKind::ParamWords:
    case UndoKind::ParamValues:
    case UndoKind::Header:
    case UndoKind::Name:
      return kStatusOk;  // data read by the sub-record they follow
    default:
      break;
  }
  const UndoKindHandler* handler = FindUndoKindHandler(sub.kind);
  if (handler != nullptr && handler->apply != nullptr) return handler->apply(sketch, sub, undo);
  return kStatusOk;
}

// The object that the history's last take-out found before this one, when
// it is linked again; otherwise false (never taken out, or that object is
// gone).
bool OwnPlace(const Sketch& sketch, const GObj* obj, ObjRef* after) {
  if (obj->takenAfter == kUnlinked) return false;
  if (obj->takenAfter == kNoObject) {
    *after = kNoObject;
    return true;
  }
  const GObj* before = sketch.At(obj->takenAfter);
  if (before == nullptr || before->serial != obj->takenAfterSerial || !GObj::IsLinked(before)) {
    return false;
  }
  *after = before->self;
  return true;
}

// Puts an object that came back to its own list place back where it was
// drawn in its layer, which the ring's own placement rules need not give.
void ReturnToRingPlace(Sketch& sketch, GObj* obj) {
  const int32_t layer = GObj::GetLayer(sketch, obj);
  if (obj->takenRingAfter == kUnlinked || obj->ringNext == kUnlinked || layer < 0 ||
      layer >= kLayerCount) {
    return;
  }
  GObj* after = nullptr;
  if (obj->takenRingAfter != kNoObject) {
    after = sketch.At(obj->takenRingAfter);
    if (after == nullptr || after == obj || after->serial != obj->takenRingAfterSerial ||
        after->ringNext == kUnlinked || GObj::GetLayer(sketch, after) != layer) {
      return;
    }
  }
  GObj::RemoveFromLayerRing(sketch, obj);
  ObjRef& head = sketch.layerRings[static_cast<size_t>(layer)];
  GObj* first = sketch.At(head);
  if (first == nullptr) {
    obj->ringPrev = obj->ringNext = obj->self;
    head = obj->self;
    return;
  }
  const bool asHead = after == nullptr;
  if (asHead) after = sketch.At(first->ringPrev);
  GObj* next = sketch.At(after->ringNext);
  obj->ringPrev = after->self;
  obj->ringNext = next->self;
  after->ringNext = obj->self;
  next->ringPrev = obj->self;
  if (asHead) head = obj->self;
}

}  // namespace

int32_t RestoreToOwnPlaces(Sketch& sketch, std::vector<GObj*>* objects) {
  // The last taken out first: the object each one followed is then back
  // already, and the list is again as it was before each take-out.
  std::stable_sort(objects->begin(), objects->end(),
                   [](const GObj* a, const GObj* b) { return a->takeOutOrder > b->takeOutOrder; });
  std::vector<GObj*> displaced;
  for (GObj* obj : *objects) {
    if (GObj::IsLinked(obj)) continue;
    ObjRef after = kUnlinked;
    const bool own = OwnPlace(sketch, obj, &after);
    const int32_t result = RestoreAfterRelink(sketch, obj, own ? after : sketch.lastObject);
    if (result != kStatusOk) return result;
    if (own) {
      ReturnToRingPlace(sketch, obj);
    } else {
      displaced.push_back(obj);
    }
    obj->takenAfter = obj->takenRingAfter = kUnlinked;
  }
  // An object at the end may stand before a dependent that went back to
  // its own place: parents must come first.
  if (!displaced.empty()) {
    for (GObj* obj : *objects) GObj::RelinkAfterParents(sketch, obj);
  }
  return kStatusOk;
}

void UnlinkForUndo(Sketch& sketch, GObj* obj) {
  UnlinkSparing(sketch, obj, nullptr);
}

int32_t RestoreAfterRelink(Sketch& sketch, GObj* obj, ObjRef after) {
  if (obj == nullptr || GObj::IsLinked(obj)) return kStatusOk;
  // Parents first, on a copy of the list: a failed registration frees the
  // block it was given, and the object must keep its own to come back later.
  HeapHandle original = obj->parents;
  if (original != 0) {
    HeapHandle copy = 0;
    if (!sketch.heap.CopyBlock(original, &copy)) return kStatusOutOfMemory;
    if (!GObj::SetParents(sketch, obj, copy)) {
      obj->parents = original;
      return kStatusOutOfMemory;
    }
    sketch.heap.Free(&original);
  }
  obj->ringPrev = obj->ringNext = kUnlinked;
  obj->generation = 0;
  GObj::LinkIntoSketch(sketch, obj, after);
  const UndoHooks& hooks = GetUndoHooks(sketch);
  if (hooks.freeLabelNode != nullptr) hooks.freeLabelNode(sketch, obj);
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && (cls->valueTextOps != nullptr || cls->hasValueTextOps != 0) &&
      hooks.valueTextAccepts != nullptr && hooks.refreshValueText != nullptr &&
      (hooks.valueTextAccepts(sketch, obj, kValueTextRequestEntry) ||
       hooks.valueTextAccepts(sketch, obj, kValueTextRequestRestore))) {
    hooks.refreshValueText(sketch, obj);
  }
  const int32_t level = obj->label.level;
  if ((level == 2 || level == 4) && hooks.generateLabel != nullptr) {
    obj->label.level = 0;
    hooks.generateLabel(sketch, obj, level);
  }
  InvalidateObject(sketch, obj);
  return kStatusOk;
}

int32_t ApplyUndoRecord(Sketch& sketch, UndoRecord* record, bool undo) {
  if (record == nullptr) return kStatusMissingBlock;
  uint8_t* end = record->bytes + record->capacity;
  UndoSubRecord sub;
  // The looks are what the step left last: undo takes them back before the
  // rest (an object shown again would place its label in the looks it had
  // after the step), redo gives them after it.
  std::vector<GObj*> renamed;
  auto applyLooks = [&]() {
    uint8_t* at = FirstUndoSubRecord(record);
    while (NextUndoSubRecord(&at, end, &sub)) {
      if (sub.kind == UndoKind::Looks) ApplyLookSwap(sketch, sub, &renamed);
    }
  };
  if (undo) applyLooks();
  uint8_t* at = FirstUndoSubRecord(record);
  while (NextUndoSubRecord(&at, end, &sub)) {
    if (sub.kind == UndoKind::Looks) continue;
    const int32_t result = ApplySubRecord(sketch, sub, undo);
    if (result != kStatusOk) return result;
  }
  if (!undo) applyLooks();
  // A value that shows its name is built again once the step is whole.
  const UndoHooks& hooks = GetUndoHooks(sketch);
  for (GObj* obj : renamed) {
    if (hooks.labelTextSwapped != nullptr && GObj::IsLinked(obj))
      hooks.labelTextSwapped(sketch, obj);
  }
  // The walk ends at the end mark or the end of the bytes; anything else is
  // a header that claims more bytes than the record holds.
  if (at != nullptr && at < end &&
      (end - at < 4 || UndoKindOfHeader(le::Get32(at)) != UndoKind::End)) {
    return kStatusMalformed;
  }
  return kStatusOk;
}

int32_t StepUndoRedo(Sketch& sketch, bool undo) {
  UndoRecord* record = undo ? sketch.undoCurrent : sketch.undoRedo;
  if (record == nullptr) return kStatusMissingBlock;
  ClearSelection(sketch);
  const int32_t result = ApplyUndoRecord(sketch, record, undo);
  if (result != kStatusOk) return result;
  UndoRecord* before = sketch.undoCurrent;
  if (undo) {
    sketch.undoRedo = record;
    sketch.undoCurrent = record->prev;
  } else {
    sketch.undoCurrent = record;
    sketch.undoRedo = record->next;
  }
  NoteUndoPositionChanged(&sketch, before);
  return kStatusOk;
}

}  // namespace vel
