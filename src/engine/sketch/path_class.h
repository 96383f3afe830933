#pragma once
// The curve operations of every kind of path (segments, rays, lines, axes,
// polygon boundaries, circles, loci and plots, arcs): one row per kind, one
// fixed sequence of slots per row, so that points on paths, intersections,
// tick marks and label placement work without knowing the kind of path.
// Rows start with the shared routines below; the class code installs the
// kind-specific slots at start-up.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;
struct TransferContext;
struct PathSamplingInfo;  // the operations the general intersection uses

enum PathRow : int32_t {
  kPathSegment = 0,
  kPathRay = 1,
  kPathLine = 2,
  kPathAxis = 3,
  kPathPolygon = 4,
  kPathCircle = 5,
  kPathLocus = 6,
  kPathArc = 7,
};
inline constexpr int32_t kPathRowCount = 8;
inline constexpr int32_t kNoPathRow = -1;

enum ParameterDomainCode : int32_t {
  kDomainClosed = 0,     // the parameter wraps around
  kDomainBounded = 1,    // both ends
  kDomainStartOnly = 2,  // t >= 0
  kDomainUnbounded = 3,
};

// PointAtNormalized statuses.
inline constexpr int32_t kPathPointDefined = 0;
inline constexpr int32_t kPathPointUndefined = 1;
inline constexpr int32_t kPathPointOutside = 2;

// pointAndTangent[0] is the point, [1] the tangent.
using PathSampleCallback = void (*)(void* user, double parameter, const PointD* pointAndTangent,
                                    int32_t flag);

// `stored` arguments point at paramBlockWords words of a point's stored
// parameter (the items of its parameter block, or a caller's buffer).
struct PathClass {
  int32_t paramBlockWords = 2;
  // Every slot receives the sketch the path lives in: a point on a path may be
  // placed or sampled on a sketch that is not the one shown (clones, tools).
  void (*PointAtParameter)(const Sketch& sketch, GObj* path, double parameter, PointD* point,
                           int32_t* defined) = nullptr;
  void (*PlacePointOnPath)(Sketch& sketch, GObj* path, GObj* point) = nullptr;
  void (*RandomPoints)(Sketch& sketch, GObj* path, int32_t preferVisible, const ShortRect* visible,
                       uint32_t* stored, double* parameter, PointD* point) = nullptr;
  // stored may be null.
  void (*NearestPoint)(const Sketch& sketch, GObj* path, PointD point, PointD* nearest,
                       double* parameter, uint32_t* stored) = nullptr;
  void (*ParameterRange)(const Sketch& sketch, GObj* path, const ShortRect* visible, double* low,
                         double* high) = nullptr;
  void (*ClampParameter)(Sketch& sketch, GObj* path, double* parameter, double* low,
                         double* high) = nullptr;
  void (*Sample)(const Sketch& sketch, GObj* path, int32_t count, double low, double high,
                 PathSampleCallback callback, void* user) = nullptr;
  Status (*TransferPointParams)(TransferContext* context) = nullptr;
  int32_t (*ParameterDomain)(const Sketch& sketch, GObj* path) = nullptr;
  void (*LengthBetween)(const Sketch& sketch, GObj* path, double low, double high,
                        double* length) = nullptr;
  void (*EncodeParameter)(const Sketch& sketch, GObj* path, double parameter,
                          uint32_t* stored) = nullptr;
  // range[0..1] the ordered range; returns 1.
  int32_t (*SpanBetween)(const Sketch& sketch, GObj* path, double first, double second,
                         double* range, double* length, int32_t* reversed) = nullptr;
  void (*NormalizedParameterOf)(const Sketch& sketch, GObj* path, PointD point, PointD* nearest,
                                double* normalized) = nullptr;
  // normalized null: *point receives the domain (low, high).
  void (*PointAtNormalized)(const Sketch& sketch, GObj* path, const double* normalized,
                            int32_t* status, PointD* point) = nullptr;
  const PathSamplingInfo* (*GetSamplingInfo)() = nullptr;
};

// Row by index, or null outside 0..7.
const PathClass* GetPathClass(int32_t row);
PathClass* MutablePathClass(int32_t row);
// Puts every row back to the shared routines only.
void ResetPathClasses();

// The path row of a genus; kNoPathRow for genera that are not paths.
int32_t PathRowOf(int32_t genus);
// The row of an object's genus, or null for objects that are not paths.
const PathClass* PathClassOf(const GObj* obj);

// A double in two stored words (as the heap block holds it).
double LoadParameterDouble(const uint32_t* words);
void StoreParameterDouble(uint32_t* words, double value);
// A point record's coordinates (the doubles after the GObj header); false
// when the record is too small to hold them.
bool ReadPointPosition(const GObj* point, PointD* position);
bool WritePointPosition(GObj* point, PointD position);

// Shared routines.
void StraightPlacePointOnPath(Sketch& sketch, GObj* path, GObj* point);
int32_t DomainClosed(const Sketch& sketch, GObj* path);
int32_t DomainBounded(const Sketch& sketch, GObj* path);
int32_t DomainStartOnly(const Sketch& sketch, GObj* path);
int32_t DomainUnbounded(const Sketch& sketch, GObj* path);
void IdentityEncodeParameter(const Sketch& sketch, GObj* path, double parameter, uint32_t* stored);
int32_t GenericSpanBetween(const Sketch& sketch, GObj* path, double first, double second,
                           double* range, double* length, int32_t* reversed);
// The same with angles: the shorter way round the circle, range [0, 2 pi].
int32_t AngleSpanBetween(const Sketch& sketch, GObj* path, double first, double second,
                         double* range, double* length, int32_t* reversed);
void GenericNormalizedParameterOf(const Sketch& sketch, GObj* path, PointD point, PointD* nearest,
                                  double* normalized);
void WrappedPointAtNormalized(const Sketch& sketch, GObj* path, const double* normalized,
                              int32_t* status, PointD* point);
void BoundedPointAtNormalized(const Sketch& sketch, GObj* path, const double* normalized,
                              int32_t* status, PointD* point);
void ArcPointAtNormalized(const Sketch& sketch, GObj* path, const double* normalized,
                          int32_t* status, PointD* point);
// Out-of-range parameters are replaced by a random one in the sketch's
// visible rectangle.
void GenericClampParameter(Sketch& sketch, GObj* path, double* parameter, double* low,
                           double* high);

// Where the label (index 0..4) of a path object is anchored on screen, in
// the sketch's visible rectangle.
int32_t GetPathAnchorPoint(Sketch& sketch, GObj* obj, int32_t labelIndex, ScreenPoint* anchor);
// Parameter transfer of the point-on-path row: forwards to the path row's
// TransferPointParams; 13 when the recorded genus is not a path.
Status TransferPointOnPathParameter(TransferContext* context);

}  // namespace vel
