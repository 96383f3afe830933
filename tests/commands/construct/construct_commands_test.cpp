// The Construct and Measure commands on real objects: every recipe of the
// table on a small selection (rows and parents of what it makes, as one
// undo step), the interpreter's bounds, the default coordinate system, the
// domain question, Connect, Intersect, Point On Object, Hide and the points
// of two straights that share an endpoint.
#include "commands/construct/construct_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/graph/graph_commands.h"
#include "commands/string_lists.h"
#include "construction_fixture.h"
#include "constructions/angle_marker.h"
#include "constructions/arc.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/objects/batch.h"
#include "engine/objects/shared_slots.h"
#include "engine/paint/flash.h"
#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_hooks.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"
#include "fakes/fake_waits.h"
#include "fakes/scoped_service.h"
#include "values/calculation.h"
#include "values/expression_objects.h"
#include "values/expression_test_support.h"
#include "values/install.h"
#include "values/measurement.h"
#include "values/value_test_support.h"

namespace vel::testing {
namespace {

// Answers every question as told and keeps the message texts.
class QuestionShell : public ShellServices {
 public:
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t*) override {
    asked.emplace_back(text != nullptr ? text : u"");
    return answer;
  }
  std::vector<std::u16string> asked;
  bool answer = true;
};

// A view that shows the sketch's visible rectangle.
class ShowingView : public ViewServices {
 public:
  int32_t UpdateSketchVisibleRect(const Sketch& /*sketch*/) override { return shows; }
  int32_t shows = 1;
};

// The objects of the fixture, by name.
enum Name : int32_t {
  kA,
  kB,
  kC,
  kD,
  kAB,  // segments
  kBC,
  kCD,
  kLine,     // the line through A and D
  kCircle,   // centre A through B
  kCircle2,  // centre D through C
  kArc,      // through B, C and D
  kPoly,     // triangle ABC
  kLen1,     // length of AB
  kLen2,     // length of CD
  kRatio,    // AB / CD, a value inside a segment's domain
  kMarker,   // angle marker on A, B, C
  kOnPath,   // a point on AB
  kFunc,     // y = x^2
  kImage1,   // iterated images (bare records: only their class matters)
  kImage2,
  kSys,  // the marked coordinate system
};

struct Made {
  int32_t row;
  std::vector<Name> parents;
};

struct RecipeCase {
  int32_t offset;
  std::vector<Name> selection;  // in selection order
  std::vector<Made> made;       // in list order
};

// The far points and vertex of two straights that share an endpoint are
// their defining points here; the real construction lives in the
// interaction library.
int32_t PairOfDefiningPoints(Sketch& sketch, int32_t, GObj* first, bool firstToVertex, GObj* second,
                             bool secondToVertex, ObjectPairResult* out) {
  ObjectPairResult made;
  made.firstFar = ParentAt(sketch, first, firstToVertex ? 0 : 1);
  made.vertex = ParentAt(sketch, first, firstToVertex ? 1 : 0);
  made.secondFar = ParentAt(sketch, second, secondToVertex ? 0 : 1);
  ClearSelection(sketch);
  for (GObj* obj : {made.firstFar, made.vertex, made.secondFar}) SelectObject(sketch, obj);
  if (out != nullptr) *out = made;
  return 1;
}

class ConstructCommandsTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    // New objects are selected only when their class can draw a selection.
    for (int32_t c = 0; c < kClassCount; ++c) {
      GObjClass* cls = MutableClass(c);
      if (cls->DrawSelection == nullptr) cls->DrawSelection = [](DrawContext*, GObj*) {};
    }
    InstallGraphCommands(ProgramModules());
    InstallConstructCommands(ProgramModules());
    ProgramModules().Hooks<ObjectPairConstructionHook>().Install({&PairOfDefiningPoints});
    fakes::TestWaits().flashStep = [](TimeValue) {};
    SetArcInteriorKind(kArcInteriorSector);
    // The messages' texts, as the string catalogue serves them.
    for (int32_t item = 0; item < StringListLength(StringList::Message); ++item) {
      if (const char16_t* text = ListStringText(StringList::Message, item)) {
        services.command.strings.push_back({{StringList::Message, item}, text});
      }
    }
  }
  void TearDown() override {
    ClearSelection(*sketch);
    ValueFixture::TearDown();
  }

  // Builds every named object; with a system, the marked coordinate system
  // too, so that recipes find it rather than make one.
  void BuildScene(bool withSystem) {
    GObj* a = Pt(100, 100);
    GObj* b = Pt(300, 100);
    GObj* c = Pt(200, 300);
    GObj* d = Pt(400, 300);
    objects[kA] = a;
    objects[kB] = b;
    objects[kC] = c;
    objects[kD] = d;
    objects[kAB] = Build(ConstraintRow::Segment, {a, b});
    objects[kBC] = Build(ConstraintRow::Segment, {b, c});
    objects[kCD] = Build(ConstraintRow::Segment, {c, d});
    objects[kLine] = Build(ConstraintRow::Line, {a, d});
    objects[kCircle] = Build(ConstraintRow::CircleCenterPoint, {a, b});
    objects[kCircle2] = Build(ConstraintRow::CircleCenterPoint, {d, c});
    objects[kArc] = Build(ConstraintRow::ArcThreePoints, {b, c, d});
    objects[kPoly] = Build(ConstraintRow::Polygon, {a, b, c});
    objects[kLen1] = Build(ConstraintRow::MeasureLength, {objects[kAB]});
    objects[kLen2] = Build(ConstraintRow::MeasureLength, {objects[kCD]});
    objects[kRatio] = Build(ConstraintRow::MeasureRatio, {objects[kAB], objects[kCD]});
    objects[kMarker] = Build(ConstraintRow::MarkMinorAngle, {a, b, c});
    objects[kOnPath] = Build(ConstraintRow::PointOnPath, {objects[kAB]}, Params({0.25}));
    objects[kFunc] = Function("x ^ 2");
    objects[kImage1] = Bare(ToIndex(ObjectClass::IteratedImage));
    objects[kImage2] = Bare(ToIndex(ObjectClass::IteratedImage));
    if (withSystem) {
      objects[kSys] = FindDefaultCoordSystem(*sketch, kGridSquare, 0, 0, true, nullptr, false,
                                             nullptr, nullptr);
      ASSERT_NE(objects[kSys], nullptr);
    }
    for (const auto& [name, obj] : objects) ASSERT_NE(obj, nullptr) << "object " << name;
  }

  GObj* Function(std::string_view source) {
    CalculationRequest request;
    if (!ValueDisplaySettings::Init(sketch, kMeasureCalculation, &request)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    if (!request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size()))) return nullptr;
    request.kind = kExprYOfX;
    ObjectBasics objectBasics;
    objectBasics.row = ToIndex(ConstraintRow::Function);
    objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
    objectBasics.genus = ToIndex(Genus::ScalarValue);
    GObj* obj = CreateConstrainedObject(*sketch, objectBasics, &request, 0, 0, nullptr, true, false,
                                        nullptr, false);
    if (obj != nullptr) GObj::Recompute(*sketch, obj, nullptr, false);
    return obj;
  }

  GObj* Bare(int32_t classIndex) {
    ObjectBasics basics;
    basics.row = ToIndex(ConstraintRow::Free);
    basics.classIndex = classIndex;
    basics.genus = ToIndex(Genus::Object);
    return CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr,
                                   false);
  }

  void Select(const std::vector<GObj*>& selection) {
    ClearSelection(*sketch);
    for (GObj* obj : selection) SelectObject(*sketch, obj);
  }
  void Select(const std::vector<Name>& names) {
    std::vector<GObj*> selection;
    for (Name n : names) selection.push_back(objects.at(n));
    Select(selection);
  }

  std::set<GObj*> Linked() const {
    std::set<GObj*> out;
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      out.insert(obj);
    }
    return out;
  }
  std::vector<GObj*> MadeSince(const std::set<GObj*>& before) const {
    std::vector<GObj*> out;
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      if (before.count(obj) == 0) out.push_back(obj);
    }
    return out;
  }
  std::vector<GObj*> ParentsOf(const GObj* obj) const {
    std::vector<GObj*> out;
    for (int32_t i = 0; i < ParentCount(*sketch, obj); ++i)
      out.push_back(ParentAt(*sketch, obj, i));
    return out;
  }
  std::vector<GObj*> Objects(const std::vector<Name>& names) const {
    std::vector<GObj*> out;
    for (Name n : names) out.push_back(objects.at(n));
    return out;
  }

  static bool Inside(const ShortRect& r, PointD p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
  }

  std::map<Name, GObj*> objects;
  QuestionShell shell;
  fakes::ScopedService<ShellServices> shellService{&shell};
};

// Every recipe of the table on a selection it is enabled for.
TEST_F(ConstructCommandsTest, EveryRecipeBuildsItsRowsOnItsParents) {
  const std::vector<RecipeCase> cases = {
      {0, {kAB, kA, kCD}, {{5, {kA, kAB}}, {5, {kA, kCD}}}},
      {5, {kA, kAB, kC}, {{5, {kA, kAB}}, {5, {kC, kAB}}}},
      {10, {kAB, kCD}, {{1, {kAB}}, {1, {kCD}}}},
      {13, {kB, kC}, {{3, {kB, kC}}}},
      {15, {kAB, kA, kLen2}, {{4, {kA, kAB}}, {4, {kA, kLen2}}}},
      {20, {kA, kC, kLen1}, {{4, {kA, kLen1}}, {4, {kC, kLen1}}}},
      {25, {kLine, kB}, {{6, {kB, kLine}}}},
      {30, {kA, kLine, kB}, {{6, {kA, kLine}}, {6, {kB, kLine}}}},
      {35, {kA, kB, kC}, {{7, {kA, kB, kC}}}},
      {37, {kA, kB, kD}, {{8, {kA, kB, kD}}}},
      {39, {kLine, kBC}, {{9, {kLine, kBC}}}},
      {41, {kCircle, kCircle2}, {{10, {kCircle}}, {10, {kCircle2}}}},
      {44, {kAB}, {{43, {kAB}}}},
      {47, {kAB, kC, kLine}, {{45, {kC, kAB}}, {45, {kC, kLine}}}},
      {52, {kA, kLine, kC}, {{45, {kA, kLine}}, {45, {kC, kLine}}}},
      {57, {kPoly}, {{46, {kPoly}}}},
      {60, {kCircle, kCircle2}, {{47, {kCircle}}, {47, {kCircle2}}}},
      {63, {kA, kB, kC}, {{48, {kA, kB, kC}}}},
      {65, {kPoly, kCircle}, {{50, {kPoly}}, {50, {kCircle}}}},
      {68, {kArc}, {{51, {kArc}}}},
      {71, {kB, kCircle, kC}, {{51, {kCircle, kB, kC}}}},
      {75, {kArc}, {{52, {kArc}}}},
      {78, {kB, kC, kCircle}, {{52, {kCircle, kB, kC}}}},
      {82, {kAB, kLine}, {{53, {kAB}}, {53, {kLine}}}},
      {85, {kCircle}, {{54, {kCircle}}}},
      {88, {kAB, kCD}, {{55, {kAB, kCD}}}},
      {90, {kA, kC}, {{73, {kA, kSys}}, {73, {kC, kSys}}}},
      {96, {kB}, {{74, {kB, kSys}}}},
      {102, {kA, kB}, {{44, {kA, kB}}}},
      {104, {kA, kD}, {{57, {kA, kSys}}, {57, {kD, kSys}}}},
      {108, {kLen1, kLen2}, {{80, {kLen1, kLen2, kSys}}}},
      {111, {kLen1, kLen2}, {{84, {kLen1, kLen2, kSys}}}},
      {114, {kC}, {{88, {kC, kSys}}}},
      {118, {kFunc}, {{86, {kFunc, kSys}}}},
      {122, {kB, kCircle, kC}, {{91, {kCircle, kB, kC}}}},
      {126, {kA, kB, kC}, {{92, {kA, kB, kC}}}},
      {128, {kA, kB, kD}, {{93, {kA, kB, kD}}}},
      {130, {kArc}, {{94, {kArc}}}},
      {133, {kArc}, {{95, {kArc}}}},
      {136, {kA, kB}, {{102, {kA, kB, kSys}}}},
      {139, {kAB, kLine}, {{103, {kAB, kSys}}, {103, {kLine, kSys}}}},
      {143, {kImage1, kImage2}, {{19, {kImage1}}, {19, {kImage2}}}},
      {148, {kPoly, kLine}, {{107, {kLine, kPoly}}}},
      {152, {kOnPath}, {{109, {kOnPath}}}},
      {157, {kLine, kLen1, kLen2}, {{110, {kLen1, kLine}}, {110, {kLen2, kLine}}}},
      {162, {kAB, kRatio, kCD}, {{110, {kRatio, kAB}}, {110, {kRatio, kCD}}}},
      {167, {kD, kAB, kBC}, {{48, {kA, kB, kC}}}},
      {171, {kAB, kBC}, {{7, {kA, kB, kC}}}},
      {175, {kMarker}, {{49, {kMarker}}}},
      {178, {kA}, {{75, {kA, kSys}}}},
      {184, {kA, kB}, {{76, {kA, kSys}}, {76, {kB, kSys}}}},
  };
  BuildScene(true);
  for (const RecipeCase& c : cases) {
    SCOPED_TRACE("recipe " + std::to_string(c.offset));
    Select(c.selection);
    shell.asked.clear();
    UndoRecord* previous = sketch->undoCurrent;
    const std::set<GObj*> before = Linked();
    GObj* last = RunConstructionRecipe(*sketch, c.offset, nullptr);
    const std::vector<GObj*> made = MadeSince(before);
    ASSERT_EQ(made.size(), c.made.size());
    EXPECT_EQ(last, made.back());
    EXPECT_TRUE(shell.asked.empty());
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i]->row, c.made[i].row) << "object " << i;
      EXPECT_EQ(ParentsOf(made[i]), Objects(c.made[i].parents)) << "object " << i;
    }
    // One step, which takes all of them back.
    ASSERT_NE(sketch->undoCurrent, previous);
    EXPECT_EQ(sketch->undoCurrent->prev, previous);
    EXPECT_EQ(sketch->undoCurrent->GenusSelector(),
              UndoTextCode(GetConstraint(c.made[0].row)->genus, made.size() > 1));
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
    EXPECT_TRUE(MadeSince(before).empty());
    EXPECT_EQ(Linked(), before);
  }
}

// Tables are not objects of this program yet: Tabulate (recipe 146) makes
// nothing rather than an object without a class to compute or draw it.
TEST_F(ConstructCommandsTest, RowsWithoutAnEvaluatorMakeNothing) {
  BuildScene(false);
  // Tables evaluate now; the recipe's row stands here for one that does not.
  MutableConstraint(ConstraintRow::Table)->Evaluate = nullptr;
  Select(std::vector<Name>{kLen1, kLen2});
  const std::set<GObj*> before = Linked();
  UndoRecord* previous = sketch->undoCurrent;
  EXPECT_EQ(RunConstructionRecipe(*sketch, 146, nullptr), nullptr);
  EXPECT_EQ(Linked(), before);
  EXPECT_EQ(sketch->undoCurrent, previous);
  EXPECT_TRUE(IsSelected(objects[kLen1]));
}

TEST_F(ConstructCommandsTest, NewObjectsAreSelected) {
  BuildScene(false);
  Select(std::vector<Name>{kA, kAB, kC});
  GObj* last = RunConstructionRecipe(*sketch, 5, nullptr);
  ASSERT_NE(last, nullptr);
  std::vector<GObj*> selected;
  for (GObj* at = sketch->At(sketch->selectionHead); at != nullptr;
       at = sketch->At(at->nextSelected))
    selected.push_back(at);
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0], last);
  EXPECT_EQ(selected[1]->row, ToIndex(ConstraintRow::Perpendicular));
}

// Offsets outside the code, operands past its end and jumps out of it or
// round in a loop make nothing; the context-menu bits of a command's
// argument are not part of the offset.
TEST_F(ConstructCommandsTest, OffsetsAndJumpsStayInsideTheCode) {
  BuildScene(false);
  struct Case {
    std::vector<uint8_t> code;
    int32_t offset;
  };
  const std::vector<Case> cases = {
      {{0, 3}, 2},           // past the end
      {{0, 3}, -1},          // before the start
      {{0}, 0},              // the row operand missing
      {{2, 1}, 0},           // the batch's row missing
      {{6}, 0},              // the genus missing
      {{8, 40}, 0},          // a jump beyond the code
      {{8, 0}, 0},           // a jump to itself (with points to build each time)
      {{250, 251}, 0},       // unknown codes only: the run falls off the end
      {{7, 4, 8, 4, 9}, 0},  // a jump to a batch whose operands are missing
  };
  for (const Case& c : cases) {
    Select(std::vector<Name>{kA, kAB, kBC});
    const std::set<GObj*> before = Linked();
    UndoRecord* previous = sketch->undoCurrent;
    EXPECT_EQ(RunRecipeCode(*sketch, c.code, c.offset, nullptr), nullptr) << "offset " << c.offset;
    EXPECT_EQ(MadeSince(before), std::vector<GObj*>{});
    EXPECT_EQ(sketch->undoCurrent, previous);
  }
  // The table's own end: its last byte is an operand, and the two zero
  // bytes after the code are not a recipe to fall into.
  Select(std::vector<Name>{kA, kB});
  const std::set<GObj*> before = Linked();
  for (int32_t offset : {189, kRecipeCodeSize, kRecipeCodeSize + 1, 5000}) {
    EXPECT_EQ(RunConstructionRecipe(*sketch, offset, nullptr), nullptr) << "offset " << offset;
  }
  EXPECT_EQ(Linked(), before);
  // Bits 30 and 31 say where the command shows in the context menu.
  Select(std::vector<Name>{kAB});
  GObj* midpoint = RunConstructionRecipe(*sketch, static_cast<int32_t>(0xC000000Au), nullptr);
  ASSERT_NE(midpoint, nullptr);
  EXPECT_EQ(midpoint->row, ToIndex(ConstraintRow::Midpoint));
}

// The named steps, classes, genera and rows spell the bytes the commands'
// recipe offsets were written against.
TEST(RecipeTable, NamesSpellTheBytesTheOffsetsAddress) {
  // clang-format off
  const std::array<uint8_t, kRecipeCodeSize + 2> bytes{{
      1, 1, 3, 7, 5, 1, 1, 2, 1, 5, 2, 2, 1, 0, 3, 1,
      1, 3, 77, 4, 1, 1, 2, 1, 4, 1, 1, 3, 7, 6, 1, 1,
      2, 1, 6, 0, 7, 0, 8, 0, 9, 2, 3, 10, 2, 2, 43, 1,
      1, 2, 2, 45, 1, 1, 2, 1, 45, 3, 83, 46, 3, 1, 47, 0,
      48, 3, 1, 50, 3, 1, 51, 1, 3, 0, 51, 3, 1, 52, 1, 3,
      0, 52, 3, 1, 53, 3, 1, 54, 0, 55, 4, 1, 1, 2, 1, 73,
      4, 1, 1, 2, 1, 74, 0, 44, 4, 2, 1, 57, 5, 0, 80, 5,
      0, 84, 4, 2, 1, 88, 4, 3, 54, 86, 1, 3, 0, 91, 0, 92,
      0, 93, 2, 12, 94, 2, 12, 95, 4, 0, 102, 4, 3, 7, 103, 2,
      15, 19, 0, 105, 1, 2, 0, 107, 1, 1, 2, 1, 109, 6, 28, 9,
      28, 110, 6, 28, 9, 5, 110, 7, 4, 8, 63, 7, 4, 8, 35, 2,
      18, 49, 4, 1, 1, 2, 1, 75, 4, 1, 1, 2, 1, 76, 0, 0,
  }};
  // clang-format on
  EXPECT_EQ(kRecipeTable, bytes);
}

// ClassToFront with no object of its class in the list leaves the list as
// it is; GenusToFront likewise.
TEST_F(ConstructCommandsTest, MovesSkipAnAbsentObject) {
  BuildScene(false);
  const std::vector<uint8_t> code = {
      ToIndex(RecipeStep::ClassToFront), ToIndex(ObjectClass::Circle),
      ToIndex(RecipeStep::GenusToFront), ToIndex(Genus::Function),
      ToIndex(RecipeStep::MakeOne),      ToIndex(ConstraintRow::AngleBisector)};
  Select(std::vector<Name>{kC, kA, kB});
  GObj* made = RunRecipeCode(*sketch, code, 0, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ParentsOf(made), Objects({kC, kA, kB}));
}

// AppendSystem makes the default coordinate system when there is none, as a
// step of its own before the objects on it; the caller's request chooses
// its form.
TEST_F(ConstructCommandsTest, DefaultSystemIsMadeWhenMissing) {
  BuildScene(false);
  ASSERT_EQ(MarkedSlotObject(*sketch, kSlotCoordSystem), nullptr);
  Select(std::vector<Name>{kA});
  CoordSystemRequest polar;
  polar.form = kGridPolar;
  GObj* coordinates = RunConstructionRecipe(*sketch, 104, &polar);
  ASSERT_NE(coordinates, nullptr);
  GObj* system = MarkedSlotObject(*sketch, kSlotCoordSystem);
  ASSERT_TRUE(IsCoordSystem(system));
  EXPECT_EQ(AsCoordSystem(system)->gridForm, kGridPolar);
  EXPECT_EQ(ParentsOf(coordinates), (std::vector<GObj*>{objects[kA], system}));
  // A second run finds it.
  Select(std::vector<Name>{kB});
  const std::set<GObj*> before = Linked();
  ASSERT_NE(RunConstructionRecipe(*sketch, 104, nullptr), nullptr);
  EXPECT_EQ(MadeSince(before).size(), 1u);
}

TEST_F(ConstructCommandsTest, DefaultSystemIsMadeInTheSketchAskedWhateverIsCurrent) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  bool created = false;
  GObj* system =
      FindDefaultCoordSystem(*sketch, kGridSquare, 0, 0, true, &created, false, nullptr, nullptr);
  ASSERT_TRUE(IsCoordSystem(system));
  EXPECT_TRUE(created);
  EXPECT_EQ(sketch->At(system->self), system);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCoordSystem), system);
  EXPECT_EQ(other->firstObject, kNoObject) << "nothing made in the other sketch";
  DestroySketch(other);
}

// AppendFittedSystem fits a new system to the two values, so that the point shows in
// the view; without finite values the system has the default unit.
TEST_F(ConstructCommandsTest, FittedSystemForPlottedValues) {
  ShowingView view;
  fakes::ScopedService<ViewServices> viewService{&view};
  sketch->document = reinterpret_cast<FrameworkDocument*>(this);
  GObj* x = Calc("40", {});
  GObj* y = Calc("30", {});
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  Select(std::vector<GObj*>{x, y});
  GObj* plotted = RunConstructionRecipe(*sketch, 108, nullptr);
  ASSERT_NE(plotted, nullptr);
  GObj* system = MarkedSlotObject(*sketch, kSlotCoordSystem);
  ASSERT_TRUE(IsCoordSystem(system));
  EXPECT_EQ(plotted->row, ToIndex(ConstraintRow::PlotXY));
  EXPECT_EQ(ParentsOf(plotted), (std::vector<GObj*>{x, y, system}));
  ASSERT_NE(plotted->defined, 0);
  EXPECT_TRUE(Inside(sketch->visibleRect, Pos(plotted)));
  sketch->document = nullptr;
}

TEST_F(ConstructCommandsTest, GetFiniteValueNeedsADefinedFiniteValue) {
  BuildScene(false);
  double v = 0.0;
  EXPECT_EQ(GetFiniteValue(*sketch, objects[kLen1], &v), 1);
  EXPECT_GT(v, 0.0);
  EXPECT_EQ(GetFiniteValue(*sketch, objects[kA], &v), 0);  // a point has no value
  EXPECT_EQ(GetFiniteValue(*sketch, nullptr, &v), 0);
  objects[kLen1]->defined = 0;
  EXPECT_EQ(GetFiniteValue(*sketch, objects[kLen1], &v), 0);
}

// Point at value on a segment, whose parameter runs from 0 to 1.
TEST_F(ConstructCommandsTest, DomainQuestionComesOnceAndNoMakesNothing) {
  BuildScene(false);
  struct Case {
    int32_t offset;
    std::vector<Name> selection;
    size_t makes;     // when the question is answered yes, or not asked
    int32_t message;  // 0: no question
  };
  const std::vector<Case> cases = {
      {157, {kLen1, kAB}, 1, 152},         // one value, outside
      {157, {kRatio, kAB}, 1, 0},          // one value, inside
      {157, {kLen1, kLen2, kAB}, 2, 154},  // every value outside
      {157, {kLen1, kRatio, kAB}, 2, 0},   // one of them inside
      {162, {kLen1, kAB, kCD}, 2, 153},    // outside every path
      {162, {kLen1, kAB, kLine}, 2, 0},    // a line takes any value
  };
  for (const Case& c : cases) {
    for (bool yes : {false, true}) {
      SCOPED_TRACE("recipe " + std::to_string(c.offset) + " answer " + std::to_string(yes));
      Select(c.selection);
      shell.asked.clear();
      shell.answer = yes;
      const std::set<GObj*> before = Linked();
      RunConstructionRecipe(*sketch, c.offset, nullptr);
      const size_t made = MadeSince(before).size();
      if (c.message == 0) {
        EXPECT_TRUE(shell.asked.empty());
        EXPECT_EQ(made, c.makes);
      } else {
        EngineMessage expected{};
        ASSERT_TRUE(LoadEngineMessage(c.message, &expected));
        ASSERT_EQ(shell.asked.size(), 1u);
        EXPECT_EQ(shell.asked[0], std::u16string(expected.text));
        EXPECT_EQ(made, yes ? c.makes : 0u);
      }
      if (made > 0) {
        ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
      }
    }
  }
}

TEST_F(ConstructCommandsTest, ConnectClosesARingOfThreeOrMore) {
  GObj* p[4] = {Pt(0, 0), Pt(100, 0), Pt(100, 100), Pt(0, 100)};
  const std::set<GObj*> before = Linked();
  UndoRecord* previous = sketch->undoCurrent;
  Select(std::vector<GObj*>{p[0], p[1], p[2], p[3]});
  ConnectPointsCommand(sketch, ToIndex(ConstraintRow::Segment));
  const std::vector<GObj*> ring = MadeSince(before);
  ASSERT_EQ(ring.size(), 4u);
  for (size_t i = 0; i < ring.size(); ++i) {
    EXPECT_EQ(ring[i]->row, ToIndex(ConstraintRow::Segment));
    EXPECT_EQ(ParentsOf(ring[i]), (std::vector<GObj*>{p[i], p[(i + 1) % 4]})) << i;
  }
  EXPECT_EQ(sketch->undoCurrent->prev, previous);
  EXPECT_EQ(sketch->undoCurrent->GenusSelector(),
            UndoTextCode(GetConstraint(ConstraintRow::Segment)->genus, true));
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Linked(), before);
  // A side that exists already is shown again rather than made twice.
  GObj* side = Build(ConstraintRow::Segment, {p[2], p[3]});
  GObj::SetHiddenState(*sketch, side, kHiddenByUser, false);
  const std::set<GObj*> withSide = Linked();
  Select(std::vector<GObj*>{p[0], p[1], p[2], p[3]});
  ConnectPointsCommand(sketch, ToIndex(ConstraintRow::Segment));
  EXPECT_EQ(MadeSince(withSide).size(), 3u);
  EXPECT_EQ(side->hidden, kShown);
}

TEST_F(ConstructCommandsTest, ConnectTwoPointsMakesOneObject) {
  BuildScene(false);
  for (int32_t row :
       {int32_t{ToIndex(ConstraintRow::Segment)}, int32_t{ToIndex(ConstraintRow::Ray)},
        int32_t{ToIndex(ConstraintRow::Line)}}) {
    const std::set<GObj*> before = Linked();
    Select(std::vector<Name>{kD, kB});
    ConnectPointsCommand(sketch, row);
    const std::vector<GObj*> made = MadeSince(before);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->row, row);
    EXPECT_EQ(ParentsOf(made[0]), Objects({kD, kB}));
  }
  // One point: nothing.
  const std::set<GObj*> before = Linked();
  Select(std::vector<Name>{kD});
  ConnectPointsCommand(sketch, ToIndex(ConstraintRow::Segment));
  EXPECT_EQ(Linked(), before);
}

class IntersectTest : public ConstructCommandsTest {
 protected:
  std::vector<GObj*> Intersect(GObj* olderSelected, GObj* newerSelected) {
    Select(std::vector<GObj*>{olderSelected, newerSelected});
    const std::set<GObj*> before = Linked();
    IntersectCommand(sketch, 0);
    return MadeSince(before);
  }
};

TEST_F(IntersectTest, LineThroughCircleMakesBothPointsOnStraightThenCircle) {
  GObj* centre = Pt(200, 200);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {centre, Pt(250, 200)});
  GObj* line = Build(ConstraintRow::Line, {Pt(0, 200), Pt(400, 200)});
  // Either selection order: the straight is the first parent.
  for (bool lineFirst : {true, false}) {
    const std::vector<GObj*> made = lineFirst ? Intersect(line, circle) : Intersect(circle, line);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->row, ToIndex(ConstraintRow::IntersectLineCircle1));
    EXPECT_EQ(made[1]->row, ToIndex(ConstraintRow::IntersectLineCircle2));
    for (GObj* p : made) {
      EXPECT_EQ(ParentsOf(p), (std::vector<GObj*>{line, circle}));
      EXPECT_NE(p->defined, 0);
    }
    EXPECT_NE(Pos(made[0]).x, Pos(made[1]).x);
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  }
}

// A line that misses the circle still gets both points, undefined until the
// line meets the circle.
TEST_F(IntersectTest, LineMissingTheCircleStillMakesTwoPoints) {
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(200, 200), Pt(250, 200)});
  GObj* low = Pt(0, 400);
  GObj* line = Build(ConstraintRow::Line, {low, Pt(400, 400)});
  const std::vector<GObj*> made = Intersect(circle, line);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->defined, 0);
  EXPECT_EQ(made[1]->defined, 0);
  Drag(low, 0, 200, {line, made[0], made[1]});
  Drag(ParentAt(*sketch, line, 1), 400, 200, {line, made[0], made[1]});
  EXPECT_NE(made[0]->defined, 0);
  EXPECT_NE(made[1]->defined, 0);
}

// A segment that ends inside the circle crosses it once: one point, of the
// row whose crossing exists (+1 the smaller parameter along the straight).
TEST_F(IntersectTest, SegmentEndingInsideMakesOnePoint) {
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(200, 200), Pt(250, 200)});
  GObj* toCentre = Build(ConstraintRow::Segment, {Pt(0, 200), Pt(200, 200)});
  GObj* fromCentre = Build(ConstraintRow::Segment, {Pt(200, 200), Pt(400, 200)});
  const std::vector<GObj*> in = Intersect(circle, toCentre);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0]->row, ToIndex(ConstraintRow::IntersectLineCircle1));
  EXPECT_NEAR(Pos(in[0]).x, 150, 1e-9);
  const std::vector<GObj*> out = Intersect(fromCentre, circle);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->row, ToIndex(ConstraintRow::IntersectLineCircle2));
  EXPECT_NEAR(Pos(out[0]).x, 250, 1e-9);
  EXPECT_EQ(ParentsOf(out[0]), (std::vector<GObj*>{fromCentre, circle}));
}

TEST_F(IntersectTest, TwoCirclesMakeTwoPointsNewestSelectedSecond) {
  GObj* c1 = Build(ConstraintRow::CircleCenterPoint, {Pt(200, 200), Pt(260, 200)});
  GObj* c2 = Build(ConstraintRow::CircleCenterPoint, {Pt(280, 200), Pt(340, 200)});
  const std::vector<GObj*> made = Intersect(c1, c2);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->row, ToIndex(ConstraintRow::IntersectCircles1));
  EXPECT_EQ(made[1]->row, ToIndex(ConstraintRow::IntersectCircles2));
  // The most recently selected is the first object, so the second parent.
  EXPECT_EQ(ParentsOf(made[0]), (std::vector<GObj*>{c1, c2}));
  EXPECT_NEAR(Pos(made[0]).x, 240, 1e-9);
  EXPECT_NEAR(Pos(made[1]).x, 240, 1e-9);
  EXPECT_NE(Pos(made[0]).y, Pos(made[1]).y);
}

// One crossing of a circle with an arc: the rows of the crossings do not
// follow the arc's direction, so an arc running the other way takes the
// other row for the same crossing.
TEST_F(IntersectTest, ArcDirectionSwapsTheRowOfTheOnlyCrossing) {
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(200, 200), Pt(300, 200)});
  // The lower left quarter of the circle of radius 100 about (250, 200).
  GObj* left = Pt(150, 200);
  GObj* middle = Pt(250 - 70.710678118655, 270.710678118655);
  GObj* bottom = Pt(250, 300);
  GObj* forward = Build(ConstraintRow::ArcThreePoints, {left, middle, bottom});
  GObj* backward = Build(ConstraintRow::ArcThreePoints, {bottom, middle, left});
  ASSERT_EQ(AsArc(forward)->orientation, -AsArc(backward)->orientation);
  const std::vector<GObj*> one = Intersect(circle, forward);
  const std::vector<GObj*> other = Intersect(circle, backward);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_NE(one[0]->row, other[0]->row);
  for (GObj* p : {one[0], other[0]}) {
    EXPECT_NE(p->defined, 0);
    EXPECT_NEAR(Pos(p).x, 225, 1e-9);
    EXPECT_GT(Pos(p).y, 200);
  }
}

TEST_F(ConstructCommandsTest, PointOnEachSelectedPathInTheView) {
  ShowingView view;
  fakes::ScopedService<ViewServices> viewService{&view};
  BuildScene(false);
  Select(std::vector<Name>{kAB, kA, kCircle, kArc, kLen1});
  const std::set<GObj*> before = Linked();
  UndoRecord* previous = sketch->undoCurrent;
  PointOnObjectCommand(sketch, 0);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 3u);  // the point and the length are not paths
  const std::vector<Name> paths = {kAB, kCircle, kArc};
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i]->row, ToIndex(ConstraintRow::PointOnPath));
    EXPECT_EQ(ParentsOf(made[i]), Objects({paths[i]}));
    EXPECT_NE(made[i]->defined, 0);
    EXPECT_TRUE(Inside(sketch->visibleRect, Pos(made[i]))) << i;
    const uint32_t words = sketch->heap.GetBlockInfo(made[i]->params).count;
    EXPECT_EQ(words, static_cast<uint32_t>(PathClassOf(objects[paths[i]])->paramBlockWords));
  }
  EXPECT_EQ(sketch->undoCurrent->prev, previous);
  EXPECT_EQ(sketch->undoCurrent->GenusSelector(), UndoTextCode(ToIndex(Genus::Point), true));
  // Without a view the points go anywhere on their paths.
  view.shows = 0;
  Select(std::vector<Name>{kLine});
  PointOnObjectCommand(sketch, 0);
  GObj* onLine = sketch->At(sketch->selectionHead);
  ASSERT_NE(onLine, nullptr);
  EXPECT_EQ(ParentAt(*sketch, onLine, 0), objects[kLine]);
}

TEST_F(ConstructCommandsTest, HideIsOneStepThatUndoShows) {
  BuildScene(false);
  Select(std::vector<Name>{kAB, kCircle, kA});
  UndoRecord* previous = sketch->undoCurrent;
  HideSelectedObjects(sketch, 0);
  EXPECT_EQ(sketch->selectionHead, kNoObject);
  for (Name n : {kAB, kCircle, kA}) EXPECT_EQ(objects[n]->hidden, kHiddenByUser) << n;
  EXPECT_EQ(objects[kB]->hidden, kShown);
  ASSERT_EQ(sketch->undoCurrent->prev, previous);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  for (Name n : {kAB, kCircle, kA}) EXPECT_EQ(objects[n]->hidden, kShown) << n;
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(objects[kAB]->hidden, kHiddenByUser);
  // Nothing selected: nothing recorded.
  UndoRecord* now = sketch->undoCurrent;
  HideSelectedObjects(sketch, 0);
  EXPECT_EQ(sketch->undoCurrent, now);
}

TEST_F(ConstructCommandsTest, SharedEndpointPointsSelectedFarVertexFar) {
  BuildScene(false);
  // Two segments meeting at B, the older selected first, with a circle too.
  Select(std::vector<Name>{kCircle, kBC, kAB});
  ASSERT_EQ(ConstructSharedEndpointPoints(*sketch), 1);
  std::vector<GObj*> selected;
  for (GObj* at = sketch->At(sketch->selectionHead); at != nullptr;
       at = sketch->At(at->nextSelected))
    selected.insert(selected.begin(), at);
  EXPECT_EQ(selected, Objects({kC, kB, kA}));
  // No shared endpoint (or a line, which has no endpoint): nothing, and the
  // selection stays.
  for (const std::vector<Name>& pair :
       std::vector<std::vector<Name>>{{kAB, kCD}, {kAB, kLine}, {kAB}}) {
    Select(pair);
    const std::set<GObj*> before = Linked();
    HookSlot<ObjectPairConstructionHook>& pairs =
        ProgramModules().Hooks<ObjectPairConstructionHook>();
    pairs.Replace<ObjectPairConstruction>(&ObjectPairConstructionHook::construct, nullptr);
    EXPECT_EQ(ConstructSharedEndpointPoints(*sketch), 0);
    pairs.Replace(&ObjectPairConstructionHook::construct, &PairOfDefiningPoints);
    EXPECT_EQ(Linked(), before);
    EXPECT_TRUE(IsSelected(objects[pair[0]]));
  }
  Select(std::vector<Name>{kAB, kCD});
  EXPECT_EQ(RunConstructionRecipe(*sketch, 167, nullptr), nullptr);
}

TEST_F(ConstructCommandsTest, ArcInteriorFollowsTheChosenKind) {
  BuildScene(false);
  for (int32_t kind : {kArcInteriorSegment, kArcInteriorSector}) {
    SetArcInteriorKind(kind);
    Select(std::vector<Name>{kArc});
    ArcInteriorCommand(sketch, 0);
    GObj* made = sketch->At(sketch->selectionHead);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->row, kind == kArcInteriorSector ? ToIndex(ConstraintRow::Sector)
                                                    : ToIndex(ConstraintRow::ArcSegment));
  }
}

// An action without an active document (null sketch) makes and hides
// nothing, even where the current sketch has a selection it could use.
TEST_F(ConstructCommandsTest, WithoutASketchTheActionsDoNothing) {
  BuildScene(false);
  struct Case {
    const char* what;
    CommandActionFn action;
    int32_t argument;
    std::vector<Name> selection;
  };
  const Case cases[] = {
      {"recipe", &RunRecipeCommand, static_cast<int32_t>(0xC000000Au), {kAB}},
      {"connect", &ConnectPointsCommand, ToIndex(ConstraintRow::Segment), {kA, kD}},
      {"intersect", &IntersectCommand, 0, {kCircle, kLine}},
      {"point on object", &PointOnObjectCommand, 0, {kCircle}},
      {"hide", &HideSelectedObjects, 0, {kAB}},
      {"arc interior", &ArcInteriorCommand, 0, {kArc}},
  };
  for (const Case& c : cases) {
    Select(c.selection);
    const std::set<GObj*> before = Linked();
    UndoRecord* step = sketch->undoCurrent;
    c.action(nullptr, c.argument);
    EXPECT_EQ(Linked(), before) << c.what;
    EXPECT_EQ(sketch->undoCurrent, step) << c.what;
    for (Name n : c.selection) EXPECT_EQ(objects[n]->hidden, kShown) << c.what;
  }
}

TEST_F(ConstructCommandsTest, InstallFillsTheActions) {
  for (CommandAction action :
       {CommandAction::ConstructByRecipe, CommandAction::ConnectPoints, CommandAction::Intersect,
        CommandAction::PointOnObject, CommandAction::HideObjects, CommandAction::ArcInterior}) {
    EXPECT_NE(GetCommandAction(action), nullptr) << CommandActionName(action);
  }
}

}  // namespace
}  // namespace vel::testing
