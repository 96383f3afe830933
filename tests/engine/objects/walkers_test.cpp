/*
 * Checks the order and extent of ancestor and descendant walks over small object graphs. Make
 * links an object to its parents in both directions, and the order of those appends decides the
 * order of visits. Record logs each visit in a Visit and can answer 0 at one chosen object to cut
 * the walk there.
 */
#include "engine/objects/walkers.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

class WalkersTest : public ::testing::Test {
 protected:
  void SetUp() override { sketch = CreateSketch(nullptr, ProgramModules()); }
  void TearDown() override { DestroySketch(sketch); }
  GObj* Make(std::initializer_list<GObj*> parents) {
    GObj* obj = AllocObjectStorage(*sketch, ToIndex(ObjectClass::Point));
    for (GObj* p : parents) {
      EXPECT_EQ(sketch->heap.AppendPointer(&obj->parents, static_cast<uint32_t>(p->self)), 1);
      EXPECT_EQ(sketch->heap.AppendPointer(&p->dependents, static_cast<uint32_t>(obj->self)), 1);
    }
    return obj;
  }
  Sketch* sketch = nullptr;
};

struct Visit {
  std::vector<ObjRef> order;
  ObjRef stopAt = kNoObject;
};

int32_t Record(GObj* obj, void* data) {
  auto* v = static_cast<Visit*>(data);
  v->order.push_back(obj->self);
  return obj->self == v->stopAt ? 0 : 1;
}

TEST_F(WalkersTest, AncestorsDepthFirstLastParentFirst) {
  GObj* a = Make({});
  GObj* b = Make({});
  GObj* c = Make({a, b});
  // a is reached both directly and through c, so it is expected twice: the walk does not drop
  // repeats.
  GObj* d = Make({c, a});
  Visit v;
  WalkAncestors(*sketch, d, &Record, &v, true);
  // d, then its parents last to first: a, then c and c's parents b, a.
  EXPECT_EQ(v.order, (std::vector<ObjRef>{d->self, a->self, c->self, b->self, a->self}));

  v.order.clear();
  WalkAncestors(*sketch, d, &Record, &v, false);
  // Without self: each parent in list order, each followed by its ancestors.
  EXPECT_EQ(v.order, (std::vector<ObjRef>{c->self, b->self, a->self, a->self}));
}

TEST_F(WalkersTest, ZeroStopsDescendingButNotSiblings) {
  GObj* a = Make({});
  GObj* b = Make({a});
  GObj* c = Make({b});
  GObj* e = Make({a});
  Visit v;
  v.stopAt = b->self;
  WalkDescendants(*sketch, a, &Record, &v, true);
  // a's dependents b and e are taken last first. b is logged before its 0 is returned, and c below
  // it is left out.
  EXPECT_EQ(v.order, (std::vector<ObjRef>{a->self, e->self, b->self}));
  (void)c;
}

TEST_F(WalkersTest, LongChainsDoNotExhaustTheStack) {
  GObj* prev = Make({});
  GObj* root = prev;
  // Each object is the only parent of the next, so one call per level would nest 100001 deep.
  for (int i = 0; i < 100000; ++i) prev = Make({prev});
  Visit v;
  WalkDescendants(*sketch, root, &Record, &v, true);
  EXPECT_EQ(v.order.size(), 100001u);
  EXPECT_EQ(v.order.back(), prev->self);
}

}  // namespace
}  // namespace vel
