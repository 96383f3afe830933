#pragma once
// What expressions need of the objects they reference: values, units and
// the callees of function calls. The calculation and measurement classes
// install the real answers; until then every reference is undefined and
// unitless, so an expression that uses one is simply undefined.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

struct Expression;
struct Sketch;

// Powers of angle and length of a value, and whether its units are mixed.
struct UnitPowers {
  int32_t angle = 0;
  int32_t length = 0;
  int32_t mixed = 0;
  friend bool operator==(const UnitPowers&, const UnitPowers&) = default;
};

class ExpressionObjects {
 public:
  virtual ~ExpressionObjects() = default;
  // The current value of a referenced object, already in the sketch's units;
  // false when the object has no defined value.
  virtual bool ReferenceValue(const GObj* /*obj*/, double* /*value*/) { return false; }
  // The units of a referenced object: a calculation's or parameter's own
  // expression units, else the powers of its measurement kind (not mixed).
  virtual UnitPowers ReferenceUnits(const GObj* /*obj*/) { return {}; }
  // The parsed expression of a function object; null for a function defined
  // by data and for objects that are no functions. Its parent list is the
  // object's own.
  virtual Expression* FunctionExpression(GObj* /*obj*/) { return nullptr; }
  // A function defined by data at x; false when it has no value there.
  virtual bool EvaluateSampledFunction(const Sketch& /*sketch*/, const GObj* /*obj*/, double /*x*/,
                                       double* /*value*/) {
    return false;
  }
};

// The answers installed as Modules::Service<ExpressionObjects>() of the
// sketch's modules.
ExpressionObjects& ExpressionObjectsSvc(const Sketch& sketch);

}  // namespace vel
