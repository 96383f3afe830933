// Iterated constructions: image counts and depth limits, the samples of one
// and several maps in depth-first order, the final-only walk, pre-images put
// back, depth values, memory failures, records read from files, options,
// batching, selection adjustments, and creation with its undo step.
#include "values/iteration.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "constructions/trace_samples.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_apply.h"
#include "value_test_support.h"
#include "values/table.h"
#include "values/value_object.h"

namespace vel::testing {
namespace {

// Builds small constructions, iterates them and reads the stored samples back. The image limit is
// set without naming a sketch, so it outlives the test's own sketch: SetUp fixes it at 1000 to
// make the expected depths computable, and TearDown restores the default for the tests that
// follow.
class IterationTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    SetMaxIterationImages(1000);
  }
  void TearDown() override {
    SetMaxIterationImages(kDefaultMaxIterationImages);
    ValueFixture::TearDown();
  }

  // A translation of the point by (dx, dy), through a vector of two points.
  GObj* Translate(GObj* point, double dx, double dy) {
    // The two points of the vector are new and do not depend on the point being moved, so the step
    // stays (dx, dy) however far an iteration carries that point.
    return Build(ConstraintRow::TranslateByVector, {point, Pt(0, 0), Pt(dx, dy)});
  }

  // The objects are the pre-images first, then one group of images for each map, so their number
  // must be a multiple of maps + 1. For {a, right, down} with two maps, 3 / (2 + 1) gives one
  // pre-image. Only the rule is evaluated here; ImageOf evaluates an image when it is looked up.
  IterationResult Iterate(std::vector<GObj*> objects, int32_t maps, int32_t depth,
                          bool preview = false, GObj* depthValue = nullptr) {
    IterationRequest request;
    request.maps = maps;
    request.preImages = static_cast<int32_t>(objects.size()) / (maps + 1);
    request.objects = objects.data();
    request.depth = depth;
    request.depthValue = depthValue;
    request.preview = preview;
    IterationResult result = CreateIteration(*sketch, request);
    if (result.rule != nullptr) Eval(result.rule);
    return result;
  }

  // The iterated image that traces the object.
  IteratedImage* ImageOf(GObj* rule, const GObj* traced) {
    // An iterated image has the traced object as parent 0 and its rule as parent 1. Both must
    // match, because several images can share a rule. The image is evaluated before it is
    // returned, so its samples are up to date; null means that nothing traces the object under
    // this rule.
    for (GObj* at = sketch->At(sketch->firstObject); at != nullptr; at = sketch->At(at->next)) {
      if (IsIteratedImage(at) && ParentAt(*sketch, at, 1) == rule &&
          ParentAt(*sketch, at, 0) == traced) {
        Eval(at);
        return AsIteratedImage(at);
      }
    }
    return nullptr;
  }
  void Eval(GObj* obj) { GObj::Recompute(*sketch, obj, nullptr, false); }

  static IteratedPointSample Sample(const IteratedImage* image, int32_t i) {
    IteratedPointSample s{};
    // Samples lie in a byte buffer, sampleStride bytes apart, so they are copied out rather than
    // read through a cast pointer. The index is widened before the multiplication to keep the
    // offset from overflowing 32 bits. It is not checked against sampleCount.
    std::memcpy(&s, image->samples + static_cast<int64_t>(i) * image->sampleStride, sizeof s);
    return s;
  }

  // The samples the drawing walk visits, as points.
  std::vector<std::pair<double, double>> Visited(const IteratedImage* image) {
    struct Walk {
      const IteratedImage* image;
      std::vector<std::pair<double, double>> points;
    } walk{image, {}};
    // The visitor is a lambda without captures, so the image and the growing list reach it through
    // the state pointer. Returning true keeps the walk going to the next sample.
    VisitIteratedSamples(
        *sketch, image,
        [](void* state, int32_t index) {
          auto* w = static_cast<Walk*>(state);
          const IteratedPointSample s = Sample(w->image, index);
          w->points.emplace_back(s.x, s.y);
          return true;
        },
        &walk);
    return walk.points;
  }

  GObj* DepthValue(double v, bool defined = true) {
    GObj* obj = Value(v);
    // The value and its defined flag are written directly, so a test can present infinity, NaN or
    // an undefined value without finding an expression that produces it.
    AsValueObject(obj)->value = v;
    AsValueObject(obj)->valueDefined = defined ? 1 : 0;
    return obj;
  }
};

TEST(IterationCountTest, CountsSaturateInsteadOfOverflowing) {
  struct Case {
    int64_t maps, depth, total;
  };
  // The total is the sum of maps^k for k from 1 to depth: 2 + 4 + 8 = 14, and 3 + 9 + 27 + 81 +
  // 243 = 363. Two maps at depth 31 would give 2^32 - 2, which is past INT32_MAX and therefore
  // saturates. In the last row 65535 * 65536 is too large as well, so the expected value there is
  // INT32_MAX.
  const Case cases[] = {
      {1, 5, 5},
      {2, 3, 14},
      {3, 5, 363},
      {3, 6, 1092},
      {0, 4, 0},
      {2, 0, 0},
      {2, 31, INT32_MAX},
      {65535, 20, INT32_MAX},
      {65535, 2, 65535 + int64_t{65535} * 65535 > INT32_MAX ? INT32_MAX : 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IterationImageCount(c.maps, c.depth), c.total)
        << c.maps << " maps, depth " << c.depth;
  }
}

TEST_F(IterationTest, OneMapStoresEveryStepAndPutsThePreImageBack) {
  GObj* a = Pt(100, 50);
  GObj* image = Translate(a, 10, 0);
  IterationResult made = Iterate({a, image}, 1, 5);
  ASSERT_NE(made.rule, nullptr);
  EXPECT_TRUE(made.pointImages);
  EXPECT_EQ(AsIterationRule(made.rule)->totalImages, 5);

  IteratedImage* iterated = ImageOf(made.rule, image);
  ASSERT_NE(iterated, nullptr);
  ASSERT_EQ(iterated->sampleCount, 5);
  // Sample 0 is already one step on: the pre-image takes the image's place at 110, which carries
  // the traced point to 120. The fifth sample is then at 160.
  for (int32_t i = 0; i < 5; ++i) {
    const IteratedPointSample s = Sample(iterated, i);
    EXPECT_DOUBLE_EQ(s.x, 120.0 + 10.0 * i) << "step " << i + 1;
    EXPECT_DOUBLE_EQ(s.y, 50.0);
    EXPECT_EQ(s.defined, 1);
  }
  EXPECT_EQ(iterated->defined, 1);
  EXPECT_FALSE(iterated->screenRect.IsEmpty());
  // The sketch shows the construction as it was.
  EXPECT_EQ(Pos(a).x, 100.0);
  EXPECT_EQ(Pos(image).x, 110.0);
  // The last iterate, for the terminal point.
  EXPECT_EQ(iterated->finalDefined, 1);
  EXPECT_DOUBLE_EQ(iterated->finalX, 160.0);

  // Final only: the last step alone.
  AsIterationRule(made.rule)->finalOnly = 1;
  const auto last = Visited(iterated);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_DOUBLE_EQ(last[0].first, 160.0);
}

// Hit-testing an image walks the samples its rule shows, the rule found in
// the sketch asked, not in another open one: final only, the earlier
// steps are not hit.
TEST_F(IterationTest, HitTestingAFinalOnlyImageFindsItsRuleInTheSketchAsked) {
  GObj* a = Pt(100, 50);
  GObj* image = Translate(a, 10, 0);
  IterationResult made = Iterate({a, image}, 1, 5);
  ASSERT_NE(made.rule, nullptr);
  IteratedImage* iterated = ImageOf(made.rule, image);
  ASSERT_NE(iterated, nullptr);
  AsIterationRule(made.rule)->finalOnly = 1;
  iterated->pending = 0;
  const GObjClass* cls = GetClass(ObjectClass::IteratedImage);
  ASSERT_NE(cls->HitTest, nullptr);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // (120, 50) is the first step and (160, 50) the fifth and last. The second sketch is open during
  // both calls, and the results are kept so that it can be destroyed before they are checked.
  const int32_t firstStep = cls->HitTest(*sketch, ScreenPoint{120, 50}, iterated);
  const int32_t lastStep = cls->HitTest(*sketch, ScreenPoint{160, 50}, iterated);
  DestroySketch(other);
  EXPECT_EQ(firstStep, 0);
  EXPECT_NE(lastStep, 0);
}

TEST_F(IterationTest, TwoMapsStoreTheMapTreeDepthFirstAndFinalOnlyVisitsTheLeaves) {
  GObj* a = Pt(0, 0);
  GObj* right = Translate(a, 10, 0);
  GObj* down = Translate(a, 0, 100);
  IterationResult made = Iterate({a, right, down}, 2, 3);
  ASSERT_NE(made.rule, nullptr);
  IteratedImage* iterated = ImageOf(made.rule, right);
  ASSERT_NE(iterated, nullptr);
  // Two maps at depth 3 give 2 + 4 + 8 = 14 samples. Each first-level map owns 7 in a row: itself,
  // its 2 children and its 4 grandchildren. Samples 0 to 6 therefore grow from the first map and 7
  // to 13 from the second.
  ASSERT_EQ(iterated->sampleCount, 14);

  // Depth first: map 1, then everything that grows from it, then map 2.
  // Each sample is the traced point (pre-image + (10, 0)) after the path of
  // maps that led there.
  const double expectedX[] = {20, 30, 40, 30, 20, 30, 20, 10, 20, 30, 20, 10, 20, 10};
  const double expectedY[] = {0, 0, 0, 100, 100, 100, 200, 100, 100, 100, 200, 200, 200, 300};
  for (int32_t i = 0; i < 14; ++i) {
    const IteratedPointSample s = Sample(iterated, i);
    EXPECT_DOUBLE_EQ(s.x, expectedX[i]) << "sample " << i;
    EXPECT_DOUBLE_EQ(s.y, expectedY[i]) << "sample " << i;
  }

  AsIterationRule(made.rule)->finalOnly = 1;
  const auto leaves = Visited(iterated);
  ASSERT_EQ(leaves.size(), 8u);
  std::multiset<std::pair<double, double>> expected;
  // The bits of path choose a map for each of the three steps, a set bit meaning down. Path 5 has
  // two downs and one right, which gives (20, 200). Translations commute, so different paths can
  // end on the same point; a multiset keeps those repeats and leaves the order of the visit out of
  // the comparison.
  for (int32_t path = 0; path < 8; ++path) {
    const int32_t downs = __builtin_popcount(static_cast<unsigned>(path));
    expected.emplace(10.0 + 10.0 * (3 - downs), 100.0 * downs);
  }
  const std::multiset<std::pair<double, double>> visited(leaves.begin(), leaves.end());
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(Pos(a).x, 0.0);
  EXPECT_EQ(Pos(down).y, 100.0);
}

TEST_F(IterationTest, ThreeMapsAtDepthTenStopAtTheImageLimit) {
  GObj* a = Pt(0, 0);
  IterationResult made =
      Iterate({a, Translate(a, 1, 0), Translate(a, 0, 1), Translate(a, 1, 1)}, 3, 10);
  ASSERT_NE(made.rule, nullptr);
  // Depth 5 needs 363 images and depth 6 would need 1092, which is over the limit of 1000. The
  // depth is lowered to the last level that fits whole; no level is stored in part.
  EXPECT_EQ(AsIterationRule(made.rule)->depth, 5);
  EXPECT_EQ(AsIterationRule(made.rule)->totalImages, 363);

  // With one map the limit is the image count itself.
  GObj* b = Pt(0, 0);
  IterationResult one = Iterate({b, Translate(b, 1, 0)}, 1, 5000);
  ASSERT_NE(one.rule, nullptr);
  EXPECT_EQ(AsIterationRule(one.rule)->depth, 1000);
}

TEST_F(IterationTest, DepthValuesThatAreNotCountsGiveDepthZeroAndUndefinedImages) {
  struct Case {
    double value;
    bool defined;
    int32_t depth;
  };
  const Case cases[] = {
      {-1.0, true, 0},
      {std::numeric_limits<double>::infinity(), true, 0},
      {std::numeric_limits<double>::quiet_NaN(), true, 0},
      {4.0, false, 0},
      {3.9, true, 3},
      {1e12, true, 1000},
  };
  for (const Case& c : cases) {
    GObj* a = Pt(0, 0);
    GObj* image = Translate(a, 5, 0);
    GObj* depth = DepthValue(c.value, c.defined);
    // The depth value takes the place of the requested 7, which never shows up in the results. A
    // fraction is cut off, so 3.9 gives 3, and 1e12 is held to the image limit instead of
    // overflowing the integer depth.
    IterationResult made = Iterate({a, image}, 1, 7, false, depth);
    ASSERT_NE(made.rule, nullptr);
    EXPECT_EQ(made.rule->row, ToIndex(ConstraintRow::IterateToDepth));
    EXPECT_EQ(AsIterationRule(made.rule)->depth, c.depth) << c.value;
    IteratedImage* iterated = ImageOf(made.rule, image);
    ASSERT_NE(iterated, nullptr);
    EXPECT_EQ(iterated->defined, c.depth > 0 ? 1 : 0) << c.value;
  }
  // With two maps a depth value stops at 20.
  EXPECT_EQ(Iteration::DepthFromValue(DepthValue(50.0), 2), 20);
}

TEST_F(IterationTest, MemoryFailuresLowerTheDepthUntilTheBuffersFit) {
  GObj* a = Pt(0, 0);
  GObj* image = Translate(a, 5, 0);
  IterationResult made = Iterate({a, image}, 1, 2);
  ASSERT_NE(made.rule, nullptr);
  IteratedImage* iterated = ImageOf(made.rule, image);
  ASSERT_NE(iterated, nullptr);

  // A trace kind that cannot have more than 6 samples.
  static TraceKind limited;
  limited = *iterated->traceKind;
  limited.allocate = [](int32_t stride, int32_t count) -> uint8_t* {
    return count > 6 ? nullptr : AllocateTraceSamples(stride, count);
  };
  iterated->traceKind = &limited;
  int32_t depth = 9;
  EXPECT_TRUE(Iteration::SetDepthWithinLimit(*sketch, made.rule, &depth));
  // 9 fails, 8 fails, 7 fails, then the depth drops straight to 2.
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(AsIterationRule(made.rule)->depth, 2);
  EXPECT_EQ(iterated->sampleCount, 2);

  // A new request starts from the depth it asks for, so the earlier drop to 2 does not hold it
  // back: 5 samples are within the allocator's 6.
  depth = 5;
  EXPECT_TRUE(Iteration::SetDepthWithinLimit(*sketch, made.rule, &depth));
  EXPECT_EQ(depth, 5);
  EXPECT_EQ(iterated->sampleCount, 5);
  // The old buffer stays when a new one cannot be had.
  EXPECT_FALSE(IteratedImageResize(iterated, 50));
  EXPECT_EQ(iterated->sampleCount, 5);
  EXPECT_NE(iterated->samples, nullptr);
}

TEST_F(IterationTest, CountsThatDisagreeWithTheParentsLeaveTheImagesUndefined) {
  GObj* a = Pt(0, 0);
  GObj* image = Translate(a, 5, 0);
  IterationResult made = Iterate({a, image}, 1, 3);
  ASSERT_NE(made.rule, nullptr);
  IteratedImage* iterated = ImageOf(made.rule, image);
  ASSERT_EQ(iterated->defined, 1);

  // As a damaged document could state them.
  AsIterationRule(made.rule)->mapCount = 60000;
  AsIterationRule(made.rule)->preImageCount = 60000;
  Eval(made.rule);
  Eval(iterated);
  EXPECT_EQ(iterated->defined, 0);
  IterationLayout layout;
  EXPECT_FALSE(ReadIterationLayout(*sketch, made.rule, &layout));
}

TEST_F(IterationTest, TheFileRecordKeepsItsFieldsAndReadsTheOldDepth) {
  GObj* a = Pt(0, 0);
  IterationResult made = Iterate({a, Translate(a, 5, 0)}, 1, 7);
  ASSERT_NE(made.rule, nullptr);
  // Four different byte values make the byte order visible: the record holds 78 56 34 12, lowest
  // byte first.
  AsIterationRule(made.rule)->randomSeed = 0x12345678;
  AsIterationRule(made.rule)->finalOnly = 1;

  const GObjClass* cls = GetClass(ObjectClass::IterationRule);
  uint8_t record[kIterationRecordBytes];
  // The filler is neither 0 nor an expected byte, so a byte the writer leaves untouched fails the
  // comparison. Fields that hold nothing must therefore be written as zeros. The depth goes to
  // offset 16, while the old depth at offset 0 is written as 0.
  std::memset(record, 0xee, sizeof record);
  TransferContext write(*sketch);
  write.source.kind = kEndpointObject;
  write.source.object = made.rule->self;
  write.destination.kind = kEndpointFile;
  write.destination.position = record;
  write.destination.size = sizeof record;
  ASSERT_EQ(cls->TransferClassData(&write), kStatusOk);
  const uint8_t expected[kIterationRecordBytes] = {0,    0,    0,    0,    1, 0, 1, 0, 1, 0, 0, 0,
                                                   0x78, 0x56, 0x34, 0x12, 7, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(record, expected, sizeof record), 0);

  struct Case {
    uint16_t oldDepth;
    int32_t depth;
    uint16_t maps;
    Status status;
    int32_t readDepth;
  };
  const Case cases[] = {
      {4, 0, 1, kStatusOk, 4},         // an older writer's depth
      {4, 9, 1, kStatusOk, 9},         // the depth field wins
      {0, 3, 0, kStatusMalformed, 0},  // no maps
      {0, -2, 1, kStatusMalformed, 0},
  };
  for (const Case& c : cases) {
    uint8_t in[kIterationRecordBytes] = {};
    // The test values fit in one byte and the record starts zeroed, so setting the low byte of
    // each 16-bit field is enough.
    in[0] = static_cast<uint8_t>(c.oldDepth);
    in[6] = 1;
    in[8] = static_cast<uint8_t>(c.maps);
    std::memcpy(in + 16, &c.depth, 4);
    IterationBlock block;
    TransferContext read(*sketch);
    read.source.kind = kEndpointFile;
    read.source.position = in;
    read.source.size = sizeof in;
    read.destination.kind = kEndpointCreation;
    read.destination.position = reinterpret_cast<uint8_t*>(&block);
    read.destination.size = sizeof block;
    EXPECT_EQ(cls->TransferClassData(&read), c.status) << c.depth;
    // The block is only looked at after a successful read; a refused record makes no promise about
    // its contents.
    if (c.status == kStatusOk) {
      EXPECT_EQ(block.depth, c.readDepth);
    }
  }
}

TEST_F(IterationTest, OptionsResizeAndBatchesDeferTheRefresh) {
  GObj* a = Pt(0, 0);
  GObj* image = Translate(a, 5, 0);
  IterationResult made = Iterate({a, image}, 1, 3);
  ASSERT_NE(made.rule, nullptr);
  IteratedImage* iterated = ImageOf(made.rule, image);

  Iteration::SetOption(*sketch, 6, kIterationOptionDepth, made.rule);
  EXPECT_EQ(iterated->sampleCount, 6);
  Eval(iterated);
  // With steps of 5, sample i lies at 10 + 5 * i, so sample 5 is at 35 and, further down, sample 7
  // is at 45.
  EXPECT_DOUBLE_EQ(Sample(iterated, 5).x, 35.0);

  Iteration::SetOption(*sketch, 0, kIterationOptionBeginBatch, nullptr);
  EXPECT_TRUE(Iteration::Batching());
  Iteration::SetOption(*sketch, 8, kIterationOptionDepth, made.rule);
  // Resized at once, refreshed only when the batch ends.
  EXPECT_EQ(iterated->sampleCount, 8);
  // The new buffer has room for eight samples, but the walk has not filled it yet, so the last one
  // still reads 0.
  EXPECT_DOUBLE_EQ(Sample(iterated, 7).x, 0.0);
  Iteration::SetOption(*sketch, 0, kIterationOptionEndBatch, nullptr);
  EXPECT_FALSE(Iteration::Batching());
  // No Eval is called here, unlike after the first change of depth: ending the batch is what
  // recomputes the image.
  EXPECT_DOUBLE_EQ(Sample(iterated, 7).x, 45.0);

  Iteration::SetOption(*sketch, 1, kIterationOptionFinalOnly, made.rule);
  EXPECT_EQ(AsIterationRule(made.rule)->finalOnly, 1);
  // A seed of 0 draws a new one.
  const int32_t seed = AsIterationRule(made.rule)->randomSeed;
  Iteration::SetOption(*sketch, 0, kIterationOptionRandomSeed, made.rule);
  EXPECT_NE(AsIterationRule(made.rule)->randomSeed, seed);
}

TEST_F(IterationTest, SelectedImagesAdjustTheirRuleOnce) {
  GObj* a = Pt(0, 0);
  GObj* image = Translate(a, 5, 0);
  // The midpoint depends on the pre-image, so it gets an iterated image of its own under the same
  // rule. That gives the selection two images to lead back to one rule.
  GObj* mid = Build(ConstraintRow::Midpoint, {a, image});
  IterationResult made = Iterate({a, image}, 1, 3);
  ASSERT_NE(made.rule, nullptr);
  ClearSelection(*sketch);
  EXPECT_FALSE(SelectionHasIteration(sketch, true));
  SelectObject(*sketch, ImageOf(made.rule, image));
  SelectObject(*sketch, ImageOf(made.rule, mid));
  // A null array with room for 0 only asks for the count. Both selected images share a rule, which
  // is counted once.
  EXPECT_EQ(SelectedIterationRules(sketch, nullptr, 0), 1);
  EXPECT_TRUE(SelectionHasIteration(sketch, false));

  EXPECT_TRUE(AdjustSelectedIterations(sketch, 1, kIterationOptionDepth));
  // One step from 3 gives 4. Had the rule been adjusted once for each selected image, the depth
  // would be 5.
  EXPECT_EQ(AsIterationRule(made.rule)->depth, 4);
  EXPECT_TRUE(AdjustSelectedIterations(sketch, -3, kIterationOptionDepth));
  EXPECT_EQ(AsIterationRule(made.rule)->depth, 1);
  // With false the answer depends on the depth: it was yes at 3 and is no at 1, where the depth
  // cannot be lowered further.
  EXPECT_FALSE(SelectionHasIteration(sketch, false));
  // Not below 1.
  AdjustSelectedIterations(sketch, -1, kIterationOptionDepth);
  EXPECT_EQ(AsIterationRule(made.rule)->depth, 1);
  ClearSelection(*sketch);
}

// Only a point's images under one map keep a last iterate for a terminal
// point; a segment's image, a two-map image and the rule itself do not.
TEST_F(IterationTest, OnlyOneMapImagesOfPointsHaveATerminal) {
  GObj* a = Pt(0, 0);
  GObj* image = Translate(a, 5, 0);
  GObj* side = Build(ConstraintRow::Segment, {a, image});
  IterationResult one = Iterate({a, image}, 1, 3);
  ASSERT_NE(one.rule, nullptr);
  EXPECT_TRUE(HasIterationTerminal(*sketch, ImageOf(one.rule, image)));
  EXPECT_FALSE(HasIterationTerminal(*sketch, ImageOf(one.rule, side)));
  EXPECT_FALSE(HasIterationTerminal(*sketch, one.rule));
  EXPECT_FALSE(HasIterationTerminal(*sketch, image));
  EXPECT_FALSE(HasIterationTerminal(*sketch, nullptr));

  GObj* b = Pt(0, 0);
  GObj* right = Translate(b, 10, 0);
  GObj* down = Translate(b, 0, 10);
  IterationResult two = Iterate({b, right, down}, 2, 2);
  ASSERT_NE(two.rule, nullptr);
  EXPECT_FALSE(HasIterationTerminal(*sketch, ImageOf(two.rule, right)));
}

TEST_F(IterationTest, CreationReducesTheChainAndUndoesInOneStep) {
  GObj* a = Pt(0, 0);
  GObj* image = Translate(a, 5, 0);
  // Depends on the pre-image but feeds no image: hidden, so it has none.
  GObj* aside = Translate(a, 0, 7);
  aside->hidden = 1;
  IterationResult made = Iterate({a, image}, 1, 3);
  ASSERT_NE(made.rule, nullptr);
  IterationLayout layout;
  ASSERT_TRUE(ReadIterationLayout(*sketch, made.rule, &layout));
  std::vector<GObj*> chain;
  // The rule's parents from chainStart up to count are the objects recomputed at each step. Only
  // image is left there, since aside leads to no image and is hidden.
  for (int32_t k = layout.chainStart; k < layout.count; ++k)
    chain.push_back(ParentAt(*sketch, made.rule, k));
  EXPECT_EQ(chain, std::vector<GObj*>{image});
  // The link has to be gone from both ends: aside is no parent of the rule, and its own list of
  // dependents no longer names the rule either.
  EXPECT_EQ(sketch->heap.IndexOf(aside->dependents, static_cast<uint32_t>(made.rule->self)), -1);

  // The references are taken while the image can still be found through its rule. One undo step
  // must then unlink both objects, although creation made them separately.
  const ObjRef ruleRef = made.rule->self;
  const ObjRef imageRef = ImageOf(made.rule, image)->self;
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_FALSE(GObj::IsLinked(sketch->At(ruleRef)));
  EXPECT_FALSE(GObj::IsLinked(sketch->At(imageRef)));
}

TEST_F(IterationTest, PreviewsAreRemovedWithTheirImages) {
  GObj* a = Pt(0, 0);
  GObj* image = Translate(a, 5, 0);
  IterationResult made = Iterate({a, image}, 1, 3, true);
  ASSERT_NE(made.rule, nullptr);
  const ObjRef imageRef = ImageOf(made.rule, image)->self;
  DestroyIteration(*sketch, made.rule);
  // Removing a preview frees the image's slot, so its reference resolves to nothing. Only the rule
  // is passed in; its images go with it.
  EXPECT_EQ(sketch->At(imageRef), nullptr);
  for (GObj* at = sketch->At(sketch->firstObject); at != nullptr; at = sketch->At(at->next)) {
    EXPECT_FALSE(IsIteratedImage(at) || IsIterationRule(at));
  }
  EXPECT_EQ(Pos(image).x, 5.0);
}

TEST_F(IterationTest, RandomModePlacesPointsOnPathsAndPutsTheirParametersBack) {
  GObj* a = Pt(0, 0);
  GObj* end = Translate(a, 100, 0);
  GObj* segment = Build(ConstraintRow::Segment, {a, end});
  GObj* onSegment = Build(ConstraintRow::PointOnPath, {segment}, Params({0.25}));
  ASSERT_DOUBLE_EQ(Pos(onSegment).x, 25.0);
  IterationResult made = Iterate({a, onSegment}, 1, 6);
  ASSERT_NE(made.rule, nullptr);
  IterationRule* rule = AsIterationRule(made.rule);
  EXPECT_NE(rule->randomTable, nullptr);
  IteratedImage* iterated = ImageOf(made.rule, onSegment);
  ASSERT_NE(iterated, nullptr);
  // Similar positions: a quarter along each step's segment.
  EXPECT_DOUBLE_EQ(Sample(iterated, 0).x, 50.0);
  EXPECT_DOUBLE_EQ(Sample(iterated, 1).x, 75.0);

  uint32_t count = 0;
  const uint32_t* stored = sketch->heap.GetBlockData(onSegment->params, &count);
  // The parameter words are copied because the pointer leads into the live block, which the random
  // walk changes and has to put back. The block is looked up again afterwards, and every word must
  // match.
  const std::vector<uint32_t> before(stored, stored + count);
  Iteration::SetOption(*sketch, 1, kIterationOptionRandomMode, made.rule);
  EXPECT_EQ(rule->randomMode, 1);
  Eval(iterated);
  bool moved = false;
  for (int32_t i = 0; i < iterated->sampleCount; ++i) {
    const double similar = 25.0 * (i + 2);
    // The value 25 * (i + 2) is where the sample would lie without random mode. One sample away
    // from it is enough, as a random position may happen to fall close to the similar one.
    moved = moved || std::fabs(Sample(iterated, i).x - similar) > 1e-9;
  }
  EXPECT_TRUE(moved);
  stored = sketch->heap.GetBlockData(onSegment->params, &count);
  EXPECT_EQ(std::vector<uint32_t>(stored, stored + count), before);
  EXPECT_DOUBLE_EQ(Pos(onSegment).x, 25.0);
  EXPECT_EQ(Pos(a).x, 0.0);
}

TEST_F(IterationTest, AValuePreImageFillsATableOfIteratedValuesAndComesBack) {
  GObj* p = CreateParameterWithValue(*sketch, 1.0);
  ASSERT_NE(p, nullptr);
  Eval(p);
  GObj* doubled = Calc("$0 * 2", {p});
  ASSERT_NE(doubled, nullptr);
  ASSERT_DOUBLE_EQ(AsValueObject(doubled)->value, 2.0);
  // Each step feeds the doubled value back into p, so p passes through 2, 4, 8 and 16 during the
  // walk. The checks at the end make sure that p is 1 again and that the calculation depending on
  // it is back at 2.
  IterationResult made = Iterate({p, doubled}, 1, 4);
  ASSERT_NE(made.rule, nullptr);
  EXPECT_TRUE(made.valueImages);
  EXPECT_FALSE(made.pointImages);
  ASSERT_TRUE(made.tableMade);
  GObj* table = nullptr;
  for (GObj* at = sketch->At(sketch->firstObject); at != nullptr; at = sketch->At(at->next)) {
    if (IsIterationTable(at)) table = at;
  }
  ASSERT_NE(table, nullptr);
  // The table hangs on the rule as its first parent and on the iterated value as its second, in
  // the opposite order to an iterated image.
  EXPECT_EQ(ParentAt(*sketch, table, 0), made.rule);
  EXPECT_EQ(ParentAt(*sketch, table, 1), doubled);
  // Row 0 before iterating and one row per step.
  EXPECT_EQ(AsTable(table)->iterationRows, 5);
  EXPECT_DOUBLE_EQ(AsValueObject(p)->value, 1.0);
  EXPECT_DOUBLE_EQ(AsValueObject(doubled)->value, 2.0);
}

}  // namespace
}  // namespace vel::testing
