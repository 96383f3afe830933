/*
 * Checks how constrained objects enter, share and leave a sketch. Creation links an object into
 * the object list, a layer ring and the dependents lists of its parents, and a request for
 * something that already exists returns that object with status bits telling how it matched. The
 * tests create through the fixture's helpers or the engine calls beneath them, then read the lists
 * back. Parents must exist before a request, which names them by handle. Later tests cover
 * failures that must leave nothing half made, a second sketch beside the current one, and
 * unlinking and relinking by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/base/object_class.h"
#include "engine/memory/object_arena.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "fakes/engine_fixture.h"
#include "fakes/failing_allocator.h"

namespace vel {
namespace {

using fakes::EngineFixture;

class CreateTest : public EngineFixture {};

// Counts entries, not distinct objects: a parent that was listed twice gives 2 for the same
// dependent.
int32_t CountOf(const Sketch& in, HeapHandle block, const GObj* obj) {
  int32_t n = 0;
  uint32_t count = 0;
  const uint32_t* items = in.heap.GetBlockData(block, &count);
  // The comparison adds 0 or 1, so duplicates of the handle add up.
  for (uint32_t i = 0; i < count; ++i) n += items[i] == static_cast<uint32_t>(obj->self);
  return n;
}

TEST_F(CreateTest, FreePointIsLinkedIntoListAndRing) {
  GObj* a = FreePoint(1, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(a->classIndex, ToIndex(ObjectClass::Point));
  EXPECT_EQ(ListOrder(), std::vector<GObj*>{a});
  // Points are read from ring 11; the tests below read straights from ring 5 and polygon interiors
  // from ring 1.
  EXPECT_EQ(Ring(11), std::vector<GObj*>{a});
  EXPECT_TRUE(services.Called("InitLabel"));
}

TEST_F(CreateTest, SegmentAndItsReverseAreOneObject) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  // Starts at 99 so that the 0 expected below proves creation writes the status for a new object
  // too.
  uint16_t status = 99;
  GObj* ab = Make(ConstraintRow::Segment, {a, b}, 0, &status);
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ab->genus, 14);
  // A segment has no direction, so swapped parents match ab; the reversed bit tells the caller
  // that its order differs from the stored one.
  EXPECT_EQ(Make(ConstraintRow::Segment, {b, a}, 0, &status), ab);
  EXPECT_EQ(status, kCreateReused | kCreateReversed);

  // A reuse must respect hiding: the request with flag 2 finds ab and leaves it hidden, while the
  // one with flag 0 shows it again and brings hiddenCount back to 0.
  GObj::SetHiddenState(*sketch, ab, kHiddenByUser, false);
  EXPECT_EQ(Make(ConstraintRow::Segment, {a, b}, 2, &status), ab);  // auxiliary request
  EXPECT_EQ(status, kCreateReused);
  EXPECT_EQ(ab->hidden, kHiddenByUser);
  EXPECT_EQ(Make(ConstraintRow::Segment, {a, b}, 0, &status), ab);  // shown request
  EXPECT_EQ(status, kCreateReused | kCreateReshown);
  EXPECT_EQ(ab->hidden, 0);
  EXPECT_EQ(sketch->hiddenCount, 0);
  // a, b and ab: none of the repeated requests added an object.
  EXPECT_EQ(ListOrder().size(), 3u);
}

TEST_F(CreateTest, TranslationByAVectorFromThePreImageIsTheVectorEnd) {
  GObj* p = FreePoint();
  GObj* q = FreePoint();
  uint16_t status = 0;
  // The vector from p to q applied to p ends at q, so no new point is made.
  EXPECT_EQ(Make(ConstraintRow::TranslateByVector, {p, p, q}, 0, &status), q);
  EXPECT_EQ(status, kCreateReused);
  GObj* r = FreePoint();
  // Both ends of this vector are q, so the shift is zero and the image is r itself.
  EXPECT_EQ(Make(ConstraintRow::TranslateByVector, {r, q, q}, 0, &status), r);
}

// Builds the heap block that a fixed rotation takes as its data: minus sine, cosine, the angle in
// degrees and 1.0. For 120 degrees that is about -0.866, -0.5, 120 and 1.
HeapHandle AngleBlock(Sketch& in, double degrees) {
  const double a = degrees * 3.1415926535898 / 180.0;
  double words[4] = {-std::sin(a), std::cos(a), degrees, 1.0};
  HeapHandle h = 0;
  // Four doubles fill 32 bytes, which is eight 32-bit heap words.
  EXPECT_EQ(in.heap.AllocCounted(8, &h, 8), 1);
  // Copied as bytes, because the heap hands out 32-bit words and these are doubles.
  std::memcpy(in.heap.GetBlockData(h, nullptr), words, 32);
  return h;
}

TEST_F(CreateTest, RotatingBackByTheRestOfATurnGivesTheFirstObject) {
  GObj* p = FreePoint(10, 0);
  GObj* c = FreePoint();
  GObj* once = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::RotateFixed), Block({p, c}),
                                        0, nullptr, AngleBlock(*sketch, 120), true, false, nullptr);
  ASSERT_NE(once, nullptr);
  EXPECT_NE(once, p);
  EXPECT_EQ(once->classIndex,
            ToIndex(ObjectClass::Point));  // images take the pre-image's base class
  // 120 + 100 = 220 degrees, not a full turn, so this must be a new point.
  GObj* twice =
      CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::RotateFixed), Block({once, c}), 0,
                               nullptr, AngleBlock(*sketch, 100), true, false, nullptr);
  ASSERT_NE(twice, nullptr);
  EXPECT_NE(twice, p);
  uint16_t status = 0;
  // 120 + 100 + 140 = 360 degrees about the same centre c, so the chain closes and p is returned
  // instead of a point lying on top of it.
  EXPECT_EQ(
      CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::RotateFixed), Block({twice, c}), 0,
                               nullptr, AngleBlock(*sketch, 140), true, false, &status),
      p);
  EXPECT_EQ(status, kCreateReused);
  // The same rotation again is the existing image.
  EXPECT_EQ(CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::RotateFixed), Block({p, c}), 0,
                                     nullptr, AngleBlock(*sketch, 120), true, false, &status),
            once);
}

TEST_F(CreateTest, IntersectionOfTwoSegmentsSharingAnEndIsThatEnd) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* c = FreePoint();
  GObj* ab = Make(ConstraintRow::Segment, {a, b});
  GObj* ac = Make(ConstraintRow::Segment, {a, c});
  uint16_t status = 0;
  // Both segments have a as a parent, so the answer follows from the construction and an existing
  // point is returned.
  EXPECT_EQ(Make(ConstraintRow::IntersectStraights, {ab, ac}, 0, &status), a);
  EXPECT_EQ(status, kCreateReused);
  // The order of the arguments matters: the segment comes first and the point second; swapped, the
  // answer is 0.
  EXPECT_EQ(IncidentByConstruction(*sketch, ab, a), 1);
  EXPECT_EQ(IncidentByConstruction(*sketch, a, ab), 0);
}

// A shared point with many dependents (a tool's automatic given after many
// applications): a request whose first parent is that point still finds
// the one identical construction, whichever parent's list is searched.
TEST_F(CreateTest, IdenticalConstructionOnABusyFirstParentIsStillFound) {
  GObj* hub = FreePoint();
  // With the segment and two circles below, hub ends up with 43 dependents and p with 3, so the
  // two parents' lists differ greatly in length.
  for (int i = 0; i < 40; ++i) Make(ConstraintRow::Segment, {hub, FreePoint(i, 1)});
  GObj* p = FreePoint(5, 5);
  GObj* segment = Make(ConstraintRow::Segment, {p, hub});
  GObj* circle = Make(ConstraintRow::CircleCenterPoint, {hub, p});
  // Swapping the parents of a circle swaps its centre and the point it passes through, so unlike a
  // segment this is a different object.
  GObj* otherCircle = Make(ConstraintRow::CircleCenterPoint, {p, hub});
  ASSERT_NE(circle, otherCircle);
  struct Case {
    ConstraintRow row;
    GObj* first;
    GObj* second;
    GObj* expected;
    uint16_t status;
  };
  // The segment was made as p, hub, so asking for hub, p sets the reversed bit; the circles match
  // in their exact order alone.
  const Case cases[] = {
      {ConstraintRow::Segment, hub, p, segment, kCreateReused | kCreateReversed},
      {ConstraintRow::Segment, p, hub, segment, kCreateReused},
      {ConstraintRow::CircleCenterPoint, hub, p, circle, kCreateReused},
      {ConstraintRow::CircleCenterPoint, p, hub, otherCircle, kCreateReused},
  };
  for (const Case& c : cases) {
    uint16_t status = 99;
    EXPECT_EQ(Make(c.row, {c.first, c.second}, 0, &status), c.expected) << ToIndex(c.row);
    EXPECT_EQ(status, c.status) << ToIndex(c.row);
  }
  const size_t before = ListOrder().size();
  GObj* fresh = Make(ConstraintRow::Midpoint, {segment});
  EXPECT_EQ(Make(ConstraintRow::Midpoint, {segment}), fresh);
  GObj* q = FreePoint(7, 7);
  uint16_t status = 99;
  GObj* newCircle = Make(ConstraintRow::CircleCenterPoint, {hub, q}, 0, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(newCircle, circle);
  // The three additions are fresh, q and newCircle; the second midpoint request reused fresh.
  EXPECT_EQ(ListOrder().size(), before + 3);
}

// Two identical objects made without reuse: the one listed first among the
// first parent's dependents is found, even when another parent's list is
// shorter and names them in the other order.
TEST_F(CreateTest, OfTwoIdenticalObjectsTheFirstParentsOrderDecides) {
  GObj* hub = FreePoint();
  for (int i = 0; i < 10; ++i) Make(ConstraintRow::CircleCenterPoint, {hub, FreePoint(i, 2)});
  GObj* p = FreePoint(3, 3);
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::CircleCenterPoint);
  basics.classIndex = ToIndex(ObjectClass::Circle);
  GObj* first = CreateConstrainedObject(*sketch, basics, nullptr, Block({hub, p}), 0, nullptr, true,
                                        false, nullptr, false);
  GObj* second = CreateConstrainedObject(*sketch, basics, nullptr, Block({hub, p}), 0, nullptr,
                                         true, false, nullptr, false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  // p's list names them the other way round.
  uint32_t count = 0;
  uint32_t* items = sketch->heap.GetBlockData(p->dependents, &count);
  // p was used for first and second alone, so these two entries are the whole list.
  ASSERT_EQ(count, 2u);
  // The block data is writable in place, so this changes the stored order of p's dependents
  // without touching hub's.
  std::swap(items[0], items[1]);
  EXPECT_EQ(Make(ConstraintRow::CircleCenterPoint, {hub, p}), first);
  // Reordering the first parent's list changes the answer.
  items = sketch->heap.GetBlockData(hub->dependents, &count);
  // Ten circles from the loop plus first and second make 12, so entries 10 and 11 are the
  // identical pair.
  ASSERT_EQ(count, 12u);
  std::swap(items[10], items[11]);
  EXPECT_EQ(Make(ConstraintRow::CircleCenterPoint, {hub, p}), second);
}

// A midpoint of nothing cannot be computed, so the request falls back to a free object with no
// parents block instead of failing.
TEST_F(CreateTest, RowWithoutParentsBecomesFree) {
  GObj* m = Make(ConstraintRow::Midpoint, {});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(m->parents, 0u);
}

TEST_F(CreateTest, ParentListedTwiceIsRegisteredTwiceAndReleasedTwice) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  // Each mention of a parent adds an entry to its dependents, so a gets two and b one.
  GObj* odd = Make(ConstraintRow::Polygon, {a, b, a});
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(CountOf(*sketch, a->dependents, odd), 2);
  EXPECT_EQ(CountOf(*sketch, b->dependents, odd), 1);
  GObj* keep = Make(ConstraintRow::Segment, {a, b});
  // Both entries of odd must go from a's list, which held odd twice and keep once. An entry left
  // behind would name a destroyed object.
  GObj::Destroy(*sketch, odd, true, true);
  EXPECT_EQ(sketch->heap.GetBlockInfo(a->dependents).count, 1);
  EXPECT_EQ(CountOf(*sketch, a->dependents, keep), 1);
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, b, keep}));
}

TEST_F(CreateTest, InteriorsKeepTheirStackingOrderAcrossUnlinkAndRelink) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* c = FreePoint();
  // The same corners in a rotated order still count as three separate polygons, so there is no
  // reuse here.
  GObj* p1 = Make(ConstraintRow::Polygon, {a, b, c});
  GObj* p2 = Make(ConstraintRow::Polygon, {b, c, a});
  GObj* p3 = Make(ConstraintRow::Polygon, {c, a, b});
  ASSERT_EQ(Ring(1), (std::vector<GObj*>{p1, p2, p3}));
  // Interiors are numbered from 0 as they are made, and the ring order after each relink must
  // agree with these numbers.
  EXPECT_EQ(p1->labelNumber, 0);
  EXPECT_EQ(p3->labelNumber, 2);
  GObj::UnlinkFromSketch(*sketch, p2);
  EXPECT_EQ(Ring(1), (std::vector<GObj*>{p1, p3}));
  GObj::LinkIntoSketch(*sketch, p2, kUnlinked);
  EXPECT_EQ(Ring(1), (std::vector<GObj*>{p1, p2, p3}));
  // p2 tested the middle of the ring; p1 tests its head, where appending at the end would also
  // give a wrong order.
  GObj::UnlinkFromSketch(*sketch, p1);
  GObj::LinkIntoSketch(*sketch, p1, kUnlinked);
  EXPECT_EQ(Ring(1), (std::vector<GObj*>{p1, p2, p3}));
}

TEST_F(CreateTest, PointRingPutsPointsOnPathsLastAndFreePointsBeforeThem) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* ab = Make(ConstraintRow::Segment, {a, b});
  GObj* onPath = Make(ConstraintRow::PointOnPath, {ab});
  // c is made after onPath yet must stand before it, so the kind of constraint decides the place,
  // not the time of creation. Among themselves the free points keep their creation order.
  GObj* c = FreePoint();
  GObj* mid = Make(ConstraintRow::Midpoint, {a, b});
  // Painted from the head: derived points first, free points, then points on paths.
  EXPECT_EQ(Ring(11), (std::vector<GObj*>{mid, a, b, c, onPath}));
}

TEST_F(CreateTest, StraightRingPutsSegmentsLastAndRaysBeforeThem) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  // Made in the opposite order to the one expected below, so plain appending could not pass.
  GObj* seg = Make(ConstraintRow::Segment, {a, b});
  GObj* ray = Make(ConstraintRow::Ray, {a, b});
  GObj* line = Make(ConstraintRow::Line, {a, b});
  EXPECT_EQ(Ring(5), (std::vector<GObj*>{line, ray, seg}));
}

TEST_F(CreateTest, FailedInitDestroysTheHalfMadeObject) {
  // Makes Init fail for a real object by returning 0, while a call with a null object still
  // returns 1.
  ClassTable()[ToIndex(ObjectClass::Circle)].Init = [](Sketch&, GObj* obj, void*) -> int32_t {
    return obj ? 0 : 1;
  };
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  EXPECT_EQ(Make(ConstraintRow::CircleCenterPoint, {a, b}), nullptr);
  // A failed creation must also leave the parent's dependents, or a would keep the handle of a
  // destroyed circle.
  EXPECT_EQ(sketch->heap.GetBlockInfo(a->dependents).count, 0);
  EXPECT_EQ(ListOrder().size(), 2u);
}

TEST_F(CreateTest, OutOfMemoryLeavesNoPartialObject) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  // Allocated before memory is refused, so that the refusal hits the creation and not the test's
  // own setup.
  HeapHandle parents = Block({a, b});
  // Records come from the sketch's chunks: use up the spare ones of a
  // segment's size, so that the segment needs memory that is refused.
  GObj* trial = Make(ConstraintRow::Segment, {a, b});
  ASSERT_NE(trial, nullptr);
  // Read before the trial is destroyed, since its record must not be used afterwards.
  const uint32_t size = trial->allocatedSize;
  GObj::Destroy(*sketch, trial, true, true);
  ObjectArena& arena = sketch->objectArena;
  while (arena.SpareRecords(size) > 0) ASSERT_NE(arena.Allocate(size), nullptr);
  FreeReserves();
  {
    // Scoped so that the creation alone runs under the failing allocator and the checks after it
    // do not.
    fakes::FailingAllocator fail(0);
    EXPECT_EQ(CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Segment), parents, 0,
                                       nullptr, 0, true, false, nullptr),
              nullptr);
  }
  EXPECT_EQ(sketch->heap.GetBlockInfo(a->dependents).count, 0);
  EXPECT_EQ(ListOrder().size(), 2u);
}

// What a sketch shows of itself: its list, its heap's words and its
// selection. Two sketches hand out the same handles and heap offsets, so
// work done in the wrong one shows here.
struct SketchState {
  std::vector<GObj*> objects;
  std::vector<uint8_t> heap;
  uint32_t freeHead = 0;
  ObjRef selectionHead = kNoObject;
  int32_t hiddenCount = 0;
  // Compares member by member: objects by address, and the heap byte for byte.
  bool operator==(const SketchState&) const = default;
};

// Takes a snapshot by value, so later changes to the sketch show up as a difference between two
// states.
SketchState StateOf(const Sketch& s) {
  SketchState state;
  // The limit of 1000 ends the walk even if a damaged list runs in a circle.
  for (GObj* at = s.At(s.firstObject); at != nullptr && state.objects.size() < 1000;
       at = s.At(at->next)) {
    state.objects.push_back(at);
  }
  const uint8_t* arena = s.heap.Arena();
  state.heap.assign(arena, arena + s.heap.ArenaSize());
  state.freeHead = s.heap.FreeListHead();
  state.selectionHead = s.selectionHead;
  state.hiddenCount = s.hiddenCount;
  return state;
}

TEST_F(CreateTest, ASketchBesideTheCurrentOneCreatesReusesAndDestroysOnItsOwn) {
  // Makes all classes take their colour from slot 2, which holds a different value in each sketch,
  // so the colour of a new object tells whose defaults were used.
  for (GObjClass& cls : ClassTable())
    cls.GetDefaultColorSlot = [](const Sketch&, GObj*) -> int32_t { return 2; };
  sketch->defaults.colors[2] = 0x111111;
  GObj* a = FreePoint(1, 2);
  GObj* b = FreePoint(3, 4);
  GObj* ab = Make(ConstraintRow::Segment, {a, b});
  ASSERT_NE(ab, nullptr);
  SelectObject(*sketch, ab);
  const SketchState before = StateOf(*sketch);

  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->defaults.colors[2] = 0xabcdef;
  GObj* p = FreePoint(*other, 10, 10);
  GObj* q = FreePoint(*other, 20, 20);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(p->self, a->self);  // the same handles as in the current sketch
  uint16_t status = 99;
  GObj* pq = Make(*other, ConstraintRow::Segment, {p, q}, 0, &status);
  ASSERT_NE(pq, nullptr);
  EXPECT_NE(pq, ab);  // a search in the current sketch would have found ab
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pq->color, 0xabcdefu);  // the defaults of the sketch it is made in
  EXPECT_EQ(Make(*other, ConstraintRow::Segment, {q, p}, 0, &status), pq);
  EXPECT_EQ(status, kCreateReused | kCreateReversed);
  EXPECT_EQ(ParentAt(*other, pq, 1), q);
  EXPECT_EQ(other->heap.IndexOf(p->dependents, static_cast<uint32_t>(pq->self)), 0);

  // A creation list rolled back in the other sketch destroys its entry there.
  GObj* qp = Make(*other, ConstraintRow::Midpoint, {q, p});
  ASSERT_NE(qp, nullptr);
  HeapHandle list = 0;
  // The handle starts at 0, and the first addition creates the list block.
  ASSERT_EQ(AddToCreationList(*other, &list, &qp, kCreatedForList), 1);
  EXPECT_EQ(CreationListItem(*other, 0, &list, nullptr), qp);
  // Cutting the list to 0 entries destroys qp and leaves the handle at 0. The count of two objects
  // further down relies on that.
  TruncateCreationList(*other, 0, &list);
  EXPECT_EQ(list, 0u);

  GObj::Destroy(*other, pq, true, true);
  EXPECT_EQ(other->heap.GetBlockInfo(p->dependents).count, 0);
  EXPECT_EQ(other->heap.GetBlockInfo(q->dependents).count, 0);
  uint32_t listed = 0;
  for (GObj* at = other->At(other->firstObject); at != nullptr; at = other->At(at->next)) ++listed;
  EXPECT_EQ(listed, 2u);
  // The handle table must agree with the list: leaving out one slot and the free ones, p and q
  // remain.
  EXPECT_EQ(other->objects.size() - 1 - other->freeSlots.size(), 2u);

  EXPECT_TRUE(StateOf(*sketch) == before);
  EXPECT_EQ(ab->color, 0x111111u);
  EXPECT_TRUE(IsSelected(ab));
  DestroySketch(other);
  EXPECT_TRUE(StateOf(*sketch) == before);
}

TEST_F(CreateTest, InvalidRowFailsAndFreesItsHandles) {
  GObj* a = FreePoint();
  ObjectBasics basics;
  basics.row = 200;
  // Taken before the parents block is allocated in the call below. The free list can return to
  // this head only if the failing creation frees that block, so the caller gives up the block even
  // on failure.
  const uint32_t freeBefore = sketch->heap.FreeListHead();
  EXPECT_EQ(CreateConstrainedObject(*sketch, basics, nullptr, Block({a}), 0, nullptr, true, false,
                                    nullptr, true),
            nullptr);
  EXPECT_EQ(sketch->heap.FreeListHead(), freeBefore);
}

TEST_F(CreateTest, OpacityIsClampedToTheClassMinimum) {
  GObj* a = FreePoint();
  // The result tells whether the stored value changed: 0.0 is raised to 0.1 and gives 1, asking
  // for 0.1 again gives 0, and 7.0 is lowered to 1.0 and gives 1.
  EXPECT_EQ(GObj::SetOpacity(*sketch, a, 0.0f), 1);
  EXPECT_FLOAT_EQ(a->opacity, 0.1f);
  EXPECT_EQ(GObj::SetOpacity(*sketch, a, 0.1f), 0);
  EXPECT_EQ(GObj::SetOpacity(*sketch, a, 7.0f), 1);
  EXPECT_FLOAT_EQ(a->opacity, 1.0f);
}

TEST_F(CreateTest, ColourAndStyleComeFromTheSourceParent) {
  ClassTable()[ToIndex(ObjectClass::Point)].GetStyleAttributes =
      [](const Sketch&, GObj*) -> uint32_t { return 0x1e; };
  GObj* p = FreePoint();
  // Set before the image is made, because creation takes the source's colour and style at that
  // moment.
  p->color = 0x123456;
  p->pointStyle = 3;
  GObj* q = FreePoint();
  GObj* image = Make(ConstraintRow::TranslateByVector,
                     {p, q, FreePoint()});  // translation: colour from parent 0
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->color, 0x123456u);
  EXPECT_EQ(image->pointStyle, 3);
}

TEST_F(CreateTest, LinkingOrUnlinkingTwiceLeavesTheListsAlone) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  // a is already linked, so it must not move behind b.
  GObj::LinkIntoSketch(*sketch, a, kUnlinked);
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, b}));
  EXPECT_EQ(Ring(11), (std::vector<GObj*>{a, b}));
  GObj::UnlinkFromSketch(*sketch, a);
  // The second unlink finds a in no list and must not disturb b.
  GObj::UnlinkFromSketch(*sketch, a);
  EXPECT_EQ(ListOrder(), std::vector<GObj*>{b});
  EXPECT_EQ(Ring(11), std::vector<GObj*>{b});
  // Unlike kUnlinked above, kNoObject as the place to link behind puts a before b.
  GObj::LinkIntoSketch(*sketch, a, kNoObject);  // at the head
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, b}));
  GObj::InsertIntoLayerRing(*sketch, a);  // already in its ring
  EXPECT_EQ(Ring(11).size(), 2u);
}

TEST_F(CreateTest, RelinkAfterParentsMovesTheObjectBehindItsLastParent) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* seg = Make(ConstraintRow::Segment, {a, b});
  GObj* c = FreePoint();
  // Re-parent the segment onto c by hand, as redefinition does.
  GObj::DetachFromParents(*sketch, seg);
  // Freed after the detach, which still needs the old parents to take seg out of their dependents.
  sketch->heap.Free(&seg->parents);
  ASSERT_EQ(GObj::SetParents(*sketch, seg, Block({a, c})), 1);
  // c was made after seg, so seg would now stand before one of its parents. Moving it behind c
  // restores the order in which parents come first.
  GObj::RelinkAfterParents(*sketch, seg);
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, b, c, seg}));
  EXPECT_EQ(seg->generation, 4u);
  EXPECT_EQ(sketch->passCounter, 4u);
}

}  // namespace
}  // namespace vel
