/*
 * Translates, rotates, dilates and reflects the selected objects. TransformDialogRow turns the
 * choices in the sketch's dialog record and the current marks into a constraint row,
 * BuildTransformRequest collects that row's givens and fixed values in heap blocks, and
 * CreateTransformImages makes the images and frees the blocks. RunTransformDialog takes this path
 * quietly for the preview and once more for the final images, while reflection goes to the request
 * without a dialog. The preview is removed by undoing back to a position kept in g_preview, which
 * has to happen before the final images are made.
 */
#include "commands/transform/transform_commands.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "commands/command_ports.h"
#include "commands/command_table.h"
#include "constructions/class_access.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "constructions/transformation.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

// Field kinds and flags of the dialogs' field records.
constexpr int32_t kKindRadio = 0;
constexpr int32_t kKindReal = 6;
constexpr int32_t kKindNone = 3;
constexpr int32_t kEnabledShown = 0x3;

// Engine messages.
constexpr int32_t kMsgNoMirror = 106;
constexpr int32_t kMsgZeroRotation = 115;
constexpr int32_t kMsgZeroRatio = 116;
constexpr int32_t kMsgInfiniteRatio = 117;
constexpr int32_t kMsgUndefinedAngle = 118;
constexpr int32_t kMsgUndefinedRatio = 119;
constexpr int32_t kMsgNoCentre = 120;
constexpr int32_t kMsgUndefinedDistance = 121;
constexpr int32_t kMsgUndefinedVector = 122;
constexpr int32_t kMsgNoMirrorQuestion = 123;
constexpr int32_t kMsgOnlyCentre = 124;
constexpr int32_t kMsgOnlyMirror = 125;

// Genera the command and the picking look at.

// Rows the commands name.

// Two points closer than this (pixels) do not fix an angle or a ratio.
constexpr double kCoincident = 0.02;

// Pickable although shown with the preview flag.
constexpr uint32_t kPickableInPreview = 0x20;

// The one preview of the running dialog, shared by the functions below. undoPosition is the record
// that was current just before the preview images were made, and exists is set only when making
// them succeeded. savedSelection is what the user had selected when the dialog opened.
struct PreviewState {
  Sketch* sketch = nullptr;
  bool exists = false;
  std::vector<ObjRef> savedSelection;
  UndoRecord* undoPosition = nullptr;
};
PreviewState g_preview;
int32_t g_pickChanges = 0;

// Unit 0 is radians and passes through; other units count as degrees, so 90 becomes about 1.5708.
double DisplayAngleToRadians(const SketchDefaults& defaults, double value) {
  return defaults.angleUnit == 0 ? value : value * kPi / 180.0;
}

int32_t I(const TransformDialogRecord& s, int32_t field) {
  return s.fields[static_cast<size_t>(field)].value.i;
}
double D(const TransformDialogRecord& s, int32_t field) {
  return s.fields[static_cast<size_t>(field)].value.d;
}
void SetI(TransformDialogRecord* s, int32_t field, int32_t v) {
  s->fields[static_cast<size_t>(field)].value.i = v;
}
// The record keeps the dialog's kind as its number.
TransformCommandKind KindOf(const TransformDialogRecord& s) {
  return static_cast<TransformCommandKind>(I(s, kTdKind));
}

// Lists the selection from its head. The limit ends the walk even if the links form a loop.
// References are kept rather than pointers so that each object can be looked up again after
// creation or undo.
std::vector<ObjRef> SelectedRefs(const Sketch& sketch) {
  std::vector<ObjRef> out;
  const size_t limit = sketch.objects.size();
  for (GObj* at = sketch.At(sketch.selectionHead); at != nullptr && out.size() < limit;
       at = sketch.At(at->nextSelected)) {
    out.push_back(at->self);
  }
  return out;
}

bool IsPreviewImage(const GObj* obj) {
  return (obj->displayFlags & kDisplayProvisional) != 0 &&
         (obj->objectFlags & kPickableInPreview) == 0;
}

// The givens of the rows, in the order the flags read them.
struct GivenSource {
  uint32_t flag;
  int32_t slots[3];
  int32_t count;
  int32_t question;
};
// The table's order is the order of the parents after the original object: a row with the centre
// and three-point angle flags gets centre, arm A, vertex, arm B. Reordering entries would hand
// constraints the wrong parents.
constexpr GivenSource kGivenSources[] = {
    {kTfCentre, {kSlotCentre}, 1, kMsgNoCentre},
    {kTfMirror, {kSlotMirror}, 1, kMsgNoMirrorQuestion},
    {kTfAngleValue, {kSlotAngleValue}, 1, kMsgUndefinedAngle},
    {kTfAngleMarker, {kSlotAngleMarker}, 1, kMsgUndefinedAngle},
    {kTfAngleThreePoints, {kSlotArmA, kSlotVertex, kSlotArmB}, 3, kMsgUndefinedAngle},
    {kTfRatioValue, {kSlotRatioValue}, 1, kMsgUndefinedRatio},
    {kTfRatioThreePoints, {kSlotRatioA, kSlotRatioB, kSlotRatioC}, 3, kMsgUndefinedRatio},
    {kTfRatioSegments, {kSlotNumerator, kSlotDenominator}, 2, kMsgUndefinedRatio},
    {kTfDxValue, {kSlotDistance}, 1, kMsgUndefinedDistance},
    {kTfDyValue, {kSlotDistanceVertical}, 1, kMsgUndefinedDistance},
    {kTfVector, {kSlotVectorStart, kSlotVectorEnd}, 2, kMsgUndefinedVector},
};

bool IsValueFlag(uint32_t flag) {
  return flag == kTfAngleValue || flag == kTfRatioValue || flag == kTfDxValue || flag == kTfDyValue;
}

// Anything that is not a pair of points is never too close. Offsets of 0.01 and 0.01 give a
// distance of about 0.014, which is below the limit.
bool TooClose(const GObj* a, const GObj* b) {
  if (a == nullptr || b == nullptr || ClassOf(a) != ObjectClass::Point ||
      ClassOf(b) != ObjectClass::Point) {
    return false;
  }
  const double dx = AsPoint(a)->x - AsPoint(b)->x;
  const double dy = AsPoint(a)->y - AsPoint(b)->y;
  return std::sqrt(dx * dx + dy * dy) < kCoincident;
}

void FreeRequest(Sketch& sketch, TransformRequest* request) {
  sketch.heap.Free(&request->givens);
  sketch.heap.Free(&request->params);
}

// Copies bytes because the block is handed out as 32-bit words and the offset need not suit a
// double.
void PutDouble(uint8_t* at, double v) {
  std::memcpy(at, &v, sizeof v);
}

// The list is taken before the batch starts, so changes to the selection during creation do not
// shift index i.
struct StepData {
  Sketch& sketch;
  TransformRequest* request;
  std::vector<ObjRef> list;
};

// TransformImageStep: the image of the i-th listed object.
GObj* TransformImageStep(int32_t i, void* data, uint32_t* flags) {
  auto* step = static_cast<StepData*>(data);
  const TransformRequest& request = *step->request;
  Sketch& sketch = step->sketch;
  GObj* pre = sketch.At(step->list[static_cast<size_t>(i)]);
  if (pre == nullptr) return nullptr;
  GObj* reused = nullptr;
  // The vector carries its start point onto its end point, so the existing end point serves as the
  // image instead of a second point on top of it.
  if (request.row == ConstraintRow::TranslateByVector &&
      pre == MarkedSlotObject(sketch, kSlotVectorStart)) {
    reused = MarkedSlotObject(sketch, kSlotVectorEnd);
  } else if ((request.row >= ConstraintRow::RotateFixed &&
              request.row <= ConstraintRow::RotateMarkedAngle) ||
             (request.row >= ConstraintRow::DilateFixed && request.row <= ConstraintRow::Reflect)) {
    if (pre == MarkedSlotObject(sketch, kSlotCentre) ||
        pre == MarkedSlotObject(sketch, kSlotMirror))
      reused = pre;
  }
  if (reused != nullptr) {
    if (reused->hidden != kShown) {
      GObj::SetHiddenState(sketch, reused, kShown, false);
      *flags = kShownForList;
    } else {
      *flags = kExistingObject;
    }
    return reused;
  }
  // The object being transformed is parent 0 and the request's givens follow: with a parent count
  // of 3 the block holds the object, givens[0] and givens[1].
  HeapHandle parents = 0;
  const auto count = static_cast<uint32_t>(request.parentCount);
  if (!sketch.heap.AllocCounted(count, &parents, count)) return nullptr;
  uint32_t* items = sketch.heap.GetBlockData(parents, nullptr);
  items[0] = static_cast<uint32_t>(pre->self);
  uint32_t givenCount = 0;
  const uint32_t* givens = sketch.heap.GetBlockData(request.givens, &givenCount);
  for (uint32_t g = 0; g < givenCount && g + 1 < count; ++g) items[g + 1] = givens[g];
  // Each image gets its own copy of the parameters, since the request's block serves all steps and
  // is freed after the batch.
  HeapHandle params = 0;
  if (request.params != 0 && !sketch.heap.CopyBlock(request.params, &params)) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  uint16_t status = 0;
  GObj* image = CreateObjectWithDefaults(sketch, request.row, parents, kShown, nullptr, params,
                                         true, false, &status);
  if (image == nullptr) return nullptr;
  // An object that already existed is returned before the code below, so a preview never flags it
  // provisional and its label is left alone.
  if (status & kCreateReused) {
    *flags = (status & kCreateReshown) ? kShownForList : kExistingObject;
    return image;
  }
  *flags = kCreatedForList;
  if (request.quiet) {
    image->displayFlags |= kDisplayProvisional;
  } else if (ClassOf(image) == ObjectClass::Point) {
    LabelSvc().AutoShowPointLabel(&sketch, image);
  }
  return image;
}

// Walks the saved list backwards, the reverse of how SelectedRefs read it, and skips references
// whose object is gone.
void ReselectSaved(Sketch& sketch) {
  ClearSelection(sketch);
  for (auto it = g_preview.savedSelection.rbegin(); it != g_preview.savedSelection.rend(); ++it) {
    if (GObj* obj = sketch.At(*it)) SelectObject(sketch, obj);
  }
}

}  // namespace

// Zero flags in the kind field mean the record was never set up. The reset gives every field
// nonzero flags, so this happens once per sketch and later dialogs start from the previous
// choices.
TransformDialogRecord* CurrentTransformDialogRecord(Sketch& sketch) {
  TransformDialogRecord* state = &sketch.transformDialog;
  if (state->fields[kTdKind].flags == 0) {
    ResetTransformDialogRecord(sketch.defaults, state);
    // Marks made before the first transform dialog of the sketch choose its
    // sources as a mark made later would.
    for (int32_t slot :
         {kSlotVector, kSlotAngle3, kSlotAngleValue, kSlotAngleMarker, kSlotRatioValue, kSlotRatio2,
          kSlotRatio3, kSlotDistance, kSlotDistanceVertical}) {
      if (IsMarked(sketch, slot)) SyncTransformDialogMark(state, slot, true);
    }
  }
  return state;
}

void ResetTransformDialogRecord(const SketchDefaults& defaults, TransformDialogRecord* state) {
  if (state == nullptr) return;
  *state = TransformDialogRecord{};
  for (int32_t f = 0; f < kTransformDialogFieldCount; ++f) {
    FieldRecord& r = state->fields[static_cast<size_t>(f)];
    r.flags = kEnabledShown;
    switch (f) {
      case kTdPolarAngle:
      case kTdDistance:
      case kTdVertical:
      case kTdRotationAngle:
      case kTdNumerator:
      case kTdDenominator:
        r.kind = kKindReal;
        break;
      case kTdKind:
      case kTdPreviewActive:
        r.kind = kKindNone;
        break;
      // Radio fields start with 1 as their upper choice; SyncTransformDialogMark raises the
      // translate mode to 2 while a vector is marked.
      default:
        r.kind = kKindRadio;
        r.upper = 1;
        break;
    }
  }
  // Between dialogs the record holds pixels and radians. The default distance is 100 pixels
  // without a length unit, otherwise the pixels of one unit, which the dialog then shows as 1.
  const int32_t unit = defaults.lengthUnit;
  const double distance = unit == 0 ? 100.0 : PixelsPerLengthUnit(unit);
  state->fields[kTdDistance].value.d = distance;
  state->fields[kTdVertical].value.d = distance;
  state->fields[kTdPolarAngle].value.d = kHalfPi;
  state->fields[kTdRotationAngle].value.d = kHalfPi;
  state->fields[kTdNumerator].value.d = 1.0;
  state->fields[kTdDenominator].value.d = 2.0;
}

// Converts in place and only the fields of this kind, so each call with toDisplay true needs one
// with false and the same kind afterwards; a repeated call would scale twice. With degrees, pi/2
// becomes 90 and returns to pi/2. The numbers of a ratio have no unit and stay as they are.
void ConvertDialogUnits(const SketchDefaults& d, TransformDialogRecord* state, bool toDisplay,
                        TransformCommandKind kind) {
  if (state == nullptr) return;
  const bool degrees = d.angleUnit == 1 || d.angleUnit == 2;
  const double angleFactor = degrees ? 180.0 / kPi : 1.0;
  const double distanceFactor = d.lengthUnit == 0 ? 1.0 : PixelsPerLengthUnit(d.lengthUnit);
  auto convert = [&](int32_t field, double factor) {
    double& v = state->fields[static_cast<size_t>(field)].value.d;
    v = toDisplay ? v * factor : v / factor;
  };
  if (kind == TransformCommandKind::Translate) {
    convert(kTdPolarAngle, angleFactor);
    convert(kTdDistance, 1.0 / distanceFactor);
    convert(kTdVertical, 1.0 / distanceFactor);
  } else if (kind == TransformCommandKind::Rotate) {
    convert(kTdRotationAngle, angleFactor);
  }
}

// A source field of 1 asks for the marked amount, other values for the typed one. Translate mode 2
// is the vector, 1 is horizontal and vertical distances, and the rest is distance and angle. For
// example, mode 1 with a marked distance and a typed vertical gives TranslateRectMarkedFixed.
ConstraintRow TransformDialogRow(const Sketch& sketch, const TransformDialogRecord& state) {
  switch (KindOf(state)) {
    case TransformCommandKind::Translate: {
      const int32_t mode = I(state, kTdTranslateMode);
      const bool horizontal = I(state, kTdDistanceSource) == 1;
      if (mode == 2) return ConstraintRow::TranslateByVector;
      if (mode == 1) {
        const bool vertical = I(state, kTdVerticalSource) == 1;
        if (horizontal && vertical) return ConstraintRow::TranslateRectMarked;
        if (horizontal) return ConstraintRow::TranslateRectMarkedFixed;
        if (vertical) return ConstraintRow::TranslateRectFixedMarked;
        return ConstraintRow::TranslateRectFixed;
      }
      if (I(state, kTdPolarAngleSource) != 1)
        return horizontal ? ConstraintRow::TranslateMarkedDistanceFixedAngle
                          : ConstraintRow::TranslatePolarFixed;
      if (IsMarked(sketch, kSlotAngleValue))
        return horizontal ? ConstraintRow::TranslateMarkedDistanceMarkedAngle
                          : ConstraintRow::TranslateFixedDistanceMarkedAngle;
      if (IsMarked(sketch, kSlotAngleMarker))
        return horizontal ? ConstraintRow::TranslateMarkedDistanceMarkedAngle2
                          : ConstraintRow::TranslateFixedDistanceMarkedAngle2;
      // The three-point angle is the last resort here and is not checked; if its slots are empty,
      // BuildTransformRequest gives up. Rotation instead tests the three points before the angle
      // marker.
      return horizontal ? ConstraintRow::TranslateMarkedDistance3PtAngle
                        : ConstraintRow::TranslateFixedDistance3PtAngle;
    }
    case TransformCommandKind::Rotate:
      if (I(state, kTdRotationSource) != 1) return ConstraintRow::RotateFixed;
      if (IsMarked(sketch, kSlotAngleValue)) return ConstraintRow::RotateMarkedAngle;
      if (IsMarked(sketch, kSlotArmB)) return ConstraintRow::Rotate3PtAngle;
      if (IsMarked(sketch, kSlotAngleMarker)) return ConstraintRow::RotateMarkedAngle2;
      // The choice asks for a marked angle but none is marked, so the typed angle is used.
      return ConstraintRow::RotateFixed;
    case TransformCommandKind::Dilate:
      if (I(state, kTdRatioSource) != 1) return ConstraintRow::DilateFixed;
      if (IsMarked(sketch, kSlotRatioValue)) return ConstraintRow::DilateMarkedRatio;
      if (IsMarked(sketch, kSlotRatio2)) return ConstraintRow::DilateSegmentRatio;
      if (IsMarked(sketch, kSlotRatio3)) return ConstraintRow::Dilate3PtRatio;
      return ConstraintRow::DilateFixed;
    default:
      return ConstraintRow::Reflect;
  }
}

// The caller sets request->row first. A result of 1 means the request owns its givens and params
// blocks until CreateTransformImages frees them; on 0 nothing is left to free. With quiet set no
// message or question appears, which lets the preview fail silently while a value is half typed.
int32_t BuildTransformRequest(Sketch& sketch, TransformRequest* request,
                              const TransformDialogRecord& state, bool quiet) {
  if (request == nullptr) return 0;
  request->quiet = quiet ? 1 : 0;
  request->givens = 0;
  request->params = 0;
  const ConstraintDesc* row = GetConstraint(request->row);
  const TransformationDesc* desc = row != nullptr ? GetTransformation(row->transformKind) : nullptr;
  if (desc == nullptr || desc->parentCount < 1) return 0;
  request->parentCount = desc->parentCount;
  request->paramWords = desc->paramWords;
  // One parent is the object itself, the rest are givens. The check for at least one parent above
  // keeps this unsigned subtraction from wrapping.
  const uint32_t givenWords = desc->parentCount - 1u;
  if (givenWords >= 1 && !sketch.heap.AllocCounted(givenWords, &request->givens, givenWords)) {
    return 0;
  }
  if (desc->paramWords > 0 &&
      !sketch.heap.AllocCounted(desc->paramWords, &request->params, desc->paramWords)) {
    FreeRequest(sketch, request);
    return 0;
  }
  auto fail = [&](int32_t message) {
    if (!quiet && message != 0) ShowEngineMessage(message, 0);
    FreeRequest(sketch, request);
    return 0;
  };

  // 1. Givens from the mark slots.
  int32_t question = 0;
  uint32_t at = 0;
  for (const GivenSource& source : kGivenSources) {
    if ((desc->flags & source.flag) == 0) continue;
    GObj* objects[3] = {};
    for (int32_t k = 0; k < source.count; ++k) {
      objects[k] = MarkedSlotObject(sketch, source.slots[k]);
      // A given the marks do not hold cannot become a parent.
      if (objects[k] == nullptr || at >= givenWords) return fail(0);
      sketch.heap.GetBlockData(request->givens, nullptr)[at++] =
          static_cast<uint32_t>(objects[k]->self);
      bool undefined = !objects[k]->defined;
      // A value object can be defined and still hold no usable number, so an unreadable, infinite
      // or NaN value counts as undefined too.
      if (!undefined && IsValueFlag(source.flag)) {
        double v = 0.0;
        undefined = !ReadObjectValue(sketch, objects[k], &v) || std::isinf(v) || std::isnan(v);
      }
      // The first doubtful given supplies the question, which is asked once after all other checks
      // have passed.
      if (undefined && question == 0) question = source.question;
    }
    // Points can be defined and still coincide, which leaves the angle without a direction; this
    // leads to the same question as an undefined given.
    if (question == 0 && source.flag == kTfAngleThreePoints && TooClose(objects[0], objects[1])) {
      question = source.question;
    }
    if (question == 0 && source.flag == kTfRatioThreePoints && TooClose(objects[1], objects[0])) {
      question = source.question;
    }
  }

  // 2. The centre or the mirror cannot be its own image.
  if (!quiet) {
    const std::vector<ObjRef> selected = SelectedRefs(sketch);
    // Only a lone centre or mirror is refused. In a larger selection TransformImageStep returns it
    // as its own image and the other objects are still transformed.
    if (selected.size() == 1) {
      if ((desc->flags & kTfCentre) &&
          sketch.At(selected[0]) == MarkedSlotObject(sketch, kSlotCentre)) {
        return fail(kMsgOnlyCentre);
      }
      if ((desc->flags & kTfMirror) &&
          sketch.At(selected[0]) == MarkedSlotObject(sketch, kSlotMirror)) {
        return fail(kMsgOnlyMirror);
      }
    }
  }

  // 3. Fixed values into the parameter block.
  uint8_t* block = reinterpret_cast<uint8_t*>(sketch.heap.GetBlockData(request->params, nullptr));
  // The fixed values are laid end to end as angle, ratio, horizontal and vertical distance,
  // skipping those the row does not use. The descriptor's paramWords must have room for every
  // fixed flag it sets.
  size_t offset = 0;
  const SketchDefaults& defaults = sketch.defaults;
  if (desc->flags & kTfAngleFixed) {
    const double shown =
        desc->kind == kTransformRotate ? D(state, kTdRotationAngle) : D(state, kTdPolarAngle);
    const double radians = DisplayAngleToRadians(defaults, shown);
    // Zero is refused for a rotation but is a valid direction for a translation. The test is
    // exact, so 360 degrees passes.
    if (desc->kind == kTransformRotate && radians == 0.0) return fail(kMsgZeroRotation);
    if (!std::isfinite(radians)) return fail(0);
    // Holds the negated sine, the cosine, the angle as shown and its unit at byte 24, an order
    // AngleBlock has to match. For 90 degrees that is about -1, 0 and 90.
    PutDouble(block + offset, -std::sin(radians));
    PutDouble(block + offset + 8, std::cos(radians));
    PutDouble(block + offset + 16, shown);
    const int32_t unit = defaults.angleUnit;
    std::memcpy(block + offset + 24, &unit, 4);
    offset += sizeof(AngleBlock);
  }
  if (desc->flags & kTfRatioFixed) {
    const double numerator = D(state, kTdNumerator);
    const double denominator = D(state, kTdDenominator);
    // The numerator is tested first, so 0/0 is reported as a zero ratio. Two finite numbers can
    // still overflow, as 1e300 / 1e-300 does, and that is reported as infinite.
    if (numerator == 0.0) return fail(kMsgZeroRatio);
    if (denominator == 0.0) return fail(kMsgInfiniteRatio);
    const double ratio = numerator / denominator;
    if (!std::isfinite(ratio)) return fail(kMsgInfiniteRatio);
    PutDouble(block + offset, ratio);
    offset += 8;
  }
  for (uint32_t flag : {kTfDxFixed, kTfDyFixed}) {
    if ((desc->flags & flag) == 0) continue;
    const double shown = D(state, flag == kTfDxFixed ? kTdDistance : kTdVertical);
    const int32_t unit = defaults.lengthUnit;
    const double pixels = unit == 0 ? shown : shown * PixelsPerLengthUnit(unit);
    if (!std::isfinite(pixels)) return fail(0);
    PutDouble(block + offset, pixels);
    PutDouble(block + offset + 8, shown);
    std::memcpy(block + offset + 16, &unit, 4);
    offset += sizeof(DistanceBlock);
  }

  // 4. An undefined given: the image may appear later.
  if (question != 0 && !quiet && !EngineMessageBox(false, question, 0)) return fail(0);
  return 1;
}

// Frees the request's blocks even when the selection is empty, so a request serves one call only.
// The result is 1 when the batch returned an object.
int32_t CreateTransformImages(Sketch& sketch, TransformRequest* request) {
  if (request == nullptr) return 0;
  StepData data{sketch, request, SelectedRefs(sketch)};
  GObj* last = nullptr;
  if (!data.list.empty()) {
    // The undo text is chosen from the genus the selected objects have in common and from whether
    // there is more than one.
    int32_t genus = 0;
    for (size_t i = 0; i < data.list.size(); ++i) {
      const GObj* obj = sketch.At(data.list[i]);
      if (obj != nullptr) genus = i == 0 ? obj->genus : CommonGenus(genus, obj->genus);
    }
    last = CreateObjectBatch(sketch, request->quiet == 0, false,
                             static_cast<int32_t>(data.list.size()), &TransformImageStep,
                             &CreationRollback, &data, UndoTextCode(genus, data.list.size() > 1));
  }
  FreeRequest(sketch, request);
  return last != nullptr ? 1 : 0;
}

// Takes the old preview back, then makes a new one if the record has previews switched on. The old
// one must go first, or images would pile up and the new undo position would lie after them. The
// return value is 0 on every path and says nothing about success.
int32_t UpdateTransformPreview(Sketch& sketch, TransformDialogRecord* state) {
  if (state == nullptr) return 0;
  if (g_preview.exists && g_preview.sketch == &sketch) {
    g_preview.exists = false;
    // Each step takes one record back; a sketch never holds more records
    // than objects made since, so the bound only stops a broken history.
    for (size_t guard = 0; sketch.undoCurrent != g_preview.undoPosition &&
                           sketch.undoCurrent != nullptr && guard < 1024;
         ++guard) {
      if (StepUndoRedo(sketch, true) != 0) break;
    }
    // The preview's steps are not the user's: nothing of them stays to redo.
    DropRedoSteps(&sketch, nullptr);
    // The new images are made from the current selection, so it must again be the one the dialog
    // opened with.
    ReselectSaved(sketch);
  }
  g_preview.exists = false;
  if (I(*state, kTdPreviewActive) != 1) return 0;
  TransformRequest request;
  request.row = TransformDialogRow(sketch, *state);
  if (!BuildTransformRequest(sketch, &request, *state, true)) return 0;
  g_preview.sketch = &sketch;
  // Read after the old preview is gone and before the new images exist, so everything recorded
  // past it belongs to the preview.
  g_preview.undoPosition = sketch.undoCurrent;
  g_preview.exists = CreateTransformImages(sketch, &request) != 0;
  return 0;
}

// Marking selects the marked source and unmarking returns to choice 0. The angle slots drive both
// the polar angle and the rotation, so one mark serves both dialogs.
void SyncTransformDialogMark(TransformDialogRecord* state, int32_t slot, bool marked) {
  if (state == nullptr) return;
  switch (slot) {
    case kSlotVector:
      SetI(state, kTdTranslateMode, marked ? 2 : 0);
      state->fields[kTdTranslateMode].upper = marked ? 2 : 1;
      break;
    case kSlotAngle3:
    case kSlotAngleValue:
    case kSlotAngleMarker:
      SetI(state, kTdPolarAngleSource, marked ? 1 : 0);
      SetI(state, kTdRotationSource, marked ? 1 : 0);
      break;
    case kSlotRatioValue:
    case kSlotRatio2:
    case kSlotRatio3:
      SetI(state, kTdRatioSource, marked ? 1 : 0);
      break;
    case kSlotDistance:
      SetI(state, kTdDistanceSource, marked ? 1 : 0);
      break;
    case kSlotDistanceVertical:
      SetI(state, kTdVerticalSource, marked ? 1 : 0);
      break;
    default:
      break;
  }
}

// Decides whether a click on obj would mark something for the open dialog. The cursor may be null;
// it is left untouched for a null object or a preview image and otherwise receives the id, 0 when
// obj cannot be picked.
bool TransformPickFilter(const Sketch& sketch, GObj* obj, const TransformDialogRecord& state,
                         int32_t* cursor) {
  if (obj == nullptr || IsPreviewImage(obj)) return false;
  int32_t id = 0;
  const bool point = GenusIsA(obj->genus, Genus::Point) != 0;
  const bool angleValue = GenusIsA(obj->genus, Genus::AngleValue) != 0;
  const bool marker = GenusIsA(obj->genus, Genus::AngleMarker) != 0;
  const bool angle = (angleValue && obj != MarkedSlotObject(sketch, kSlotAngleValue)) ||
                     (marker && obj != MarkedSlotObject(sketch, kSlotAngleMarker));
  auto centreCandidate = [&]() {
    if (!point || obj == MarkedSlotObject(sketch, kSlotCentre)) return false;
    const std::vector<ObjRef> selected = SelectedRefs(sketch);
    // The only selected object is not offered as centre, because BuildTransformRequest would
    // refuse to transform it about itself.
    return !(selected.size() == 1 && selected[0] == obj->self);
  };
  switch (KindOf(state)) {
    case TransformCommandKind::Translate:
      if (point && obj != MarkedSlotObject(sketch, kSlotVectorEnd)) {
        id = 53;
      } else if (GenusIsA(obj->genus, Genus::DistanceValue) &&
                 !(obj == MarkedSlotObject(sketch, kSlotDistance) &&
                   I(state, kTdTranslateMode) == 0)) {
        // A distance already marked is refused only in mode 0. In mode 1 the pick goes to the
        // vertical slot, and in mode 2 it switches the dialog back to mode 0.
        id = 55;
      } else if (angle) {
        id = 54;
      }
      break;
    case TransformCommandKind::Rotate:
      if (centreCandidate()) {
        id = 56;
      } else if (angle) {
        id = 57;
      }
      break;
    case TransformCommandKind::Dilate:
      if (centreCandidate()) {
        id = 58;
      } else if (GenusIsA(obj->genus, Genus::ScalarValue) &&
                 obj != MarkedSlotObject(sketch, kSlotRatioValue)) {
        id = 60;
      } else if (ClassOf(obj) == ObjectClass::Straight &&
                 obj != MarkedSlotObject(sketch, kSlotDenominator)) {
        id = 59;
      }
      break;
    default:
      break;
  }
  if (cursor != nullptr) *cursor = id;
  return id != 0;
}

bool TransformPickAccept(Sketch& sketch, GObj* obj, GObj* through, TransformDialogRecord* state) {
  if (state == nullptr || !TransformPickFilter(sketch, obj, *state, nullptr)) return false;
  MarkPickedGiven(sketch, obj, through, state);
  return true;
}

void MarkPickedGiven(Sketch& sketch, GObj* obj, GObj* through, TransformDialogRecord* state) {
  if (obj == nullptr || state == nullptr) return;
  const bool point = GenusIsA(obj->genus, Genus::Point) != 0;
  const bool angleValue = GenusIsA(obj->genus, Genus::AngleValue) != 0;
  const bool marker = GenusIsA(obj->genus, Genus::AngleMarker) != 0;
  switch (KindOf(*state)) {
    case TransformCommandKind::Translate:
      if (point) {
        // The old end becomes the start before the new point takes its place, so picking A, B and
        // C in turn leaves the vector from B to C. After A alone the mode changes only if a start
        // was marked earlier.
        if (GObj* end = MarkedSlotObject(sketch, kSlotVectorEnd))
          SetMark(sketch, kSlotVectorStart, end, nullptr, false);
        SetMark(sketch, kSlotVectorEnd, obj, nullptr, true);
        if (MarkedSlotObject(sketch, kSlotVectorStart) != nullptr &&
            IsMarked(sketch, kSlotVector)) {
          SetI(state, kTdTranslateMode, 2);
          state->fields[kTdTranslateMode].upper = 2;
        }
      } else if (GenusIsA(obj->genus, Genus::DistanceValue)) {
        if (I(*state, kTdTranslateMode) == 2) SetI(state, kTdTranslateMode, 0);
        SetMark(sketch, I(*state, kTdTranslateMode) == 1 ? kSlotDistanceVertical : kSlotDistance,
                obj, through, true);
      } else if (angleValue || marker) {
        SetMark(sketch, angleValue ? kSlotAngleValue : kSlotAngleMarker, obj, through, true);
        // Mode 0 is the translation that uses an angle, so picking one leaves the vector or
        // rectangular mode.
        SetI(state, kTdTranslateMode, 0);
      }
      break;
    case TransformCommandKind::Rotate:
      if (point) {
        SetMark(sketch, kSlotCentre, obj, nullptr, true);
      } else if (angleValue || marker) {
        SetMark(sketch, angleValue ? kSlotAngleValue : kSlotAngleMarker, obj, through, true);
        SetI(state, kTdRotationSource, 1);
      }
      break;
    case TransformCommandKind::Dilate:
      if (point) {
        SetMark(sketch, kSlotCentre, obj, nullptr, true);
      } else if (GenusIsA(obj->genus, Genus::ScalarValue)) {
        SetMark(sketch, kSlotRatioValue, obj, through, true);
        SetI(state, kTdRatioSource, 1);
      } else if (ClassOf(obj) == ObjectClass::Straight) {
        // Read before the slot is overwritten: picking segments s, t and u in turn leaves the
        // ratio of t to u. Picking the same segment twice does not make it its own numerator.
        GObj* previous = MarkedSlotObject(sketch, kSlotDenominator);
        SetMark(sketch, kSlotDenominator, obj, nullptr, false);
        if (previous != nullptr && previous != obj)
          SetMark(sketch, kSlotNumerator, previous, nullptr, true);
        if (MarkedSlotObject(sketch, kSlotNumerator) != nullptr && IsMarked(sketch, kSlotRatio2)) {
          SetI(state, kTdRatioSource, 1);
        }
      }
      break;
    default:
      break;
  }
  UpdateTransformPreview(sketch, state);
}

void TransformPickChanged() {
  ++g_pickChanges;
  // The status bar describes the object under the pointer.
  ShellSvc().ScheduleStatusText();
}

int32_t TransformPickChangeCount() {
  return g_pickChanges;
}

// Shows the dialog with a live preview and returns 1 when final images were made. The preview is
// removed whatever the answer, and only answer 1 builds the images again, this time with messages.
int32_t RunTransformDialog(Sketch& sketch, TransformCommandKind kind) {
  TransformDialogRecord* state = CurrentTransformDialogRecord(sketch);
  g_preview = PreviewState{};
  g_preview.sketch = &sketch;
  g_preview.savedSelection = SelectedRefs(sketch);
  SetI(state, kTdKind, ToIndex(kind));
  // Without a centre the function leaves before the units are converted, so the record needs no
  // converting back.
  if ((kind == TransformCommandKind::Rotate || kind == TransformCommandKind::Dilate) &&
      FindOrMarkCenter(sketch, kind) == nullptr) {
    g_preview = PreviewState{};
    return 0;
  }
  ConvertDialogUnits(sketch.defaults, state, true, kind);
  SetI(state, kTdPreviewActive, 1);
  UpdateTransformPreview(sketch, state);
  // A dialog or property sheet that was active stays out of reach until
  // this dialog ends.
  void* disabled = DialogSvc().DisableActiveDialog();
  const int32_t answer = CommandPorts(sketch.modules).Dialogs().Transform(sketch, state, kind);
  DialogSvc().RestoreActiveDialog(disabled);
  // The dialog may have run while another sketch was current; its state
  // and preview belong to this one.
  SetI(state, kTdPreviewActive, 0);
  // With previews switched off this call only removes the last one and restores the selection.
  UpdateTransformPreview(sketch, state);
  int32_t result = 0;
  if (answer == 1) {
    ReselectSaved(sketch);
    TransformRequest request;
    request.row = TransformDialogRow(sketch, *state);
    if (BuildTransformRequest(sketch, &request, *state, false)) {
      result = CreateTransformImages(sketch, &request);
    }
  }
  g_preview = PreviewState{};
  // Must follow BuildTransformRequest, which reads the values as shown. Converted earlier, 45
  // degrees would arrive as 0.785 and be taken for degrees.
  ConvertDialogUnits(sketch.defaults, state, false, kind);
  return result;
}

void TransformCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  const auto kind = static_cast<TransformCommandKind>(argument);
  // Text and markers are dropped from the selection first. The loop runs over a copy, since
  // deselecting changes the list.
  for (ObjRef ref : SelectedRefs(*sketch)) {
    GObj* obj = sketch->At(ref);
    if (obj != nullptr &&
        (GenusIsA(obj->genus, Genus::Text) || GenusIsA(obj->genus, Genus::Marker))) {
      DeselectObject(*sketch, obj);
    }
  }
  if (kind == TransformCommandKind::Reflect) {
    if (FindOrMarkMirror(*sketch) == nullptr) {
      ShowEngineMessage(kMsgNoMirror, 0);
      return;
    }
    TransformDialogRecord* state = CurrentTransformDialogRecord(*sketch);
    TransformRequest request;
    request.row = ConstraintRow::Reflect;
    if (BuildTransformRequest(*sketch, &request, *state, false)) {
      CreateTransformImages(*sketch, &request);
    }
    return;
  }
  if (kind == TransformCommandKind::Translate || kind == TransformCommandKind::Rotate ||
      kind == TransformCommandKind::Dilate) {
    RunTransformDialog(*sketch, kind);
  }
}

void InstallTransformCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::Transform, &TransformCommand);
  modules.Hooks<MarkSlotListeners>().Set(
      &MarkSlotListeners::dialogMark, +[](Sketch& sketch, int32_t slot, bool marked) {
        // Until the record is set up there is nothing to update; CurrentTransformDialogRecord
        // picks up those earlier marks when it first runs.
        if (sketch.transformDialog.fields[0].flags != 0) {
          SyncTransformDialogMark(&sketch.transformDialog, slot, marked);
        }
      });
}

}  // namespace vel
