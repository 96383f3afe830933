#include "engine/sketch/recompute.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "engine/base/object_class.h"
#include "engine/geometry/extent.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/result_cache.h"
#include "fakes/engine_fixture.h"

namespace vel {
namespace {

using fakes::AsPoint;
using fakes::EngineFixture;

std::vector<GObj*> g_evaluated;
std::vector<const Sketch*> g_evaluatedIn;  // the sketch each midpoint was handed
bool g_circlesMeet = true;

void EvalMidpoint(Sketch& sketch, GObj* obj, GObj** parents) {
  g_evaluated.push_back(obj);
  g_evaluatedIn.push_back(&sketch);
  AsPoint(obj)->x = (AsPoint(parents[0])->x + AsPoint(parents[1])->x) / 2;
  AsPoint(obj)->y = (AsPoint(parents[0])->y + AsPoint(parents[1])->y) / 2;
}

void EvalIntersection(Sketch&, GObj* obj, GObj**) {
  g_evaluated.push_back(obj);
  if (!g_circlesMeet) obj->defined = 0;
}

class RecomputeTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    g_evaluated.clear();
    g_evaluatedIn.clear();
    g_circlesMeet = true;
    MutableConstraint(ConstraintRow::Midpoint)->Evaluate = &EvalMidpoint;
    MutableConstraint(ConstraintRow::IntersectCircles1)->Evaluate = &EvalIntersection;
  }
  std::vector<GObj*> Chain(GObj* head) {
    std::vector<GObj*> out;
    for (GObj* at = head; at != nullptr && out.size() < 1000; at = sketch->At(at->nextInChain)) {
      out.push_back(at);
    }
    return out;
  }
};

TEST_F(RecomputeTest, UndefinedParentsStopEvaluationDownTheChain) {
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(10, 0);
  GObj* x =
      Make(ConstraintRow::IntersectCircles1, {a, b});  // stands for an intersection of two circles
  GObj* m = Make(ConstraintRow::Midpoint, {x, a});
  RecomputeAll(*sketch);
  EXPECT_TRUE(x->defined);
  EXPECT_TRUE(m->defined);
  g_evaluated.clear();
  g_circlesMeet = false;
  GObj::RecomputeDependents(*sketch, a);
  EXPECT_FALSE(x->defined);
  EXPECT_FALSE(m->defined);
  // The intersection was asked and said no; the midpoint was never evaluated.
  EXPECT_EQ(g_evaluated, std::vector<GObj*>{x});
}

TEST_F(RecomputeTest, RecomputeDependentsStartsWithTheObjectItself) {
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(10, 20);
  GObj* m = Make(ConstraintRow::Midpoint, {a, b});
  GObj* mm = Make(ConstraintRow::Midpoint, {m, b});
  RecomputeAll(*sketch);
  g_evaluated.clear();
  GObj::RecomputeDependents(*sketch, m);
  EXPECT_EQ(g_evaluated, (std::vector<GObj*>{m, mm}));
  EXPECT_DOUBLE_EQ(AsPoint(mm)->x, 7.5);
  EXPECT_DOUBLE_EQ(AsPoint(mm)->y, 15);
}

TEST_F(RecomputeTest, CollectingTwoFreePointsGivesBothThenTheirDependentsInListOrder) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* unrelated = FreePoint();
  GObj* onA = Make(ConstraintRow::Midpoint, {a, unrelated});
  GObj* onB = Make(ConstraintRow::Segment, {b, unrelated});
  GObj* twice = Make(ConstraintRow::Midpoint, {b, b});  // a parent listed twice
  b->nextInChain = a->self;
  a->nextInChain = kNoObject;
  GObj* head = b;
  EXPECT_EQ(CollectDependents(*sketch, &head, false), 5);
  EXPECT_EQ(Chain(head), (std::vector<GObj*>{a, b, onA, onB, twice}));

  head = unrelated;
  EXPECT_EQ(CollectDependents(*sketch, &head, true), 3);
  EXPECT_EQ(Chain(head), (std::vector<GObj*>{unrelated, onA, onB}));

  GObj** array = CollectDependentsArray(*sketch, b);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array[0], b);
  EXPECT_EQ(array[1], onB);
  EXPECT_EQ(array[2], twice);
  EXPECT_EQ(array[3], nullptr);
  FreeMemory(array);
}

TEST_F(RecomputeTest, CopiedGivensKeepTheirStateThroughRecomputeAll) {
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(4, 4);
  GObj* m = Make(ConstraintRow::Midpoint, {a, b});
  AsPoint(m)->x = 99;
  m->givenIndex = 0;
  const uint32_t before = m->recomputeCount;
  RecomputeAll(*sketch);
  EXPECT_EQ(m->recomputeCount, before);
  EXPECT_EQ(AsPoint(m)->x, 99);
  m->givenIndex = -1;
}

TEST_F(RecomputeTest, RecomputeAllDirtiesOldAndNewBounds) {
  GObj* a = FreePoint();
  a->screenRect = ShortRect{10, 10, 12, 12};
  ClassTable()[ToIndex(ObjectClass::Point)].HitTest = nullptr;
  MutableConstraint(ConstraintRow::Free)->Evaluate = [](Sketch&, GObj* obj, GObj**) {
    obj->screenRect = ShortRect{100, 100, 102, 102};
  };
  sketch->dirty = ShortRect::Empty();
  RecomputeAll(*sketch);
  ShortRect covered = sketch->dirty;
  UnionRect(&covered, ShortRect{10, 10, 12, 12});
  UnionRect(&covered, ShortRect{100, 100, 102, 102});
  EXPECT_EQ(covered, sketch->dirty);
}

// The full recompute fetches objects ahead by the order it met last time;
// whatever happened to the list since, it must evaluate exactly the list.
TEST_F(RecomputeTest, RecomputeAllFollowsTheListAsItChanges) {
  // Midpoints of their own pairs of points (equal constructions would be
  // reused).
  auto midpoint = [&] { return Make(ConstraintRow::Midpoint, {FreePoint(0, 0), FreePoint(4, 8)}); };
  std::vector<GObj*> mids;
  for (int i = 0; i < 40; ++i) mids.push_back(midpoint());
  auto evaluatedInListOrder = [&] {
    g_evaluated.clear();
    RecomputeAll(*sketch);
    std::vector<GObj*> expected;
    for (GObj* obj : ListOrder()) {
      if (RowOf(*obj) == ConstraintRow::Midpoint) expected.push_back(obj);
    }
    EXPECT_EQ(g_evaluated, expected);
    return g_evaluated.size();
  };
  EXPECT_EQ(evaluatedInListOrder(), 40u);
  // Destroyed objects leave the list (and their handles may be reused).
  for (int i = 0; i < 40; i += 3) GObj::Destroy(*sketch, mids[static_cast<size_t>(i)], true, true);
  EXPECT_EQ(evaluatedInListOrder(), 26u);
  for (int i = 0; i < 10; ++i) midpoint();
  EXPECT_EQ(evaluatedInListOrder(), 36u);
  // Moved within the list: to the head, and back after a later object.
  GObj* moved = mids[1];
  GObj::UnlinkFromSketch(*sketch, moved);
  GObj::LinkIntoSketch(*sketch, moved, kNoObject);
  EXPECT_EQ(ListOrder().front(), moved);
  EXPECT_EQ(evaluatedInListOrder(), 36u);
  GObj::UnlinkFromSketch(*sketch, moved);
  GObj::LinkIntoSketch(*sketch, moved, mids[20]->self);
  EXPECT_EQ(evaluatedInListOrder(), 36u);
  // Shortened to nothing and grown again.
  for (GObj* obj : ListOrder()) {
    if (RowOf(*obj) == ConstraintRow::Midpoint) GObj::Destroy(*sketch, obj, true, true);
  }
  EXPECT_EQ(evaluatedInListOrder(), 0u);
  midpoint();
  EXPECT_EQ(evaluatedInListOrder(), 1u);
}

// A full recompute keeps its order from one run to the next: parents
// replaced and rows rewritten in between are what the next run reads.
TEST_F(RecomputeTest, RecomputeAllReadsParentsAndRowsChangedSinceTheLastRun) {
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(4, 8);
  GObj* m = Make(ConstraintRow::Midpoint, {a, b});
  GObj* c = FreePoint(10, 20);
  RecomputeAll(*sketch);
  EXPECT_EQ(AsPoint(m)->x, 2);
  GObj::DetachFromParents(*sketch, m);
  sketch->heap.Free(&m->parents);
  HeapHandle block = 0;
  sketch->heap.AppendPointer(&block, static_cast<uint32_t>(a->self));
  sketch->heap.AppendPointer(&block, static_cast<uint32_t>(c->self));
  ASSERT_EQ(GObj::SetParents(*sketch, m, block), 1);
  RecomputeAll(*sketch);
  EXPECT_EQ(AsPoint(m)->x, 5);
  EXPECT_EQ(AsPoint(m)->y, 10);
  m->row = ToIndex(ConstraintRow::IntersectCircles1);  // written in place, as creation does
  g_evaluated.clear();
  RecomputeAll(*sketch);
  EXPECT_EQ(g_evaluated, std::vector<GObj*>{m});
  EXPECT_EQ(AsPoint(m)->x, 5);  // the intersection's evaluator leaves it
}

// A full recompute that reuses its order still asks, on every run, whether
// the parents are defined, and never evaluates an object with a parent
// that is gone.
TEST_F(RecomputeTest, RecomputeAllRepeatedGuardsEvaluatorsFromUndefinedAndMissingParents) {
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(10, 0);
  GObj* x = Make(ConstraintRow::IntersectCircles1, {a, b});
  GObj* m = Make(ConstraintRow::Midpoint, {x, a});
  GObj* orphan = Make(ConstraintRow::Midpoint, {a, b});
  GObj::DetachFromParents(*sketch, orphan);
  sketch->heap.Free(&orphan->parents);
  HeapHandle block = 0;
  sketch->heap.AppendPointer(&block, static_cast<uint32_t>(a->self));
  sketch->heap.AppendPointer(&block, 0x7fff);  // no such object
  orphan->parents = block;
  struct Run {
    bool circlesMeet;
    bool mDefined;
    std::vector<GObj*> evaluated;
  };
  const Run runs[] = {
      {true, true, {x, m}}, {true, true, {x, m}}, {false, false, {x}}, {true, true, {x, m}}};
  for (const Run& run : runs) {
    g_circlesMeet = run.circlesMeet;
    g_evaluated.clear();
    RecomputeAll(*sketch);
    EXPECT_EQ(g_evaluated, run.evaluated);
    EXPECT_EQ(m->defined != 0, run.mDefined);
    EXPECT_FALSE(orphan->defined);
  }
}

// Objects next to each other in the list, on the same parents, whose rows
// share a pair evaluator go to it together in a full recompute; every other
// object, and a pair that is no longer as planned, is evaluated on its own.
std::vector<std::pair<GObj*, GObj*>> g_pairs;

TEST_F(RecomputeTest, RecomputeAllHandsPairsOnTheSameParentsToThePairEvaluator) {
  g_pairs.clear();
  const EvaluatePairFn pair = [](Sketch&, GObj* first, GObj* second, GObj**) {
    g_pairs.emplace_back(first, second);
    if (!g_circlesMeet) {
      first->defined = 0;
      second->defined = 0;
    }
  };
  MutableConstraint(ConstraintRow::IntersectCircles1)->EvaluatePair = pair;
  MutableConstraint(ConstraintRow::IntersectCircles2)->Evaluate = &EvalIntersection;
  MutableConstraint(ConstraintRow::IntersectCircles2)->EvaluatePair = pair;
  MutableConstraint(ConstraintRow::Midpoint)->EvaluatePair = pair;
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(10, 0);
  GObj* c = FreePoint(0, 10);
  GObj* x1 = Make(ConstraintRow::IntersectCircles1, {a, b});
  GObj* x2 = Make(ConstraintRow::IntersectCircles2, {a, b});
  GObj* y1 = Make(ConstraintRow::IntersectCircles1, {a, c});  // other parents than x2
  GObj* z1 = Make(ConstraintRow::IntersectCircles2, {b, c});
  GObj* z2 = Make(ConstraintRow::IntersectCircles1, {b, c});
  GObj* z3 = Make(ConstraintRow::Midpoint, {b, c});  // a third: not paired again
  RecomputeAll(*sketch);
  using Pairs = std::vector<std::pair<GObj*, GObj*>>;
  EXPECT_EQ(g_pairs, (Pairs{{x1, x2}, {z1, z2}}));
  EXPECT_EQ(g_evaluated, (std::vector<GObj*>{y1, z3}));
  for (GObj* obj : {x1, x2, y1, z1, z2, z3}) EXPECT_TRUE(obj->defined);

  // Undefined results come through the pair as well.
  g_pairs.clear();
  g_evaluated.clear();
  g_circlesMeet = false;
  RecomputeAll(*sketch);
  EXPECT_EQ(g_pairs, (Pairs{{x1, x2}, {z1, z2}}));
  for (GObj* obj : {x1, x2, z1, z2}) EXPECT_FALSE(obj->defined);
  g_circlesMeet = true;

  // A row rewritten in place since the plan was made breaks its pair.
  g_pairs.clear();
  g_evaluated.clear();
  x2->row = ToIndex(ConstraintRow::Midpoint);
  RecomputeAll(*sketch);
  EXPECT_EQ(g_pairs, (Pairs{{z1, z2}}));
  EXPECT_EQ(g_evaluated, (std::vector<GObj*>{x1, x2, y1, z3}));
  EXPECT_EQ(AsPoint(x2)->x, 5);
}

// An evaluation that destroys a later object or adds one changes the list
// under the running recompute: the rest of the list as it now stands is
// evaluated, and the object gone is never touched.
GObj* g_doomed = nullptr;
GObj* g_spawned = nullptr;
std::function<GObj*()> g_spawn;

TEST_F(RecomputeTest, RecomputeAllFollowsChangesMadeByAnEvaluation) {
  MutableConstraint(ConstraintRow::IntersectCircles1)->Evaluate = [](Sketch& s, GObj* obj, GObj**) {
    g_evaluated.push_back(obj);
    if (g_doomed != nullptr) {
      GObj::Destroy(s, g_doomed, true, true);
      g_doomed = nullptr;
    }
    if (g_spawn) {
      g_spawned = g_spawn();
      g_spawn = nullptr;
    }
  };
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(4, 8);
  GObj* c = FreePoint(6, 2);
  GObj* changer = Make(ConstraintRow::IntersectCircles1, {a, b});
  GObj* first = Make(ConstraintRow::Midpoint, {a, b});
  GObj* second = Make(ConstraintRow::Midpoint, {b, c});
  RecomputeAll(*sketch);  // the order is made
  g_evaluated.clear();
  g_doomed = first;
  g_spawn = [&] { return Make(ConstraintRow::Midpoint, {a, c}); };
  RecomputeAll(*sketch);
  ASSERT_NE(g_spawned, nullptr);
  EXPECT_EQ(g_evaluated, (std::vector<GObj*>{changer, second, g_spawned}));
  EXPECT_EQ(AsPoint(g_spawned)->x, 3);
  g_evaluated.clear();
  RecomputeAll(*sketch);
  EXPECT_EQ(g_evaluated, (std::vector<GObj*>{changer, second, g_spawned}));
  g_spawned = nullptr;
}

TEST_F(RecomputeTest, MarkedObjectsRecomputeOrOnlyInvalidate) {
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(2, 2);
  GObj* m = Make(ConstraintRow::Midpoint, {a, b});
  GObj* n = Make(ConstraintRow::Midpoint, {a, m});
  g_evaluated.clear();
  MarkedObject entries[] = {{m, 1}, {n, 4}, {nullptr, 0}};
  RecomputeMarkedObjects(*sketch, entries);
  EXPECT_EQ(g_evaluated, std::vector<GObj*>{m});
}

TEST_F(RecomputeTest, ChainAndBlockHelpers) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* c = FreePoint();
  a->nextInChain = b->self;
  b->nextInChain = c->self;
  c->nextInChain = kNoObject;
  int32_t count = 0;
  HeapHandle block = 0;
  ASSERT_EQ(BuildObjectListBlock(*sketch, 2, false, a, &count, &block), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(sketch->heap.GetBlockInfo(block).capacity, 5);
  EXPECT_EQ(sketch->heap.GetPointerAt(block, 0), static_cast<uint32_t>(c->self));
  EXPECT_EQ(Chain(BlockToUpdateChain(*sketch, block)), (std::vector<GObj*>{c, b, a}));
  GObj* head = c;
  ReverseUpdateChain(*sketch, &head);
  EXPECT_EQ(Chain(head), (std::vector<GObj*>{a, b, c}));
  sketch->heap.Free(&block);
  ASSERT_EQ(BuildObjectListBlock(*sketch, 0, true, nullptr, &count, &block), 1);
  EXPECT_EQ(block, 0u);
  EXPECT_EQ(count, 0);
}

// A second document's sketch recomputed while the first stays current: the
// pass reads the second sketch's table and heap and dirties its canvas only.
TEST_F(RecomputeTest, ASketchRecomputesBesideTheCurrentOneWithoutLeaking) {
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(10, 20);
  GObj* m = Make(ConstraintRow::Midpoint, {a, b});
  RecomputeAll(*sketch);

  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->canvas = sketch->canvas;
  GObj* p = FreePoint(*other, 100, 100);
  GObj* q = FreePoint(*other, 200, 300);
  GObj* n = Make(*other, ConstraintRow::Midpoint, {p, q});
  // The two sketches give out the same handles: a lookup in the wrong table
  // would find the first sketch's objects.
  ASSERT_EQ(n->self, m->self);

  sketch->dirty = ShortRect::Empty();
  other->dirty = ShortRect::Empty();
  g_evaluated.clear();
  g_evaluatedIn.clear();
  AsPoint(q)->x = 300;
  RecomputeAll(*other);
  EXPECT_DOUBLE_EQ(AsPoint(n)->x, 200);
  EXPECT_DOUBLE_EQ(AsPoint(n)->y, 200);
  EXPECT_EQ(g_evaluated, std::vector<GObj*>{n});
  // The evaluator is handed the sketch being recomputed, not the current one.
  EXPECT_EQ(g_evaluatedIn, std::vector<const Sketch*>{other});
  EXPECT_DOUBLE_EQ(AsPoint(m)->x, 5);
  EXPECT_TRUE(sketch->dirty.IsEmpty());
  EXPECT_EQ(other->dirty, kFullCanvas);

  g_evaluated.clear();
  g_evaluatedIn.clear();
  AsPoint(p)->y = 0;
  GObj::RecomputeDependents(*other, p);
  EXPECT_EQ(g_evaluated, std::vector<GObj*>{n});
  EXPECT_EQ(g_evaluatedIn, std::vector<const Sketch*>{other});
  EXPECT_DOUBLE_EQ(AsPoint(n)->y, 150);
  EXPECT_TRUE(sketch->dirty.IsEmpty());

  // Hiding counts in the sketch the object belongs to, and its extent is
  // read from its own list.
  GObj::SetHidden(*other, q, kHiddenByUser, false);
  EXPECT_EQ(other->hiddenCount, 1);
  EXPECT_EQ(sketch->hiddenCount, 0);
  GObj::SetHidden(*other, q, kShown, false);
  EXPECT_EQ(other->hiddenCount, 0);
  a->screenRect = ShortRect{0, 0, 5, 5};
  p->screenRect = ShortRect{40, 50, 60, 70};
  n->screenRect = ShortRect::Empty();
  q->screenRect = ShortRect::Empty();
  ShortRect extent;
  GetSketchExtent(*other, 0, 0, 0, &extent);
  EXPECT_EQ(extent, (ShortRect{40, 50, 60, 70}));

  GObj* head = q;
  EXPECT_EQ(CollectDependents(*other, &head, true), 2);
  EXPECT_EQ(head, q);
  EXPECT_EQ(other->At(q->nextInChain), n);
  DestroySketch(other);
}

TEST_F(RecomputeTest, UndefinedTextNamesTheCulprit) {
  services.command.strings = {{{StringList::Undefined, 2}, u"one parent"},
                              {{StringList::Undefined, 3}, u"several"},
                              {{StringList::Undefined, 5}, u"apart"}};
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* x = Make(ConstraintRow::IntersectCircles1, {a, b});
  char16_t text[256];
  int32_t flag = 0;
  GObj* parent = nullptr;
  x->defined = 1;
  EXPECT_EQ(GObj::GetUndefinedText(*sketch, x, text, &flag, &parent), 0);
  x->defined = 0;
  EXPECT_EQ(GObj::GetUndefinedText(*sketch, x, text, &flag, &parent), 1);
  EXPECT_EQ(std::u16string(text), u"apart");
  b->defined = 0;
  EXPECT_EQ(GObj::GetUndefinedText(*sketch, x, text, &flag, &parent), 1);
  EXPECT_EQ(std::u16string(text), u"one parent");
  EXPECT_EQ(parent, b);
  EXPECT_EQ(flag, 1);
  a->defined = 0;
  GObj::GetUndefinedText(*sketch, x, text, &flag, &parent);
  EXPECT_EQ(std::u16string(text), u"several");
}

struct CacheLog {
  int created = 0;
  int updated = 0;
  int freed = 0;
};
CacheLog g_cache;

class ResultCacheTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    g_cache = {};
    ResultCacheCallbacks callbacks;
    callbacks.create = [](int32_t, GObj* const*) -> void* {
      ++g_cache.created;
      return new int(7);
    };
    callbacks.update = [](const Sketch&, int32_t, GObj* const*, void*) { ++g_cache.updated; };
    callbacks.free = [](void* data) {
      ++g_cache.freed;
      delete static_cast<int*>(data);
    };
    ProgramModules().Hooks<ResultCacheCallbacks>().Install(callbacks);
  }
};

TEST_F(ResultCacheTest, UpdatesOnlyWhenAMemberWasRecomputed) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj::Recompute(*sketch, a, nullptr, false);  // recomputed before the entry exists
  GObj* key[] = {a, b};
  void* data = ResultCache::Get(*sketch, 2, key);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(g_cache.created, 1);
  EXPECT_EQ(g_cache.updated, 1);  // the snapshot starts at zero
  EXPECT_EQ(ResultCache::Get(*sketch, 2, key), data);
  EXPECT_EQ(g_cache.updated, 1);
  GObj::Recompute(*sketch, b, nullptr, false);
  EXPECT_EQ(ResultCache::Get(*sketch, 2, key), data);
  EXPECT_EQ(g_cache.updated, 2);
  GObj* reversed[] = {b, a};
  EXPECT_NE(ResultCache::Get(*sketch, 2, reversed), data);  // order matters
  EXPECT_EQ(g_cache.created, 2);
}

TEST_F(ResultCacheTest, DestroyingAMemberFreesItsEntries) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* c = FreePoint();
  GObj* ab[] = {a, b};
  GObj* bc[] = {b, c};
  ResultCache::Get(*sketch, 2, ab);
  ResultCache::Get(*sketch, 2, bc);
  GObj::Destroy(*sketch, b, true, true);
  EXPECT_EQ(g_cache.freed, 2);
  EXPECT_EQ(a->attachments, nullptr);
  EXPECT_EQ(c->attachments, nullptr);
}

}  // namespace
}  // namespace vel
