// Iterated images (ObjectClass::IteratedImage): the sample buffer of one traced object, the
// sample walk (every step, or the last step's only), and the class slots
// that draw and hit-test the family through the trace kind.
#include <algorithm>
#include <climits>
#include <vector>

#include "constructions/class_access.h"
#include "engine/base/status.h"
#include "engine/paint/draw_context.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"
#include "values/iteration.h"
#include "values/iteration_internal.h"

namespace vel {
namespace {

// Two attribute bits, 0x08 and 0x20, that GetStyleAttributes removes when the traced object is a
// polygon.
constexpr uint32_t kPolygonOnlyAttributes = 0x28;
constexpr int32_t kImageColorSlot = 9;

GObj* Traced(const Sketch& sketch, const GObj* image) {
  return ParentAt(sketch, image, 0);
}

// The first parent is the traced object, the second the rule. Null means the parent is missing or
// of another class; the sample walk then visits every sample, and Init leaves the image without
// anything to draw.
const IterationRule* RuleOf(const Sketch& sketch, const GObj* image) {
  GObj* rule = ParentAt(sketch, image, 1);
  return IsIterationRule(rule) ? AsIterationRule(rule) : nullptr;
}

// The leaves of the map tree in depth-first order: with m maps, the sample
// index of a node at level k (1-based) after the digits of an odometer.
// Each subtree below level k holds S(k) = m + ... + m^(d-k) samples.
void VisitLeaves(int32_t maps, int32_t depth, int32_t count, bool (*visit)(void*, int32_t),
                 void* state) {
  // One element more than there are levels, so that the deepest level can read a zero below
  // itself. With 2 maps and depth 2 the values become 6, 2, 0. They are 64-bit because they grow
  // with a power of the map count.
  std::vector<int64_t> subtree(static_cast<size_t>(depth) + 1, 0);
  // subtree[k]: samples below one node of level k.
  for (int32_t k = depth - 1; k >= 0; --k) {
    subtree[static_cast<size_t>(k)] = subtree[static_cast<size_t>(k) + 1] * maps + maps;
  }
  std::vector<int32_t> digits(static_cast<size_t>(depth), 0);
  for (;;) {
    // The index of the leaf the digits name.
    int64_t index = 0;
    for (int32_t k = 0; k < depth; ++k) {
      // Each digit skips that many earlier siblings with all their descendants, and below the
      // first level one more step passes the parent itself. With 2 maps and depth 2 the digits 1,0
      // give 1*3 + 0*1 + 1 = 4, and the leaves in order are 1, 2, 4, 5.
      index += digits[static_cast<size_t>(k)] * (1 + subtree[static_cast<size_t>(k) + 1]) +
               (k > 0 ? 1 : 0);
    }
    // The indices rise from leaf to leaf, so the first one past the count ends the walk. Testing
    // before the cast also ensures that the index fits 32 bits.
    if (index >= count || !visit(state, static_cast<int32_t>(index))) return;
    // Advances the odometer from its last digit, carrying to the left: with 2 maps 0,1 becomes
    // 1,0. When the first digit overflows too, k drops below zero and all leaves have been
    // visited.
    int32_t k = depth - 1;
    while (k >= 0 && ++digits[static_cast<size_t>(k)] == maps) digits[static_cast<size_t>(k--)] = 0;
    if (k < 0) return;
  }
}

// Lets a walk that counts in indices call a visitor that expects the address of a sample;
// VisitSample does the conversion.
struct SampleWalk {
  const IteratedImage* image;
  TraceSampleVisit visit;
  void* state;
};

// The samples of an image a drawing or hit test walks: the image, and the
// sketch its rule is found in (without one, every sample).
struct SampleSource {
  const Sketch* sketch;
  const IteratedImage* image;
};

// Chooses between all samples in storage order, the last one, and the leaves of the map tree. A
// visitor that returns false stops the walk.
void VisitSamples(const IterationRule* rule, const IteratedImage* image,
                  bool (*visit)(void* state, int32_t index), void* state) {
  const int32_t count = image->sampleCount;
  if (count <= 0) return;
  if (rule == nullptr || !rule->finalOnly) {
    for (int32_t i = 0; i < count; ++i) {
      if (!visit(state, i)) return;
    }
    return;
  }
  // With a single map the samples form one chain, so the final step is simply the last sample,
  // index 4 of 5.
  if (rule->mapCount <= 1 || rule->depth <= 0) {
    visit(state, count - 1);
    return;
  }
  VisitLeaves(rule->mapCount, rule->depth, count, visit, state);
}

bool VisitSample(void* data, int32_t index) {
  auto* walk = static_cast<SampleWalk*>(data);
  // The index is widened before the multiplication, since index times stride can exceed 32 bits in
  // a large image.
  uint8_t* sample = walk->image->samples + static_cast<int64_t>(index) * walk->image->sampleStride;
  return walk->visit(walk->state, sample);
}

void IterateSamples(void* data, TraceSampleVisit visit, void* state) {
  const auto* source = static_cast<const SampleSource*>(data);
  const IteratedImage* image = source->image;
  // The test for a buffer matters because Init can set a sample count without allocating one.
  // Walking by the count alone would then hand out addresses computed from null.
  if (image == nullptr || visit == nullptr || image->samples == nullptr) return;
  SampleWalk walk{image, visit, state};
  const IterationRule* rule = source->sketch != nullptr ? RuleOf(*source->sketch, image) : nullptr;
  VisitSamples(rule, image, &VisitSample, &walk);
}

// The family walks the samples through the source, which the caller keeps
// while the family is in use.
TraceFamily FamilyOf(GObj* obj, SampleSource* source) {
  IteratedImage* image = AsIteratedImage(obj);
  source->image = image;
  TraceFamily family;
  family.owner = obj;
  // The scratch belongs to the image, not to the family, so what a trace kind keeps there lasts
  // from one call to the next.
  family.scratch = &image->kindScratch;
  family.iterate = &IterateSamples;
  family.iteratorData = source;
  family.perSampleColor = image->perSampleColor;
  return family;
}

// Null for other classes and for images that Init left without a kind. The drawing and hit-test
// slots ask this first, so their casts come after the class has been checked.
const TraceKind* KindOf(const GObj* obj) {
  return IsIteratedImage(obj) ? static_cast<const IteratedImage*>(obj)->traceKind : nullptr;
}

void Draw(DrawContext* dc, GObj* obj) {
  const TraceKind* kind = KindOf(obj);
  if (kind == nullptr) return;
  // Clearing the flag has two effects elsewhere: HitTest answers again, and IteratedImageEvaluate
  // leaves the defined flag and screen rectangle as they are.
  AsIteratedImage(obj)->pending = 0;
  SampleSource source{dc->sketch, nullptr};
  if (kind->drawFamily != nullptr) kind->drawFamily(dc, FamilyOf(obj, &source));
}

void DrawSelection(DrawContext* dc, GObj* obj) {
  const TraceKind* kind = KindOf(obj);
  if (kind == nullptr) return;
  AsIteratedImage(obj)->pending = 0;
  SampleSource source{dc->sketch, nullptr};
  if (kind->drawFamilySelected != nullptr) kind->drawFamilySelected(dc, FamilyOf(obj, &source));
}

void DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* output) {
  const TraceKind* kind = KindOf(obj);
  if (kind == nullptr) return;
  AsIteratedImage(obj)->pending = 0;
  SampleSource source{dc->sketch, nullptr};
  if (kind->drawFamilyScaled != nullptr) {
    kind->drawFamilyScaled(dc, FamilyOf(obj, &source), output);
  }
}

int32_t HitTest(Sketch& sketch, ScreenPoint point, GObj* obj) {
  const TraceKind* kind = KindOf(obj);
  // Misses as long as results are pending and leaves the flag set, whereas the rectangle test
  // clears it and goes on.
  if (kind == nullptr || kind->hitTestFamily == nullptr || AsIteratedImage(obj)->pending) return 0;
  SampleSource source{&sketch, nullptr};
  return kind->hitTestFamily(sketch, FamilyOf(obj, &source), point);
}

int32_t HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj) {
  const TraceKind* kind = KindOf(obj);
  if (kind == nullptr || rect == nullptr) return 0;
  AsIteratedImage(obj)->pending = 0;
  if (kind->hitTestFamilyRect != nullptr) {
    SampleSource source{&sketch, nullptr};
    return kind->hitTestFamilyRect(sketch, FamilyOf(obj, &source), *rect);
  }
  // Without a routine of the kind, the image is hit if its whole screen rectangle lies inside the
  // given one; touching edges count, an empty rectangle never does.
  const ShortRect& r = obj->screenRect;
  return !r.IsEmpty() && r.left >= rect->left && r.right <= rect->right && r.top >= rect->top &&
                 r.bottom <= rect->bottom
             ? 1
             : 0;
}

// Needs the stride and count the buffer was allocated with, so it must run before either changes.
// It resets the pointer but not the count; a second call does nothing.
void FreeSamples(IteratedImage* image) {
  if (image->samples == nullptr) return;
  const TraceKind* kind = image->traceKind;
  // Mirrors the choice of allocator in IteratedImageResize: a kind that allocates in its own way
  // has to bring a matching free routine.
  if (kind != nullptr && kind->freeBuffer != nullptr) {
    kind->freeBuffer(image->samples, image->sampleStride, image->sampleCount);
  } else {
    FreeTraceSamples(image->samples, image->sampleStride, image->sampleCount);
  }
  image->samples = nullptr;
}

void Destroy(Sketch&, GObj* obj) {
  if (IsIteratedImage(obj)) FreeSamples(AsIteratedImage(obj));
}

// Returns 0 for an object of another class or a failed allocation. The pointers are reset without
// freeing anything, so it must not run on an image that already owns samples.
int32_t Init(Sketch& sketch, GObj* obj, void*) {
  if (obj == nullptr) return 1;
  if (!IsIteratedImage(obj)) return 0;
  IteratedImage* image = AsIteratedImage(obj);
  GObj* traced = Traced(sketch, obj);
  const IterationRule* rule = RuleOf(sketch, obj);
  image->traceKind = nullptr;
  image->samples = nullptr;
  image->sampleCount = 0;
  // An image that lost its traced object or rule stands alone: it keeps
  // what it was given and has nothing to draw.
  if (traced == nullptr || rule == nullptr) return 1;
  const GObjClass* cls = GetClass(traced->classIndex);
  const TraceKind* kind = cls != nullptr ? GetTraceKind(cls->shapeKind) : nullptr;
  if (kind == nullptr || kind->sampleSize == nullptr) return 1;
  // A size of zero or less means the kind cannot store this object for an iteration. The image
  // then keeps a null kind and draws nothing, but Init still succeeds.
  const int32_t size = kind->sampleSize(traced, kTraceForIteration);
  if (size <= 0) return 1;
  image->traceKind = kind;
  image->perSampleColor = RowOf(*traced) == ConstraintRow::DynamicColor ? 1 : 0;
  // A traced object with dynamic colour needs four extra bytes in each sample: a size of 16 gives
  // a stride of 20.
  image->sampleStride = size + (image->perSampleColor ? 4 : 0);
  image->kindScratch.traced = traced->self;
  image->kindScratch.genus = traced->genus;
  image->pending = 0;
  image->sampleCount = 0;
  image->samples = nullptr;
  const int32_t context = sketch.creationContext;
  // In these contexts just the count is recorded and no buffer is made. The range test relies on
  // the order of the enumerators, so a context inserted between the two is treated the same way.
  if (context >= kCreateReadingSource && context <= kCreateClipboardCopy) {
    image->sampleCount = rule->totalImages;
    return 1;
  }
  // A rule without images is no failure; otherwise Init succeeds only if the buffer could be
  // allocated.
  return rule->totalImages > 0 ? (IteratedImageResize(obj, rule->totalImages) ? 1 : 0) : 1;
}

// Opacity and style attributes are those of the traced object's class. Without a traced object or
// a routine of that class, the image is fully opaque and has no attributes.
float DefaultOpacity(const Sketch& sketch, GObj* obj) {
  GObj* traced = Traced(sketch, obj);
  const GObjClass* cls = traced != nullptr ? GetClass(traced->classIndex) : nullptr;
  return cls != nullptr && cls->DefaultOpacity != nullptr ? cls->DefaultOpacity(sketch, traced)
                                                          : 1.0f;
}

uint32_t GetStyleAttributes(const Sketch& sketch, GObj* obj) {
  GObj* traced = Traced(sketch, obj);
  const GObjClass* cls = traced != nullptr ? GetClass(traced->classIndex) : nullptr;
  uint32_t attributes = cls != nullptr && cls->GetStyleAttributes != nullptr
                            ? cls->GetStyleAttributes(sketch, traced)
                            : 0;
  if (traced != nullptr && GenusIsA(traced->genus, Genus::Polygon)) {
    attributes &= ~kPolygonOnlyAttributes;
  }
  return attributes;
}

int32_t GetDefaultColorSlot(const Sketch&, GObj*) {
  return kImageColorSlot;
}

// Fails only if the kind has a test and that test rejects the traced object; an image without a
// kind passes.
int32_t PrepareLegacyWrite(Sketch& sketch, GObj* obj, int32_t) {
  const TraceKind* kind = KindOf(obj);
  if (kind != nullptr && kind->legacyWritable != nullptr &&
      !kind->legacyWritable(Traced(sketch, obj))) {
    return kStatusNotInVersion;
  }
  return kStatusOk;
}

// The return value says only that the object is an iterated image. Whether the point means
// anything is told by the defined output, as the coordinates are copied in either case.
bool ReadTerminal(const GObj* obj, int32_t* defined, PointD* point) {
  if (!IsIteratedImage(obj)) return false;
  const auto* image = static_cast<const IteratedImage*>(obj);
  *defined = image->finalDefined;
  *point = PointD{image->finalX, image->finalY};
  return true;
}

}  // namespace

// Passes indices and does not look at the buffer, so a visitor that reads samples must check that
// there is one.
void VisitIteratedSamples(const Sketch& sketch, const GObj* obj,
                          bool (*visit)(void* state, int32_t index), void* state) {
  if (!IsIteratedImage(obj) || visit == nullptr) return;
  VisitSamples(RuleOf(sketch, obj), static_cast<const IteratedImage*>(obj), visit, state);
}

bool IteratedImageResize(GObj* obj, int32_t count) {
  if (!IsIteratedImage(obj) || count < 0) return false;
  IteratedImage* image = AsIteratedImage(obj);
  // An equal count is enough only when the buffer exists. After Init has recorded a count without
  // one, a call with that same count still allocates.
  if (count == image->sampleCount && (count == 0 || image->samples != nullptr)) return true;
  uint8_t* fresh = nullptr;
  if (count > 0) {
    const TraceKind* kind = image->traceKind;
    const auto allocate =
        kind != nullptr && kind->allocate != nullptr ? kind->allocate : &AllocateTraceSamples;
    // The new buffer is obtained before the old one is released, so a failure leaves the image as
    // it was. Old samples are not copied over: a changed count means they must be computed again.
    fresh = allocate(image->sampleStride, count);
    if (fresh == nullptr) return false;
  }
  // Must come before the new count is stored, because the old buffer is freed with the old count.
  FreeSamples(image);
  image->samples = fresh;
  image->sampleCount = count;
  // A position from the old buffer would be invalid now.
  image->cursor = nullptr;
  return true;
}

void IteratedImageEvaluate(Sketch&, GObj* obj, GObj**) {
  if (!IsIteratedImage(obj)) return;
  IteratedImage* image = AsIteratedImage(obj);
  // Publishes the results gathered in the image, its bounds and whether any step was defined,
  // once. Without the flag the object keeps its current state.
  if (!image->pending) return;
  obj->defined = image->anyStepDefined ? 1 : 0;
  obj->screenRect = image->bounds;
  image->pending = 0;
}

// Fills the class slots with the routines above. The instance size has to be that of
// IteratedImage, since they cast the object and use its additional fields.
void InstallIteratedImageClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::IteratedImage);
  cls->instanceSize = InstanceSizeOf<IteratedImage>();
  cls->Draw = &Draw;
  cls->DrawSelection = &DrawSelection;
  cls->DrawScaled = &DrawScaled;
  cls->HitTest = &HitTest;
  cls->HitTestRect = &HitTestRect;
  cls->Init = &Init;
  cls->Destroy = &Destroy;
  cls->PrepareLegacyWrite = &PrepareLegacyWrite;
  cls->DefaultOpacity = &DefaultOpacity;
  cls->GetStyleAttributes = &GetStyleAttributes;
  cls->GetDefaultColorSlot = &GetDefaultColorSlot;
  modules.Hooks<ClassAccess>().Set(&ClassAccess::iterationTerminal, &ReadTerminal);
}

}  // namespace vel
