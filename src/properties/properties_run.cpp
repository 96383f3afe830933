/*
 * Runs one Properties session on an object, ending in one undo step or in a restore.
 * ShowObjectProperties starts recording, lets Begin load a block for each page that applies, and
 * hands the run to the sheet; LiveApply and Reopen serve the open session. Afterwards Sync stores
 * or releases the blocks, and FinishRecording comes last, because it compares the kept old bytes
 * with what the pages wrote. Page routines must therefore call the Keep methods before they change
 * a field. One session runs at a time, marked by g_open.
 */
#include "properties/properties_run.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "constructions/locus.h"
#include "constructions/locus_setup.h"
#include "engine/base/constraint_row.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/base/refresh_class.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_callback.h"
#include "engine/sketch/undo_capture.h"
#include "engine/sketch/undo_menu.h"
#include "engine/sketch/undo_record.h"
#include "interaction/action_button.h"
#include "text/labels.h"
#include "values/calculation.h"
#include "values/sampled_function.h"
#include "values/string_template.h"
#include "values/value_object.h"

namespace vel {
namespace {

using K = PropertyPageKind;
// A page kind as one bit of a class's mask; the 17 kinds fit the 32 bits.
constexpr uint32_t Bit(K kind) {
  return 1u << ToIndex(kind);
}
constexpr uint32_t kAll = Bit(K::Object);
constexpr uint32_t kLabelled = kAll | Bit(K::Label);

// The pages each class has by the class table (class row -> kind bits).
constexpr uint32_t kClassPages[kClassCount] = {
    kAll,                        // caption
    kLabelled,                   // point
    kLabelled,                   // straight object
    kLabelled,                   // circle
    kLabelled,                   // polygon
    kLabelled,                   // circle interior
    kAll | Bit(K::Plot),         // locus
    kLabelled | Bit(K::Value),   // measurement
    kAll,                        // coordinate system
    kLabelled | Bit(K::Axis),    // axis
    kLabelled,                   // action button
    kLabelled,                   // calculation
    kLabelled,                   // arc
    kLabelled,                   // arc interior
    kAll | Bit(K::Iteration),    // iteration rule
    kAll | Bit(K::Iteration),    // iterated image
    kAll,                        // picture
    kAll,                        // table
    kLabelled | Bit(K::Marker),  // angle marker
    kAll | Bit(K::Marker),       // tick mark
};

// The page of an action button, by its kind.
int32_t ButtonPage(int32_t type) {
  // A type outside 0 to 7 falls back to the Label page, which the class table gives action buttons
  // anyway.
  switch (type) {
    case 0:
    case 1:
      return ToIndex(K::HideShow);
    case 2:
      return ToIndex(K::Animation);
    case 3:
      return ToIndex(K::Move);
    case 4:
      return ToIndex(K::Scroll);
    case 5:
    case 6:
      return ToIndex(K::Link);
    case 7:
      return ToIndex(K::Series);
    default:
      return ToIndex(K::Label);
  }
}

// Appearance bits: the boundary can be switched, the object has opacity.
constexpr uint32_t kOpacityAttributes = 0x20 | 0x40;

// The list entry of the sheet's title template ("^A的属性").
constexpr int32_t kTitleTemplateEntry = 19;

// Points to a local of ShowObjectProperties while a sheet is up; a second sheet is refused as long
// as it is set.
PropertiesRun* g_open = nullptr;
// Outlives the run, so that ShowPropertiesOfSelection can open on the page shown last.
int32_t g_lastShown = 0;

// Cuts a text to at most `room` characters without splitting a pair.
void CutAtCodePoint(std::u16string* text, size_t room) {
  if (text->size() <= room) return;
  size_t n = room;
  // A high surrogate at the cut would lose its partner. With room for 4 and a pair at indexes 3
  // and 4, only 3 units stay.
  if (n > 0 && (*text)[n - 1] >= 0xD800 && (*text)[n - 1] <= 0xDBFF) --n;
  text->resize(n);
}

std::u16string Expand(const std::u16string& pattern, const TemplateParam& param) {
  char16_t out[kPropertiesTitleRoom + 1] = {};
  // The size passed includes the terminating zero. A result of zero or less gives an empty text.
  const int32_t n = FormatTemplate(out, &param, pattern.c_str(), 1, kPropertiesTitleRoom + 1);
  return std::u16string(out, static_cast<size_t>(n > 0 ? n : 0));
}

// The text of the Label page's field 0, blanks only counting as empty.
std::u16string LabelPageText(const DialogField* label) {
  // Takes a null block, so callers can pass Block() unchecked when the object has no Label page.
  if (label == nullptr || label[0].kind != kFieldStringBuffer || label[0].value.text == nullptr) {
    return {};
  }
  std::u16string text(label[0].value.text);
  return IsBlankLabel(text) ? std::u16string() : text;
}

// The "改变" item of the undo step names.
constexpr int32_t kChangeStepName = 28;

// Kept fields as a step holds them: per field its kind, its object
// (handle and serial; none for the sketch's defaults), its offset, its
// size and its bytes. Plain bytes and the smoothing level are exchanged;
// an owned text holds the text before, then the text after.
constexpr size_t kKeptHeader = 20;
enum KeptKind : uint32_t { kKeptBytes = 0, kKeptText = 1, kKeptSmoothing = 2, kKeptDefaults = 3 };

// Rounds up to a multiple of four so that each entry starts on a word boundary: 5 becomes 8, and 8
// stays 8.
size_t Padded(size_t bytes) {
  return (bytes + 3) & ~size_t{3};
}

// Puts a copy of the text (none when empty) into the object's slot.
void SetOwnedText(char16_t** slot, const char16_t* text, size_t length) {
  char16_t* copy = nullptr;
  if (length > 0) {
    copy = new (std::nothrow) char16_t[length + 1];
    if (copy == nullptr) return;  // the text stays as it is
    std::memcpy(copy, text, 2 * length);
    copy[length] = 0;
  }
  // The old text is freed only once the copy exists. An empty text leaves a null slot.
  delete[] * slot;
  *slot = copy;
}

// Undo callback for the steps RecordKeptFields writes. Most entries swap live and saved bytes in
// place, so the same data serves undo and then redo; a text entry stays unchanged and picks its
// side by the undo flag. An entry that no longer fits its object is skipped without stopping the
// rest. Touched objects are gathered and recomputed once each, after all entries are in.
int32_t SwapKeptFields(Sketch& sketch, uint8_t* data, int32_t size, bool undo) {
  std::vector<GObj*> touched;
  bool defaults = false;
  for (size_t at = 0; at + kKeptHeader <= static_cast<size_t>(size);) {
    uint32_t words[5] = {};
    std::memcpy(words, data + at, sizeof words);
    const uint32_t kind = words[0];
    const size_t bytes = words[4];
    uint8_t* saved = data + at + kKeptHeader;
    // Moves on before the entry is handled, so that each continue below reaches the next one.
    at += kKeptHeader + Padded(bytes);
    if (at > static_cast<size_t>(size)) break;
    // Handled before the object lookup, since these entries name no object.
    if (kind == kKeptDefaults) {
      // The offset and size are checked against the whole defaults block, so the swap cannot run
      // past it.
      if (words[3] + bytes > sizeof sketch.defaults) continue;
      auto* live = reinterpret_cast<uint8_t*>(&sketch.defaults) + words[3];
      for (size_t i = 0; i < bytes; ++i) std::swap(live[i], saved[i]);
      defaults = true;
      continue;
    }
    GObj* obj = sketch.At(static_cast<ObjRef>(words[1]));
    const GObjClass* cls = obj != nullptr ? GetClass(obj->classIndex) : nullptr;
    // The handle may belong to another object by now; the serial tells whether it is still the
    // recorded one.
    if (cls == nullptr || obj->serial != words[2]) continue;
    if (kind == kKeptSmoothing) {
      int32_t level = 0;
      int32_t now = 0;
      std::memcpy(&level, saved, sizeof level);
      SampledFunction::GetSmoothing(sketch, obj, &now);
      // The saved level is replaced only when the new one was accepted, so a refused swap leaves
      // the step as it was.
      if (SampledFunction::SetSmoothing(sketch, level, obj)) std::memcpy(saved, &now, sizeof now);
    } else if (kind == kKeptText) {
      if (words[3] + sizeof(char16_t*) > cls->instanceSize || bytes < 8) continue;
      uint32_t lengths[2] = {};
      std::memcpy(lengths, saved, sizeof lengths);
      // Both texts must fit the payload: lengths of 3 and 5 need 8 + 2 * 8 = 24 bytes.
      if (8 + 2 * (static_cast<size_t>(lengths[0]) + lengths[1]) > bytes) continue;
      const auto* before = reinterpret_cast<const char16_t*>(saved + 8);
      auto** slot = reinterpret_cast<char16_t**>(reinterpret_cast<uint8_t*>(obj) + words[3]);
      if (undo) {
        SetOwnedText(slot, before, lengths[0]);
      } else {
        SetOwnedText(slot, before + lengths[0], lengths[1]);
      }
    } else {
      if (words[3] + bytes > cls->instanceSize) continue;
      auto* live = reinterpret_cast<uint8_t*>(obj) + words[3];
      // The step knows only offsets, so the sample count is recognised by its address and size
      // within the object.
      if (IsLocus(obj) && live == reinterpret_cast<uint8_t*>(&AsLocus(obj)->sampleCount) &&
          bytes == sizeof(int32_t)) {
        // The sample buffer goes with its count.
        int32_t count = 0;
        std::memcpy(&count, saved, sizeof count);
        const int32_t now = AsLocus(obj)->sampleCount;
        if (LocusSetSampleCount(sketch, obj, count)) std::memcpy(saved, &now, sizeof now);
      } else {
        for (size_t i = 0; i < bytes; ++i) std::swap(live[i], saved[i]);
      }
    }
    if (std::find(touched.begin(), touched.end(), obj) == touched.end()) touched.push_back(obj);
  }
  // Units and the like: everything is measured again.
  if (defaults) RecomputeAll(sketch);
  for (GObj* obj : touched) {
    InvalidateObject(sketch, obj);
    // Numbers and entry boxes are parts of a value's label.
    if (IsValueObject(obj)) ValueObject::ClearLabelParts(obj);
    obj->labelWidth = -1;
    GObj::Recompute(sketch, obj, nullptr, true);
    GObj::RecomputeDependents(sketch, obj);
    InvalidateObject(sketch, obj);
  }
  ViewSvc().RequestViewUpdate(&sketch, 0);
  return 0;
}

// Label counters that naming moved on, exchanged with the sketch's.
int32_t SwapLabelCounters(Sketch& sketch, uint8_t* data, int32_t size, bool) {
  // The swap leaves the other set of counters in the step, so undo and redo work alike and the
  // direction is not needed. Data of another size is left alone.
  if (size != static_cast<int32_t>(sizeof sketch.labelCounters)) return 0;
  auto* live = reinterpret_cast<uint8_t*>(sketch.labelCounters.data());
  for (int32_t i = 0; i < size; ++i) std::swap(live[i], data[i]);
  return 0;
}

// Runs the rows that preview live; this order is the one the pages name.
constexpr K kLiveOrder[] = {K::Iteration, K::Animation, K::Marker, K::Function, K::Opacity};

}  // namespace

bool IsToolSketch(const Sketch& sketch) {
  return sketch.tool.StepCount() > 0;
}

bool IsToolGiven(const Sketch& sketch, const GObj* obj) {
  return obj != nullptr && obj->givenIndex >= 0 && obj->givenIndex < sketch.tool.GivenCount();
}

bool ObjectHasPropertyPage(const Sketch& sketch, int32_t kind, const GObj* obj) {
  if (obj == nullptr || kind < 0 || kind >= kPropertyPageKinds) return false;
  // Givens have just these two pages whatever their class, so this test stands before the class
  // table.
  if (IsToolGiven(sketch, obj)) return kind == ToIndex(K::Object) || kind == ToIndex(K::Label);
  const int32_t cls = obj->classIndex;
  // The table can only grant a page; a miss goes on to the tests below, which look at the object
  // itself.
  if (cls >= 0 && cls < kClassCount && (kClassPages[cls] & (1u << kind)) != 0) return true;
  const K page = static_cast<K>(kind);
  const ObjectClass objectClass = ClassOf(obj);
  if (page == K::Value && objectClass == ObjectClass::Calculation) {
    return AsCalculation(obj)->source.kind == kExprCalculation;
  }
  if (objectClass == ObjectClass::ActionButton) {
    const ActionButton* button = AsButton(obj);
    // Ends the search for buttons: beyond the pages the table grants, a button has just the one
    // its type names, and the opacity test is not reached.
    return button != nullptr && kind == ButtonPage(button->type);
  }
  if (page == K::Label && objectClass == ObjectClass::Locus) return AsLocus(obj)->TracesPoint();
  if (page == K::Opacity) {
    const GObjClass* c = GetClass(cls);
    // A class without this hook has no opacity page; with it, either of the two bits is enough.
    if (c == nullptr || c->GetStyleAttributes == nullptr) return false;
    return (c->GetStyleAttributes(sketch, const_cast<GObj*>(obj)) & kOpacityAttributes) != 0;
  }
  if (page == K::Iteration) return RowOf(*obj) == ConstraintRow::TableTrace;
  if (page == K::Parameter) return IsParameterObject(obj);
  if (page == K::Table) {
    return GenusOf(obj) < Genus::SegmentOrDistance && GenusIsA(obj->genus, Genus::ValueTable) != 0;
  }
  if (page == K::Function) return RowOf(*obj) == ConstraintRow::HeightFunction;
  return false;
}

// ---------------------------------------------------------------------------

PropertiesRun::PropertiesRun(Modules& modules, Sketch& sketch)
    : modules_(modules), sketch_(sketch), toolSketch_(IsToolSketch(sketch)) {}

PropertiesRun::~PropertiesRun() = default;

bool PropertiesRun::Applies(int32_t kind, const GObj* obj) const {
  // Both must hold: the kind's row has a transfer routine, and the object suits the page.
  return PropertyPageRowOf(modules_, kind).transfer != nullptr &&
         ObjectHasPropertyPage(sketch_, kind, obj);
}

void PropertiesRun::Transfer(int32_t kind, PageTransfer mode) {
  DialogField* block = Block(kind);
  const PropertyPageRow& row = PropertyPageRowOf(modules_, kind);
  // A missing block is normal here, since Sync goes through all kinds and the ones that do not
  // apply have none.
  if (block != nullptr && row.transfer != nullptr) row.transfer(*this, mode, object_, block);
}

// Reopen calls this again for another object. Blocks of pages that still apply are reused and
// loaded afresh, and the others are dropped. False means a null object or a failed allocation.
bool PropertiesRun::Begin(GObj* obj, int32_t startKind) {
  if (obj == nullptr) return false;
  object_ = obj;
  switchTo_ = nullptr;
  for (int32_t kind = 0; kind < kPropertyPageKinds; ++kind) {
    std::unique_ptr<DialogField[]>& block = blocks_[Index(kind)];
    if (!Applies(kind, obj)) {
      block.reset();
      continue;
    }
    if (!block) {
      const auto count = static_cast<size_t>(kPageFieldCounts[Index(kind)]);
      block.reset(new (std::nothrow) DialogField[count]);
      if (!block) {
        // Nothing may stay changed: the pages loaded so far let go again.
        for (int32_t loaded = 0; loaded < kind; ++loaded) Transfer(loaded, PageTransfer::Release);
        FreeBlocks();
        return false;
      }
      // Cleared first, because an init routine may set only some members of a field, as the Plot
      // page's does.
      for (size_t i = 0; i < count; ++i) block[i] = DialogField{kFieldNone, 0, {}, 0, 0};
      if (const PageInitFn init = PropertyPageRowOf(modules_, kind).initialise) init(block.get());
    }
    // Also runs for a reused block, whose values still belong to the object shown before.
    Transfer(kind, PageTransfer::Load);
  }
  // The requested page counts only if it got a block; otherwise the sheet starts on kind 0.
  startKind_ = Block(startKind) != nullptr && startKind >= 0 && startKind < kPropertyPageKinds
                   ? startKind
                   : 0;
  // The starting point for LiveApply, which reacts only when the label text differs from this.
  lastLabelText_ = LabelPageText(Block(ToIndex(K::Label)));
  ClearSelection(sketch_);
  SelectObject(sketch_, obj);
  Ports().View().RequestViewUpdate(&sketch_, 0);
  return true;
}

void PropertiesRun::Sync(bool ok) {
  if (object_ == nullptr) return;
  // Repaints the object's extent before the stores, and again below once they may have moved or
  // resized it.
  if (ok) InvalidateObject(sketch_, object_);
  for (int32_t kind = 0; kind < kPropertyPageKinds; ++kind) {
    Transfer(kind, ok ? PageTransfer::Store : PageTransfer::Release);
  }
  if (ok) InvalidateObject(sketch_, object_);
}

void PropertiesRun::FreeBlocks() {
  for (auto& block : blocks_) block.reset();
}

bool PropertiesRun::Keeps(GObj* obj) const {
  // Nothing is kept in a tool sketch, which records no steps here, nor for the undo-exempt object,
  // which is the newly made one.
  return obj != nullptr && !toolSketch_ && obj != undoExempt_;
}

void PropertiesRun::Keep(uint32_t kind, GObj* obj, uint32_t offset, std::vector<uint8_t> before) {
  // The sketch's defaults have no object and are filed under kNoObject with serial 0.
  const ObjRef ref = obj != nullptr ? obj->self : kNoObject;
  const uint32_t serial = obj != nullptr ? obj->serial : 0;
  for (const KeptField& k : kept_) {
    if (k.kind == kind && k.ref == ref && k.serial == serial && k.offset == offset) {
      return;  // kept already: the first bytes are the old ones
    }
  }
  kept_.push_back(KeptField{kind, ref, serial, offset, std::move(before)});
}

void PropertiesRun::KeepField(GObj* obj, void* field, size_t size) {
  if (!Keeps(obj) || size == 0) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  const auto* base = reinterpret_cast<const uint8_t*>(obj);
  const auto* at = static_cast<const uint8_t*>(field);
  // The field must lie wholly inside the object, because a step holds an offset and SwapKeptFields
  // checks it against the same instance size. Text behind a pointer needs KeepText instead.
  if (cls == nullptr || at < base || at + size > base + cls->instanceSize) return;
  Keep(kKeptBytes, obj, static_cast<uint32_t>(at - base), std::vector<uint8_t>(at, at + size));
}

void PropertiesRun::KeepText(GObj* obj, char16_t** slot) {
  if (!Keeps(obj) || slot == nullptr) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  const auto* base = reinterpret_cast<const uint8_t*>(obj);
  const auto* at = reinterpret_cast<const uint8_t*>(slot);
  if (cls == nullptr || at < base || at + sizeof slot > base + cls->instanceSize) return;
  // The characters are copied, not the pointer, since a store may free the old text. A null slot
  // is kept as an empty text.
  const std::u16string text = *slot != nullptr ? std::u16string(*slot) : std::u16string();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  Keep(kKeptText, obj, static_cast<uint32_t>(at - base),
       std::vector<uint8_t>(bytes, bytes + 2 * text.size()));
}

void PropertiesRun::KeepSmoothing(GObj* obj) {
  int32_t level = 0;
  // The level is read through its accessor and not by offset; SwapKeptFields likewise puts it back
  // through SetSmoothing.
  if (!Keeps(obj) || !SampledFunction::GetSmoothing(sketch_, obj, &level)) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&level);
  Keep(kKeptSmoothing, obj, 0, std::vector<uint8_t>(bytes, bytes + sizeof level));
}

void PropertiesRun::KeepDefault(void* field, size_t size) {
  if (toolSketch_ || size == 0) return;
  const auto* base = reinterpret_cast<const uint8_t*>(&sketch_.defaults);
  const auto* at = static_cast<const uint8_t*>(field);
  // Like KeepField, but the bounds are those of the sketch's defaults; a field outside them is
  // ignored.
  if (at < base || at + size > base + sizeof sketch_.defaults) return;
  Keep(kKeptDefaults, nullptr, static_cast<uint32_t>(at - base),
       std::vector<uint8_t>(at, at + size));
}

// Turns the kept fields that really changed into one undo step. An entry whose live value equals
// the old one is dropped, so an OK without changes pushes nothing and returns false. The kept list
// is emptied either way.
bool PropertiesRun::RecordKeptFields() {
  std::vector<uint8_t> data;
  auto append = [&data](const KeptField& k, const std::vector<uint8_t>& payload) {
    const uint32_t words[5] = {k.kind, static_cast<uint32_t>(k.ref), k.serial, k.offset,
                               static_cast<uint32_t>(payload.size())};
    const size_t at = data.size();
    // The resize also zeroes the padding: a payload of 5 bytes takes 20 + 8 = 28.
    data.resize(at + kKeptHeader + Padded(payload.size()));
    std::memcpy(data.data() + at, words, sizeof words);
    if (!payload.empty())
      std::memcpy(data.data() + at + kKeptHeader, payload.data(), payload.size());
  };
  for (const KeptField& k : kept_) {
    if (k.kind == kKeptDefaults) {
      const uint8_t* live = reinterpret_cast<const uint8_t*>(&sketch_.defaults) + k.offset;
      if (std::memcmp(live, k.before.data(), k.before.size()) != 0) append(k, k.before);
      continue;
    }
    GObj* obj = sketch_.At(k.ref);
    // An object deleted or replaced since it was kept has no field left to compare.
    if (obj == nullptr || obj->serial != k.serial) continue;
    if (k.kind == kKeptText) {
      const char16_t* now =
          *reinterpret_cast<char16_t* const*>(reinterpret_cast<const uint8_t*>(obj) + k.offset);
      const std::u16string after = now != nullptr ? std::u16string(now) : std::u16string();
      const std::u16string before(reinterpret_cast<const char16_t*>(k.before.data()),
                                  k.before.size() / 2);
      // Contents are compared, not pointers: a store may have put an equal text in a new buffer.
      if (after == before) continue;
      // Both texts: undo gives the one before, redo the one after.
      std::vector<uint8_t> payload(8 + 2 * (before.size() + after.size()));
      // A change from "ab" to "abc" gives lengths 2 and 3 and a payload of 18 bytes, with the
      // second text starting at byte 12.
      const uint32_t lengths[2] = {static_cast<uint32_t>(before.size()),
                                   static_cast<uint32_t>(after.size())};
      std::memcpy(payload.data(), lengths, sizeof lengths);
      if (!before.empty()) std::memcpy(payload.data() + 8, before.data(), 2 * before.size());
      if (!after.empty()) {
        std::memcpy(payload.data() + 8 + 2 * before.size(), after.data(), 2 * after.size());
      }
      append(k, payload);
      continue;
    }
    if (k.kind == kKeptSmoothing) {
      int32_t level = 0;
      SampledFunction::GetSmoothing(sketch_, obj, &level);
      if (std::memcmp(&level, k.before.data(), sizeof level) != 0) append(k, k.before);
      continue;
    }
    const uint8_t* live = reinterpret_cast<const uint8_t*>(obj) + k.offset;
    // The step holds the other side: undo swaps the old bytes in.
    if (std::memcmp(live, k.before.data(), k.before.size()) != 0) append(k, k.before);
  }
  kept_.clear();
  if (data.empty()) return false;
  return RecordDataUndo(sketch_, kChangeStepName, &SwapKeptFields, data.data(),
                        static_cast<int32_t>(data.size())) != 0;
}

// Has to run before Begin, so that whatever a page changes while loading is covered too. A new
// object or a tool sketch turns recording off, and FinishRecording then does nothing.
void PropertiesRun::StartRecording(bool newObject) {
  recording_ = !toolSketch_ && !newObject;
  if (!recording_) return;
  capture_ = std::make_unique<UndoStepCapture>(&sketch_);
  const auto* counters = reinterpret_cast<const uint8_t*>(sketch_.labelCounters.data());
  // The counters are copied as plain bytes, to be compared, restored or handed to an undo step at
  // the end.
  counters_.assign(counters, counters + sizeof sketch_.labelCounters);
  // The mark says where the session's steps begin; the push count tells whether any were added.
  mark_ = sketch_.undoCurrent;
  pushes_ = sketch_.undoPushCount;
  kept_.clear();
}

void PropertiesRun::FinishRecording(bool ok) {
  if (!recording_) return;
  recording_ = false;
  auto* counters = reinterpret_cast<uint8_t*>(sketch_.labelCounters.data());
  // Compared now, before the branches below can write the counters back.
  const bool countersMoved = std::memcmp(counters, counters_.data(), counters_.size()) != 0;
  if (!ok) {
    // Steps a live preview pushed go too.
    if (sketch_.undoPushCount != pushes_) {
      // Undoes step by step to the mark, and also stops when no step is left or one cannot be
      // undone.
      while (sketch_.undoCurrent != mark_ && sketch_.undoCurrent != nullptr &&
             StepUndoRedo(sketch_, true) == 0) {
      }
      // The undone steps would otherwise wait as redo, and a redo would bring back the cancelled
      // changes.
      DropRedoSteps(&sketch_, nullptr);
    }
    // Follows the undoing, so that the looks and counters from the start of the session have the
    // last word.
    RestoreCapturedLooks(sketch_, 0);
    std::memcpy(counters, counters_.data(), counters_.size());
    kept_.clear();
    capture_.reset();
    return;
  }
  // Comes before the push count is tested, because it may itself push the session's first step.
  RecordKeptFields();
  if (sketch_.undoPushCount == pushes_ && RestoreCapturedLooks(sketch_, kLabelDisplay) == 0) {
    // Only names shown in the sheet: the sketch stays as it was.
    std::memcpy(counters, counters_.data(), counters_.size());
  } else {
    if (countersMoved) {
      // The step holds the old counters; undo swaps them in and leaves the new ones behind for
      // redo.
      RecordDataUndo(sketch_, kChangeStepName, &SwapLabelCounters, counters_.data(),
                     static_cast<int32_t>(counters_.size()));
    }
    // The looks join a step of their own, the last: undo takes them back
    // first and redo gives them last, over what the other steps swap.
    if (CapturedLooksChanged(sketch_)) PushLooksStep(sketch_, kUndoStepNames[kChangeStepName]);
  }
  capture_.reset();
  // Live previews, stores, counters and looks may each have pushed a step; joined from the mark,
  // they undo as one.
  JoinUndoStepsSince(sketch_, mark_, kUndoStepNames[kChangeStepName]);
}

bool PropertiesRun::Reopen(bool shift, int32_t lastShown) {
  // Read first, because Begin clears the pending switch. With none pending the session goes on
  // untouched.
  GObj* to = switchTo_;
  if (to == nullptr) return false;
  ClearSelection(sketch_);
  cancelled_ = false;
  // Stores the present object's pages while object_ still names it; Begin below moves on to the
  // next.
  Sync(true);
  // What was stored is the user's step; the sheet goes on recording anew.
  const bool recording = recording_;
  FinishRecording(true);
  if (recording) StartRecording(false);
  // With shift the sheet stays on the same page if the next object has it; otherwise it starts on
  // kind 0.
  const int32_t start = shift && Applies(lastShown, to) ? lastShown : 0;
  return Begin(to, start);
}

std::u16string PropertiesRun::Title() const {
  if (object_ == nullptr) return {};
  char16_t pattern[kPropertiesTitleRoom + 1] = {};
  const int32_t n = Ports().Commands().LoadListString(StringList::ShortText, kTitleTemplateEntry,
                                                      pattern, kPropertiesTitleRoom + 1);
  const std::u16string templateText =
      n > 0 ? std::u16string(pattern, static_cast<size_t>(n)) : std::u16string(u"^A的属性");
  std::u16string title = Expand(templateText, GenusAndLabelParam(&sketch_, object_, 0));
  // Each shorter form is tried only while the title is too long: first genus and label in the
  // template, then the label alone in it, then the bare label text, which is finally cut to fit.
  if (title.size() > static_cast<size_t>(kPropertiesTitleFallback)) {
    title = Expand(templateText, LabelParam(&sketch_, object_, 1));
  }
  if (title.size() > static_cast<size_t>(kPropertiesTitleFallback)) {
    title = GetLabelText(&sketch_, object_, 1);
  }
  CutAtCodePoint(&title, static_cast<size_t>(kPropertiesTitleRoom));
  return title;
}

int32_t PropertiesRun::LiveApply() {
  if (object_ == nullptr) return 0;
  // A label typed on the Label page shows in place of the value's own
  // name; clearing it gives the value back its plain form.
  const std::u16string text = LabelPageText(Block(ToIndex(K::Label)));
  // Acts only when the text changes, so a display choice made afterwards is not overridden on the
  // next call.
  if (text != lastLabelText_) {
    DialogField* value = Block(ToIndex(K::Value));
    if (value != nullptr) {
      int32_t& choice = value[1].value.i;
      // Only value objects get a Value block, which is what allows this cast.
      const int32_t mode = static_cast<const ValueObject*>(object_)->displayMode;
      // A choice that still matches the object's own mode gives way to the label; another pick
      // stays. With a mode of 2, a choice of 2 is replaced and a choice of 3 is not. Choice 1 also
      // gives way when the label was empty before.
      if (!text.empty() && (choice == mode || (lastLabelText_.empty() && choice == 1))) {
        choice = kDisplayLabel;
      } else if (text.empty() && choice == kDisplayLabel) {
        choice = kDisplayValueOnly;
      }
    }
    lastLabelText_ = text;
  }
  int32_t reload = 0;
  for (K kind : kLiveOrder) {
    DialogField* block = Block(ToIndex(kind));
    const PageLiveFn live = PropertyPageRowOf(modules_, ToIndex(kind)).live;
    // The remaining previews still run after one has asked for a reload; the answers are merely
    // combined.
    if (block != nullptr && live != nullptr && live(*this, object_, block) != 0) reload = 1;
  }
  return reload;
}

// ---------------------------------------------------------------------------

bool PropertiesRunOpen() {
  return g_open != nullptr;
}

int32_t LastShownPropertyPage() {
  return g_lastShown;
}

bool ShowObjectProperties(Modules& modules, Sketch& sketch, bool newObject, GObj* obj,
                          int32_t startKind, bool* cancelled) {
  // A refusal leaves cancelled unset, so callers need to give it a value first.
  if (obj == nullptr || g_open != nullptr) return false;
  PropertiesRun run(modules, sketch);
  const PropertiesPorts ports = run.Ports();
  if (!run.Applies(startKind, obj)) startKind = 0;
  run.SetUndoExempt(newObject ? obj : nullptr);
  g_open = &run;
  // Clears g_open on each way out. Declared after run, it is destroyed first, so g_open never
  // points to a destroyed run.
  struct Closing {
    ~Closing() { g_open = nullptr; }
  } closing;
  // Everything the sheet changes, opening it included, is one step on OK
  // and is put back on Cancel.
  run.StartRecording(newObject);
  if (!run.Begin(obj, startKind)) {
    run.FinishRecording(false);
    return false;
  }
  // Counts as cancelled until the sheet returns 1. Reopen clears the flag too, since pages stored
  // by a switch are not taken back by a later Cancel.
  run.SetCancelled(true);
  void* disabled = ports.Dialogs().DisableActiveDialog();
  int32_t lastShown = run.StartKind();
  // The sheet gets the address of lastShown, so the page remembered below can differ from the
  // starting one.
  const int32_t result = ports.Sheet().Run(run, !run.InToolSketch(), &lastShown);
  ports.Dialogs().RestoreActiveDialog(disabled);
  const bool ok = result == 1;
  if (ok) run.SetCancelled(false);
  for (RefreshClass c :
       {RefreshClass::Selection, RefreshClass::Clipboard, RefreshClass::SelectionDetail,
        RefreshClass::Motion, RefreshClass::TextEdit}) {
    ports.Commands().MarkCommandClassDirty(c);
  }
  g_lastShown = lastShown;
  // This order matters: Sync still needs the blocks, and FinishRecording needs the stored values
  // to compare with the kept ones.
  run.Sync(ok);
  run.FreeBlocks();
  run.FinishRecording(ok);
  if (ok) {
    ports.Document().MarkSketchModified(&sketch);
    ports.Commands().MarkCommandClassDirty(RefreshClass::Document);
  }
  // Done on Cancel as well as on OK, unlike marking the sketch as modified.
  if (run.InToolSketch()) ports.Commands().RefreshScriptSteps(&sketch);
  ports.View().RequestViewUpdate(&sketch, 0);
  if (cancelled != nullptr) *cancelled = run.Cancelled();
  return ok;
}

bool ShowPropertiesOfSelection(Modules& modules, Sketch& sketch) {
  GObj* first = sketch.At(sketch.selectionHead);
  if (first == nullptr) return false;
  // Only the head of the selection is shown, and Begin then makes it the whole selection. A
  // remembered page that it lacks falls back to kind 0.
  return ShowObjectProperties(modules, sketch, false, first, g_lastShown, nullptr);
}

}  // namespace vel
