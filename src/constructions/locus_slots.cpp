// The class slots of ObjectClass::Locus: drawing and hit testing through the trace
// kind's family operations, destruction, the document record of the class
// data, style, colour, opacity, layer and anchors.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "constructions/locus_setup.h"
#include "engine/base/little_endian.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

// The document record: 40 bytes, or the older 32.
constexpr int32_t kRecordBytes = kLocusRecordBytes;
constexpr int32_t kOldRecordBytes = kLocusOldRecordBytes;
constexpr int32_t kNoColorSlot = 15;
// Style attribute bits a polygon's family cannot change, and those of a
// carried path a transformed path does not take.
constexpr uint32_t kPolygonOnlyAttributes = 0x28;
constexpr uint32_t kCarriedPathDropped = 0x60;
// Covers both values GetStyleAttributes chooses between, 0x0c and 0x10, so the inherited choice is
// cleared before the locus' own is set.
constexpr uint32_t kLineAndPointAttributes = 0x1c;
// Domain kinds of the record.
constexpr uint16_t kRecordDomainPlain = 0;
// These numbers are stored in documents at byte 34 of the record, so renumbering them would change
// how existing documents read.
constexpr uint16_t kRecordDomainAngle = 1;
constexpr uint16_t kRecordDomainDistance = 2;

// The sample walk every family operation gets: each sample in order, and
// on a closed domain the first once more, until the visit answers false.
void IterateSamples(void* data, TraceSampleVisit visit, void* state) {
  Locus* l = static_cast<Locus*>(data);
  // A zero stride would hand the visitor the same address for each sample, so it counts as having
  // no samples.
  if (l == nullptr || visit == nullptr || l->samples == nullptr || l->sampleStride == 0) return;
  for (int32_t i = 0; i < l->sampleCount; ++i) {
    // The offset is computed in 64 bits because index times stride can pass the 32-bit range. A
    // visitor that stops here also skips the closing visit below.
    if (!visit(state, l->samples + static_cast<int64_t>(i) * l->sampleStride)) return;
  }
  // With three samples on a closed domain the visitor sees 0, 1, 2, 0, which joins the end to the
  // start. Its answer is ignored, as nothing follows.
  if (l->domainMode == kDomainClosed && l->sampleCount > 0) visit(state, l->samples);
}

// Casts without a check, so callers first need a non-null KindOf, which only a locus can give. The
// result points into the object, at its record and its scratch field, and must not outlive it.
TraceFamily FamilyOf(GObj* obj) {
  Locus* l = AsLocus(obj);
  TraceFamily family;
  family.owner = obj;
  family.scratch = &l->kindScratch;
  family.iterate = &IterateSamples;
  family.iteratorData = l;
  family.perSampleColor = l->perSampleColor;
  return family;
}

// Null stands both for an object that is not a locus and for a locus without a trace kind; the
// drawing and hit testing slots treat the two alike and do nothing.
const TraceKind* KindOf(const GObj* obj) {
  return IsLocus(obj) ? AsLocus(obj)->traceKind : nullptr;
}

GObj* Traced(const Sketch& sketch, const GObj* obj) {
  return ParentAt(sketch, obj, 0);
}

void Draw(DrawContext* dc, GObj* obj) {
  const TraceKind* kind = KindOf(obj);
  if (kind != nullptr && kind->drawFamily != nullptr) kind->drawFamily(dc, FamilyOf(obj));
}

void DrawSelection(DrawContext* dc, GObj* obj) {
  const TraceKind* kind = KindOf(obj);
  if (kind != nullptr && kind->drawFamilySelected != nullptr) {
    kind->drawFamilySelected(dc, FamilyOf(obj));
  }
}

void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output) {
  const TraceKind* kind = KindOf(obj);
  if (kind != nullptr && kind->drawFamilyScaled != nullptr) {
    kind->drawFamilyScaled(dc, FamilyOf(obj), output);
  }
}

int32_t HitTest(Sketch& sketch, ScreenPoint point, GObj* obj) {
  const TraceKind* kind = KindOf(obj);
  if (kind == nullptr || kind->hitTestFamily == nullptr) return 0;
  return kind->hitTestFamily(sketch, FamilyOf(obj), point);
}

int32_t HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj) {
  const TraceKind* kind = KindOf(obj);
  if (kind == nullptr || rect == nullptr) return 0;
  if (kind->hitTestFamilyRect != nullptr) {
    return kind->hitTestFamilyRect(sketch, FamilyOf(obj), *rect);
  }
  // Without a family test the locus is hit only when its whole screen rectangle lies inside rect,
  // edges included. Against a rect from 0 to 100, a locus spanning 10 to 100 is hit and one
  // spanning 10 to 101 is not.
  const ShortRect& r = obj->screenRect;
  return !r.IsEmpty() && r.left >= rect->left && r.right <= rect->right && r.top >= rect->top &&
                 r.bottom <= rect->bottom
             ? 1
             : 0;
}

void Destroy(Sketch&, GObj* obj) {
  if (!IsLocus(obj)) return;
  Locus* l = AsLocus(obj);
  if (l->samples == nullptr) return;
  const TraceKind* kind = l->traceKind;
  // Picks the release routine by the rule LocusSetSampleCount uses when it replaces a buffer.
  // Stride and count must still describe this buffer, since both are passed along.
  if (kind != nullptr && kind->freeBuffer != nullptr) {
    kind->freeBuffer(l->samples, l->sampleStride, l->sampleCount);
  } else {
    FreeTraceSamples(l->samples, l->sampleStride, l->sampleCount);
  }
  // With the pointer cleared, a second call returns at the check above instead of freeing twice.
  l->samples = nullptr;
}

// --- The document record ---------------------------------------------------

// Documents of the older formats name their version through the endpoint.
bool OlderFormat(const TransferEndpoint& e) {
  return e.kind == kEndpointFile && e.callerWord != 0;
}

int32_t FileRecordBytes(const TransferEndpoint& e) {
  return OlderFormat(e) ? kOldRecordBytes : kRecordBytes;
}

// Copies the settings that persist. The samples, their stride and the trace kind stay out, so
// whoever receives the block has to provide samples again from the count and the domain.
LocusBlock BlockOf(const Locus* l) {
  LocusBlock b;
  b.domainMin = l->domainMin;
  b.domainMax = l->domainMax;
  b.form = l->form;
  b.sampleCount = l->sampleCount;
  b.domainMode = l->domainMode;
  b.showAsPoints = l->showAsPoints;
  b.endpointMarks = l->endpointMarks;
  b.angleDomain = l->angleDomain;
  b.distanceDomain = l->distanceDomain;
  b.blockReserved = l->blockReserved;
  return b;
}

// Memory buffers hold the block as the record keeps it: two doubles and ten
// words.
void WriteMemoryForm(uint8_t* at, const LocusBlock& b) {
  le::PutDouble(at, b.domainMin);
  le::PutDouble(at + 8, b.domainMax);
  const int32_t words[] = {b.form,          b.sampleCount, b.domainMode,     b.showAsPoints,
                           b.endpointMarks, b.angleDomain, b.distanceDomain, b.blockReserved};
  // The array order fixes the layout: angleDomain is entry 5 and lands at 16 + 4 * 5 = 36, where
  // ReadMemoryForm expects it. A change here needs the same change there.
  for (int i = 0; i < 8; ++i) le::PutI32(at + 16 + 4 * i, words[i]);
}

LocusBlock ReadMemoryForm(const uint8_t* at) {
  LocusBlock b;
  b.domainMin = le::GetDouble(at);
  b.domainMax = le::GetDouble(at + 8);
  b.form = le::GetI32(at + 16);
  b.sampleCount = le::GetI32(at + 20);
  b.domainMode = le::GetI32(at + 24);
  b.showAsPoints = le::GetI32(at + 28);
  b.endpointMarks = le::GetI32(at + 32);
  b.angleDomain = le::GetI32(at + 36);
  b.distanceDomain = le::GetI32(at + 40);
  b.blockReserved = le::GetI32(at + 44);
  return b;
}

// The 40-byte record, or the older 32-byte one (its first 32 bytes).
Status WriteFileRecord(TransferEndpoint& dst, const LocusBlock& b) {
  const int32_t need = FileRecordBytes(dst);
  // A negative size means the length is not known, so only a stated size can be too small.
  if (dst.position == nullptr || (dst.size >= 0 && dst.size < need)) return kStatusMalformed;
  uint8_t* at = dst.position;
  // Clears the bytes no field fills, 26 to 31 and in the longer form also 36 to 39, so leftover
  // buffer contents do not reach the document.
  std::memset(at, 0, static_cast<size_t>(need));
  le::PutDouble(at, b.domainMin);
  le::PutDouble(at + 8, b.domainMax);
  le::PutI32(at + 16, b.sampleCount);
  le::Put16(at + 20, static_cast<uint16_t>(b.form));
  le::Put16(at + 22, static_cast<uint16_t>(b.domainMode));
  le::Put16(at + 24, b.showAsPoints != 0 ? 1 : 0);
  // The older form has no place for the endpoint marks or the domain kind. ReadFileRecord fills in
  // marks on and a plain domain, so these settings do not survive a trip through an older
  // document.
  if (need == kRecordBytes) {
    le::Put16(at + 32, static_cast<uint16_t>(b.endpointMarks));
    // One word replaces two flags; if both are set, angle wins and distance is not stored.
    const uint16_t domainKind = b.angleDomain      ? kRecordDomainAngle
                                : b.distanceDomain ? kRecordDomainDistance
                                                   : kRecordDomainPlain;
    le::Put16(at + 34, domainKind);
  }
  return kStatusOk;
}

// Reads a record of either size. A record shorter than the older form, or
// between the two forms, cannot be read (39); a longer one leaves its rest
// (4).
Status ReadFileRecord(const TransferEndpoint& src, LocusBlock* b) {
  if (src.position == nullptr) return kStatusMalformed;
  const int32_t size = src.size < 0 ? FileRecordBytes(src) : src.size;
  // Sizes 32 and 40 pass, 36 is refused, and 48 passes but is reported as a long record, of which
  // the first 40 bytes are read.
  if (size < kOldRecordBytes || (size > kOldRecordBytes && size < kRecordBytes)) {
    return kStatusMalformed;
  }
  Status status = size > kRecordBytes ? kStatusLongRecord : kStatusOk;
  const uint8_t* at = src.position;
  b->domainMin = le::GetDouble(at);
  b->domainMax = le::GetDouble(at + 8);
  b->sampleCount = le::GetI32(at + 16);
  b->form = le::Get16(at + 20);
  b->domainMode = le::Get16(at + 22);
  b->showAsPoints = le::Get16(at + 24) != 0 ? 1 : 0;
  // The file record does not carry this word. The two domain flags are cleared with it, so the
  // switch below leaves at most one of them set.
  b->blockReserved = 0;
  b->angleDomain = 0;
  b->distanceDomain = 0;
  if (size == kOldRecordBytes) {
    b->endpointMarks = 1;
    return status;
  }
  b->endpointMarks = le::Get16(at + 32) != 0 ? 1 : 0;
  switch (le::Get16(at + 34)) {
    case kRecordDomainPlain:
      break;
    case kRecordDomainAngle:
      b->angleDomain = 1;
      break;
    case kRecordDomainDistance:
      b->distanceDomain = 1;
      break;
    default:
      // An unknown kind reads as a plain domain.
      status = WorstStatus(status, kStatusLongRecord);
      break;
  }
  return status;
}

// The checks of a record read from outside. Copied into another file of an
// older format, values that format cannot hold are refused (13); read into
// the program, an unknown domain mode or a domain that is not finite is
// refused (12), and an unknown form becomes a locus form (4) when an object
// is being built from the record, else refused (12).
Status ValidateBlock(LocusBlock* b, const TransferEndpoint& dst, Status status) {
  const bool finite = std::isfinite(b->domainMin) && std::isfinite(b->domainMax);
  // This is a range test, so it depends on the mode constants running without gaps from closed,
  // the lowest, to unbounded, the highest.
  const bool badMode = b->domainMode < kDomainClosed || b->domainMode > kDomainUnbounded;
  if (dst.kind == kEndpointFile) {
    if (OlderFormat(dst)) {
      if (b->form < 0 || b->form > 5 || badMode || !finite) return kStatusNotInVersion;
    } else if (!finite) {
      // For a file of the current format only the domain limits are checked; an unknown form or
      // mode is passed on rather than refused.
      return kStatusUnknownCode;
    }
    return status;
  }
  if (!finite || badMode || b->form < 0) return kStatusUnknownCode;
  if (b->form > kFormLocus) {
    if (dst.kind != kEndpointCreation && dst.kind != kEndpointObject) return kStatusUnknownCode;
    b->form = kFormLocus;
    status = WorstStatus(status, kStatusLongRecord);
  }
  return status;
}

// The block into a live locus; a new sample count reallocates its samples.
Status StoreBlock(Sketch* sketch, GObj* obj, const LocusBlock& b) {
  if (!IsLocus(obj)) return kStatusMissingBlock;
  Locus* l = AsLocus(obj);
  // The fields are stored before the sample count is set, because a changed count recomputes the
  // locus and that has to see the new domain and form. An unchanged count returns early, without a
  // recompute here.
  l->domainMin = b.domainMin;
  l->domainMax = b.domainMax;
  l->form = b.form;
  l->domainMode = b.domainMode;
  l->showAsPoints = b.showAsPoints;
  l->endpointMarks = b.endpointMarks;
  l->angleDomain = b.angleDomain;
  l->distanceDomain = b.distanceDomain;
  l->blockReserved = b.blockReserved;
  if (sketch == nullptr) return kStatusMissingBlock;
  // The count is clamped, so the locus can end up with a different count than the block names. A
  // refusal is reported as out of memory.
  return LocusSetSampleCountClamped(*sketch, obj, b.sampleCount) ? kStatusOk : kStatusOutOfMemory;
}

// Copies in two steps, source to LocusBlock and LocusBlock to destination, so a new source or
// destination form needs one conversion, not one for each pairing. A size request ends earlier and
// sets only dst.size.
Status TransferClassData(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (context->op == kTransferSize) {
    dst.size = dst.kind == kEndpointFile       ? FileRecordBytes(dst)
               : dst.kind == kEndpointCreation ? static_cast<int32_t>(sizeof(LocusBlock))
                                               : kLocusBlockBytes;
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusNoSwap;

  LocusBlock block;
  Status status = kStatusOk;
  switch (src.kind) {
    case kEndpointObject: {
      const GObj* obj = EndpointObject(*context, src);
      if (!IsLocus(obj)) return kStatusMissingBlock;
      // A live locus is taken as it stands; ValidateBlock runs on blocks that come from memory or
      // a file.
      block = BlockOf(AsLocus(obj));
      break;
    }
    case kEndpointMemory:
      if (src.position == nullptr || (src.size >= 0 && src.size < kLocusBlockBytes)) {
        return kStatusMalformed;
      }
      block = ReadMemoryForm(src.position);
      status = ValidateBlock(&block, dst, kStatusOk);
      break;
    case kEndpointFile:
      status = ReadFileRecord(src, &block);
      // Returns before the checks, because a failed read can leave the block unfilled.
      if (IsFailure(status)) return status;
      status = ValidateBlock(&block, dst, status);
      break;
    default:
      return kStatusMalformed;
  }
  // These refusals must return before the destination is touched. A long-record status continues,
  // so the data is still stored and the caller still learns of it.
  if (status == kStatusUnknownCode || status == kStatusNotInVersion) return status;

  switch (dst.kind) {
    case kEndpointObject:
      return WorstStatus(
          status, StoreBlock(TransferSketch(*context), EndpointObject(*context, dst), block));
    case kEndpointCreation:
      if (dst.position == nullptr ||
          (dst.size >= 0 && dst.size < static_cast<int32_t>(sizeof(LocusBlock)))) {
        return kStatusMalformed;
      }
      // The struct is copied as it is, without the byte order conversion of the other forms, so
      // this record is only for use inside the running program.
      std::memcpy(dst.position, &block, sizeof block);
      return status;
    case kEndpointMemory:
      if (dst.position == nullptr || (dst.size >= 0 && dst.size < kLocusBlockBytes)) {
        return kStatusMalformed;
      }
      WriteMemoryForm(dst.position, block);
      return status;
    case kEndpointFile:
      return WorstStatus(status, WriteFileRecord(dst, block));
    default:
      return kStatusMalformed;
  }
}

int32_t PrepareLegacyWrite(Sketch& sketch, GObj* obj, int32_t) {
  if (!IsLocus(obj) || RowOf(*obj) != ConstraintRow::Locus) return kStatusOk;
  const TraceKind* kind = AsLocus(obj)->traceKind;
  // A trace kind without this test counts as writable, and so does a locus without a kind. Other
  // rows have already passed above.
  if (kind != nullptr && kind->legacyWritable != nullptr &&
      !kind->legacyWritable(Traced(sketch, obj))) {
    return kStatusNotInVersion;
  }
  return kStatusOk;
}

// --- Style, colour, opacity, anchors ------------------------------------------

bool TracesPoint(GObj* obj) {
  // The class test has to come first, because the second half reads the object as a Locus.
  return IsLocus(obj) && AsLocus(obj)->TracesPoint();
}

int32_t NeedsLabelUpdate(const Sketch&, GObj* obj) {
  return TracesPoint(obj) ? 1 : 0;
}

int32_t IsPath(const Sketch&, GObj* obj) {
  // GetAnchorPoint makes the same test, so path anchors are requested only for objects that answer
  // as paths here. Keep the two in step.
  return TracesPoint(obj) ? 1 : 0;
}

float DefaultOpacity(const Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return 1.0f;
  const ConstraintRow row = RowOf(*obj);
  if (row != ConstraintRow::Locus && row != ConstraintRow::ValueLocus &&
      row != ConstraintRow::TransformLocus)
    return 1.0f;
  GObj* traced = Traced(sketch, obj);
  const GObjClass* cls = traced != nullptr ? GetClass(traced->classIndex) : nullptr;
  // When the traced object is itself a locus, its class slot leads back to DefaultOpacity, so the
  // value is found by following first parents until another class, or an object with no opacity
  // routine, answers.
  return cls != nullptr && cls->DefaultOpacity != nullptr ? cls->DefaultOpacity(sketch, traced)
                                                          : 1.0f;
}

uint32_t ClassAttributesOf(const Sketch& sketch, GObj* obj) {
  const GObjClass* cls = obj != nullptr ? GetClass(obj->classIndex) : nullptr;
  return cls != nullptr && cls->GetStyleAttributes != nullptr ? cls->GetStyleAttributes(sketch, obj)
                                                              : 0;
}

uint32_t GetStyleAttributes(const Sketch& sketch, GObj* obj) {
  if (!IsLocus(obj)) return 0;
  const Locus* l = AsLocus(obj);
  const ConstraintRow row = RowOf(*obj);
  uint32_t attributes = 0;
  if (IsFunctionPlotRow(row)) {
    attributes = l->showAsPoints != 0 ? 19 : 15;
  } else if (row == ConstraintRow::Locus || row == ConstraintRow::ValueLocus) {
    GObj* traced = Traced(sketch, obj);
    // A traced locus comes back through GetStyleAttributes by way of its class, so its own
    // adjustments are already in the bits that are adjusted again here.
    attributes = ClassAttributesOf(sketch, traced);
    if (traced != nullptr && GenusIsA(traced->genus, Genus::Polygon)) {
      attributes &= ~kPolygonOnlyAttributes;
    }
  } else if (row == ConstraintRow::TransformLocus) {
    // The style comes from parent 1, the carried path, not from the traced object at 0.
    attributes = ClassAttributesOf(sketch, ParentAt(sketch, obj, 1)) & ~kCarriedPathDropped;
  }
  if (GenusIsA(obj->genus, Genus::Locus)) {
    // Swaps the inherited line and point bits for the locus' own. From 0x3f the mask leaves 0x23,
    // giving 0x33 when shown as points and 0x2f otherwise. It runs last, so bit 0x08, removed
    // above for a polygon, returns for a locus not shown as points.
    attributes = (attributes & ~kLineAndPointAttributes) | (l->showAsPoints != 0 ? 0x10u : 0x0cu);
  }
  return attributes;
}

int32_t GetDefaultColorSlot(const Sketch&, GObj* obj) {
  return LocusColorSlot(obj);
}

int32_t GetAnchorPoint(Sketch& sketch, GObj* obj, int32_t which, ScreenPoint* out) {
  if (TracesPoint(obj)) return PathAnchorPoint(sketch, obj, which, out);
  return GetRectAnchorPoint(sketch, obj, which, out);
}

int32_t ResolveLayer(const GObj* obj) {
  // Answers from the stored paintLayer and derives nothing, so a change to the traced object or to
  // showAsPoints affects painting order only after paintLayer is stored again.
  return IsLocus(obj) ? AsLocus(obj)->paintLayer : 5;
}

}  // namespace

int32_t LocusColorSlot(const GObj* obj) {
  if (obj == nullptr) return kNoColorSlot;
  // The plot genera are tested before Genus::Locus, so an object that matches both gets 4.
  if (GenusIsA(obj->genus, Genus::FunctionPlot) || GenusIsA(obj->genus, Genus::ParametricCurve)) {
    return 4;
  }
  if (GenusIsA(obj->genus, Genus::Locus)) return 5;
  return kNoColorSlot;
}

int32_t LocusPaintLayer(const Sketch& sketch, const Locus* locus, const GObj* traced) {
  if (locus == nullptr) return 5;
  if (RowOf(*locus) == ConstraintRow::TransformPicture) return 1;
  // A traced locus already holds a mapped layer, so it is taken over unchanged. Sending it through
  // the mapping below would turn a 5 into a 2.
  if (IsLocus(traced)) return AsLocus(traced)->paintLayer;
  int32_t layer = 5;
  if (IsFunctionPlotRow(RowOf(*locus))) {
    layer = GetClass(ObjectClass::Point)->layer;
  } else if (traced != nullptr) {
    layer = GObj::GetLayer(sketch, traced);
  }
  // This return keeps the mapped 5 from reaching the next line. Layer 11 thus gives 10 as points
  // and 5 as a curve, while an object that starts on 5, or a missing traced object, gives 2.
  if (layer == 11) return locus->showAsPoints != 0 ? 10 : 5;
  if (layer == 5) return 2;
  return layer;
}

void InstallLocusClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::Locus);
  // Objects of this class are read as Locus throughout the slots, so the instance size has to be
  // that of the full record.
  cls->instanceSize = InstanceSizeOf<Locus>();
  cls->Draw = &Draw;
  cls->DrawSelection = &DrawSelection;
  cls->DrawScaled = &DrawScaled;
  cls->HitTest = &HitTest;
  cls->HitTestRect = &HitTestRect;
  cls->Init = &LocusInit;
  cls->Destroy = &Destroy;
  cls->PrepareLegacyWrite = &PrepareLegacyWrite;
  cls->TransferClassData = &TransferClassData;
  cls->NeedsLabelUpdate = &NeedsLabelUpdate;
  cls->DefaultOpacity = &DefaultOpacity;
  cls->GetStyleAttributes = &GetStyleAttributes;
  cls->IsPathRoutine = &IsPath;
  cls->GetDefaultColorSlot = &GetDefaultColorSlot;
  cls->GetAnchorPoint = &GetAnchorPoint;
  // The layer goes through a hook and not a class slot, so installing the class also needs the
  // modules object.
  modules.Hooks<LocusLayerResolver>().Install({&ResolveLayer});
}

}  // namespace vel
