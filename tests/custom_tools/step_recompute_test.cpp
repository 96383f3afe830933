// What a stepped object brings up to date: itself; nothing for an iteration
// rule; for an iterated image or an iteration table, the data carrier and
// every image and table reading it, but not its other dependents.
#include "custom_tools/step_recompute.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Builds a small graph of iteration objects in a sketch of its own and checks which of them a
// stepped object recomputes. Make allocates an object, sets its constraint row and links its
// parents through a heap block of their handles. The tests then call the recompute directly and
// read each object's recomputeCount, where anything but zero means it was brought up to date. The
// sketch is created and destroyed around each test, and nothing frees the objects singly.
class StepRecomputeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never made current: the step recompute works on the sketch it is given.
    sketch = CreateSketch(nullptr, ProgramModules());
  }
  void TearDown() override { DestroySketch(sketch); }
  GObj* Make(int32_t cls, ConstraintRow row, std::initializer_list<GObj*> parents) {
    GObj* obj = AllocObjectStorage(*sketch, cls);
    obj->row = ToIndex(row);
    HeapHandle block = 0;
    for (GObj* parent : parents)
      sketch->heap.AppendPointer(&block, static_cast<uint32_t>(parent->self));
    // An object without parents never gets a block, so the handle stays 0 and there is nothing to
    // attach.
    if (block != 0) {
      EXPECT_EQ(GObj::SetParents(*sketch, obj, block), 1);
    }
    return obj;
  }
  Sketch* sketch = nullptr;
};

TEST_F(StepRecomputeTest, IterationDataGoesThroughItsCarrier) {
  GObj* source = Make(ToIndex(ObjectClass::Point), ConstraintRow::Free, {});
  GObj* rule = Make(ToIndex(ObjectClass::IterationRule), ConstraintRow::Free, {source});
  GObj* image =
      Make(ToIndex(ObjectClass::IteratedImage), ConstraintRow::IteratedImage, {source, rule});
  GObj* otherImage =
      Make(ToIndex(ObjectClass::IteratedImage), ConstraintRow::IteratedImage, {source, rule});
  GObj* table = Make(ToIndex(ObjectClass::Caption), ConstraintRow::TableTrace, {rule});
  // Depends on the rule as the images and the table do, but is an ordinary point, so stepping an
  // image must leave it alone.
  GObj* plain = Make(ToIndex(ObjectClass::Point), ConstraintRow::Midpoint, {rule});

  struct Case {
    const char* what;
    GObj* stepped;
    std::initializer_list<GObj*> recomputed;
  };
  const Case cases[] = {
      {"an image", image, {rule, image, otherImage, table}},
      {"a table", table, {rule, image, otherImage, table}},
      {"the rule", rule, {}},
      {"another object", plain, {plain}},
  };
  // Checking all the objects, not just the listed ones, also catches a recompute that reaches too
  // far.
  GObj* all[] = {source, rule, image, otherImage, table, plain};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one graph, so counts left from the previous case would look like fresh
    // recomputes.
    for (GObj* obj : all) obj->recomputeCount = 0;
    RecomputeSteppedObject(*sketch, c.stepped);
    for (GObj* obj : all) {
      bool expected = false;
      for (GObj* r : c.recomputed) expected = expected || r == obj;
      EXPECT_EQ(obj->recomputeCount != 0, expected) << "object " << obj->self;
    }
  }
}

TEST_F(StepRecomputeTest, AnImageWithoutItsCarrierIsOnlyItself) {
  GObj* source = Make(ToIndex(ObjectClass::Point), ConstraintRow::Free, {});
  // The only parent is the source point, so there is no rule through which other images could be
  // found.
  GObj* image = Make(ToIndex(ObjectClass::IteratedImage), ConstraintRow::IteratedImage, {source});
  RecomputeSteppedObject(*sketch, image);
  EXPECT_NE(image->recomputeCount, 0u);
  EXPECT_EQ(source->recomputeCount, 0u);
  // A null object is accepted; the test asks only that the call returns.
  RecomputeSteppedObject(*sketch, nullptr);
}

}  // namespace
}  // namespace vel
