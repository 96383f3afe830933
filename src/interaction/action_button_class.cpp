// The button class: creation record, Init and Destroy, the face layout,
// hit tests and the class-data record of documents.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/little_endian.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/placement.h"
#include "engine/objects/shared_slots.h"
#include "engine/paint/button_metrics.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/strings/file_text_encoding.h"
#include "engine/strings/packed_real.h"
#include "interaction/action_button.h"
#include "interaction/action_button_codec.h"
#include "interaction/action_button_environment.h"

namespace vel {
namespace {

static_assert(IsObjectRecord<ActionButton>());

int32_t Available(const TransferEndpoint& e) {
  return e.size < 0 ? INT_MAX / 2 : e.size;
}

// One record per target, from the motions' defaults.
void StoreDefaultMotionParams(Sketch& sketch, GObj* obj) {
  const std::vector<GObj*> targets = ButtonTargets(sketch, obj);
  if (targets.empty()) return;
  std::vector<uint8_t> bytes = ButtonEnv().DefaultMotionParams(targets);
  // Forces exactly 32 bytes per target, padding with zeros or cutting: 3 targets take 96 bytes,
  // stored as 24 words.
  bytes.resize(targets.size() * kMotionParamsBytes, 0);
  const auto words = static_cast<uint32_t>(bytes.size() / 4);
  // Without memory the button is still created, with no parameter block.
  if (sketch.heap.AllocCounted(words, &obj->params, words) == 0) {
    obj->params = 0;
    return;
  }
  uint32_t n = 0;
  uint32_t* w = sketch.heap.GetBlockData(obj->params, &n);
  for (uint32_t i = 0; i < words && i < n; ++i) w[i] = le::Get32(bytes.data() + 4 * i);
}

constexpr double kOlderSpeeds[3] = {1.0, 3.0, 5.0};
// Older documents keep one word per target: the direction code and the
// once bit in the top four bits, the index of the speed 1, 3 or 5 below.
constexpr uint32_t kOlderDirectionBits = 0xF0000000u;
// The low 28 bits hold an index into kOlderSpeeds, not a speed.
constexpr uint32_t kOlderSpeedBits = 0x0FFFFFFFu;
// Warning of an older document that keeps only part of an object.
constexpr Status kStatusPartWritten = 5;

bool IsPoint(const GObj* obj) {
  return obj != nullptr && GenusIsA(obj->genus, Genus::Point) != 0;
}

// An animate button of an older document: one word per target becomes one
// record per target.
void ConvertOlderMotionParams(Sketch& sketch, GObj* obj) {
  // The older form is recognised by its size alone: 3 targets have 3 words there but 24 in the
  // current form. Since the two counts cannot agree for a button with targets, a block already
  // converted is left untouched.
  uint32_t words = 0;
  const uint32_t* data = sketch.heap.GetBlockData(obj->params, &words);
  const size_t targets = static_cast<size_t>(ParentCount(sketch, obj));
  if (data == nullptr || targets == 0 || words != targets) return;
  const std::vector<uint32_t> older(data, data + words);
  std::vector<uint8_t> bytes(targets * kMotionParamsBytes, 0);
  for (size_t i = 0; i < targets; ++i) {
    const uint32_t index = older[i] & kOlderSpeedBits;
    uint8_t* r = bytes.data() + i * kMotionParamsBytes;
    le::Put32(r, older[i] & kOlderDirectionBits);
    // An index outside the table falls back to the middle speed, 3.
    le::Put32(r + 4, PackReal32(index < 3 ? kOlderSpeeds[index] : kOlderSpeeds[1]));
    le::Put32(r + 8, PackReal32(0.01));
    le::Put32(r + 12, PackReal32(0.0));
    le::Put32(r + 16, PackReal32(100.0));
  }
  const auto count = static_cast<uint32_t>(bytes.size() / 4);
  HeapHandle fresh = 0;
  // The new block is allocated and filled before the old one is freed, so running out of memory
  // leaves the older words in place.
  if (sketch.heap.AllocCounted(count, &fresh, count) == 0) return;
  uint32_t n = 0;
  uint32_t* w = sketch.heap.GetBlockData(fresh, &n);
  for (uint32_t i = 0; i < count && i < n; ++i) w[i] = le::Get32(bytes.data() + 4 * i);
  sketch.heap.Free(&obj->params);
  obj->params = fresh;
}

// The older word of one record: the nearest of the speeds 1, 3, 5.
Status OlderMotionWords(uint8_t* destination, const uint8_t* source, int32_t bytes,
                        int32_t toExternal) {
  // Towards the object the words are copied as they are; InitButton later widens them through
  // ConvertOlderMotionParams.
  if (toExternal == 0) return CopyBytesConverter(destination, source, bytes, toExternal);
  for (int32_t i = 0; i + 4 <= bytes; i += 4) {
    // The offset i runs over 4-byte words while the source has 32-byte records, so i = 8 reads
    // record 2 at byte 64.
    const uint8_t* record = source + static_cast<ptrdiff_t>(i / 4) * kMotionParamsBytes;
    const double speed = UnpackReal32(le::Get32(record + 4));
    uint32_t index = 1;
    // Ties go to the slower speed: 2.0 gives index 0, 2.5 gives 1, 4.5 gives 2. A speed that is
    // not finite keeps index 1.
    if (std::isfinite(speed)) index = speed <= 2.0 ? 0 : speed <= 4.0 ? 1 : 2;
    le::Put32(destination + i, (le::Get32(record) & kOlderDirectionBits) | index);
  }
  return kStatusOk;
}

// The parameter block of a button: the motion records as they are, or for
// documents of version 3 and below one word per target, which those know
// only for points.
Status TransferButtonParams(TransferContext* context) {
  const TransferEndpoint& src = context->source;
  const TransferEndpoint& dst = context->destination;
  // The caller's word is the document version here; 0 does not count as an older file.
  const bool olderFile = dst.kind == kEndpointFile && dst.callerWord != 0 && dst.callerWord <= 3;
  GObj* obj = src.kind == kEndpointObject ? EndpointObject(*context, src) : nullptr;
  if (!olderFile || obj == nullptr) return CopyParamBlock(context);
  // The object was found in the transfer's sketch.
  const Sketch& sketch = *TransferSketch(*context);
  const int32_t targets = ParentCount(sketch, obj);
  // One target that is not a point refuses the whole block, as the older form has no way to leave
  // a single target out.
  for (int32_t i = 0; i < targets; ++i) {
    if (!IsPoint(ParentAt(sketch, obj, i))) return kStatusNotInVersion;
  }
  // The two sizes differ by design: 3 targets take 12 bytes in the file and 96 in the object, and
  // the converter bridges them.
  return TransferParamBlock(4 * targets, context, kMotionParamsBytes * targets, false,
                            &OlderMotionWords);
}

// Move buttons of documents before version 5 move points only: the pairs
// of other targets are left out while the button is written and put back
// afterwards (version 0).
struct HeldTargets {
  ObjRef button = kNoObject;
  // The full target list, kept here while the object's parents handle names the shortened one in
  // `written`.
  HeapHandle parents = 0;
  HeapHandle written = 0;
};
std::vector<HeldTargets>& Held() {
  // Has to outlive a single call, because one call of PrepareLegacyWrite fills it and a later one
  // empties it.
  static std::vector<HeldTargets> held;
  return held;
}

// Works as a pair of calls: a positive version before writing may swap in a shortened target list,
// and version 0 afterwards puts the full one back. Without the second call the button would stay
// short of targets. Version 0 does nothing for a button that has no entry.
int32_t PrepareLegacyWrite(Sketch& sketch, GObj* obj, int32_t version) {
  ActionButton* b = AsButton(obj);
  if (b == nullptr) return kStatusOk;
  if (version <= 0) {
    auto& held = Held();
    for (auto it = held.begin(); it != held.end(); ++it) {
      if (it->button != obj->self) continue;
      sketch.heap.Free(&it->written);
      obj->parents = it->parents;
      held.erase(it);
      break;
    }
    return kStatusOk;
  }
  if (version >= 5 || b->type != kButtonMove) return kStatusOk;
  const std::vector<GObj*> targets = ButtonTargets(sketch, obj);
  bool allPoints = true;
  for (const GObj* t : targets) allPoints = allPoints && IsPoint(t);
  if (allPoints) return kStatusOk;
  HeapHandle written = 0;
  // Targets are taken two at a time and the first of each pair decides. With a point, its partner,
  // a circle and its partner, the first two are written; an odd last target is dropped.
  for (size_t i = 0; i + 1 < targets.size(); i += 2) {
    if (!IsPoint(targets[i])) continue;
    if (!sketch.heap.AppendPointer(&written, static_cast<uint32_t>(targets[i]->self)) ||
        !sketch.heap.AppendPointer(&written, static_cast<uint32_t>(targets[i + 1]->self))) {
      // The object's own list has not been touched yet, so freeing the partial one is all the
      // undoing needed.
      sketch.heap.Free(&written);
      return kStatusOutOfMemory;
    }
  }
  // No pair is left to write, so the button is refused whole and nothing is held for a restore.
  if (written == 0) return kStatusNotInVersion;
  Held().push_back(HeldTargets{obj->self, obj->parents, written});
  obj->parents = written;
  return kStatusPartWritten;
}

// Turns a creation record into a button, returning 1 on success and 0 otherwise. The record's text
// is taken over or released on every path, and its pointer is then cleared so that the caller
// cannot free it a second time.
int32_t InitButton(Sketch& sketch, GObj* obj, void* data) {
  auto* record = static_cast<ButtonCreation*>(data);
  if (obj == nullptr) {
    // Release of a creation record no object took.
    if (record != nullptr) {
      delete[] record->text;
      record->text = nullptr;
    }
    return 0;
  }
  // A refused record still gives up its text here, since no button will own it.
  if (record == nullptr || record->type < 0 || record->type >= kButtonKindCount) {
    if (record != nullptr) {
      delete[] record->text;
      record->text = nullptr;
    }
    return 0;
  }
  auto* b = static_cast<ActionButton*>(obj);
  b->type = record->type;
  b->extra = record->extra;
  b->flags = record->flags;
  b->word2 = record->word2;
  b->text = record->text;
  record->text = nullptr;
  b->storedLeft = record->left;
  b->storedTop = record->top;
  // A button a tool builds goes where new objects go, not where the tool's
  // sketch had it.
  if (sketch.creationContext == kCreateTool) {
    const ScreenPoint at = ChooseNewObjectPosition(sketch, ObjectClass::ActionButton);
    b->storedLeft = at.x;
    b->storedTop = at.y;
  }
  b->runCount = 0;
  b->runner = kNoObject;
  b->scheduled = 0;
  b->due = 0;
  b->player = nullptr;
  b->shortcut = 0;
  // For page links the flags word of the record seeds the run-time state, which the default
  // caption reads as the linked page's id.
  b->state = b->type == kButtonPageLink ? b->flags : 0;
  // Defaults are stored first, for a button that came without parameters. They have eight words
  // per target, so the conversion after it skips them and acts on blocks read from older
  // documents.
  if (b->type == kButtonAnimate && obj->params == 0) StoreDefaultMotionParams(sketch, obj);
  if (b->type == kButtonAnimate) ConvertOlderMotionParams(sketch, obj);
  // Keeps the position within what the 16-bit screen rectangle can hold; storedLeft and storedTop
  // keep the unclamped values.
  const int16_t left = static_cast<int16_t>(std::clamp(b->storedLeft, -32000, 32000));
  const int16_t top = static_cast<int16_t>(std::clamp(b->storedTop, -32000, 32000));
  // Right and bottom are worked out while the old left and top are still there, which keeps the
  // size: 10 to 110 moved to left 50 ends at 150. Assigning left first would lose the width.
  obj->screenRect.right =
      static_cast<int16_t>(left + (obj->screenRect.right - obj->screenRect.left));
  obj->screenRect.bottom =
      static_cast<int16_t>(top + (obj->screenRect.bottom - obj->screenRect.top));
  obj->screenRect.left = left;
  obj->screenRect.top = top;
  obj->defined = 1;
  return 1;
}

void DestroyButton(Sketch& sketch, GObj* obj) {
  // Runs while the button's fields, its text included, are still intact.
  ReleaseActionButton(sketch, obj);
  auto* b = static_cast<ActionButton*>(obj);
  delete[] b->text;
  b->text = nullptr;
}

void ResetButtonLayout(Sketch&, GObj* obj) {
  ActionButton* b = AsButton(obj);
  if (b == nullptr) return;
  // Without a caption at level 3 or above, or with a negative width, the face is laid out around
  // an empty caption.
  const bool captioned = obj->label.level >= 3 && obj->labelWidth >= 0;
  LayoutButtonFace(b, captioned ? obj->labelWidth : 0, captioned ? obj->labelHeight : 0);
}

// The button as a creation record, for a copy of it (a copied selection,
// a custom tool's step): read back from its file form, so that the copy
// owns its own text.
int32_t CopyToCreation(TransferContext* context, const ActionButton* b) {
  TransferEndpoint& dst = context->destination;
  std::vector<uint8_t> record;
  const Status written = WriteButtonRecord(b, FileTextEncoding(), false, &record);
  if (IsFailure(written)) return written;
  if (context->op == kTransferSize) {
    dst.size = static_cast<int32_t>(sizeof(ButtonCreation));
    return written;
  }
  if (context->op != kTransferCopy) return kStatusNoSwap;
  // Checked before the record is parsed, so there is no text to free on this way out.
  if (dst.position == nullptr || dst.size < static_cast<int32_t>(sizeof(ButtonCreation))) {
    return kStatusMalformed;
  }
  ButtonCreation parsed;
  const Status read = ReadButtonRecord(record.data(), static_cast<int32_t>(record.size()),
                                       FileTextEncoding(), &parsed);
  if (IsFailure(read)) {
    delete[] parsed.text;
    return read;
  }
  // A plain member copy, so the text pointer now belongs to the destination; `parsed` has no
  // destructor and must not release it as well.
  new (dst.position) ButtonCreation(parsed);
  return read;
}

// Handles both directions: an object is written as a creation record or as file bytes, and any
// other source is parsed as file bytes into a creation record. A size request does the same work
// but reports only the number of bytes.
int32_t TransferClassData(TransferContext* context) {
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (src.kind == kEndpointObject) {
    const ActionButton* b = AsButton(EndpointObject(*context, src));
    if (b == nullptr) return kStatusMissingBlock;
    if (dst.kind == kEndpointCreation) return CopyToCreation(context, b);
    if (dst.kind != kEndpointFile && dst.kind != kEndpointMemory) return kStatusNotInVersion;
    std::vector<uint8_t> record;
    const Status status = WriteButtonRecord(b, FileTextEncoding(), dst.formatFlag != 0, &record);
    // kStatusNotInVersion is tested by name because the record is then empty and must not be
    // copied.
    if (IsFailure(status) || status == kStatusNotInVersion) return status;
    if (context->op == kTransferSize) {
      dst.size = static_cast<int32_t>(record.size());
      return status;
    }
    if (context->op != kTransferCopy) return kStatusNoSwap;
    if (dst.position == nullptr || Available(dst) < static_cast<int32_t>(record.size())) {
      return kStatusMalformed;
    }
    std::memcpy(dst.position, record.data(), record.size());
    return status;
  }
  if (dst.kind != kEndpointCreation) return kStatusNotInVersion;
  if (src.position == nullptr) return kStatusMalformed;
  ButtonCreation parsed;
  const Status status = ReadButtonRecord(src.position, Available(src), FileTextEncoding(), &parsed);
  // One exit for all cases in which no destination takes the parsed record, so the text is freed
  // here. A size request that parsed well still reports the size and its status; a missing or too
  // small destination becomes malformed.
  if (context->op == kTransferSize || IsFailure(status) || dst.position == nullptr ||
      dst.size < static_cast<int32_t>(sizeof(ButtonCreation))) {
    delete[] parsed.text;
    if (context->op == kTransferSize && !IsFailure(status)) {
      dst.size = static_cast<int32_t>(sizeof(ButtonCreation));
    }
    return IsFailure(status) || context->op == kTransferSize ? status : kStatusMalformed;
  }
  // The clipboard marks a page link whose page the copy could not name.
  if (src.clipboardForm != 0 && parsed.type == kButtonPageLink && parsed.word2 == 0xffff) {
    parsed.word2 = 0;
  }
  new (dst.position) ButtonCreation(parsed);
  return status;
}

}  // namespace

ActionButton* AsButton(GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::ActionButton
             ? static_cast<ActionButton*>(obj)
             : nullptr;
}
const ActionButton* AsButton(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::ActionButton
             ? static_cast<const ActionButton*>(obj)
             : nullptr;
}

const ButtonStringCodec& GetButtonStringCodec() {
  return ProgramModules().Hooks<ButtonStringCodec>().Get();
}

// Writes six 16-bit fields, 12 bytes in the older form. The current form puts a 12-byte header of
// tag, total length and header length before them and the encoded address after them. The position
// comes from the screen rectangle, not from storedLeft and storedTop.
Status WriteButtonRecord(const ActionButton* b, int32_t codePage, bool olderForm,
                         std::vector<uint8_t>* out) {
  out->clear();
  std::vector<uint8_t> text;
  Status status = kStatusOk;
  // The older form knows no kinds beyond the page link.
  if (olderForm && b->type > kButtonPageLink) return kStatusNotInVersion;
  if (!olderForm && b->type == kButtonWebLink && b->text != nullptr && b->text[0] != 0) {
    const ButtonStringCodec& codec = GetButtonStringCodec();
    if (codec.encode == nullptr) return kStatusNotInVersion;
    int32_t lossy = 0;
    // The first call, without a buffer, asks for the size; the second must produce exactly as many
    // bytes or the record is refused.
    const uint32_t size = codec.encode(0, &lossy, codePage, b->text, nullptr);
    if (size == 0) return kStatusNotInVersion;
    // Rounds up to a multiple of four, 10 bytes to 12, and the zero fill becomes the padding.
    text.assign((size + 3) & ~3u, 0);
    if (codec.encode(0, &lossy, codePage, b->text, text.data()) != size) {
      return kStatusNotInVersion;
    }
    if (lossy != 0) status = 9;
  }
  const size_t fields = olderForm ? 12 : 24;
  out->assign(fields + text.size(), 0);
  uint8_t* p = out->data();
  if (!olderForm) {
    le::Put32(p, kButtonRecordTag);
    // Counts header, fields and padded text: 12 bytes of text make 36.
    le::Put32(p + 4, static_cast<uint32_t>(out->size()));
    le::Put32(p + 8, kButtonRecordHeader);
    p += 12;
  }
  le::Put16(p, static_cast<uint16_t>(b->type));
  le::Put16(p + 2, b->flags);
  le::Put16(p + 4, b->word2);
  le::Put16(p + 6, static_cast<uint16_t>(b->extra));
  le::Put16(p + 8, static_cast<uint16_t>(b->screenRect.left));
  le::Put16(p + 10, static_cast<uint16_t>(b->screenRect.top));
  if (!text.empty()) std::memcpy(p + 12, text.data(), text.size());
  return status;
}

// Accepts both forms and tells them apart by the first word. An older record starts with its kind,
// and the tag's low half, 2310, is far above the valid kinds, so no valid older record is taken
// for a tagged one. On success the caller owns the text.
Status ReadButtonRecord(const uint8_t* bytes, int32_t size, int32_t codePage, ButtonCreation* out) {
  *out = ButtonCreation{};
  if (bytes == nullptr || size < 12) return kStatusMalformed;
  Status status = kStatusOk;
  const uint8_t* fields = bytes;
  const uint8_t* end = bytes + size;
  if (size >= 12 && le::Get32(bytes) == kButtonRecordTag) {
    const uint32_t length = le::Get32(bytes + 4);
    // The sum with the field size is made in 64 bits below: a header length of 0xFFFFFFF8 plus 12
    // would wrap to 4 in 32 bits and pass the check.
    const uint32_t header = le::Get32(bytes + 8);
    // The record names its own length; it must lie within what was read
    // and hold its header and the six fields.
    if (header < kButtonRecordHeader || length > static_cast<uint32_t>(size) ||
        static_cast<uint64_t>(length) < static_cast<uint64_t>(header) + 12) {
      return kStatusMalformed;
    }
    // A longer header is accepted with a warning status; its extra bytes are skipped, as the
    // fields start right after it.
    if (header > kButtonRecordHeader) status = kStatusLongRecord;
    fields = bytes + header;
    end = bytes + length;
  }
  out->type = le::Get16(fields);
  out->flags = le::Get16(fields + 2);
  out->word2 = le::Get16(fields + 4);
  // Sign extension restores negative values: -5 is written as 0xFFFB and comes back as -5.
  out->extra = static_cast<int16_t>(le::Get16(fields + 6));
  out->left = static_cast<int16_t>(le::Get16(fields + 8));
  out->top = static_cast<int16_t>(le::Get16(fields + 10));
  if (out->type >= kButtonKindCount) return kStatusUnknownCode;
  const uint8_t* text = fields + 12;
  // A web link with fewer than two bytes after its fields is read as one without an address.
  if (out->type == kButtonWebLink && text + 2 <= end) {
    const auto available = static_cast<uint32_t>(end - text);
    const ButtonStringCodec& codec = GetButtonStringCodec();
    // Without a decoder the button is still read, only without its address, and the status tells
    // of it.
    if (codec.decode == nullptr) return WorstStatus(status, kStatusLongRecord);
    int32_t lossy = 0;
    const int32_t n = codec.decode(text, available, codePage, nullptr, 0, &lossy);
    if (n <= 0) return kStatusMalformed;
    auto* buffer = new (std::nothrow) char16_t[static_cast<size_t>(n)];
    if (buffer == nullptr) return kStatusOutOfMemory;
    if (codec.decode(text, available, codePage, buffer, n, &lossy) <= 0) {
      delete[] buffer;
      return kStatusMalformed;
    }
    // Guarantees a terminator whatever the decoder put in the last place.
    buffer[n - 1] = 0;
    // An empty address is kept as null, which the writer treats the same way.
    if (buffer[0] == 0) {
      delete[] buffer;
    } else {
      out->text = buffer;
    }
    if (lossy != 0) status = WorstStatus(status, 9);
  }
  return status;
}

// The face is stored relative to the button's top left corner, so moving the button leaves it
// valid. With a strip of 10, a label inset of 4, a face extra of 2 and a caption 60 wide,
// faceRight is 60 + 8 + 10 + 2 = 80; the margin is added for the screen rectangle only.
void LayoutButtonFace(ActionButton* b, int32_t w, int32_t h) {
  const ButtonMetrics& m = CurrentButtonMetrics();
  b->faceLeft = static_cast<int16_t>(m.strip);
  b->faceTop = static_cast<int16_t>(m.labelInsetY);
  b->faceRight = static_cast<int16_t>(w + 2 * m.labelInsetX + m.strip + m.faceExtra);
  b->faceBottom = static_cast<int16_t>(m.labelInsetY + m.faceExtra + 2 * m.labelOffsetY + h);
  b->screenRect.right = static_cast<int16_t>(b->screenRect.left + b->faceRight + m.rightMargin);
  b->screenRect.bottom = static_cast<int16_t>(b->screenRect.top + b->faceBottom + m.bottomMargin);
  b->laidOut = 1;
}

bool HitTestButtonFace(const GObj* obj, ScreenPoint p) {
  const ActionButton* b = AsButton(obj);
  if (b == nullptr) return false;
  const int32_t l = b->screenRect.left;
  const int32_t t = b->screenRect.top;
  // Both edges belong to the face, so a point exactly on faceRight or faceBottom hits.
  return l + b->faceLeft <= p.x && p.x <= l + b->faceRight && t + b->faceTop <= p.y &&
         p.y <= t + b->faceBottom;
}

void SetButtonPressed(Sketch& sketch, GObj* obj, bool on) {
  if (AsButton(obj) == nullptr) return;
  const uint8_t before = obj->displayFlags;
  if (on) {
    obj->displayFlags = static_cast<uint8_t>(obj->displayFlags | kDisplayPressed);
  } else {
    obj->displayFlags = static_cast<uint8_t>(obj->displayFlags & ~kDisplayPressed);
  }
  // Repaints on a real change only, so repeated calls with the same state cost no drawing.
  if (before != obj->displayFlags) InvalidateObject(sketch, obj);
}

void InstallActionButtonClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::ActionButton);
  cls->instanceSize = InstanceSizeOf<ActionButton>();
  cls->Init = &InitButton;
  cls->Destroy = &DestroyButton;
  cls->ResetLayout = &ResetButtonLayout;
  // The whole button hits, so that its strip left of the face takes a
  // drag; the pointer tells a press of the face apart (HitTestButtonFace).
  cls->HitTest = &HitTestScreenRect;
  // Dragged, a button moves by its screen rectangle, as texts do.
  cls->ApplyPointMap = &ApplyPointMapToRect;
  cls->TransferClassData = &TransferClassData;
  cls->TransferState = &TransferPositionState;
  cls->PrepareLegacyWrite = &PrepareLegacyWrite;
  // The parameter block is handled by the constraint row, apart from the class data, so both
  // tables must be filled for buttons to be saved whole.
  MutableConstraint(ConstraintRow::ActionButton)->TransferParams = &TransferButtonParams;
  modules.Hooks<RowParentGenusHooks>().Set(
      &RowParentGenusHooks::actionButton,
      +[](const Sketch& sketch, const GObj* obj, int32_t parent) {
        return ButtonTargetGenusAt(sketch, obj, parent);
      });
}

}  // namespace vel
