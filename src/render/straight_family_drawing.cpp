// The straight row's family drawing: every shown member's segment in the
// family's pen (or its own colour), pixel-exact device lines when every
// member runs horizontally or every one vertically and the pen allows it;
// selected, two thin parallels per member, thinned on large families.
#include <QColor>
#include <QPen>
#include <QPointF>
#include <cmath>
#include <new>

#include "constructions/trace_samples.h"
#include "engine/geometry/screen_tests.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/output_state.h"
#include "render/path_draw_state.h"
#include "render/render_context.h"
#include "render/sampled_shapes.h"
#include "render/segment_clip.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

constexpr int32_t kSampleBytes = sizeof(StraightTraceSample);

// Directions met so far: 0 none, 1 all vertical, 2 all horizontal, 3 mixed.
constexpr int32_t kVertical = 1;
constexpr int32_t kHorizontal = 2;
constexpr int32_t kMixed = 3;

bool ClassifySampleDirection(void* data, uint8_t* sample) {
  auto* code = static_cast<int32_t*>(data);
  const auto s = ReadTraceSample<StraightTraceSample>(sample);
  if (s.defined == 0) return true;
  if (s.y0 == s.y1) {
    *code = *code == kVertical || *code == kMixed ? kMixed : kHorizontal;
  } else if (s.x0 == s.x1) {
    *code = *code == kHorizontal || *code == kMixed ? kMixed : kVertical;
  } else {
    *code = kMixed;
  }
  return *code != kMixed;
}

// Device lines draw the same pixels as the vector form only for an opaque,
// solid pen of an odd whole width in one colour.
bool CanUseDeviceLines(const PathDrawState& state, ColorRef* colour, int32_t* width) {
  if (state.perSampleColour || !state.hasPen) return false;
  const QPen& pen = state.pen;
  if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern) return false;
  const QColor c = pen.color();
  if (c.alpha() != 255) return false;
  const double w = pen.widthF();
  if (!(w >= 1) || w > 255 || w != std::floor(w) || static_cast<int32_t>(w) % 2 == 0) return false;
  *colour = Rgb(static_cast<uint32_t>(c.red()), static_cast<uint32_t>(c.green()),
                static_cast<uint32_t>(c.blue()));
  *width = static_cast<int32_t>(w);
  return true;
}

bool DrawStraightSample(void* data, uint8_t* sample) {
  auto* state = static_cast<PathDrawState*>(data);
  RenderContext* context = state->context;
  const auto s = ReadTraceSample<StraightTraceSample>(sample);
  if (s.defined == 0 || !TakePointTurn(context)) return true;
  if (state->perSampleColour) {
    state->pen.setColor(
        ArgbToQColor(MakeArgbColor(ReadSampleColour(sample, kSampleBytes), state->alpha)));
  }
  const QPointF p(s.x0, s.y0);
  const QPointF q(s.x1, s.y1);
  if (state->selection) {
    if (context->SegmentMayShow(p, q, state->offset + 1)) {
      DrawDoubleLine(context, p, q, state->offset, state->pen);
    }
  } else if (!state->UsingDevicePen()) {
    if (context->SegmentMayShow(p, q, state->pen.widthF() / 2)) {
      DrawClippedLine(context, p, q, state->pen);
    }
  } else {
    QPointF a;
    QPointF b;
    if (!ClipSegmentToRect(q, p, context->clipRect, &b, &a)) return true;
    context->hdc->MoveTo(ToScreenCoordinate(a.x()), ToScreenCoordinate(a.y()));
    context->hdc->LineTo(ToScreenCoordinate(b.x()), ToScreenCoordinate(b.y()));
  }
  return true;
}

bool ValidStraightFamily(RenderContext* context, const TraceFamily& family) {
  return context != nullptr && family.owner != nullptr && family.iterate != nullptr;
}

}  // namespace

void DrawStraightSamples(DrawContext* dc, const TraceFamily& family) {
  RenderContext* context = AsRenderContext(dc);
  if (!ValidStraightFamily(context, family)) return;
  try {
    const QPen pen = MakeObjectPen(context, family.owner);
    PathDrawState state(context, family, PathDrawOptions{&pen, nullptr, false, false});
    ColorRef colour = 0;
    int32_t width = 0;
    if (CurrentOutputState().active == 0 && CanUseDeviceLines(state, &colour, &width)) {
      int32_t directions = 0;
      family.iterate(family.iteratorData, &ClassifySampleDirection, &directions);
      if (directions == kVertical || directions == kHorizontal) {
        state.UseDevicePen(colour, width);
      }
    }
    family.iterate(family.iteratorData, &DrawStraightSample, &state);
  } catch (const std::bad_alloc&) {
    // Nothing more is drawn; the state has put the context back.
  }
}

void DrawStraightSamplesSelection(DrawContext* dc, const TraceFamily& family) {
  RenderContext* context = AsRenderContext(dc);
  if (!ValidStraightFamily(context, family)) return;
  try {
    const QPen pen = MakeSelectionPen(context, 1.0);
    PathDrawState state(context, family, PathDrawOptions{&pen, nullptr, true, true});
    state.offset = SelectionOffset(family.owner);
    family.iterate(family.iteratorData, &DrawStraightSample, &state);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace vel
