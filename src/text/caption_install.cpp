// The class slots and rows of captions, their class data in documents and
// the text-block services the value classes share.
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "constructions/caption.h"
#include "engine/base/genus.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/services/sketch_defaults.h"
#include "engine/services/text_record_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_hooks.h"
#include "engine/strings/file_fonts.h"
#include "text/caption_internal.h"
#include "text/caption_records.h"
#include "text/captions.h"
#include "text/labels.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "values/value_object.h"

namespace vel {
namespace {

// callerWord is read as a version only for a file endpoint; for the others the version is 0.
uint32_t VersionOf(const TransferEndpoint& e) {
  return e.kind == kEndpointFile ? e.callerWord : 0;
}

bool IsExternal(const TransferEndpoint& e) {
  return e.kind == kEndpointMemory || e.kind == kEndpointFile;
}

// A negative size means that the endpoint gives no length; the limit used then is half of INT_MAX,
// which leaves headroom when offsets are added to it.
int32_t Available(const TransferEndpoint& e) {
  return e.size < 0 ? INT_MAX / 2 : e.size;
}

// Writes the block of a text (from the object side) or reads one (into
// *text); *bytes is the block's size in both directions.
Status TransferBlock(TransferContext* context, TextNode** text, int16_t x, int16_t y,
                     int32_t* bytes, TextBlockRead* read) {
  *bytes = 0;
  // The direction follows from the source kind: an object is encoded into the destination,
  // anything else must be a memory or file endpoint to decode from.
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (src.kind == kEndpointObject) {
    if (!IsExternal(dst)) return kStatusNotInVersion;
    Status status = kStatusOk;
    TextBlockWrite options;
    options.x = x;
    options.y = y;
    options.version = VersionOf(dst);
    options.fonts = CurrentFileFonts();
    // The block is encoded even when only its size is asked for, because the size is taken from
    // the finished block.
    const std::vector<uint8_t> block = WriteTextBlock(*text, options, &status);
    *bytes = static_cast<int32_t>(block.size());
    if (context->op == kTransferSize) return status;
    if (context->op != kTransferCopy) return kStatusNoSwap;
    // Checked before the copy so that the block cannot run past the destination: 120 bytes for a
    // buffer of 100 give kStatusMalformed.
    if (dst.position == nullptr || Available(dst) < *bytes) return kStatusMalformed;
    std::memcpy(dst.position, block.data(), block.size());
    return status;
  }
  if (!IsExternal(src)) return kStatusNotInVersion;
  if (context->op == kTransferSize) return TextBlockLength(src.position, Available(src), bytes);
  if (context->op != kTransferCopy) return kStatusNoSwap;
  TextBlockRead local;
  TextBlockRead* out = read != nullptr ? read : &local;
  const Status status =
      ReadTextBlock(src.position, Available(src), VersionOf(src), out, CurrentFileFonts());
  *bytes = out->blockLength;
  // The decoded tree has one owner: the caller if it passed text, whatever the status, else it is
  // freed here.
  if (text != nullptr) {
    *text = out->text;
  } else if (out->text != nullptr) {
    FreeTextNode(out->text);
  }
  // Cleared because the tree has been handed over or freed; the caller's read must not lead to it
  // a second time.
  out->text = nullptr;
  return status;
}

class CaptionTextRecords : public TextRecordServices {
 public:
  // Works in both directions through TransferBlock. The place supplies the position when a text is
  // written and receives it when one is read; without a place, 0, 0 is written.
  int32_t TransferTextRecord(TransferContext* context, TextNode** node, int32_t* bytes,
                             TextRecordPlace* place) override {
    int32_t size = 0;
    TextBlockRead read;
    const Status status = TransferBlock(context, node, place != nullptr ? place->x : 0,
                                        place != nullptr ? place->y : 0, &size, &read);
    if (place != nullptr && context->source.kind != kEndpointObject) {
      place->x = read.x;
      place->y = read.y;
    }
    if (bytes != nullptr) *bytes = size;
    return status;
  }
  void CollectTextFonts(GObj* obj, std::vector<uint16_t>* fonts) override {
    if (HasCaptionLayout(obj)) {
      vel::CollectTextFonts(AsCaption(obj)->text.root, fonts);
    } else if (IsValueObject(obj)) {
      vel::CollectTextFonts(AsValueObject(obj)->customName, fonts);
    }
  }
  int32_t TrimLegacyTextRecord(uint8_t* record, int32_t size, int32_t nameLength) override {
    return TrimCaptionRecordText(record, size, nameLength);
  }
};

CaptionTextRecords g_records;

// A caption copied straight into a creation record (a copy of the caption
// in another sketch): its text cloned, at its place.
int32_t CopyIntoCreation(TransferContext* context, GObj* obj) {
  TransferEndpoint& dst = context->destination;
  if (context->op == kTransferSize) {
    dst.size = static_cast<int32_t>(sizeof(CaptionTextRecord));
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusNoSwap;
  if (dst.position == nullptr || dst.size < static_cast<int32_t>(sizeof(CaptionTextRecord))) {
    return kStatusMalformed;
  }
  // Cloned before the record is built, so that a failed clone leaves the destination untouched.
  TextNode* text = CloneTextNode(AsCaption(obj)->text.root);
  if (text == nullptr) return kStatusOutOfMemory;
  auto* record = new (dst.position) CaptionTextRecord;
  record->root = text;
  record->style = obj->textStyle;
  record->hasPosition = 1;
  record->x = obj->screenRect.left;
  record->y = obj->screenRect.top;
  return kStatusOk;
}

// Routes class data three ways: caption to creation record, caption to encoded block, and encoded
// block to creation record. An object as source picks between the first two by the destination
// kind.
int32_t TransferClassData(TransferContext* context) {
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (src.kind == kEndpointObject) {
    GObj* obj = EndpointObject(*context, src);
    if (!HasCaptionLayout(obj)) return kStatusMissingBlock;
    if (dst.kind == kEndpointCreation) return CopyIntoCreation(context, obj);
    int32_t size = 0;
    TextNode* text = AsCaption(obj)->text.root;
    const Status status =
        TransferBlock(context, &text, obj->screenRect.left, obj->screenRect.top, &size, nullptr);
    if (!IsFailure(status)) dst.size = size;
    return status;
  }
  if (dst.kind != kEndpointCreation) return kStatusNotInVersion;
  if (context->op == kTransferSize) {
    int32_t size = 0;
    // The block is measured only for its status; the size reported is that of the record, since
    // this is what the copy pass fills.
    const Status status = TextBlockLength(src.position, Available(src), &size);
    if (!IsFailure(status)) dst.size = static_cast<int32_t>(sizeof(CaptionTextRecord));
    return status;
  }
  if (dst.position == nullptr || dst.size < static_cast<int32_t>(sizeof(CaptionTextRecord))) {
    return kStatusMalformed;
  }
  auto* record = new (dst.position) CaptionTextRecord;
  TextBlockRead read;
  int32_t size = 0;
  TextNode* text = nullptr;
  const Status status = TransferBlock(context, &text, 0, 0, &size, &read);
  // A failed read can still have handed over a tree, and the record has not taken it yet, so it is
  // freed here.
  if (IsFailure(status)) {
    if (text != nullptr) FreeTextNode(text);
    return status;
  }
  record->root = text;
  record->style = LabelDefaultsOf(context->sketch).textStyles[kTextCategoryCaption];
  record->hasPosition = 1;
  record->x = read.x;
  record->y = read.y;
  return status;
}

// The table of a caption whose text and parents came together (a document,
// a copy): the keys name the parents already.
void AllocTextBlocks(Sketch& sketch, GObj* obj) {
  // Keeps two lists in step: nodes->choices holds the reference nodes that name a parent, and the
  // heap block has one entry of kCaptionReferenceWords words for each, in the same order.
  Caption* c = AsCaption(obj);
  std::vector<TextNode*> found;
  CollectReferenceNodes(c->text.root, &found);
  if (found.empty()) return;
  if (c->nodes == nullptr) c->nodes = new (std::nothrow) CaptionNodes;
  if (c->nodes == nullptr) return;
  const int32_t parents = ParentCount(sketch, obj);
  std::vector<CaptionReference> entries;
  c->nodes->choices.clear();
  for (TextNode* node : found) {
    // The low 16 bits of a node's value are the parent index, counted from 1, and the high 16 the
    // reference kind: 0x00020003 means kind 2 on parent 3.
    const int32_t index = node->value & 0xffff;
    if (index < 1 || index > parents) {
      node->value = 0;  // names no parent: shows what it holds, refers to nothing
      continue;
    }
    c->nodes->choices.push_back(node);
    CaptionReference e;
    e.parentIndex = static_cast<uint16_t>(index);
    e.kind = static_cast<uint16_t>(static_cast<uint32_t>(node->value) >> 16);
    // Taken after the push, so it counts from 1: the first node kept gets 1.
    e.node = static_cast<int32_t>(c->nodes->choices.size());
    entries.push_back(e);
  }
  // Freed even when no entry remains, so no old table outlives the choices it described.
  sketch.heap.Free(&c->references);
  if (entries.empty()) return;
  const uint32_t words = static_cast<uint32_t>(entries.size()) * kCaptionReferenceWords;
  // The word count must fit 16 bits; past that, or when the allocation fails, the caption goes
  // without a table.
  if (words > 0xffff || sketch.heap.AllocCounted(words, &c->references, words) == 0) {
    c->references = 0;
    return;
  }
  uint32_t n = 0;
  uint32_t* data = sketch.heap.GetBlockData(c->references, &n);
  for (size_t i = 0; i < entries.size(); ++i) {
    uint32_t* w = data + i * kCaptionReferenceWords;
    w[0] = static_cast<uint32_t>(entries[i].parentIndex) |
           (static_cast<uint32_t>(entries[i].kind) << 16);
    w[1] = 0;
    w[2] = static_cast<uint32_t>(entries[i].node);
    w[3] = 0;
  }
}

// The reference table is built only after caption::Init has succeeded, because it is made from the
// text the caption then holds, and only for the two rows whose texts refer to parents.
int32_t InitCaption(Sketch& sketch, GObj* obj, void* record) {
  const int32_t result = caption::Init(sketch, obj, record);
  if (obj != nullptr && result != 0 && HasCaptionLayout(obj) &&
      (RowOf(*obj) == ConstraintRow::HyperlinkText || RowOf(*obj) == ConstraintRow::PeggedText)) {
    AllocTextBlocks(sketch, obj);
  }
  return result;
}

// A copy that stands in for the caption where a locus or a tool replays
// it: the same parents (not told of it), its own text and reference table.
GObj* CreateCaptionShadow(Sketch& sketch, GObj* obj) {
  if (!HasCaptionLayout(obj)) return nullptr;
  const Caption* original = AsCaption(obj);
  TextNode* text = nullptr;
  // The text is cloned first, so running out of memory here leaves no half-made copy in the
  // sketch.
  if (original->text.root != nullptr) {
    text = CloneTextNode(original->text.root);
    if (text == nullptr) return nullptr;
  }
  GObj* copy = CreateShadowCopy(sketch, obj);
  if (copy == nullptr) {
    if (text != nullptr) FreeTextNode(text);
    return nullptr;
  }
  Caption* c = AsCaption(copy);
  // These resets must come before AllocTextBlocks, which frees the handle in references and reuses
  // nodes if set: values carried over from the original would be freed or overwritten under it.
  c->references = 0;
  c->selectedBlock = 0;
  c->refreshing = 0;
  c->stale = original->stale;
  c->nodes = nullptr;
  new (&c->text) CaptionTextRecord;
  c->text.root = text;
  c->text.style = original->text.style;
  copy->textStyle = obj->textStyle;
  copy->screenRect = obj->screenRect;
  copy->defined = obj->defined;
  if (RowOf(*copy) == ConstraintRow::HyperlinkText || RowOf(*copy) == ConstraintRow::PeggedText) {
    AllocTextBlocks(sketch, copy);
  }
  return copy;
}

// Older documents refer only to objects of kClassLegacyReferable classes;
// a caption naming anything else goes as plain text.
constexpr Status kStatusReferencesDropped = 5;

// What PrepareLegacyWrite took off a caption, kept by object reference until the put-back.
struct HeldParents {
  ObjRef object = kNoObject;
  HeapHandle parents = 0;
  int32_t row = 0;
  int32_t genus = 0;
};
std::vector<HeldParents>& Held() {
  static std::vector<HeldParents> held;
  return held;
}

// Called in pairs around a write: a positive version strips the parents of a caption that the
// older format cannot express, and a version of 0 or less puts them back. Between the two the
// caption is a free one without parents.
int32_t PrepareLegacyWrite(Sketch& sketch, GObj* obj, int32_t version) {
  if (obj == nullptr) return kStatusOk;
  if (version <= 0) {
    auto& held = Held();
    for (auto it = held.begin(); it != held.end(); ++it) {
      if (it->object != obj->self) continue;
      obj->parents = it->parents;
      obj->row = it->row;
      obj->genus = it->genus;
      // The entry goes with the put-back, so a second call with version 0 changes nothing.
      held.erase(it);
      break;
    }
    return kStatusOk;
  }
  if (!HasCaptionLayout(obj) || RowOf(*obj) != ConstraintRow::HyperlinkText) return kStatusOk;
  bool legacy = true;
  // One parent that is missing, or whose class lacks kClassLegacyReferable, is enough to drop all
  // the references.
  for (int32_t i = 0; legacy && i < ParentCount(sketch, obj); ++i) {
    const GObj* parent = ParentAt(sketch, obj, i);
    const GObjClass* cls = parent != nullptr ? GetClass(parent->classIndex) : nullptr;
    legacy = cls != nullptr && (cls->classFlags & kClassLegacyReferable) != 0;
  }
  if (legacy) return kStatusOk;
  // The parents stay registered with the caption's parents: nothing runs
  // between here and the put-back.
  Held().push_back(HeldParents{obj->self, obj->parents, obj->row, obj->genus});
  // The handle has moved to the held entry and its block is not freed; the put-back restores the
  // same one.
  obj->parents = 0;
  SetRow(*obj, ConstraintRow::Free);
  SetGenus(*obj, Genus::Caption);
  return kStatusReferencesDropped;
}

// A caption moves as its box does; one merged to a point stands where the
// point puts it, so a drag, a motion or a paste leaves it to its point.
int32_t ApplyPointMapToCaption(Sketch& sketch, GObj* source, GObj* target, void* argument,
                               PointMapFn map) {
  if (RowOf(*target) == ConstraintRow::PeggedText) return 0;
  return ApplyPointMapToRect(sketch, source, target, argument, map);
}

}  // namespace

// Fills the caption class slots, the evaluators of the two rows whose texts have parents, and the
// hooks and services that other classes reach captions through.
void InstallCaptions(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::Caption);
  cls->Init = &InitCaption;
  cls->HitTest = &HitTestCaption;
  cls->HitDragHandle = &HitDragHandle;
  cls->CreateShadowCopy = &CreateCaptionShadow;
  cls->PrepareLegacyWrite = &PrepareLegacyWrite;
  cls->TransferClassData = &TransferClassData;
  cls->TransferState = &TransferPositionState;
  cls->ApplyPointMap = &ApplyPointMapToCaption;
  MutableConstraint(ConstraintRow::HyperlinkText)->Evaluate = &EvaluateReferenceCaption;
  MutableConstraint(ConstraintRow::PeggedText)->Evaluate = &EvaluatePeggedText;
  InstallCaptionUndo();
  modules.Hooks<UndoHooks>().Set(&UndoHooks::captureClosing, &JoinStyledCaptions);
  WatchCaptionSketches(modules);
  // Emptied first, so g_records goes into a vacant slot even if something was installed before.
  modules.Service<TextRecordServices>().Install(nullptr);
  modules.Service<TextRecordServices>().Install(&g_records);
  modules.Hooks<NameTextHooks>().Install({&ShowsNames, &RefreshNames});
}

}  // namespace vel
