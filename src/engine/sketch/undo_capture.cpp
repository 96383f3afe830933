/*
 * Keeps the looks of a sketch's linked objects from the opening of the outermost capture to its
 * closing and turns the differences into sub-records of the step pushed meanwhile. The constructor
 * fills the one global capture, the destructor compares it with the live objects, and the Apply
 * routines later exchange or restore what was appended. Label texts change hands by pointer
 * between object and sub-record, so each swap must write the entry back. Label counters and the
 * interior colour are stored as before and after values and put back only while the live value is
 * still the expected one.
 */
#include "engine/sketch/undo_capture.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/short_rect.h"
#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/label_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_hooks.h"

namespace vel {
namespace {

using Counters = decltype(Sketch::labelCounters);

// What of an object's look a step exchanges. The label box is carried
// along so that a label comes back where it was drawn, but a new layout
// alone is no change.
struct LookFields {
  int32_t traced = 0;
  float opacity = 0.0f;
  int32_t lineWidth = 0;
  int32_t lineStyle = 0;
  int32_t pointStyle = 0;
  int32_t styleFlags = 0;
  uint32_t color = 0;
  int32_t labelNumber = 0;
  int32_t labelShown = 0;
  int32_t labelLevel = 0;
  uint16_t labelWord = 0;
  int16_t labelOffsetX = 0;
  int16_t labelOffsetY = 0;
  double labelPosition = 0.0;
  TextStyle textStyle;
  uint16_t textStyleExtra[4] = {0, 0, 0, 0};
  // Carried, not compared.
  int16_t labelOriginX = 0;
  int16_t labelOriginY = 0;
  int16_t labelWidth = -1;
  int16_t labelHeight = 0;
};

bool SameLook(const LookFields& a, const LookFields& b) {
  return a.traced == b.traced && std::memcmp(&a.opacity, &b.opacity, sizeof a.opacity) == 0 &&
         a.lineWidth == b.lineWidth && a.lineStyle == b.lineStyle && a.pointStyle == b.pointStyle &&
         a.styleFlags == b.styleFlags && a.color == b.color && a.labelNumber == b.labelNumber &&
         a.labelShown == b.labelShown && a.labelLevel == b.labelLevel &&
         a.labelWord == b.labelWord && a.labelOffsetX == b.labelOffsetX &&
         a.labelOffsetY == b.labelOffsetY &&
         std::memcmp(&a.labelPosition, &b.labelPosition, sizeof a.labelPosition) == 0 &&
         a.textStyle == b.textStyle &&
         std::memcmp(a.textStyleExtra, b.textStyleExtra, sizeof a.textStyleExtra) == 0;
}

// The label text stays out because it is an owned buffer, which a plain field copy would leave
// with two owners.
LookFields ReadLook(const GObj* obj) {
  LookFields f;
  f.traced = obj->traced;
  f.opacity = obj->opacity;
  f.lineWidth = obj->lineWidth;
  f.lineStyle = obj->lineStyle;
  f.pointStyle = obj->pointStyle;
  f.styleFlags = obj->styleFlags;
  f.color = obj->color;
  f.labelNumber = obj->labelNumber;
  f.labelShown = obj->label.shown;
  f.labelLevel = obj->label.level;
  f.labelWord = obj->label.word;
  f.labelOffsetX = obj->label.offsetX;
  f.labelOffsetY = obj->label.offsetY;
  f.labelPosition = obj->label.position;
  f.textStyle = obj->textStyle;
  std::memcpy(f.textStyleExtra, obj->textStyleExtra, sizeof f.textStyleExtra);
  f.labelOriginX = obj->labelOriginX;
  f.labelOriginY = obj->labelOriginY;
  f.labelWidth = obj->labelWidth;
  f.labelHeight = obj->labelHeight;
  return f;
}

// Must mirror ReadLook: a field read but not written here would be recorded as changed and yet
// never come back.
void WriteLook(GObj* obj, const LookFields& f) {
  obj->traced = f.traced;
  obj->opacity = f.opacity;
  obj->lineWidth = f.lineWidth;
  obj->lineStyle = f.lineStyle;
  obj->pointStyle = f.pointStyle;
  obj->styleFlags = f.styleFlags;
  obj->color = f.color;
  obj->labelNumber = f.labelNumber;
  obj->label.shown = f.labelShown;
  obj->label.level = f.labelLevel;
  obj->label.word = f.labelWord;
  obj->label.offsetX = f.labelOffsetX;
  obj->label.offsetY = f.labelOffsetY;
  obj->label.position = f.labelPosition;
  obj->textStyle = f.textStyle;
  std::memcpy(obj->textStyleExtra, f.textStyleExtra, sizeof f.textStyleExtra);
  obj->labelOriginX = f.labelOriginX;
  obj->labelOriginY = f.labelOriginY;
  obj->labelWidth = f.labelWidth;
  obj->labelHeight = f.labelHeight;
}

// One entry of an UndoKind::Looks sub-record, copied in and out with memcpy: the
// label text is a buffer of its own (owned when its length is not 0), as
// the object's is.
struct SavedLook {
  // The serial tells the object apart from another one that has since taken the same ref.
  ObjRef ref = kNoObject;
  uint32_t serial = 0;
  LookFields fields;
  char16_t* text = nullptr;
  uint32_t textLength = 0;
};
// Entries lie back to back in the payload, so its length stays a whole number of 4-byte words.
static_assert(sizeof(SavedLook) % 4 == 0);

// A view into the object's own buffer, valid only until that text is replaced. A null pointer and
// a zero length both give the empty view, so they compare as equal.
std::u16string_view LabelText(const GObj* obj) {
  if (obj->label.textLength == 0 || obj->label.text == nullptr) return {};
  return {obj->label.text, obj->label.textLength};
}

struct Kept {
  GObj* obj = nullptr;
  ObjRef ref = kNoObject;
  uint32_t serial = 0;
  LookFields fields;
  // An offset into Capture::texts, not a pointer: the string may move its buffer while later
  // labels are appended.
  size_t textAt = 0;
  size_t textLength = 0;
};

// There is one capture for the whole program, shared by all nested UndoStepCapture objects through
// depth.
struct Capture {
  int32_t depth = 0;
  Sketch* sketch = nullptr;
  uint32_t pushCount = 0;
  std::vector<Kept> kept;
  std::u16string texts;
  Counters counters{};
  uint32_t interiorColor = 0;

  // Leaves depth alone, since the captures still open must each count down when they end.
  void Clear() {
    sketch = nullptr;
    kept.clear();
    texts.clear();
  }
};

Capture g_capture;

// ApplyLookSwap calls this before and after the exchange, so that both the area the old look
// covered and the one the new look needs are redrawn.
void InvalidateLook(Sketch& sketch, const GObj* obj) {
  InvalidateObject(sketch, obj);
  ShortRect rect;
  if (LabelSvc().GetLabelRect(&sketch, obj, &rect)) AddDirtyRect(sketch, rect);
}

// The looks that changed since the capture opened, each as it was then.
std::vector<SavedLook> ChangedLooks(const Sketch& sketch) {
  std::vector<SavedLook> out;
  for (const Kept& k : g_capture.kept) {
    GObj* obj = sketch.At(k.ref);
    // Gone, or taken out by the step itself: nothing of it to exchange.
    if (obj != k.obj || obj->serial != k.serial || !GObj::IsLinked(obj)) continue;
    // The view points into the capture's texts, which the Clear at closing empties; a changed look
    // therefore gets its own copy of the text below.
    const std::u16string_view before(g_capture.texts.data() + k.textAt, k.textLength);
    if (SameLook(ReadLook(obj), k.fields) && LabelText(obj) == before) continue;
    SavedLook saved;
    saved.ref = k.ref;
    saved.serial = k.serial;
    saved.fields = k.fields;
    if (!before.empty()) {
      // One more character than the text for the closing zero: "abc" takes 8 bytes, while
      // textLength stays 3.
      auto* copy = static_cast<char16_t*>(AllocWithReserve(2 * (before.size() + 1), 0));
      if (copy == nullptr) continue;  // the label stays as the step left it
      std::memcpy(copy, before.data(), 2 * before.size());
      copy[before.size()] = 0;
      saved.text = copy;
      saved.textLength = static_cast<uint32_t>(before.size());
    }
    out.push_back(saved);
  }
  return out;
}

// Clearing pointer and length makes a second call on the same entry do nothing. A length of 0
// means the entry owns no buffer.
void FreeText(SavedLook* saved) {
  if (saved->textLength != 0) FreeMemory(saved->text);
  saved->text = nullptr;
  saved->textLength = 0;
}

bool SameCounters(const Counters& a, const Counters& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].position != b[i].position || a[i].cycle != b[i].cycle || a[i].number != b[i].number)
      return false;
  }
  return true;
}

// The counters as bytes (three little-endian words per class) and back.
constexpr size_t kCountersBytes = kLabelClassCount * 12;

// Writing byte by byte keeps the layout free of padding and host byte order: a position of 258
// (0x102) becomes 02 01 00 00. GetCounters must read the words in the same order.
void PutCounters(const Counters& counters, uint8_t* at) {
  for (const LabelCounter& c : counters) {
    for (const int32_t word : {c.position, c.cycle, c.number}) {
      const auto u = static_cast<uint32_t>(word);
      for (int b = 0; b < 4; ++b) *at++ = static_cast<uint8_t>(u >> (8 * b));
    }
  }
}

Counters GetCounters(const uint8_t* at) {
  Counters counters{};
  for (LabelCounter& c : counters) {
    for (int32_t* word : {&c.position, &c.cycle, &c.number}) {
      uint32_t u = 0;
      for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(*at++) << (8 * b);
      *word = static_cast<int32_t>(u);
    }
  }
  return counters;
}

// The default colour slot that new interiors take their colour from.
constexpr size_t kInteriorColorSlot = 3;

void PutWord(uint32_t word, uint8_t* at) {
  for (int b = 0; b < 4; ++b) *at++ = static_cast<uint8_t>(word >> (8 * b));
}

uint32_t GetWord(const uint8_t* at) {
  uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(*at++) << (8 * b);
  return u;
}

// Appends the looks to the record before its end mark; false when memory
// runs out (the record stays as it was).
bool AppendLooks(UndoRecord* record, std::vector<SavedLook>* looks) {
  // The copy includes the text pointers, so on success the record owns the buffers. On failure
  // they still belong to the caller, which has to free them.
  std::vector<uint8_t> payload(looks->size() * sizeof(SavedLook));
  for (size_t i = 0; i < looks->size(); ++i) {
    std::memcpy(payload.data() + i * sizeof(SavedLook), &(*looks)[i], sizeof(SavedLook));
  }
  return AppendUndoSubRecord(record, UndoKind::Looks, payload.data(), payload.size());
}

}  // namespace

// The depth alone is not enough: a capture may be open on another sketch, or on none.
bool UndoCaptureOpenOn(const Sketch& sketch) {
  return g_capture.depth > 0 && g_capture.sketch == &sketch;
}

UndoStepCapture::UndoStepCapture(Sketch* sketch) {
  // Nested captures only count, whatever sketch they name. If the outermost one was opened with
  // null, those inside it keep nothing either.
  if (g_capture.depth++ > 0) return;
  g_capture.Clear();
  if (sketch == nullptr) return;
  g_capture.sketch = sketch;
  // A different count at closing shows that the action pushed a step.
  g_capture.pushCount = sketch->undoPushCount;
  g_capture.counters = sketch->labelCounters;
  g_capture.interiorColor = sketch->defaults.colors[kInteriorColorSlot];
  for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
    Kept k;
    k.obj = obj;
    k.ref = obj->self;
    k.serial = obj->serial;
    k.fields = ReadLook(obj);
    const std::u16string_view text = LabelText(obj);
    k.textAt = g_capture.texts.size();
    k.textLength = text.size();
    g_capture.texts.append(text);
    g_capture.kept.push_back(k);
  }
}

// Only the end of the outermost capture does any work. The owners' hook runs before the looks are
// compared, so a look it changes still joins the step, and it runs even when no step was pushed,
// with null in place of the step.
UndoStepCapture::~UndoStepCapture() {
  if (--g_capture.depth > 0) return;
  g_capture.depth = 0;
  Sketch* sketch = g_capture.sketch;
  // Only a step the action pushed, and that is still done, takes the looks.
  const bool pushed = sketch != nullptr && sketch->undoPushCount != g_capture.pushCount &&
                      sketch->undoCurrent != nullptr &&
                      sketch->undoCurrent == sketch->undoLastPushed;
  if (sketch != nullptr) {
    if (const auto closing = GetUndoHooks(*sketch).captureClosing) {
      closing(*sketch, pushed ? sketch->undoCurrent : nullptr);
    }
  }
  if (pushed) {
    std::vector<SavedLook> looks = ChangedLooks(*sketch);
    // An empty list adds no sub-record. If the append fails, the text copies have no other owner
    // and are freed here.
    if (!looks.empty() && !AppendLooks(sketch->undoCurrent, &looks)) {
      for (SavedLook& saved : looks) FreeText(&saved);
    }
    if (!SameCounters(g_capture.counters, sketch->labelCounters)) {
      // The counters as found come first, those as left second; ApplyLabelCounters relies on this
      // order.
      uint8_t payload[2 * kCountersBytes];
      PutCounters(g_capture.counters, payload);
      PutCounters(sketch->labelCounters, payload + kCountersBytes);
      // Without the room the labels simply stay handed out.
      AppendUndoSubRecord(sketch->undoCurrent, UndoKind::LabelCounters, payload, sizeof payload);
    }
    const uint32_t color = sketch->defaults.colors[kInteriorColorSlot];
    if (color != g_capture.interiorColor) {
      uint8_t payload[8];
      PutWord(g_capture.interiorColor, payload);
      PutWord(color, payload + 4);
      // Without the room the new colour simply stays.
      AppendUndoSubRecord(sketch->undoCurrent, UndoKind::InteriorColor, payload, sizeof payload);
    }
  }
  g_capture.Clear();
}

// The record is created without room for sub-records and closed at once; the destructor of the
// outermost capture appends the looks to it as the sketch's current step.
bool PushLooksStep(Sketch& sketch, const char16_t* name) {
  if (g_capture.depth == 0 || &sketch != g_capture.sketch) return false;
  UndoDescriptor descriptor;
  descriptor.genusSelector = kGenusSelectorNone;
  descriptor.nameText = name;
  uint8_t* write = nullptr;
  UndoRecord* record = UndoRecord::Create(&sketch, descriptor, 0, 0, &write);
  if (record == nullptr) return false;
  UndoRecord::Close(record, write);
  PushUndoRecord(sketch, record, false);
  return true;
}

// Works on a local sub-record that never enters the history, so the same swap as in undo does the
// restoring. A result of 0 also covers the case that no capture is open on the sketch.
int32_t RestoreCapturedLooks(Sketch& sketch, int32_t namingBelow) {
  if (g_capture.depth == 0 || &sketch != g_capture.sketch) return 0;
  std::vector<SavedLook> looks = ChangedLooks(sketch);
  int32_t left = 0;
  std::vector<uint8_t> payload;
  for (SavedLook& saved : looks) {
    GObj* obj = sketch.At(saved.ref);
    bool restore = obj != nullptr;
    if (restore && namingBelow > 0) {
      // Take the live look, put the saved label number and level into it and compare: equality
      // means nothing else differs. With namingBelow 2, a label that went from level 0 to 1 with a
      // new number is restored; if its line width changed too, it is left and counted.
      LookFields named = ReadLook(obj);
      named.labelNumber = saved.fields.labelNumber;
      named.labelLevel = saved.fields.labelLevel;
      restore = SameLook(named, saved.fields) && saved.fields.labelLevel < namingBelow &&
                obj->label.level < namingBelow;
    }
    if (!restore) {
      ++left;
      FreeText(&saved);
      continue;
    }
    const size_t at = payload.size();
    payload.resize(at + sizeof saved);
    std::memcpy(payload.data() + at, &saved, sizeof saved);
  }
  if (!payload.empty()) {
    UndoSubRecord sub;
    sub.kind = UndoKind::Looks;
    sub.length = static_cast<uint32_t>(payload.size());
    sub.payload = payload.data();
    ApplyLookSwap(sketch, sub);
    // What the swap handed back is the changed texts: they go.
    DiscardLooks(sub);
  }
  return left;
}

bool CapturedLooksChanged(const Sketch& sketch) {
  if (g_capture.depth == 0 || &sketch != g_capture.sketch) return false;
  std::vector<SavedLook> looks = ChangedLooks(sketch);
  // ChangedLooks hands out owned text copies even for a mere question. Freeing them keeps the
  // entries, so the emptiness test still holds.
  for (SavedLook& saved : looks) FreeText(&saved);
  return !looks.empty();
}

// The depth stays as it is, so the destructors still to come balance; they find no sketch and
// append nothing.
void ForgetUndoCaptureOf(const Sketch* sketch) {
  if (sketch != nullptr && g_capture.sketch == sketch) g_capture.Clear();
}

// An exchange, not a one-way write: each entry takes the live look as the object takes the saved
// one, so the same call serves undo and redo, and a second call reverses the first.
int32_t ApplyLookSwap(Sketch& sketch, const UndoSubRecord& sub, std::vector<GObj*>* renamed) {
  const UndoHooks& hooks = GetUndoHooks(sketch);
  // A rest shorter than one entry is ignored.
  for (uint32_t offset = 0; offset + sizeof(SavedLook) <= sub.length; offset += sizeof(SavedLook)) {
    SavedLook saved;
    std::memcpy(&saved, sub.payload + offset, sizeof saved);
    GObj* obj = sketch.At(saved.ref);
    // The skipped entry keeps its text, which DiscardLooks frees later.
    if (obj == nullptr || obj->serial != saved.serial) continue;
    InvalidateLook(sketch, obj);
    const LookFields live = ReadLook(obj);
    WriteLook(obj, saved.fields);
    saved.fields = live;
    // The two buffers trade owners without being copied or freed: the object gets the entry's text
    // and the entry the object's.
    char16_t* liveText = obj->label.text;
    const uint16_t liveLength = obj->label.textLength;
    obj->label.text = saved.text;
    obj->label.textLength = static_cast<uint16_t>(saved.textLength);
    saved.text = liveText;
    saved.textLength = liveLength;
    // The formatted label was made from the text that left.
    if (hooks.freeLabelNode != nullptr) hooks.freeLabelNode(sketch, obj);
    // Replaces the width WriteLook has just put back with the default of LookFields.
    obj->labelWidth = -1;
    // A value whose text shows its name (a function's "f(x) =") shows
    // this one.
    const std::u16string_view left(saved.text, saved.textLength);
    // After the exchange the entry holds the text that left, so a difference from the object's
    // text means the label was really renamed, not merely restyled.
    if (left != LabelText(obj) && hooks.labelTextSwapped != nullptr) {
      if (renamed != nullptr) {
        renamed->push_back(obj);
      } else {
        hooks.labelTextSwapped(sketch, obj);
      }
    }
    InvalidateLook(sketch, obj);
    // Without this write the payload would still point to the text the object now owns, and
    // discarding the step would free it under the object.
    std::memcpy(sub.payload + offset, &saved, sizeof saved);
  }
  return kStatusOk;
}

// Example: a step moved a class's number from 3 to 5. Undo finds 5 and sets 3; if a later label
// has made it 7, nothing changes. One differing class is enough to leave all the counters alone. A
// payload that is too short is skipped as success.
int32_t ApplyLabelCounters(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  if (sub.payload == nullptr || sub.length < 2 * kCountersBytes) return kStatusOk;
  const Counters before = GetCounters(sub.payload);
  const Counters after = GetCounters(sub.payload + kCountersBytes);
  if (SameCounters(sketch.labelCounters, undo ? after : before)) {
    sketch.labelCounters = undo ? before : after;
  }
  return kStatusOk;
}

// With before 10 and after 20, undo sets 10 only if the slot holds 20, and redo sets 20 only if it
// holds 10; with 30 in the slot both leave it.
int32_t ApplyInteriorColor(Sketch& sketch, const UndoSubRecord& sub, bool undo) {
  if (sub.payload == nullptr || sub.length < 8) return kStatusOk;
  const uint32_t before = GetWord(sub.payload);
  const uint32_t after = GetWord(sub.payload + 4);
  uint32_t& color = sketch.defaults.colors[kInteriorColorSlot];
  if (color == (undo ? after : before)) color = undo ? before : after;
  return kStatusOk;
}

void DiscardLooks(const UndoSubRecord& sub) {
  for (uint32_t offset = 0; offset + sizeof(SavedLook) <= sub.length; offset += sizeof(SavedLook)) {
    SavedLook saved;
    std::memcpy(&saved, sub.payload + offset, sizeof saved);
    FreeText(&saved);
    // The cleared entry goes back into the payload, so discarding the same sub-record again frees
    // nothing twice.
    std::memcpy(sub.payload + offset, &saved, sizeof saved);
  }
}

}  // namespace vel
