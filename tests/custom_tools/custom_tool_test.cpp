// Custom tools made from a selection and applied to another one: which
// objects become givens and steps, the order and genera of the givens,
// matching a selection to the givens, label formulas, the reuse of
// identical constructions, one undo step per command, the tool lists with
// the current tool, and the New Tool command with its name dialog.
#include "custom_tools/custom_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/string_lists.h"
#include "custom_tools/new_tool_command.h"
#include "custom_tools/tool_application.h"
#include "custom_tools/tool_build.h"
#include "custom_tools/tool_instantiation.h"
#include "engine/base/string_list.h"
#include "engine/objects/row_parent_genus.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "fakes/scoped_service.h"
#include "text/labels.h"
#include "values/value_test_support.h"

namespace vel {
// From engine/sketch/undo_menu.h, whose string list names clash with the label
// header's.
int32_t GetUndoMenuText(Sketch* sketch, char16_t* out, int32_t capacity, int32_t which,
                        const char16_t* templateText);
}  // namespace vel

namespace vel::testing {
namespace {

constexpr int32_t kUndoMenuItem = 69;

// Holds what the tool tests share: selecting in a chosen order, building a tool from that
// selection, and looking up the tool's objects by step. Tools live in their own sketches, so a
// reference taken from a tool must be resolved there and not in the fixture's sketch.
class CustomToolTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    for (int32_t c = 0; c < kClassCount; ++c) {
      GObjClass* cls = MutableClass(c);
      // Gives classes without a selection drawer one that does nothing, so that a call through the
      // pointer is valid while tests select objects. Classes that have a drawer keep it.
      if (cls->DrawSelection == nullptr) cls->DrawSelection = [](DrawContext*, GObj*) {};
    }
    // The automatic label sequences, as the string catalogue serves them.
    for (int32_t item = 0; item < StringListLength(StringList::LabelSequence); ++item) {
      if (const char16_t* text = ListStringText(StringList::LabelSequence, item)) {
        services.command.strings.push_back({{StringList::LabelSequence, item}, text});
      }
    }
  }
  void TearDown() override {
    // The current tool is released first, while the sketch and list it may refer to still exist.
    // In tests that build no list the pointer is still null when it is passed to Free.
    ReleaseCurrentCustomTool();
    for (Sketch* tool : tools) DestroySketch(tool);
    ToolList::Free(list);
    list = nullptr;
    ValueFixture::TearDown();
  }

  // Objects are selected one by one in the order given, and that order matters: it decides the
  // order of a new tool's givens and which given an object is matched to.
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  // Follows the selection chain from its head, which is the object selected last: after selecting
  // a, b and ab it returns ab, b, a. A reference of 0 or less ends the chain.
  std::vector<GObj*> Selection() const {
    std::vector<GObj*> out;
    for (ObjRef ref = sketch->selectionHead; ref > 0; ref = sketch->At(ref)->nextSelected) {
      out.push_back(sketch->At(ref));
    }
    return out;
  }
  // Builds a tool from the current selection and keeps it for teardown.
  Sketch* MakeTool() {
    // A failure is recorded here but does not stop the test, and null is returned, so callers
    // assert on the result before they use it. A tool that was made is destroyed in TearDown.
    Sketch* tool = nullptr;
    EXPECT_EQ(CreateToolFromSelection(*sketch, &tool), kToolOk);
    if (tool != nullptr) tools.push_back(tool);
    return tool;
  }
  // A reference that is not positive or lies beyond the tool's object table gives null instead of
  // reading outside it.
  GObj* ToolObj(Sketch* tool, ObjRef ref) {
    return ref > 0 && static_cast<size_t>(ref) < tool->objects.size()
               ? tool->objects[static_cast<size_t>(ref)]
               : nullptr;
  }
  // The tool object at step k.
  GObj* Step(Sketch* tool, int32_t k) {
    return ToolObj(tool, tool->tool.steps[static_cast<size_t>(k)]);
  }
  // Parent i of a tool object, as the tool's own object.
  GObj* ToolParent(Sketch* tool, GObj* obj, int32_t i) { return ParentAt(*tool, obj, i); }
  // Counts along the chain of objects now in the sketch. Objects taken away by an undo are not on
  // it, so the tests can use the count to see what an undo removed.
  int32_t CountRow(int32_t row) const {
    int32_t n = 0;
    for (ObjRef ref = sketch->firstObject; ref > 0; ref = sketch->At(ref)->next) {
      if (sketch->At(ref)->row == row) ++n;
    }
    return n;
  }
  std::u16string UndoText() const {
    char16_t text[256] = {};
    // The template is nothing but the placeholder, so the result is the bare name of the undo
    // step, which for a tool is the tool's name.
    GetUndoMenuText(sketch, text, 256, kUndoMenuItem, u"^A");
    return text;
  }

  std::vector<Sketch*> tools;
  ToolList* list = nullptr;
};

// Two free points leave nothing to construct, so the call reports that there is no tool and the
// output pointer stays null. The working fields on the source objects must be back at their
// resting values, generation 0 and givenIndex -1.
TEST_F(CustomToolTest, OnlyFreePointsDefineNoTool) {
  GObj* a = Pt(1, 2);
  GObj* b = Pt(3, 4);
  Select({a, b});
  Sketch* tool = nullptr;
  EXPECT_EQ(CreateToolFromSelection(*sketch, &tool), kToolNoTool);
  EXPECT_EQ(tool, nullptr);
  EXPECT_EQ(a->generation, 0u);
  EXPECT_EQ(a->givenIndex, -1);
}

TEST_F(CustomToolTest, GivensKeepTheOrderTheyWereSelectedIn) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  // B first: the tool's first given stands for B, its second for A.
  Select({b, a, ab});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->tool.GivenCount(), 2);
  // The three steps are the two givens followed by the segment.
  ASSERT_EQ(tool->tool.StepCount(), 3);
  GObj* g0 = ToolObj(tool, tool->tool.givens[0].object);
  GObj* g1 = ToolObj(tool, tool->tool.givens[1].object);
  EXPECT_EQ(tool->tool.givens[0].genus, ToIndex(Genus::Point));
  EXPECT_EQ(tool->tool.givens[1].genus, ToIndex(Genus::Point));
  GObj* segment = Step(tool, 2);
  EXPECT_EQ(segment->row, ToIndex(ConstraintRow::Segment));
  // The segment was built from A to B, but B was selected first and became given 0. Its first
  // parent is therefore given 1 and its second given 0.
  EXPECT_EQ(ToolParent(tool, segment, 0), g1);
  EXPECT_EQ(ToolParent(tool, segment, 1), g0);
  // Every tool object knows its step; the source is given back untouched.
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(Step(tool, k)->givenIndex, k);
  EXPECT_TRUE(sketch->tool.steps.empty());
  EXPECT_EQ(a->givenIndex, -1);
  EXPECT_EQ(tool->name, u"工具#1");
  // The givens got distinct user labels.
  EXPECT_GE(g0->label.level, 7);
  EXPECT_NE(LabelTextOf(g0), LabelTextOf(g1));

  // Applied to X then Y: Y plays A, X plays B.
  GObj* x = Pt(0, 50);
  GObj* y = Pt(50, 50);
  Select({x, y});
  std::vector<AppliedStep> applied;
  ASSERT_EQ(ApplyToolToSelection(*sketch, tool, &applied), 0);
  // Only constructed steps are reported: the tool has three, two of them are givens, so one entry
  // remains.
  ASSERT_EQ(applied.size(), 1u);
  GObj* made = sketch->At(applied[0].object);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->row, ToIndex(ConstraintRow::Segment));
  EXPECT_EQ(ParentAt(*sketch, made, 0), y);
  EXPECT_EQ(ParentAt(*sketch, made, 1), x);
  // The result replaces the objects the tool was applied to as the selection.
  EXPECT_EQ(Selection(), std::vector<GObj*>{made});
}

TEST_F(CustomToolTest, IntermediateObjectsBecomeHiddenStepsAndStrangersAreIgnored) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* hiddenSegment = Build(ConstraintRow::Segment, {a, b});
  GObj::SetHiddenState(*sketch, hiddenSegment, kHiddenByUser, false);
  GObj* mid = Build(ConstraintRow::Midpoint, {hiddenSegment});
  GObj* c = Pt(0, 100);
  GObj* shownSegment = Build(ConstraintRow::Segment, {b, c});
  GObj* mid2 = Build(ConstraintRow::Midpoint, {shownSegment});
  // Two strangers: a segment whose points are not selected, a free point.
  GObj* d = Pt(7, 7);
  GObj* e = Pt(9, 9);
  GObj* de = Build(ConstraintRow::Segment, {d, e});
  GObj* f = Pt(5, 5);
  // Neither segment between the givens and the midpoints is selected; the tool has to find them
  // through the midpoints' parents. The free point f is selected too, but no selected object is
  // built on it, so it does not become a given.
  Select({a, b, c, mid, mid2, de, f});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->tool.GivenCount(), 3);
  // Three givens, then two segments and two midpoints make seven.
  ASSERT_EQ(tool->tool.StepCount(), 7);
  std::vector<int32_t> rows;
  std::vector<int32_t> hidden;
  for (int32_t k = 3; k < 7; ++k) {
    rows.push_back(Step(tool, k)->row);
    hidden.push_back(Step(tool, k)->hidden);
  }
  EXPECT_EQ(rows, (std::vector<int32_t>{
                      ToIndex(ConstraintRow::Segment), ToIndex(ConstraintRow::Midpoint),
                      ToIndex(ConstraintRow::Segment), ToIndex(ConstraintRow::Midpoint)}));
  // The unselected segments become hidden steps with different states: 3 for the one the user had
  // hidden in the source, 2 for the one that was visible there. The selected midpoints stay shown
  // with 0.
  EXPECT_EQ(hidden, (std::vector<int32_t>{3, 0, 2, 0}));
}

TEST_F(CustomToolTest, ApplyingTwiceReusesTheConstructionAndRecordsNoSecondStep) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  Select({a, b, ab});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  GObj* x = Pt(0, 50);
  GObj* y = Pt(50, 50);
  Select({x, y});
  ASSERT_EQ(ApplyToolToSelection(*sketch, tool, nullptr), 0);
  // The undo record is kept so that its address can show, after the second run, that no newer step
  // was recorded.
  UndoRecord* first = sketch->undoCurrent;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(UndoText(), tool->name);
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Segment)), 2);

  // The first run left its result selected, so the points have to be selected again.
  Select({x, y});
  std::vector<AppliedStep> applied;
  ASSERT_EQ(ApplyToolToSelection(*sketch, tool, &applied), 0);
  ASSERT_EQ(applied.size(), 1u);
  // The step is still reported when an existing segment is found, but it is flagged as reused, and
  // the number of segments stays at 2.
  EXPECT_EQ(applied[0].flags, kStepReused);
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Segment)), 2);
  EXPECT_EQ(sketch->undoCurrent, first);

  // Undo takes the new segment away again.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Segment)), 1);
}

TEST_F(CustomToolTest, OneGivenToolRunsOncePerSelectedObjectAsOneUndoStep) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* mid = Build(ConstraintRow::Midpoint, {ab});
  // The segment's end points are not selected, so the segment itself is the starting object and
  // the tool has a single given.
  Select({ab, mid});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->tool.GivenCount(), 1);
  EXPECT_EQ(tool->tool.givens[0].genus, ToIndex(Genus::Segment));

  std::vector<GObj*> segments;
  // The segments stand at different places with end points of their own, so no midpoint can be
  // reused from another run.
  for (int i = 0; i < 5; ++i) {
    segments.push_back(Build(ConstraintRow::Segment, {Pt(i * 10.0, 0), Pt(i * 10.0, 90)}));
  }
  ClearSelection(*sketch);
  for (GObj* s : segments) SelectObject(*sketch, s);
  UndoRecord* before = sketch->undoCurrent;
  std::vector<AppliedStep> applied;
  ASSERT_EQ(ApplyToolToSelection(*sketch, tool, &applied), 0);
  EXPECT_EQ(applied.size(), 5u);
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Midpoint)), 6);
  // The new record directly follows the old one, which shows that five runs were joined into one
  // step. A single undo below therefore takes the count from 6 back to 1.
  EXPECT_EQ(sketch->undoCurrent->prev, before);
  EXPECT_EQ(UndoText(), tool->name + u" (5x)");
  EXPECT_EQ(Selection().size(), 5u);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Midpoint)), 1);
}

TEST_F(CustomToolTest, TheCopyOfASelectionKeepsTheGivensWhereTheyStand) {
  GObj* a = Pt(10, 20);
  GObj* b = Pt(110, 20);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* mid = Build(ConstraintRow::Midpoint, {ab});
  Select({ab});
  Sketch* tool = nullptr;
  ShortRect extent;
  // Only the segment is selected, yet the result has four steps: the two end points as givens, the
  // segment and its midpoint.
  ASSERT_EQ(BuildSelectionScript(*sketch, true, &tool, &extent), kToolOk);
  ASSERT_NE(tool, nullptr);
  tools.push_back(tool);
  // The midpoint came along as a dependent; A and B are pulled in.
  EXPECT_TRUE(IsSelected(mid));
  ASSERT_EQ(tool->tool.GivenCount(), 2);
  ASSERT_EQ(tool->tool.StepCount(), 4);
  std::vector<PointD> positions;
  for (const ToolGiven& given : tool->tool.givens) {
    GObj* copy = ToolObj(tool, given.object);
    EXPECT_EQ(copy->row, ToIndex(ConstraintRow::Free));
    EXPECT_NE(copy->defined, 0);
    positions.push_back(Pos(copy));
  }
  // Sorting by x makes the position check independent of the order in which the end points became
  // givens.
  std::sort(positions.begin(), positions.end(),
            [](const PointD& l, const PointD& r) { return l.x < r.x; });
  EXPECT_DOUBLE_EQ(positions[0].x, 10);
  EXPECT_DOUBLE_EQ(positions[1].x, 110);
  EXPECT_EQ(Step(tool, 2)->row, ToIndex(ConstraintRow::Segment));
  EXPECT_EQ(Step(tool, 3)->row, ToIndex(ConstraintRow::Midpoint));
  EXPECT_EQ(sketch->tool.StepCount(), 0);
}

// The circle has its centre at 100 and radius 50, so it cuts the segment at x = 50 and x = 150.
// Which crossing comes first depends on the direction in which the segment runs.
TEST_F(CustomToolTest, AnIntersectionOnASegmentReusedInReverseTakesTheOtherCrossing) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(200, 0);
  GObj* c = Pt(100, 0);
  GObj* d = Pt(150, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {c, d});
  GObj* cut = Build(ConstraintRow::IntersectLineCircle1, {ab, circle});
  Select({a, b, c, d, ab, circle, cut});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->tool.GivenCount(), 4);

  // The segment from Y to X exists already: the tool's segment from X to
  // Y reuses it reversed, so its first crossing is the other one.
  GObj* x = Pt(0, 100);
  GObj* y = Pt(200, 100);
  GObj* z = Pt(100, 100);
  GObj* w = Pt(150, 100);
  // The segment is built from Y to X on purpose, opposite to the direction the tool asks for.
  Build(ConstraintRow::Segment, {y, x});
  Select({x, y, z, w});
  std::vector<AppliedStep> applied;
  ASSERT_EQ(ApplyToolToSelection(*sketch, tool, &applied), 0);
  ASSERT_EQ(applied.size(), 3u);
  // The reused step also carries the reversed flag, which the later intersection step has to
  // respect. The first crossing going from X to Y is the second going from Y to X, hence the other
  // intersection row.
  EXPECT_EQ(applied[0].flags, kStepReused | kStepReversed);
  GObj* made = sketch->At(applied[2].object);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->row, ToIndex(ConstraintRow::IntersectLineCircle2));
}

// A hand-made tool whose givens have the genera listed.
class MatchTest : public CustomToolTest {
 protected:
  // Each given is a placeholder point whose genus is overwritten, since matching needs the genus
  // and not real geometry. Each is entered both as a step and as a given, as in a built tool. An
  // automatic list that is missing or too short leaves the remaining givens ordinary.
  Sketch* ToolOfGenera(const std::vector<int32_t>& genera,
                       const std::vector<bool>& automatic = {}) {
    Sketch* tool = CreateSketch(nullptr, ProgramModules());
    tools.push_back(tool);
    for (size_t i = 0; i < genera.size(); ++i) {
      GObj* g = Pt(*tool, 0, 0);
      g->genus = genera[i];
      g->givenIndex = static_cast<int32_t>(i);
      // Turning on the label use is what makes a given automatic in these tests.
      if (i < automatic.size() && automatic[i]) SetUsesLabel(g, true);
      tool->tool.steps.push_back(g->self);
      tool->tool.givens.push_back(ToolGiven{g->self, genera[i], false});
    }
    return tool;
  }
};

TEST_F(MatchTest, SelectionsFitTheGivensByGenusAndOrder) {
  GObj* p = Pt(1, 1);
  GObj* q = Pt(2, 2);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(5, 0)});
  GObj* segment = Build(ConstraintRow::Segment, {Pt(0, 9), Pt(9, 9)});
  GObj* segment2 = Build(ConstraintRow::Segment, {Pt(0, 19), Pt(9, 19)});
  struct Case {
    const char* what;
    std::vector<int32_t> genera;
    std::vector<GObj*> selection;  // in selection order
    // The result is 0 when the selection does not fit, 1 for a single fit and 2 when one given is
    // repeated over extra objects.
    int32_t result;
    std::vector<GObj*> matched;
    // The index of the repeated given, or -1 when none repeats. With circle, p and q selected, the
    // point given 0 repeats and its match is q, the last point selected.
    int32_t repeat;
  };
  const std::vector<Case> cases = {
      {"point and circle, circle picked first",
       {ToIndex(Genus::Point), ToIndex(Genus::Circle)},
       {circle, p},
       1,
       {p, circle},
       -1},
      {"two points in selection order",
       {ToIndex(Genus::Point), ToIndex(Genus::Point)},
       {q, p},
       1,
       {q, p},
       -1},
      {"a point given repeated for extra points",
       {ToIndex(Genus::Point), ToIndex(Genus::Circle)},
       {circle, p, q},
       2,
       {q, circle},
       0},
      {"extra objects fitting different givens",
       {ToIndex(Genus::Point), ToIndex(Genus::Segment)},
       {p, segment, q, segment2},
       0,
       {},
       -1},
      {"a given left open", {ToIndex(Genus::Point), ToIndex(Genus::Circle)}, {p, q}, 0, {}, -1},
  };
  // A tool with one point and one segment refuses two of each, because two different givens would
  // have to repeat. Two points cannot serve a point and a circle either: the spare point does not
  // make up for the circle given left open.
  for (const Case& c : cases) {
    Sketch* tool = ToolOfGenera(c.genera);
    ClearSelection(*sketch);
    for (GObj* obj : c.selection) {
      if (!IsSelected(obj)) SelectObject(*sketch, obj);
    }
    ToolMatch match;
    EXPECT_EQ(MatchSelection(*sketch, tool, &match), c.result) << c.what;
    // Without a fit there is no match to compare, so the expected list and repeat index are used
    // only for the other cases.
    if (c.result == 0) continue;
    std::vector<GObj*> matched;
    for (ObjRef ref : match.matched) matched.push_back(sketch->At(ref));
    EXPECT_EQ(matched, c.matched) << c.what;
    EXPECT_EQ(match.repeatGiven, c.repeat) << c.what;
  }
}

TEST_F(MatchTest, AutomaticGivensAreNotMatchedByTheSelectionAndAHundredGivensAreRefused) {
  Sketch* tool = ToolOfGenera({ToIndex(Genus::Point), ToIndex(Genus::Point)}, {true, false});
  GObj* p = Pt(1, 1);
  Select({p});
  ToolMatch match;
  ASSERT_EQ(MatchSelection(*sketch, tool, &match), 1);
  // The automatic given is left without an object and the match still succeeds. The selected point
  // goes to the second given, although the first has the same genus.
  EXPECT_EQ(match.matched[0], kNoObject);
  EXPECT_EQ(match.matched[1], p->self);

  Sketch* big = ToolOfGenera(std::vector<int32_t>(100, ToIndex(Genus::Point)));
  std::vector<GObj*> points;
  ClearSelection(*sketch);
  // The hundred points would fill the hundred givens exactly, so the refusal comes from the number
  // of givens and not from a poor fit.
  for (int i = 0; i < 100; ++i) SelectObject(*sketch, Pt(i, i));
  EXPECT_EQ(MatchSelection(*sketch, big, &match), 0);
  EXPECT_EQ(ApplyToolToSelection(*sketch, big, nullptr), 101);
}

TEST_F(MatchTest, GivenReferencesInLabelFormulas) {
  Sketch* tool = ToolOfGenera({ToIndex(Genus::Point), ToIndex(Genus::Point)});
  ToolInstantiation record;
  ASSERT_TRUE(ToolInstantiation::Init(&record, tool, false, false));
  GObj* a = Pt(1, 1);
  SetLabelByUser(sketch, a, u"A", false);
  record.mapping[0].object = a->self;  // given 2 has no object
  // The numbers are one-based. With two givens {1} and {2} are references, and {2} shows a
  // question mark because it has no object. {0} and {3} are out of range and stay as written, as
  // do an empty, a non-numeric or an unclosed brace.
  struct Case {
    std::u16string formula;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {u"{1}'", u"A'"}, {u"{0}", u"{0}"},   {u"{x}", u"{x}"},  {u"{2}", u"?"},
      {u"{3}", u"{3}"}, {u"{}{1", u"{}{1"}, {u"M{01}", u"MA"}, {u"{99999999999}", u"{99999999999}"},
  };
  // The labels are read in the sketch handed over, not in another one.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  // A leading zero is accepted, so {01} still means given 1. The eleven-digit number exceeds 32
  // bits and must stay as text rather than wrap round to some valid given.
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandGivenReferences(*sketch, c.formula, record), c.expected)
        << std::string(c.formula.begin(), c.formula.end());
  }
  const std::u16string longFormula(300, u'x');
  // The expanded text is cut at 255 characters, so 300 are shortened.
  EXPECT_EQ(ExpandGivenReferences(*sketch, longFormula, record).size(), 255u);
  DestroySketch(other);
}

TEST_F(CustomToolTest, ALabelFormulaNamesTheNewObjectAfterItsGiven) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* mid = Build(ConstraintRow::Midpoint, {ab});
  Select({ab, mid});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  // Step 0 is the segment given, so step 1 is the midpoint.
  GObj* step = Step(tool, 1);
  SetUsesLabel(step, true);
  // The leading equals sign makes the label a formula, and {1} in it stands for the label of the
  // object matched to the first given. A segment labelled s therefore names its midpoint s'.
  SetLabelByUser(tool, step, u"={1}'", false);
  GObj* s = Build(ConstraintRow::Segment, {Pt(0, 10), Pt(50, 10)});
  SetLabelByUser(sketch, s, u"s", false);
  Select({s});
  std::vector<AppliedStep> applied;
  ASSERT_EQ(ApplyToolToSelection(*sketch, tool, &applied), 0);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(LabelTextOf(sketch->At(applied[0].object)), u"s'");
}

TEST_F(CustomToolTest, JoiningGenusDemands) {
  struct Case {
    int32_t a, b, own, expected;
  };
  // Genus::SegmentOrDistance and up are unions of two alternatives.
  const GenusDesc* union77 = GetGenus(77);
  ASSERT_NE(union77, nullptr);
  // The union's parent serves as one of its two alternatives. It is read from the table so that
  // the test does not depend on its number.
  const int32_t left = union77->parent;
  // A demand of 0 asks for nothing, so the other one wins. A union joined with one of its own
  // alternatives narrows to that alternative, whichever of the two comes first.
  const std::vector<Case> cases = {
      {0, ToIndex(Genus::Point), 0, ToIndex(Genus::Point)},
      {ToIndex(Genus::Segment), 0, 0, ToIndex(Genus::Segment)},
      {ToIndex(Genus::Segment), ToIndex(Genus::Segment), 0, ToIndex(Genus::Segment)},
      {ToIndex(Genus::Straight), ToIndex(Genus::Segment), 0,
       ToIndex(Genus::Segment)},  // the higher index
      {left, 77, 0, left},        // within the union
      {77, left, 0, left},
  };
  for (const Case& c : cases) {
    // The join is taken in the order listed; the cases that matter in both orders are written out
    // twice above.
    EXPECT_EQ(JoinGenusDemands(c.a, c.b, c.own), c.expected) << c.a << " " << c.b;
  }
}

// A button's targets ask what the button class says of them, not a
// parent template: a hide button takes any object, so its given segments
// are asked only to be objects.
TEST_F(CustomToolTest, ButtonTargetsTakeTheirGeneraFromTheButtonRow) {
  GObj* s1 = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)});
  GObj* s2 = Build(ConstraintRow::Segment, {Pt(0, 50), Pt(100, 50)});
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::ActionButton);
  basics.classIndex = ToIndex(ObjectClass::ActionButton);
  basics.genus = 20;
  GObj* button = CreateConstrainedObject(*sketch, basics, nullptr, Block({s1, s2}), 0, nullptr,
                                         true, false, nullptr, false);
  ASSERT_NE(button, nullptr);
  // The button is marked as defined by hand, without being evaluated.
  button->defined = 1;
  // Builds a fresh tool from the same selection on each call, so a difference between two results
  // can only come from the hook changed in between. The segments' end points are not selected,
  // which makes the segments the givens.
  auto givenGenera = [&] {
    Select({s1, s2, button});
    Sketch* tool = MakeTool();
    std::vector<int32_t> genera;
    if (tool != nullptr) {
      for (const ToolGiven& given : tool->tool.givens) genera.push_back(given.genus);
    }
    return genera;
  };
  // The hook is a plain function pointer and cannot capture, hence the static. One bit is set for
  // each parent index asked about, so parents 0 and 1 give 1 + 2 = 3.
  static int32_t asked = 0;
  HookSlot<RowParentGenusHooks>& byRow = ProgramModules().Hooks<RowParentGenusHooks>();
  byRow.Replace(
      &RowParentGenusHooks::actionButton, +[](const Sketch&, const GObj*, int32_t parent) {
        asked |= 1 << parent;
        return ButtonTargetGenus(kButtonHide, parent, 14, false);
      });
  EXPECT_EQ(givenGenera(), (std::vector<int32_t>{ToIndex(Genus::Object), ToIndex(Genus::Object)}));
  EXPECT_EQ(asked, 3);
  // Without the button class nothing is asked: the givens keep their own.
  byRow.Replace<RowParentGenusFn>(&RowParentGenusHooks::actionButton, nullptr);
  EXPECT_EQ(givenGenera(),
            (std::vector<int32_t>{ToIndex(Genus::Segment), ToIndex(Genus::Segment)}));
}

TEST_F(CustomToolTest, ToolListsGrowByFiveAndTheCurrentToolFollowsItsEntry) {
  list = ToolList::New(0, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->capacity, 5);
  std::vector<Sketch*> made;
  for (int i = 0; i < 5; ++i) {
    made.push_back(CreateSketch(nullptr, ProgramModules()));
    ASSERT_TRUE(ToolList::Append(list, made.back(), kToolEntryNew));
  }
  // Making an entry current also counts as a use of it.
  SetCurrentCustomToolEntry(list, 3);
  EXPECT_EQ(list->entries[3].useCount, 1);
  made.push_back(CreateSketch(nullptr, ProgramModules()));
  ASSERT_TRUE(ToolList::Append(list, made.back(), 0));
  EXPECT_EQ(list->capacity, 10);
  // The sixth entry forced the list to grow. The current tool is found through its list and index,
  // so it must still resolve afterwards.
  EXPECT_EQ(CurrentCustomToolSketch(), made[3]);
  // An entry before it goes: the reference moves with its tool.
  ToolList::RemoveAt(list, 0);
  EXPECT_EQ(CurrentCustomToolRef().index, 2);
  EXPECT_EQ(CurrentCustomToolSketch(), made[3]);
  bool wasCurrent = false;
  // This time the current tool itself is removed. The caller learns of it through wasCurrent, and
  // no neighbour takes its place.
  ToolList::RemoveEntryKeepingCurrent(list, 2, &wasCurrent);
  EXPECT_TRUE(wasCurrent);
  EXPECT_EQ(CurrentCustomToolSketch(), nullptr);
  EXPECT_TRUE(ToolList::IsModified(list));
  ToolList::MarkSaved(list);
  EXPECT_FALSE(ToolList::IsModified(list));
}

TEST_F(CustomToolTest, EntryNamesAndLookupByName) {
  list = ToolList::New(5, nullptr);
  Sketch* named = CreateSketch(nullptr, ProgramModules());
  SketchSetName(named, u"中点");
  Sketch* untitled = CreateSketch(nullptr, ProgramModules());
  ToolList::Append(list, named, 0);
  ToolList::Append(list, untitled, 0);
  // An empty entry keeps its place in the list although it has no sketch behind it.
  ToolList::AppendKeepingCurrent(list, ToolListEntry{});  // a tool whose file failed
  std::u16string name;
  EXPECT_TRUE(GetToolEntryName(&name, list, 0));
  EXPECT_EQ(name, u"中点");
  EXPECT_TRUE(GetToolEntryName(&name, list, 1));
  EXPECT_EQ(name, u"构造的对象");
  // For the failed entry the result is false, but the name is still filled with a placeholder. The
  // lookup below finds that placeholder just like a real name.
  EXPECT_FALSE(GetToolEntryName(&name, list, 2));
  EXPECT_EQ(name, u"（无效的）");
  EXPECT_EQ(FindToolByName(list, u"（无效的）"), 2);
  EXPECT_EQ(FindToolByName(list, u"构造的对象"), 1);
  EXPECT_EQ(FindToolByName(list, u"别的"), -1);
  Sketch* acquired = nullptr;
  // A tool without a sketch cannot be acquired. Acquiring a usable one hands out the sketch and
  // raises its use count.
  EXPECT_EQ(ToolList::AcquireEntry(&acquired, list, 2), kToolUnavailable);
  EXPECT_EQ(ToolList::AcquireEntry(&acquired, list, 0), 0);
  EXPECT_EQ(acquired, named);
  EXPECT_EQ(list->entries[0].useCount, 1);
  // The repeat count appears only above one, so a single run shows the bare name. A null tool
  // falls back to the text used for untitled ones.
  EXPECT_EQ(FormatToolMenuText(1, named), u"中点");
  EXPECT_EQ(FormatToolMenuText(3, named), u"中点 (3x)");
  EXPECT_EQ(FormatToolMenuText(1, nullptr), u"构造的对象");
}

// The program's seams, answered by the test.
struct Seams {
  // One shared instance, so that the overrides of the local classes below can reach the test's
  // state without holding it themselves.
  static Seams& Get() {
    static Seams seams;
    return seams;
  }
  // Starts out null; the command creates the list through the slot the shell returns.
  ToolList* list = nullptr;
  // What the name dialog reports: false stands for a cancel.
  bool answer = true;
  // When empty, the name suggested by the command is left as it is.
  std::u16string name;
  std::vector<Sketch*> shown;
};

TEST_F(CustomToolTest, NewToolCommandAppendsNamesReplacesAndHonoursACancel) {
  Seams& seams = Seams::Get();
  // The shared instance may hold values from an earlier run, so it is reset first.
  seams = Seams{};
  // The document's list and the name dialog are the test's.
  struct Shell final : NewToolShell {
    // The address of the pointer is returned, not the list, so that the command can store a new
    // list there when none exists.
    ToolList** ToolListSlot() override { return &Seams::Get().list; }
    bool AskName(ToolList*, std::u16string* name) override {
      if (!Seams::Get().name.empty()) *name = Seams::Get().name;
      return Seams::Get().answer;
    }
  } shell;
  ProgramModules().Service<NewToolShell>().Install(&shell);
  struct ScriptView final : ScriptViewTools {
    void ShowTool(ToolList*, Sketch* tool) override { Seams::Get().shown.push_back(tool); }
  } scriptView;
  fakes::ScopedService<ScriptViewTools> scriptViewInstalled(&scriptView);
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});

  seams.answer = false;
  Select({a, b, ab});
  // A cancel leaves the list created but empty, and the three objects stay selected for another
  // try.
  EXPECT_EQ(NewToolCommand(*sketch), kToolCancelled);
  ASSERT_NE(seams.list, nullptr);
  EXPECT_EQ(seams.list->Count(), 0);
  EXPECT_EQ(Selection().size(), 3u);

  seams.answer = true;
  seams.name = u"线段";
  EXPECT_EQ(NewToolCommand(*sketch), kToolOk);
  ASSERT_EQ(seams.list->Count(), 1);
  EXPECT_EQ(seams.list->entries[0].flags, kToolEntryNew);
  EXPECT_EQ(seams.list->ToolAt(0)->name, u"线段");
  // The new tool becomes the current one and is the one shown in the script view.
  EXPECT_EQ(CurrentCustomToolSketch(), seams.list->ToolAt(0));
  EXPECT_EQ(seams.shown.back(), seams.list->ToolAt(0));
  // The givens and results are selected again, in their old order.
  EXPECT_EQ(Selection(), (std::vector<GObj*>{ab, b, a}));

  // The name is unchanged, so this second tool replaces the first and the count stays at 1. The
  // current tool must then be the replacement. A different name below adds a second entry instead.
  Select({a, b, ab});
  EXPECT_EQ(NewToolCommand(*sketch), kToolOk);
  EXPECT_EQ(seams.list->Count(), 1);
  EXPECT_EQ(CurrentCustomToolSketch(), seams.list->ToolAt(0));
  seams.name = u"另一个";
  Select({a, b, ab});
  EXPECT_EQ(NewToolCommand(*sketch), kToolOk);
  EXPECT_EQ(seams.list->Count(), 2);
  // Neither entry bears the first default name, so it is still free although the list already
  // holds two tools.
  EXPECT_EQ(DefaultToolName(seams.list), u"工具#1");

  // The current tool refers to an entry of this list, so it is released before the list goes. The
  // list lives in the shared seams and not in the fixture, so TearDown would not free it.
  ReleaseCurrentCustomTool();
  ToolList::Free(seams.list);
  seams.list = nullptr;
}

}  // namespace
}  // namespace vel::testing
