#pragma once
// Iterated constructions. A rule (ObjectClass::IterationRule) names pre-images (free points,
// points on paths, parameters) and, for each of its maps, an image object
// per pre-image; evaluating the rule rebuilds the construction between them
// again and again with the pre-images moved to the previous step's images,
// down to a depth, and every iterated image (ObjectClass::IteratedImage) keeps its traced
// object's geometry at every step through the trace kinds. Afterwards the
// pre-images and the construction are exactly as they were.
//
// Parents block of a rule: for row IterateToDepth the value that gives the depth; the
// p pre-images; m groups of p images (group i, slot j: the image of
// pre-image j under map i; an empty slot holds the pre-image itself); then
// the chain in sketch order.
#include <cstdint>

#include "constructions/trace_kind.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"

namespace vel {

// The options of an iteration rule that Iteration::SetOption sets; the
// batch options hold the images' refreshes until the batch ends.
inline constexpr int32_t kIterationOptionDepth = 0;
inline constexpr int32_t kIterationOptionFinalOnly = 1;
inline constexpr int32_t kIterationOptionRandomSeed = 2;
inline constexpr int32_t kIterationOptionRandomMode = 3;
inline constexpr int32_t kIterationOptionBeginBatch = 4;
inline constexpr int32_t kIterationOptionEndBatch = 5;

class Modules;
struct Sketch;
// With two or more maps no rule goes deeper than this.
inline constexpr int32_t kMaxMultiMapDepth = 20;
inline constexpr int32_t kIterationBlockBytes = 20;
inline constexpr int32_t kIterationRecordBytes = 24;

// The 20 bytes a rule is created from and that transfers between rules.
struct IterationBlock {
  uint16_t preImageCount = 0;
  uint16_t mapCount = 1;
  int32_t depth = 3;
  int32_t finalOnly = 0;
  int32_t randomMode = 0;
  int32_t randomSeed = 0;
};
static_assert(sizeof(IterationBlock) == kIterationBlockBytes);

struct IterationRule : GObj {
  uint16_t preImageCount;
  uint16_t mapCount;
  int32_t depth;
  int32_t finalOnly;
  int32_t randomMode;
  int32_t randomSeed;
  int32_t totalImages;  // T: d with one map, else m + m^2 + ... + m^d
  uint32_t* randomTable;
  int32_t randomTableSize;  // words
};
static_assert(IsObjectRecord<IterationRule>());

struct IteratedImage : GObj {
  int32_t perSampleColor;
  int32_t anyStepDefined;
  ShortRect bounds;  // accumulated during the rule's evaluation
  int32_t pending;   // the rule wrote data not published yet
  int32_t finalDefined;
  double finalX;
  double finalY;
  const TraceKind* traceKind;
  int32_t sampleCount;
  uint8_t* samples;
  int32_t sampleStride;
  TraceScratch kindScratch;
  TraceSampleWriter writer;
  uint8_t* cursor;
};
static_assert(IsObjectRecord<IteratedImage>());

inline IterationRule* AsIterationRule(GObj* obj) {
  return static_cast<IterationRule*>(obj);
}
inline const IterationRule* AsIterationRule(const GObj* obj) {
  return static_cast<const IterationRule*>(obj);
}
inline IteratedImage* AsIteratedImage(GObj* obj) {
  return static_cast<IteratedImage*>(obj);
}
bool IsIterationRule(const GObj* obj);
bool IsIteratedImage(const GObj* obj);

// The total image count of m maps to depth d, saturating at INT32_MAX (a
// count read from a file may be anything).
int64_t IterationImageCount(int64_t maps, int64_t depth);
// The maximum number of iterated images (preference record 20018, which
// the preferences set here).
inline constexpr int32_t kDefaultMaxIterationImages = 100000;
int32_t MaxIterationImages();
void SetMaxIterationImages(int32_t limit);

// Where the pieces of a rule's parents block start; false when the block
// is shorter than the rule's counts say.
struct IterationLayout {
  int32_t first = 0;  // the first pre-image
  int32_t preImages = 0;
  int32_t maps = 0;
  int32_t chainStart = 0;
  int32_t count = 0;  // every entry
  GObj* PreImage(const Sketch& sketch, const GObj* rule, int32_t j) const;
  GObj* Image(const Sketch& sketch, const GObj* rule, int32_t map,
              int32_t j) const;  // map 0-based
};
bool ReadIterationLayout(const Sketch& sketch, const GObj* rule, IterationLayout* out);

// A table of iterated values as the rule drives it (installed by the
// tables as Modules::Hooks<IterationTableHooks>; until then rules run
// without tables).
struct IterationTableHooks {
  // Gives the table rows rows; false when memory runs out.
  bool (*resize)(GObj* table, int32_t rows) = nullptr;
  // Records the table's row for the current state (row 0 before iterating,
  // then one per step with its number and level).
  void (*recordRow)(Sketch& sketch, GObj* table, int32_t step, int32_t level) = nullptr;
  // Whether a table shows the value object.
  bool (*canShow)(const GObj* value) = nullptr;
};
const IterationTableHooks& GetIterationTableHooks(const Sketch& sketch);
// The hooks of the tables of iterated values (row TableTrace), and what those
// tables ask of rules (installed once by the program as
// Modules::Service<IterationRowsSource>).
void InstallIterationTableRows(Modules& modules);
class IterationRowsSource;
IterationRowsSource* IterationRowCounts();

struct Iteration {
  // Limits the depth so that T stays within the maximum, resizes every
  // image (and table) to it, lowering further when memory fails; stores
  // the depth and T in the rule. False when nothing could be stored.
  static bool SetDepthWithinLimit(const Sketch& sketch, GObj* rule, int32_t* depth);
  // The depth a value gives: 0 when undefined, not finite or negative;
  // else truncated, at most the maximum (20 with two or more maps).
  static int32_t DepthFromValue(const GObj* value, int32_t maps);
  // Sets an option (kIterationOption...) to the value; a random seed of 0
  // draws one. The sketch is the rule's.
  static void SetOption(Sketch& sketch, int32_t value, int32_t option, GObj* rule);
  // Recomputes the rule and its dependents (full) or only marks the
  // images' rectangles dirty.
  static void RefreshImages(Sketch& sketch, GObj* rule, bool full);
  static bool Batching();
};

// Class slots of the rule and the images, and the evaluators of rows Iterate, IterateToDepth
// and 18.
void IterationRuleEvaluate(Sketch& sketch, GObj* rule, GObj** parents);
void IterationRuleEvaluateToDepth(Sketch& sketch, GObj* rule, GObj** parents);
void IteratedImageEvaluate(Sketch& sketch, GObj* image, GObj** parents);
// Resizes an image's sample buffer: the new one first (false: unchanged).
bool IteratedImageResize(GObj* image, int32_t count);

// The samples an image draws: all, or with the rule's final-only flag the
// last step's (the last sample with one map, else the leaves of the map
// tree). Calls visit with each sample's index until it answers false. The
// rule is the image's parent in the sketch.
void VisitIteratedSamples(const Sketch& sketch, const GObj* image,
                          bool (*visit)(void* state, int32_t index), void* state);

// The arguments of CreateIteration.
struct IterationRequest {
  int32_t maps = 1;
  int32_t preImages = 0;
  // p pre-images then maps groups of p images (null: the pre-image).
  GObj* const* objects = nullptr;
  GObj* depthValue = nullptr;
  int32_t depth = 3;
  bool finalOnly = false;
  bool keepOnlyNonPoints = false;
  bool makeTable = true;
  bool randomMode = false;
  bool preview = false;
};
struct IterationResult {
  GObj* rule = nullptr;
  bool pointImages = false;  // objects with images of their own were found
  bool valueImages = false;  // value objects a table could show were found
  bool tableMade = false;
  bool nonPointImages = false;
};
// Builds a rule with its images (and table); a final one is recorded as one
// undo step and its chain reduced to what feeds an image. Null rule on
// failure, with everything made destroyed.
// The objects are the sketch's, the current one.
IterationResult CreateIteration(Sketch& sketch, const IterationRequest& request);
// Removes a rule with its images and table (previews).
void DestroyIteration(Sketch& sketch, GObj* rule);

// The rules reached from the selection (selected images and tables).
int32_t SelectedIterationRules(const Sketch* sketch, GObj** rules, int32_t capacity);
// Whether the selection leads to a fixed-depth rule above depth 1 (any:
// to a fixed-depth rule at all).
bool SelectionHasIteration(const Sketch* sketch, bool any);
// kIterationOptionDepth: depth by step; kIterationOptionRandomSeed: new
// random placement; others go to SetOption. Whether a rule was affected.
bool AdjustSelectedIterations(Sketch* sketch, int32_t step, int32_t kind);

// Whether the object is an iterated image of a point whose rule keeps the
// last iterate (one map): what a terminal point (row IterationTerminalPoint) is made from.
bool HasIterationTerminal(const Sketch& sketch, const GObj* obj);

// The classes 14 and 15, rows Iterate to IterationTerminalPoint and the class readers.
void InstallIteration(Modules& modules);

}  // namespace vel
