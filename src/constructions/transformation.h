#pragma once
// Transformed objects (images): translations, rotations, dilations and the
// reflection. An image is an ordinary object of its pre-image's class whose
// constraint row names a row of the transformation table; its geometry is
// the pre-image's sent through the class's ApplyPointMap slot with the
// point map of the transformation's kind.
#include <array>
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct TransferContext;

enum TransformKind : uint32_t {
  kTransformTranslate = 0,
  kTransformRotate = 1,
  kTransformDilate = 2,
  kTransformReflect = 3,
  kTransformCopy = 4,
};

// Where the parameters come from, in the order they are read: givens from
// the parent list after the pre-image, fixed values from the parameter
// block in sub-block order.
enum TransformFlag : uint32_t {
  kTfQuarterTurn = 0x8000,       // the pre-image's own first parent, a quarter turn about it
  kTfCentre = 0x0001,            // a point: the centre
  kTfMirror = 0x0002,            // a straight object or axis: the mirror
  kTfAngleValue = 0x0004,        // a value in the sketch's angle unit
  kTfAngleMarker = 0x20000,      // an angle marker's signed angle
  kTfAngleThreePoints = 0x0008,  // points P1, V, P3
  kTfRatioValue = 0x0010,        // a value
  kTfRatioThreePoints = 0x0020,  // points A, B, C
  kTfRatioSegments = 0x0040,     // two straight objects
  kTfDxValue = 0x0080,           // a distance value: dx or the polar distance
  kTfDyValue = 0x0100,           // a distance value: upward amount
  kTfVector = 0x0200,            // points P, Q
  kTfAngleFixed = 0x0400,        // AngleBlock
  kTfRatioFixed = 0x0800,        // one double
  kTfDxFixed = 0x1000,           // DistanceBlock: dx or the polar distance
  kTfDyFixed = 0x2000,           // DistanceBlock: upward amount
  kTfPolar = 0x4000,             // dx, dy from the distance and the angle
};

struct TransformationDesc {
  uint32_t kind;
  uint32_t flags;
  uint16_t parentCount;       // including the pre-image
  uint16_t paramWords;        // parameter block in memory, 32-bit words
  uint16_t legacyParamWords;  // in the legacy document form
  uint16_t pad;
};
static_assert(sizeof(TransformationDesc) == 16);

inline constexpr int32_t kTransformationCount = 27;
extern const std::array<TransformationDesc, kTransformationCount> kTransformationTable;
// The row, or null for 27 (no transformation) and other numbers.
const TransformationDesc* GetTransformation(int32_t transformRow);
// The transformation row of a constraint row; 27 when it has none.
int32_t TransformRowOf(int32_t constraintRow);

// The computed transformation; sines are screen sines (y grows downward).
struct TransformParams {
  double dx = 0.0;
  double dy = 0.0;
  double sine = 0.0;
  double cosine = 1.0;
  double ratio = 1.0;
  double cx = 0.0;
  double cy = 0.0;
  double m1x = 0.0;
  double m1y = 0.0;
  double m2x = 0.0;
  double m2y = 0.0;
};
static_assert(sizeof(TransformParams) == 88);

// Parameter sub-blocks in memory (bytes): AngleBlock 32, ratio 8,
// DistanceBlock 24. In current documents 28, 8 and 20.
struct AngleBlock {
  double sine = 0.0;  // screen sine
  double cosine = 1.0;
  double angle = 0.0;  // as the user gave it, in `unit`
  int32_t unit = 0;    // 0 radian, 1 degree, 2 directed degree
  int32_t pad = 0;
};
struct DistanceBlock {
  double pixels = 0.0;
  double value = 0.0;  // in `unit`
  int32_t unit = 0;    // 0 pixel, 1 centimetre, 2 inch
  int32_t pad = 0;
};
static_assert(sizeof(AngleBlock) == 32 && sizeof(DistanceBlock) == 24);
inline constexpr int32_t kAngleBlockWords = 8;
inline constexpr int32_t kRatioWords = 2;
inline constexpr int32_t kDistanceBlockWords = 6;

// The five point maps (PointMapFn over a TransformParams): count > 0 maps
// that many points, 0 one length in the first double, < 0 one direction.
int32_t TranslatePoints(const double* source, double* destination, int32_t count, void* params);
int32_t RotatePoints(const double* source, double* destination, int32_t count, void* params);
int32_t DilatePoints(const double* source, double* destination, int32_t count, void* params);
int32_t ReflectPoints(const double* source, double* destination, int32_t count, void* params);
int32_t CopyPoints(const double* source, double* destination, int32_t count, void* params);
extern const std::array<PointMapFn, 5> kPointMapTable;

namespace Transformation {
// 1 when the image's transformation exists, with its parameters.
int32_t ComputeParameters(const Sketch& sketch, GObj* image, GObj* const* parents,
                          TransformParams* out);
// The evaluator of rows TranslateByVector to Reflect.
void Evaluate(Sketch& sketch, GObj* image, GObj** parents);
// Rewrites a drag step's motion (mode 0 translate, 1 rotate, 2 dilate) so
// that it applies to the image's pre-image; 0 when the transformation does
// not exist (the image becomes undefined) or the mode is unknown.
struct Motion {
  double dx = 0.0;
  double dy = 0.0;
  double sine = 0.0;
  double cosine = 1.0;
  double ratio = 1.0;
  double cx = 0.0;
  double cy = 0.0;
};
int32_t MapMotionState(const Sketch& sketch, GObj* image, Motion* motion, int32_t mode);
}  // namespace Transformation

// Whether two parameter blocks (in the sketch's heap) fix the same
// transformation of the row.
bool SameTransformationParams(const Sketch& sketch, int32_t transformRow, HeapHandle a,
                              HeapHandle b);
// The parameter transfer of a row with a parameter block.
Status TransferTransformationParams(TransferContext* context, int32_t transformRow);

// Fills the evaluators and parameter transfers of the transformation rows
// and the identical-construction comparison.
void InstallTransformations(Modules& modules);

}  // namespace vel
