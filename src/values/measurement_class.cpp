// Class slots of measurements: Init, Destroy, shadow copies, the class-data
// transfer (caption text record and value display record), and the
// installation of the class and its evaluators.
#include <algorithm>
#include <cstring>

#include "engine/base/little_endian.h"
#include "engine/objects/placement.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "values/calculation.h"
#include "values/measurement.h"
#include "values/value_object.h"

namespace vel {
namespace {

// The value 6 is both the byte count of the current record and the tag stored in its first 16-bit
// field. The sizes below also tell the three forms apart, so they must stay distinct.
constexpr int32_t kCurrentForm = 6;
constexpr int32_t kLegacyOneSize = 8;
constexpr int32_t kLegacyTwoSize = 10;

// For n of zero or more: 26 becomes 28, and 28 stays 28.
int32_t RoundUp4(int32_t n) {
  return (n + 3) & ~3;
}

bool IsExternal(const TransferEndpoint& e) {
  return e.kind == kEndpointMemory || e.kind == kEndpointFile;
}

// Bytes of the display record in an endpoint's form.
int32_t DisplaySize(const TransferEndpoint& e) {
  // Memory endpoints report the current version, so a legacy size can come up only for file
  // endpoints of version 1 or 2.
  const uint32_t version = RecordFormatVersion(e);
  if (version == 1) return kLegacyOneSize;
  if (version == 2) return kLegacyTwoSize;
  return kCurrentForm;
}

// Whether `bytes` bytes are there at offset `at` of an external endpoint.
bool Holds(const TransferEndpoint& e, int32_t at, int32_t bytes) {
  // A negative size means the length is unknown, and then only the position is checked. The sum is
  // taken in 64 bits so that a large offset cannot overflow and pass the test.
  if (e.position == nullptr || at < 0) return false;
  return e.size < 0 || static_cast<int64_t>(at) + bytes <= e.size;
}

// The display record in one shape for all forms. Legacy records have no mode field, so the caller
// must derive the mode from nameLength and description whenever legacy is set.
struct DisplayFields {
  int32_t mode = 0;
  int32_t precision = 0;
  // Legacy records: the name length and the description flag.
  bool legacy = false;
  int32_t nameLength = 0;
  int32_t description = 0;
};

// Reads the record that starts at offset at, just behind the text record. The current form is tag,
// mode and precision at 0, 2 and 4; the legacy forms hold name length, description flag and
// precision at 0, 4 and 6. Values come back unclamped.
Status ReadDisplay(const TransferEndpoint& e, int32_t at, DisplayFields* out) {
  const int32_t size = DisplaySize(e);
  if (!Holds(e, at, size)) return kStatusMalformed;
  const uint8_t* p = e.position + at;
  if (size == kCurrentForm) {
    if (le::Get16(p) != kCurrentForm) return kStatusMalformed;
    out->mode = le::Get16(p + 2);
    out->precision = le::Get16(p + 4);
    return kStatusOk;
  }
  // The ten-byte form is the eight-byte one behind two extra bytes; stepping over them lets both
  // share the offsets below.
  if (size == kLegacyTwoSize) p += 2;
  out->legacy = true;
  out->nameLength = le::Get16(p);
  out->description = le::Get16(p + 4);
  out->precision = le::Get16(p + 6);
  return kStatusOk;
}

// Writes the record at offset at and fills up to total, which must be at least at plus the form's
// size. The legacy forms have no place for the mode, so it is dropped there.
Status WriteDisplay(const TransferEndpoint& e, int32_t at, int32_t total,
                    const DisplayFields& fields) {
  const int32_t size = DisplaySize(e);
  if (!Holds(e, at, total - at)) return kStatusMalformed;
  uint8_t* p = e.position + at;
  // Clearing first gives the padding and the unwritten legacy fields, the name length among them,
  // a defined zero. With 20 bytes of text, a current record ends at 26 and bytes 26 and 27 are
  // padding.
  std::memset(p, 0, static_cast<size_t>(total - at));
  const auto precision = static_cast<uint16_t>(fields.precision);
  if (size == kCurrentForm) {
    le::Put16(p, kCurrentForm);
    le::Put16(p + 2, static_cast<uint16_t>(fields.mode));
    le::Put16(p + 4, precision);
    return kStatusOk;
  }
  if (size == kLegacyTwoSize) p += 2;
  le::Put16(p + 4, 1);  // description flag: older readers show the template
  // Legacy records get at most 4 decimals: a precision of 7 is stored as 4, a precision of 2 stays
  // 2.
  le::Put16(p + 6, std::min<uint16_t>(precision, 4));
  return kStatusOk;
}

}  // namespace

uint32_t RecordFormatVersion(const TransferEndpoint& endpoint) {
  if (endpoint.kind == kEndpointFile && endpoint.callerWord != 0) return endpoint.callerWord;
  return kCurrentRecordFormat;
}

// A value object copied straight into a creation record (a copy of the
// object in another sketch): its display, place and style, with no record
// bytes in between; the computed label is made afresh.
static Status CopyIntoCreation(TransferContext* context, const ValueObject* v,
                               ValueDisplaySettings* displaySettings) {
  // The size pass reports the struct size and returns before any node is created, so there is
  // nothing to free after it.
  if (context->op == kTransferSize) {
    context->destination.size = static_cast<int32_t>(sizeof(ValueDisplaySettings));
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusNoSwap;
  *displaySettings = ValueDisplaySettings{};
  displaySettings->x = v->screenRect.left;
  displaySettings->y = v->screenRect.top;
  displaySettings->style = v->labelStyle;
  displaySettings->precision = std::clamp(v->precision, 0, kMaxPrecision);
  displaySettings->displayMode = std::clamp(v->displayMode, 0, static_cast<int32_t>(kDisplayLabel));
  // InitValueObject refuses a record without a label node, so an empty row is supplied here.
  displaySettings->labelNode = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (displaySettings->labelNode == nullptr) return kStatusOutOfMemory;
  // The name is cloned because the new object takes over the record's nodes, while the source
  // object keeps its own.
  if (displaySettings->displayMode == kDisplayCustomName && v->customName != nullptr) {
    displaySettings->customName = TextNodeSvc().CloneTextNode(v->customName);
    if (displaySettings->customName == nullptr) {
      ValueDisplaySettings::Release(displaySettings);
      return kStatusOutOfMemory;
    }
  }
  return kStatusOk;
}

// Both sides store the text record first and the display record directly behind it, so textBytes
// is at once the length of the text and the offset of the display fields. The steps are: check the
// endpoints, transfer the text, then answer a size request or convert the display fields. Object
// to creation leaves early through CopyIntoCreation, with both byte counts left at 0.
Status TransferDisplayRecord(TransferContext* context, int32_t* sourceBytes,
                             int32_t* destinationBytes) {
  *sourceBytes = 0;
  *destinationBytes = 0;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  const bool fromObject = src.kind == kEndpointObject;
  const bool toCreation = dst.kind == kEndpointCreation;
  GObj* obj = fromObject ? EndpointObject(*context, src) : nullptr;
  if (fromObject && !IsValueObject(obj)) return kStatusMissingBlock;
  // A source must be an object or external bytes, and a destination a creation record or external
  // bytes. An existing object as destination is refused.
  if ((!fromObject && !IsExternal(src)) || (!toCreation && !IsExternal(dst))) {
    return kStatusNotInVersion;
  }
  if (toCreation && dst.position == nullptr) return kStatusMalformed;
  auto* displaySettings =
      toCreation ? reinterpret_cast<ValueDisplaySettings*>(dst.position) : nullptr;
  ValueObject* v = fromObject ? AsValueObject(obj) : nullptr;
  if (fromObject && toCreation) return CopyIntoCreation(context, v, displaySettings);

  // The computed label is never stored: a fresh node (or the custom name)
  // stands in for it.
  TextNode* node = nullptr;
  // True only for the temporary row made below. A custom name is borrowed from the object and must
  // not be freed here.
  bool ownNode = false;
  if (fromObject) {
    // Formats 1 and 2 cannot say that the text is a custom name, so they get an empty row instead.
    if (RecordFormatVersion(dst) >= 3 && v->displayMode == kDisplayCustomName &&
        v->customName != nullptr) {
      node = v->customName;
    } else {
      node = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
      ownNode = true;
    }
  }
  // Defaults go in before the text transfer, because the transfer writes the label node straight
  // into this record through slot.
  if (toCreation) *displaySettings = ValueDisplaySettings{};
  TextNode** slot = toCreation ? &displaySettings->labelNode : &node;

  // The text record carries where the value's text stands.
  TextRecordPlace place;
  if (fromObject) {
    place.x = v->screenRect.left;
    place.y = v->screenRect.top;
  }
  int32_t textBytes = 0;
  Status status = TextRecordSvc().TransferTextRecord(context, slot, &textBytes, &place);
  // Every exit from here on goes through done: it frees the temporary row, and on failure it also
  // releases the half-filled creation record so the caller gets no nodes to clean up.
  auto done = [&](Status s) {
    if (ownNode && node != nullptr) TextNodeSvc().FreeTextNode(node);
    if (toCreation && IsFailure(s)) ValueDisplaySettings::Release(displaySettings);
    return s;
  };
  if (IsFailure(status)) return done(status);
  if (textBytes < 0) return done(kStatusMalformed);

  if (context->op == kTransferSize) {
    // This is an upper bound for the copy, since trimming a legacy name can shorten the text. With
    // 20 bytes of text, a version 2 source takes 30 bytes rounded to 32, and a current destination
    // 26 rounded to 28.
    dst.size = toCreation ? static_cast<int32_t>(sizeof(ValueDisplaySettings))
                          : RoundUp4(textBytes + DisplaySize(dst));
    *sourceBytes = IsExternal(src) ? RoundUp4(textBytes + DisplaySize(src)) : 0;
    *destinationBytes = toCreation ? 0 : dst.size;
    return done(status);
  }
  if (context->op != kTransferCopy) return done(kStatusNoSwap);

  DisplayFields fields;
  if (fromObject) {
    fields.mode = v->displayMode;
    fields.precision = v->precision;
  } else {
    // WorstStatus merges the two results, so a non-failing remark from the text transfer is still
    // reported after the display fields are read.
    status = WorstStatus(status, ReadDisplay(src, textBytes, &fields));
    if (IsFailure(status)) return done(status);
    *sourceBytes = RoundUp4(textBytes + DisplaySize(src));
  }

  if (toCreation) {
    displaySettings->x = place.x;
    displaySettings->y = place.y;
    if (fields.legacy) {
      // With a creation destination the legacy text is not trimmed to a name, so a named value
      // falls back to the description. Only a record with neither flag nor name shows the bare
      // value.
      fields.mode = fields.description       ? kDisplayDescription
                    : fields.nameLength == 0 ? kDisplayValueOnly
                                             : kDisplayDescription;
    }
    // Stored numbers may lie outside the valid ranges, so precision and mode are limited before an
    // object is built from them.
    displaySettings->precision = std::clamp(fields.precision, 0, kMaxPrecision);
    displaySettings->displayMode = std::clamp(fields.mode, 0, static_cast<int32_t>(kDisplayLabel));
    // In this mode the text just read is the custom name, not the label. It moves to customName,
    // and an empty row takes its place because Init needs a label node.
    if (displaySettings->displayMode == kDisplayCustomName) {
      displaySettings->customName = displaySettings->labelNode;
      displaySettings->labelNode = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
      if (displaySettings->labelNode == nullptr) return done(kStatusOutOfMemory);
    }
    return done(status);
  }

  int32_t total = RoundUp4(textBytes + DisplaySize(dst));
  // ReadDisplay has already checked the tag. Mode and precision are passed on as stored, without
  // limits; those are applied when a creation record is filled.
  if (!fromObject && !fields.legacy && DisplaySize(dst) == kCurrentForm) {
    // Current form to current form: the six bytes unchanged.
    if (!Holds(dst, textBytes, total - textBytes)) return done(kStatusMalformed);
    std::memset(dst.position + textBytes, 0, static_cast<size_t>(total - textBytes));
    std::memmove(dst.position + textBytes, src.position + textBytes, kCurrentForm);
    *destinationBytes = total;
    return done(status);
  }
  // A legacy source needs its mode worked out. With the description flag clear and a name length
  // given, the text already copied to the destination is trimmed in place: a negative result gives
  // the description, 0 the bare value, and more than 0 a custom name.
  if (fields.legacy) {
    if (fields.description) {
      fields.mode = kDisplayDescription;
    } else if (fields.nameLength == 0) {
      fields.mode = kDisplayValueOnly;
    } else {
      const int32_t left =
          TextRecordSvc().TrimLegacyTextRecord(dst.position, textBytes, fields.nameLength);
      fields.mode = left < 0    ? kDisplayDescription
                    : left == 0 ? kDisplayValueOnly
                                : kDisplayCustomName;
      if (left >= 0) {
        // The cut text may take fewer bytes: the display record follows it.
        TransferContext probe(*context->sketch);
        // A size pass over the trimmed destination, read as a memory buffer, finds the new text
        // length without writing anything. If it fails or gives a larger number, the old length is
        // kept.
        probe.op = kTransferSize;
        probe.source = dst;
        probe.source.kind = kEndpointMemory;
        probe.destination.kind = kEndpointMemory;
        TextNode* none = nullptr;
        int32_t cut = textBytes;
        if (!IsFailure(TextRecordSvc().TransferTextRecord(&probe, &none, &cut)) && cut >= 0 &&
            cut <= textBytes) {
          textBytes = cut;
        }
        if (none != nullptr) TextNodeSvc().FreeTextNode(none);
      }
    }
    fields.precision = std::min(fields.precision, kMaxPrecision);
    // The total has to be taken again because textBytes may have shrunk. From 40 to 30 bytes of
    // text, a current record moves from offset 40 to 30 and the total drops from 48 to 36.
    total = RoundUp4(textBytes + DisplaySize(dst));
  }
  status = WorstStatus(status, WriteDisplay(dst, textBytes, total, fields));
  *destinationBytes = total;
  return done(status);
}

// Moves the source past one text and display record without reading its contents into an object. A
// size pass on a copy of the endpoint measures the text, and the caller's endpoint changes only
// after all checks have passed.
Status ValueObject::SkipDisplayRecord(TransferContext* context) {
  if (context == nullptr || !IsExternal(context->source)) return kStatusMalformed;
  TransferContext probe(*context->sketch);
  probe.op = kTransferSize;
  probe.source = context->source;
  probe.destination.kind = kEndpointMemory;
  int32_t textBytes = 0;
  TextNode* none = nullptr;
  const Status status = TextRecordSvc().TransferTextRecord(&probe, &none, &textBytes);
  if (none != nullptr) TextNodeSvc().FreeTextNode(none);
  if (IsFailure(status)) return status;
  const int32_t used = RoundUp4(textBytes + DisplaySize(context->source));
  TransferEndpoint& src = context->source;
  // The padded record must fit before the position moves. A negative size stays as it is, meaning
  // unknown.
  if (textBytes < 0 || (src.size >= 0 && used > src.size)) return kStatusMalformed;
  src.position += used;
  if (src.size >= 0) src.size -= used;
  return status;
}

// Takes ownership of the nodes in the display record: they either move into the object or are
// freed. A null object releases the record and still returns 1, since that is not counted as a
// failure.
int32_t InitValueObject(Sketch& sketch, GObj* obj, ValueDisplaySettings* displaySettings,
                        int32_t expressionKind) {
  if (obj == nullptr) {
    ValueDisplaySettings::Release(displaySettings);
    return 1;
  }
  int32_t kind = MeasurementKindOf(obj);
  // One row serves several kinds of value, so the expression kind decides: a calculation gives 12,
  // another kind from 0 up gives 17, and -1 gives 22, which has no table row.
  if (kind == kMeasureFreeRow) {
    kind = expressionKind == kExprCalculation ? kMeasureCalculation
           : expressionKind >= 0              ? kMeasureParameter
                                              : kMeasureNone;
  }
  ValueDisplaySettings local;
  if (displaySettings != nullptr) {
    // Only an object made by a tool gets a newly chosen place and the object's own text style. In
    // other contexts the record's place and style are kept.
    if (sketch.creationContext == kCreateTool) {
      const ScreenPoint at = ChooseNewObjectPosition(sketch, ClassOf(obj));
      displaySettings->x = at.x;
      displaySettings->y = at.y;
      displaySettings->style = obj->textStyle;
    }
  } else {
    if (!ValueDisplaySettings::Init(&sketch, kind, &local)) {
      ValueDisplaySettings::Release(&local);
      return 0;
    }
    displaySettings = &local;
  }
  ValueObject* v = AsValueObject(obj);
  if (displaySettings->labelNode == nullptr) {
    ValueDisplaySettings::Release(displaySettings);
    return 0;
  }
  // The text position and format record.
  v->labelNode = displaySettings->labelNode;
  v->labelStyle = displaySettings->style;
  // The rectangle starts as a single point. Limiting to 30000 keeps the cast in range: 40000
  // becomes 30000 instead of wrapping to -25536.
  v->screenRect.left = v->screenRect.right =
      static_cast<int16_t>(std::clamp(displaySettings->x, -30000, 30000));
  v->screenRect.top = v->screenRect.bottom =
      static_cast<int16_t>(std::clamp(displaySettings->y, -30000, 30000));
  // The object owns the node now. Clearing the pointer keeps a later release of the record from
  // freeing it.
  displaySettings->labelNode = nullptr;

  v->value = 0.0;
  const MeasurementKind* row = GetMeasurementKind(kind);
  // Kinds outside 0 to 21 have no row and get no name template. A row entry of 34 is a marker, not
  // an index, and must be resolved by the parent count before it is stored.
  int32_t templateIndex = row != nullptr ? row->templateIndex : kNoNameTemplate;
  if (templateIndex == kTemplateByParents) {
    templateIndex = ChooseMeasurementTemplate(obj->row, ParentCount(sketch, obj));
  }
  v->templateIndex = static_cast<uint16_t>(templateIndex);
  v->precision = std::clamp(displaySettings->precision, 0, kMaxPrecision);
  v->displayMode = displaySettings->displayMode;
  v->customName =
      displaySettings->displayMode == kDisplayCustomName ? displaySettings->customName : nullptr;
  // In the other display modes no one takes over the name, so it is freed here before the pointer
  // is cleared.
  if (v->customName == nullptr && displaySettings->customName != nullptr) {
    TextNodeSvc().FreeTextNode(displaySettings->customName);
  }
  displaySettings->customName = nullptr;
  v->piFormAllowed = 0;
  return 1;
}

// The -1 says there is no expression, so the free row resolves to no kind. initData must be null
// or point to a ValueDisplaySettings.
int32_t Measurement::Init(Sketch& sketch, GObj* obj, void* initData) {
  return InitValueObject(sketch, obj, static_cast<ValueDisplaySettings*>(initData), -1);
}

void Measurement::Destroy(Sketch&, GObj* obj) {
  ValueObject::FreeTextData(obj);
}

GObj* Measurement::CreateShadowCopy(Sketch& sketch, GObj* obj) {
  // The qualifier is needed: without it the name would find this member function and call itself
  // without end.
  GObj* copy = vel::CreateShadowCopy(sketch, obj);
  if (copy == nullptr) return nullptr;
  const ValueObject* v = AsValueObject(obj);
  ValueObject* s = AsValueObject(copy);
  s->labelStyle = v->labelStyle;
  s->valueDefined = v->valueDefined;
  s->precision = v->precision;
  // No text nodes are assigned here, the custom name included, so the copy is set to a mode that
  // needs no name.
  s->displayMode = kDisplayValueOnly;
  s->formatLengthUnit = v->formatLengthUnit;
  s->formatAngleUnit = v->formatAngleUnit;
  s->templateIndex = v->templateIndex;
  s->value = v->value;
  s->screenRect = v->screenRect;
  return copy;
}

// Runs the shared display transfer, then does what that leaves to its caller: reporting surplus
// file bytes and moving the endpoints. A swap is refused before anything is touched, and a size
// pass returns without moving.
Status Measurement::TransferClassData(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  if (context->op == kTransferSwap) return kStatusNoSwap;
  int32_t sourceBytes = 0;
  int32_t destinationBytes = 0;
  Status status = TransferDisplayRecord(context, &sourceBytes, &destinationBytes);
  if (IsFailure(status) || context->op != kTransferCopy) return status;
  TransferEndpoint& src = context->source;
  // Surplus bytes in a file record are reported but do not stop the transfer. For example, 40
  // bytes given and 28 used adds kStatusLongRecord to the status.
  if (src.kind == kEndpointFile && src.size > sourceBytes) {
    status = WorstStatus(status, kStatusLongRecord);
  }
  if (context->advance) {
    // Each side moves by its own count, because they can differ: a version 2 source may use 32
    // bytes where the current destination gets 28. Object and creation endpoints are skipped, as
    // their position is not a record stream.
    for (auto [e, n] :
         {std::pair{&src, sourceBytes}, std::pair{&context->destination, destinationBytes}}) {
      if (!IsExternal(*e) || e->position == nullptr) continue;
      e->position += n;
      if (e->size >= 0) e->size = std::max(0, e->size - n);
    }
  }
  return status;
}

// Builds nothing itself; it only answers with the label capabilities of the value object.
int32_t Measurement::BuildLabelNode(Sketch&, GObj* obj) {
  return ValueLabelCapabilities(obj);
}

void InstallMeasurementClass() {
  GObjClass* cls = MutableClass(ObjectClass::Measurement);
  // Init and the shadow copy write ValueObject fields, so instances must be allocated at that
  // size.
  cls->instanceSize = InstanceSizeOf<ValueObject>();
  cls->HitTest = &HitTestScreenRect;
  cls->HitTestRect = &HitTestRectOverlap;
  cls->Init = &Measurement::Init;
  cls->Destroy = &Measurement::Destroy;
  cls->TransferState = &TransferPositionState;
  cls->CreateShadowCopy = &Measurement::CreateShadowCopy;
  cls->CopyComputedState = &ValueObject::CopyComputedState;
  cls->ApplyPointMap = &ApplyPointMapToRect;
  cls->TransferClassData = &Measurement::TransferClassData;
  cls->NeedsLabelUpdate = &ClassSlotFalse;
  cls->DefaultOpacity = &DefaultOpacityOne;
  cls->BuildLabelNode = &Measurement::BuildLabelNode;
  cls->GetAnchorPoint = &GetRectAnchorPoint;
  for (int32_t row = 0; row < kConstraintCount; ++row) {
    ConstraintDesc* desc = MutableConstraint(row);
    // Links the evaluator to the rows of kinds below 22 except parameters (17). Calculations (12)
    // are included; rows marked 22 or 23 keep the evaluator they have.
    if (desc->measureKind < kMeasureKindCount && desc->measureKind != kMeasureParameter) {
      desc->Evaluate = &Measurement::Compute;
    }
  }
}

}  // namespace vel
