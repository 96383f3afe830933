// The end of a construction: what it built becomes one history step (or,
// abandoned, is taken back), the result is selected and the tool starts
// over.
#include <string>
#include <vector>

#include "engine/base/genus.h"
#include "engine/base/status.h"
#include "engine/objects/batch.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/label_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_capture.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"
#include "interaction/construction_tool_state.h"
#include "interaction/pointer_tools.h"

namespace vel {
namespace {

// The history name of the polygon edges tool's step.
constexpr int16_t kUndoTextPolygonEdges = 27;

// Takes one entry back: made objects are destroyed, shown ones hidden again.
void TakeBack(Sketch& sketch, const WorkEntry& entry) {
  GObj* obj = sketch.At(entry.object);
  if (obj == nullptr) return;
  if ((entry.flags & kEntryExistingGiven) == 0) {
    // Its picture goes with it at the next repaint, not some later one.
    InvalidateObject(sketch, obj);
    ShortRect label;
    if (LabelSvc().GetLabelRect(&sketch, obj, &label)) AddDirtyRect(sketch, label);
    DestroyOwnObject(sketch, obj);
  } else if ((entry.flags & kEntryShownForTool) != 0) {
    GObj::SetHiddenState(sketch, obj, kHiddenByUser, false);
  }
}

// Chains objects through nextInChain, the last one added first.
void Push(GObj** head, int32_t* count, GObj* obj) {
  obj->nextInChain = *head != nullptr ? (*head)->self : kNoObject;
  *head = obj;
  ++*count;
}

int16_t UndoNameFor(const Sketch& sketch, const ConstructionToolState& s, GObj* created) {
  if (s.tool == kToolPolygonEdges) return kUndoTextPolygonEdges;
  int32_t genus = s.toolGenus;
  if (genus == ToIndex(Genus::Polygon)) {
    // The polygon family names the polygon it built.
    for (GObj* at = created; at != nullptr; at = sketch.At(at->nextInChain)) {
      if (ClassOf(at) == ObjectClass::Polygon) {
        genus = at->genus;
        break;
      }
    }
  }
  return static_cast<int16_t>(UndoTextCode(genus, false));
}

}  // namespace

void DestroyPreviewEntries(Sketch& sketch) {
  ConstructionToolState& s = ToolState();
  for (size_t i = s.entries.size(); i-- > 0;) {
    if ((s.entries[i].flags & kEntryPreview) == 0) continue;
    TakeBack(sketch, s.entries[i]);
    s.entries.erase(s.entries.begin() + static_cast<ptrdiff_t>(i));
  }
  s.preview = kNoObject;
}

void DiscardGesture(Sketch& sketch) {
  ConstructionToolState& s = ToolState();
  for (size_t i = s.entries.size(); i-- > 0;) TakeBack(sketch, s.entries[i]);
  s.entries.clear();
  s.preview = kNoObject;
  s.givens.clear();
  s.pointsPlaced = 0;
}

void CommitConstruction(Sketch& sketch, bool destroyPreview, bool abandon, bool beginNext) {
  // Objects the new ones restyle are part of the construction's step.
  const UndoStepCapture capture(&sketch);
  ConstructionToolState& s = ToolState();
  if (abandon) {
    DiscardGesture(sketch);
  } else if (destroyPreview) {
    DestroyPreviewEntries(sketch);
  }

  GObj* created = nullptr;
  GObj* shown = nullptr;
  int32_t nCreated = 0;
  int32_t nShown = 0;
  // A custom tool selects its results, the steps it does not hide.
  std::vector<GObj*> results;
  for (const WorkEntry& entry : s.entries) {
    GObj* obj = sketch.At(entry.object);
    if (obj == nullptr) continue;
    if ((entry.flags & kEntryResult) != 0 && (entry.flags & kEntryExistingGiven) == 0) {
      results.push_back(obj);
    }
    if ((entry.flags & kEntryExistingGiven) == 0) {
      Push(&created, &nCreated, obj);
    } else if ((entry.flags & kEntryShownForTool) != 0) {
      Push(&shown, &nShown, obj);
    }
  }
  s.entries.clear();
  s.givens.clear();
  s.pointsPlaced = 0;
  ++sketch.changeCounter;

  if (created != nullptr || shown != nullptr) {
    UndoDescriptor descriptor;
    descriptor.nameId = UndoNameOf(created != nullptr ? UndoKind::Created : UndoKind::Shown);
    // A custom tool's step is named after the tool.
    const std::u16string toolName =
        s.tool == kToolAppliedCustom && s.script != nullptr ? s.script->Name() : u"";
    if (!toolName.empty()) {
      descriptor.nameText = toolName.c_str();
    } else {
      descriptor.genusSelector = UndoNameFor(sketch, s, created);
    }
    uint8_t* write = nullptr;
    UndoRecord* record = UndoRecord::Create(&sketch, descriptor, nCreated + nShown + 2, 0, &write);
    if (record == nullptr) {
      // Without its history step the construction cannot stay.
      for (GObj* at = created; at != nullptr;) {
        GObj* next = sketch.At(at->nextInChain);
        DestroyOwnObject(sketch, at);
        at = next;
      }
      for (GObj* at = shown; at != nullptr; at = sketch.At(at->nextInChain)) {
        GObj::SetHiddenState(sketch, at, kHiddenByUser, false);
      }
      ShowEngineMessage(kStatusOutOfMemory, 0);
    } else {
      if (created != nullptr)
        WriteChainRecord(sketch, created, UndoKind::Created, &write, nCreated);
      if (shown != nullptr) WriteChainRecord(sketch, shown, UndoKind::Shown, &write, nShown);
      UndoRecord::Close(record, write);
      PushUndoRecord(sketch, record, false);
      if (created != nullptr) {
        // The polygon edges tool selects its edges, the others their object.
        std::vector<GObj*> select;
        if (s.tool == kToolAppliedCustom) select = results;
        for (GObj* at = created; at != nullptr && s.tool != kToolAppliedCustom;
             at = sketch.At(at->nextInChain)) {
          if (s.tool != kToolPolygonEdges || ClassOf(at) == ObjectClass::Straight)
            select.push_back(at);
          if (s.tool != kToolPolygonEdges) break;
        }
        MarkCoincidentObjects(sketch, created);
        ClearSelection(sketch);
        for (GObj* obj : select) SelectObject(sketch, obj);
      }
    }
  }
  if (beginNext && s.running) BeginConstruction();
}

}  // namespace vel
