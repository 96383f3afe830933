// The global object pick, emphasis and tracking targets over real points
// and segments: which object becomes the candidate, which highlights the
// pick owns, what a click hands over, and what emphasis lends and gives
// back.
#include "interaction/object_pick.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "fakes/scoped_service.h"
#include "interaction/object_emphasis.h"
#include "interaction/object_references.h"
#include "interaction/tracking_target.h"
#include "interaction_fixture.h"

namespace vel::testing {
namespace {

// What the callbacks heard, and what the test accepts.
struct PickLog {
  // The previous and the next candidate for each change; null on one side means there was none.
  // Their order lets a test compare a whole course of hovering at once.
  std::vector<std::pair<GObj*, GObj*>> highlights;
  std::vector<GObj*> accepted;
  // Filled together with accepted, one entry per accepted click; null when the candidate was hit
  // directly and not through a caption.
  std::vector<GObj*> captions;
  // The refused object for each click that found no candidate, or null when nothing lay under the
  // pointer.
  std::vector<GObj*> nothing;
  std::vector<GObj*> rejectedHovers;
  // Mode m accepts the objects in accept[m].
  std::vector<std::vector<GObj*>> accept{{}, {}};
};

// Compares by address with the list of the current mode. A mode outside the list accepts nothing,
// so a wrong mode shows up as a missed pick and not as a read past the end.
bool PassesTest(GObj* obj, int32_t mode, void* context) {
  auto* log = static_cast<PickLog*>(context);
  if (mode < 0 || mode >= static_cast<int32_t>(log->accept.size())) return false;
  for (GObj* o : log->accept[static_cast<size_t>(mode)]) {
    if (o == obj) return true;
  }
  return false;
}
// Writes 7 and returns 1, while Nothing writes 9 and returns 0, so a test can tell from the
// click's result which of the two callbacks ran.
int32_t Accept(GObj* candidate, GObj* caption, int32_t, void* context, void* result) {
  static_cast<PickLog*>(context)->accepted.push_back(candidate);
  static_cast<PickLog*>(context)->captions.push_back(caption);
  *static_cast<int32_t*>(result) = 7;
  return 1;
}
int32_t Highlight(GObj* previous, GObj* next, int32_t, void* context) {
  static_cast<PickLog*>(context)->highlights.emplace_back(previous, next);
  return 5;
}
int32_t Nothing(GObj* rejected, int32_t, int32_t, void* context, void* result) {
  static_cast<PickLog*>(context)->nothing.push_back(rejected);
  *static_cast<int32_t*>(result) = 9;
  return 0;
}
void RejectedHover(GObj* rejected, int32_t, void* context) {
  static_cast<PickLog*>(context)->rejectedHovers.push_back(rejected);
}

// Reads the object's own display flag and not the pick's state, so a highlight that was left
// behind is noticed.
bool Lit(const GObj* obj) {
  return (obj->displayFlags & kDisplayEmphasized) != 0;
}

// Gives each test a fresh log and makes sure no pick or emphasis outlives it. Both are reached
// through functions without an object of their own, so their state would carry over into the next
// test. TearDown ends them before the base fixture takes the sketch down, while the objects whose
// look they give back still exist.
class ObjectPickTest : public InteractionFixture {
 protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    InstallObjectPicking(ProgramModules());
  }
  void TearDown() override {
    EndObjectPick();
    EmphasizeObject(sketch, nullptr);
    InteractionFixture::TearDown();
  }
  // The log is passed as the context, which is why the callbacks may cast their context pointer to
  // PickLog. Tests that need other callbacks call BeginObjectPick themselves.
  void Begin() { BeginObjectPick(&PassesTest, &Accept, &Highlight, &Nothing, &log); }
  PickLog log;
};

TEST_F(ObjectPickTest, TheAcceptedObjectUnderThePointerBecomesTheLitCandidate) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(300, 100);
  GObj* s = Segment(a, b);
  GObj* c = Pt(300, 300);
  // Points b and c are left out on purpose: c is refused with nothing accepted beneath it, while b
  // is refused but lies on the end of the accepted segment.
  log.accept[0] = {a, s};
  Begin();
  EXPECT_TRUE(ObjectPickHover(*sketch, At(100, 100)));
  EXPECT_EQ(ObjectPickCandidate(), a);
  EXPECT_TRUE(Lit(a));
  // The point c is refused; nothing accepted lies under it.
  EXPECT_FALSE(ObjectPickHover(*sketch, At(300, 300)));
  EXPECT_EQ(ObjectPickCandidate(), nullptr);
  EXPECT_FALSE(Lit(a));
  EXPECT_FALSE(Lit(c));
  // Under the refused b lies the accepted segment.
  EXPECT_TRUE(ObjectPickHover(*sketch, At(300, 100)));
  EXPECT_EQ(ObjectPickCandidate(), s);
  EXPECT_FALSE(Lit(b));
  // Clearing reports the change from s to nothing, so the next hover over the same segment counts
  // as new and adds a fifth pair.
  ClearObjectPickCandidate();
  // The pointer is one unit off the line here, and the segment is still hit.
  EXPECT_TRUE(ObjectPickHover(*sketch, At(200, 101)));
  EXPECT_EQ(ObjectPickCandidate(), s);
  const std::vector<std::pair<GObj*, GObj*>> expected = {
      {nullptr, a}, {a, nullptr}, {nullptr, s}, {s, nullptr}, {nullptr, s}};
  EXPECT_EQ(log.highlights, expected);
  // Hovering again over the same object reports nothing new.
  EXPECT_TRUE(ObjectPickHover(*sketch, At(201, 101)));
  EXPECT_EQ(log.highlights.size(), 5u);
}

// The pick works in the sketch it is handed, not the fixture's: a
// second document's object under the pointer is lit and unlit there.
TEST_F(ObjectPickTest, ThePickLightsTheObjectOfTheSketchItIsHanded) {
  GObj* here = Pt(100, 100);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  other->visibleRect = sketch->visibleRect;
  GObj* there = Pt(*other, 100, 100);
  ASSERT_NE(there, nullptr);
  ASSERT_NE(there, here);
  // Both points are acceptable and share the same coordinates, so which one gets picked depends
  // only on the sketch passed to the hover.
  log.accept[0] = {here, there};
  Begin();
  EXPECT_TRUE(ObjectPickHover(*other, At(100, 100)));
  EXPECT_EQ(ObjectPickCandidate(), there);
  EXPECT_TRUE(Lit(there));
  EXPECT_FALSE(Lit(here));
  EXPECT_FALSE(ObjectPickHover(*other, At(400, 400)));
  EXPECT_FALSE(Lit(there));
  EXPECT_TRUE(ObjectPickHover(*sketch, At(100, 100)));
  EXPECT_EQ(ObjectPickCandidate(), here);
  // The pick ends before the second sketch is destroyed, so nothing of the pick can still refer to
  // it.
  EndObjectPick();
  EXPECT_FALSE(Lit(here));
  DestroySketch(other);
}

TEST_F(ObjectPickTest, AnObjectLitBeforeItWasTheCandidateKeepsItsLook) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 100);
  a->displayFlags |= kDisplayEmphasized;  // lit by someone else
  log.accept[0] = {a, b};
  Begin();
  ASSERT_TRUE(ObjectPickHover(*sketch, At(100, 100)));
  ASSERT_TRUE(ObjectPickHover(*sketch, At(200, 100)));
  EXPECT_TRUE(Lit(a));
  EXPECT_TRUE(Lit(b));
  // Going back to a removes the light from b, which the pick itself had lit, whereas a kept its
  // light when the pointer left it. The pick has to remember which of the two cases it is in.
  ASSERT_TRUE(ObjectPickHover(*sketch, At(100, 100)));
  EXPECT_FALSE(Lit(b));
  EndObjectPick();
  EXPECT_TRUE(Lit(a));
}

TEST_F(ObjectPickTest, ClicksHandOverTheCandidateOrReportTheRefusedObject) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(300, 100);
  log.accept[0] = {a};
  Begin();
  int32_t result = 0;
  // No hover comes before this click, so the click must find the candidate under the pointer by
  // itself.
  EXPECT_EQ(ObjectPickClick(*sketch, &result, At(100, 100)), 1);
  EXPECT_EQ(result, 7);
  EXPECT_EQ(log.accepted, std::vector<GObj*>{a});
  EXPECT_EQ(log.captions, std::vector<GObj*>{nullptr});
  EXPECT_EQ(ObjectPickClick(*sketch, &result, At(300, 100)), 0);
  EXPECT_EQ(result, 9);
  // There is no object at this spot, so the callback still runs but gets null; together with the
  // click on b this makes the two entries checked below.
  EXPECT_EQ(ObjectPickClick(*sketch, &result, At(500, 400)), 0);
  EXPECT_EQ(log.nothing, (std::vector<GObj*>{b, nullptr}));
}

TEST_F(ObjectPickTest, AbsentCallbacksAreSkipped) {
  GObj* a = Pt(100, 100);
  BeginObjectPick(nullptr, nullptr, nullptr, nullptr, nullptr);
  // The start value differs from what either click callback writes, so finding 3 afterwards shows
  // that the result was left alone.
  int32_t result = 3;
  // Without a test nothing is accepted; without callbacks nothing runs.
  EXPECT_FALSE(ObjectPickHover(*sketch, At(100, 100)));
  EXPECT_EQ(ObjectPickClick(*sketch, &result, At(100, 100)), 0);
  EXPECT_EQ(result, 3);
  EXPECT_FALSE(Lit(a));
  EXPECT_EQ(ClearObjectPickCandidate(), 0);
}

// Gives one chosen object a label rectangle well away from the object itself, and keeps the shown
// state in the object so that tests can read it back. Each call to ShowLabel is also recorded,
// which reveals a repeated call that would leave the state unchanged.
class LabelAt : public fakes::FakeLabels {
 public:
  using FakeLabels::FakeLabels;
  bool GetLabelRect(const Sketch*, const GObj* obj, ShortRect* out) override {
    // Other objects report no rectangle, and out stays untouched for them.
    if (obj != labelled) return false;
    *out = ShortRect{300, 300, 340, 315};
    return true;
  }
  bool IsLabelShown(const Sketch*, const GObj* obj) override { return obj->label.shown != 0; }
  void ShowLabel(Sketch*, GObj* obj, bool show, const int32_t*, bool) override {
    obj->label.shown = show ? 1 : 0;
    shows.push_back(show);
  }
  const GObj* labelled = nullptr;
  std::vector<bool> shows;
};

TEST_F(ObjectPickTest, PointingAtALabelDoesNotPickItsObject) {
  GObj* p = Pt(100, 100);
  p->label.shown = 1;
  LabelAt labels(&services.log);
  labels.labelled = p;
  fakes::ScopedService<LabelServices> use(&labels);
  log.accept[0] = {p};
  Begin();
  // The pointer is inside the label's rectangle, which spans 300 to 340 by 300 to 315, but far
  // from the point at (100, 100).
  EXPECT_FALSE(ObjectPickHover(*sketch, At(310, 305)));
  EXPECT_FALSE(Lit(p));
  EXPECT_TRUE(ObjectPickHover(*sketch, At(100, 100)));
}

TEST_F(ObjectPickTest, AModeChangeKeepsTheCandidateOnlyWhenItStillPasses) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 100);
  log.accept[0] = {a, b};
  log.accept[1] = {a};
  Begin();
  ASSERT_TRUE(ObjectPickHover(*sketch, At(100, 100)));
  // Mode 1 still accepts a, so the change of mode leaves both the candidate and its light in
  // place.
  SetObjectPickMode(1);
  EXPECT_EQ(ObjectPickCandidate(), a);
  EXPECT_TRUE(Lit(a));
  SetObjectPickMode(0);
  ASSERT_TRUE(ObjectPickHover(*sketch, At(200, 100)));
  // The log is emptied so that the one pair checked below can only come from the change of mode,
  // with no hover in between.
  log.highlights.clear();
  SetObjectPickMode(1);
  EXPECT_EQ(ObjectPickCandidate(), nullptr);
  EXPECT_FALSE(Lit(b));
  EXPECT_EQ(log.highlights, (std::vector<std::pair<GObj*, GObj*>>{{b, nullptr}}));
  // The same mode again changes nothing.
  SetObjectPickMode(1);
  EXPECT_EQ(log.highlights.size(), 1u);
}

// Beginning a pick while another is active first takes the old candidate's light away. The new log
// hears of it, so a caller must be ready for a highlight call about an object it never saw as a
// candidate. The mode starts again at 0.
TEST_F(ObjectPickTest, ANewPickTakesTheOldHighlightAwayAndTellsTheNewCaller) {
  GObj* a = Pt(100, 100);
  log.accept[0] = {a};
  Begin();
  ASSERT_TRUE(ObjectPickHover(*sketch, At(100, 100)));
  PickLog second;
  BeginObjectPick(&PassesTest, &Accept, &Highlight, &Nothing, &second);
  EXPECT_FALSE(Lit(a));
  EXPECT_EQ(second.highlights, (std::vector<std::pair<GObj*, GObj*>>{{a, nullptr}}));
  EXPECT_EQ(ObjectPickContext(), &second);
  EXPECT_EQ(ObjectPickMode(), 0);
}

// Unlike a replaced or cleared pick, an ended one takes its light away without calling the
// highlight callback. Later hovers return false, although the object would still pass the test.
TEST_F(ObjectPickTest, EndingThePickRemovesTheHighlightSilently) {
  GObj* a = Pt(100, 100);
  log.accept[0] = {a};
  Begin();
  ASSERT_TRUE(ObjectPickHover(*sketch, At(100, 100)));
  log.highlights.clear();
  EndObjectPick();
  EXPECT_FALSE(Lit(a));
  EXPECT_TRUE(log.highlights.empty());
  EXPECT_FALSE(ObjectPickActive());
  EXPECT_FALSE(ObjectPickHover(*sketch, At(100, 100)));
}

TEST_F(ObjectPickTest, TheRefusedObjectIsReportedOncePerChange) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(300, 100);
  log.accept[0] = {};
  Begin();
  // This callback is not among the arguments of BeginObjectPick and is set separately, once the
  // pick is active.
  SetObjectPickRejectedHover(&RejectedHover);
  ObjectPickHover(*sketch, At(100, 100));
  ObjectPickHover(*sketch, At(101, 100));
  ObjectPickHover(*sketch, At(300, 100));
  ObjectPickHover(*sketch, At(500, 400));
  // Four hovers make three reports: the second still finds a and stays silent, and leaving b for
  // empty ground is reported as null.
  EXPECT_EQ(log.rejectedHovers, (std::vector<GObj*>{a, b, nullptr}));
}

TEST_F(ObjectPickTest, ACandidateLeavingTheSketchIsForgotten) {
  GObj* a = Pt(100, 100);
  log.accept[0] = {a};
  Begin();
  ASSERT_TRUE(ObjectPickHover(*sketch, At(100, 100)));
  // The point is taken out of the sketch while it is the candidate. The pick must let go of it at
  // that moment, light included, or it would keep a pointer to an object that may soon be gone.
  GObj::UnlinkFromSketch(*sketch, a);
  EXPECT_EQ(ObjectPickCandidate(), nullptr);
  EXPECT_FALSE(Lit(a));
  // With the candidate already forgotten there is nothing left to clear, so the call returns 0.
  EXPECT_EQ(ClearObjectPickCandidate(), 0);
}

// A caption at (400, 100) whose one reference (index 2) names object
// `named` where the pointer is within 5 units of it.
struct CaptionFake {
  // The state is static because the hooks are plain function pointers without a context. It
  // therefore outlasts a test, and a test that uses it must set all three values first.
  static GObj* caption;
  static GObj* named;
  static int32_t highlight;
  static int32_t At(GObj* obj, ScreenPoint p, GObj** object) {
    // A result of -1 means no reference was hit; in that case object is left as it was.
    if (obj != caption || p.x < 395 || p.x > 405) return -1;
    *object = named;
    return 2;
  }
  static int32_t Get(const GObj*) { return highlight; }
  static void Set(GObj*, int32_t number) { highlight = number; }
};
GObj* CaptionFake::caption = nullptr;
GObj* CaptionFake::named = nullptr;
int32_t CaptionFake::highlight = 0;

TEST_F(ObjectPickTest, ACaptionReferenceCountsAsItsObjectOnceReferencePickIsOn) {
  GObj* named = Pt(100, 100);
  GObj* caption = Pt(400, 100);  // stands in for a caption
  CaptionFake::caption = caption;
  CaptionFake::named = named;
  CaptionFake::highlight = 0;
  ObjectReferenceHooks hooks;
  hooks.captionReferenceAt = &CaptionFake::At;
  hooks.captionHighlight = &CaptionFake::Get;
  hooks.setCaptionHighlight = &CaptionFake::Set;
  ProgramModules().Hooks<ObjectReferenceHooks>().Install(hooks);
  log.accept[0] = {named};
  Begin();
  // Without reference picking the pointer meets only the caption, which the test refuses. The same
  // spot yields the named object after the switch below.
  EXPECT_FALSE(ObjectPickHover(*sketch, At(400, 100)));
  EnableReferencePick();
  ASSERT_TRUE(ObjectPickHover(*sketch, At(400, 100)));
  EXPECT_EQ(ObjectPickCandidate(), named);
  EXPECT_EQ(ObjectPickCaption(), caption);
  EXPECT_TRUE(Lit(named));
  // The highlight number is the reference index plus one, so index 2 gives 3 and 0 is free to mean
  // that no reference is highlighted.
  EXPECT_EQ(CaptionFake::highlight, 3);
  int32_t result = 0;
  ASSERT_EQ(ObjectPickClick(*sketch, &result, At(400, 100)), 1);
  EXPECT_EQ(log.captions, std::vector<GObj*>{caption});
  // Leaving the caption must undo both marks: the number in the caption and the light on the
  // object it names.
  ObjectPickHover(*sketch, At(500, 400));
  EXPECT_EQ(CaptionFake::highlight, 0);
  EXPECT_FALSE(Lit(named));
}

TEST_F(ObjectPickTest, EmphasisShowsAHiddenObjectAndItsLabelUntilAnotherTakesIt) {
  LabelAt labels(&services.log);
  fakes::ScopedService<LabelServices> use(&labels);
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 100);
  a->hidden = 1;
  // The label levels decide whether emphasis shows a label: the one at level 3 is shown and the
  // one at level 2 stays off.
  a->label.level = 3;
  b->label.level = 2;  // no label worth showing
  EXPECT_EQ(EmphasizeObject(sketch, a), nullptr);
  EXPECT_EQ(a->hidden, 0);
  EXPECT_TRUE(Lit(a));
  EXPECT_EQ(a->label.shown, 1);
  // Again: nothing changes.
  EXPECT_EQ(EmphasizeObject(sketch, a), a);
  // A single entry proves that emphasizing the same object again did not show its label a second
  // time.
  EXPECT_EQ(labels.shows, std::vector<bool>{true});
  // The call returns the object that was emphasized before. That one gets its borrowed look back
  // in full: hidden again, no light and its label off.
  EXPECT_EQ(EmphasizeObject(sketch, b), a);
  EXPECT_EQ(a->hidden, 1);
  EXPECT_FALSE(Lit(a));
  EXPECT_EQ(a->label.shown, 0);
  EXPECT_TRUE(Lit(b));
  EXPECT_EQ(b->label.shown, 0);
  EXPECT_EQ(EmphasizeObject(sketch, nullptr), b);
  EXPECT_FALSE(Lit(b));
  EXPECT_EQ(EmphasizedObject(), nullptr);
}

// The emphasis lights an object of the sketch it is given and gives the
// look back there, while another sketch's object is lit meanwhile.
TEST_F(ObjectPickTest, EmphasisWorksInTheSketchItIsGivenBesideTheCurrentOne) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->visibleRect = sketch->visibleRect;
  GObj* there = Pt(*other, 100, 100);
  ASSERT_NE(there, nullptr);
  there->hidden = 1;
  // Both redraw areas are emptied first, so that whichever is filled afterwards tells in which
  // sketch the change was marked.
  sketch->dirty = ShortRect::Empty();
  other->dirty = ShortRect::Empty();
  EXPECT_EQ(EmphasizeObject(other, there), nullptr);
  EXPECT_TRUE(Lit(there));
  EXPECT_EQ(there->hidden, 0);
  EXPECT_FALSE(other->dirty.IsEmpty());
  EXPECT_TRUE(sketch->dirty.IsEmpty());
  // Emptied again, because the area must now be filled by giving the look back and not by the
  // emphasis before it.
  other->dirty = ShortRect::Empty();
  // Another emphasis, in the fixture's sketch: the first gets its look back
  // in its own sketch.
  GObj* here = Pt(200, 200);
  EXPECT_EQ(EmphasizeObject(sketch, here), there);
  EXPECT_FALSE(Lit(there));
  EXPECT_EQ(there->hidden, 1);
  EXPECT_FALSE(other->dirty.IsEmpty());
  EmphasizeObject(sketch, nullptr);
  DestroySketch(other);
}

TEST_F(ObjectPickTest, EmphasisLeavesALookItDidNotSet) {
  GObj* a = Pt(100, 100);
  // The flag is already set before the emphasis comes, so removing the emphasis must not clear it.
  a->displayFlags |= kDisplayEmphasized;
  EmphasizeObject(sketch, a);
  EmphasizeObject(sketch, nullptr);
  EXPECT_TRUE(Lit(a));
}

// Links are plain structs here; each names an object.
struct FakeLink {
  GObj* object = nullptr;
  int32_t look = kLinkPlain;
};
// The hooks see a link as an untyped pointer, so both functions cast it back; nothing but a
// FakeLink may be passed as a link while they are installed.
GObj* FakeLinkObject(const Sketch* /*sketch*/, const void* link) {
  return static_cast<const FakeLink*>(link)->object;
}
void FakeLinkLook(void* link, int32_t look) {
  static_cast<FakeLink*>(link)->look = look;
}
// Global because the cursor hook is a plain function pointer without a context. The test empties
// it before use so that its first entry is its own.
std::vector<int32_t> g_cursors;
void RecordCursor(int32_t kind) {
  g_cursors.push_back(kind);
}

TEST_F(ObjectPickTest, ATrackingTargetFollowsHoverAndCompletesAPressThatEndsOnIt) {
  ObjectReferenceHooks hooks;
  hooks.linkObject = &FakeLinkObject;
  hooks.setLinkLook = &FakeLinkLook;
  ProgramModules().Hooks<ObjectReferenceHooks>().Install(hooks);
  g_cursors.clear();
  ProgramModules().Hooks<CursorApplierHook>().Install({&RecordCursor});
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 100);
  FakeLink first{a};
  FakeLink second{b};
  TrackingTarget target;
  // Starts out non-null so that the null checked after the call must have been written by it.
  void* completed = &first;
  EXPECT_TRUE(SetTrackingTarget(sketch, &first, &target, false, &completed));
  EXPECT_EQ(completed, nullptr);
  EXPECT_EQ(target.state, kTrackingHovered);
  EXPECT_EQ(first.look, kLinkHovered);
  EXPECT_EQ(EmphasizedObject(), a);
  // The same link with the same button state changes nothing, which the call reports by returning
  // false.
  EXPECT_FALSE(SetTrackingTarget(sketch, &first, &target, false, &completed));
  // Pressed, moved off to another link and back, released on it.
  EXPECT_TRUE(SetTrackingTarget(sketch, &first, &target, true, &completed));
  EXPECT_EQ(target.state, kTrackingPressed);
  EXPECT_EQ(first.look, kLinkPressed);
  // While the button is held, the target stays with the link that was pressed. The second link
  // gets no hover look, and the first falls back from pressed to hovered.
  EXPECT_TRUE(SetTrackingTarget(sketch, &second, &target, true, &completed));
  EXPECT_EQ(target.node, &first);
  EXPECT_EQ(target.state, kTrackingPressedAway);
  EXPECT_EQ(first.look, kLinkHovered);
  EXPECT_EQ(second.look, kLinkPlain);
  // The button comes up over the link it went down on, so the press completes in spite of the
  // detour, and the link is handed out through completed.
  EXPECT_TRUE(SetTrackingTarget(sketch, &first, &target, false, &completed));
  EXPECT_EQ(completed, &first);
  EXPECT_EQ(target.state, kTrackingHovered);
  // A press released elsewhere completes nothing and moves the target.
  SetTrackingTarget(sketch, &first, &target, true, &completed);
  // Here the button comes up over a different link. Nothing completes, and with no press holding
  // it the target moves on: the first link turns plain, and the second takes over the hover look
  // and the emphasis.
  EXPECT_TRUE(SetTrackingTarget(sketch, &second, &target, false, &completed));
  EXPECT_EQ(completed, nullptr);
  EXPECT_EQ(first.look, kLinkPlain);
  EXPECT_EQ(second.look, kLinkHovered);
  EXPECT_EQ(EmphasizedObject(), b);
  // A null link with the button up means that the pointer is over no link; the target ends, and
  // the emphasis on b goes with it.
  EXPECT_TRUE(SetTrackingTarget(sketch, nullptr, &target, false, &completed));
  EXPECT_EQ(target.state, kTrackingNone);
  EXPECT_EQ(EmphasizedObject(), nullptr);
  // The last cursor asked for belongs to the move off the links, and the first one to the hover
  // that began the test.
  EXPECT_EQ(g_cursors.back(), kCursorTrackingNoTarget);
  EXPECT_EQ(g_cursors.front(), kCursorTrackingTarget);
}

}  // namespace
}  // namespace vel::testing
