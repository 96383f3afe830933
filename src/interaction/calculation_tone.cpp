// A function object heard as sound, sampled through its compiled program.
// The object is looked up by handle in its sketch at each block, so that a
// function deleted while it plays is heard as silence.
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/tone_function.h"
#include "values/calculation.h"
#include "values/expression_program.h"

namespace vel {
namespace {

class CalculationTone final : public ToneFunction {
 public:
  CalculationTone(Sketch* sketch, ObjRef function) : sketch_(sketch), function_(function) {}

  bool Sample(double start, double step, int32_t count, double* values, int32_t* defined) override {
    // The program is compiled with the function's parents in its own sketch.
    GObj* obj = Function();
    if (obj == nullptr || !obj->defined) return false;
    int32_t undefined = 0;
    ExpressionProgram* program = Calculation::GetProgram(*sketch_, obj, &undefined);
    if (program == nullptr) return false;
    const double inputs[2] = {start, step};
    ExpressionProgram::EvaluateVector(program, count, inputs, 1, values, defined);
    ExpressionProgram::Release(program);
    return true;
  }

  // Reads only the function's own sketch: no switch of the current one.
  uint32_t ChangeCount() const override {
    const GObj* obj = Function();
    return obj != nullptr ? obj->recomputeCount : 0;
  }

 private:
  // The function in its own sketch (which need not be current).
  GObj* Function() const {
    GObj* obj = sketch_ != nullptr ? sketch_->At(function_) : nullptr;
    return IsFunctionObject(obj) ? obj : nullptr;
  }

  Sketch* sketch_;
  ObjRef function_;
};

}  // namespace

ToneFunction* NewCalculationToneFunction(Sketch* sketch, GObj* function) {
  if (sketch == nullptr || !IsFunctionObject(function)) return nullptr;
  return new CalculationTone(sketch, function->self);
}

}  // namespace vel
