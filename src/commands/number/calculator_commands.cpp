/*
 * Runs the calculator for new and edited calculations and functions, makes new parameters, and
 * plots selected functions. RunCalculatorCommand collects the possible parents in a heap list,
 * lets the dialog extend that list through the callbacks here, parses the tokens against it, and
 * then records an edit or creates the objects in one batch. Tokens name parents by their index in
 * the list, so list and tokens must change together. Two object flags carry state between the
 * steps: one marks what may be picked, the other marks parameters made while the dialog was open.
 */
#include "commands/number/calculator_commands.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "commands/command_ports.h"
#include "commands/command_table.h"
#include "commands/construct/construct_commands.h"
#include "commands/string_lists.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "engine/base/string_list.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"
#include "values/calc_edit.h"
#include "values/calculation.h"
#include "values/derivative.h"
#include "values/expression_parser.h"
#include "values/measurement.h"

namespace vel {
namespace {

constexpr int32_t kFunctionLabelClass = 11;
constexpr int32_t kParameterLabelClass = 0;

constexpr int32_t kMessageDerivedFunction = 137;
constexpr int32_t kMessageDataFunction = 439;
constexpr int32_t kMessageTrigUnits = 142;

constexpr int32_t kParameterSourceRoom = 256;

constexpr int32_t kCandidateMark = 26;
constexpr int32_t kNameLabelLevel = 3;
constexpr int32_t kNameRoom = 80;

// Whether the user refused radians for a trigonometric function, which is
// asked once in a run of the program: kept by its workspace.
struct TrigUnitAnswer {
  bool refusedRadians = false;
};
bool& RefusedRadians() {
  return CurrentWorkspace().Part<TrigUnitAnswer>().refusedRadians;
}

// Functions made before their genus was set still read as functions.
bool IsFunctionGenus(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::Function) != 0 || IsFunctionObject(obj);
}

// Empty when no proposer is installed. A proposal can move the sketch's label counters, so callers
// take a SavedCounters first.
std::u16string Proposed(const Sketch& sketch, int32_t labelClass) {
  const LabelProposer propose = ProgramModules().Hooks<LabelProposerHook>().Get().propose;
  return propose != nullptr ? propose(sketch, labelClass) : std::u16string();
}

// The label counters are put back when the command does not create.
struct SavedCounters {
  // Copies the counters at construction and puts them back only when Restore is called; there is
  // no destructor to do it, so each path that gives up has to call it.
  explicit SavedCounters(Sketch& s) : sketch(s), counters(s.labelCounters) {}
  Sketch& sketch;
  std::array<LabelCounter, kLabelClassCount> counters;
  void Restore() const { sketch.labelCounters = counters; }
};

// The label text the calculator shows as the object's name.
std::u16string NameOf(Sketch& sketch, GObj* obj) {
  std::array<char16_t, kNameRoom + 1> text{};
  const int32_t n =
      TemplateFieldSvc().GetLabelText(&sketch, obj, kNameLabelLevel, text.data(), kNameRoom + 1);
  // The length is held to 0..80, so neither a negative nor an oversized result reads outside the
  // buffer of 81 units.
  return std::u16string(text.data(), static_cast<size_t>(std::clamp(n, 0, kNameRoom)));
}

// Gathers the pointers before the caller acts on them, so that a loop can destroy or relink the
// object at hand without losing its way through the list.
std::vector<GObj*> SketchObjects(const Sketch& sketch) {
  std::vector<GObj*> out;
  for (GObj* o = sketch.At(sketch.firstObject); o != nullptr; o = sketch.At(o->next)) {
    out.push_back(o);
  }
  return out;
}

// Keeps the order of the selection chain; the edit command takes the first entry as its object.
std::vector<GObj*> SelectedObjects(const Sketch& sketch) {
  std::vector<GObj*> out;
  for (GObj* o = sketch.At(sketch.selectionHead); o != nullptr; o = sketch.At(o->nextSelected)) {
    out.push_back(o);
  }
  return out;
}

void ClearCandidates(const Sketch& sketch) {
  for (GObj* o : SketchObjects(sketch)) o->objectFlags &= ~kCalcCandidateFlag;
}

// Parameters made from the values menu lose their mark; when the command
// did not complete they go again.
void FinishMadeObjects(Sketch& sketch, bool keep) {
  for (GObj* o : SketchObjects(sketch)) {
    if ((o->objectFlags & kCalcMadeFlag) == 0) continue;
    o->objectFlags &= ~kCalcMadeFlag;
    if (keep) continue;
    // Invalidated and deselected while the object still exists, so that its area is redrawn and
    // the selection chain does not keep a destroyed object.
    InvalidateObject(sketch, o);
    if (IsSelected(o)) DeselectObject(sketch, o);
    GObj::Destroy(sketch, o, true, true);
  }
}

int32_t CountMade(const Sketch& sketch) {
  int32_t n = 0;
  for (GObj* o : SketchObjects(sketch)) n += (o->objectFlags & kCalcMadeFlag) != 0 ? 1 : 0;
  return n;
}

// The tokens of the source with room to grow in the calculator.
bool CopyWithRoom(const ExpressionSource& from, ExpressionSource* to) {
  to->kind = from.kind;
  return SetExpressionSourceTokens(to, from.tokens, from.count);
}

int32_t CoordTypeForKind(int32_t kind) {
  // The two polar kinds give 0 and every other kind 1; a caller that needs trigonometric axes
  // raises the 1 to 2 itself.
  return kind == kExprROfTheta || kind == kExprThetaOfR ? 0 : 1;
}

// The record that CreateCalculatorObject gets through its void pointer on each call of a batch. It
// carries the new calculation from the call that creates it to the call that plots it.
struct Creation {
  Sketch* sketch = nullptr;
  int32_t made = 0;  // parameters made during the command
  int32_t kind = kExprCalculation;
  CalculationRequest* request = nullptr;
  // Owned by the record until the creation takes it and leaves 0 here, so the caller can free this
  // field afterwards in either case.
  HeapHandle parents = 0;
  // Null when no plot is wanted; the batch is then one object shorter.
  GObj* system = nullptr;
  GObj* object = nullptr;
  std::u16string name;  // a new function's, as the calculator showed it
};

// The index decides what the call delivers. With made = 2, calls 0 and 1 hand back the parameters
// made during the dialog, call 2 creates the calculation or function, and call 3 its plot. The
// order matters because the calculation may refer to those parameters and the plot needs the
// finished function as a parent.
GObj* CreateCalculatorObject(int32_t i, void* data, uint32_t* flags) {
  auto* c = static_cast<Creation*>(data);
  Sketch& sketch = *c->sketch;
  *flags = kCreatedForList;
  if (i < c->made) {
    for (GObj* o : SketchObjects(sketch)) {
      if ((o->objectFlags & kCalcMadeFlag) == 0) continue;
      // Clearing the mark is what moves the search on: the next call finds the next marked
      // parameter instead of this one.
      o->objectFlags &= ~kCalcMadeFlag;
      return o;
    }
    return nullptr;
  }
  if (i == c->made) {
    const int32_t row = c->kind == kExprCalculation ? ToIndex(ConstraintRow::Calculation)
                                                    : ToIndex(ConstraintRow::Function);
    const ConstraintDesc* desc = GetConstraint(row);
    ObjectBasics basics;
    // An expression that refers to no object, such as 2 + 3, has no parent list and becomes a free
    // object, though its genus still comes from the calculation or function row.
    basics.row = c->parents == 0 ? ToIndex(ConstraintRow::Free) : row;
    SetClass(basics, ObjectClass::Calculation);
    basics.genus = desc != nullptr ? desc->genus : ToIndex(Genus::ScalarValue);
    const HeapHandle parents = c->parents;
    // Cleared before the creation, which takes the handle over, so that the caller's later Free
    // does not release the object's own parent list.
    c->parents = 0;
    uint16_t status = 0;
    // The creation record's tokens pass to the object, or are freed with it.
    c->object = CreateConstrainedObject(sketch, basics, c->request, parents, 0, nullptr, true,
                                        false, &status, false);
    // Cleared whether or not an object came back, because the tokens have passed on in both cases
    // and the caller still releases the request.
    c->request->tokens = nullptr;
    c->request->count = 0;
    if (c->object == nullptr) return nullptr;
    // The function is called as the calculator named it, should its
    // automatic label have moved on meanwhile.
    if (c->kind != kExprCalculation && !c->name.empty() && NameOf(sketch, c->object) != c->name) {
      LabelSvc().SetLabelByUser(&sketch, c->object, c->name.c_str(),
                                static_cast<int32_t>(c->name.size()));
    }
    GObj::Recompute(sketch, c->object, nullptr, false);
    return c->object;
  }
  if (c->object == nullptr || c->system == nullptr) return nullptr;
  HeapHandle parents = 0;
  // The function comes first and the coordinate system second. Until the list is handed to the
  // creation it belongs to this function, so a failed append frees it here.
  if (sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(c->object->self)) == 0 ||
      sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(c->system->self)) == 0) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  uint16_t status = 0;
  GObj* plot = CreateObjectWithDefaults(sketch, ConstraintRow::FunctionPlot, parents, kShown,
                                        nullptr, 0, true, false, &status);
  // A plot that existed before is reported as such, so that the batch does not count it as newly
  // created.
  if (plot != nullptr && (status & kCreateReused) != 0) *flags = kExistingObject;
  return plot;
}

void CaptionAndHelp(int32_t flags, int32_t genus, CalculatorRequest* request) {
  // The plot flag is masked out and does not change the caption. From RunCalculatorCommand the
  // default case is reached only with all three flags set, since a parameter flag without the edit
  // flag returns earlier; the help topic is then the edited object's genus.
  switch (flags & (kCalcFunction | kCalcEdit | kCalcParameter)) {
    case 0:
      request->caption = 40;
      request->helpTopic = 39;
      break;
    case kCalcFunction:
      request->caption = 41;
      request->helpTopic = 41;
      break;
    case kCalcEdit:
      request->caption = 42;
      request->helpTopic = 40;
      break;
    case kCalcFunction | kCalcEdit:
      request->caption = 43;
      request->helpTopic = 42;
      break;
    case kCalcEdit | kCalcParameter:
      request->caption = 44;
      request->helpTopic = 43;
      break;
    default:
      request->caption = 40;
      request->helpTopic = genus;
      break;
  }
}

void RunTimersWhileTracking(Sketch& sketch) {
  // Asks for a view update only when the timers report true. The calculator gets this function as
  // its tracking hook.
  if (RunTimersAdaptive()) ViewSvc().RequestViewUpdate(&sketch, 0);
}

// The parameter dialog of a new parameter with the automatic label
// proposed (the counters put back, for the creation takes the label again),
// and the creation record of its answer, which then owns the value's
// tokens. False when cancelled or failed.
bool AskNewParameter(Sketch& sketch, const SavedCounters& saved, std::u16string* proposed,
                     std::u16string* name, CalculationRequest* request) {
  *proposed = Proposed(sketch, kParameterLabelClass);
  saved.Restore();
  ParameterDialogResult result;
  // The dialog runs first and the record is set up only after a 1, so a cancelled dialog skips
  // Init. On either failure the tokens still belong to the dialog's result and are freed here.
  if (EditParameterDialog(sketch, &result, nullptr, ToIndex(Genus::Parameter), proposed->c_str(),
                          kParameterSourceRoom) != 1 ||
      !ValueDisplaySettings::Init(&sketch, kMeasureCalculation, request)) {
    FreeExpressionSource(&result.source);
    return false;
  }
  request->kind = kExprCalculation;
  request->count = result.source.count;
  request->tokens = result.source.tokens;
  request->precision = result.precision;
  if (sketch.defaults.newParametersShowEditBox != 0) {
    request->flags |= kCalcEditableInPlace;
  }
  *name = std::move(result.name);
  return true;
}

// A typed name other than the proposal becomes the new parameter's label.
void FinishNewParameter(Sketch& sketch, GObj* obj, const std::u16string& name,
                        const std::u16string& proposed) {
  // An unchanged proposal is not set as a user's label, so the object keeps its automatic one.
  if (!name.empty() && name != proposed) {
    LabelSvc().SetLabelByUser(&sketch, obj, name.c_str(), static_cast<int32_t>(name.size()));
  }
  if (Calculation::IsParameter(obj)) {
    Parameter::UpdateGenusAndDisplay(sketch, obj, -1, true, false);
  }
}

// The new parameter of flag 8: its dialog, then a one-object batch.
int32_t NewParameterCommand(Sketch& sketch, const SavedCounters& saved) {
  std::u16string proposed;
  std::u16string name;
  CalculationRequest calcRequest;
  if (!AskNewParameter(sketch, saved, &proposed, &name, &calcRequest)) return 0;
  Creation creation;
  creation.sketch = &sketch;
  creation.request = &calcRequest;
  // One object with creation.made at 0: the single call has index 0, equal to made, and goes
  // straight to the creating branch with no parents.
  GObj* obj = CreateObjectBatch(sketch, true, false, 1, &CreateCalculatorObject, &CreationRollback,
                                &creation, UndoTextCode(Genus::Parameter, false));
  // Needed on success as well as on failure. If the creation ran, the tokens have already been
  // taken out of the request; if it did not, they are released here.
  CalculationRequest::Release(&calcRequest);
  if (obj == nullptr) {
    saved.Restore();
    return 0;
  }
  FinishNewParameter(sketch, obj, name, proposed);
  return 1;
}

}  // namespace

// Turns the objects linked by nextInChain, from head on, into a counted heap list of at most 65535
// entries. Returns 0 when the heap fails, after freeing a partly filled list; otherwise the caller
// owns the list.
HeapHandle ChainToHeapList(Sketch& sketch, ObjRef head) {
  std::vector<uint32_t> items;
  for (GObj* o = sketch.At(head); o != nullptr && items.size() < 0xFFFF;
       o = sketch.At(o->nextInChain)) {
    items.push_back(static_cast<uint32_t>(o->self));
  }
  HeapHandle out = 0;
  if (sketch.heap.AllocCounted(static_cast<uint32_t>(items.size()), &out, 0) == 0) return 0;
  for (uint32_t item : items) {
    if (sketch.heap.AppendPointer(&out, item) == 0) {
      sketch.heap.Free(&out);
      return 0;
    }
  }
  return out;
}

// Marks every value or function that the expression may refer to, builds the starting parent list
// from the edited object's old parents and the selected candidates, and renumbers the source's
// tokens to match it. The caller owns the list and has to clear the marks; 0 means failure, with
// the marks still set.
HeapHandle BuildCalculatorParents(Sketch& sketch, ExpressionSource* source, GObj* edited,
                                  bool* visible) {
  if (visible != nullptr) *visible = false;
  // A fresh stamp spares a pass that clears old generations: in this walk an object carrying it is
  // the edited one or depends on it.
  const uint32_t stamp = ++sketch.passCounter;
  if (edited != nullptr) edited->generation = stamp;
  for (GObj* o : SketchObjects(sketch)) {
    // A value of its own for "not chained", because the last object of the chain ends in kNoObject
    // and would otherwise look unchained.
    o->nextInChain = kUnlinked;
    if (o == edited) continue;
    bool dependent = false;
    uint32_t n = 0;
    const uint32_t* parents = sketch.heap.GetBlockData(o->parents, &n);
    for (uint32_t i = 0; i < n && parents != nullptr && edited != nullptr; ++i) {
      const GObj* p = sketch.At(static_cast<ObjRef>(parents[i]));
      // A parent with the stamp makes this object a dependent too, which keeps an expression from
      // referring to itself. Editing a, with b = a + 1 and c = 2b, b is stamped through a and c
      // through b, provided each parent stands before its child in the object list.
      if (p != nullptr && p->generation == stamp) dependent = true;
    }
    if (dependent) {
      o->generation = stamp;
      continue;
    }
    if (GenusIsA(o->genus, Genus::Value) != 0 || GenusIsA(o->genus, Genus::Function) != 0) {
      SetMark(sketch, kCandidateMark, o, nullptr, false);
      o->objectFlags |= kCalcCandidateFlag;
      // Hidden candidates are marked as well, but only a shown one sets *visible.
      if (o->hidden == kShown && visible != nullptr) *visible = true;
    }
  }
  if (edited != nullptr) edited->nextInChain = kUnlinked;
  // Each newly chained object goes in front of those chained before.
  ObjRef head = kNoObject;
  auto chain = [&head](GObj* o) {
    // An object that is already chained is passed over, so one that is both an old parent and
    // selected gets a single entry.
    if (o == nullptr || o->nextInChain != kUnlinked) return;
    o->nextInChain = head;
    head = o->self;
  };
  // Keeps the old order, which the tokens still use when they are renumbered below.
  std::vector<ObjRef> oldParents;
  if (edited != nullptr) {
    uint32_t n = 0;
    const uint32_t* parents = sketch.heap.GetBlockData(edited->parents, &n);
    for (uint32_t i = 0; i < n && parents != nullptr; ++i) {
      oldParents.push_back(static_cast<ObjRef>(parents[i]));
    }
    for (ObjRef r : oldParents) chain(sketch.At(r));
  }
  for (GObj* o : SelectedObjects(sketch)) {
    // The flag shuts out selected objects that are neither values nor functions, as well as those
    // that depend on the edited object.
    if ((o->objectFlags & kCalcCandidateFlag) != 0) chain(o);
  }
  const HeapHandle list = ChainToHeapList(sketch, head);
  // Done before the check for failure, so that no object keeps a chain link after this call.
  for (GObj* o : SketchObjects(sketch)) o->nextInChain = kNoObject;
  if (list == 0) return 0;
  if (edited != nullptr && source != nullptr && source->tokens != nullptr) {
    uint32_t n = 0;
    const uint32_t* items = sketch.heap.GetBlockData(list, &n);
    // Moves each reference from its old index to its new one. Old parents A, B and a selected C
    // are chained in that order, each in front of the last, so the list reads C, B, A: a token for
    // A goes from index 0 to 2, and B stays at 1. The token class is kept.
    for (int32_t t = 0; t < source->count; ++t) {
      const uint16_t token = source->tokens[t];
      const uint16_t cls = TokenClass(token);
      if (cls != kTokenValueRef && cls != kTokenFunctionCall) continue;
      const size_t old = TokenIndex(token);
      if (old >= oldParents.size()) continue;
      for (uint32_t i = 0; i < n; ++i) {
        if (items[i] == static_cast<uint32_t>(oldParents[old])) {
          source->tokens[t] = static_cast<uint16_t>(cls | i);
          break;
        }
      }
    }
  }
  return list;
}

// Accepts what BuildCalculatorParents marked and the parameters made from within the calculator.
// After ClearCandidates nothing passes any more.
bool CalcPickTest(const GObj* obj) {
  return obj != nullptr && (obj->objectFlags & kCalcCandidateFlag) != 0;
}

bool CalcPickAccept(Sketch& sketch, GObj* obj, CalcPickRecord* record) {
  if (obj == nullptr || record == nullptr || record->parents == nullptr) return false;
  uint32_t n = 0;
  const uint32_t* items = sketch.heap.GetBlockData(*record->parents, &n);
  // Starting at n means "not in the list yet" and is also the index the object will have once
  // appended. Picking a listed object again reuses its index and adds nothing.
  uint32_t index = n;
  for (uint32_t i = 0; i < n && items != nullptr; ++i) {
    if (items[i] == static_cast<uint32_t>(obj->self)) index = i;
  }
  if (index == n) {
    // The index has to fit the index bits of a token, or it would spill into the token class.
    if (index > kTokenIndexMask) return false;
    if (sketch.heap.AppendPointer(record->parents, static_cast<uint32_t>(obj->self)) == 0) {
      return false;
    }
    // Selects the newly listed object only if it is shown and defined. An object found in the list
    // keeps its selection state.
    if (obj->hidden == kShown && obj->defined != 0 && !IsSelected(obj)) SelectObject(sketch, obj);
  }
  record->token =
      static_cast<uint16_t>((IsFunctionGenus(obj) ? kTokenFunctionCall : kTokenValueRef) | index);
  return true;
}

int32_t CalcPickFeedback(const GObj* candidate, bool pending) {
  if (candidate != nullptr) {
    return IsFunctionGenus(candidate) ? kCalcCursorFunction : kCalcCursorValue;
  }
  return pending ? kCalcCursorPending : 0;
}

uint16_t NewParameterFromCalculator(Sketch& sketch, HeapHandle* parents) {
  if (parents == nullptr) return 0;
  const SavedCounters saved(sketch);
  std::u16string proposed;
  std::u16string name;
  CalculationRequest calcRequest;
  if (!AskNewParameter(sketch, saved, &proposed, &name, &calcRequest)) return 0;
  // Made outside a batch: it becomes part of the command's own step.
  Creation creation;
  creation.sketch = &sketch;
  creation.request = &calcRequest;
  uint32_t flags = 0;
  // Called directly with index 0 and made at 0, which leads to the creating branch; the parent
  // list is 0, so the parameter is a free object.
  GObj* obj = CreateCalculatorObject(0, &creation, &flags);
  CalculationRequest::Release(&calcRequest);
  if (obj == nullptr) return 0;
  FinishNewParameter(sketch, obj, name, proposed);
  SelectObject(sketch, obj);
  // The made mark lets the command put the parameter into its own step, or destroy it when the
  // calculator is cancelled. The candidate mark lets it be picked like the others while the dialog
  // stays open.
  obj->objectFlags |= kCalcMadeFlag | kCalcCandidateFlag;
  uint32_t n = 0;
  // Counted before the append, so n is the index of the new entry. With two entries in the list n
  // is 2 and the token becomes 0x6002; a return of 0 means no token.
  sketch.heap.GetBlockData(*parents, &n);
  if (n > kTokenIndexMask ||
      sketch.heap.AppendPointer(parents, static_cast<uint32_t>(obj->self)) == 0) {
    return 0;
  }
  return static_cast<uint16_t>(0x5FFF + n + 1);
}

// Reports for each axis whether the expression treats it as an angle in radians, and asks about
// changing the sketch's unit when that is needed. Either result pointer may be null.
void TrigUnitCheck(Sketch& sketch, const ExpressionSource& source, bool* horizontal, bool* vertical,
                   int32_t message) {
  bool variableAngle = false;
  bool valueAngle = false;
  for (int32_t i = 0; i < source.count && source.tokens != nullptr; ++i) {
    const uint16_t t = source.tokens[i];
    if (TokenClass(t) != kTokenFunction) continue;
    const uint16_t fn = TokenIndex(t);
    // For sin, cos and tan the variable is the angle; for their inverses the function's value is.
    // An expression can set both.
    if (fn == kFnSin || fn == kFnCos || fn == kFnTan) variableAngle = true;
    if (fn == kFnArcsin || fn == kFnArccos || fn == kFnArctan) valueAngle = true;
  }
  // A unit of 0 needs no question, and the two findings stand as they are.
  if ((variableAngle || valueAngle) && sketch.defaults.angleUnit != 0) {
    bool yes = false;
    if (!RefusedRadians()) {
      ViewSvc().RequestViewUpdate(&sketch, 0);
      yes = EngineMessageBox(false, message, 0);
    }
    if (yes) {
      sketch.defaults.angleUnit = 0;
      // Existing values have to follow the changed angle unit.
      RecomputeAll(sketch);
    } else {
      // Remembered for later calls, which then skip the question. The findings are dropped because
      // without radians the axes get no trigonometric treatment.
      RefusedRadians() = true;
      variableAngle = false;
      valueAngle = false;
    }
  }
  bool h = false;
  bool v = false;
  // Maps the findings to axes: for y = sin(x) the horizontal axis is the angle, for y = arcsin(x)
  // the vertical one, and for x = sin(y) the vertical one again. The polar kinds set both axes
  // alike.
  switch (source.kind) {
    case kExprYOfX:
      h = variableAngle;
      v = valueAngle;
      break;
    case kExprXOfY:
      h = valueAngle;
      v = variableAngle;
      break;
    case kExprROfTheta:
      h = v = valueAngle;
      break;
    case kExprThetaOfR:
      h = v = variableAngle;
      break;
    default:
      break;
  }
  if (horizontal != nullptr) *horizontal = h;
  if (vertical != nullptr) *vertical = v;
}

void PlotSelectedFunctions(Sketch& sketch) {
  // Collects one request for all selected functions. The form starts at its lowest and grows by
  // max; the axis flags start at 1 and are cleared by the first function that does not want them,
  // so sin(x) together with x + 1 ends with trigX at 0.
  CoordSystemRequest request;
  request.form = 0;
  request.trigX = 1;
  request.trigY = 1;
  bool any = false;
  for (GObj* o : SelectedObjects(sketch)) {
    if (!IsFunctionGenus(o) || ClassOf(o) != ObjectClass::Calculation) continue;
    any = true;
    const Calculation* c = AsCalculation(o);
    int32_t type = 1;
    bool h = false;
    bool v = false;
    // An expression without tokens cannot be examined; it counts as type 1 and clears both axis
    // flags.
    if (c->expression.tokens != nullptr) {
      TrigUnitCheck(sketch, c->source, &h, &v, kMessageTrigUnits);
      type = c->source.kind == kExprCalculation ? 1 : CoordTypeForKind(c->source.kind);
    }
    request.form = std::max(request.form, type);
    request.trigX &= h ? 1 : 0;
    request.trigY &= v ? 1 : 0;
  }
  // Without a function the flags would still be at their starting 1, so nothing is plotted.
  if (!any) return;
  RunConstructionRecipe(sketch, kRecipeFunctionPlot, &request);
}

int32_t RunCalculatorCommand(Sketch& sketch, int32_t flags) {
  // Taken before any name is proposed, so that a cancelled command leaves the label numbering as
  // it found it.
  const SavedCounters saved(sketch);
  GObj* edited = nullptr;
  ExpressionSource source;
  std::u16string name;
  int32_t notation = 1;
  CalculationRequest calcRequest;
  bool creationRecord = false;
  int32_t kind = kExprCalculation;

  // The edit flag is tested first, so edit and parameter together open an existing parameter in
  // the calculator, while the parameter flag without edit makes a new one.
  if ((flags & kCalcEdit) != 0) {
    const std::vector<GObj*> selected = SelectedObjects(sketch);
    // Only the first selected object is edited, and it has to be of the Calculation class for
    // AsCalculation below.
    edited = selected.empty() ? nullptr : selected.front();
    if (edited == nullptr || ClassOf(edited) != ObjectClass::Calculation) return 0;
    if (GenusIsA(edited->genus, Genus::DerivedFunction) != 0) {
      ShowEngineMessage(kMessageDerivedFunction, 0);
      return 0;
    }
    if (GenusIsA(edited->genus, Genus::DataFunction) != 0) {
      ShowEngineMessage(kMessageDataFunction, 0);
      return 0;
    }
    const Calculation* c = AsCalculation(edited);
    // Works on a copy, so that cancelling the dialog leaves the object's own expression alone.
    if (!CopyWithRoom(c->source, &source)) return 0;
    kind = c->source.kind;
    if (IsFunctionObject(edited)) notation = c->notationFlag;
    if (IsFunctionObject(edited) || c->displayMode == kDisplayLabel) name = NameOf(sketch, edited);
  } else if ((flags & kCalcParameter) != 0) {
    return NewParameterCommand(sketch, saved);
  } else {
    if ((flags & kCalcFunction) != 0) {
      name = Proposed(sketch, kFunctionLabelClass);
      GObj* system = FindDefaultCoordSystem(sketch, kGridSquare, 0, 0, false, nullptr, false,
                                            nullptr, nullptr);
      // A polar default grid makes the new function r of theta; any other gives y of x.
      kind = IsCoordSystem(system) && AsCoordSystem(system)->gridForm == kGridPolar ? kExprROfTheta
                                                                                    : kExprYOfX;
      // 0 selects the equation form here and later sets the flag kCalcNoNotation on a new object.
      notation = sketch.defaults.newFunctionsUseEquationForm != 0 ? 0 : 1;
    } else {
      kind = kExprCalculation;
    }
    source.kind = kind;
  }

  // The calculator.
  bool visible = false;
  HeapHandle parents = BuildCalculatorParents(sketch, &source, edited, &visible);
  if (parents == 0) {
    ClearCandidates(sketch);
    FreeExpressionSource(&source);
    return 0;
  }
  CalculatorRequest request;
  request.sketch = &sketch;
  request.flags = flags;
  CaptionAndHelp(flags, edited != nullptr ? edited->genus : 0, &request);
  if (const char16_t* text = ListStringText(StringList::DialogText, request.caption))
    request.captionText = text;
  request.source = &source;
  request.functionName = name;
  // Passed by address because the pick and new-parameter callbacks append to this list while the
  // dialog is open.
  request.parents = &parents;
  request.notationStyle = notation;
  request.pickTest = &CalcPickTest;
  request.pickAccept = &CalcPickAccept;
  request.pickFeedback = &CalcPickFeedback;
  request.newParameter = &NewParameterFromCalculator;
  request.track = &RunTimersWhileTracking;
  const bool accepted = CommandPorts(sketch.modules).Dialogs().Calculator(&request) == 1;
  notation = request.notationStyle;
  // Marks and candidate flags go before the answer is looked at, so that cancelling clears them
  // too. The made flags stay, since the steps below still need them.
  ClearMark(sketch, kCandidateMark);
  ClearCandidates(sketch);

  // The way out for every failure after the dialog. It frees whatever the locals still hold, so a
  // handle that has been passed on must be set to 0 first. The parsed expression is not covered
  // and has to be freed before the call.
  auto fail = [&]() {
    sketch.heap.Free(&parents);
    FreeExpressionSource(&source);
    // Only after Init has succeeded is there a record to release.
    if (creationRecord) CalculationRequest::Release(&calcRequest);
    FinishMadeObjects(sketch, false);
    saved.Restore();
    return 0;
  };
  if (!accepted) return fail();

  // Parse against the calculator's list.
  if (!InsertImplicitMultiplication(&source)) return fail();
  source.kind = kind;
  HeapHandle newParents = 0;
  Expression parsed;
  if (ParseExpression(&sketch, nullptr, &newParents, &source, parents, &parsed, nullptr) !=
      kParseOk) {
    return fail();
  }
  // The parse has made a new list for its result, so the calculator's list is dropped and the new
  // one takes its place.
  sketch.heap.Free(&parents);
  parents = newParents;

  GObj* system = nullptr;
  int32_t trigX = 0;
  int32_t trigY = 0;
  if ((flags & kCalcPlot) != 0) {
    // TrigUnitCheck may switch the sketch to radians. If no coordinate system is found, the unit
    // is put back and everything is recomputed.
    const int32_t unitBefore = sketch.defaults.angleUnit;
    bool h = false;
    bool v = false;
    TrigUnitCheck(sketch, source, &h, &v, kMessageTrigUnits);
    int32_t type = CoordTypeForKind(kind);
    // Rectangular type 1 becomes 2 as soon as either axis is an angle, as for y = sin(x); the
    // polar type 0 stays.
    if (type == 1 && (h || v)) type = 2;
    trigX = h ? 1 : 0;
    trigY = v ? 1 : 0;
    system =
        FindDefaultCoordSystem(sketch, type, trigX, trigY, true, nullptr, false, nullptr, nullptr);
    if (system == nullptr) {
      FreeExpression(&parsed);
      if (sketch.defaults.angleUnit != unitBefore) {
        sketch.defaults.angleUnit = unitBefore;
        RecomputeAll(sketch);
      }
      return fail();
    }
  }

  if (edited != nullptr) {
    // Parameters made from the values menu become their own undo step
    // before the edit.
    for (GObj* o : SketchObjects(sketch)) {
      if ((o->objectFlags & kCalcMadeFlag) == 0) continue;
      o->objectFlags &= ~kCalcMadeFlag;
      RecordCreateUndo(sketch, 0, o, true);
    }
    CalcEditRecord definition;
    definition.parents = parents;
    definition.source = source;
    definition.expression = parsed;
    definition.notationFlag = notation;
    // The definition now holds the list and the tokens, so the locals are emptied and nothing here
    // frees them again.
    parents = 0;
    source = ExpressionSource{};
    const int32_t status = RecordCalcEditUndo(sketch, edited, &definition);
    if (Calculation::IsParameter(edited)) {
      Parameter::UpdateGenusAndDisplay(sketch, edited, -1, false, true);
    }
    FinishMadeObjects(sketch, true);
    // A status of 0 from the recording means success, which the command reports as 1.
    return status == 0 ? 1 : 0;
  }

  // A new calculation or function, with its plot, in one step.
  if (!ValueDisplaySettings::Init(
          &sketch, kind == kExprCalculation ? kMeasureCalculation : kMeasureParameter,
          &calcRequest)) {
    FreeExpression(&parsed);
    return fail();
  }
  // Set only now, because from here on the failure path has a record to release.
  creationRecord = true;
  // Mixed units take the third default precision; otherwise the powers of length and angle choose
  // it. The parsed form is needed for nothing else here and is freed right after.
  calcRequest.precision = parsed.mixed != 0
                              ? sketch.defaults.precisions[2]
                              : PrecisionForUnits(sketch, parsed.lengthPower, parsed.anglePower);
  FreeExpression(&parsed);
  calcRequest.kind = kind;
  if (notation == 0) calcRequest.flags |= kCalcNoNotation;
  if (kind == kExprCalculation && sketch.defaults.newParametersShowEditBox != 0 && parents == 0) {
    calcRequest.flags |= kCalcEditableInPlace;
  }
  if (!calcRequest.SetTokens(source.tokens, source.count)) return fail();
  Creation creation;
  creation.sketch = &sketch;
  // Counted before the batch, because CreateCalculatorObject clears the marks as it goes.
  creation.made = CountMade(sketch);
  creation.kind = kind;
  creation.request = &calcRequest;
  creation.parents = parents;
  creation.system = system;
  if (kind != kExprCalculation) creation.name = name;
  // The record owns the list now; with 0 here the failure path does not free it a second time.
  parents = 0;
  // Two parameters made in the dialog and a plotted function give 2 + 1 + 1 = 4 objects.
  const int32_t count = creation.made + 1 + (system != nullptr ? 1 : 0);
  const int32_t genus =
      kind == kExprCalculation ? ToIndex(Genus::ScalarValue) : ToIndex(Genus::Function);
  GObj* last = CreateObjectBatch(sketch, true, false, count, &CreateCalculatorObject,
                                 &CreationRollback, &creation, UndoTextCode(genus, false));
  // Frees the list only if the batch ended before the calculation took it; otherwise the field is
  // already 0.
  sketch.heap.Free(&creation.parents);
  if (last == nullptr || creation.object == nullptr) return fail();
  if (Calculation::IsParameter(creation.object)) {
    Parameter::UpdateGenusAndDisplay(sketch, creation.object, -1, true, false);
  }
  FreeExpressionSource(&source);
  CalculationRequest::Release(&calcRequest);
  // Clears any made marks that are left without destroying their objects.
  FinishMadeObjects(sketch, true);
  return 1;
}

void InstallCalculatorCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::Calculate, [](Sketch* sketch, int32_t argument) {
    // Passes on the low four bits of the argument as the calculator flags.
    if (sketch != nullptr) RunCalculatorCommand(*sketch, argument & 0xF);
  });
  InstallCommandAction(modules, CommandAction::PlotFunction, [](Sketch* sketch, int32_t) {
    if (sketch != nullptr) PlotSelectedFunctions(*sketch);
  });
  InstallCommandAction(modules, CommandAction::NewParameter, [](Sketch* sketch, int32_t) {
    if (sketch != nullptr) RunCalculatorCommand(*sketch, kCalcParameter);
  });
}

}  // namespace vel
