// The row of the trace kinds for text objects: each sample keeps the box
// and a private copy of the text as it read at that step (a text that shows
// values changes as the driver moves). The samples own their copies, so
// writing over a sample and freeing the buffer free them. The family is
// drawn through the text object's own class slots, each member's box and
// text standing in for the object's while it is drawn.
#include "constructions/trace_kind.h"
#include "constructions/trace_samples.h"
#include "engine/objects/appearance.h"
#include "engine/objects/caption_record.h"
#include "engine/paint/draw_context.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kTextSampleBytes = sizeof(TextTraceSample);

int32_t TextSampleSize(GObj*, int32_t) {
  return kTextSampleBytes;
}

uint8_t* WriteTextSample(GObj* traced, uint8_t* at, TraceScratch*) {
  if (at == nullptr) return nullptr;
  // The sample's previous copy goes first: evaluation writes in place.
  const auto old = ReadTraceSample<TextTraceSample>(at);
  if (old.text != nullptr) TextNodeSvc().FreeTextNode(old.text);
  TextTraceSample s{};
  if (HasCaptionLayout(traced) && traced->defined != 0 && AsCaption(traced)->text.root != nullptr) {
    s.text = TextNodeSvc().CloneTextNode(AsCaption(traced)->text.root);
    if (s.text != nullptr) s.box = traced->screenRect;
  }
  WriteTraceSample(at, s);
  return at + kTextSampleBytes;
}

TraceSampleWriter BeginTextSamples(GObj* traced, int32_t, TraceScratch* scratch, int32_t) {
  if (scratch != nullptr && traced != nullptr) {
    scratch->traced = traced->self;
    scratch->genus = traced->genus;
  }
  return &WriteTextSample;
}

void FreeTextSamples(uint8_t* buffer, int32_t stride, int32_t count) {
  if (buffer != nullptr && stride >= kTextSampleBytes) {
    for (int32_t i = 0; i < count; ++i) {
      const auto s = ReadTraceSample<TextTraceSample>(buffer + int64_t{i} * stride);
      if (s.text != nullptr) TextNodeSvc().FreeTextNode(s.text);
    }
  }
  FreeTraceSamples(buffer, stride, count);
}

// The traced object, in the sketch the context draws.
GObj* TracedText(const DrawContext* dc, const TraceFamily& family) {
  GObj* text = dc != nullptr && dc->sketch != nullptr && family.scratch != nullptr
                   ? dc->sketch->At(family.scratch->traced)
                   : nullptr;
  return HasCaptionLayout(text) ? text : nullptr;
}

bool DrawMember(void* state, uint8_t* sample) {
  auto* walk = static_cast<TraceMemberDraw*>(state);
  const auto s = ReadTraceSample<TextTraceSample>(sample);
  if (s.text == nullptr) return true;
  GObj* obj = walk->call->target;
  AsCaption(obj)->text.root = s.text;
  obj->screenRect = s.box;
  obj->defined = 1;
  if (walk->family->perSampleColor != 0) obj->color = ReadSampleColour(sample, kTextSampleBytes);
  walk->draw(*walk->call);
  return true;
}

void DrawTextFamilyScaled(DrawContext* dc, const TraceFamily& family, OutputRecord* output) {
  DrawTextFamily(dc, family, 2, output);
}

struct HitWalk {
  ScreenPoint point;
  const ShortRect* rect;
  bool hit;
};

bool HitMember(void* state, uint8_t* sample) {
  auto* walk = static_cast<HitWalk*>(state);
  const auto s = ReadTraceSample<TextTraceSample>(sample);
  if (s.text == nullptr) return true;
  walk->hit = walk->rect != nullptr
                  ? ShortRect::Overlaps(s.box, *walk->rect) != 0
                  : ShortRect::ContainsPoint(s.box, walk->point.x, walk->point.y) != 0;
  return !walk->hit;
}

int32_t WalkHits(const TraceFamily& family, ScreenPoint point, const ShortRect* rect) {
  if (family.iterate == nullptr) return 0;
  HitWalk walk{point, rect, false};
  family.iterate(family.iteratorData, &HitMember, &walk);
  return walk.hit ? 1 : 0;
}

int32_t HitTestTextFamily(Sketch&, const TraceFamily& family, ScreenPoint point) {
  return WalkHits(family, point, nullptr);
}

int32_t HitTestTextFamilyRect(Sketch&, const TraceFamily& family, const ShortRect& rect) {
  return WalkHits(family, ScreenPoint{}, &rect);
}

}  // namespace

void DrawTextFamily(DrawContext* dc, const TraceFamily& family, int32_t mode,
                    OutputRecord* output) {
  GObj* text = TracedText(dc, family);
  if (dc == nullptr || text == nullptr || family.owner == nullptr || family.iterate == nullptr) {
    return;
  }
  Caption* c = AsCaption(text);
  TextNode* const root = c->text.root;
  CaptionNodes* const nodes = c->nodes;
  const int32_t refreshing = c->refreshing;
  const ShortRect rect = text->screenRect;
  const uint32_t colour = text->color;
  // While a member's text stands in, nothing may rebuild the object's own
  // text into it: the refilled nodes point into the object's tree, and a
  // rebuild would free the member's copy.
  c->nodes = nullptr;
  c->refreshing = 1;
  CallWithAppearanceOf(family.owner, text, mode, dc, &WalkTraceMembers<&DrawMember>,
                       const_cast<TraceFamily*>(&family), nullptr, output);
  c->text.root = root;
  c->nodes = nodes;
  c->refreshing = refreshing;
  text->screenRect = rect;
  text->color = colour;
}

void InstallTextTraceKind() {
  TraceKind* row = MutableTraceKind(kTraceKindOther);
  row->sampleSize = &TextSampleSize;
  row->freeBuffer = &FreeTextSamples;
  row->beginWriting = &BeginTextSamples;
  // Plain and selected drawing forward from the drawing layer.
  row->drawFamilyScaled = &DrawTextFamilyScaled;
  row->hitTestFamily = &HitTestTextFamily;
  row->hitTestFamilyRect = &HitTestTextFamilyRect;
}

}  // namespace vel
