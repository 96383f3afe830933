#pragma once
// What the field exchange needs of an expression entry field: a real-number
// field (kFieldReal) bound to one is written and read through these rather than
// through its text, so the field keeps its own formatting and evaluation.
namespace vel {

class ExpressionValueField {
 public:
  virtual ~ExpressionValueField() = default;
  // Shows the value with the field's own formatting.
  virtual void SetValue(double value) = 0;
  // The evaluated text (the value last shown while the text is unedited);
  // false when it does not evaluate. With report, a bad expression is
  // reported to the user and the focus goes back to the field.
  virtual bool GetValue(double* value, bool report) = 0;
};

}  // namespace vel
