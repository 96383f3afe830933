// The polygon row of the path table: the boundary parametrised by arc
// length from vertex 0, u in [0, 1]. A point on the boundary stores the
// record {fraction along its edge (double), edge index (16-bit)}, so that
// it keeps its edge and fraction when the vertices move.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/polygon.h"
#include "engine/base/little_endian.h"
#include "engine/geometry/general_intersection.h"
#include "engine/geometry/line_geometry.h"
#include "engine/geometry/screen_tests.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/shared_slots.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

// Draws allowed for finding a random point inside the visible rectangle; when all of them miss,
// the last one is kept.
constexpr int32_t kTestedTries = 10;
// Four 32-bit words: two for the fraction, one for the edge and one of zeros.
constexpr int32_t kRecordBytes = 16;

// Edge i runs from vertex i to vertex (i + 1) % n. The fraction is 0 at its first vertex and 1 at
// its second.
struct EdgeRecord {
  double fraction = 0.0;
  int32_t edge = 0;
};

// The edge keeps only its low 16 bits. The unused last word is written as 0, so equal records are
// equal word for word.
void StoreRecord(uint32_t* stored, const EdgeRecord& record) {
  if (stored == nullptr) return;
  StoreParameterDouble(stored, record.fraction);
  stored[2] = static_cast<uint16_t>(record.edge);
  stored[3] = 0;
}

// The mask leaves an edge from 0 to 65535, never a negative one, so a reader has only the upper
// bound to check against the vertex count.
EdgeRecord LoadRecord(const uint32_t* items) {
  return EdgeRecord{LoadParameterDouble(items), static_cast<int32_t>(items[2] & 0xffff)};
}

// Entry i of the table is the share of the perimeter covered at the end of edge i, so an edge
// starts where the entry before it ends. On a square the entries are 0.25, 0.5, 0.75 and 1, and
// edge 2 starts at 0.5. The table must have been built before this is called.
double CumulativeBefore(const Polygon* p, int32_t edge) {
  return edge == 0 ? 0.0 : p->perimeterTable[edge - 1].cumulative;
}

double ClampUnit(double u) {
  return u >= 0.0 ? std::min(u, 1.0) : 0.0;  // NaN goes to 0
}

// A parameter outside [0, 1] stops at the nearer end here, whereas PolygonPointAndTangent wraps it
// round.
void PolygonPointAtParameter(const Sketch&, GObj* path, double u, PointD* point, int32_t* defined) {
  if (!HasPolygonLayout(path) || AsPolygon(path)->vertexCount == 0) {
    *defined = 0;
    return;
  }
  PolygonPathPointAt(path, ClampUnit(u), point, nullptr);
  *defined = 1;
}

// Works from the stored record alone and needs no perimeter table. That is how a point stays at
// the same share of the same edge while the edge lengths change.
void PolygonPlacePointOnPath(Sketch& sketch, GObj* path, GObj* point) {
  if (point == nullptr) return;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(point->params, &count);
  if (!HasPolygonLayout(path) || items == nullptr || count < 4) {
    point->defined = 0;
    return;
  }
  const Polygon* p = AsPolygon(path);
  const EdgeRecord record = LoadRecord(items);
  // This also catches a polygon without vertices, for which the modulo below would divide by zero.
  if (record.edge >= p->vertexCount) {
    point->defined = 0;
    return;
  }
  const PointD& a = p->vertices[record.edge];
  const PointD& b = p->vertices[(record.edge + 1) % p->vertexCount];
  // With an edge from (0, 0) to (10, 20) and a fraction of 0.25 the point is (2.5, 5).
  const PointD at{a.x + record.fraction * (b.x - a.x), a.y + record.fraction * (b.y - a.y)};
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !WritePointPosition(point, at)) {
    point->defined = 0;
  }
}

// Nearest boundary point with its record and parameter.
void NearestOnBoundary(GObj* path, PointD q, PointD* nearest, EdgeRecord* record, double* u) {
  // The table is needed for turning the edge and fraction into u at the end.
  Polygon::BuildPerimeterTable(path);
  const Polygon* p = AsPolygon(path);
  const int32_t n = p->vertexCount;
  bool found = false;
  double best = 0.0;
  PointD bestPoint = n > 0 ? p->vertices[0] : PointD{};
  // These values stand when no edge has any length: the first vertex, this record and u = 0.
  EdgeRecord bestRecord{0.333, 0};
  for (int32_t i = 0; i < n; ++i) {
    const PointD& a = p->vertices[i];
    const PointD& b = p->vertices[(i + 1) % n];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double dd = dx * dx + dy * dy;
    // An edge between coincident vertices has no direction, and the projection would divide by
    // zero.
    if (!(dd != 0.0)) continue;
    // The projection of q as a share of the edge. For the edge (0, 0) to (10, 0) and q = (3, 4), t
    // is 30 / 100 = 0.3 and the squared distance is 16.
    double t = ((q.x - a.x) * dx + (q.y - a.y) * dy) / dd;
    // Clamping moves a foot beyond the edge to the nearer vertex.
    t = t >= 0.0 ? std::min(t, 1.0) : 0.0;
    const PointD c{a.x + t * dx, a.y + t * dy};
    const double d2 = (q.x - c.x) * (q.x - c.x) + (q.y - c.y) * (q.y - c.y);
    // The strict comparison keeps the lower edge on a tie. A point nearest to vertex 2 is thus
    // stored as edge 1 with fraction 1, but one nearest to vertex 0 as edge 0 with fraction 0.
    if (!found || d2 < best) {
      found = true;
      best = d2;
      bestPoint = c;
      bestRecord = EdgeRecord{t, i};
    }
  }
  if (nearest != nullptr) *nearest = bestPoint;
  if (record != nullptr) *record = bestRecord;
  if (u != nullptr) {
    if (!found || n == 0) {
      *u = 0.0;
    } else {
      // Interpolates between the table values at the two ends of the edge. Halfway along edge 2 of
      // a square this is 0.5 + 0.5 * 0.25 = 0.625.
      const double before = CumulativeBefore(p, bestRecord.edge);
      *u = before + bestRecord.fraction * (p->perimeterTable[bestRecord.edge].cumulative - before);
    }
  }
}

void PolygonNearestPoint(const Sketch&, GObj* path, PointD q, PointD* nearest, double* parameter,
                         uint32_t* stored) {
  if (!HasPolygonLayout(path)) return;
  EdgeRecord record;
  NearestOnBoundary(path, q, nearest, &record, parameter);
  StoreRecord(stored, record);
}

void PolygonRandomPoints(Sketch& sketch, GObj* path, int32_t preferVisible,
                         const ShortRect* visible, uint32_t* stored, double* parameter,
                         PointD* point) {
  if (!HasPolygonLayout(path)) return;
  if (!path->defined || AsPolygon(path)->vertexCount == 0) {
    // Without a usable boundary the parameter and the fraction on edge 0 are drawn independently,
    // and the point is left untouched.
    const double u = NextRandom15() / 32767.0;
    if (parameter != nullptr) *parameter = u;
    if (stored != nullptr) StoreRecord(stored, EdgeRecord{NextRandom15() / 32767.0, 0});
    return;
  }
  EnsureScreenGeometry(sketch);
  // Repeated draws pay off only if the polygon's screen rectangle meets the visible one. That
  // rectangle has to be current, hence the refresh just above.
  const bool tested =
      preferVisible && visible != nullptr && ShortRect::Overlaps(*visible, path->screenRect);
  const int32_t tries = tested ? kTestedTries : 1;
  double u = 0.0;
  PointD at{};
  for (int32_t i = 0; i < tries; ++i) {
    u = NextRandom15() / 32767.0;
    PolygonPathPointAt(path, u, &at, nullptr);
    const ScreenPoint s = ToScreenPoint(at);
    // The position is replaced by its pixel, so the visibility test and the result refer to the
    // same place.
    at = PointD{static_cast<double>(s.x), static_cast<double>(s.y)};
    if (tested && ShortRect::ContainsPoint(*visible, s.x, s.y)) break;
  }
  // Rounding may have moved the position off the boundary. Projecting it back gives a record and a
  // point that agree with each other, while the parameter handed out is the u that was drawn.
  EdgeRecord record;
  PointD nearest{};
  NearestOnBoundary(path, at, &nearest, &record, nullptr);
  StoreRecord(stored, record);
  if (parameter != nullptr) *parameter = u;
  if (point != nullptr) *point = nearest;
}

void PolygonParameterRange(const Sketch&, GObj*, const ShortRect*, double* low, double* high) {
  if (low != nullptr) *low = 0.0;
  if (high != nullptr) *high = 1.0;
}

// Walks u in even steps but moves a sample back onto each corner it would pass, so that an outline
// joined from the samples does not cut corners.
void PolygonSample(const Sketch&, GObj* path, int32_t count, double, double,
                   PathSampleCallback callback, void* user) {
  if (count <= 0 || callback == nullptr || !HasPolygonLayout(path)) return;
  Polygon::BuildPerimeterTable(path);
  const Polygon* p = AsPolygon(path);
  const int32_t n = p->vertexCount;
  if (n == 0) return;
  // Samples spent on corners 1 to n - 1 are taken out of the even steps. Ten samples on a square
  // give a step of 1/7 and the parameters 0, 0.143, 0.25, 0.393, 0.5 and so on; the last two are
  // both 1.
  const double step = count > n - 1 ? 1.0 / (count - (n - 1)) : 1.0 / count;
  int32_t nextVertex = 1;  // the next vertex not yet sampled
  double u = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    if (k > 0) u = std::min(u + step, 1.0);
    if (nextVertex < n) {
      const double corner = p->perimeterTable[nextVertex - 1].cumulative;
      const int32_t samplesLeft = count - k;
      const int32_t verticesLeft = n - nextVertex;
      // A corner is taken when the step reaches it, or early when the samples left are no more
      // than the corners left. The first sample stays at vertex 0. The next step continues from
      // the corner, not from the value that was passed over.
      if (k > 0 && (u >= corner || samplesLeft <= verticesLeft)) {
        u = corner;
        ++nextVertex;
      }
    }
    PointD pt[2];
    PolygonPathPointAt(const_cast<GObj*>(path), u, &pt[0], &pt[1]);
    callback(user, u, pt, 1);
  }
}

// The parameter is proportional to arc length, so no walk is needed. On a square of side 10, from
// 0.25 to 0.75 is 0.5 * 40 = 20. The result is negative when high is below low.
void PolygonLengthBetween(const Sketch&, GObj* path, double low, double high, double* length) {
  if (length == nullptr || !HasPolygonLayout(path)) return;
  Polygon::BuildPerimeterTable(path);
  *length = (high - low) * AsPolygon(path)->perimeter;
}

void PolygonEncodeParameter(const Sketch&, GObj* path, double u, uint32_t* stored) {
  if (stored == nullptr) return;
  if (!HasPolygonLayout(path) || !path->defined || AsPolygon(path)->vertexCount == 0) {
    // A record is written even when there is nothing to measure, so the caller's storage is filled
    // on every path.
    StoreRecord(stored, EdgeRecord{0.79, 1});
    return;
  }
  Polygon::BuildPerimeterTable(path);
  const Polygon* p = AsPolygon(path);
  u = ClampUnit(u);
  // Finds the first edge whose end reaches u. A corner belongs to the edge that ends there, so
  // 0.25 on a square gives edge 0 with fraction 1. The bound keeps the index on the last edge even
  // if rounding leaves its table entry below u.
  int32_t i = 0;
  while (i < p->vertexCount - 1 && p->perimeterTable[i].cumulative < u) ++i;
  const double before = CumulativeBefore(p, i);
  const double span = p->perimeterTable[i].cumulative - before;
  // For u = 0.6 on a square the edge is 2 and the fraction 1 - (0.75 - 0.6) / 0.25 = 0.4. An edge
  // without length gets 0 instead of a division by zero.
  const double fraction = span > 0.0 ? 1.0 - (p->perimeterTable[i].cumulative - u) / span : 0.0;
  StoreRecord(stored, EdgeRecord{fraction, i});
}

// The record in files and memory: the fraction (double), the edge (16-bit)
// and six bytes of padding written as zeros.
Status RecordConverter(uint8_t* destination, const uint8_t* source, int32_t bytes,
                       int32_t toExternal) {
  if (bytes < 8) return kStatusOk;
  if (toExternal) {
    // Both fields are read before anything is written, so the conversion also works in place.
    double f = 0.0;
    uint32_t edge = 0;
    std::memcpy(&f, source, 8);
    if (bytes >= 12) std::memcpy(&edge, source + 8, 4);
    le::PutDouble(destination, f);
    if (bytes >= 10) le::Put16(destination + 8, static_cast<uint16_t>(edge));
    if (bytes > 10) std::memset(destination + 10, 0, static_cast<size_t>(bytes - 10));
  } else {
    const double f = le::GetDouble(source);
    std::memcpy(destination, &f, 8);
    // The 16-bit edge is widened to a full word, which clears the upper half that LoadRecord masks
    // off.
    const uint32_t edge = bytes >= 10 ? le::Get16(source + 8) : 0;
    if (bytes >= 12) std::memcpy(destination + 8, &edge, 4);
    if (bytes >= 16) std::memset(destination + 12, 0, 4);
  }
  return kStatusOk;
}

Status PolygonTransferPointParams(TransferContext* context) {
  return TransferParamBlock(kRecordBytes, context, kRecordBytes, true, RecordConverter);
}

// The sampler record: the boundary is walked edge by edge for the general
// intersection, which crosses each edge with the other path; the point and
// direction take the fractional part of u, so every parameter is inside.
int32_t PolygonPointAndTangent(const Sketch&, GObj* path, double u, PointD* point,
                               PointD* tangent) {
  if (!HasPolygonLayout(path) || !path->defined || AsPolygon(path)->vertexCount == 0 ||
      !std::isfinite(u)) {
    return 0;
  }
  // Subtracting the floor maps 1.25 to 0.25 and -0.25 to 0.75. An infinite or NaN parameter has no
  // such part and was turned away above.
  PolygonPathPointAt(path, u - std::floor(u), point, tangent);
  return 1;
}

// The index given to the callback is the edge number, which PolygonMapParameter expects back along
// with the position on that edge.
void PolygonSampleAsSegments(const Sketch&, void* context, SampleSegmentFn callback, GObj* path) {
  if (callback == nullptr || !HasPolygonLayout(path) || !path->defined) return;
  const Polygon* p = AsPolygon(path);
  const int32_t n = p->vertexCount;
  for (int32_t i = 0; i < n; ++i) {
    LineGeometry edge;
    LineGeometry::Set(p->vertices[i], p->vertices[(i + 1) % n], &edge);
    callback(context, i, edge);
  }
}

// Turns a position on one edge into the boundary parameter: edge 3 of a square at 0.5 gives 0.875.
// With an edge out of range the local value comes back unchanged.
double PolygonMapParameter(const Sketch&, GObj* path, int32_t edge, double local) {
  if (!HasPolygonLayout(path) || edge < 0 || edge >= AsPolygon(path)->vertexCount) return local;
  Polygon::BuildPerimeterTable(path);
  const Polygon* p = AsPolygon(path);
  const double before = CumulativeBefore(p, edge);
  return before + local * (p->perimeterTable[edge].cumulative - before);
}

// The record is built on the first call and lives until the program ends, so callers may keep the
// pointer.
const PathSamplingInfo* PolygonSamplingInfo() {
  static const PathSamplingInfo info = [] {
    PathSamplingInfo i;
    i.pointAndTangent = &PolygonPointAndTangent;
    i.sampleAsSegments = &PolygonSampleAsSegments;
    i.mapParameter = &PolygonMapParameter;
    return i;
  }();
  return &info;
}

}  // namespace

void InstallPolygonPathRow() {
  PathClass* row = MutablePathClass(kPathPolygon);
  row->PointAtParameter = &PolygonPointAtParameter;
  row->PlacePointOnPath = &PolygonPlacePointOnPath;
  row->RandomPoints = &PolygonRandomPoints;
  row->NearestPoint = &PolygonNearestPoint;
  row->ParameterRange = &PolygonParameterRange;
  row->Sample = &PolygonSample;
  row->TransferPointParams = &PolygonTransferPointParams;
  row->LengthBetween = &PolygonLengthBetween;
  row->EncodeParameter = &PolygonEncodeParameter;
  row->GetSamplingInfo = &PolygonSamplingInfo;
}

}  // namespace vel
