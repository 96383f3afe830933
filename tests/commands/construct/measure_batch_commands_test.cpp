// The commands that make objects per selected object: equations,
// coordinates, values of points, crossings of two paths and a drawing's
// function. Each is one undo step, the coordinate system it makes included.
#include "commands/construct/measure_batch_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/graph/graph_commands.h"
#include "construction_fixture.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/geometry/general_intersection.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"
#include "fake_picture_images.h"
#include "fakes/scoped_service.h"
#include "values/calculation.h"
#include "values/sampled_function.h"
#include "values/value_test_support.h"

namespace vel::testing {
namespace {

// Keeps the texts of the questions and answers them as told.
class BatchQuestions : public ShellServices {
 public:
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t*) override {
    asked.emplace_back(text != nullptr ? text : u"");
    return answer;
  }
  std::vector<std::u16string> asked;
  bool answer = true;
};

// Notes whose parents' labels were shown.
class ParentLabelLog : public LabelServices {
 public:
  void ShowParentLabels(Sketch* /*sketch*/, GObj* obj) override { shownFor.push_back(obj); }
  std::vector<GObj*> shownFor;
};

class MeasureBatchTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    ASSERT_TRUE(PictureStore::Create());
    // New objects are selected only when their class can draw a selection.
    for (int32_t c = 0; c < kClassCount; ++c) {
      GObjClass* cls = MutableClass(c);
      if (cls->DrawSelection == nullptr) cls->DrawSelection = [](DrawContext*, GObj*) {};
    }
    InstallGraphCommands(ProgramModules());
    InstallSampledFunctions(ProgramModules());
    InstallMeasureBatchCommands(ProgramModules());
    for (int32_t item = 0; item < StringListLength(StringList::Message); ++item) {
      if (const char16_t* text = ListStringText(StringList::Message, item)) {
        services.command.strings.push_back({{StringList::Message, item}, text});
      }
    }
    a = Pt(100, 100);
    b = Pt(300, 100);
    c = Pt(200, 300);
    line = Build(ConstraintRow::Line, {a, b});
    segment = Build(ConstraintRow::Segment, {b, c});
    circle = Build(ConstraintRow::CircleCenterPoint, {a, c});
    onPath = Build(ConstraintRow::PointOnPath, {segment}, Params({0.25}));
  }
  void TearDown() override {
    ClearSelection(*sketch);
    ValueFixture::TearDown();
    PictureStore::Destroy();
  }

  void Run(CommandAction action, int32_t argument) {
    CommandActionFn run = GetCommandAction(action);
    ASSERT_NE(run, nullptr);
    run(sketch, argument);
  }
  void Select(const std::vector<GObj*>& selection) {
    ClearSelection(*sketch);
    for (GObj* obj : selection) SelectObject(*sketch, obj);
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
  // The new objects of the rows (leaving out the parts of a new system).
  std::vector<GObj*> MadeOfRows(const std::set<GObj*>& before,
                                const std::set<ConstraintRow>& rows) const {
    std::vector<GObj*> out;
    for (GObj* obj : MadeSince(before)) {
      if (rows.count(static_cast<ConstraintRow>(obj->row)) != 0) out.push_back(obj);
    }
    return out;
  }
  std::vector<GObj*> ParentsOf(const GObj* obj) const {
    std::vector<GObj*> out;
    for (int32_t i = 0; i < ParentCount(*sketch, obj); ++i)
      out.push_back(ParentAt(*sketch, obj, i));
    return out;
  }
  std::vector<uint32_t> ParamsOf(const GObj* obj) const {
    uint32_t count = 0;
    const uint32_t* items = sketch->heap.GetBlockData(obj->params, &count);
    return items != nullptr ? std::vector<uint32_t>(items, items + count) : std::vector<uint32_t>{};
  }
  GObj* System() const { return MarkedSlotObject(*sketch, kSlotCoordSystem); }
  GObj* MakeSystem() {
    return FindDefaultCoordSystem(*sketch, kGridSquare, 0, 0, true, nullptr, false, nullptr,
                                  nullptr);
  }
  GObj* Drawing(PictureEntry image, Genus genus = Genus::Drawing) {
    PictureInitData init{10, 10, 10, 10};
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Picture);
    basics.genus = ToIndex(genus);
    GObj* obj =
        CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) return nullptr;
    AsPicture(obj)->imageId = PictureStore::Intern(image, false);
    Picture::SetPlacementFromRect(100, 100, 110, 110, AsPicture(obj));
    return obj;
  }
  // A drawing whose upper half is ink and lower half clear.
  GObj* InkOverClear() {
    std::vector<uint32_t> pixels(100, 0);
    for (size_t i = 0; i < 50; ++i) pixels[i] = 0xFF000000;
    return Drawing(FakePictureImages::Pixels(10, 10, pixels));
  }
  static std::u16string MessageText(int32_t code) {
    EngineMessage message{};
    return LoadEngineMessage(code, &message) ? std::u16string(message.text) : std::u16string();
  }

  FakePictureImages images;
  BatchQuestions shell;
  fakes::ScopedService<ShellServices> shellService{&shell};
  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* c = nullptr;
  GObj* line = nullptr;
  GObj* segment = nullptr;
  GObj* circle = nullptr;
  GObj* onPath = nullptr;
};

struct BatchCase {
  const char* what;
  CommandAction action;
  int32_t argument;
  std::vector<int32_t> selection;  // indexes into the scene, see Scene()
  // In the order made: the row and the scene index of the first parent;
  // the second parent is the system (-1) or a scene object.
  struct Made {
    ConstraintRow row;
    int32_t first;
    int32_t second;
  };
  std::vector<Made> made;
};

// Every command on a selection with objects it takes and objects it passes
// over: its rows on their parents, selected, as one step that undo takes
// back whole, the system it made with them; redo brings them all back.
TEST_F(MeasureBatchTest, EachCommandMakesItsRowsAsOneStepWithTheSystem) {
  const std::vector<GObj*> scene = {a, b, c, line, segment, circle, onPath};
  enum { kA, kB, kC, kLine, kSegment, kCircle, kOnPath, kSys = -1 };
  using R = ConstraintRow;
  const std::vector<BatchCase> cases = {
      {"equations",
       CommandAction::MeasureEquation,
       0,
       {kCircle, kA, kSegment, kLine},
       {{R::CircleEquation, kCircle, kSys}, {R::LinearEquation, kLine, kSys}}},
      {"x and y",
       CommandAction::CoordinateValues,
       0x4000,
       {kB, kLine, kA},
       {{R::MeasureAbscissa, kB, kSys},
        {R::MeasureOrdinate, kB, kSys},
        {R::MeasureAbscissa, kA, kSys},
        {R::MeasureOrdinate, kA, kSys}}},
      {"distance and direction",
       CommandAction::CoordinateValues,
       0x4001,
       {kC},
       {{R::MeasurePolarDistance, kC, kSys}, {R::MeasurePolarAngle, kC, kSys}}},
  };
  for (const BatchCase& test : cases) {
    SCOPED_TRACE(test.what);
    // Each case starts without a coordinate system.
    ASSERT_EQ(System(), nullptr);
    std::vector<GObj*> selection;
    for (int32_t i : test.selection) selection.push_back(scene[static_cast<size_t>(i)]);
    Select(selection);
    UndoRecord* previous = sketch->undoCurrent;
    const std::set<GObj*> before = Linked();
    Run(test.action, test.argument);
    GObj* system = System();
    ASSERT_TRUE(IsCoordSystem(system));
    EXPECT_EQ(before.count(system), 0u);
    std::set<ConstraintRow> rows;
    for (const BatchCase::Made& want : test.made) rows.insert(want.row);
    const std::vector<GObj*> made = MadeOfRows(before, rows);
    ASSERT_EQ(made.size(), test.made.size());
    for (size_t i = 0; i < made.size(); ++i) {
      const BatchCase::Made& want = test.made[i];
      EXPECT_EQ(made[i]->row, ToIndex(want.row)) << "object " << i;
      const std::vector<GObj*> parents = {
          scene[static_cast<size_t>(want.first)],
          want.second == kSys ? system : scene[static_cast<size_t>(want.second)]};
      EXPECT_EQ(ParentsOf(made[i]), parents) << "object " << i;
      EXPECT_TRUE(IsSelected(made[i])) << "object " << i;
    }
    EXPECT_FALSE(IsSelected(system));
    // One step: the system and the measurements go back together.
    ASSERT_NE(sketch->undoCurrent, previous);
    EXPECT_EQ(sketch->undoCurrent->prev, previous);
    const std::set<GObj*> after = Linked();
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
    EXPECT_EQ(Linked(), before);
    EXPECT_EQ(System(), nullptr);
    ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
    EXPECT_EQ(Linked(), after);
    for (GObj* obj : made) EXPECT_EQ(ParentsOf(obj).back(), system);
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
    EXPECT_EQ(Linked(), before);
  }
}

// With a coordinate system there, the objects hang on it and the step is
// theirs alone.
TEST_F(MeasureBatchTest, AnExistingSystemIsUsed) {
  GObj* system = MakeSystem();
  ASSERT_TRUE(IsCoordSystem(system));
  Select({a});
  UndoRecord* previous = sketch->undoCurrent;
  const std::set<GObj*> before = Linked();
  Run(CommandAction::CoordinateValues, 0);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 2u);
  for (GObj* obj : made) EXPECT_EQ(ParentsOf(obj), (std::vector<GObj*>{a, system}));
  EXPECT_EQ(sketch->undoCurrent->prev, previous);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Linked(), before);
  EXPECT_EQ(sketch->undoCurrent, previous);
}

// Selections with nothing a command takes make nothing, not even the
// coordinate system, and leave no step.
TEST_F(MeasureBatchTest, NothingToTakeMakesNothing) {
  struct Case {
    CommandAction action;
    std::vector<GObj*> selection;
  };
  const std::vector<Case> cases = {
      {CommandAction::MeasureEquation, {a, b}},
      {CommandAction::MeasureEquation, {}},
      {CommandAction::MeasureEquation, {segment}},
      {CommandAction::CoordinateValues, {line, circle}},
      {CommandAction::ValueOfPoint, {a, segment}},
      {CommandAction::PathIntersection, {line}},
      {CommandAction::DefineDrawingFunction, {a}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(ToIndex(test.action));
    Select(test.selection);
    UndoRecord* previous = sketch->undoCurrent;
    const std::set<GObj*> before = Linked();
    Run(test.action, 0);
    EXPECT_EQ(Linked(), before);
    EXPECT_EQ(sketch->undoCurrent, previous);
  }
  // No sketch: nothing to run on.
  for (CommandAction action : {CommandAction::MeasureEquation, CommandAction::CoordinateValues,
                               CommandAction::ValueOfPoint, CommandAction::PathIntersection,
                               CommandAction::DefineDrawingFunction}) {
    GetCommandAction(action)(nullptr, 0);
  }
}

// The value of a point hangs on the point and the path it lies on, and
// needs no coordinate system.
TEST_F(MeasureBatchTest, ValueOfPointIsMeasuredAlongItsPath) {
  GObj* onCircle = Build(ConstraintRow::PointOnPath, {circle}, Params({0.5}));
  Select({onPath, a, onCircle});
  UndoRecord* previous = sketch->undoCurrent;
  const std::set<GObj*> before = Linked();
  Run(CommandAction::ValueOfPoint, 0x4000);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->row, ToIndex(ConstraintRow::MeasurePointValue));
  EXPECT_EQ(ParentsOf(made[0]), (std::vector<GObj*>{onPath, segment}));
  EXPECT_EQ(ParentsOf(made[1]), (std::vector<GObj*>{onCircle, circle}));
  EXPECT_TRUE(Defined(made[0]));
  EXPECT_NEAR(ValueOf(made[0]), 0.25, 1e-9);
  EXPECT_EQ(System(), nullptr);
  EXPECT_EQ(sketch->undoCurrent->prev, previous);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Linked(), before);
}

// A circle round a square's centre crosses each side twice: a point per
// crossing, numbered 0 to 7, on the pair as the crossing routine orders it.
TEST_F(MeasureBatchTest, PathIntersectionMakesAPointPerCrossing) {
  GObj* square =
      Build(ConstraintRow::Polygon, {Pt(500, 500), Pt(600, 500), Pt(600, 600), Pt(500, 600)});
  GObj* round = Build(ConstraintRow::CircleCenterPoint, {Pt(550, 550), Pt(550, 490)});
  GObj* first = round;
  GObj* second = square;
  ASSERT_TRUE(OrderGeneralIntersectionPair(*sketch, &first, &second));
  ASSERT_EQ(CountGeneralIntersections(*sketch, first, second), 8);
  for (const std::vector<GObj*>& selection :
       {std::vector<GObj*>{square, round}, std::vector<GObj*>{round, square}}) {
    Select(selection);
    UndoRecord* previous = sketch->undoCurrent;
    const std::set<GObj*> before = Linked();
    Run(CommandAction::PathIntersection, 0);
    const std::vector<GObj*> made = MadeSince(before);
    ASSERT_EQ(made.size(), 8u);
    std::set<std::pair<long, long>> places;
    for (size_t k = 0; k < made.size(); ++k) {
      EXPECT_EQ(made[k]->row, ToIndex(ConstraintRow::IntersectGeneral));
      EXPECT_EQ(ParentsOf(made[k]), (std::vector<GObj*>{first, second}));
      EXPECT_EQ(ParamsOf(made[k]), std::vector<uint32_t>{static_cast<uint32_t>(k)});
      EXPECT_EQ(made[k]->defined, 1);
      EXPECT_TRUE(IsSelected(made[k]));
      places.insert({std::lround(Pos(made[k]).x), std::lround(Pos(made[k]).y)});
    }
    EXPECT_EQ(places.size(), 8u) << "every crossing once";
    EXPECT_EQ(System(), nullptr);
    EXPECT_EQ(sketch->undoCurrent->prev, previous);
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
    EXPECT_EQ(Linked(), before);
  }
  // Apart, they make nothing.
  GObj* far = Build(ConstraintRow::CircleCenterPoint, {Pt(900, 900), Pt(910, 900)});
  Select({square, far});
  const std::set<GObj*> before = Linked();
  UndoRecord* previous = sketch->undoCurrent;
  Run(CommandAction::PathIntersection, 0);
  EXPECT_EQ(Linked(), before);
  EXPECT_EQ(sketch->undoCurrent, previous);
}

// A drawing with clear pixels defines its function at once: the height
// function on the drawing and the system, parameters {3, 0, 0}, labelled
// and selected, one step with the system.
TEST_F(MeasureBatchTest, DrawingFunctionIsOneStepWithTheSystem) {
  GObj* drawing = InkOverClear();
  Select({drawing});
  UndoRecord* previous = sketch->undoCurrent;
  const std::set<GObj*> before = Linked();
  Run(CommandAction::DefineDrawingFunction, 0);
  EXPECT_TRUE(shell.asked.empty());
  GObj* system = System();
  ASSERT_TRUE(IsCoordSystem(system));
  const std::vector<GObj*> functions = MadeOfRows(before, {ConstraintRow::HeightFunction});
  ASSERT_EQ(functions.size(), 1u);
  GObj* function = functions[0];
  EXPECT_EQ(function->row, ToIndex(ConstraintRow::HeightFunction));
  EXPECT_EQ(ParentsOf(function), (std::vector<GObj*>{drawing, system}));
  EXPECT_EQ(ParamsOf(function), (std::vector<uint32_t>{3, 0, 0}));
  // It reads the drawing's ink: its top edge, at the drawing's top.
  ASSERT_EQ(function->defined, 1);
  const SampledFunction& samples = AsCalculation(function)->sampled;
  ASSERT_GT(samples.count, 1);
  double top = 0.0;
  ASSERT_TRUE(SampledFunction::Evaluate(&samples, samples.firstX, &top));
  const CoordSystem* cs = AsCoordSystem(system);
  EXPECT_NEAR(top, -(100.0 - cs->origin.y) / cs->unitY, 1.0 / cs->unitY);
  EXPECT_TRUE(IsSelected(function));
  EXPECT_FALSE(IsSelected(drawing));
  EXPECT_EQ(sketch->undoCurrent->prev, previous);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Linked(), before);
}

// A solid picture (a photo as much as a drawn block) asks first (message
// 440); declining makes nothing.
TEST_F(MeasureBatchTest, SolidPictureAsksFirst) {
  GObj* picture = Drawing(FakePictureImages::Solid(10, 10, 0xFF0000FF), Genus::Picture);
  Select({picture});
  const std::set<GObj*> before = Linked();
  UndoRecord* previous = sketch->undoCurrent;
  shell.answer = false;
  Run(CommandAction::DefineDrawingFunction, 0);
  ASSERT_EQ(shell.asked.size(), 1u);
  EXPECT_EQ(shell.asked[0], MessageText(440));
  EXPECT_EQ(Linked(), before);
  EXPECT_EQ(sketch->undoCurrent, previous);
  shell.answer = true;
  Select({picture});
  Run(CommandAction::DefineDrawingFunction, 0);
  EXPECT_EQ(shell.asked.size(), 2u);
  EXPECT_EQ(MadeOfRows(before, {ConstraintRow::HeightFunction}).size(), 1u);
  EXPECT_EQ(sketch->undoCurrent->prev, previous);
}

// Measured objects show their parents' labels when the sketch labels
// measured objects' parents; new points and functions do not ask.
TEST_F(MeasureBatchTest, ParentLabelsFollowTheSketchSetting) {
  ParentLabelLog labels;
  fakes::ScopedService<LabelServices> labelService{&labels};
  for (const int32_t setting : {1, 0}) {
    SCOPED_TRACE(setting);
    sketch->defaults.autoLabelMeasured = setting;
    labels.shownFor.clear();
    Select({line, circle});
    const std::set<GObj*> before = Linked();
    Run(CommandAction::MeasureEquation, 0);
    const std::vector<GObj*> made =
        MadeOfRows(before, {ConstraintRow::LinearEquation, ConstraintRow::CircleEquation});
    ASSERT_EQ(made.size(), 2u);
    if (setting != 0) {
      EXPECT_EQ(std::set<GObj*>(labels.shownFor.begin(), labels.shownFor.end()),
                std::set<GObj*>(made.begin(), made.end()));
    } else {
      EXPECT_TRUE(labels.shownFor.empty());
    }
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  }
}

}  // namespace
}  // namespace vel::testing
