// The polygon row of the trace kinds: a sample is the defined flag and the
// rounded vertices; the family is hit where any member's outline encloses
// the point, and drawn for output by mapping the members into output
// pixels for the drawing layer's family painter.
#include <cstring>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "constructions/polygon.h"
#include "constructions/trace_kind.h"
#include "engine/geometry/screen_tests.h"
#include "engine/services/draw_services.h"
#include "engine/sketch/screen_geometry.h"

namespace vel {
namespace {

constexpr int32_t kFlagBytes = 4;
constexpr int32_t kVertexBytes = 4;

int32_t VertexCountOf(const GObj* traced) {
  return HasPolygonLayout(traced) ? AsPolygon(traced)->vertexCount : 0;
}

int32_t PolygonSampleSize(GObj* traced, int32_t) {
  return kFlagBytes + kVertexBytes * VertexCountOf(traced);
}

uint8_t* WritePolygonSample(GObj* traced, uint8_t* at, TraceScratch* scratch) {
  if (at == nullptr || scratch == nullptr) return at;
  const int32_t n = scratch->count;
  int32_t defined =
      HasPolygonLayout(traced) && traced->defined != 0 && AsPolygon(traced)->vertexCount == n ? 1
                                                                                              : 0;
  if (defined != 0 && ScreenUpdateHeldBack(traced)) Polygon::RefreshScreenCopies(traced);
  std::memcpy(at, &defined, sizeof defined);
  if (defined != 0) {
    std::memcpy(at + kFlagBytes, AsPolygon(traced)->screenVertices,
                static_cast<size_t>(n) * kVertexBytes);
  }
  return at + kFlagBytes + kVertexBytes * n;
}

TraceSampleWriter BeginPolygonSamples(GObj* traced, int32_t, TraceScratch* scratch, int32_t) {
  if (scratch != nullptr) {
    scratch->traced = traced != nullptr ? traced->self : kNoObject;
    scratch->genus = traced != nullptr ? traced->genus : 0;
    scratch->count = VertexCountOf(traced);
  }
  return &WritePolygonSample;
}

struct HitWalk {
  ScreenPoint point;
  int32_t count;
  std::vector<ScreenPoint> vertices;
  bool hit;
};

bool HitMember(void* state, uint8_t* sample) {
  auto* walk = static_cast<HitWalk*>(state);
  int32_t defined = 0;
  std::memcpy(&defined, sample, sizeof defined);
  if (defined == 0) return true;
  std::memcpy(walk->vertices.data(), sample + kFlagBytes,
              static_cast<size_t>(walk->count) * kVertexBytes);
  walk->hit = PointInShortPolygon(walk->point, walk->vertices.data(), walk->count) != 0;
  return !walk->hit;
}

int32_t HitTestPolygonFamily(Sketch&, const TraceFamily& family, ScreenPoint point) {
  if (family.iterate == nullptr || family.scratch == nullptr || family.scratch->count <= 0) {
    return 0;
  }
  try {
    HitWalk walk{point, family.scratch->count, {}, false};
    walk.vertices.resize(static_cast<size_t>(walk.count));
    family.iterate(family.iteratorData, &HitMember, &walk);
    return walk.hit ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// The members as they were before they were mapped into output pixels; a
// closed family visits its first member twice, which is mapped once.
struct ScaleWalk {
  int32_t count;
  OutputTransform map;
  std::set<uint8_t*> seen;
  std::vector<std::pair<uint8_t*, std::vector<uint8_t>>> saved;
};

int16_t Mapped(int16_t v, int16_t offset, double scale) {
  return ToScreenCoordinate((static_cast<double>(v) + offset) * scale);
}

bool ScaleMember(void* state, uint8_t* sample) {
  auto* walk = static_cast<ScaleWalk*>(state);
  if (!walk->seen.insert(sample).second) return true;
  int32_t defined = 0;
  std::memcpy(&defined, sample, sizeof defined);
  if (defined == 0) return true;
  const size_t bytes = static_cast<size_t>(walk->count) * kVertexBytes;
  uint8_t* vertices = sample + kFlagBytes;
  walk->saved.emplace_back(vertices, std::vector<uint8_t>(vertices, vertices + bytes));
  for (int32_t i = 0; i < walk->count; ++i) {
    ScreenPoint p;
    std::memcpy(&p, vertices + i * kVertexBytes, sizeof p);
    p.x = Mapped(p.x, walk->map.offsetX, walk->map.scale);
    p.y = Mapped(p.y, walk->map.offsetY, walk->map.scale);
    std::memcpy(vertices + i * kVertexBytes, &p, sizeof p);
  }
  return true;
}

void DrawPolygonFamilyScaled(DrawContext* dc, const TraceFamily& family, OutputRecord*) {
  const TraceKind* row = GetTraceKind(kTraceKindPolygon);
  if (dc == nullptr || row->drawFamily == nullptr || family.owner == nullptr ||
      family.iterate == nullptr || family.scratch == nullptr || family.scratch->count <= 0) {
    return;
  }
  GObj* owner = family.owner;
  const ShortRect rect = owner->screenRect;
  ScaleWalk walk{family.scratch->count, DrawSvc().CurrentOutputTransform(), {}, {}};
  try {
    // Each member is saved before it is mapped, so whatever was mapped is
    // put back below even when memory runs out halfway.
    family.iterate(family.iteratorData, &ScaleMember, &walk);
    const OutputTransform& m = walk.map;
    owner->screenRect =
        ShortRect{Mapped(rect.left, m.offsetX, m.scale), Mapped(rect.top, m.offsetY, m.scale),
                  Mapped(rect.right, m.offsetX, m.scale), Mapped(rect.bottom, m.offsetY, m.scale)};
    row->drawFamily(dc, family);
  } catch (const std::bad_alloc&) {
  }
  for (const auto& [at, bytes] : walk.saved) std::memcpy(at, bytes.data(), bytes.size());
  owner->screenRect = rect;
}

}  // namespace

void InstallPolygonTraceKind() {
  TraceKind* row = MutableTraceKind(kTraceKindPolygon);
  row->sampleSize = &PolygonSampleSize;
  row->beginWriting = &BeginPolygonSamples;
  // Plain and selected family drawing belong to the drawing layer, which
  // fills drawFamily and drawFamilySelected of this row.
  row->drawFamilyScaled = &DrawPolygonFamilyScaled;
  row->hitTestFamily = &HitTestPolygonFamily;
}

}  // namespace vel
