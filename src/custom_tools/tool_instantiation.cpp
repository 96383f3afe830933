/*
 * Rebuilds objects of a source sketch, the templates, as new objects in a target sketch.
 * InstantiateTemplate reads a template into a TemplateCopy, finds the new parents through the
 * record's mapping, creates the object and writes it back to the mapping under its step index.
 * Later steps look their parents up there, so a parent's step has to be mapped before its children
 * are made. CreateGivenObject can also make a blank free object for a given. Derivatives gathered
 * on the way wait in the record until RegeneratePendingDerivatives runs.
 */
#include "custom_tools/tool_instantiation.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "constructions/picture.h"
#include "constructions/picture_edit.h"
#include "constructions/tick_mark.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/parent_templates.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "text/labels.h"
#include "values/calculation.h"
#include "values/derivative.h"
#include "values/value_object.h"

namespace vel {

namespace {

StepText& StepTextOf(Sketch& sketch) {
  return sketch.modules.Service<StepText>().Get();
}
// Classes of this text category and above are left out of the relayout after creation.
constexpr int32_t kFirstUnlaidTextCategory = 6;
constexpr int32_t kLabelUserLevel = 7;
constexpr int32_t kLabelNamedLevel = 6;
// In UTF-16 units; limits a formula both before its references are expanded and after.
constexpr size_t kFormulaRoom = 255;
// Room for one creation record; CaptureClassData fails for a class that needs more.
constexpr size_t kCreationBytes = 4096;

// Null for reference 0, a negative one or one past the table, so callers need only a null test.
GObj* SourceObject(const Sketch* source, ObjRef ref) {
  if (source == nullptr || ref <= 0 || static_cast<size_t>(ref) >= source->objects.size()) {
    return nullptr;
  }
  return source->objects[static_cast<size_t>(ref)];
}

// A creation record buffer the class fills from an object; its contents
// pass to the engine with the creation.
struct CreationBuffer {
  // Made of max_align_t units so that the bytes are aligned for whatever record the class writes;
  // they are later read in place as a CalculationRequest or TickMarkSettings.
  std::unique_ptr<std::max_align_t[]> storage;
  bool filled = false;
  void* Get() { return filled ? storage.get() : nullptr; }
};

// Everything the new object takes from its template, read while the source
// sketch is current (its objects and heap are reachable only then).
struct TemplateCopy {
  ObjectBasics basics;
  int32_t stepIndex = -1;
  // Steps, not object references: a reference of the source means nothing in the target, while a
  // step can be looked up in the mapping. A missing parent is kept as -1, which no mapping slot
  // matches.
  std::vector<int32_t> parentSteps;
  bool hasParams = false;
  // Holds the whole capacity of the block, while paramCount is the part in use. A block with room
  // for 8 words and 2 in use gives 8 entries here and a paramCount of 2.
  std::vector<uint32_t> params;
  uint16_t paramCount = 0;
  CreationBuffer init;
  bool passLabel = false;
  std::u16string labelText;
  LabelBlock label;
  bool labelShown = false;
  int32_t draggable = 1;
  TextStyle textStyle;
  uint16_t textStyleExtra[4] = {0, 0, 0, 0};
  int32_t defined = 0;
  std::vector<uint8_t> freeState;
  bool hasFreeState = false;
  TextStyle valueTextStyle;
  bool hasValueTextStyle = false;
  // An index into parentSteps; 0xFFFF means that the row has no such parent.
  uint16_t shapeParent = 0xFFFF;
  int32_t labelLevel = 0;
};

// The class data of obj as a creation record; false on failure.
bool CaptureClassData(Sketch& source, GObj* obj, CreationBuffer* out) {
  const GObjClass* cls = GetClass(obj->classIndex);
  // A class without transferable data is a success with nothing filled, and creation then gets a
  // null record.
  if (cls == nullptr || cls->TransferClassData == nullptr) return true;
  out->storage.reset(new (std::nothrow)
                         std::max_align_t[kCreationBytes / sizeof(std::max_align_t)]);
  if (out->storage == nullptr) return false;
  std::memset(static_cast<void*>(out->storage.get()), 0, kCreationBytes);
  // Two passes over the same buffer: the first asks for the size, which the class leaves in
  // destination.size, and the second copies with exactly that size.
  TransferContext measure(source);
  measure.op = kTransferSize;
  measure.source.kind = kEndpointObject;
  measure.source.object = obj->self;
  measure.destination.kind = kEndpointCreation;
  measure.destination.position = reinterpret_cast<uint8_t*>(out->storage.get());
  measure.destination.size = static_cast<int32_t>(kCreationBytes);
  Status status = cls->TransferClassData(&measure);
  // Here 13 and everything from 20 up count as failure; other codes let the capture go on.
  if (status >= 20 || status == 13) return false;
  const int32_t size = measure.destination.size;
  if (size <= 0 || static_cast<size_t>(size) > kCreationBytes) return false;
  TransferContext fill(source);
  fill.op = kTransferCopy;
  fill.source = measure.source;
  fill.destination.kind = kEndpointCreation;
  fill.destination.position = reinterpret_cast<uint8_t*>(out->storage.get());
  fill.destination.size = size;
  status = cls->TransferClassData(&fill);
  if (status >= 20 || status == 13) return false;
  // Set last, so a record that was only partly written is not handed on by Get.
  out->filled = true;
  return true;
}

// The free state of obj in memory form; false on failure.
bool CaptureFreeState(Sketch& source, GObj* obj, std::vector<uint8_t>* out, bool* has) {
  *has = false;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->TransferState == nullptr) return true;
  TransferContext measure(source);
  measure.op = kTransferSize;
  measure.source.kind = kEndpointObject;
  measure.source.object = obj->self;
  measure.destination.kind = kEndpointMemory;
  // A class that leaves the size untouched is caught by the test below 0. A size of 0 passes and
  // gives an empty state that still counts as present.
  measure.destination.size = -1;
  if (IsFailure(cls->TransferState(&measure)) || measure.destination.size < 0) return false;
  try {
    out->assign(static_cast<size_t>(measure.destination.size), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  TransferContext copy(source);
  copy.op = kTransferCopy;
  copy.source = measure.source;
  copy.destination.kind = kEndpointMemory;
  copy.destination.position = out->data();
  copy.destination.size = static_cast<int32_t>(out->size());
  if (IsFailure(cls->TransferState(&copy))) return false;
  *has = true;
  return true;
}

// Counterpart of CaptureFreeState: the same bytes go from memory into the new object. A class
// without TransferState has nothing to apply, which is a success.
Status ApplyFreeState(Sketch& target, GObj* obj, std::vector<uint8_t>* state) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->TransferState == nullptr) return kStatusOk;
  TransferContext copy(target);
  copy.op = kTransferCopy;
  copy.source.kind = kEndpointMemory;
  copy.source.position = state->data();
  copy.source.size = static_cast<int32_t>(state->size());
  copy.destination.kind = kEndpointObject;
  copy.destination.object = obj->self;
  return cls->TransferState(&copy);
}

// A label block owning its own copy of the text; false when memory runs
// out.
bool MakeLabelBlock(const TemplateCopy& copy, LabelBlock* out) {
  *out = copy.label;
  // The assignment above also copied the template's pointers. They are cleared at once so that the
  // new block never refers to text or a node belonging to the source sketch.
  out->node = nullptr;
  out->text = nullptr;
  out->textLength = 0;
  if (copy.labelText.empty()) return true;
  // Label texts are kept terminated, as readers of the label expect.
  const size_t n = std::min<size_t>(copy.labelText.size(), 65534);
  // The cut at 65534 keeps the length within 16 bits with the terminator counted. A text of 70000
  // units is cut to 65534 and takes 65535 * 2 = 131070 bytes.
  auto* text = static_cast<char16_t*>(AllocWithReserve((n + 1) * sizeof(char16_t), 0));
  if (text == nullptr) return false;
  std::memcpy(text, copy.labelText.data(), n * sizeof(char16_t));
  text[n] = 0;
  out->text = text;
  out->textLength = static_cast<uint16_t>(n);
  return true;
}

// Reads the template of the source sketch.
// forceFree: as if its row were 0 (no parents, no parameter block).
int32_t ReadTemplate(Sketch& source, GObj* t, bool forceFree, int32_t mode, TemplateCopy* copy) {
  copy->basics = static_cast<const ObjectBasics&>(*t);
  copy->stepIndex = t->givenIndex;
  // Changes only the copied basics, not the template. The descriptor is fetched after this, so it
  // belongs to the row the new object will have.
  if (forceFree) SetRow(copy->basics, ConstraintRow::Free);
  const ConstraintDesc* desc = GetConstraint(copy->basics.row);
  if (desc == nullptr) return 100;
  copy->shapeParent = desc->shapeParent;
  if (RowOf(copy->basics) != ConstraintRow::Free) {
    const int32_t n = ParentCount(source, t);
    for (int32_t k = 0; k < n; ++k) {
      const GObj* parent = ParentAt(source, t, k);
      copy->parentSteps.push_back(parent != nullptr ? parent->givenIndex : -1);
    }
    if (t->params != 0) {
      uint32_t count = 0;
      const uint32_t* data = source.heap.GetBlockData(t->params, &count);
      const HeapBlockInfo info = source.heap.GetBlockInfo(t->params);
      copy->hasParams = data != nullptr;
      if (data != nullptr) {
        // The spare words are read too, so that the new block can be given the same room as the
        // old one. With a capacity of 8 and a count of 2 this is 8.
        const uint32_t words = std::max<uint32_t>(info.capacity, count);
        copy->params.assign(data, data + words);
        copy->paramCount = static_cast<uint16_t>(count);
      }
    }
  }
  if (!CaptureClassData(source, t, &copy->init)) return 100;
  copy->labelLevel = t->label.level;
  const bool copyMode = mode == kToolModeCopy || mode == kToolModePaste;
  // A tool being built keeps the names its objects have in the sketch, so
  // that its script reads as the sketch does.
  const bool named = mode == kToolModeBuild && t->label.level >= kLabelNamedLevel;
  // A button's caption is its face: a copy shows the same words.
  const bool caption = copyMode && ClassOf(t) == ObjectClass::ActionButton;
  // A label travels when the object's text depends on it and the object isn't forced free, when a
  // copy has a label of level 7 or is forced free, when a tool being built meets level 6 or
  // higher, or when a button is copied. Otherwise creation gets no label block, and the template's
  // text is not passed on.
  if ((UsesLabel(t) && !forceFree) || (copyMode && t->label.level == kLabelUserLevel) ||
      (forceFree && copyMode) || named || caption) {
    copy->passLabel = true;
    copy->label = t->label;
    // A short label's text is not owned (its length word is 0).
    copy->labelText = LabelTextOf(t);
  }
  copy->labelShown = t->label.shown != 0;
  copy->draggable = t->draggable;
  copy->textStyle = t->textStyle;
  std::memcpy(copy->textStyleExtra, t->textStyleExtra, sizeof(copy->textStyleExtra));
  copy->defined = t->defined;
  // Only copying and pasting carry the state over; a tool step that is applied or built starts
  // without the template's.
  if (copyMode && !CaptureFreeState(source, t, &copy->freeState, &copy->hasFreeState)) return 100;
  const GObjClass* cls = GetClass(t->classIndex);
  if (copyMode && cls != nullptr && (cls->valueTextOps != nullptr || cls->hasValueTextOps != 0)) {
    copy->hasValueTextStyle = StepTextOf(source).ReadValueTextStyle(t, &copy->valueTextStyle);
  }
  return 0;
}

const StepMapping* MappingAt(const ToolInstantiation& record, int32_t step) {
  // Out of range gives null, which covers the -1 of a missing parent and of a given that can't be
  // found.
  if (step < 0 || step >= static_cast<int32_t>(record.mapping.size())) return nullptr;
  return &record.mapping[static_cast<size_t>(step)];
}

// The step index of given j of the record's source; j itself for a record
// without a source.
int32_t GivenStepOf(const ToolInstantiation& record, int32_t j) {
  // Givens are numbered in their own list, and the object's givenIndex says which step that is. If
  // given 0 refers to an object whose givenIndex is 4, the answer is 4; a bad number or a missing
  // object gives -1.
  const Sketch* source = record.source;
  if (source == nullptr) return j;
  if (j < 0 || j >= source->tool.GivenCount()) return -1;
  const GObj* obj = SourceObject(source, source->tool.givens[static_cast<size_t>(j)].object);
  return obj != nullptr ? obj->givenIndex : -1;
}

// Shows the labels a new object's appearance calls for.
void ShowNewLabels(Sketch& target, GObj* obj, const TemplateCopy& copy) {
  LabelServices& labels = LabelSvc();
  // The cases exclude one another, in this order: automatic labels for visible points, then a
  // label the template showed, then labels of the parents for measured values. A hidden object
  // gets no automatic label, but the template's shown label still applies to it.
  const bool shown = labels.IsLabelShown(&target, obj);
  if (ClassOf(obj) == ObjectClass::Point && !shown && obj->hidden == 0 &&
      LabelDefaultsOf(&target).autoLabelPoints != 0) {
    labels.ShowLabel(&target, obj, true, nullptr, false);
  } else if (copy.labelShown && !shown) {
    labels.ShowLabel(&target, obj, true, nullptr, false);
  } else if (LabelDefaultsOf(&target).autoLabelMeasured != 0 && obj->hidden == 0) {
    const bool value = GenusIsA(obj->genus, Genus::Value) != 0;
    if (GenusIsA(obj->genus, Genus::AnalyticText) ||
        (value && IsValueObject(obj) && AsValueObject(obj)->displayMode == kDisplayDescription)) {
      labels.ShowParentLabels(&target, obj);
    }
  }
}

// Returns 0 with the object in out, 202 when the mapped parents are missing or not distinct, and
// 100 or a failing status for other errors. The order matters: the copy is read and adjusted
// first, because creation takes over the heap blocks and the class record.
int32_t InstantiateTemplate(Sketch& target, ToolInstantiation* record, ObjRef templateRef,
                            bool forceFree, GObj** out, bool application) {
  *out = nullptr;
  Sketch* source = record->source;
  GObj* t = SourceObject(source, templateRef);
  if (t == nullptr || source == &target) return 100;
  // The mode comes from the target sketch, so its creationContext must be set before a step is
  // instantiated.
  const int32_t mode = target.creationContext;

  TemplateCopy copy;
  const int32_t read = ReadTemplate(*source, t, forceFree, mode, &copy);
  if (read != 0) return read;
  // A negative override keeps the template's own hidden state.
  if (record->hiddenOverride >= 0) copy.basics.hidden = record->hiddenOverride;
  const ConstraintRow row = RowOf(copy.basics);

  // Parents: the objects mapped to the template's parents.
  HeapHandle parents = 0;
  HeapHandle params = 0;
  // Needed on each early return between the first allocation and the creation call. Free blocks
  // have handle 0, so both can be passed whether or not they were allocated.
  auto freeBlocks = [&]() {
    target.heap.Free(&parents);
    target.heap.Free(&params);
  };
  std::vector<ObjRef> parentRefs;
  for (int32_t step : copy.parentSteps) {
    // A step not yet instantiated, or whose object is gone from the target, stops here. For parent
    // steps 3 and 5, the new parents are the objects in mapping slots 3 and 5, in that order.
    const StepMapping* m = MappingAt(*record, step);
    if (m == nullptr || target.At(m->object) == nullptr) {
      freeBlocks();
      return 202;
    }
    parentRefs.push_back(m->object);
  }
  if (!parentRefs.empty()) {
    const StepMapping* first = MappingAt(*record, copy.parentSteps[0]);
    const bool firstReversed = first != nullptr && (first->flags & kStepReversed) != 0;
    // The two rows tell the intersections apart by the direction of the line. When the new line
    // runs the other way they change places, so the row is swapped to keep the template's point.
    if (firstReversed && (row == ConstraintRow::IntersectLineCircle1 ||
                          row == ConstraintRow::IntersectLineCircle2)) {
      SetRow(copy.basics, row == ConstraintRow::IntersectLineCircle1
                              ? ConstraintRow::IntersectLineCircle2
                              : ConstraintRow::IntersectLineCircle1);
    }
    // Two different template parents can be mapped to the same object, as when one point is picked
    // for both ends. No heap block exists yet, so there is nothing to free.
    if (CheckParentsDistinct(copy.basics.row, parentRefs.data(),
                             static_cast<int32_t>(parentRefs.size())) == 0) {
      return 202;
    }
    for (ObjRef ref : parentRefs) {
      if (target.heap.AppendPointer(&parents, static_cast<uint32_t>(ref)) != 1) {
        freeBlocks();
        return 100;
      }
    }
  }

  // A derivative is derived again from its new function: the copied
  // expression is the derivative of the template's function, and stepping
  // shows the step long before the pending derivatives are regenerated.
  // The approximate form needs only the function as its parent.
  if (row == ConstraintRow::Derivative && mode != kToolModeCopy && mode != kToolModePaste &&
      copy.init.filled && ClassOf(copy.basics) == ObjectClass::Calculation && !parentRefs.empty()) {
    GObj* function = target.At(parentRefs[0]);
    ExpressionSource derived;
    HeapHandle derivedParents = 0;
    if (IsFunctionObject(function) &&
        Derivative::DeriveSource(target, function, &derived, &derivedParents, false, nullptr) ==
            0) {
      auto* request = reinterpret_cast<CalculationRequest*>(copy.init.storage.get());
      // The copied tokens are released before the derived ones take their place. Clearing
      // derived.tokens leaves the request as the one holder, and the parent list is replaced along
      // with the expression that refers to it.
      if (request->tokens != nullptr) FreeMemory(request->tokens);
      request->kind = derived.kind;
      request->count = derived.count;
      request->tokens = derived.tokens;
      derived.tokens = nullptr;
      target.heap.Free(&parents);
      parents = derivedParents;
    }
  }

  // The parameter block, word for word; a point on a path gets a fresh
  // one when a tool is applied and none while a tool is built.
  if (row == ConstraintRow::PointOnPath && mode == kToolModeBuild) {
    copy.hasParams = false;
  } else if (row == ConstraintRow::PointOnPath && mode == kToolModeApply && !parentRefs.empty()) {
    const PathClass* path = PathClassOf(target.At(parentRefs[0]));
    // Without a path class the block is given 2 words.
    const auto words = static_cast<uint32_t>(path != nullptr ? path->paramBlockWords : 2);
    if (target.heap.AllocCounted(words, &params, words) != 1) {
      freeBlocks();
      return 100;
    }
    uint32_t count = 0;
    uint32_t* data = target.heap.GetBlockData(params, &count);
    if (data != nullptr) std::memset(data, 0, count * 4);
    // Keeps the next branch from allocating a second block over this handle.
    copy.hasParams = false;
  }
  if (copy.hasParams) {
    const auto words = static_cast<uint32_t>(copy.params.size());
    // The room is the full word count, the count in use is the template's: 8 words with 2 in use
    // stay so.
    if (target.heap.AllocCounted(words, &params, copy.paramCount) != 1) {
      freeBlocks();
      return 100;
    }
    uint32_t count = 0;
    uint32_t* data = target.heap.GetBlockData(params, &count);
    if (data != nullptr) std::memcpy(data, copy.params.data(), copy.params.size() * 4);
  }

  // A tick mark on a segment that runs the other way keeps its place.
  if (row == ConstraintRow::TickMark && copy.init.filled && !copy.parentSteps.empty()) {
    const StepMapping* first = MappingAt(*record, copy.parentSteps[0]);
    if (first != nullptr && (first->flags & kStepReversed) != 0) {
      auto* tickSettings = reinterpret_cast<TickMarkSettings*>(copy.init.storage.get());
      // The position is a fraction along the segment, so it is mirrored: 0.25 from one end becomes
      // 0.75 from the other. For styles other than 0 the pointing direction is turned as well.
      tickSettings->position = 1.0 - tickSettings->position;
      if (tickSettings->style != 0)
        tickSettings->pointsForward = tickSettings->pointsForward != 0 ? 0 : 1;
    }
  }

  LabelBlock label;
  LabelBlock* labelArg = nullptr;
  if (copy.passLabel) {
    // The block needs its own text because the template's label stays with the source sketch.
    if (!MakeLabelBlock(copy, &label)) {
      freeBlocks();
      return 100;
    }
    labelArg = &label;
  }

  // Class data captured from a template of another class than the one the
  // new parents make (a given copied as a point) would be misread.
  if (copy.init.filled && ClassForRow(target, copy.basics.row, copy.basics.classIndex, parents) !=
                              copy.basics.classIndex) {
    const GObjClass* cls = GetClass(copy.basics.classIndex);
    if (cls != nullptr && cls->Init != nullptr) cls->Init(target, nullptr, copy.init.storage.get());
    copy.init.filled = false;
  }
  uint16_t status = 0;
  // Fetched before filled is cleared, since Get returns null afterwards.
  void* init = copy.init.Get();
  copy.init.filled = false;  // the engine owns what it holds now
  GObj* obj = CreateConstrainedObject(target, copy.basics, init, parents, params, labelArg, true,
                                      false, &status, mode != kToolModeBuild);
  // The blocks went to the engine with the call, whether or not an object came back, so freeBlocks
  // must not see these handles again.
  parents = 0;
  params = 0;
  if (obj == nullptr) return 100;
  // Creation may return an object that already existed. Such an object keeps its own look, label
  // and state: the changes below are made only to a fresh one.
  const bool fresh = (status & kCreateReused) == 0;

  // When a tool is applied, a label starting with "=" is a formula for the new label; a lone "="
  // stays as it is. The sign is dropped, references such as {1} are replaced by the labels of the
  // new givens, and a value object is then set to show its value only.
  if (fresh && labelArg != nullptr && mode == kToolModeApply && copy.labelText.size() >= 2 &&
      copy.labelText[0] == u'=') {
    std::u16string formula = copy.labelText.substr(1, kFormulaRoom);
    SetLabelByUser(&target, obj, ExpandGivenReferences(target, formula, *record), false);
    if (GenusIsA(obj->genus, Genus::Value) && IsValueObject(obj)) {
      ValueObject::SetDisplayMode(target, obj, kDisplayValueOnly);
    }
  }
  if (fresh) {
    obj->draggable = copy.draggable;
    if (mode == kToolModeCopy || mode == kToolModePaste) {
      obj->textStyle = copy.textStyle;
      std::memcpy(obj->textStyleExtra, copy.textStyleExtra, sizeof(obj->textStyleExtra));
      obj->defined = copy.defined;
      // Applied after the object exists, since the class writes the state into the object itself.
      if (copy.hasFreeState) {
        const Status s = ApplyFreeState(target, obj, &copy.freeState);
        if (IsFailure(s)) return s;
      }
      if (copy.hasValueTextStyle) {
        StepTextOf(target).WriteValueTextStyle(target, obj, copy.valueTextStyle);
      }
    }
    // A picture that owns its image shows the template's, one more
    // reference in the store; a cropped picture makes its own.
    if (IsPicture(obj) && IsPicture(t) && IsSourcePictureRow(RowOf(*obj))) {
      ShareImageOf(AsPicture(t), AsPicture(obj));
    }
    ShowNewLabels(target, obj, copy);
    // A copied label was measured for the template; its text is laid out
    // again for the new object (linked texts lay themselves out).
    const GObjClass* cls = GetClass(obj->classIndex);
    // Objects that are steps of a tool in the target have a givenIndex other than -1 and are
    // passed over.
    if (labelArg != nullptr && obj->givenIndex == -1 && cls != nullptr &&
        cls->textCategory < kFirstUnlaidTextCategory &&
        RowOf(*obj) != ConstraintRow::HyperlinkText && RowOf(*obj) != ConstraintRow::PeggedText) {
      StepTextOf(target).RelayoutText(target, obj);
    }
  }
  // A reused derivative isn't queued, as it was already in the sketch.
  if (fresh && row == ConstraintRow::Derivative && record->collectDerivatives) {
    record->pendingDerivatives.push_back(obj->self);
  }

  // Step flags are taken straight from the creation status, so these bits must have the same
  // values in both sets.
  uint16_t flags = status & (kStepReused | kStepReshown | kStepReversed);
  // An object that takes its direction from a parent is reversed when that parent is, so the mark
  // passes on to objects built on this one.
  if (copy.shapeParent != 0xFFFF && copy.shapeParent < copy.parentSteps.size()) {
    const StepMapping* shape = MappingAt(*record, copy.parentSteps[copy.shapeParent]);
    if (shape != nullptr && (shape->flags & kStepReversed) != 0) flags |= kStepReversed;
  }
  // Reused objects are recorded as well, because later steps need them as parents. A template with
  // no step index, or one past the mapping, leaves the mapping unchanged.
  if (copy.stepIndex >= 0 && copy.stepIndex < static_cast<int32_t>(record->mapping.size())) {
    StepMapping& m = record->mapping[static_cast<size_t>(copy.stepIndex)];
    m.object = obj->self;
    m.flags = flags;
  }

  // A new point on a path takes a random place on its new path.
  if (application && fresh && row == ConstraintRow::PointOnPath && !parentRefs.empty()) {
    GObj* pathObj = target.At(parentRefs[0]);
    const PathClass* path = pathObj != nullptr ? PathClassOf(pathObj) : nullptr;
    uint32_t count = 0;
    uint32_t* stored = target.heap.GetBlockData(obj->params, &count);
    // The stored block is handed over as the parameter buffer, so it must hold at least the words
    // this path class uses.
    if (path != nullptr && path->RandomPoints != nullptr && stored != nullptr &&
        count >= static_cast<uint32_t>(path->paramBlockWords)) {
      double parameter = 0;
      PointD point{};
      path->RandomPoints(target, pathObj, 1, &target.visibleRect, stored, &parameter, &point);
    }
  }
  *out = obj;
  return 0;
}

}  // namespace

// Resets the record even when it then fails. With extraSlots the mapping gets room behind the
// steps: 2 slots for each given of figure kind 0 to 3, and 3 for kind 4. With 10 steps and givens
// of kinds 1 and 4, mappingEnd is 10 + 2 + 3 = 15, and slots 10 to 14 are the extra ones.
bool ToolInstantiation::Init(ToolInstantiation* record, Sketch* source, bool extraSlots,
                             bool derivativeList) {
  *record = ToolInstantiation{};
  if (source == nullptr) return false;
  record->source = source;
  record->givenCount = source->tool.GivenCount();
  record->stepEnd = source->tool.StepCount();
  int32_t extra = 0;
  if (extraSlots) {
    for (const ToolGiven& given : source->tool.givens) {
      const GenusDesc* genus = GetGenus(given.genus);
      if (genus == nullptr) continue;
      if (genus->figureKind >= 0 && genus->figureKind <= 3) extra += 2;
      if (genus->figureKind == 4) extra += 3;
    }
  }
  record->mappingEnd = record->stepEnd + extra;
  try {
    record->mapping.assign(static_cast<size_t>(record->mappingEnd), StepMapping{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  record->collectDerivatives = derivativeList;
  return true;
}

// Makes a record without a source: one step and the slots behind it, so 3 slots give a mapping of
// 4. Template instantiation returns 100 for such a record, while GivenStepOf takes given numbers
// as step numbers.
void ToolInstantiation::InitSingle(ToolInstantiation* record, int32_t slots) {
  *record = ToolInstantiation{};
  record->givenCount = 1;
  record->stepEnd = 1;
  record->mappingEnd = slots + 1;
  record->mapping.assign(static_cast<size_t>(slots + 1), StepMapping{});
}

// templateStep is an object reference in the source sketch, unlike the step index
// CreateGivenObject takes.
int32_t InstantiateToolSteps(Sketch& target, ToolInstantiation* record, ObjRef templateStep,
                             GObj** out, bool application) {
  return InstantiateTemplate(target, record, templateStep, false, out, application);
}

int32_t CreateGivenObject(Sketch& target, ToolInstantiation* record, int32_t given, GObj** out,
                          bool freeCopy) {
  *out = nullptr;
  Sketch* source = record->source;
  // The number indexes the steps, so any step is accepted, not only the givens.
  if (source == nullptr || given < 0 || given >= source->tool.StepCount()) return 100;
  const ObjRef ref = source->tool.steps[static_cast<size_t>(given)];
  // A free copy keeps the template's class data and look but has no parents; the path below makes
  // a blank object instead.
  if (freeCopy) return InstantiateTemplate(target, record, ref, true, out, false);

  GObj* g = SourceObject(source, ref);
  if (g == nullptr) return 100;
  const ObjectClass objectClass = ClassOf(g);
  const int32_t genus = g->genus;
  int32_t valueKind = kExprCalculation;
  std::u16string labelText;
  // Labels below level 6 are not carried over, and the new object keeps whatever label creation
  // gives it.
  if (g->label.level >= kLabelNamedLevel) labelText = LabelTextOf(g).substr(0, 256);
  if (objectClass == ObjectClass::Calculation) valueKind = AsCalculation(g)->source.kind;
  const bool value =
      objectClass == ObjectClass::Measurement || objectClass == ObjectClass::Calculation;
  ObjectBasics basics = static_cast<const ObjectBasics&>(*g);
  SetRow(basics, ConstraintRow::Free);
  if (record->hiddenOverride >= 0) basics.hidden = record->hiddenOverride;
  GObj* obj = nullptr;
  if (value) {
    // A measurement also becomes a free calculation but keeps its genus. A calculation keeps its
    // expression kind as well, while a measurement gets kExprCalculation.
    SetClass(basics, ObjectClass::Calculation);
    basics.genus = genus;
    CalculationRequest calc;
    // Here 0 means failure, unlike the functions of this file that return 0 on success.
    if (CalculationRequest::InitEmptyExpression(&target,
                                                value && objectClass == ObjectClass::Calculation
                                                    ? valueKind
                                                    : static_cast<int32_t>(kExprCalculation),
                                                &calc) == 0) {
      return 100;
    }
    obj =
        CreateConstrainedObject(target, basics, &calc, 0, 0, nullptr, true, false, nullptr, false);
  } else {
    SetClass(basics, ObjectClass::Point);
    SetGenus(basics, Genus::Point);
    obj = CreateConstrainedObject(target, basics, nullptr, 0, 0, nullptr, true, false, nullptr,
                                  false);
  }
  if (obj == nullptr) return 100;
  // The object has no content of its own yet, so it starts undefined whatever the template was.
  obj->defined = 0;
  if (!labelText.empty()) SetLabelByUser(&target, obj, labelText, false);
  if (given < static_cast<int32_t>(record->mapping.size())) {
    // Overwrites the whole slot, so flags from an earlier use of this step are gone.
    record->mapping[static_cast<size_t>(given)] = StepMapping{obj->self, 0, 0};
  }
  *out = obj;
  return 0;
}

// Replaces {n} by the label of the object mapped to given n, counted from 1. If the label of given
// 1 reads AB, "{1}/2" becomes "AB/2". Inserted text isn't searched again, so braces inside a label
// stay as they are.
std::u16string ExpandGivenReferences(Sketch& target, const std::u16string& formula,
                                     const ToolInstantiation& record) {
  std::u16string result;
  size_t i = 0;
  while (i < formula.size()) {
    const char16_t c = formula[i];
    if (c == u'{') {
      const size_t close = formula.find(u'}', i + 1);
      // At most 9 digits, so the number fits 32 bits. Empty braces, other characters, 0 and
      // numbers above givenCount are no reference, and the brace is copied as plain text.
      if (close != std::u16string::npos && close > i + 1 && close - i - 1 <= 9) {
        int64_t n = 0;
        bool digits = true;
        for (size_t k = i + 1; k < close; ++k) {
          if (formula[k] < u'0' || formula[k] > u'9') {
            digits = false;
            break;
          }
          n = n * 10 + (formula[k] - u'0');
        }
        if (digits && n >= 1 && n <= record.givenCount) {
          const StepMapping* m =
              MappingAt(record, GivenStepOf(record, static_cast<int32_t>(n - 1)));
          GObj* obj = m != nullptr ? target.At(m->object) : nullptr;
          // A given without an object in the target shows as a question mark, and the rest of the
          // formula is kept.
          result += obj != nullptr ? GetLabelText(&target, obj, 3) : std::u16string(u"?");
          i = close + 1;
          if (result.size() >= kFormulaRoom) break;
          continue;
        }
      }
    }
    result.push_back(c);
    ++i;
    if (result.size() >= kFormulaRoom) break;
  }
  // A label is inserted whole, so the last one can pass the limit: 250 units plus a label of 10
  // are cut back to 255.
  if (result.size() > kFormulaRoom) result.resize(kFormulaRoom);
  return result;
}

// Call it once the steps are made. The list holds references, not pointers, so objects removed in
// the meantime are simply skipped, and it is emptied before regenerating so that a second call
// does nothing.
void RegeneratePendingDerivatives(Sketch& target, ToolInstantiation* record) {
  std::vector<GObj*> derivatives;
  for (ObjRef ref : record->pendingDerivatives) {
    if (GObj* obj = target.At(ref)) derivatives.push_back(obj);
  }
  record->pendingDerivatives.clear();
  if (!derivatives.empty()) RegenerateDerivatives(target, derivatives);
}

}  // namespace vel
