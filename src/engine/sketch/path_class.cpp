// The path table and the routines that several kinds of path share.
#include "engine/sketch/path_class.h"

#include <array>
#include <cmath>
#include <cstring>

#include "engine/base/constants.h"
#include "engine/base/little_endian.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/file_code_maps.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

// The Point record is the header followed by x and y.
struct PointLayout : GObj {
  double x;
  double y;
};
static_assert(IsObjectRecord<PointLayout>());
// ReadPointPosition and WritePointPosition reach x and y by offset from sizeof(GObj), so padding
// before x would make them miss the fields.
static_assert(sizeof(PointLayout) == sizeof(GObj) + 2 * sizeof(double),
              "point coordinates must follow the header directly");
constexpr uint32_t kPointXOffset = sizeof(GObj);

// Slots not set here stay null, which is why the shared routines test a slot before they call it.
std::array<PathClass, kPathRowCount> DefaultRows() {
  std::array<PathClass, kPathRowCount> rows{};
  for (int32_t r = 0; r < kPathRowCount; ++r) {
    PathClass& row = rows[static_cast<size_t>(r)];
    // Two 32-bit words hold one double, the parameter that StraightPlacePointOnPath loads; polygon
    // and circle rows reserve four.
    row.paramBlockWords = (r == kPathPolygon || r == kPathCircle) ? 4 : 2;
    // Polygons store {fraction, edge} and transfer it themselves.
    if (r != kPathPolygon) row.TransferPointParams = TransferPointParams;
  }
  // Goes by row number: whatever lies from kPathSegment to kPathAxis gets the straight routines,
  // so renumbering the rows changes who is included.
  for (int32_t r = kPathSegment; r <= kPathAxis; ++r) {
    PathClass& row = rows[static_cast<size_t>(r)];
    row.PlacePointOnPath = StraightPlacePointOnPath;
    row.EncodeParameter = IdentityEncodeParameter;
    row.SpanBetween = GenericSpanBetween;
  }
  rows[kPathSegment].ParameterDomain = DomainBounded;
  rows[kPathRay].ParameterDomain = DomainStartOnly;
  rows[kPathLine].ParameterDomain = DomainUnbounded;
  rows[kPathAxis].ParameterDomain = DomainUnbounded;
  rows[kPathPolygon].ParameterDomain = DomainClosed;
  rows[kPathCircle].ParameterDomain = DomainClosed;

  rows[kPathLocus].EncodeParameter = IdentityEncodeParameter;
  rows[kPathPolygon].SpanBetween = GenericSpanBetween;
  // Circle parameters are angles that wrap at two pi, not fractions that wrap at 1, hence a span
  // routine of its own.
  rows[kPathCircle].SpanBetween = AngleSpanBetween;

  for (int32_t r : {kPathSegment, kPathRay, kPathLine, kPathPolygon, kPathArc}) {
    rows[static_cast<size_t>(r)].NormalizedParameterOf = GenericNormalizedParameterOf;
  }
  rows[kPathSegment].PointAtNormalized = BoundedPointAtNormalized;
  rows[kPathPolygon].PointAtNormalized = WrappedPointAtNormalized;
  // Arc rows get no ParameterDomain here; ArcPointAtNormalized treats them as bounded until that
  // slot is filled.
  rows[kPathArc].PointAtNormalized = ArcPointAtNormalized;

  for (int32_t r : {kPathSegment, kPathPolygon, kPathCircle, kPathLocus, kPathArc}) {
    rows[static_cast<size_t>(r)].ClampParameter = GenericClampParameter;
  }
  return rows;
}

// Built on first use, so code that runs during static initialization can already ask for a row.
std::array<PathClass, kPathRowCount>& Rows() {
  static std::array<PathClass, kPathRowCount> rows = DefaultRows();
  return rows;
}

// Screen integer of a sketch coordinate; false for NaN, which has none.
bool ToScreen(double v, int16_t* out) {
  // NaN fails both comparisons below and would reach the integer cast, whose result is then
  // undefined.
  if (std::isnan(v)) return false;
  // The limits fit int16_t and also catch the infinities. Between them halves round upward: 2.5
  // gives 3, -2.5 gives -2.
  if (v >= 30000.0) {
    *out = 30000;
  } else if (v <= -30000.0) {
    *out = -30000;
  } else {
    *out = static_cast<int16_t>(std::floor(v + 0.5));
  }
  return true;
}

// All four edges count as inside.
bool Contains(const ShortRect& r, const ScreenPoint& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

const PathClass* GetPathClass(int32_t row) {
  if (row < 0 || row >= kPathRowCount) return nullptr;
  return &Rows()[static_cast<size_t>(row)];
}

PathClass* MutablePathClass(int32_t row) {
  if (row < 0 || row >= kPathRowCount) return nullptr;
  return &Rows()[static_cast<size_t>(row)];
}

// Assigns into the same array, so row pointers handed out earlier stay valid, but slots filled
// through MutablePathClass fall back to their defaults.
void ResetPathClasses() {
  Rows() = DefaultRows();
}

// Gives kNoPathRow for an unknown genus as well as for one that is no path, so callers need a
// single test.
int32_t PathRowOf(int32_t genus) {
  const GenusDesc* desc = GetGenus(genus);
  if (desc == nullptr || desc->pathClass < 0 || desc->pathClass >= kPathRowCount) {
    return kNoPathRow;
  }
  return desc->pathClass;
}

const PathClass* PathClassOf(const GObj* obj) {
  if (obj == nullptr) return nullptr;
  return GetPathClass(PathRowOf(obj->genus));
}

// Copied bytewise because the words are aligned for 32 bits only, which a direct read as a double
// does not allow for.
double LoadParameterDouble(const uint32_t* words) {
  double v = 0.0;
  std::memcpy(&v, words, sizeof v);
  return v;
}

void StoreParameterDouble(uint32_t* words, double value) {
  std::memcpy(words, &value, sizeof value);
}

bool ReadPointPosition(const GObj* point, PointD* position) {
  // The 16 bytes are x and y. Only the record's size is tested, so the caller must know that the
  // object keeps its coordinates right after the header.
  if (point == nullptr || point->allocatedSize < kPointXOffset + 16) return false;
  const auto* base = reinterpret_cast<const uint8_t*>(point) + kPointXOffset;
  std::memcpy(&position->x, base, 8);
  std::memcpy(&position->y, base + 8, 8);
  return true;
}

bool WritePointPosition(GObj* point, PointD position) {
  if (point == nullptr || point->allocatedSize < kPointXOffset + 16) return false;
  auto* base = reinterpret_cast<uint8_t*>(point) + kPointXOffset;
  std::memcpy(base, &position.x, 8);
  std::memcpy(base + 8, &position.y, 8);
  return true;
}

// Derives the point's position from the parameter stored in its own block. Any missing piece
// leaves the point undefined with its old coordinates, rather than failing.
void StraightPlacePointOnPath(Sketch& sketch, GObj* path, GObj* point) {
  if (point == nullptr) return;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(point->params, &count);
  const PathClass* row = PathClassOf(path);
  if (items == nullptr || count < 2 || row == nullptr || row->PointAtParameter == nullptr) {
    point->defined = 0;
    return;
  }
  PointD p{};
  int32_t defined = 0;
  row->PointAtParameter(sketch, path, LoadParameterDouble(items), &p, &defined);
  // A record too short for coordinates makes the point undefined, even if the path had an answer.
  if (!WritePointPosition(point, p)) defined = 0;
  point->defined = defined;
}

int32_t DomainClosed(const Sketch&, GObj*) {
  return kDomainClosed;
}
int32_t DomainBounded(const Sketch&, GObj*) {
  return kDomainBounded;
}
int32_t DomainStartOnly(const Sketch&, GObj*) {
  return kDomainStartOnly;
}
int32_t DomainUnbounded(const Sketch&, GObj*) {
  return kDomainUnbounded;
}

void IdentityEncodeParameter(const Sketch&, GObj*, double parameter, uint32_t* stored) {
  if (stored != nullptr) StoreParameterDouble(stored, parameter);
}

// Measures the stretch between two parameters and reports the range it lies in: 0 to 1 on closed
// and bounded paths, 0 to the larger parameter on a start-only path, and just the two parameters
// on an unbounded one. The reversed flag starts as 1 when first is the smaller.
int32_t GenericSpanBetween(const Sketch& sketch, GObj* path, double first, double second,
                           double* range, double* length, int32_t* reversed) {
  const PathClass* row = PathClassOf(path);
  double low = first < second ? first : second;
  double high = first < second ? second : first;
  int32_t rev = first < second ? 1 : 0;
  double len = 0.0;
  // Measured before low and high are widened to the domain below; later it would give the length
  // of the whole range.
  if (row != nullptr && row->LengthBetween != nullptr)
    row->LengthBetween(sketch, path, low, high, &len);
  const int32_t domain = (row != nullptr && row->ParameterDomain != nullptr)
                             ? row->ParameterDomain(sketch, path)
                             : kDomainUnbounded;
  if (domain == kDomainClosed || domain == kDomainBounded) {
    low = 0.0;
    high = 1.0;
  } else if (domain == kDomainStartOnly) {
    low = 0.0;
  }
  if (domain == kDomainClosed) {
    // The shorter way round.
    double full = 0.0;
    // A closed domain can only have come from the row, so row is not null here.
    if (row->LengthBetween != nullptr) row->LengthBetween(sketch, path, 0.0, 1.0, &full);
    // With a full length of 10 and a stretch of 8 between 0.1 and 0.9, the other way round is 2:
    // the length becomes 2 and the flag flips from 1 to 0.
    if (len > full - len) {
      len = full - len;
      rev = rev ? 0 : 1;
    }
  }
  if (range != nullptr) {
    range[0] = low;
    range[1] = high;
  }
  if (length != nullptr) *length = len;
  if (reversed != nullptr) *reversed = rev;
  return 1;
}

// The circle's counterpart of GenericSpanBetween, with angles in radians that must lie at most two
// pi apart.
int32_t AngleSpanBetween(const Sketch& sketch, GObj* path, double first, double second,
                         double* range, double* length, int32_t* reversed) {
  const PathClass* row = PathClassOf(path);
  int32_t rev = first < second ? 1 : 0;
  double d = first < second ? second - first : first - second;
  // For 0.5 and 6.0 the difference 5.5 exceeds pi, so the span becomes about 0.78 the other way
  // round and the flag flips from 1 to 0.
  if (d > kPi) {
    d = kTwoPi - d;
    rev = rev ? 0 : 1;
  }
  double len = 0.0;
  // Measured from 0 because on a circle the length depends on the angle between the points, not on
  // where it starts.
  if (row != nullptr && row->LengthBetween != nullptr)
    row->LengthBetween(sketch, path, 0.0, d, &len);
  if (range != nullptr) {
    range[0] = 0.0;
    range[1] = kTwoPi;
  }
  if (length != nullptr) *length = len;
  if (reversed != nullptr) *reversed = rev;
  return 1;
}

void GenericNormalizedParameterOf(const Sketch& sketch, GObj* path, PointD point, PointD* nearest,
                                  double* normalized) {
  const PathClass* row = PathClassOf(path);
  // Without a NearestPoint slot the outputs stay untouched, so the caller should set them
  // beforehand.
  if (row == nullptr || row->NearestPoint == nullptr) return;
  row->NearestPoint(sketch, path, point, nearest, normalized, nullptr);
}

void WrappedPointAtNormalized(const Sketch& sketch, GObj* path, const double* normalized,
                              int32_t* status, PointD* point) {
  // Without a parameter the path is not consulted: the answer is the fixed point (0, 1), marked as
  // defined.
  if (normalized == nullptr) {
    *point = PointD{0.0, 1.0};
    *status = kPathPointDefined;
    return;
  }
  const PathClass* row = PathClassOf(path);
  // Infinity must be stopped here, since subtracting its floor would give NaN.
  if (!std::isfinite(*normalized) || row == nullptr || row->PointAtParameter == nullptr) {
    *status = kPathPointUndefined;
    return;
  }
  // Keeps the fractional part: 1.25 becomes 0.25, -0.25 becomes 0.75, and 1.0 becomes 0.0, the
  // same place on a closed path.
  const double u = *normalized - std::floor(*normalized);
  int32_t defined = 0;
  row->PointAtParameter(sketch, path, u, point, &defined);
  *status = defined ? kPathPointDefined : kPathPointUndefined;
}

void BoundedPointAtNormalized(const Sketch& sketch, GObj* path, const double* normalized,
                              int32_t* status, PointD* point) {
  if (normalized == nullptr) {
    *point = PointD{0.0, 1.0};
    *status = kPathPointDefined;
    return;
  }
  // Nothing wraps here: 1.25 is outside, while 1.0 is still the path's end. The negated test also
  // sends NaN this way.
  if (!(*normalized >= 0.0 && *normalized <= 1.0)) {
    *status = kPathPointOutside;
    return;
  }
  const PathClass* row = PathClassOf(path);
  if (row == nullptr || row->PointAtParameter == nullptr) {
    *status = kPathPointUndefined;
    return;
  }
  int32_t defined = 0;
  row->PointAtParameter(sketch, path, *normalized, point, &defined);
  *status = defined ? kPathPointDefined : kPathPointUndefined;
}

void ArcPointAtNormalized(const Sketch& sketch, GObj* path, const double* normalized,
                          int32_t* status, PointD* point) {
  const PathClass* row = PathClassOf(path);
  // Asked for each path object, since the slot receives the path and may answer differently from
  // one arc to the next.
  const bool closed = row != nullptr && row->ParameterDomain != nullptr &&
                      row->ParameterDomain(sketch, path) == kDomainClosed;
  if (closed) {
    WrappedPointAtNormalized(sketch, path, normalized, status, point);
  } else {
    BoundedPointAtNormalized(sketch, path, normalized, status, point);
  }
}

// Reports the range, 0 to 1 unless the row has its own, and replaces a parameter outside it. The
// replacement is not the nearer bound but the parameter of a random point on the path.
void GenericClampParameter(Sketch& sketch, GObj* path, double* parameter, double* low,
                           double* high) {
  const PathClass* row = PathClassOf(path);
  double lo = 0.0;
  double hi = 1.0;
  if (row != nullptr && row->ParameterRange != nullptr)
    row->ParameterRange(sketch, path, nullptr, &lo, &hi);
  if (low != nullptr) *low = lo;
  if (high != nullptr) *high = hi;
  // The bounds are already written, so a null parameter serves to ask for the range alone. NaN
  // fails both comparisons and is replaced like a value outside.
  if (parameter == nullptr || (*parameter >= lo && *parameter <= hi)) return;
  if (row == nullptr || row->RandomPoints == nullptr) return;
  // Required by the call but dropped afterwards; only the new parameter is kept.
  uint32_t stored[4] = {};
  PointD point{};
  row->RandomPoints(sketch, path, 1, &sketch.visibleRect, stored, parameter, &point);
}

// Finds a visible screen point on the path to anchor something at. The anchor is set in every
// case: on a result of 0 it is the centre of the visible area.
int32_t GetPathAnchorPoint(Sketch& sketch, GObj* obj, int32_t labelIndex, ScreenPoint* anchor) {
  const ShortRect visible = sketch.visibleRect;
  const ScreenPoint centre{static_cast<int16_t>((visible.left + visible.right) / 2),
                           static_cast<int16_t>((visible.top + visible.bottom) / 2)};
  *anchor = centre;
  const PathClass* row = PathClassOf(obj);
  if (row == nullptr || row->PointAtParameter == nullptr) return 0;
  if (labelIndex < 0) labelIndex = 0;
  if (labelIndex > 4) labelIndex = 4;

  double low = 0.0;
  double high = 1.0;
  if (row->ParameterRange != nullptr) row->ParameterRange(sketch, obj, &visible, &low, &high);
  // Five evenly spaced places that avoid both ends: on a range of 0 to 1, index 0 gives 1/6, index
  // 2 gives 0.5 and index 4 gives 5/6.
  const double t = low + (labelIndex + 1) / 6.0 * (high - low);
  PointD point{};
  int32_t defined = 0;
  row->PointAtParameter(sketch, obj, t, &point, &defined);
  // Only the first point's defined flag counts: an undefined path position
  // is never replaced by a random one.
  auto accept = [&](const PointD& p) {
    ScreenPoint s;
    if (!defined || !ToScreen(p.x, &s.x) || !ToScreen(p.y, &s.y) || !Contains(visible, s)) {
      return false;
    }
    *anchor = s;
    return true;
  };
  if (accept(point)) return 1;
  // The regular place was off screen or had no screen position, so up to ten random points get a
  // chance.
  for (int32_t i = 0; i < 10 && row->RandomPoints != nullptr; ++i) {
    uint32_t stored[4] = {};
    double parameter = 0.0;
    PointD candidate{};
    row->RandomPoints(sketch, obj, 1, &visible, stored, &parameter, &candidate);
    if (accept(candidate)) return 1;
  }
  *anchor = centre;
  return 0;
}

// Finds the genus of the path that the point lies on, from the live object or from the first word
// of the stored block, and leaves the transfer itself to that path's row.
Status TransferPointOnPathParameter(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  const TransferEndpoint& src = context->source;
  int32_t genus = kGenusInvalid;
  if (src.kind == kEndpointObject) {
    // A point on a path always has its path as first parent.
    const GObj* point = EndpointObject(*context, src);
    if (point == nullptr) return kStatusMissingBlock;
    const Sketch* sketch = TransferSketch(*context);
    const GObj* path =
        sketch->At(static_cast<ObjRef>(sketch->heap.GetPointerAt(point->parents, 0)));
    if (path == nullptr) return kStatusNotInVersion;
    genus = path->genus;
  } else if (src.kind == kEndpointMemory || src.kind == kEndpointFile) {
    // The word read below takes four bytes, so known sizes of 0 to 3 are refused; a size of -1
    // passes without a length test.
    if (src.position == nullptr || src.size < -1 || (src.size >= 0 && src.size < 4)) {
      return kStatusMalformed;
    }
    // Only looked at: the position does not move, so the row's routine starts at this same word.
    const uint32_t word = le::Get32(src.position);
    if (src.kind == kEndpointMemory) {
      // In memory the upper half of the word is the genus itself; in a file it is a code that must
      // be mapped first.
      genus = static_cast<int32_t>(word >> 16);
    } else {
      // With the flag set only the low byte of the upper half counts: 0x01050000 gives code 5, but
      // without the flag it gives 261, which the next test refuses.
      const uint32_t code = src.formatFlag ? (word >> 16) & 0xff : word >> 16;
      if (code >= 100) return kStatusNotInVersion;
      genus = GenusFromFileCode(static_cast<int32_t>(code));
      if (genus == kGenusInvalid) return kStatusNotInVersion;
    }
  } else {
    return kStatusMalformed;
  }
  const PathClass* row = GetPathClass(PathRowOf(genus));
  // Polygon rows start without this slot, so their transfer is refused until one is installed.
  if (row == nullptr || row->TransferPointParams == nullptr) return kStatusNotInVersion;
  return row->TransferPointParams(context);
}

}  // namespace vel
