// Parameters: the value written back as number tokens, motion settings,
// stepping, creation, the parameter dialog flow and in-place editing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/constants.h"
#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/object_search.h"
#include "engine/runtime/clock.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/motion_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "values/calculation.h"
#include "values/expression_eval.h"
#include "values/measurement.h"
#include "values/number_format.h"

namespace vel {
namespace {

// ValueToSource needs the text length plus 5. A 16-digit value with sign, point and a three-digit
// negative exponent comes to 23, so 28 of the 39 places is the longest case.
constexpr int32_t kSourceRoom = 39;
// Counted in display units: SetMotionSettings clamps before it applies the unit factor.
constexpr double kRangeLimit = 1000000.0;
constexpr double kStepLimit = 500000.0;
constexpr int32_t kParameterMotionType = 5;
constexpr int32_t kStepMergeMilliseconds = 750;
// A passing mark in traceState, set and taken back within one call of StepSelectedParameters.
constexpr int32_t kTraceUpdating = 9;

// The sketch's units; the application's without a sketch.
const SketchDefaults& DefaultsOf(const Sketch* sketch) {
  return sketch != nullptr ? sketch->defaults : DocumentSvc().CurrentSketchDefaults();
}

// The result is positive and finite, because Parameter::Step divides by it. Unit 0, a unit outside
// the preference table and an unusable factor all give 1.0.
double LengthFactor(const SketchDefaults& defaults) {
  const int32_t unit = defaults.lengthUnit;
  const auto& factors = DocumentSvc().Preferences().unitFactors;
  if (unit <= 0 || unit >= static_cast<int32_t>(factors.size())) return 1.0;
  const double f = factors[static_cast<size_t>(unit)];
  return f > 0.0 && std::isfinite(f) ? f : 1.0;
}

bool IsAngleParameter(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::AngleParameter) != 0;
}
bool IsDistanceParameter(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::DistanceParameter) != 0;
}

// Display units to internal units for the parameter's kind.
double InternalFactor(const SketchDefaults& defaults, const GObj* obj) {
  // Angle unit 0 needs no conversion and units 1 and 2 share the degree factor, so 180 becomes pi.
  // The 0.0 for another unit is no usable divisor; GetMotionSettings replaces it by 1.
  if (IsAngleParameter(obj)) {
    switch (defaults.angleUnit) {
      case 0:
        return 1.0;
      case 1:
      case 2:
        return kRadiansPerDegree;
      default:
        return 0.0;
    }
  }
  if (IsDistanceParameter(obj)) return LengthFactor(defaults);
  return 1.0;
}

double Finite(double x) {
  return std::isfinite(x) ? x : 0.0;
}

// The box a parameter's value is typed into.
ShortRect ValueBox(const Sketch& sketch, const GObj* obj) {
  // The hook's box wins when it supplies one; otherwise the object's whole screen rectangle stands
  // in, so callers get a box in either case.
  ShortRect box;
  const ValueBoxFn source = sketch.modules.Hooks<ValueBoxSourceHook>().Get().box;
  if (source != nullptr && source(obj, &box)) return box;
  return obj->screenRect;
}

// What the last keyboard step looked like. StepSelectedParameters compares the next one with it to
// decide whether both belong to one undo step.
struct SteppingState {
  Sketch* sketch = nullptr;
  // The sketch's counter as it stood after the last step; a different value means something else
  // changed the sketch in between.
  uint32_t changeCounter = 0;
  int32_t direction = 0;
  TimeValue due = 0;
};
// The keyboard stepping of the program under way: kept by its workspace.
SteppingState& Stepping() {
  return CurrentWorkspace().Part<SteppingState>();
}

}  // namespace

ShortRect ParameterValueBox(const Sketch& sketch, const GObj* obj) {
  return obj != nullptr ? ValueBox(sketch, obj) : ShortRect{};
}

// --- motion settings ----------------------------------------------------------

void Parameter::SetMotionSettings(const Sketch* sketch, GObj* obj, int32_t mode, double a, double b,
                                  double step, double duration, double keyIncrement, int32_t once) {
  // Arguments come in display units and are stored in internal ones. Bad input is repaired instead
  // of refused, and non-finite numbers count as 0 except for the duration, which has its own rule
  // below.
  Calculation* c = AsCalculation(obj);
  a = Finite(a);
  b = Finite(b);
  double max = std::max(a, b);
  double min = std::min(a, b);
  // Equal ends would leave an empty range, so 5 and 5 become 4 to 5.
  if (min == max) min = max - 1.0;
  min = std::max(min, -kRangeLimit);
  max = std::min(max, kRangeLimit);
  step = Finite(step);
  mode &= 3;
  // The stored step is positive, and its direction lives in the mode: a step of -2 in mode 0
  // becomes 2 in mode 1, and the reverse. Modes 2 and 3 just lose the sign.
  if (step < 0) {
    step = -step;
    if (mode == 0 || mode == 1) mode ^= 1;
  }
  if (step > kStepLimit) step = kStepLimit;
  if (step == 0) step = 1.0;
  // The negated comparisons are there for NaN, which fails every ordering test: it ends at 0.001,
  // while a too large or infinite duration ends at 3600.
  if (!(duration <= 3600.0)) duration = std::isnan(duration) ? 0.001 : 3600.0;
  if (!(duration >= 0.001)) duration = 0.001;
  keyIncrement = Finite(keyIncrement);
  if (keyIncrement == 0) keyIncrement = 1.0;
  // Converted last, since the limits and the fallback values of 1 above are meant in display
  // units.
  const double f = InternalFactor(DefaultsOf(sketch), obj);
  c->motion.rangeMin = min * f;
  c->motion.rangeMax = max * f;
  c->motion.step = step * f;
  c->motion.duration = duration;
  c->motion.keyIncrement = std::fabs(keyIncrement) * f;
  // The low two bits hold the mode; bit 4 is set for repeating motion, the inverse of the once
  // argument. GetMotionSettings undoes both.
  c->motion.modeFlags = static_cast<uint16_t>(mode | (once ? 0 : 4));
}

void Parameter::GetMotionSettings(const Sketch* sketch, const GObj* obj, double* duration,
                                  double* min, double* max, double* step, double* keyIncrement,
                                  int32_t* once, int32_t* mode, bool raw) {
  // The reverse of SetMotionSettings. Each output may be null, and raw returns the stored internal
  // numbers without conversion.
  const ParameterMotion& m = AsCalculation(obj)->motion;
  double f = raw ? 1.0 : InternalFactor(DefaultsOf(sketch), obj);
  if (!(f != 0.0)) f = 1.0;
  if (duration != nullptr) *duration = m.duration;
  if (min != nullptr) *min = m.rangeMin / f;
  if (max != nullptr) *max = m.rangeMax / f;
  if (step != nullptr) *step = m.step / f;
  if (keyIncrement != nullptr) *keyIncrement = m.keyIncrement / f;
  if (once != nullptr) *once = (m.modeFlags & 4) == 0 ? 1 : 0;
  if (mode != nullptr) *mode = m.modeFlags & 3;
}

void Parameter::InitMotionDefaults(const Sketch* sketch, GObj* obj, int32_t precision) {
  if (IsAngleParameter(obj)) {
    // Both branches describe the same motion, a full turn in steps of 45 degrees with a key
    // increment of 5 degrees. They differ only in the unit in which SetMotionSettings expects its
    // arguments.
    if (DefaultsOf(sketch).angleUnit != 0) {
      SetMotionSettings(sketch, obj, 0, 0.0, 360.0, 45.0, 1.0, 5.0, 1);
    } else {
      SetMotionSettings(sketch, obj, 0, 0.0, kTwoPi, 0.78539816339745, 1.0, 0.08726646259971667, 1);
    }
    return;
  }
  const double low = IsDistanceParameter(obj) ? 0.0 : -100.0;
  // A precision of 2 gives a key increment of 0.01. A negative precision, or one finer than the
  // object holds at this moment, gives 1.0. UpdateGenusAndDisplay stores its new precision only
  // after this call.
  const double increment = precision >= 0 && precision <= AsValueObject(obj)->precision
                               ? std::pow(10.0, -precision)
                               : 1.0;
  SetMotionSettings(sketch, obj, 2, low, 100.0, 1.0, 1.0, increment, 1);
}

void Parameter::UpdateGenusAndDisplay(Sketch& sketch, GObj* obj, int32_t precision,
                                      bool reinitialise, bool force) {
  // The genus follows the first token of the parsed expression: a length constant makes a distance
  // parameter, an angle constant an angle parameter, and anything else, an empty expression
  // included, a plain one.
  Calculation* c = AsCalculation(obj);
  Genus genus = Genus::Parameter;
  if (c->expression.tokenCount > 0 && c->expression.tokens != nullptr) {
    const uint16_t cls = TokenClass(c->expression.tokens[0]);
    if (cls == kTokenLengthConstant) genus = Genus::DistanceParameter;
    if (cls == kTokenAngleConstant) genus = Genus::AngleParameter;
  }
  const bool changed = genus != GenusOf(obj);
  SetGenus(*obj, genus);
  // A change of genus changes the unit factor, so motion settings stored under the old genus would
  // no longer mean the same and are set anew.
  if (reinitialise || changed || force) InitMotionDefaults(&sketch, obj, precision);
  if (reinitialise) {
    // The object poses as a caption for this one call, and the formatted text in buffer is not
    // used further. The class index must be put back, as SetValue and the navigation filter accept
    // only calculations.
    const int32_t classIndex = obj->classIndex;
    char16_t buffer[256];
    SetClass(*obj, ObjectClass::Caption);
    TemplateFieldSvc().FormatGenusAndLabel(&sketch, obj, 0, 0, buffer, 256);
    obj->classIndex = classIndex;
  }
  // A negative precision means keep the present one.
  if (precision >= 0) c->precision = std::min(precision, kMaxPrecision);
  if (c->displayMode == kDisplayDescription) {
    ValueObject::SetDisplayMode(sketch, obj, kDisplayLabel);
  }
}

// --- the value as tokens ------------------------------------------------------

bool Parameter::ValueToSource(const Sketch* sketch, int32_t capacity, int32_t genus, double x,
                              ExpressionSource* out) {
  // Prints the number with 16 significant digits and turns the characters into tokens. 2.5 becomes
  // 2, point, 5; 1e20 prints as 1.000000000000000e+20 and becomes 1, times, 1, 0, power, 2, 0. NaN
  // and infinity have no such form and are refused.
  if (out == nullptr || !std::isfinite(x)) return false;
  std::string text = PrintDouble("%#.*g", 16, x);
  std::string exponent;
  const size_t point = text.find('.');
  // Trailing zeros may go only when there is a point: stripping them from a bare 100 would leave
  // 1.
  if (point != std::string::npos) {
    const size_t marker = text.find_first_of("eE");
    if (marker != std::string::npos) {
      std::string e = text.substr(marker + 1);
      text.resize(marker);
      bool negative = false;
      size_t i = 0;
      // Drops a plus sign and leading zeros but keeps at least one digit, so +20 becomes 20 and
      // -07 becomes -7.
      if (i < e.size() && (e[i] == '+' || e[i] == '-')) negative = e[i++] == '-';
      while (i + 1 < e.size() && e[i] == '0') ++i;
      if (negative) exponent.push_back('-');
      exponent.append(e, i, std::string::npos);
    }
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  const int32_t length =
      static_cast<int32_t>(text.size() + (exponent.empty() ? 0 : exponent.size() + 1));
  // The 5 covers the tokens that are not in the text: one unit mark and the four of times, 1, 0,
  // power.
  if (capacity < length + 5) return false;
  std::vector<uint16_t> tokens;
  auto write = [&tokens](const std::string& s) {
    for (char ch : s) {
      if (ch == '-') {
        tokens.push_back(kTokenMinus);
      } else if (ch == '.') {
        tokens.push_back(kTokenDecimalPoint);
      } else if (ch >= '0' && ch <= '9') {
        tokens.push_back(static_cast<uint16_t>(ch - '0'));
      }
    }
  };
  uint16_t mark = 0;
  if (GenusIsA(genus, Genus::AngleParameter)) {
    // The unit is added to the first mark's token, so the unit numbers and the mark tokens must
    // stay in the same order.
    mark = static_cast<uint16_t>(kTokenRadianMark + DefaultsOf(sketch).angleUnit);
  } else if (GenusIsA(genus, Genus::DistanceParameter)) {
    mark = static_cast<uint16_t>(kTokenPixelMark + DefaultsOf(sketch).lengthUnit);
  }
  write(text);
  // The mark stands right behind the mantissa, ahead of the power of ten, so the unit belongs to
  // the number and not to the exponent.
  if (mark != 0) tokens.push_back(mark);
  if (!exponent.empty()) {
    tokens.insert(tokens.end(), {kTokenMultiply, 1, 0, kTokenPower});
    write(exponent);
  }
  // Built apart from out, which keeps its old content on failure. On success the old content is
  // freed first, so out must already be a valid source, a default one included.
  ExpressionSource source;
  source.kind = kExprCalculation;
  if (!SetExpressionSourceTokens(&source, tokens.data(), static_cast<int32_t>(tokens.size()))) {
    return false;
  }
  FreeExpressionSource(out);
  *out = source;
  return true;
}

// Replaces the parameter's source and expression by those of a constant. The number goes through
// ValueToSource and the parser, so that tokens, expression and value agree. If either refuses, the
// parameter keeps its old value without notice to the caller.
void Parameter::SetValue(Sketch& sketch, GObj* obj, bool withUndo, double x) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) return;
  Calculation* c = AsCalculation(obj);
  ExpressionSource source;
  if (!ValueToSource(&sketch, kSourceRoom, obj->genus, x, &source)) return;
  HeapHandle parents = 0;
  Expression parsed;
  int32_t where = -1;
  if (ParseExpression(&sketch, nullptr, &parents, &source, 0, &parsed, &where) != kParseOk) {
    FreeExpressionSource(&source);
    return;
  }
  // With undo the whole change is handed to the edit hook, and nothing is freed here afterwards.
  // Without a hook even an undoable call takes the direct path below.
  const ExpressionEditFn edit = sketch.modules.Hooks<ExpressionEditHook>().Get().edit;
  if (withUndo && edit != nullptr) {
    edit(sketch, obj, parents, &source, &parsed);
    return;
  }
  // The direct path does not use the parent list: the source is made only of number, unit and
  // operator tokens.
  sketch.heap.Free(&parents);
  FreeExpressionSource(&c->source);
  // The old expression is freed only when the object is no shadow, while its source is freed in
  // both cases. All of this must come before the new pair is stored, or the old pointers would be
  // lost.
  if (!obj->isShadow) FreeExpression(&c->expression);
  Calculation::ReleaseProgram(obj);
  ++obj->recomputeCount;
  c->source = source;
  c->expression = parsed;
  // Order matters: the units are classified from the new expression, then the value is computed,
  // and only then is the text rebuilt from that value.
  ClassifyCalculationUnits(obj);
  Calculation::Evaluate(sketch, obj, nullptr);
  ValueObject::RefreshValueText(sketch, obj);
}

void Parameter::Step(Sketch& sketch, GObj* obj, bool withUndo, double multiplier) {
  const Calculation* c = AsCalculation(obj);
  // The increment is stored in internal units but the value is counted in display units, so it is
  // converted back first: 5 degrees, stored as about 0.0873, becomes 5 again. The sign of the
  // multiplier alone gives the direction.
  double increment = std::fabs(c->motion.keyIncrement);
  if (IsAngleParameter(obj)) {
    const int32_t unit = sketch.defaults.angleUnit;
    if (unit == 1 || unit == 2) increment *= kDegreesPerRadian;
  } else if (IsDistanceParameter(obj)) {
    increment /= LengthFactor(sketch.defaults);
  }
  SetValue(sketch, obj, withUndo, c->value + increment * multiplier);
}

void Parameter::StepAndRefresh(Sketch& sketch, GObj* obj, bool withUndo, double multiplier) {
  if (!IsParameterObject(obj)) return;
  HeapHandle selected = 0;
  int32_t count = 0;
  // The selection is noted before the step, because the undoable edit may alter it. If no list
  // could be built, the step still happens and the selection is left as it then is.
  const bool remember =
      withUndo && BuildObjectListBlock(sketch, 0, true, nullptr, &count, &selected) != 0;
  Step(sketch, obj, withUndo, multiplier);
  if (remember) {
    ClearSelection(sketch);
    uint32_t n = 0;
    const uint32_t* items = sketch.heap.GetBlockData(selected, &n);
    // Copied out of the heap block, so that the loop holds no pointer into the sketch's heap while
    // SelectObject works on the sketch. References that no longer resolve are skipped.
    std::vector<uint32_t> refs(items, items + (items != nullptr ? n : 0));
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
      if (GObj* o = sketch.At(static_cast<ObjRef>(*it))) SelectObject(sketch, o);
    }
    sketch.heap.Free(&selected);
  }
  GObj::RecomputeDependents(sketch, obj);
}

void StepSelectedParameters(Sketch* sketch, int32_t direction) {
  if (sketch == nullptr) return;
  // A step joins the previous one only with the same sketch, the same direction, an unchanged
  // counter and the due time not yet reached. Up at 0 ms and again at 500 ms are one undo step,
  // and the limit then moves to 1250 ms; a down at 600 ms starts a new one.
  const bool newStep =
      !(Stepping().sketch == sketch && Stepping().changeCounter == sketch->changeCounter &&
        Stepping().direction == direction && !TimeReached(Stepping().due));
  std::vector<GObj*> chain;
  int32_t started = 0;
  for (GObj* obj = sketch->At(sketch->selectionHead); obj != nullptr;
       obj = sketch->At(obj->nextSelected)) {
    if (!IsParameterObject(obj) || ClassOf(obj) != ObjectClass::Calculation) continue;
    if (newStep && MotionSvc().StartMotion(*sketch, obj, kParameterMotionType)) ++started;
    chain.push_back(obj);
    if (chain.size() > (1u << 24)) break;  // a broken list, not a selection
  }
  // One undo record covers all the parameters started, which is why the steps below run without
  // undo of their own. Its number differs for one parameter and for several.
  if (started > 0 && newStep) MotionSvc().PushMotionUndo(*sketch, chain.size() == 1 ? 126 : 127);
  for (GObj* obj : chain) {
    // Stopped before the value is written, so that a motion on this parameter does not compete
    // with the step.
    MotionSvc().StopMotionsInvolving(*sketch, obj, 0);
    Parameter::Step(*sketch, obj, false, direction);
  }
  if (!chain.empty()) {
    // The stepped parameters are linked into one chain, closed with kNoObject, and
    // CollectDependents works from its head. An object depending on several of them can so be
    // handled in one pass.
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->nextInChain = chain[i + 1]->self;
    chain.back()->nextInChain = kNoObject;
    GObj* head = chain.front();
    CollectDependents(*sketch, &head, false);
    // The chain is copied before anything is recomputed, so the three loops below do not rely on
    // the links staying as they are.
    std::vector<GObj*> dependents;
    for (GObj* at = head; at != nullptr; at = sketch->At(at->nextInChain)) {
      dependents.push_back(at);
      if (dependents.size() > (1u << 24)) break;
    }
    for (GObj* d : dependents) {
      // Traced objects are invalidated where they stand before they move. The mark goes only on
      // those whose state was 0, so the last loop resets just these and leaves other trace states
      // alone.
      if (d->traced && d->traceState == 0) {
        InvalidateObject(*sketch, d);
        d->traceState = kTraceUpdating;
      }
    }
    for (GObj* d : dependents) GObj::RecomputeAndInvalidate(*sketch, d);
    ViewSvc().RequestViewUpdate(sketch, 0);
    for (GObj* d : dependents) {
      if (d->traceState == kTraceUpdating) d->traceState = 0;
    }
  }
  Stepping().sketch = sketch;
  // Read after the stepping, so that changes made by this very step do not count as foreign and
  // split the next one off.
  Stepping().changeCounter = sketch->changeCounter;
  Stepping().direction = direction;
  Stepping().due = TimeNow();
  TimeAddMilliseconds(&Stepping().due, kStepMergeMilliseconds);
}

GObj* CreateParameterWithValue(Sketch& sketch, double x) {
  CalculationRequest request;
  ExpressionSource source;
  // The plain genus gives a source without a unit mark.
  if (!Parameter::ValueToSource(&sketch, kSourceRoom, ToIndex(Genus::Parameter), x, &source)) {
    return nullptr;
  }
  // The request does not hold the source yet, so on failure the two are released separately.
  if (!ValueDisplaySettings::Init(&sketch, kMeasureCalculation, &request)) {
    FreeExpressionSource(&source);
    ValueDisplaySettings::Release(&request);
    return nullptr;
  }
  request.kind = kExprCalculation;
  request.count = source.count;
  request.tokens = source.tokens;
  ObjectBasics objectBasics;
  SetRow(objectBasics, ConstraintRow::Free);
  SetClass(objectBasics, ObjectClass::Calculation);
  SetGenus(objectBasics, Genus::Parameter);
  GObj* obj = CreateConstrainedObject(sketch, objectBasics, &request, 0, 0, nullptr, true, false,
                                      nullptr, false);
  // Precision -1 selects the key increment of 1.0, with the range from -100 to 100.
  if (obj != nullptr) Parameter::InitMotionDefaults(&sketch, obj, -1);
  return obj;
}

// --- the parameter dialog -------------------------------------------------------

int32_t EditParameterDialog(Sketch& sketch, ParameterDialogResult* result, GObj* parameter,
                            int32_t genus, const char16_t* name, int32_t sourceCapacity) {
  // Serves two cases. Without a parameter it only fills result, source included, for the caller to
  // create one. With a parameter it applies the changes to the object itself and leaves result's
  // source alone. It returns 1 when accepted, 0 when cancelled or when the value cannot be written
  // as tokens.
  if (result == nullptr) return 0;
  ParameterDialogRecord record;
  char16_t buffer[256];
  if (parameter != nullptr) {
    const int32_t n = TemplateFieldSvc().GetLabelText(&sketch, parameter, 6, buffer, 256);
    record.name.assign(buffer, static_cast<size_t>(std::clamp(n, 0, 255)));
    record.value = AsValueObject(parameter)->value;
    record.precision = AsValueObject(parameter)->precision;
    record.editableInPlace = AsCalculation(parameter)->editableInPlace;
    genus = parameter->genus;
  } else {
    if (name != nullptr) record.name = name;
    record.value = 1.0;
  }
  const bool angle = GenusIsA(genus, Genus::AngleParameter) != 0;
  const bool distance = GenusIsA(genus, Genus::DistanceParameter) != 0;
  if (parameter == nullptr) {
    record.precision = PrecisionForUnits(sketch, distance ? 1 : 0, angle ? 1 : 0);
  }
  // 1 is an angle, 2 a distance, 0 a plain number; the choice after the dialog reads the same code
  // back.
  record.unitKind = angle ? 1 : distance ? 2 : 0;
  // An existing parameter keeps its unit; renaming is what editing is for.
  record.unitFixed = parameter != nullptr ? 1 : 0;
  record.focusName = parameter != nullptr ? 1 : 0;
  record.title = ValueListString(StringList::DialogText, parameter != nullptr ? 46 : 45);
  void* token = DialogSvc().DisableActiveDialog();
  const int32_t ok = DialogSvc().RunParameterDialog(&sketch, &record);
  // Done before the answer is looked at, so a cancelled dialog restores the one below it too.
  DialogSvc().RestoreActiveDialog(token);
  if (ok != 1) return 0;
  const int32_t chosen = record.unitKind == 1   ? ToIndex(Genus::AngleParameter)
                         : record.unitKind == 2 ? ToIndex(Genus::DistanceParameter)
                                                : ToIndex(Genus::Parameter);
  result->precision = std::clamp(record.precision, 0, kMaxPrecision);
  result->name = record.name;
  if (parameter == nullptr) {
    if (!Parameter::ValueToSource(&sketch, sourceCapacity, chosen, record.value, &result->source)) {
      return 0;
    }
    return 1;
  }
  char16_t old[256];
  const int32_t n = TemplateFieldSvc().GetLabelText(&sketch, parameter, 6, old, 256);
  if (std::u16string(old, static_cast<size_t>(std::clamp(n, 0, 255))) != record.name) {
    // Invalidated while the old name is still in place, since the new label may cover a different
    // area.
    if (parameter->label.shown) InvalidateObject(sketch, parameter);
    LabelSvc().SetLabelByUser(&sketch, parameter, record.name.data(),
                              static_cast<int32_t>(record.name.size()));
  }
  // Stored before SetValue, which rebuilds the value text.
  AsValueObject(parameter)->precision = result->precision;
  AsCalculation(parameter)->editableInPlace = record.editableInPlace ? 1 : 0;
  // The new genus has to be in place before SetValue, which passes it to ValueToSource to choose
  // the unit mark. The local genus still holds the old one, so the test below notices a change of
  // kind even when the number is the same.
  if (chosen != parameter->genus) parameter->genus = chosen;
  if (record.value != AsValueObject(parameter)->value || chosen != genus) {
    Parameter::SetValue(sketch, parameter, true, record.value);
  }
  return 1;
}

// --- in-place editing -------------------------------------------------------------

TextNode* Parameter::BuildValueTextNode(GObj* obj) {
  // The text is rounded to the parameter's own precision. The result is null when no node could be
  // made.
  char16_t buffer[128];
  const int32_t n =
      FormatNumber(buffer, AsValueObject(obj)->value, 128, AsValueObject(obj)->precision);
  TextNode* run = TextNodeSvc().CreateTextNode(TextNodeKind::Run, nullptr, 0);
  if (run != nullptr) TextNodeSvc().SetRunText(run, buffer, std::clamp(n, 0, 127));
  return run;
}

// Takes over the node: it is freed whether or not its text parses, so the caller must not touch it
// again. True means a new value was submitted; unreadable text and an unchanged value both give
// false.
bool Parameter::SetValueFromTextNode(Sketch& sketch, GObj* obj, TextNode* node) {
  if (node == nullptr) return false;
  char16_t buffer[256];
  const int32_t n = TextNodeSvc().WritePlainText(node, buffer, 256);
  buffer[std::clamp(n, 0, 255)] = 0;
  TextNodeSvc().FreeTextNode(node);
  double value = 0.0;
  if (!ParseNumberText(buffer, &value, nullptr)) return false;
  if (value == AsValueObject(obj)->value) return false;
  SetValue(sketch, obj, true, value);
  return true;
}

bool ParameterNavigationFilter(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation || !IsParameterObject(obj) ||
      !obj->defined || obj->isShadow || !AsCalculation(obj)->editableInPlace) {
    return false;
  }
  // Boxes that merely touch the edge of the visible area still count as visible.
  const ShortRect box = ValueBox(sketch, obj);
  const ShortRect& area = sketch.visibleRect;
  return box.left <= area.right && box.right >= area.left && box.top <= area.bottom &&
         box.bottom >= area.top;
}

int32_t ParameterNavigationScore(const Sketch& sketch, const GObj* reference,
                                 const GObj* candidate) {
  const ShortRect b = ValueBox(sketch, candidate);
  // Without a starting parameter the score is the distance from the top left corner of the view: a
  // box 30 right and 40 down scores 50.
  if (reference == nullptr) {
    const ShortRect area = sketch.visibleRect;
    return static_cast<int32_t>(std::hypot(b.left - area.left, b.top - area.top));
  }
  const ShortRect a = ValueBox(sketch, reference);
  // The empty space between the boxes on each axis, 0 where they overlap. With gaps of 30 across
  // and 10 down the score is 30, so neighbours often tie and ParameterNavigationPrefer decides.
  const int32_t gx = std::max({0, b.left - a.right, a.left - b.right});
  const int32_t gy = std::max({0, b.top - a.bottom, a.top - b.bottom});
  return std::max(gx, gy);
}

bool ParameterNavigationPrefer(const Sketch& sketch, const GObj* candidate, const GObj* best) {
  if (best == nullptr) return true;
  // The higher box wins, then the one further left. At the same corner the candidate replaces the
  // best so far.
  const ShortRect c = ValueBox(sketch, candidate);
  const ShortRect b = ValueBox(sketch, best);
  return c.top < b.top || (c.top == b.top && c.left <= b.left);
}

namespace {

// The search's context is the sketch searched.
int32_t NavigationFilter(GObj* obj, void* context) {
  return ParameterNavigationFilter(*static_cast<const Sketch*>(context), obj) ? 1 : 0;
}
int32_t NavigationScore(GObj* reference, GObj* candidate, void* context) {
  return ParameterNavigationScore(*static_cast<const Sketch*>(context), reference, candidate);
}
int32_t NavigationTieBreak(GObj*, GObj* candidate, GObj* best, void* context) {
  return ParameterNavigationPrefer(*static_cast<const Sketch*>(context), candidate, best) ? 1 : 0;
}
constexpr ObjectSearchOps kNavigation{&NavigationFilter, &NavigationScore, &NavigationTieBreak};

}  // namespace

GObj* NextEditableParameter(Sketch& sketch, GObj* from) {
  // obj carries the starting parameter in and the search's answer out. The sketch is also passed
  // as the context, which the three adapters cast back.
  GObj* obj = from;
  FindObjectsByScore(sketch, kNavigation, &sketch, from != nullptr ? kSearchNext : kSearchBest,
                     &obj);
  return obj;
}

}  // namespace vel
