// The arc row of the trace kinds (arcs, sectors and arc segments): a
// 112-byte sample of each member's geometry, the family drawn through the
// traced arc's own class slots, and the family's hit test.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/arc.h"
#include "constructions/straight.h"
#include "constructions/style_metrics.h"
#include "constructions/trace_kind.h"
#include "engine/geometry/angles.h"
#include "engine/geometry/line_geometry.h"
#include "engine/geometry/screen_tests.h"
#include "engine/objects/appearance.h"
#include "engine/paint/draw_context.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The writer advances by this much, and DrawMember looks for the colour word at this offset, so it
// has to equal the real size of the struct.
constexpr int32_t kArcSampleBytes = 112;
// A member narrower than this (in pseudo-angle) with coinciding screen
// endpoints shows nothing.
constexpr double kThinSpan = 0.1;

struct ArcSample {
  ShortRect screenRect;
  int32_t orientation;
  // Zero makes both drawing and hit testing pass over the member.
  int32_t present;
  PointD first;
  PointD second;
  double cx;
  double cy;
  double radius;
  double startAngle;
  double endAngle;
  int16_t screenX;
  int16_t screenY;
  int16_t screenRadius;
  // Fills the run of 16-bit fields up to 8 bytes, so that the two doubles after it are aligned
  // without hidden padding.
  int16_t pad;
  double startPseudo;
  double endPseudo;
};
static_assert(sizeof(ArcSample) == kArcSampleBytes);

// Samples may sit at any 4-byte offset (a colour word follows each one when
// the owner colours its members): they are copied, never cast.
ArcSample ReadSample(const uint8_t* at) {
  ArcSample s;
  std::memcpy(&s, at, sizeof s);
  return s;
}

// What a member substitutes into the traced arc, and what comes back.
struct ArcGeometry {
  double cx, cy, radius, startAngle, endAngle;
  int32_t orientation;
  PointD first, second;
  int16_t screenX, screenY, screenRadius;
  ScreenPoint screenFirst, screenSecond;
  double startPseudo, endPseudo;
  // Saved along with the measures that follow, so that stamp and measures go back as a matching
  // set.
  uint32_t measuresStamp;
  double span, arcLength, pieceLength, perimeter, f1, f2;
  ShortRect screenRect;
  int32_t defined;
  uint32_t color;
};

// The initialiser goes by position, so its order must follow the fields of ArcGeometry. Two
// neighbouring doubles exchanged here would still compile and would put wrong values back into the
// arc.
ArcGeometry Save(const GObj* obj) {
  const Arc* a = AsArc(obj);
  return ArcGeometry{a->cx,           a->cy,          a->radius,       a->startAngle,
                     a->endAngle,     a->orientation, a->first,        a->second,
                     a->screenX,      a->screenY,     a->screenRadius, a->screenFirst,
                     a->screenSecond, a->startPseudo, a->endPseudo,    a->measuresStamp,
                     a->span,         a->arcLength,   a->pieceLength,  a->perimeter,
                     a->f1,           a->f2,          obj->screenRect, obj->defined,
                     obj->color};
}

// The counterpart of Save: a field that DrawMember or the drawing changes has to appear in both,
// or the last member's value stays in the real arc.
void Restore(const ArcGeometry& g, GObj* obj) {
  Arc* a = AsArc(obj);
  a->cx = g.cx;
  a->cy = g.cy;
  a->radius = g.radius;
  a->startAngle = g.startAngle;
  a->endAngle = g.endAngle;
  a->orientation = g.orientation;
  a->first = g.first;
  a->second = g.second;
  a->screenX = g.screenX;
  a->screenY = g.screenY;
  a->screenRadius = g.screenRadius;
  a->screenFirst = g.screenFirst;
  a->screenSecond = g.screenSecond;
  a->startPseudo = g.startPseudo;
  a->endPseudo = g.endPseudo;
  a->measuresStamp = g.measuresStamp;
  a->span = g.span;
  a->arcLength = g.arcLength;
  a->pieceLength = g.pieceLength;
  a->perimeter = g.perimeter;
  a->f1 = g.f1;
  a->f2 = g.f2;
  obj->screenRect = g.screenRect;
  obj->defined = g.defined;
  obj->color = g.color;
}

// The size is the same for each arc and leaves out the colour word that may follow a sample.
int32_t ArcSampleSize(GObj*, int32_t) {
  return kArcSampleBytes;
}

// Returns the address just past the sample, ready for what comes next. An object without the arc
// layout still fills its slot, with a zeroed sample whose present flag is 0, so the spacing of the
// samples holds.
uint8_t* WriteArcSample(GObj* traced, uint8_t* at, TraceScratch*) {
  if (at == nullptr) return nullptr;
  ArcSample s{};
  if (HasArcLayout(traced)) {
    const Arc* a = AsArc(traced);
    s.screenRect = traced->screenRect;
    s.orientation = a->orientation;
    s.first = a->first;
    s.second = a->second;
    s.cx = a->cx;
    s.cy = a->cy;
    s.radius = a->radius;
    s.startAngle = a->startAngle;
    s.endAngle = a->endAngle;
    s.screenX = a->screenX;
    s.screenY = a->screenY;
    s.screenRadius = a->screenRadius;
    s.startPseudo = a->startPseudo;
    s.endPseudo = a->endPseudo;
    const bool ends = a->screenFirst == a->screenSecond;
    // Endpoints on one pixel can mean a tiny arc or an almost full circle, and the span tells them
    // apart. A turn is 8 in pseudo-angle: a span of 0.05 is hidden, one of 7.95 is still shown.
    const bool thin = a->IsStraight() || a->endPseudo - a->startPseudo <= kThinSpan;
    s.present = traced->defined != 0 && !(ends && thin) ? 1 : 0;
  }
  std::memcpy(at, &s, sizeof s);
  return at + kArcSampleBytes;
}

// Leaves the arc's reference and genus in the scratch record, where TracedArc and HitTestArcFamily
// look for them. Neither can do its work on a family whose scratch was not filled in.
TraceSampleWriter BeginArcSamples(GObj* traced, int32_t, TraceScratch* scratch, int32_t) {
  if (scratch != nullptr && traced != nullptr) {
    scratch->traced = traced->self;
    scratch->genus = traced->genus;
  }
  return &WriteArcSample;
}

// The traced object, in the sketch the context draws.
GObj* TracedArc(const DrawContext* dc, const TraceFamily& family) {
  // The arc is looked up by reference at each draw, so no pointer to it is kept between draws. The
  // layout test also covers a reference that leads to another kind of object.
  GObj* arc = dc != nullptr && dc->sketch != nullptr && family.scratch != nullptr
                  ? dc->sketch->At(family.scratch->traced)
                  : nullptr;
  return HasArcLayout(arc) ? arc : nullptr;
}

// Puts one sample into the real arc and draws it through the call's own routine. It overwrites the
// arc without saving it, so it may only run between Save and Restore in DrawArcFamily. The return
// is true throughout, so the walk visits each member.
bool DrawMember(void* state, uint8_t* sample) {
  auto* walk = static_cast<TraceMemberDraw*>(state);
  const ArcSample s = ReadSample(sample);
  if (s.present == 0) return true;
  GObj* obj = walk->call->target;
  Arc* a = AsArc(obj);
  a->orientation = s.orientation;
  a->cx = s.cx;
  a->cy = s.cy;
  a->radius = s.radius;
  a->startAngle = s.startAngle;
  a->endAngle = s.endAngle;
  a->first = s.first;
  a->second = s.second;
  a->screenX = s.screenX;
  a->screenY = s.screenY;
  a->screenRadius = s.screenRadius;
  a->startPseudo = s.startPseudo;
  a->endPseudo = s.endPseudo;
  obj->screenRect = s.screenRect;
  // The arc may be undefined at this moment although the sampled member was not.
  obj->defined = 1;
  if (walk->family->perSampleColor != 0) {
    std::memcpy(&obj->color, sample + kArcSampleBytes, sizeof obj->color);
  }
  Arc::UpdateScreenGeometry(obj, true);
  // The flag is read again because the screen update comes between setting it and drawing.
  if (obj->defined != 0) walk->draw(*walk->call);
  return true;
}

// The drawing slots carry no mode, so each of these three wrappers supplies one: 0 plain, 1
// selected, 2 scaled. Only the scaled one has an output record to pass on.
void DrawArcFamilyPlain(DrawContext* dc, const TraceFamily& family) {
  DrawArcFamily(dc, family, 0, nullptr);
}

void DrawArcFamilySelected(DrawContext* dc, const TraceFamily& family) {
  DrawArcFamily(dc, family, 1, nullptr);
}

void DrawArcFamilyScaled(DrawContext* dc, const TraceFamily& family, OutputRecord* output) {
  DrawArcFamily(dc, family, 2, output);
}

// Handed to HitMember through the iterator's untyped pointer. HitTestArcFamily fills it by
// position, so the field order matters there.
struct HitWalk {
  ScreenPoint point;
  // How far from the outline, in pixels, a point still counts.
  int32_t k;
  int32_t width;
  bool arcs;      // outlines: the point must lie near the circle, not inside
  bool segments;  // arc segments: the inner side of the chord
  bool hit;
};

// The comparisons are strict: with edges at 10 and 20 and k = 3, whole pixels from 8 to 22 pass.
bool Widened(const ShortRect& r, int32_t k, ScreenPoint p) {
  return p.x > r.left - k && p.x < r.right + k && p.y > r.top - k && p.y < r.bottom + k;
}

// True means carry on and false ends the walk, so the first member hit decides. The cheap
// rectangle test comes first and spares most of the arithmetic for distant members.
bool HitMember(void* state, uint8_t* sample) {
  auto* walk = static_cast<HitWalk*>(state);
  const ArcSample s = ReadSample(sample);
  if (s.present == 0 || !Widened(s.screenRect, walk->k, walk->point)) return true;
  const ScreenPoint p = walk->point;
  // A member without orientation is tested as the straight segment between its endpoints.
  if (s.orientation == 0) {
    walk->hit =
        SegmentHitTest(walk->width, ToScreenPoint(s.first), ToScreenPoint(s.second), p) != 0;
    return !walk->hit;
  }
  // Widened to 64 bits because the square of a 16-bit coordinate difference can exceed 32 bits:
  // 65535 squared is about 4.29 billion.
  const int64_t dx = int64_t{p.x} - s.screenX;
  const int64_t dy = int64_t{p.y} - s.screenY;
  const int64_t d = dx * dx + dy * dy;
  const int64_t outer = int64_t{s.screenRadius} + walk->k;
  const int64_t inner = int64_t{s.screenRadius} - walk->k;
  if (d >= outer * outer) return true;
  // Outlines need the ring, interiors the whole disc. With radius 50 and k = 4 a point 52 away
  // passes both limits, since 2704 lies between 2116 and 2916; one 30 away passes only for an
  // interior.
  if (walk->arcs && d <= inner * inner) return true;
  const PointD q{static_cast<double>(p.x), static_cast<double>(p.y)};
  if (walk->segments) {
    int32_t side = 0;
    const ScreenPoint f = ToScreenPoint(s.first);
    const ScreenPoint e = ToScreenPoint(s.second);
    VectorAngleAndProjection(q, PointD{static_cast<double>(e.x), static_cast<double>(e.y)},
                             PointD{static_cast<double>(f.x), static_cast<double>(f.y)}, nullptr,
                             nullptr, &side, nullptr, nullptr);
    // The disc test has already passed, so the side of the chord alone settles it.
    walk->hit = side > 0;
  } else if (dx == 0 && dy == 0) {
    // The centre has no direction to compare. Only sectors come this far with it, as the ring test
    // turns the centre away for outlines.
    walk->hit = true;
  } else {
    double v = PseudoAngle(q, PointD{s.cx, s.cy});
    // Lifts the angle by one turn when the arc crosses zero. For an arc from 7 to 9, v = 0.5
    // becomes 8.5 and hits, while v = 2 becomes 10 and misses.
    if (v < s.startPseudo) v += 8.0;
    walk->hit = v <= s.endPseudo;
  }
  return !walk->hit;
}

int32_t HitTestArcFamily(Sketch&, const TraceFamily& family, ScreenPoint point) {
  if (family.iterate == nullptr || family.scratch == nullptr || family.owner == nullptr) return 0;
  const bool interior = GenusIsA(family.scratch->genus, Genus::ArcInterior) != 0;
  const int32_t w =
      interior ? 1 : static_cast<int32_t>(std::ceil(LineMetrics(family.owner->lineWidth).penWidth));
  HitWalk walk{point,
               GetHitRadius() + (w + 1) / 2,
               w,
               !interior,
               GenusIsA(family.scratch->genus, Genus::ArcSegment) != 0,
               false};
  family.iterate(family.iteratorData, &HitMember, &walk);
  return walk.hit ? 1 : 0;
}

}  // namespace

void DrawArcFamily(DrawContext* dc, const TraceFamily& family, int32_t mode, OutputRecord* output) {
  GObj* arc = TracedArc(dc, family);
  if (dc == nullptr || arc == nullptr || family.owner == nullptr || family.iterate == nullptr) {
    return;
  }
  const ArcGeometry saved = Save(arc);
  CallWithAppearanceOf(family.owner, arc, mode, dc, &WalkTraceMembers<&DrawMember>,
                       const_cast<TraceFamily*>(&family), nullptr, output);
  // Restore has to come before the screen update, which would otherwise work from the last member
  // drawn.
  Restore(saved, arc);
  Arc::UpdateScreenGeometry(arc, false);
}

// The kind's entry points meet only through the sample format and the scratch record, so a change
// to either must be made in the writer, DrawMember and HitMember together.
void InstallArcTraceKind() {
  TraceKind* row = MutableTraceKind(kTraceKindArc);
  row->sampleSize = &ArcSampleSize;
  row->beginWriting = &BeginArcSamples;
  row->drawFamily = &DrawArcFamilyPlain;
  row->drawFamilySelected = &DrawArcFamilySelected;
  row->drawFamilyScaled = &DrawArcFamilyScaled;
  row->hitTestFamily = &HitTestArcFamily;
}

}  // namespace vel
