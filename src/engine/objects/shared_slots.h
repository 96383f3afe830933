#pragma once
// Slot routines that several classes share, the restyling of objects that
// a new construction makes coincide with existing ones, and the sample
// buffers of loci and iterated images.
#include <cstdint>

#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

// Shared class slots.
int32_t HitTestScreenRect(Sketch& sketch, ScreenPoint point, GObj* obj);
int32_t HitTestRectOverlap(Sketch& sketch, const ShortRect* rect, GObj* obj);
int32_t HitTestNever(Sketch& sketch, ScreenPoint point, GObj* obj);
void DrawNothing(DrawContext* dc, GObj* obj);
int32_t ApplyPointMapToRect(Sketch& sketch, GObj* source, GObj* target, void* argument,
                            PointMapFn map);
GObj* CreateShadowCopy(Sketch& sketch, GObj* obj);
int32_t ClassSlotTrue(const Sketch& sketch, GObj* obj);
int32_t ClassSlotFalse(const Sketch& sketch, GObj* obj);
float DefaultOpacityOne(const Sketch& sketch, GObj* obj);
float InteriorDefaultOpacity(const Sketch& sketch, GObj* obj);
uint32_t StraightStyleAttributes(const Sketch& sketch, GObj* obj);
uint32_t InteriorStyleAttributes(const Sketch& sketch, GObj* obj);
int32_t ColorSlotCurve(const Sketch& sketch, GObj* obj);
int32_t ColorSlotInterior(const Sketch& sketch, GObj* obj);
int32_t ColorSlotIteration(const Sketch& sketch, GObj* obj);
int32_t GetRectAnchorPoint(Sketch& sketch, GObj* obj, int32_t which, ScreenPoint* out);
int32_t GetCenterAnchor(Sketch& sketch, GObj* obj, int32_t which, ScreenPoint* out);
// The path classes' anchor slot (GetPathAnchorPoint).
int32_t PathAnchorPoint(Sketch& sketch, GObj* obj, int32_t which, ScreenPoint* out);

// Draws a palette colour into the sketch's default colour slot 3.
void PickRandomInteriorColor(Sketch& sketch);
void SetInteriorColorSeed(uint32_t seed);
// The one pseudo-random generator of the program, on the same seed as the
// interior colours: a value 0..32767.
int32_t NextRandom15();
// Restyles what the chain of new objects (of the sketch) coincides with.
void MarkCoincidentObjects(Sketch& sketch, GObj* chain);
// Candidates coinciding with the object, stamped with the pass.
int32_t FindCoincidentCandidates(const Sketch& sketch, uint32_t pass, GObj* obj, GObj** out,
                                 int32_t capacity);

// Sample buffers of loci and iterated images; the classes say where they
// keep theirs.
struct SampleBuffer {
  void** data;
  int32_t* count;
  int32_t* size;
};
struct SampleBufferLocator {
  bool (*locate)(GObj* obj, SampleBuffer* out) = nullptr;
};
int32_t CopyPlotSamples(const Sketch& sketch, GObj* obj, void** copy);
void SetPlotSamples(const Sketch& sketch, GObj* obj, void* buffer);
void* AllocPlotSamples(int32_t count, int32_t size);
void FreePlotSamples(void* buffer);
// Sample factors of the shape-operation rows (and the row's genus).
void SetShapeSampleFactor(int32_t shapeKind, int32_t factor, int32_t genus);
int32_t DefaultSampleCount(int32_t shapeKind, int32_t genus);

// Evaluators of rows Free and ActionButton; installs them into the constraint table.
void EvaluateFreeObject(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateNothing(Sketch& sketch, GObj* obj, GObj** parents);
void InstallCoreEvaluators();
// Free calculations (parameters) are evaluated by the values library.
struct FreeCalculationEvaluator {
  void (*evaluate)(Sketch& sketch, GObj* calculation) = nullptr;
};

}  // namespace vel
