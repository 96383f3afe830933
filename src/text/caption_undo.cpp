// The history steps of captions: an edit of the text (UndoKind::CaptionEdit)
// and a drag of the wrap width (UndoKind::CaptionWidth). Both swap the caption's state with the
// step's on every undo and redo.
//
// An edit (20 bytes): object, saved-text slot, parent block, reference
// table, x shift. The saved tree stays in a slot table of this file: the
// step holds its slot number, not its address.
// A width drag (12 bytes): object, s16 x, s16 y, wrap width.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "constructions/caption.h"
#include "engine/base/genus.h"
#include "engine/base/little_endian.h"
#include "engine/base/status.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "text/caption_internal.h"
#include "text/captions.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

constexpr uint32_t kEditBytes = 20;
constexpr uint32_t kWidthBytes = 12;
constexpr uint16_t kEditStepName = 14;
constexpr uint16_t kWidthStepName = 20;

// Saved trees of edit steps; a slot is 1-based, 0 none.
std::vector<TextNode*> g_savedTexts;

int32_t StoreText(TextNode* text) {
  for (size_t i = 0; i < g_savedTexts.size(); ++i) {
    if (g_savedTexts[i] == nullptr) {
      g_savedTexts[i] = text;
      return static_cast<int32_t>(i + 1);
    }
  }
  try {
    g_savedTexts.push_back(text);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return static_cast<int32_t>(g_savedTexts.size());
}

TextNode* TakeText(int32_t slot) {
  if (slot < 1 || static_cast<size_t>(slot) > g_savedTexts.size()) return nullptr;
  TextNode* text = g_savedTexts[static_cast<size_t>(slot) - 1];
  g_savedTexts[static_cast<size_t>(slot) - 1] = nullptr;
  return text;
}

bool ValidSlot(int32_t slot) {
  return slot >= 1 && static_cast<size_t>(slot) <= g_savedTexts.size();
}

struct EditStep {
  ObjRef object = kNoObject;
  int32_t slot = 0;
  HeapHandle parents = 0;
  HeapHandle references = 0;
  int32_t xShift = 0;
};

EditStep ReadEdit(const uint8_t* p) {
  EditStep e;
  e.object = static_cast<ObjRef>(le::Get32(p));
  e.slot = static_cast<int32_t>(le::Get32(p + 4));
  e.parents = le::Get32(p + 8);
  e.references = le::Get32(p + 12);
  e.xShift = static_cast<int32_t>(le::Get32(p + 16));
  return e;
}

void WriteEdit(uint8_t* p, const EditStep& e) {
  le::Put32(p, static_cast<uint32_t>(e.object));
  le::Put32(p + 4, static_cast<uint32_t>(e.slot));
  le::Put32(p + 8, e.parents);
  le::Put32(p + 12, e.references);
  le::Put32(p + 16, static_cast<uint32_t>(e.xShift));
}

void Shift(GObj* obj, int32_t dx) {
  obj->screenRect.left = static_cast<int16_t>(std::clamp(obj->screenRect.left + dx, -30000, 30000));
  obj->screenRect.right =
      static_cast<int16_t>(std::clamp(obj->screenRect.right + dx, -30000, 30000));
}

// Installs the step's text, parents and table on the caption and leaves
// the caption's own in the step.
void SwapEdit(Sketch& sketch, GObj* obj, EditStep* step, bool undo) {
  Caption* c = AsCaption(obj);
  InvalidateObject(sketch, obj);
  TextNode* other = TakeText(step->slot);
  TextNode* mine = c->text.root;
  c->text.root = nullptr;
  caption::ReplaceText(obj, other, nullptr);
  step->slot = StoreText(mine);

  const HeapHandle myParents = obj->parents;
  GObj::DetachFromParents(sketch, obj);
  obj->parents = 0;
  GObj::SetParents(sketch, obj, step->parents);
  if (GObj::IsLinked(obj)) GObj::RelinkAfterParents(sketch, obj);
  step->parents = myParents;
  std::swap(c->references, step->references);

  if (RowOf(*obj) != ConstraintRow::PeggedText) {
    const bool refers = c->references != 0;
    obj->row = refers ? ToIndex(ConstraintRow::HyperlinkText) : ToIndex(ConstraintRow::Free);
    obj->genus = refers ? ToIndex(Genus::ReferenceCaption) : ToIndex(Genus::Caption);
  }
  Shift(obj, undo ? -step->xShift : step->xShift);
  // The table names its nodes in text order: collect them again.
  c->nodes = new (std::nothrow) CaptionNodes;
  if (c->nodes != nullptr) CollectReferenceNodes(c->text.root, &c->nodes->choices);
  RefreshNames(sketch, obj);
  caption::ResetLayout(sketch, obj);
  GObj::RecomputeDependents(sketch, obj);
  InvalidateObject(sketch, obj);
}

int32_t ApplyEdit(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  if (sub.length < kEditBytes) return kStatusMalformed;
  EditStep step = ReadEdit(sub.payload);
  GObj* obj = sketch.At(step.object);
  if (!HasCaptionLayout(obj) || !ValidSlot(step.slot)) return kStatusMissingBlock;
  SwapEdit(sketch, obj, &step, undo);
  WriteEdit(sub.payload, step);
  return kStatusOk;
}

void DiscardEdit(Sketch& sketch, const UndoSubRecord& sub, bool /*redoSide*/) {
  if (sub.length < kEditBytes) return;
  EditStep step = ReadEdit(sub.payload);
  if (TextNode* text = TakeText(step.slot)) FreeTextNode(text);
  sketch.heap.Free(&step.parents);
  sketch.heap.Free(&step.references);
  step = EditStep{};
  WriteEdit(sub.payload, step);
}

int32_t ApplyWidth(Sketch& sketch, const UndoSubRecord& sub, bool /*undo*/) {
  if (sub.length < kWidthBytes) return kStatusMalformed;
  uint8_t* p = sub.payload;
  GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(p)));
  if (!HasCaptionLayout(obj)) return kStatusMissingBlock;
  const auto x = static_cast<int16_t>(le::Get16(p + 4));
  const auto y = static_cast<int16_t>(le::Get16(p + 6));
  const auto width = static_cast<int32_t>(le::Get32(p + 8));
  le::Put16(p + 4, static_cast<uint16_t>(obj->screenRect.left));
  le::Put16(p + 6, static_cast<uint16_t>(obj->screenRect.top));
  le::Put32(p + 8, static_cast<uint32_t>(CurrentWrapWidth(obj)));
  InvalidateObject(sketch, obj);
  const int32_t w = obj->screenRect.right - obj->screenRect.left;
  const int32_t h = obj->screenRect.bottom - obj->screenRect.top;
  obj->screenRect = ShortRect{x, y, static_cast<int16_t>(x + w), static_cast<int16_t>(y + h)};
  if (width > 0) SetCaptionWrapWidth(sketch, obj, width);
  InvalidateObject(sketch, obj);
  return kStatusOk;
}

bool PushStep(Sketch& sketch, uint16_t name, UndoKind kind, const uint8_t* payload,
              uint32_t bytes) {
  UndoDescriptor descriptor;
  descriptor.nameId = name;
  descriptor.genusSelector = kGenusSelectorNone;
  uint8_t* write = nullptr;
  UndoRecord* record =
      UndoRecord::Create(&sketch, descriptor, 0, static_cast<int32_t>(4 + bytes), &write);
  if (record == nullptr) return false;
  le::Put32(write, UndoHeaderWord(kind, bytes));
  std::memcpy(write + 4, payload, bytes);
  UndoRecord::Close(record, write + 4 + bytes);
  PushUndoRecord(sketch, record, false);
  return true;
}

}  // namespace

bool RecordCaptionWidthUndo(Sketch& sketch, GObj* obj) {
  if (!HasCaptionLayout(obj)) return false;
  uint8_t p[kWidthBytes];
  le::Put32(p, static_cast<uint32_t>(obj->self));
  le::Put16(p + 4, static_cast<uint16_t>(obj->screenRect.left));
  le::Put16(p + 6, static_cast<uint16_t>(obj->screenRect.top));
  le::Put32(p + 8, static_cast<uint32_t>(CurrentWrapWidth(obj)));
  return PushStep(sketch, kWidthStepName, UndoKind::CaptionWidth, p, kWidthBytes);
}

bool RecordCaptionEdit(Sketch& sketch, GObj* obj, TextNode* newText, HeapHandle newParents,
                       int32_t xShift) {
  SketchHeap& heap = sketch.heap;
  if (!HasCaptionLayout(obj) || newText == nullptr) {
    if (newText != nullptr) FreeTextNode(newText);
    heap.Free(&newParents);
    return false;
  }
  Caption* c = AsCaption(obj);
  // The step keeps copies of the blocks the new text's keys will replace.
  EditStep step;
  step.object = obj->self;
  step.xShift = xShift;
  if ((obj->parents != 0 && heap.CopyBlock(obj->parents, &step.parents) == 0) ||
      (c->references != 0 && heap.CopyBlock(c->references, &step.references) == 0)) {
    heap.Free(&step.parents);
    heap.Free(&step.references);
    FreeTextNode(newText);
    heap.Free(&newParents);
    return false;
  }
  TextNode* old = c->text.root;
  step.slot = StoreText(old);
  if (step.slot == 0) {
    heap.Free(&step.parents);
    heap.Free(&step.references);
    FreeTextNode(newText);
    heap.Free(&newParents);
    return false;
  }
  uint8_t p[kEditBytes];
  WriteEdit(p, step);
  if (!PushStep(sketch, kEditStepName, UndoKind::CaptionEdit, p, kEditBytes)) {
    TakeText(step.slot);
    heap.Free(&step.parents);
    heap.Free(&step.references);
    FreeTextNode(newText);
    heap.Free(&newParents);
    return false;
  }
  // The new state at once: its keys name the current parents.
  InvalidateObject(sketch, obj);
  c->text.root = nullptr;
  caption::ReplaceText(obj, newText, nullptr);
  Shift(obj, xShift);
  if (newParents != 0) InstallCaptionParents(sketch, obj, newParents);
  RebuildReferenceTable(sketch, obj);
  RefreshNames(sketch, obj);
  caption::ResetLayout(sketch, obj);
  GObj::RecomputeDependents(sketch, obj);
  InvalidateObject(sketch, obj);
  return true;
}

void InstallCaptionUndo() {
  RegisterUndoKind(UndoKind::CaptionEdit, UndoKindHandler{&ApplyEdit, &DiscardEdit});
  RegisterUndoKind(UndoKind::CaptionWidth, UndoKindHandler{&ApplyWidth, nullptr});
}

}  // namespace vel
