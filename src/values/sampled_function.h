#pragma once
// Functions defined by a picture (row HeightFunction): the height of the picture's top
// edge, measured in a coordinate system, kept as a table of samples that is
// rebuilt only when the picture or the system was recomputed, optionally
// smoothed, and read with linear interpolation between sample centres.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

class Modules;
struct Sketch;

struct SampledFunction {
  double firstX;
  double lastX;
  int32_t capacity;
  int32_t count;
  double step;
  double* spare;  // freed with the others
  double* values;
  int32_t* defined;
  uint32_t pictureGeneration;
  uint32_t systemGeneration;

  // All fields zero.
  static void Init(SampledFunction* record);
  // Frees the buffers and clears the capacity, count and step.
  static void Free(SampledFunction* record);
  // The evaluator of row HeightFunction; parents: the picture, the coordinate system.
  static void Update(Sketch& sketch, GObj* function, GObj** parents);
  // The value at x; false where the function is undefined. Only reads.
  static bool Evaluate(const SampledFunction* record, double x, double* value);
  static void Smooth(SampledFunction* record, int32_t passes);
  // The smoothing level (0 to 7) of a function of the sketch; false for
  // other rows.
  static bool GetSmoothing(const Sketch& sketch, const GObj* function, int32_t* level);
  // Whether it changed; a change makes the next update resample.
  static bool SetSmoothing(Sketch& sketch, int32_t level, GObj* function);
};
inline constexpr int32_t kSampledFunctionCapacity = 512;

// The top edge of a picture across its width, in screen pixels: up to
// `capacity` evenly spaced x positions from firstX by step; for each, the
// y of the top edge and whether the picture has one there (y and defined
// hold `capacity` entries). Pictures answer it; false when it cannot be had.
struct InkProfile {
  int32_t count = 0;
  double firstX = 0.0;
  double step = 0.0;
  double* y = nullptr;
  int32_t* defined = nullptr;
};
// Answered through Modules::Hooks<InkProfileReaderHook>.
using InkProfileReader = bool (*)(const GObj* picture, int32_t capacity, InkProfile* out);
struct InkProfileReaderHook {
  InkProfileReader read = nullptr;
};

// Row HeightFunction's evaluator and the function's value source.
void InstallSampledFunctions(Modules& modules);

}  // namespace vel
