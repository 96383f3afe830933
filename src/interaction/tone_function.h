#pragma once
// A function heard as sound: its value at t seconds is the waveform. The
// tone generator samples it block by block and watches its change count to
// notice an edit while it plays.
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;

class ToneFunction {
 public:
  virtual ~ToneFunction() = default;
  // Values at start + k * step for k < count, with a defined flag each;
  // false when the function cannot be evaluated at all now.
  virtual bool Sample(double start, double step, int32_t count, double* values,
                      int32_t* defined) = 0;
  // Changes whenever the function may give other values.
  virtual uint32_t ChangeCount() const = 0;
};

// A function object of the sketch (class calculation, a function kind),
// evaluated through its compiled program; null for another object or
// without a sketch.
ToneFunction* NewCalculationToneFunction(Sketch* sketch, GObj* function);

}  // namespace vel
