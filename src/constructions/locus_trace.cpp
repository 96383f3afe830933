// The trace kind of a locus traced by another locus (a family of curves):
// each sample keeps a private copy of the traced locus' whole sample buffer
// with its screen rectangle and defined flag. The family draws and
// hit-tests through the traced locus' own class slots, lending it each
// copy in turn and dressing it in the family's appearance.
#include <cstdint>
#include <cstring>

#include "constructions/locus_setup.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/appearance.h"
#include "engine/paint/draw_context.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kShapeKindLocus = 5;
// A pointer, a size, a rectangle and a flag; no file ever holds it.
constexpr int32_t kSampleBytes = static_cast<int32_t>(sizeof(LocusTraceSample));

// Samples may sit at any 4-byte offset (a colour word follows each one
// when the family is coloured per member): copied, never cast.
LocusTraceSample ReadSample(const uint8_t* at) {
  LocusTraceSample s;
  std::memcpy(&s, at, sizeof s);
  return s;
}

void WriteSample(uint8_t* at, const LocusTraceSample& s) {
  std::memcpy(at, &s, sizeof s);
}

bool IsLocusOfLocus(const GObj* obj) {
  return IsLocus(obj) && AsLocus(obj)->traceKind == GetTraceKind(kShapeKindLocus);
}

int32_t SampleSize(GObj*, int32_t) {
  return kSampleBytes;
}

uint8_t* WriteLocusSample(GObj* traced, uint8_t* at, TraceScratch*) {
  if (at == nullptr) return nullptr;
  LocusTraceSample s = ReadSample(at);
  s.defined = 0;
  // A traced locus of loci holds copies it owns: copying its samples would
  // share them.
  if (IsLocus(traced) && traced->defined != 0 && !IsLocusOfLocus(traced)) {
    const Locus* t = AsLocus(traced);
    const int64_t bytes = int64_t{t->sampleCount} * t->sampleStride;
    if (t->samples != nullptr && bytes > 0 && bytes <= INT32_MAX) {
      if (s.samples == nullptr || s.byteSize != bytes) {
        FreeMemory(s.samples);
        s.samples = static_cast<uint8_t*>(AllocWithReserve(static_cast<size_t>(bytes), 0));
        s.byteSize = s.samples != nullptr ? static_cast<int32_t>(bytes) : 0;
      }
      if (s.samples != nullptr) {
        std::memcpy(s.samples, t->samples, static_cast<size_t>(bytes));
        s.screenRect = traced->screenRect;
        s.defined = 1;
      }
    }
  }
  WriteSample(at, s);
  return at + kSampleBytes;
}

TraceSampleWriter BeginLocusSamples(GObj* traced, int32_t, TraceScratch* scratch, int32_t) {
  if (scratch != nullptr && traced != nullptr) {
    scratch->traced = traced->self;
    scratch->genus = traced->genus;
  }
  return &WriteLocusSample;
}

void FreeLocusSamples(uint8_t* buffer, int32_t stride, int32_t count) {
  if (buffer == nullptr) return;
  if (stride >= kSampleBytes) {
    for (int32_t i = 0; i < count; ++i) {
      FreeMemory(ReadSample(buffer + static_cast<int64_t>(i) * stride).samples);
    }
  }
  FreeTraceSamples(buffer, stride, count);
}

// What the traced locus gives up while it stands for the members.
struct Lent {
  uint8_t* samples;
  int32_t sampleCount;
  ShortRect screenRect;
  int32_t showAsPoints;
  int32_t endpointMarks;
};

struct MemberWalk {
  const TraceFamily* family;
  Locus* traced;
  AppearanceDrawFn draw = nullptr;
  const AppearanceCall* call = nullptr;
  bool cull = false;  // drawing skips members outside the painted area
  ShortRect area;
  bool hitTest = false;
  Sketch* sketch = nullptr;  // where the hit test looks
  ScreenPoint point;
  bool hit = false;
};

// The traced locus takes the member's samples and rectangle.
bool Lend(MemberWalk* walk, uint8_t* sample) {
  const LocusTraceSample s = ReadSample(sample);
  if (s.defined == 0 || s.samples == nullptr) return false;
  if (walk->cull && !ShortRect::Overlaps(s.screenRect, walk->area)) return false;
  Locus* t = walk->traced;
  if (t->sampleStride == 0) return false;
  t->samples = s.samples;
  t->sampleCount = s.byteSize / t->sampleStride;
  t->screenRect = s.screenRect;
  t->defined = 1;
  if (walk->family->perSampleColor != 0) std::memcpy(&t->color, sample + kSampleBytes, 4);
  return true;
}

bool DrawMember(void* state, uint8_t* sample) {
  auto* walk = static_cast<MemberWalk*>(state);
  if (Lend(walk, sample)) walk->draw(*walk->call);
  return true;
}

bool HitMember(void* state, uint8_t* sample) {
  auto* walk = static_cast<MemberWalk*>(state);
  if (!Lend(walk, sample)) return true;
  const GObjClass* cls = GetClass(ObjectClass::Locus);
  walk->hit =
      cls->HitTest != nullptr && cls->HitTest(*walk->sketch, walk->point, walk->traced) != 0;
  return !walk->hit;
}

void WalkMembers(void* data, AppearanceDrawFn draw, const AppearanceCall& call) {
  auto* walk = static_cast<MemberWalk*>(data);
  walk->draw = draw;
  walk->call = &call;
  walk->family->iterate(walk->family->iteratorData, walk->hitTest ? &HitMember : &DrawMember, walk);
}

// Runs the walk with the traced locus lent out and dressed as the family;
// everything comes back afterwards.
void RunMembers(const Sketch* sketch, const TraceFamily& family, MemberWalk* walk, int32_t mode,
                DrawContext* dc, OutputRecord* output) {
  GObj* inner =
      family.scratch != nullptr && sketch != nullptr ? sketch->At(family.scratch->traced) : nullptr;
  if (!IsLocus(inner) || IsLocusOfLocus(inner) || family.owner == nullptr ||
      family.iterate == nullptr) {
    return;
  }
  Locus* t = AsLocus(inner);
  const Lent saved{t->samples, t->sampleCount, t->screenRect, t->showAsPoints, t->endpointMarks};
  if (IsLocus(family.owner)) t->showAsPoints = AsLocus(family.owner)->showAsPoints;
  t->endpointMarks = 0;
  walk->family = &family;
  walk->traced = t;
  CallWithAppearanceOf(family.owner, inner, mode, dc, &WalkMembers, walk, nullptr, output);
  t->samples = saved.samples;
  t->sampleCount = saved.sampleCount;
  t->screenRect = saved.screenRect;
  t->showAsPoints = saved.showAsPoints;
  t->endpointMarks = saved.endpointMarks;
}

void DrawLocusFamily(DrawContext* dc, const TraceFamily& family, int32_t mode,
                     OutputRecord* output) {
  if (dc == nullptr) return;
  MemberWalk walk{};
  // The area being painted in the sketch the context draws.
  const Sketch* sketch = dc->sketch;
  if (sketch != nullptr && !sketch->paintArea.IsEmpty()) {
    walk.cull = true;
    walk.area = sketch->paintArea;
  }
  RunMembers(sketch, family, &walk, mode, dc, output);
}

void DrawPlain(DrawContext* dc, const TraceFamily& family) {
  DrawLocusFamily(dc, family, 0, nullptr);
}

void DrawSelected(DrawContext* dc, const TraceFamily& family) {
  DrawLocusFamily(dc, family, 1, nullptr);
}

void DrawScaled(DrawContext* dc, const TraceFamily& family, OutputRecord* output) {
  DrawLocusFamily(dc, family, 2, output);
}

int32_t HitTestFamily(Sketch& sketch, const TraceFamily& family, ScreenPoint point) {
  MemberWalk walk{};
  walk.hitTest = true;
  walk.sketch = &sketch;
  walk.point = point;
  RunMembers(&sketch, family, &walk, 0, nullptr, nullptr);
  return walk.hit ? 1 : 0;
}

}  // namespace

void InstallLocusTraceKind() {
  TraceKind* row = MutableTraceKind(kShapeKindLocus);
  row->sampleSize = &SampleSize;
  row->freeBuffer = &FreeLocusSamples;
  row->beginWriting = &BeginLocusSamples;
  row->drawFamily = &DrawPlain;
  row->drawFamilySelected = &DrawSelected;
  row->drawFamilyScaled = &DrawScaled;
  row->hitTestFamily = &HitTestFamily;
}

}  // namespace vel
