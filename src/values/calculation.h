#pragma once
// Calculations, parameters and functions (ObjectClass::Calculation): value objects defined
// by an expression. Parameters are calculations whose expression is a plain
// number; they carry animation and stepping settings and can be stepped
// from the keyboard or typed into in place.
#include <cstdint>
#include <string>

#include "engine/base/geometry_types.h"
#include "engine/base/handles.h"
#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"
#include "values/sampled_function.h"
#include "values/value_object.h"

namespace vel {

class Modules;

struct TransferContext;

// Animation and stepping settings, in internal units (radians, pixels).
struct ParameterMotion {
  uint16_t modeFlags = 0;  // bits 0-1 mode; bit 2 stored with "once" clear
  double rangeMin = 0.0;
  double rangeMax = 0.0;
  double step = 0.0;
  double duration = 0.0;
  double keyIncrement = 0.0;
};

struct ExpressionProgram;  // compiled form, cached per object

// A walk backwards over a postfix subexpression: does it depend on the
// variable, and is the dependence linear. `position` is the token read
// next; the walk leaves it before the subexpression.
struct VariableCursor {
  const Sketch* sketch = nullptr;  // where the parents are (none: no callee is found)
  const uint16_t* tokens = nullptr;
  int32_t position = -1;
  const uint32_t* parents = nullptr;  // entries of the owner's parent list
  uint32_t parentCount = 0;
  int32_t linear = 1;       // cleared where the dependence is not linear
  int32_t hasVariable = 1;  // 0 for a calculation: no pool entry is a variable
  int32_t nesting = 0;      // depth of the walk, bounded
};

struct Calculation : ValueObject {
  ExpressionSource source;
  ExpressionProgram* program;
  uint32_t programStamp;
  int32_t programUndefined;
  int32_t notationFlag;
  Expression expression;
  ParameterMotion motion;
  int32_t editableInPlace;
  int32_t hasSampledData;   // a function defined by data: no expression
  SampledFunction sampled;  // the samples of a height function

  static int32_t Init(Sketch& sketch, GObj* obj, void* initData);
  static void Destroy(Sketch& sketch, GObj* obj);
  static GObj* CreateShadowCopy(Sketch& sketch, GObj* obj);
  static Status TransferClassData(TransferContext* context);
  static int32_t BuildLabelNode(Sketch& sketch, GObj* obj);
  // The compute function of kMeasureCalculation measurements.
  static void Evaluate(Sketch& sketch, GObj* obj, GObj** parents);
  // The evaluator of the function rows: makes sure the value text exists.
  static void BuildValueTemplate(Sketch& sketch, GObj* obj, GObj** parents);
  // The evaluator of the function rows: drops the compiled program, which
  // is stale now, and makes sure the value text exists.
  static void EvaluateFunction(Sketch& sketch, GObj* obj, GObj** parents);
  // A function at x; false when undefined there.
  static bool EvaluateAt(const Sketch& sketch, GObj* obj, double* value, const double* x);
  // The compiled program with one reference for the caller, who releases
  // it; null when it cannot be had. It is cached until the object's
  // recomputeCount changes. *undefined: compilation found something
  // undefined (every output of the program is undefined then).
  static ExpressionProgram* GetProgram(const Sketch& sketch, GObj* obj, int32_t* undefined);
  // Drops the cached program (holders of other references keep theirs).
  static void ReleaseProgram(GObj* obj);
  // Whether the subexpression at the cursor depends on the variable;
  // clears cursor->linear where the dependence is not linear.
  static bool DependsOnVariable(VariableCursor* cursor);
  // 1 when the object's expression is linear in its variable (or does not
  // depend on it); 0 without an expression.
  static int32_t IsLinearFunction(const Sketch& sketch, GObj* obj);
  static bool SameExpression(const GObj* obj, const void* initData);
  static bool IsParameter(const GObj* obj);
  // A press on a parameter's value box starts the stepping tracker, handed
  // out through *tracker (a PointerAction); 0 when the point misses the box.
  static int32_t HitDragHandle(Sketch& sketch, GObj* obj, ScreenPoint point, void** tracker);
  // Plain texts; without a buffer they only count. At most capacity - 1
  // characters and a terminator are written, and their number answered.
  // Mode 1 gives "f(", mode 2 "f(x)" with the variable of f's kind. Names
  // are the labels in the sketch.
  static int32_t FunctionNameText(Sketch& sketch, GObj* f, char16_t* out, int32_t mode,
                                  int32_t capacity);
  // "f(x)=x^2+a" for a function, the expression alone for a calculation.
  static int32_t BuildDefinitionText(Sketch& sketch, GObj* obj, char16_t* out, int32_t capacity);
};
static_assert(IsObjectRecord<Calculation>());
static_assert(sizeof(ParameterMotion) == 48, "motion settings are six words");

inline Calculation* AsCalculation(GObj* obj) {
  return static_cast<Calculation*>(obj);
}
inline const Calculation* AsCalculation(const GObj* obj) {
  return static_cast<const Calculation*>(obj);
}

// Flag bits of a calculation request.
inline constexpr uint16_t kCalcNoNotation = 0x1;
inline constexpr uint16_t kCalcEditableInPlace = 0x2;

struct CalculationRequest : ValueDisplaySettings {
  int32_t kind = kExprCalculation;
  int32_t count = 0;
  uint16_t* tokens = nullptr;  // engine allocator; ownership passes on
  ParameterMotion motion;
  uint16_t flags = 0;

  // A one-token source (the digit 0), display mode 3; 0 on failure.
  static int32_t InitEmptyExpression(Sketch* sketch, int32_t kind, CalculationRequest* request);
  // Takes a copy of the tokens; false when memory runs out.
  bool SetTokens(const uint16_t* tokens, int32_t count);
  // Frees the tokens and the display record's nodes.
  static void Release(CalculationRequest* request);
};

// ObjectClass::Calculation with a function kind (0 to 3).
bool IsFunctionObject(const GObj* obj);

// The parts a live reference to a function may show: full equation (0),
// label (10), definition (14), independent (15) and dependent (16)
// variable. The value objects' operations in value_object.h hand functions
// on to these.
int32_t FunctionLabelLayout(LabelPartEntry* out, int32_t capacity);
int32_t FunctionLabelPartKind(int32_t kind);
void FunctionLabelPartFlags(int32_t kind, int32_t* a, int32_t* b, int32_t* c);
TextNode* BuildFunctionLabelPart(Sketch& sketch, GObj* obj, int32_t kind);

// Genus of a calculation from its units.
void ClassifyCalculationUnits(GObj* obj);
bool IsParameterObject(const GObj* obj);

// The document record of the class data.
inline constexpr uint32_t kCalculationRecordVersion = 0x907;
inline constexpr int32_t kCalculationHeaderSize = 48;
inline constexpr int32_t kCalculationRecordFixed = 60;

struct CalculationRecord {
  int32_t kind = kExprCalculation;
  uint16_t modeFlags = 0;
  uint16_t flags = 0;  // bit 0 no notation, bit 1 editable in place
  ParameterMotion motion;
  ExpressionSource source;  // owns the tokens once read
};
// Reads a record of `size` bytes: 39 when it does not begin with the
// version, its length is below its header length plus 12, or its tokens
// run past its end; 12 for a kind above 4; 4 for a longer header or
// trailing bytes; 3 for a shorter header; 100 out of memory. *used gets
// the bytes the record claims.
Status ReadCalculationRecord(const uint8_t* bytes, int32_t size, CalculationRecord* out,
                             int32_t* used);
int32_t CalculationRecordSize(int32_t tokenCount);
// 39 when the room is too small.
Status WriteCalculationRecord(const CalculationRecord& record, uint8_t* bytes, int32_t size);

struct Parameter {
  // Ranges, steps and increments in the units of the sketch (the
  // application's defaults without one).
  static void GetMotionSettings(const Sketch* sketch, const GObj* obj, double* duration,
                                double* min, double* max, double* step, double* keyIncrement,
                                int32_t* once, int32_t* mode, bool raw);
  static void SetMotionSettings(const Sketch* sketch, GObj* obj, int32_t mode, double a, double b,
                                double step, double duration, double keyIncrement, int32_t once);
  static void InitMotionDefaults(const Sketch* sketch, GObj* obj, int32_t precision);
  static void UpdateGenusAndDisplay(Sketch& sketch, GObj* obj, int32_t precision, bool reinitialise,
                                    bool force);
  // Tokens of x for a parameter of the genus; false when capacity is too small.
  // In the sketch's units (the application's without one).
  static bool ValueToSource(const Sketch* sketch, int32_t capacity, int32_t genus, double x,
                            ExpressionSource* out);
  // The object is the sketch's.
  static void SetValue(Sketch& sketch, GObj* obj, bool withUndo, double x);
  static void Step(Sketch& sketch, GObj* obj, bool withUndo, double multiplier);
  static void StepAndRefresh(Sketch& sketch, GObj* obj, bool withUndo, double multiplier);
  // The value as a text run at the object's precision.
  static TextNode* BuildValueTextNode(GObj* obj);
  // Reads a typed value from the node (which is freed); whether one was set.
  static bool SetValueFromTextNode(Sketch& sketch, GObj* obj, TextNode* node);
};

// The keyboard and step commands: steps every selected parameter.
void StepSelectedParameters(Sketch* sketch, int32_t direction);
// A new scalar parameter of the value; null on failure.
GObj* CreateParameterWithValue(Sketch& sketch, double x);

// The parameter dialog: edits an existing parameter, or (parameter null)
// proposes a new one of the genus, whose name and source are handed back.
struct ParameterDialogResult {
  int32_t precision = 0;
  std::u16string name;
  ExpressionSource source;  // new parameters only; the caller frees it
};
int32_t EditParameterDialog(Sketch& sketch, ParameterDialogResult* result, GObj* parameter,
                            int32_t genus, const char16_t* name, int32_t sourceCapacity);

// In-place navigation between editable parameters (for the scored search).
bool ParameterNavigationFilter(const Sketch& sketch, const GObj* obj);
int32_t ParameterNavigationScore(const Sketch& sketch, const GObj* reference,
                                 const GObj* candidate);
bool ParameterNavigationPrefer(const Sketch& sketch, const GObj* candidate, const GObj* best);
// The editable parameter after `from` in that order (the first one when
// `from` is null or the last), or null when there is none.
GObj* NextEditableParameter(Sketch& sketch, GObj* from);
// The value box of a parameter: the label part of the editable node, or the
// whole screen rectangle when the text library gives no finer box.
// The text library answers it (Modules::Hooks<ValueBoxSourceHook>).
using ValueBoxFn = bool (*)(const GObj* obj, ShortRect* out);
struct ValueBoxSourceHook {
  ValueBoxFn box = nullptr;
};
ShortRect ParameterValueBox(const Sketch& sketch, const GObj* obj);

// The undoable expression edit of the calculator commands; without one,
// values are set without undo (Modules::Hooks<ExpressionEditHook>).
// The sketch is the one the object lives in.
using ExpressionEditFn = int32_t (*)(Sketch& sketch, GObj* obj, HeapHandle parents,
                                     ExpressionSource* source, Expression* expression);
struct ExpressionEditHook {
  ExpressionEditFn edit = nullptr;
};

// A function defined by data evaluates through this source; until the
// sampled-function code installs one, such a function is undefined. The
// compiled programs of such functions call it on worker threads, so it must
// only read (Modules::Hooks<SampledFunctionSourceHook>).
using SampledFunctionFn = bool (*)(const GObj* obj, double x, double* value);
struct SampledFunctionSourceHook {
  SampledFunctionFn evaluate = nullptr;
};
bool EvaluateSampledFunction(const Sketch& sketch, const GObj* obj, double x, double* value);

// Class slots of ObjectClass::Calculation and the evaluators of its rows.
void InstallCalculationClass(Modules& modules);

}  // namespace vel
