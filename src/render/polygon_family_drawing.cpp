// The polygon row's family drawing: every present member of a locus or
// iterated image of polygons filled in the family's fill (each in its own
// colour when the family colours its members), outlined in the mark
// colour while the family is emphasized; selected, the hatch alone.
#include <cstring>
#include <new>
#include <vector>

#include "constructions/trace_kind.h"
#include "render/colors.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/render_context.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

constexpr int32_t kFlagBytes = 4;
constexpr int32_t kVertexBytes = 4;

struct MemberState {
  RenderContext* context;
  const ObjectDrawScope* scope;
  QBrush brush;
  bool outline;
  QPen pen;
  bool perSampleColor;
  double alpha;
  bool originSet;
  std::vector<ScreenPoint> vertices;
};

bool DrawPolygonSample(void* state, uint8_t* sample) {
  auto* s = static_cast<MemberState*>(state);
  int32_t present = 0;
  std::memcpy(&present, sample, sizeof present);
  if (present == 0) return true;
  const size_t bytes = s->vertices.size() * kVertexBytes;
  std::memcpy(s->vertices.data(), sample + kFlagBytes, bytes);
  if (!s->originSet) {
    const ScreenPoint first = s->vertices.front();
    SetHatchOrigin(*s->scope, QPointF(first.x, first.y), &s->brush);
    s->originSet = true;
  }
  if (s->perSampleColor) {
    uint32_t colour = 0;
    std::memcpy(&colour, sample + kFlagBytes + bytes, sizeof colour);
    s->brush.setColor(ArgbToQColor(MakeArgbColor(colour, s->alpha)));
  }
  const auto n = static_cast<int32_t>(s->vertices.size());
  FillPolygonS(s->vertices.data(), n, s->context, s->brush);
  if (s->outline) DrawPolygonS(s->vertices.data(), n, s->context, s->pen);
  return true;
}

void DrawMembers(DrawContext* dc, const TraceFamily& family, bool selected) {
  RenderContext* context = AsRenderContext(dc);
  GObj* owner = family.owner;
  if (context == nullptr || owner == nullptr || family.iterate == nullptr ||
      family.scratch == nullptr || family.scratch->count <= 0) {
    return;
  }
  try {
    ObjectDrawScope scope(context, owner);
    MemberState state{
        context,
        &scope,
        selected ? QBrush(AreaGObjSelectionBrush::Create(context)) : QBrush(AreaGObjBrush(owner)),
        !selected && (owner->displayFlags & kDisplayEmphasized) != 0,
        MakeMarkPen(context),
        !selected && family.perSampleColor != 0,
        ObjectAlphaFactor(owner),
        false,
        std::vector<ScreenPoint>(static_cast<size_t>(family.scratch->count))};
    family.iterate(family.iteratorData, &DrawPolygonSample, &state);
  } catch (const std::bad_alloc&) {
  }
}

void DrawPolygonFamily(DrawContext* dc, const TraceFamily& family) {
  DrawMembers(dc, family, false);
}

void DrawPolygonFamilySelection(DrawContext* dc, const TraceFamily& family) {
  DrawMembers(dc, family, true);
}

}  // namespace

void InstallPolygonFamilyDrawing() {
  TraceKind* row = MutableTraceKind(kTraceKindPolygon);
  row->drawFamily = &DrawPolygonFamily;
  row->drawFamilySelected = &DrawPolygonFamilySelection;
}

}  // namespace vel
