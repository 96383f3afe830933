// Splitting and merging points with the real point, straight, circle, arc
// and polygon classes: what each operation does to the construction, and
// that undo and redo bring every object's state back.
#include "engine/objects/redefine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "construction_fixture.h"
#include "constructions/arc.h"
#include "constructions/polygon.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/message_table.h"
#include "fakes/fake_waits.h"
#include "fakes/scoped_service.h"

namespace vel {
namespace {

// Runs the split and merge commands on real constructions and checks both the resulting figure and
// its history. A typical test builds a figure, takes a snapshot, selects objects, asks which
// command is offered and runs it. It then passes the snapshots from before and after to a helper
// that steps undo and redo and reports the first field that differs. The fixture installs the
// redefinition code and its undo handlers on set-up and stands in for the message catalogue, the
// error box and the animation wait, so commands run without a user interface. Selection order
// matters, since the point selected last is the one merged away.
constexpr double kPiForTest = 3.1415926535898;

// Holds copies of the values that undo and redo must bring back, so a later change to the object
// does not alter the snapshot. The object pointer is kept to name the object in failure messages.
struct ObjectState {
  GObj* object;
  bool linked;
  int32_t row;
  int32_t genus;
  int32_t hidden;
  int32_t defined;
  std::vector<uint32_t> parents;
  std::vector<uint32_t> dependents;  // sorted: their order is not kept
  std::vector<uint32_t> params;
  std::vector<uint8_t> classData;
  bool operator==(const ObjectState&) const = default;
};

// Names the first field that differs, for readable failures.
std::string FirstDifference(const std::vector<ObjectState>& a, const std::vector<ObjectState>& b) {
  // Entries are paired by position, which works because Snapshot lists objects in handle order.
  // The sizes must match before the loop indexes both lists.
  if (a.size() != b.size())
    return "object count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const ObjectState& x = a[i];
    const ObjectState& y = b[i];
    // This text is built before the comparison and reads the handle through the stored pointer, so
    // objects in the first snapshot must still be allocated, even if unlinked by now.
    const std::string at =
        "object " + std::to_string(x.object->self) + " (row " + std::to_string(x.row) + "): ";
    if (x.linked != y.linked) return at + "linked";
    if (x.row != y.row) return at + "row " + std::to_string(y.row);
    if (x.genus != y.genus) return at + "genus";
    if (x.hidden != y.hidden) return at + "hidden";
    if (x.defined != y.defined) return at + "defined";
    if (x.parents != y.parents) return at + "parents";
    if (x.dependents != y.dependents) return at + "dependents";
    if (x.params != y.params) return at + "params";
    if (x.classData != y.classData) {
      for (size_t k = 0; k < x.classData.size(); ++k) {
        if (x.classData[k] != y.classData[k]) return at + "class data at byte " + std::to_string(k);
      }
    }
  }
  // An empty string means no difference was found; callers compare against it.
  return "";
}

std::vector<uint32_t> Items(const Sketch& sketch, HeapHandle handle, bool sorted) {
  uint32_t count = 0;
  const uint32_t* data = sketch.heap.GetBlockData(handle, &count);
  // A null block gives an empty range whatever the count says, so objects without parents,
  // dependents or parameters yield an empty vector.
  std::vector<uint32_t> out(data, data + (data != nullptr ? count : 0));
  if (sorted) std::sort(out.begin(), out.end());
  return out;
}

// The engine messages' texts, as the string catalogue serves them.
class MessageCatalog : public CommandServices {
 public:
  int32_t LoadListString(StringList list, int32_t item, char16_t* out, int32_t capacity) override {
    if (out == nullptr || capacity <= 0) return 0;
    // The terminator is written before the lookup, so a wrong list or an unknown item leaves an
    // empty string and returns 0.
    out[0] = 0;
    if (list != StringList::Message) return 0;
    for (const MessageString& s : kEngineMessageStrings) {
      if (s.item != item) continue;
      const std::u16string text(s.text);
      // One unit is kept back for the terminator: a capacity of 4 takes at most 3 characters. The
      // returned length leaves the terminator out.
      const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
      text.copy(out, n);
      // The string's copy member adds no terminator of its own.
      out[n] = 0;
      return static_cast<int32_t>(n);
    }
    return 0;
  }
};

// Replaces the user: error texts are collected for the test to read, and an interruption can be
// scheduled for a chosen check.
class RecordingShell : public ShellServices {
 public:
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t*, int32_t, int32_t) override {
    errorTexts.emplace_back(text != nullptr ? text : u"");
    return 1;
  }
  // The counter goes up before the comparison, so interruptAt 3 interrupts on the third check
  // only. The default of -1 cannot match a count that starts from 1.
  bool UserInterrupted(int32_t) override { return ++checks == interruptAt; }
  std::vector<std::u16string> errorTexts;
  int32_t checks = 0;
  int32_t interruptAt = -1;
};

// The wait hook is a free function, so its count lives in a global. It returns at once, which
// spares the tests the real animation time.
int32_t g_waits = 0;
void CountWait(TimeValue) {
  ++g_waits;
}

class RedefineTest : public testing::ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    InstallRedefinition();
    fakes::TestWaits().animationFrame = &CountWait;
    // The global counter outlives a test, so it starts again from zero here.
    g_waits = 0;
  }
  void TearDown() override {
    // The base fixture is torn down first, while the undo handlers are still registered; only
    // afterwards are they replaced by empty ones.
    ConstructionFixture::TearDown();
    for (UndoKind kind : {UndoKind::MergePoints, UndoKind::MergeInto, UndoKind::SplitPoint,
                          UndoKind::Split, UndoKind::MergeData, UndoKind::GroupRelink}) {
      RegisterUndoKind(kind, UndoKindHandler{});
    }
  }

  // Every linked object, by handle. (What the history holds unlinked is
  // computed again when it comes back.)
  std::vector<ObjectState> Snapshot() {
    std::vector<ObjectState> out;
    for (GObj* obj : sketch->objects) {
      // Slots in the object table can be empty, and objects held only by the history are allocated
      // but not linked.
      if (obj == nullptr || !GObj::IsLinked(obj)) continue;
      // Parent order is kept because a parent's position gives its role, such as which end of a
      // segment it is. Dependents are sorted so that a different order does not count as a change.
      out.push_back({obj, GObj::IsLinked(obj), obj->row, obj->genus, obj->hidden, obj->defined,
                     Items(*sketch, obj->parents, false), Items(*sketch, obj->dependents, true),
                     Items(*sketch, obj->params, false), ComputedState(obj)});
    }
    return out;
  }

  // What an object computed, without the caches a class rebuilds on first
  // use (a polygon's tables, an arc's boundary measures).
  static std::vector<uint8_t> ComputedState(const GObj* obj) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(obj);
    if (ClassOf(obj) == ObjectClass::Polygon) {
      const auto* polygon = static_cast<const Polygon*>(obj);
      const auto* vertices = reinterpret_cast<const uint8_t*>(polygon->vertices);
      // Only the vertex coordinates are copied, as many as the polygon has, so its screen copies
      // and perimeter table stay out of the comparison.
      return std::vector<uint8_t>(vertices, vertices + polygon->vertexCount * sizeof(PointD));
    }
    size_t end = obj->allocatedSize;
    if (ClassOf(obj) == ObjectClass::Arc || ClassOf(obj) == ObjectClass::ArcInterior) {
      const auto* arc = static_cast<const Arc*>(obj);
      // For arcs the range stops at the first cached measure, so members laid out from there on
      // are ignored. The minimum keeps the end within the allocation.
      end = std::min(
          end, static_cast<size_t>(reinterpret_cast<const uint8_t*>(&arc->measuresStamp) - bytes));
    }
    // The common header is skipped, since the snapshot records its relevant fields one by one.
    return std::vector<uint8_t>(bytes + sizeof(GObj), bytes + end);
  }

  // Every linked object comes after its linked parents.
  bool InDependencyOrder() {
    std::vector<GObj*> seen;
    for (GObj* obj : ListOrder()) {
      for (int32_t i = 0; i < ParentCount(*sketch, obj); ++i) {
        // A parent fails the check whether it comes later in the list or is not in it at all.
        if (std::find(seen.begin(), seen.end(), ParentAt(*sketch, obj, i)) == seen.end())
          return false;
      }
      seen.push_back(obj);
    }
    return true;
  }

  // Selects the objects in turn; the last one is the newest.
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }

  SplitMergeOffer Offer(bool* enabled = nullptr, bool shift = false) {
    SplitMergeOffer offer;
    // The commands below are called directly, so this only reports what would be offered. The
    // enabled flag is returned through a pointer that may be null.
    const bool on = SplitMergeState(*sketch, shift, &offer);
    if (enabled != nullptr) *enabled = on;
    return offer;
  }

  // Undo gives `before` back, redo `after`, twice over.
  void ExpectUndoRedo(const std::vector<ObjectState>& before,
                      const std::vector<ObjectState>& after) {
    // The second round shows that a redone step can be undone again. The helper ends in the redone
    // state, so a test that wants to look at the original figure has to undo once more.
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
      EXPECT_EQ(FirstDifference(before, Snapshot()), "") << "undo, round " << round;
      EXPECT_TRUE(InDependencyOrder());
      ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
      EXPECT_EQ(FirstDifference(after, Snapshot()), "") << "redo, round " << round;
      EXPECT_TRUE(InDependencyOrder());
    }
  }

  static double Distance(PointD a, PointD b) { return std::hypot(a.x - b.x, a.y - b.y); }

  MessageCatalog catalog;
  // Members are destroyed in reverse order, so each scoped registration goes before the service it
  // points to. Keep every service declared ahead of its registration.
  fakes::ScopedService<CommandServices> scopedCatalog{&catalog};
  RecordingShell shell;
  fakes::ScopedService<ShellServices> scopedShell{&shell};
};

TEST_F(RedefineTest, MergingIntoAPointWithAnIdenticalSegmentMergesTheSegments) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* c = Pt(40, 60);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* cb = Build(ConstraintRow::Segment, {c, b});
  GObj* middle = Build(ConstraintRow::Midpoint, {cb});
  const auto before = Snapshot();

  // Point c is selected last, so it is merged into a and a survives.
  Select({a, c});
  bool enabled = false;
  const SplitMergeOffer offer = Offer(&enabled);
  ASSERT_TRUE(enabled);
  EXPECT_EQ(offer.text, kTextMergePoints);
  EXPECT_EQ(offer.action, CommandAction::Merge);
  EXPECT_EQ(offer.variant, kMergePoints);
  ASSERT_EQ(MergeCommand(*sketch, kMergePoints), kStatusOk);

  EXPECT_FALSE(GObj::IsLinked(c));
  EXPECT_FALSE(GObj::IsLinked(cb));
  // With c replaced by a, the segment from c to b has the same ends as ab. It is dropped and its
  // midpoint moves over to ab, which puts it at (50, 0).
  EXPECT_EQ(ParentAt(*sketch, middle, 0), ab);
  EXPECT_DOUBLE_EQ(Pos(middle).x, 50);
  EXPECT_DOUBLE_EQ(Pos(middle).y, 0);
  EXPECT_TRUE(IsSelected(a));
  // The merged point keeps its own place for undo.
  EXPECT_DOUBLE_EQ(Pos(c).x, 40);
  EXPECT_TRUE(InDependencyOrder());
  ASSERT_NE(sketch->undoCurrent, nullptr);
  EXPECT_EQ(sketch->undoCurrent->NameId(), UndoNameOf(UndoKind::MergePoints));
  ExpectUndoRedo(before, Snapshot());
}

// A merge and its undo on a second sketch (another document) work on that
// sketch's objects only, though the two sketches' objects share handles.
TEST_F(RedefineTest, MergingOnASecondSketchLeavesTheFirstAlone) {
  GObj* a = Pt(0, 0);
  Pt(100, 0);
  GObj* c = Pt(40, 60);
  const auto mine = Snapshot();
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->canvas = sketch->canvas;
  GObj* otherA = Pt(*other, 0, 0);
  Pt(*other, 100, 0);
  GObj* otherC = Pt(*other, 40, 60);
  // The test means something only if the handles coincide. Both sketches create the same three
  // points in the same order, which is why the unnamed middle point is needed in each.
  ASSERT_EQ(otherC->self, c->self);
  SelectObject(*other, otherA);
  SelectObject(*other, otherC);

  ASSERT_EQ(MergeCommand(*other, kMergePoints), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(otherC));
  ASSERT_NE(other->undoCurrent, nullptr);
  EXPECT_EQ(other->undoCurrent->NameId(), UndoNameOf(UndoKind::MergePoints));
  // The first sketch has no history step of its own, so a step recorded in the wrong sketch would
  // show here.
  EXPECT_EQ(sketch->undoCurrent, nullptr);
  EXPECT_EQ(FirstDifference(mine, Snapshot()), "");
  EXPECT_TRUE(GObj::IsLinked(a));
  EXPECT_TRUE(GObj::IsLinked(c));

  ASSERT_EQ(StepUndoRedo(*other, true), kStatusOk);
  EXPECT_TRUE(GObj::IsLinked(otherC));
  EXPECT_EQ(FirstDifference(mine, Snapshot()), "");
  DestroySketch(other);
}

TEST_F(RedefineTest, MergingTheEndpointsOfASegmentRemovesWhatDegenerates) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* d = Pt(50, 80);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* middle = Build(ConstraintRow::Midpoint, {ab});
  GObj* toD = Build(ConstraintRow::Segment, {middle, d});
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {a, b});
  GObj* onCircle = Build(ConstraintRow::PointOnPath, {circle}, Params({0.5, 0.0}));
  const auto before = Snapshot();

  // Here a is selected last and disappears into b. The segment's ends then coincide and the
  // circle's centre meets the point on its rim, so both collapse along with what depends on them.
  Select({b, a});
  ASSERT_EQ(MergeCommand(*sketch, kMergePoints), kStatusOk);
  for (GObj* gone : {a, ab, middle, circle, onCircle}) EXPECT_FALSE(GObj::IsLinked(gone));
  // The midpoint collapsed onto the surviving endpoint, and what was built
  // on it is built on that point now.
  EXPECT_TRUE(GObj::IsLinked(toD));
  EXPECT_EQ(ParentAt(*sketch, toD, 0), b);
  EXPECT_TRUE(toD->defined);
  EXPECT_TRUE(InDependencyOrder());
  ExpectUndoRedo(before, Snapshot());
  // The undo and redo check leaves the merge done, so one more undo is needed before the original
  // midpoint can be inspected.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_DOUBLE_EQ(Pos(middle).x, 50);
  EXPECT_EQ(ParentAt(*sketch, toD, 0), middle);
}

TEST_F(RedefineTest, AReversedIdenticalSegmentFlipsTheParameterOfPointsOnIt) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* c = Pt(0, 50);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* ca = Build(ConstraintRow::Segment, {c, a});
  // Parameter 0.25 is measured from c, the segment's first end, and puts the point at (0, 37.5).
  GObj* on = Build(ConstraintRow::PointOnPath, {ca}, Params({0.25}));
  const auto before = Snapshot();

  Select({b, c});
  ASSERT_EQ(MergeCommand(*sketch, kMergePoints), kStatusOk);
  // C→A became B→A, the reverse of AB: a quarter from B is three quarters from A.
  EXPECT_EQ(ParentAt(*sketch, on, 0), ab);
  // On ab the parameter must become 1 - 0.25 = 0.75, which gives x = 75. Carrying 0.25 over
  // unchanged would put the point at 25.
  EXPECT_NEAR(Pos(on).x, 75, 1e-9);
  EXPECT_NEAR(Pos(on).y, 0, 1e-9);
  ExpectUndoRedo(before, Snapshot());
}

TEST_F(RedefineTest, SplittingAPointSharedByASegmentAndACircleSpreadsTwoPoints) {
  GObj* p = Pt(100, 100);
  GObj* a = Pt(200, 100);
  GObj* b = Pt(100, 160);
  GObj* segment = Build(ConstraintRow::Segment, {p, a});
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {p, b});
  const auto before = Snapshot();

  Select({p});
  bool enabled = false;
  const SplitMergeOffer offer = Offer(&enabled);
  ASSERT_TRUE(enabled);
  EXPECT_EQ(offer.text, kTextSplitPoint);
  EXPECT_EQ(offer.action, CommandAction::Split);
  EXPECT_EQ(offer.variant, kSplitPoint);
  ASSERT_EQ(SplitCommand(*sketch, kSplitPoint), kStatusOk);

  // The segment keeps the old point and the circle is handed the new one, so the circle's first
  // parent is how the test finds it.
  GObj* fresh = ParentAt(*sketch, circle, 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, p);
  EXPECT_EQ(ParentAt(*sketch, segment, 0), p);
  EXPECT_EQ(fresh->row, ToIndex(ConstraintRow::Free));
  const PointD old{100, 100};
  EXPECT_NEAR(Distance(Pos(p), old), 15, 1e-9);
  EXPECT_NEAR(Distance(Pos(fresh), old), 15, 1e-9);
  // The two points move 15 units in opposite directions along a line at 15 degrees. The old one
  // lands near (114.49, 96.12) and the new one near (85.51, 103.88); y is subtracted because it
  // grows downwards on screen.
  EXPECT_NEAR(Pos(p).x, 100 + 15 * std::cos(kPiForTest / 12), 1e-9);
  EXPECT_NEAR(Pos(p).y, 100 - 15 * std::sin(kPiForTest / 12), 1e-9);
  EXPECT_NEAR(Pos(fresh).x, 100 + 15 * std::cos(kPiForTest / 12 + kPiForTest), 1e-9);
  // The circle moved with its new centre.
  EXPECT_NEAR(AsCircle(circle)->cx, Pos(fresh).x, 1e-12);
  EXPECT_TRUE(InDependencyOrder());
  EXPECT_EQ(sketch->undoCurrent->NameId(), UndoNameOf(UndoKind::SplitPoint));
  ExpectUndoRedo(before, Snapshot());
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(fresh));
  EXPECT_DOUBLE_EQ(Pos(p).x, 100);
}

// Steps that leave the history free what they own: the points a split
// made when the split is dropped undone, the merged objects and saved
// parent lists when a merge is dropped done.
TEST_F(RedefineTest, DroppedStepsFreeTheObjectsTheyHold) {
  GObj* p = Pt(100, 100);
  GObj* segment = Build(ConstraintRow::Segment, {p, Pt(200, 100)});
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {p, Pt(100, 160)});
  Select({p});
  ASSERT_EQ(SplitCommand(*sketch, kSplitPoint), kStatusOk);
  // The handle is kept instead of the pointer, because the object is about to be destroyed and
  // only a table lookup can then tell that it is gone.
  const ObjRef fresh = ParentAt(*sketch, circle, 0)->self;
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  // After the undo the new point is unlinked but still allocated, since a redo would need it.
  ASSERT_NE(sketch->At(fresh), nullptr);
  // A new step drops the undone split: its point goes.
  GObj* q = Pt(300, 300);
  Select({p, q});
  ASSERT_EQ(MergeCommand(*sketch, kMergePoints), kStatusOk);
  EXPECT_EQ(sketch->At(fresh), nullptr);
  EXPECT_FALSE(GObj::IsLinked(q));
  // The handle is copied while q still exists; the pointer must not be followed once the history
  // is freed.
  const ObjRef merged = q->self;
  // Leaving the undo side destroys the merged point.
  FreeHistory(*sketch);
  EXPECT_EQ(sketch->At(merged), nullptr);
  // Freeing the history leaves the current figure alone: the segment is still linked and still
  // built on the surviving point.
  EXPECT_TRUE(GObj::IsLinked(segment));
  EXPECT_EQ(ParentAt(*sketch, segment, 0), p);
}

TEST_F(RedefineTest, APointWhoseDependentsFormOneGroupIsNotSplit) {
  GObj* p = Pt(10, 10);
  GObj* a = Pt(90, 10);
  Build(ConstraintRow::Segment, {p, a});
  const auto before = Snapshot();
  Select({p});
  // Starting from true shows that the offer really clears the flag.
  bool enabled = true;
  Offer(&enabled);
  EXPECT_FALSE(enabled);
  // The command is run although it is not offered. It must refuse by itself, show one error,
  // change nothing and record no step.
  EXPECT_EQ(SplitCommand(*sketch, kSplitPoint), kStatusFailure);
  ASSERT_EQ(shell.errorTexts.size(), 1u);
  EXPECT_EQ(shell.errorTexts[0], u"此点的子对象无法被分离。");
  EXPECT_EQ(FirstDifference(before, Snapshot()), "");
  EXPECT_EQ(sketch->undoCurrent, nullptr);
}

TEST_F(RedefineTest, SplittingFromTheDefinitionFreesThePointTenUnitsAway) {
  GObj* a = Pt(0, 0);
  // The fractional end puts the midpoint at (50.4, 0.2), so rounding to whole units can be seen in
  // the result.
  GObj* b = Pt(100.8, 0.4);
  GObj* c = Pt(50, 80);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* middle = Build(ConstraintRow::Midpoint, {ab});
  GObj* toC = Build(ConstraintRow::Segment, {middle, c});
  const auto before = Snapshot();

  Select({middle});
  bool enabled = false;
  const SplitMergeOffer offer = Offer(&enabled);
  ASSERT_TRUE(enabled);
  EXPECT_EQ(offer.text, kTextSplitFrom);
  EXPECT_EQ(offer.textParameter, 6);
  EXPECT_EQ(offer.variant, kSplitFromDefinition);
  ASSERT_EQ(SplitCommand(*sketch, kSplitFromDefinition), kStatusOk);

  EXPECT_EQ(middle->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(middle->genus, 4);
  EXPECT_EQ(ParentCount(*sketch, middle), 0);
  // The link is cut on both sides: the midpoint has no parents left, and the segment no longer
  // lists it as a dependent.
  EXPECT_EQ(sketch->heap.IndexOf(ab->dependents, static_cast<uint32_t>(middle->self)), -1);
  // (50.4, 0.2) moved 10 right and down, on whole screen units.
  EXPECT_DOUBLE_EQ(Pos(middle).x, 60);
  EXPECT_DOUBLE_EQ(Pos(middle).y, 10);
  EXPECT_EQ(ParentAt(*sketch, toC, 0), middle);
  // Free now: moving the segment's end leaves it where it is.
  Drag(b, 200, 0, {ab});
  GObj::RecomputeDependents(*sketch, b);
  EXPECT_DOUBLE_EQ(Pos(middle).x, 60);
  // The end is put back because the drags are not part of the history, as the unchanged step name
  // shows. Otherwise the undone figure would not match the first snapshot.
  Drag(b, 100.8, 0.4, {ab});
  GObj::RecomputeDependents(*sketch, b);
  EXPECT_EQ(sketch->undoCurrent->NameId(), UndoNameOf(UndoKind::Split));
  ExpectUndoRedo(before, Snapshot());
}

TEST_F(RedefineTest, APointSelectedWithAllItsParentsIsOfferedTheSplitFromThem) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* middle = Build(ConstraintRow::Midpoint, {ab});
  // The selection holds the midpoint and its only parent, the segment. Adding the segment's end
  // point, which is not a direct parent, withdraws the offer.
  Select({ab, middle});
  bool enabled = false;
  SplitMergeOffer offer = Offer(&enabled);
  ASSERT_TRUE(enabled);
  EXPECT_EQ(offer.text, kTextSplitFrom);
  EXPECT_EQ(offer.textParameter, 7);
  EXPECT_EQ(offer.variant, kSplitFromDefinition);
  // Another object in the selection spoils it.
  Select({ab, middle, a});
  Offer(&enabled);
  EXPECT_FALSE(enabled);
}

// The selections that offer nothing.
TEST_F(RedefineTest, SelectionsThatCannotBeRedefinedOfferNothing) {
  GObj* p = Pt(0, 0);
  GObj* a = Pt(100, 0);
  GObj* lone = Pt(40, 40);
  GObj* pa = Build(ConstraintRow::Segment, {p, a});
  GObj* middle = Build(ConstraintRow::Midpoint, {pa});
  GObj* other = Build(ConstraintRow::Midpoint, {Build(ConstraintRow::Segment, {a, lone})});
  // These selections fail for different reasons: nothing to separate, a path or point that already
  // depends on the point to be merged, no free point among the two, or too many points.
  struct Case {
    const char* name;
    std::vector<GObj*> selection;
  } cases[] = {
      {"nothing", {}},
      {"a point without dependents", {lone}},
      {"a path built on the point", {p, pa}},
      {"a point built on the free point", {p, middle}},
      {"two constructed points", {middle, other}},
      {"three points", {p, a, lone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSelection(*sketch);
    for (GObj* obj : c.selection) SelectObject(*sketch, obj);
    bool enabled = true;
    const SplitMergeOffer offer = Offer(&enabled);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(offer.text, kTextSplitMerge);
    // Both merge commands are called even though nothing is offered. They must find out for
    // themselves that the selection does not fit and leave the history empty.
    EXPECT_EQ(MergeCommand(*sketch, kMergePoints), kStatusMissingBlock);
    EXPECT_EQ(MergeCommand(*sketch, kMergeOntoPath), kStatusMissingBlock);
  }
  EXPECT_EQ(sketch->undoCurrent, nullptr);
}

TEST_F(RedefineTest, AFreePointMergesOntoEveryKindOfPath) {
  // The path's row, built on two points or three; an inner row builds the
  // object the path is made from first.
  struct Case {
    const char* name;
    ConstraintRow row;
    ConstraintRow innerRow;  // Invalid: none
    bool threePoints;
  } cases[] = {
      {"segment", ConstraintRow::Segment, ConstraintRow::Invalid, false},
      {"ray", ConstraintRow::Ray, ConstraintRow::Invalid, false},
      {"line", ConstraintRow::Line, ConstraintRow::Invalid, false},
      {"circle", ConstraintRow::CircleCenterPoint, ConstraintRow::Invalid, false},
      {"circle interior", ConstraintRow::CircleInterior, ConstraintRow::CircleCenterPoint, false},
      {"polygon", ConstraintRow::Polygon, ConstraintRow::Invalid, true},
      {"arc", ConstraintRow::ArcThreePoints, ConstraintRow::Invalid, true},
      {"sector", ConstraintRow::Sector, ConstraintRow::ArcThreePoints, true},
      {"arc segment", ConstraintRow::ArcSegment, ConstraintRow::ArcThreePoints, true},
  };
  // The cases share one sketch, so figures from earlier rounds stay in it and the snapshot is
  // taken anew in each round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GObj* a = Pt(100, 100);
    GObj* b = Pt(200, 100);
    GObj* third = Pt(150, 160);
    GObj* path = nullptr;
    if (c.innerRow != ConstraintRow::Invalid) {
      // The third point goes between a and b, so an arc starts at a, passes through (150, 160) and
      // ends at b.
      GObj* inner = c.threePoints ? Build(c.innerRow, {a, third, b}) : Build(c.innerRow, {a, b});
      path = Build(c.row, {inner});
    } else {
      path = c.threePoints ? Build(c.row, {a, third, b}) : Build(c.row, {a, b});
    }
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(path->defined);
    GObj* p = Pt(160, 80);
    // This segment hangs on the free point, which shows that its dependents stay attached when the
    // point becomes a point on the path.
    GObj* tail = Build(ConstraintRow::Segment, {p, third});
    const auto before = Snapshot();

    Select({path, p});
    bool enabled = false;
    const SplitMergeOffer offer = Offer(&enabled);
    ASSERT_TRUE(enabled);
    EXPECT_EQ(offer.text, kTextMergeOnto);
    EXPECT_EQ(offer.textParameter, 7);
    EXPECT_EQ(offer.variant, kMergeOntoPath);
    ASSERT_EQ(MergeCommand(*sketch, kMergeOntoPath), kStatusOk);
    EXPECT_EQ(p->row, ToIndex(ConstraintRow::PointOnPath));
    EXPECT_EQ(p->genus, 10);
    EXPECT_EQ(ParentAt(*sketch, p, 0), path);
    EXPECT_TRUE(p->defined);
    EXPECT_TRUE(InDependencyOrder());
    const PathClass* row = PathClassOf(path);
    PointD nearest{};
    double parameter = 0;
    // A point lies on the path exactly when its nearest path point is itself, so a distance near
    // zero is a test that works for any kind of path.
    row->NearestPoint(*sketch, path, Pos(p), &nearest, &parameter, nullptr);
    EXPECT_NEAR(Distance(nearest, Pos(p)), 0, 1e-6);
    // The selector is derived from the path's genus: for the triangle, genus 47 gives 47 * 2 - 2 =
    // 92.
    EXPECT_EQ(sketch->undoCurrent->GenusSelector(), path->genus * 2 - 2);
    const auto after = Snapshot();

    // The point follows its path.
    Point::MoveTo(*sketch, b, 1, nullptr, false, 220, 130);
    GObj::RecomputeDependents(*sketch, b);
    ASSERT_TRUE(p->defined);
    row->NearestPoint(*sketch, path, Pos(p), &nearest, &parameter, nullptr);
    EXPECT_NEAR(Distance(nearest, Pos(p)), 0, 1e-6);
    EXPECT_EQ(ParentAt(*sketch, tail, 0), p);
    // The later snapshot was taken before b moved, so b has to return to its old place before undo
    // and redo are compared.
    Point::MoveTo(*sketch, b, 1, nullptr, false, 200, 100);
    GObj::RecomputeDependents(*sketch, b);

    ExpectUndoRedo(before, after);
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
    EXPECT_DOUBLE_EQ(Pos(p).x, 160);
    EXPECT_DOUBLE_EQ(Pos(p).y, 80);
    EXPECT_EQ(ParentCount(*sketch, p), 0);
  }
}

TEST_F(RedefineTest, TheAnimationEndsExactlyAtTheTarget) {
  // The first pass runs to the end, and the second is interrupted at the third check. Both must
  // finish on the same target.
  for (int32_t interruptAt : {-1, 3}) {
    SCOPED_TRACE(interruptAt);
    GObj* p = Pt(0.1, 0.7);
    GObj* q = Pt(30, 30);
    GObj* pq = Build(ConstraintRow::Segment, {p, q});
    shell.checks = 0;
    shell.interruptAt = interruptAt;
    g_waits = 0;
    // Thirds and sevenths have no exact binary form, so adding up steps could miss the target by a
    // rounding error. The exact comparisons require the final position to be the target itself.
    const double x = 10.0 / 3.0;
    const double y = 200.0 / 7.0;
    AnimateToPosition(*sketch, p, x, y);
    EXPECT_EQ(Pos(p).x, x);
    EXPECT_EQ(Pos(p).y, y);
    // The dependents followed to the end.
    EXPECT_EQ(AsStraight(pq)->line.x0, x);
    if (interruptAt < 0) {
      // An undisturbed run waits between steps but not after the last one. When the third check
      // interrupts, only the two waits before it have taken place.
      EXPECT_EQ(g_waits, kAnimationSteps - 1);
    } else {
      EXPECT_EQ(g_waits, interruptAt - 1);
    }
  }
}

}  // namespace
}  // namespace vel
