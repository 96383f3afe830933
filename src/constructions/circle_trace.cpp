// The circle row of the trace kinds (circles and circle interiors): a
// 40-byte sample of each member's centre and radius, the family drawn
// through the traced circle's own class slots, and the family's hit test.
#include <cmath>
#include <cstdint>

#include "constructions/circle.h"
#include "constructions/style_metrics.h"
#include "constructions/trace_kind.h"
#include "constructions/trace_samples.h"
#include "engine/base/object_class.h"
#include "engine/objects/appearance.h"
#include "engine/paint/draw_context.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The writer advances by exactly this much and DrawMember passes it on to find a member's colour,
// so size, writer and reader must agree.
constexpr int32_t kCircleSampleBytes = sizeof(CircleTraceSample);

// The scratch word that tells interiors (filled, hit inside) from circles.
int32_t& InteriorFlag(TraceScratch* scratch) {
  return scratch->reserved[0];
}

int32_t CircleSampleSize(GObj*, int32_t) {
  return kCircleSampleBytes;
}

// An undefined circle still writes a sample, zeroed and with defined 0, so that each member takes
// up the same space and readers can skip it.
uint8_t* WriteCircleSample(GObj* traced, uint8_t* at, TraceScratch*) {
  if (at == nullptr) return nullptr;
  CircleTraceSample s{};
  if (HasCircleLayout(traced) && traced->defined != 0) {
    // The sample stores screenRect, which is out of date while updates are held back, so it is
    // refreshed here.
    if (ScreenUpdateHeldBack(traced)) Circle::RefreshScreenCopies(traced);
    const Circle* c = AsCircle(traced);
    s.cx = c->cx;
    s.cy = c->cy;
    s.radius = c->radius;
    s.screenRect = traced->screenRect;
    s.defined = 1;
  }
  WriteTraceSample(at, s);
  return at + kCircleSampleBytes;
}

TraceSampleWriter BeginCircleSamples(GObj* traced, int32_t, TraceScratch* scratch, int32_t) {
  if (scratch != nullptr && traced != nullptr) {
    // The object's self handle is kept rather than its address; TracedCircle looks it up again in
    // the sketch being drawn.
    scratch->traced = traced->self;
    scratch->genus = traced->genus;
    InteriorFlag(scratch) = ClassOf(traced) == ObjectClass::CircleInterior ? 1 : 0;
  }
  return &WriteCircleSample;
}

// The traced object, in the sketch the context draws.
GObj* TracedCircle(const DrawContext* dc, const TraceFamily& family) {
  GObj* circle = dc != nullptr && dc->sketch != nullptr && family.scratch != nullptr
                     ? dc->sketch->At(family.scratch->traced)
                     : nullptr;
  return HasCircleLayout(circle) ? circle : nullptr;
}

// What a member substitutes into the traced circle, and what comes back.
struct CircleGeometry {
  double cx, cy, radius;
  int16_t screenX, screenY, screenRadius;
  ShortRect screenRect;
  int32_t defined;
  uint32_t color;
};

// Has to cover every field that DrawMember changes, directly or through UpdateScreenGeometry; a
// field added there but not here would leave the last member's value in the real circle.
CircleGeometry Save(const GObj* obj) {
  const Circle* c = AsCircle(obj);
  return CircleGeometry{c->cx,           c->cy,           c->radius,    c->screenX, c->screenY,
                        c->screenRadius, obj->screenRect, obj->defined, obj->color};
}

// Copies the fields back as they were instead of recomputing them, so defined and any held-back
// screen copies return unchanged.
void Restore(const CircleGeometry& g, GObj* obj) {
  Circle* c = AsCircle(obj);
  c->cx = g.cx;
  c->cy = g.cy;
  c->radius = g.radius;
  c->screenX = g.screenX;
  c->screenY = g.screenY;
  c->screenRadius = g.screenRadius;
  obj->screenRect = g.screenRect;
  obj->defined = g.defined;
  obj->color = g.color;
}

// Returning true continues the walk; an undefined member is skipped without ending it.
bool DrawMember(void* state, uint8_t* sample) {
  auto* walk = static_cast<TraceMemberDraw*>(state);
  const auto s = ReadTraceSample<CircleTraceSample>(sample);
  if (s.defined == 0) return true;
  GObj* obj = walk->call->target;
  Circle* c = AsCircle(obj);
  c->cx = s.cx;
  c->cy = s.cy;
  c->radius = s.radius;
  // The member before may have cleared this through a non-finite value, so it is set again before
  // the update tests the new geometry.
  obj->defined = 1;
  if (walk->family->perSampleColor != 0) obj->color = ReadSampleColour(sample, kCircleSampleBytes);
  Circle::UpdateScreenGeometry(obj);
  if (obj->defined != 0) walk->draw(*walk->call);
  return true;
}

void DrawCircleFamilyScaled(DrawContext* dc, const TraceFamily& family, OutputRecord* output) {
  DrawCircleFamily(dc, family, 2, output);
}

struct HitWalk {
  ScreenPoint point;
  // The pick radius plus half the pen width, the reach on either side of the rim.
  int64_t k;
  bool outline;
  bool hit;
};

// Returns false at the first hit, which ends the walk; true moves on to the next member.
bool HitMember(void* state, uint8_t* sample) {
  auto* walk = static_cast<HitWalk*>(state);
  const auto s = ReadTraceSample<CircleTraceSample>(sample);
  if (s.defined == 0) return true;
  const ShortRect& r = s.screenRect;
  const int64_t px = walk->point.x;
  const int64_t py = walk->point.y;
  // A cheap box test rejects distant members before any squaring.
  if (!(px > r.left - walk->k && px < r.right + walk->k && py > r.top - walk->k &&
        py < r.bottom + walk->k)) {
    return true;
  }
  // Centre and radius are recovered from the rectangle: left 70 and right 130 give centre 100 and
  // radius 30. With k = 5 an outline is then hit at distances strictly between 25 and 35.
  const int64_t dx = px - (int64_t{r.left} + r.right) / 2;
  const int64_t dy = py - (int64_t{r.top} + r.bottom) / 2;
  const int64_t d = dx * dx + dy * dy;
  const int64_t g = (int64_t{r.right} - r.left) / 2;
  const int64_t outer = g + walk->k;
  if (d >= outer * outer) return true;
  // A member smaller than the band is hit right up to its centre, as a
  // single circle is.
  const int64_t inner = g - walk->k;
  if (walk->outline && inner > 0 && inner * inner >= d) return true;
  walk->hit = true;
  return false;
}

int32_t HitTestCircleFamily(Sketch&, const TraceFamily& family, ScreenPoint point) {
  if (family.owner == nullptr || family.iterate == nullptr || family.scratch == nullptr) return 0;
  const bool interior = InteriorFlag(family.scratch) != 0;
  // Interiors have no pen, so a width of 1 is assumed, which adds one pixel to the pick radius.
  const int32_t w =
      interior ? 1 : static_cast<int32_t>(std::ceil(LineMetrics(family.owner->lineWidth).penWidth));
  HitWalk walk{point, GetHitRadius() + (w + 1) / 2, !interior, false};
  family.iterate(family.iteratorData, &HitMember, &walk);
  return walk.hit ? 1 : 0;
}

}  // namespace

void DrawCircleFamily(DrawContext* dc, const TraceFamily& family, int32_t mode,
                      OutputRecord* output) {
  GObj* circle = TracedCircle(dc, family);
  if (dc == nullptr || circle == nullptr || family.owner == nullptr || family.iterate == nullptr) {
    return;
  }
  // The members are drawn by overwriting the traced circle itself, so its own geometry and colour
  // are saved before the walk and must be put back after it.
  const CircleGeometry saved = Save(circle);
  CallWithAppearanceOf(family.owner, circle, mode, dc, &WalkTraceMembers<&DrawMember>,
                       const_cast<TraceFamily*>(&family), nullptr, output);
  Restore(saved, circle);
}

void InstallCircleTraceKind() {
  TraceKind* row = MutableTraceKind(kTraceKindCircle);
  row->sampleSize = &CircleSampleSize;
  row->beginWriting = &BeginCircleSamples;
  // Plain and selected drawing (with the selection's thinning) belong to
  // the drawing layer, which forwards to DrawCircleFamily.
  row->drawFamilyScaled = &DrawCircleFamilyScaled;
  // Depends on the interior flag that BeginCircleSamples left in the scratch, so the samples have
  // to be begun before the family is hit tested.
  row->hitTestFamily = &HitTestCircleFamily;
}

}  // namespace vel
