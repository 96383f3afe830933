// The references of captions: the table, the texts that stand for the
// referenced objects, their refresh with the cycle guard, and renumbering
// after an edit.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "constructions/caption.h"
#include "constructions/picture.h"
#include "constructions/picture_label.h"
#include "engine/base/little_endian.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"
#include "text/caption_internal.h"
#include "text/captions.h"
#include "text/labels.h"
#include "text/text_node_types.h"
#include "text/text_template.h"
#include "values/value_object.h"

namespace vel {
namespace {

void ReadEntry(const uint32_t* words, CaptionReference* out) {
  out->parentIndex = static_cast<uint16_t>(words[0] & 0xffff);
  out->kind = static_cast<uint16_t>(words[0] >> 16);
  out->kindWord = static_cast<int32_t>(words[1]);
  out->node = static_cast<int32_t>(words[2]);
  out->stamp = static_cast<int32_t>(words[3]);
}

void WriteEntry(uint32_t* words, const CaptionReference& e) {
  words[0] = static_cast<uint32_t>(e.parentIndex) | (static_cast<uint32_t>(e.kind) << 16);
  words[1] = static_cast<uint32_t>(e.kindWord);
  words[2] = static_cast<uint32_t>(e.node);
  words[3] = static_cast<uint32_t>(e.stamp);
}

// The stamp of a referenced object: changes with every recompute and with
// its name, so that a renamed object's name is shown anew.
int32_t ObjectStamp(const GObj* obj) {
  uint32_t h = obj->recomputeCount * 2654435761u;
  if (obj->label.text != nullptr) {
    for (const char16_t* c = obj->label.text; *c != 0; ++c) h = (h ^ *c) * 16777619u;
  }
  return static_cast<int32_t>(h);
}

bool IsText(const GObj* obj) {
  return obj != nullptr && GenusIsA(obj->genus, Genus::Text) == 1 && HasCaptionLayout(obj);
}

// Finds or appends the object in the parent block; the 1-based index, or 0.
int32_t ParentIndexOf(Sketch& sketch, HeapHandle* parents, ObjRef ref) {
  SketchHeap& heap = sketch.heap;
  const int32_t at = *parents != 0 ? heap.IndexOf(*parents, static_cast<uint32_t>(ref)) : -1;
  if (at >= 0) return at + 1;
  if (*parents == 0 && heap.Alloc(4, parents, true) == 0) return 0;
  if (!heap.AppendPointer(parents, static_cast<uint32_t>(ref))) return 0;
  return heap.GetBlockInfo(*parents).count;
}

}  // namespace

void InstallCaptionParents(Sketch& sketch, GObj* obj, HeapHandle parents) {
  GObj::DetachFromParents(sketch, obj);
  HeapHandle old = obj->parents;
  obj->parents = 0;
  if (old != parents) sketch.heap.Free(&old);
  GObj::SetParents(sketch, obj, parents);
  // Parents appended by an edit may stand later in the sketch.
  if (GObj::IsLinked(obj)) GObj::RelinkAfterParents(sketch, obj);
}

void CollectReferenceNodes(TextNode* node, std::vector<TextNode*>* out) {
  for (TextNode* n = node; n != nullptr; n = n->next) {
    // Alternatives are not children: the texts shown inside a reference
    // are never references of this caption.
    if (n->type == TextNodeKind::Choice) {
      if ((n->value & 0xffff) != 0) out->push_back(n);
      continue;
    }
    CollectReferenceNodes(n->firstChild, out);
  }
}

int32_t CaptionReferenceCount(const Sketch& sketch, const GObj* obj) {
  if (!HasCaptionLayout(obj)) return 0;
  uint32_t words = 0;
  sketch.heap.GetBlockData(AsCaption(obj)->references, &words);
  return static_cast<int32_t>(words / kCaptionReferenceWords);
}

bool GetCaptionReference(const Sketch& sketch, const GObj* obj, int32_t index,
                         CaptionReference* out) {
  if (out == nullptr || index < 0 || index >= CaptionReferenceCount(sketch, obj)) return false;
  uint32_t words = 0;
  const uint32_t* data = sketch.heap.GetBlockData(AsCaption(obj)->references, &words);
  if (data == nullptr || (static_cast<uint32_t>(index) + 1) * kCaptionReferenceWords > words) {
    return false;
  }
  ReadEntry(data + static_cast<size_t>(index) * kCaptionReferenceWords, out);
  return true;
}

bool SetCaptionReferenceStamp(const Sketch& sketch, GObj* obj, int32_t index, int32_t stamp) {
  CaptionReference e;
  if (!GetCaptionReference(sketch, obj, index, &e)) return false;
  uint32_t words = 0;
  uint32_t* data = sketch.heap.GetBlockData(AsCaption(obj)->references, &words);
  e.stamp = stamp;
  WriteEntry(data + static_cast<size_t>(index) * kCaptionReferenceWords, e);
  return true;
}

TextNode* CaptionReferenceNode(const Sketch& sketch, const GObj* obj, int32_t index) {
  CaptionReference e;
  if (!GetCaptionReference(sketch, obj, index, &e)) return nullptr;
  const Caption* c = AsCaption(obj);
  const CaptionNodes* nodes = c->nodes;
  if (nodes == nullptr || e.node < 1 || static_cast<size_t>(e.node) > nodes->choices.size()) {
    return nullptr;
  }
  // The node is looked up in the text as it stands: wrapping a paragraph
  // lays its lines out again from copies and frees the old ones, so a
  // node kept from before may be gone. The references stand in text order.
  std::vector<TextNode*> found;
  CollectReferenceNodes(c->text.root, &found);
  if (static_cast<size_t>(e.node) > found.size()) return nullptr;
  return found[static_cast<size_t>(e.node) - 1];
}

GObj* CaptionReferenceObject(const Sketch& sketch, const GObj* obj, int32_t index) {
  CaptionReference e;
  if (!GetCaptionReference(sketch, obj, index, &e)) return nullptr;
  if (e.parentIndex < 1 || e.parentIndex > ParentCount(sketch, obj)) return nullptr;
  return ParentAt(sketch, obj, e.parentIndex - 1);
}

TextNode* NewReferenceNode(Sketch& sketch, HeapHandle* parents, GObj* target, int32_t kind) {
  if (parents == nullptr || target == nullptr) return nullptr;
  const int32_t index = ParentIndexOf(sketch, parents, target->self);
  if (index <= 0 || index > 0xffff) return nullptr;
  return CreateTextNode(TextNodeKind::Choice, nullptr, ReferenceKey(index, kind));
}

TextNode* ReferenceTextFor(Sketch& sketch, GObj* target, int32_t kind) {
  if (target == nullptr) return nullptr;
  if (IsText(target)) {
    Caption* c = AsCaption(target);
    // A referring caption is refreshed before its text is shown elsewhere;
    // one that is being refreshed already is caught by the caller's guard.
    if (c->refreshing == 0 && CaptionReferenceCount(sketch, target) > 0) {
      RefreshReferences(sketch, target);
    }
    if (c->text.root == nullptr) return CreateTextNode(TextNodeKind::Row, nullptr, 0);
    // References inside it are resolved: its choices are not ours.
    TextNode* flat = FlattenTextCopy(c->text.root, true, false);
    if (flat == nullptr) return nullptr;
    TextNode* styled = NewStyleNode(nullptr, c->text.style);
    if (styled == nullptr) return flat;
    AppendTextNode(flat, styled);
    return styled;
  }
  // A picture answers through its label slot: inline, or its name.
  if (IsPicture(target)) return BuildPictureLabelText(sketch, target, kind, nullptr);
  if (kind == kReferenceValue && IsValueObject(target)) {
    const ValueObject* v = AsValueObject(target);
    if (v->labelNode != nullptr) return FlattenTextCopy(v->labelNode, true, false);
  }
  return TextNodeSvc().BuildNameText(sketch, target, nullptr, 3, 0);
}

bool BuildReferenceText(Sketch& sketch, GObj* target, TextNode* choice, int32_t kind) {
  if (choice == nullptr || choice->type != TextNodeKind::Choice) return false;
  TextNode* text = ReferenceTextFor(sketch, target, kind);
  if (text == nullptr) return false;
  while (ChoiceCount(choice) > 0) RemoveChoiceAlternative(1, choice);
  if (AddChoiceAlternative(choice, text) == 0) {
    FreeTextNode(text);
    return false;
  }
  SetChoiceChosen(choice, 1);
  MarkChoiceDirtyWithChosen(choice);
  return true;
}

void RefreshReferences(Sketch& sketch, GObj* obj) {
  if (!HasCaptionLayout(obj)) return;
  Caption* c = AsCaption(obj);
  if (c->refreshing != 0) return;
  c->refreshing = 1;
  obj->defined = 1;
  bool cycle = false;
  bool rebuilt = false;
  const int32_t count = CaptionReferenceCount(sketch, obj);
  for (int32_t i = 0; i < count; ++i) {
    CaptionReference e;
    if (!GetCaptionReference(sketch, obj, i, &e)) break;
    GObj* target = CaptionReferenceObject(sketch, obj, i);
    TextNode* choice = CaptionReferenceNode(sketch, obj, i);
    if (target == nullptr || choice == nullptr || target->defined == 0) {
      obj->defined = 0;
      break;
    }
    if (IsText(target) && AsCaption(target)->refreshing != 0) {
      cycle = true;
      break;
    }
    const int32_t stamp = ObjectStamp(target);
    if (ChoiceCount(choice) == 0 || stamp != e.stamp || IsText(target)) {
      if (BuildReferenceText(sketch, target, choice, e.kind)) {
        rebuilt = true;
        SetCaptionReferenceStamp(sketch, obj, i, stamp);
      }
      // A referenced caption caught in a cycle leaves this one stale too.
      if (IsText(target) && (AsCaption(target)->stale & 1) != 0) cycle = true;
    }
  }
  if (rebuilt && obj->givenIndex == -1) caption::ResetLayout(sketch, obj);
  c->refreshing = 0;
  c->stale = cycle ? 1 : 0;
}

void EvaluateReferenceCaption(Sketch& sketch, GObj* obj, GObj** /*parents*/) {
  if (!HasCaptionLayout(obj)) return;
  Caption* c = AsCaption(obj);
  if (obj->hidden != 0 && (obj->isShadow != 0 || !GObj::HasUsingDependent(sketch, obj))) {
    c->stale |= 1;
    return;
  }
  RefreshReferences(sketch, obj);
}

bool RebuildReferenceTable(Sketch& sketch, GObj* obj) {
  if (!HasCaptionLayout(obj)) return false;
  Caption* c = AsCaption(obj);
  std::vector<TextNode*> found;
  try {
    CollectReferenceNodes(c->text.root, &found);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool pegged = RowOf(*obj) == ConstraintRow::PeggedText;
  // The old parents name the objects the keys point at now.
  std::vector<ObjRef> old;
  for (int32_t i = 0; i < ParentCount(sketch, obj); ++i) {
    const GObj* p = ParentAt(sketch, obj, i);
    old.push_back(p != nullptr ? p->self : kNoObject);
  }
  HeapHandle parents = 0;
  if (pegged) {
    for (size_t i = 0; i < std::min<size_t>(2, old.size()); ++i) {
      if (ParentIndexOf(sketch, &parents, old[i]) == 0) {
        sketch.heap.Free(&parents);
        return false;
      }
    }
  }
  std::vector<CaptionReference> entries;
  std::vector<TextNode*> choices;
  for (TextNode* node : found) {
    const int32_t oldIndex = node->value & 0xffff;
    const int32_t kind = static_cast<int32_t>(static_cast<uint32_t>(node->value) >> 16);
    // A key that names no parent (a damaged text) stays as it is but
    // shows nothing: it is not a reference any more.
    if (oldIndex < 1 || static_cast<size_t>(oldIndex) > old.size() ||
        sketch.At(old[static_cast<size_t>(oldIndex) - 1]) == nullptr) {
      node->value = 0;
      continue;
    }
    const int32_t index = ParentIndexOf(sketch, &parents, old[static_cast<size_t>(oldIndex) - 1]);
    if (index == 0) {
      sketch.heap.Free(&parents);
      return false;
    }
    node->value = ReferenceKey(index, kind);
    choices.push_back(node);
    CaptionReference e;
    e.parentIndex = static_cast<uint16_t>(index);
    e.kind = static_cast<uint16_t>(kind);
    e.node = static_cast<int32_t>(choices.size());
    entries.push_back(e);
  }
  HeapHandle table = 0;
  bool ok = true;
  if (!entries.empty()) {
    const uint32_t words = static_cast<uint32_t>(entries.size()) * kCaptionReferenceWords;
    if (words > 0xffff || sketch.heap.AllocCounted(words, &table, words) == 0) {
      ok = false;
      table = 0;
    } else {
      uint32_t n = 0;
      uint32_t* data = sketch.heap.GetBlockData(table, &n);
      for (size_t i = 0; i < entries.size(); ++i) {
        WriteEntry(data + i * kCaptionReferenceWords, entries[i]);
      }
    }
  }
  if (c->nodes == nullptr) c->nodes = new (std::nothrow) CaptionNodes;
  if (c->nodes == nullptr) {
    sketch.heap.Free(&table);
    ok = false;
  } else {
    c->nodes->choices = std::move(choices);
  }
  if (!ok) {
    // Without a table the references cannot be refreshed: their nodes
    // stay as they are.
    sketch.heap.Free(&table);
  }
  InstallCaptionParents(sketch, obj, parents);
  sketch.heap.Free(&c->references);
  c->references = table;
  if (!pegged) {
    const bool refers = table != 0;
    SetRow(*obj, refers ? ConstraintRow::HyperlinkText : ConstraintRow::Free);
    SetGenus(*obj, refers ? Genus::ReferenceCaption : Genus::Caption);
  }
  return ok;
}

int32_t HitTestReference(const Sketch& sketch, GObj* obj, ScreenPoint point, GObj** object) {
  if (object != nullptr) *object = nullptr;
  if (!HasCaptionLayout(obj)) return -1;
  const int32_t count = CaptionReferenceCount(sketch, obj);
  for (int32_t i = 0; i < count; ++i) {
    ShortRect box;
    if (!TextBlockRect(sketch, i + 1, obj, &box)) continue;
    if (point.x < box.left || point.x > box.right || point.y < box.top || point.y > box.bottom) {
      continue;
    }
    GObj* target = CaptionReferenceObject(sketch, obj, i);
    if (target == nullptr || IsText(target)) continue;
    if (object != nullptr) *object = target;
    return i;
  }
  return -1;
}

bool ShowsNames(const Sketch& sketch, GObj* obj, int32_t mode) {
  if (obj == nullptr || obj->givenIndex != -1) return false;
  if (HasCaptionLayout(obj) && AsCaption(obj)->refreshing != 0) return false;
  if (GenusIsA(obj->genus, Genus::AnalyticText) == 1 && GenusIsA(obj->genus, Genus::Function) != 1)
    return mode == 1;
  // A value named by the user keeps that name whatever its parents are
  // called; any other is named from them.
  if (GenusIsA(obj->genus, Genus::Value) == 1) return mode == 0 || obj->label.level < kLabelUser;
  if (GenusIsA(obj->genus, Genus::Caption) == 1 || IsText(obj)) {
    if (CaptionReferenceCount(sketch, obj) == 0) return false;
    return !(mode == 0 && RowOf(*obj) == ConstraintRow::Free);
  }
  return true;
}

void RefreshNames(Sketch& sketch, GObj* obj) {
  if (obj != nullptr && IsValueObject(obj) && obj->givenIndex == -1) {
    // A measurement's or calculation's text is made again with the names
    // its parents have now.
    InvalidateObject(sketch, obj);
    ValueObject::ClearLabelParts(obj);
    GObj::Recompute(sketch, obj, nullptr, true);
    InvalidateObject(sketch, obj);
    return;
  }
  if (!HasCaptionLayout(obj) || obj->givenIndex != -1 || AsCaption(obj)->refreshing != 0) return;
  const int32_t count = CaptionReferenceCount(sketch, obj);
  // Forget the stamps: every reference text is built again.
  for (int32_t i = 0; i < count; ++i) SetCaptionReferenceStamp(sketch, obj, i, 0);
  for (int32_t i = 0; i < count; ++i) {
    TextNode* choice = CaptionReferenceNode(sketch, obj, i);
    GObj* target = CaptionReferenceObject(sketch, obj, i);
    CaptionReference e;
    if (choice != nullptr && target != nullptr && GetCaptionReference(sketch, obj, i, &e)) {
      BuildReferenceText(sketch, target, choice, e.kind);
    }
  }
  GObj::RecomputeAndInvalidate(sketch, obj);
}

}  // namespace vel

namespace vel {

void MarkTextsAfter(Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return;
  // The caption and what comes after it through its parents carry the
  // walk's mark; the list is in dependency order, so one pass finds them.
  std::vector<bool> stamped(sketch.objects.size(), false);
  if (static_cast<size_t>(obj->self) < stamped.size())
    stamped[static_cast<size_t>(obj->self)] = true;
  bool after = false;
  for (ObjRef ref = sketch.firstObject; ref > 0;) {
    GObj* at = sketch.At(ref);
    if (at == nullptr) break;
    ref = at->next;
    if (at == obj) {
      after = true;
      continue;
    }
    if (after) {
      for (int32_t i = 0; i < ParentCount(sketch, at); ++i) {
        const GObj* parent = ParentAt(sketch, at, i);
        if (parent != nullptr && stamped[static_cast<size_t>(parent->self)]) {
          stamped[static_cast<size_t>(at->self)] = true;
          break;
        }
      }
    }
    if (stamped[static_cast<size_t>(at->self)]) continue;
    const GObjClass* cls = GetClass(at->classIndex);
    const bool showsText =
        cls != nullptr && (cls->BuildLabelNode != nullptr || cls->valueTextOps != nullptr ||
                           ClassOf(at) == ObjectClass::Caption);
    if (!showsText || (cls->classFlags & kClassNoTextRefresh) != 0 ||
        (at->refreshFlags & kRefreshUpdatePass) != 0) {
      continue;
    }
    at->refreshFlags = static_cast<uint8_t>(at->refreshFlags | kRefreshUpdatePass);
    ++sketch.pendingUpdateCount;
  }
}

}  // namespace vel
