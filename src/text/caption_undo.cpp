// The history steps of captions: an edit of the text (UndoKind::CaptionEdit)
// and a drag of the wrap width (UndoKind::CaptionWidth). Both swap the caption's state with the
// step's on every undo and redo.
//
// An edit (20 bytes): object, saved-text slot, parent block, reference
// table, x shift. The saved tree stays in a slot table of this file: the
// step holds its slot number, not its address.
// A width drag (12 bytes): object, s16 x, s16 y, wrap width.
// A style change (UndoKind::CaptionStyle): per caption a style change touched (34 bytes each):
// object, serial, saved-text slot, then the whole-text style's eleven s16 fields; an entry of
// object 0 is the sketch's default style of the text category its serial word names, which a style
// change on a selection also sets. A style change rewrites the runs in place, so the tree as it was
// is kept while a look capture is open and joins the step the capture closes on.
#include <algorithm>
#include <array>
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
#include "engine/sketch/undo_capture.h"
#include "engine/sketch/undo_hooks.h"
#include "engine/sketch/undo_record.h"
#include "text/caption_internal.h"
#include "text/captions.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

// Five 32-bit words, 5 x 4 = 20; WriteEdit fills them at offsets 0, 4, 8, 12 and 16.
constexpr uint32_t kEditBytes = 20;
constexpr uint32_t kWidthBytes = 12;
constexpr uint16_t kEditStepName = 14;
constexpr uint16_t kWidthStepName = 20;
// Three 32-bit words and eleven 16-bit fields: 12 + 22 = 34. ApplyStyle and DiscardStyle walk a
// payload in strides of this size.
constexpr uint32_t kStyleEntryBytes = 34;

// Saved trees of edit steps; a slot is 1-based, 0 none.
std::vector<TextNode*> g_savedTexts;

// Takes ownership of the tree and fills the first empty slot before growing the table, so numbers
// held by other steps stay put. With slots {A, null, C} the new tree gets number 2; with three
// full slots it gets 4. On 0 nothing was stored and the caller still owns the tree.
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

// Hands the tree back to the caller and empties its slot, so a second take of the same number
// gives null until the slot is filled again. Slot 0 and numbers past the table's end give null
// too.
TextNode* TakeText(int32_t slot) {
  if (slot < 1 || static_cast<size_t>(slot) > g_savedTexts.size()) return nullptr;
  TextNode* text = g_savedTexts[static_cast<size_t>(slot) - 1];
  g_savedTexts[static_cast<size_t>(slot) - 1] = nullptr;
  return text;
}

// Tests the range only, not whether the slot holds a tree. A discarded step, whose slot is 0,
// fails here.
bool ValidSlot(int32_t slot) {
  return slot >= 1 && static_cast<size_t>(slot) <= g_savedTexts.size();
}

// Working copy of an edit's payload. The saved tree and both heap blocks belong to the step, not
// to the caption; a handle of 0 stands for no block.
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

// The sum is made in 32 bits and held to 30000 either way, so it fits the 16-bit edge. A box from
// 100 to 300 moved by -20 spans 80 to 280; top and bottom stay.
void Shift(GObj* obj, int32_t dx) {
  obj->screenRect.left = static_cast<int16_t>(std::clamp(obj->screenRect.left + dx, -30000, 30000));
  obj->screenRect.right =
      static_cast<int16_t>(std::clamp(obj->screenRect.right + dx, -30000, 30000));
}

// Installs the step's text, parents and table on the caption and leaves
// the caption's own in the step.
void SwapEdit(Sketch& sketch, GObj* obj, EditStep* step, bool undo) {
  Caption* c = AsCaption(obj);
  // Marks the area the caption covers now; the call at the end marks the area it covers after the
  // swap.
  InvalidateObject(sketch, obj);
  // Taking the step's tree out first empties a slot, so the StoreText below finds room without
  // growing the table and cannot run out of memory halfway through the swap.
  TextNode* other = TakeText(step->slot);
  TextNode* mine = c->text.root;
  // The current tree now goes to the step, so the caption lets go of it before the other one is
  // installed.
  c->text.root = nullptr;
  caption::ReplaceText(obj, other, nullptr);
  step->slot = StoreText(mine);

  // The handle is kept before detaching. Zeroing obj->parents then leaves the old block to the
  // step alone when the step's block is set.
  const HeapHandle myParents = obj->parents;
  GObj::DetachFromParents(sketch, obj);
  obj->parents = 0;
  GObj::SetParents(sketch, obj, step->parents);
  if (GObj::IsLinked(obj)) GObj::RelinkAfterParents(sketch, obj);
  step->parents = myParents;
  std::swap(c->references, step->references);

  // A text merged to a point keeps its row. Otherwise row and genus follow from the table just
  // swapped in, because an edit may have added the first reference or removed the last.
  if (RowOf(*obj) != ConstraintRow::PeggedText) {
    const bool refers = c->references != 0;
    SetRow(*obj, refers ? ConstraintRow::HyperlinkText : ConstraintRow::Free);
    SetGenus(*obj, refers ? Genus::ReferenceCaption : Genus::Caption);
  }
  // RecordCaptionEdit moved the box by xShift, so undo moves it the other way: a shift of -12 is
  // undone by +12 and redone by -12.
  Shift(obj, undo ? -step->xShift : step->xShift);
  // The table names its nodes in text order: collect them again.
  c->nodes = new (std::nothrow) CaptionNodes;
  if (c->nodes != nullptr) CollectReferenceNodes(c->text.root, &c->nodes->choices);
  RefreshNames(sketch, obj);
  caption::ResetLayout(sketch, obj);
  GObj::RecomputeDependents(sketch, obj);
  InvalidateObject(sketch, obj);
}

// Checks come before the first change, so a refused step and its caption stay as they were. After
// the swap the payload must be written back: it now owns the state that left the caption, and the
// next undo or redo reads it from there.
int32_t ApplyEdit(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  if (sub.length < kEditBytes) return kStatusMalformed;
  EditStep step = ReadEdit(sub.payload);
  GObj* obj = sketch.At(step.object);
  if (!HasCaptionLayout(obj) || !ValidSlot(step.slot)) return kStatusMissingBlock;
  SwapEdit(sketch, obj, &step, undo);
  WriteEdit(sub.payload, step);
  return kStatusOk;
}

// Frees whichever state the step holds at the time. The side does not matter, since each swap
// leaves the state that is not on the caption in the step. Writing the cleared fields back keeps a
// later read of the payload from finding the freed handles.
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
  // All three saved values are read before the caption's current ones overwrite them in the
  // payload; that exchange lets the same bytes serve both undo and redo.
  const auto x = static_cast<int16_t>(le::Get16(p + 4));
  const auto y = static_cast<int16_t>(le::Get16(p + 6));
  const auto width = static_cast<int32_t>(le::Get32(p + 8));
  le::Put16(p + 4, static_cast<uint16_t>(obj->screenRect.left));
  le::Put16(p + 6, static_cast<uint16_t>(obj->screenRect.top));
  le::Put32(p + 8, static_cast<uint32_t>(CurrentWrapWidth(obj)));
  InvalidateObject(sketch, obj);
  // The box moves to the saved corner at its present size, and the wrap width is set afterwards. A
  // box of 100..220 by 70..100 with a saved corner of 40, 60 becomes 40..160 by 60..90.
  const int32_t w = obj->screenRect.right - obj->screenRect.left;
  const int32_t h = obj->screenRect.bottom - obj->screenRect.top;
  obj->screenRect = ShortRect{x, y, static_cast<int16_t>(x + w), static_cast<int16_t>(y + h)};
  // A saved width of 0 or less sets no wrap width.
  if (width > 0) SetCaptionWrapWidth(sketch, obj, width);
  InvalidateObject(sketch, obj);
  return kStatusOk;
}

// Makes a record of one sub-record: a 4-byte header word, then the payload, so an edit takes 4 +
// 20 = 24 bytes. On false no record was pushed, and what the payload refers to is still the
// caller's to release.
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

void PutStyle(uint8_t* p, const TextStyle& s) {
  // The order of these fields is the stored format. GetStyle must list them in the same order, or
  // an undo would put one field's value into another.
  const int16_t fields[] = {s.font,  s.size, s.weight, s.slant, s.underline, s.decoration,
                            s.width, s.red,  s.green,  s.blue,  s.sizeSteps};
  for (int16_t f : fields) {
    le::Put16(p, static_cast<uint16_t>(f));
    p += 2;
  }
}

TextStyle GetStyle(const uint8_t* p) {
  TextStyle s;
  int16_t* fields[] = {&s.font,  &s.size, &s.weight, &s.slant, &s.underline, &s.decoration,
                       &s.width, &s.red,  &s.green,  &s.blue,  &s.sizeSteps};
  for (int16_t* f : fields) {
    *f = static_cast<int16_t>(le::Get16(p));
    p += 2;
  }
  return s;
}

// Captions a style change reached while a capture is open, as they were.
struct StyledBefore {
  Sketch* sketch = nullptr;
  ObjRef ref = kNoObject;
  // Compared together with the reference, so that another object found later under the same
  // reference does not receive this caption's text.
  uint32_t serial = 0;
  // A clone owned by this entry until JoinStyled moves it into a slot or ForgetStyled frees it.
  // Copying the struct copies only the pointer.
  TextNode* text = nullptr;
  TextStyle style;
};
// Holds at most one entry for a given sketch, reference and serial; NoteCaptionBeforeStyle turns
// repeats away.
std::vector<StyledBefore> g_styled;

// The sketch's default text styles as the first style change under the
// open capture found them.
struct DefaultsBefore {
  // Null while no defaults are kept; one sketch's defaults fit at a time.
  Sketch* sketch = nullptr;
  std::array<TextStyle, kTextCategoryCount> styles{};
};
DefaultsBefore g_defaults;

// Drops the sketch's entries and frees the clones they still own; a null sketch matches every
// entry.
void ForgetStyled(Sketch* sketch) {
  for (auto it = g_styled.begin(); it != g_styled.end();) {
    if (sketch == nullptr || it->sketch == sketch) {
      if (it->text != nullptr) FreeTextNode(it->text);
      it = g_styled.erase(it);
    } else {
      ++it;
    }
  }
}

// Turns what was noted for this sketch into one payload and appends it to the step. With a null
// step nothing is recorded, and the notes are dropped all the same.
void JoinStyled(Sketch& sketch, UndoRecord* step) {
  std::vector<uint8_t> payload;
  if (g_defaults.sketch == &sketch && step != nullptr) {
    for (size_t i = 0; i < g_defaults.styles.size(); ++i) {
      // Only categories that really changed get an entry.
      if (g_defaults.styles[i] == sketch.defaults.textStyles[i]) continue;
      const size_t at = payload.size();
      // The added bytes are zero, so the object word stays 0, which marks a default style, and so
      // does the slot word. Category 2 is stored as the words 0, 2, 0 followed by its old style.
      payload.resize(at + kStyleEntryBytes);
      uint8_t* p = payload.data() + at;
      le::Put32(p + 4, static_cast<uint32_t>(i));
      PutStyle(p + 12, g_defaults.styles[i]);
    }
  }
  if (g_defaults.sketch == &sketch) g_defaults = DefaultsBefore{};
  for (StyledBefore& b : g_styled) {
    if (b.sketch != &sketch || step == nullptr) continue;
    GObj* obj = sketch.At(b.ref);
    if (!HasCaptionLayout(obj) || obj->serial != b.serial) continue;
    const int32_t slot = StoreText(b.text);
    if (slot == 0) continue;
    // The slot owns the tree from here on; without this, ForgetStyled below would free it under
    // the step.
    b.text = nullptr;
    const size_t at = payload.size();
    payload.resize(at + kStyleEntryBytes);
    uint8_t* p = payload.data() + at;
    le::Put32(p, static_cast<uint32_t>(b.ref));
    le::Put32(p + 4, b.serial);
    le::Put32(p + 8, static_cast<uint32_t>(slot));
    PutStyle(p + 12, b.style);
  }
  if (!payload.empty() &&
      !AppendUndoSubRecord(step, UndoKind::CaptionStyle, payload.data(), payload.size())) {
    // No step took the payload, so no discard would ever release these slots. Entries for defaults
    // carry slot 0, for which TakeText gives null.
    for (size_t at = 0; at < payload.size(); at += kStyleEntryBytes) {
      if (TextNode* text = TakeText(static_cast<int32_t>(le::Get32(payload.data() + at + 8))))
        FreeTextNode(text);
    }
  }
  ForgetStyled(&sketch);
}

// Swaps entry by entry. One whose caption, serial, slot or category no longer fits is skipped, and
// the rest still apply. A tail shorter than an entry is ignored: 70 bytes hold entries at 0 and
// 34.
int32_t ApplyStyle(Sketch& sketch, const UndoSubRecord& sub, bool /*undo*/) {
  for (uint32_t at = 0; at + kStyleEntryBytes <= sub.length; at += kStyleEntryBytes) {
    uint8_t* p = sub.payload + at;
    if (le::Get32(p) == 0) {
      const uint32_t category = le::Get32(p + 4);
      if (category >= sketch.defaults.textStyles.size()) continue;
      const TextStyle style = GetStyle(p + 12);
      PutStyle(p + 12, sketch.defaults.textStyles[category]);
      sketch.defaults.textStyles[category] = style;
      continue;
    }
    GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(p)));
    const int32_t slot = static_cast<int32_t>(le::Get32(p + 8));
    if (!HasCaptionLayout(obj) || obj->serial != le::Get32(p + 4) || !ValidSlot(slot)) continue;
    Caption* c = AsCaption(obj);
    InvalidateObject(sketch, obj);
    // As in SwapEdit, the take frees the slot that the store then needs. Parents and reference
    // table stay in place here, but the choice nodes must be collected again because they belong
    // to the tree that was swapped in.
    TextNode* other = TakeText(slot);
    TextNode* mine = c->text.root;
    c->text.root = nullptr;
    caption::ReplaceText(obj, other, nullptr);
    le::Put32(p + 8, static_cast<uint32_t>(StoreText(mine)));
    const TextStyle style = GetStyle(p + 12);
    PutStyle(p + 12, c->text.style);
    c->text.style = style;
    c->nodes = new (std::nothrow) CaptionNodes;
    if (c->nodes != nullptr) CollectReferenceNodes(c->text.root, &c->nodes->choices);
    RefreshNames(sketch, obj);
    caption::ResetLayout(sketch, obj);
    InvalidateObject(sketch, obj);
  }
  return kStatusOk;
}

void DiscardStyle(Sketch& /*sketch*/, const UndoSubRecord& sub, bool /*redoSide*/) {
  for (uint32_t at = 0; at + kStyleEntryBytes <= sub.length; at += kStyleEntryBytes) {
    uint8_t* p = sub.payload + at;
    if (TextNode* text = TakeText(static_cast<int32_t>(le::Get32(p + 8)))) FreeTextNode(text);
    // The number is cleared because the slot may be given to another step's tree, which a second
    // discard would otherwise free.
    le::Put32(p + 8, 0);
  }
}
}  // namespace

// Must run before the box or wrap width changes, since it saves the values it finds at the call.
bool RecordCaptionWidthUndo(Sketch& sketch, GObj* obj) {
  if (!HasCaptionLayout(obj)) return false;
  uint8_t p[kWidthBytes];
  le::Put32(p, static_cast<uint32_t>(obj->self));
  le::Put16(p + 4, static_cast<uint16_t>(obj->screenRect.left));
  le::Put16(p + 6, static_cast<uint16_t>(obj->screenRect.top));
  le::Put32(p + 8, static_cast<uint32_t>(CurrentWrapWidth(obj)));
  return PushStep(sketch, kWidthStepName, UndoKind::CaptionWidth, p, kWidthBytes);
}

// Everything that can fail, the block copies, the slot and the record, comes before the first
// change to the caption. A false return therefore leaves the caption as it was, with newText and
// newParents freed.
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
  // A copy result of 0 means failure. A caption without parents or table skips that copy, and the
  // step keeps handle 0.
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
    // Empties the slot without freeing the tree, which is still the caption's own text.
    TakeText(step.slot);
    heap.Free(&step.parents);
    heap.Free(&step.references);
    FreeTextNode(newText);
    heap.Free(&newParents);
    return false;
  }
  // The new state at once: its keys name the current parents.
  InvalidateObject(sketch, obj);
  // The old tree belongs to the pushed step now, so the caption must drop its pointer first.
  c->text.root = nullptr;
  caption::ReplaceText(obj, newText, nullptr);
  Shift(obj, xShift);
  // Has to precede RebuildReferenceTable, which numbers the text's references against the parents
  // in place. With 0 the current parents remain.
  if (newParents != 0) InstallCaptionParents(sketch, obj, newParents);
  RebuildReferenceTable(sketch, obj);
  RefreshNames(sketch, obj);
  caption::ResetLayout(sketch, obj);
  GObj::RecomputeDependents(sketch, obj);
  InvalidateObject(sketch, obj);
  return true;
}

void JoinStyledCaptions(Sketch& sketch, UndoRecord* step) {
  JoinStyled(sketch, step);
}

// Call before the defaults change. Only the first call for the sketch counts, so several changes
// under one capture undo to the styles from before the first.
void NoteTextDefaultsBeforeStyle(Sketch& sketch) {
  if (!UndoCaptureOpenOn(sketch) || g_defaults.sketch == &sketch) return;
  g_defaults.sketch = &sketch;
  g_defaults.styles = sketch.defaults.textStyles;
}

// Call before the runs are rewritten, as the clone is taken from the tree as it stands. A caption
// already noted returns early, which keeps its earliest state.
void NoteCaptionBeforeStyle(Sketch& sketch, GObj* obj) {
  if (!HasCaptionLayout(obj) || !UndoCaptureOpenOn(sketch)) return;
  for (const StyledBefore& b : g_styled) {
    if (b.sketch == &sketch && b.ref == obj->self && b.serial == obj->serial) return;
  }
  const Caption* c = AsCaption(obj);
  StyledBefore b;
  b.sketch = &sketch;
  b.ref = obj->self;
  b.serial = obj->serial;
  b.style = c->text.style;
  if (c->text.root != nullptr) {
    b.text = CloneTextNode(c->text.root);
    // Without the room the change stays, as a look alone.
    if (b.text == nullptr) return;
  }
  try {
    g_styled.push_back(b);
  } catch (const std::bad_alloc&) {
    // The entry was not stored, so its clone is freed here; the style change then goes ahead
    // without a saved text for this caption.
    if (b.text != nullptr) FreeTextNode(b.text);
  }
}

void InstallCaptionUndo() {
  RegisterUndoKind(UndoKind::CaptionEdit, UndoKindHandler{&ApplyEdit, &DiscardEdit});
  // A width step needs no discard handler: its payload is plain numbers and owns neither a slot
  // nor a heap block.
  RegisterUndoKind(UndoKind::CaptionWidth, UndoKindHandler{&ApplyWidth, nullptr});
  RegisterUndoKind(UndoKind::CaptionStyle, UndoKindHandler{&ApplyStyle, &DiscardStyle});
}

}  // namespace vel
