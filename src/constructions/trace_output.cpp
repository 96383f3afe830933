/*
 * Draws a trace family in output coordinates through its row's ordinary drawFamily. The row
 * receives a copy of the family with a wrapped iterator, which copies each sample, maps the copy
 * and hands it to the row's own visitor. The owner's screen rectangle is mapped for the length of
 * the call and then put back.
 */
#include "constructions/trace_output.h"

#include <array>
#include <cstring>

#include "engine/geometry/screen_tests.h"

namespace vel {
namespace {

struct MappedWalk {
  const TraceFamily* family;
  int32_t bytes;  // with the colour word
  TraceSampleMap map;
  OutputTransform transform;
  TraceSampleVisit visit;
  void* state;
  std::array<uint8_t, kMaxMappedSampleBytes + 4> copy;
};

bool VisitMapped(void* data, uint8_t* sample) {
  auto* walk = static_cast<MappedWalk*>(data);
  // The stored sample stays unmapped, so a closed family can visit its first one twice. The copy
  // is overwritten by the next sample, so it holds only during the visit.
  std::memcpy(walk->copy.data(), sample, static_cast<size_t>(walk->bytes));
  walk->map(walk->copy.data(), walk->transform);
  return walk->visit(walk->state, walk->copy.data());
}

void IterateMapped(void* data, TraceSampleVisit visit, void* state) {
  auto* walk = static_cast<MappedWalk*>(data);
  walk->visit = visit;
  walk->state = state;
  walk->family->iterate(walk->family->iteratorData, &VisitMapped, walk);
}

int16_t MapEdge(int16_t v, int16_t offset, double scale) {
  // The offset is added before scaling: 100 with offset 20 and scale 2 gives 240.
  return ToScreenCoordinate((static_cast<double>(v) + offset) * scale);
}

}  // namespace

void DrawFamilyMapped(DrawContext* dc, const TraceFamily& family, int32_t kind, int32_t sampleBytes,
                      TraceSampleMap map) {
  const TraceKind* row = GetTraceKind(kind);
  if (dc == nullptr || row == nullptr || row->drawFamily == nullptr || family.owner == nullptr ||
      family.iterate == nullptr || map == nullptr || sampleBytes <= 0 ||
      sampleBytes > kMaxMappedSampleBytes) {
    return;
  }
  // The colour word adds 4 bytes, for which the copy buffer has room beyond the largest sample.
  MappedWalk walk{&family, sampleBytes + (family.perSampleColor != 0 ? 4 : 0),
                  map,     DrawSvc().CurrentOutputTransform(),
                  nullptr, nullptr,
                  {}};
  GObj* owner = family.owner;
  const ShortRect rect = owner->screenRect;
  const OutputTransform& m = walk.transform;
  if (!rect.IsEmpty()) {
    owner->screenRect = ShortRect{
        MapEdge(rect.left, m.offsetX, m.scale), MapEdge(rect.top, m.offsetY, m.scale),
        MapEdge(rect.right, m.offsetX, m.scale), MapEdge(rect.bottom, m.offsetY, m.scale)};
  }
  TraceFamily mapped = family;
  mapped.iterate = &IterateMapped;
  mapped.iteratorData = &walk;
  row->drawFamily(dc, mapped);
  owner->screenRect = rect;
}

}  // namespace vel
