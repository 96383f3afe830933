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
#include "render/path_draw_state.h"
#include "render/render_context.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

// A sample is a 32-bit presence flag, then four bytes per vertex, then the member's colour when
// colours are per sample. For a triangle the vertices start at byte 4 and the colour at byte 4 + 3
// * 4 = 16.
constexpr int32_t kFlagBytes = 4;
constexpr int32_t kVertexBytes = 4;

struct MemberWalk {
  PathDrawState* state;
  std::vector<ScreenPoint> vertices;
};

// Called back by the family's iterate with the MemberWalk as data. An absent member returns true
// just as a drawn one does, so a gap is not reported as a stop.
bool DrawPolygonSample(void* data, uint8_t* sample) {
  auto* walk = static_cast<MemberWalk*>(data);
  PathDrawState* s = walk->state;
  int32_t present = 0;
  std::memcpy(&present, sample, sizeof present);
  if (present == 0) return true;
  // The vertex count is fixed by DrawMembers when it sizes the buffer; each present member
  // overwrites that buffer, so nothing is allocated per sample.
  const size_t bytes = walk->vertices.size() * kVertexBytes;
  std::memcpy(walk->vertices.data(), sample + kFlagBytes, bytes);
  // The first present member fixes the hatch origin for the whole family; moving it per member
  // would shift the pattern from one polygon to the next.
  if (!s->originSet) {
    const ScreenPoint first = walk->vertices.front();
    SetHatchOrigin(s->scope, QPointF(first.x, first.y), &s->brush);
    s->originSet = true;
  }
  if (s->perSampleColour) {
    uint32_t colour = 0;
    std::memcpy(&colour, sample + kFlagBytes + bytes, sizeof colour);
    s->brush.setColor(ArgbToQColor(MakeArgbColor(colour, s->alpha)));
  }
  const auto n = static_cast<int32_t>(walk->vertices.size());
  // Fill first, so that the outline lies on top of it.
  if (s->hasBrush) FillPolygonS(walk->vertices.data(), n, s->context, s->brush);
  if (s->hasPen) DrawPolygonS(walk->vertices.data(), n, s->context, s->pen);
  return true;
}

void DrawMembers(DrawContext* dc, const TraceFamily& family, bool selected) {
  RenderContext* context = AsRenderContext(dc);
  GObj* owner = family.owner;
  // A positive count also guarantees that the vertex buffer is not empty, which the sample
  // callback relies on when it takes the front vertex.
  if (context == nullptr || owner == nullptr || family.iterate == nullptr ||
      family.scratch == nullptr || family.scratch->count <= 0) {
    return;
  }
  try {
    const QBrush brush =
        selected ? QBrush(AreaGObjSelectionBrush::Create(context)) : QBrush(AreaGObjBrush(owner));
    const QPen pen = MakeMarkPen(context);
    const bool outlined = !selected && (owner->displayFlags & kDisplayEmphasized) != 0;
    // The state is given the addresses of the local brush and pen, so both are declared before it
    // and outlive the iteration.
    PathDrawState state(context, family,
                        PathDrawOptions{outlined ? &pen : nullptr, &brush, selected, false});
    MemberWalk walk{&state, std::vector<ScreenPoint>(static_cast<size_t>(family.scratch->count))};
    // Running out of memory here or in the setup above ends the drawing quietly; members already
    // drawn stay.
    family.iterate(family.iteratorData, &DrawPolygonSample, &walk);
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
