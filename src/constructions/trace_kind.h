#pragma once
// The trace kinds: one row per shape kind of a traced class (0 point, 1
// straight, 2 circle, 3 polygon, 4 arc, 5 locus, 6 picture, 7 transformed
// picture, 8 other). A locus or an iterated image keeps one sample of its
// traced object's geometry per step in a buffer of fixed-size samples; the
// row of the traced class knows the size of a sample, writes one from the
// traced object, and draws and hit-tests the family of shapes the samples
// describe. Each class fills its own row; rows no class has filled stay
// empty (null operations).
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/objects/appearance.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct DrawContext;
struct OutputRecord;

inline constexpr int32_t kTraceKindCount = 9;
// Row 0, kTraceKindPoint, is named with its writers (point_trace.h).
inline constexpr int32_t kTraceKindStraight = 1;
inline constexpr int32_t kTraceKindCircle = 2;
inline constexpr int32_t kTraceKindPolygon = 3;
inline constexpr int32_t kTraceKindArc = 4;
inline constexpr int32_t kTraceKindLocus = 5;
inline constexpr int32_t kTraceKindPicture = 6;
inline constexpr int32_t kTraceKindTransformedPicture = 7;
inline constexpr int32_t kTraceKindOther = 8;
// Modes of the sample size and the writer.
inline constexpr int32_t kTraceForLocus = 0;
inline constexpr int32_t kTraceForIteration = 1;

// State a row keeps between writing samples and drawing them (20 bytes in
// the family's record).
struct TraceScratch {
  ObjRef traced = kNoObject;
  int32_t genus = 0;
  int32_t count = 0;  // polygons: the vertex count
  int32_t reserved[2] = {0, 0};
};
static_assert(sizeof(TraceScratch) == 20);

// Visits one sample; false stops the walk.
using TraceSampleVisit = bool (*)(void* state, uint8_t* sample);
// Calls visit for every sample in order (a closed family once more for the
// first), until it answers false.
using TraceSampleIterator = void (*)(void* iteratorData, TraceSampleVisit visit, void* state);

// A family as its owner (a locus or an iterated image) hands it to a row.
struct TraceFamily {
  GObj* owner = nullptr;  // its appearance is the family's
  TraceScratch* scratch = nullptr;
  TraceSampleIterator iterate = nullptr;
  void* iteratorData = nullptr;
  int32_t perSampleColor = 0;  // a 32-bit colour follows every sample
};

// Stores the traced object's current geometry at sample; the next sample.
using TraceSampleWriter = uint8_t* (*)(GObj* traced, uint8_t* sample, TraceScratch* scratch);

struct TraceKind {
  int32_t (*sampleSize)(GObj* traced, int32_t mode) = nullptr;
  uint8_t* (*allocate)(int32_t stride, int32_t count) = nullptr;
  void (*freeBuffer)(uint8_t* buffer, int32_t stride, int32_t count) = nullptr;
  TraceSampleWriter (*beginWriting)(GObj* traced, int32_t mode, TraceScratch* scratch,
                                    int32_t count) = nullptr;
  void (*finishWriting)(GObj* traced, TraceScratch* scratch) = nullptr;
  void (*drawFamily)(DrawContext* dc, const TraceFamily& family) = nullptr;
  void (*drawFamilySelected)(DrawContext* dc, const TraceFamily& family) = nullptr;
  void (*drawFamilyScaled)(DrawContext* dc, const TraceFamily& family,
                           OutputRecord* output) = nullptr;
  // The sketch is the one the family's owner lives in.
  int32_t (*hitTestFamily)(Sketch& sketch, const TraceFamily& family, ScreenPoint point) = nullptr;
  int32_t (*hitTestFamilyRect)(Sketch& sketch, const TraceFamily& family,
                               const ShortRect& rect) = nullptr;
  int16_t weight = 1;
  int32_t reducedWeightGenus = 59;
  bool (*legacyWritable)(GObj* traced) = nullptr;
};

// Row of a shape kind, or null outside 0..8.
const TraceKind* GetTraceKind(int32_t shapeKind);
TraceKind* MutableTraceKind(int32_t shapeKind);
// Every row back to the shared buffer operations, weights and genera only.
void ResetTraceKinds();

// The shared buffer operations: zeroed samples from the reserve allocator
// (null when the size overflows or memory runs out), and their release.
uint8_t* AllocateTraceSamples(int32_t stride, int32_t count);
void FreeTraceSamples(uint8_t* buffer, int32_t stride, int32_t count);

// Family drawing by the traced arc's own class slots: the arc takes each
// present member's geometry (and colour) in turn and is drawn in the
// owner's appearance (mode 0 plain, 1 selected, 2 scaled for output with
// the record); its own geometry comes back afterwards.
void DrawArcFamily(DrawContext* dc, const TraceFamily& family, int32_t mode, OutputRecord* output);
// The same for circles and circle interiors (row 2).
void DrawCircleFamily(DrawContext* dc, const TraceFamily& family, int32_t mode,
                      OutputRecord* output);
// Text objects (row 8): each member's box and text stand in for the traced
// text object's own while its class slot draws it.
void DrawTextFamily(DrawContext* dc, const TraceFamily& family, int32_t mode, OutputRecord* output);

// Rows 3 and 4.
void InstallPolygonTraceKind();
void InstallArcTraceKind();
// Rows 1, 2 and 8.
void InstallStraightTraceKind();
void InstallCircleTraceKind();
void InstallTextTraceKind();
// Row 0's output drawing and hit tests (its writers come with the loci's
// evaluation; its plain and selected drawing with the drawing layer).
void InstallPointFamilyOps();

// Drawing a family member by member through one appearance call: each
// sample is put into the call's target by `member`, which then draws it.
struct TraceMemberDraw {
  const TraceFamily* family;
  AppearanceDrawFn draw;
  const AppearanceCall* call;
};

// The appearance walker of such a family (its data is the TraceFamily).
template <TraceSampleVisit member>
void WalkTraceMembers(void* data, AppearanceDrawFn draw, const AppearanceCall& call) {
  const auto* family = static_cast<const TraceFamily*>(data);
  TraceMemberDraw walk{family, draw, &call};
  family->iterate(family->iteratorData, member, &walk);
}

}  // namespace vel
