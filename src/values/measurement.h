#pragma once
// Measurements (ObjectClass::Measurement): values computed from their parents by one of the
// measurement kinds, shown as text boxes and usable as parents of
// calculations and value-taking constructions.
#include <cstdint>

#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct TransferContext;

enum MeasureKindId : int32_t {
  kMeasureLength = 0,
  kMeasureDistance = 1,
  kMeasurePointLineDistance = 2,
  kMeasurePerimeter = 3,
  kMeasureCircumference = 4,
  kMeasureAngle = 5,
  kMeasureArea = 6,
  kMeasureArcAngle = 7,
  kMeasureArcLength = 8,
  kMeasureSlope = 9,
  kMeasureRadius = 10,
  kMeasureRatio = 11,
  kMeasureCalculation = 12,
  kMeasureAbscissa = 13,
  kMeasureOrdinate = 14,
  kMeasurePolarDistance = 15,
  kMeasurePolarAngle = 16,
  kMeasureParameter = 17,
  kMeasureCoordinateDistance = 18,
  kMeasureCoordinateSlope = 19,
  kMeasurePointValue = 20,
  kMeasureMarkedAngle = 21,
};
inline constexpr int32_t kMeasureKindCount = 22;
inline constexpr int32_t kMeasureNone = 22;
inline constexpr int32_t kMeasureFreeRow = 23;
// Template index resolved by the number of parents.
inline constexpr int32_t kTemplateByParents = 34;

using MeasureFn = void (*)(Sketch& sketch, GObj* obj, GObj** parents);

struct MeasurementKind {
  int16_t lengthPower;
  int16_t anglePower;
  int32_t templateIndex;
  MeasureFn compute;
};
// Row of a kind, or null outside 0..21.
const MeasurementKind* GetMeasurementKind(int32_t kind);

struct MeasurementTemplateChoice {
  int32_t row;
  int16_t parentCount;
  int16_t templateIndex;
};
// The template of a row and parent count, or 34 when none matches.
int32_t ChooseMeasurementTemplate(int32_t row, int32_t parentCount);

// The measurement kind of an object's row (23 counts as 12 or 17 by what
// the object is); 22 for none.
int32_t MeasurementKindOf(const GObj* obj);

struct Measurement {
  // The evaluator of the measurement rows and the calculation row.
  static void Compute(Sketch& sketch, GObj* obj, GObj** parents);
  static int32_t Init(Sketch& sketch, GObj* obj, void* initData);
  static void Destroy(Sketch& sketch, GObj* obj);
  static GObj* CreateShadowCopy(Sketch& sketch, GObj* obj);
  static Status TransferClassData(TransferContext* context);
  static int32_t BuildLabelNode(Sketch& sketch, GObj* obj);
};

// The vertex angle at v from ray v-a to ray v-b in (-pi, pi], positive
// counter-clockwise on the screen; false when undefined. *projection gets
// (a-v).(b-v) / |a-v|^2 when given.
bool VertexAngle(PointD a, PointD v, PointD b, double* angle, double* projection);
// An angle in radians in the sketch's angle unit (degrees unsigned).
double ConvertMeasuredAngle(const Sketch& sketch, double radians);
// A length in pixels in the sketch's length unit (power 2 for areas).
double ConvertMeasuredLength(const Sketch& sketch, double pixels, int32_t power);
// The directed arc angle of a circle and two or three points on it.
int32_t ArcAngleFromPoints(GObj** parents, int32_t count, double* angle);

// The compute functions of the kinds.
void MeasureSegmentLength(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureDistance(Sketch& sketch, GObj* obj, GObj** parents);
void MeasurePerimeter(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureCircumference(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureAngle(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureArea(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureArcAngle(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureArcLength(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureSlope(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureRadius(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureRatio(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureAbscissa(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureOrdinate(Sketch& sketch, GObj* obj, GObj** parents);
void MeasurePolarDistance(Sketch& sketch, GObj* obj, GObj** parents);
void MeasurePolarAngle(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureCoordinateDistance(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureCoordinateSlope(Sketch& sketch, GObj* obj, GObj** parents);
void MeasurePointValue(Sketch& sketch, GObj* obj, GObj** parents);
void MeasureMarkedAngle(Sketch& sketch, GObj* obj, GObj** parents);

struct ValueDisplaySettings;
struct TransferEndpoint;

// The value-object part of Init, shared with calculations: installs the
// display record (a null record builds a default one) for the expression kind
// (-1 for measurements). 0 on failure; the display record is released either way.
int32_t InitValueObject(Sketch& sketch, GObj* obj, ValueDisplaySettings* displaySettings,
                        int32_t expressionKind);

// Document format version of an endpoint: a file endpoint's callerWord
// (0 taken as the current version); memory buffers hold the current form.
inline constexpr uint32_t kCurrentRecordFormat = 0x7fffffff;
uint32_t RecordFormatVersion(const TransferEndpoint& endpoint);

// The caption text record and the value display record between the
// context's endpoints, without moving them: *sourceBytes and *destinationBytes
// get the bytes each side holds (rounded to 4). A creation destination is a
// ValueDisplaySettings (or a record beginning with one), filled from scratch.
Status TransferDisplayRecord(TransferContext* context, int32_t* sourceBytes,
                             int32_t* destinationBytes);

// Class slots of ObjectClass::Measurement and the evaluators of its rows.
void InstallMeasurementClass();

}  // namespace vel
