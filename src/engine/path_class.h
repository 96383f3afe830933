#pragma once
// The curve operations of every kind of path (segments, rays, lines, axes,
// polygon boundaries, circles, loci and plots, arcs): one row per kind, one
// fixed sequence of slots per row, so that points on paths, intersections,
// tick marks and label placement work without knowing the kind of path.
// Rows start with the shared routines below; the class code installs the
// kind-specific slots at start-up.
#include <cstdint>

#include "engine/class_table.h"
#include "engine/geometry_types.h"
#include "engine/gobj.h"
#include "engine/status.h"

namespace vel {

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
  void (*PointAtParameter)(GObj* path, double parameter, PointD* point, int32_t* defined) = nullptr;
  void (*PlacePointOnPath)(GObj* path, GObj* point) = nullptr;
  void (*RandomPoints)(GObj* path, int32_t preferVisible, const ShortRect* visible,
                       uint32_t* stored, double* parameter, PointD* point) = nullptr;
  // stored may be null.
  void (*NearestPoint)(GObj* path, PointD point, PointD* nearest, double* parameter,
                       uint32_t* stored) = nullptr;
  void (*ParameterRange)(GObj* path, const ShortRect* visible, double* low, double* high) = nullptr;
  void (*ClampParameter)(GObj* path, double* parameter, double* low, double* high) = nullptr;
  void (*Sample)(GObj* path, int32_t count, double low, double high, PathSampleCallback callback,
                 void* user) = nullptr;
  Status (*TransferPointParams)(TransferContext* context) = nullptr;
  int32_t (*ParameterDomain)(GObj* path) = nullptr;
  void (*LengthBetween)(GObj* path, double low, double high, double* length) = nullptr;
  void (*EncodeParameter)(GObj* path, double parameter, uint32_t* stored) = nullptr;
  // range[0..1] the ordered range; returns 1.
  int32_t (*SpanBetween)(GObj* path, double first, double second, double* range, double* length,
                         int32_t* reversed) = nullptr;
  void (*NormalizedParameterOf)(GObj* path, PointD point, PointD* nearest,
                                double* normalized) = nullptr;
  // normalized null: *point receives the domain (low, high).
  void (*PointAtNormalized)(GObj* path, const double* normalized, int32_t* status,
                            PointD* point) = nullptr;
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
void StraightPlacePointOnPath(GObj* path, GObj* point);
int32_t DomainClosed(GObj* path);
int32_t DomainBounded(GObj* path);
int32_t DomainStartOnly(GObj* path);
int32_t DomainUnbounded(GObj* path);
void IdentityEncodeParameter(GObj* path, double parameter, uint32_t* stored);
int32_t GenericSpanBetween(GObj* path, double first, double second, double* range, double* length,
                           int32_t* reversed);
// The same with angles: the shorter way round the circle, range [0, 2 pi].
int32_t AngleSpanBetween(GObj* path, double first, double second, double* range, double* length,
                         int32_t* reversed);
void GenericNormalizedParameterOf(GObj* path, PointD point, PointD* nearest, double* normalized);
void WrappedPointAtNormalized(GObj* path, const double* normalized, int32_t* status, PointD* point);
void BoundedPointAtNormalized(GObj* path, const double* normalized, int32_t* status, PointD* point);
void ArcPointAtNormalized(GObj* path, const double* normalized, int32_t* status, PointD* point);
void GenericClampParameter(GObj* path, double* parameter, double* low, double* high);

// Where the label (index 0..4) of a path object is anchored on screen.
int32_t GetPathAnchorPoint(GObj* obj, int32_t labelIndex, ScreenPoint* anchor);

// Parameter transfer of the point-on-path row: forwards to the path row's
// TransferPointParams; 13 when the recorded genus is not a path.
Status TransferPointOnPathParameter(TransferContext* context);

}  // namespace vel
