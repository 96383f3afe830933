// The Graph menu's commands on coordinate systems: defining a system from
// the selection (with the state program that picks the form), the default
// unit, fitting a new system to plotted data, showing and hiding the grid
// or the whole system, and the trig-axes toggle.
#include "commands/graph/graph_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/command_rows.h"
#include "commands/graph/coord_system_creation.h"
#include "commands/graph/grid_commands.h"
#include "commands/graph/plotted_points.h"
#include "commands/selection_census.h"
#include "commands/state_program.h"
#include "commands/string_lists.h"
#include "construction_fixture.h"
#include "constructions/mark_slot_ops.h"
#include "coord_system_builder.h"
#include "engine/base/genus.h"
#include "engine/base/string_list.h"
#include "engine/objects/batch.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"
#include "fakes/failing_allocator.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

// Runs the coordinate system commands against a real sketch and checks the objects they link, the
// marked system, the selection and the undo list. A test takes the set of linked objects, calls a
// command, and reads what was added in list order; comparing undoCurrent before and after shows
// whether one step or none was recorded. Questions go to a recording shell whose answer the test
// sets beforehand. The mark in kSlotCoordSystem decides which system a command works on, so tests
// clear or set it before the call. The constant below picks both the state program and the record
// it is evaluated for.
constexpr int32_t kDefineRecord = 57;

// Records each question and message box; answers questions as told.
class AskShell : public ShellServices {
 public:
  // The title and text vectors grow together, so index 0 in both belongs to the first box shown.
  // Null strings are stored as empty ones, because a std::u16string must not be built from a null
  // pointer. The answer returned stands for Yes when true and No when false.
  bool ShowMessageBox(uint32_t flags, const char16_t* text, int32_t,
                      const char16_t* title) override {
    titles.emplace_back(title != nullptr ? title : u"");
    texts.emplace_back(text != nullptr ? text : u"");
    lastFlags = flags;
    return answer;
  }
  // Error boxes go into the same two vectors as questions, so a test that expects empty titles
  // rules out both. The text comes before the caption here, the reverse of the order in which they
  // are stored.
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t* caption, int32_t,
                       int32_t) override {
    titles.emplace_back(caption != nullptr ? caption : u"");
    texts.emplace_back(text != nullptr ? text : u"");
    return 0;
  }
  std::vector<std::u16string> titles;
  std::vector<std::u16string> texts;
  uint32_t lastFlags = 0;
  // Stays as set until a test changes it, so one value answers every question of a command.
  bool answer = true;
};

// A view that reports the sketch's visible area.
class VisibleView : public ViewServices {
 public:
  // Reports success without touching the sketch, so the visibleRect that a test wrote beforehand
  // is the area the command works with.
  int32_t UpdateSketchVisibleRect(const Sketch& /*sketch*/) override { return 1; }
};

class GraphCommandTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first, since the lines below use the services it provides. The
    // alternate mode is set without naming a sketch, so it is reset here and again in TearDown to
    // keep one test's value from reaching the next.
    ConstructionFixture::SetUp();
    InstallGridCommands(ProgramModules());
    InstallGraphCommands(ProgramModules());
    SetCommandAlternateMode(0);
    // The messages' titles and texts, as the string catalogue serves them.
    for (int32_t item = 0; item < StringListLength(StringList::Message); ++item) {
      if (const char16_t* text = ListStringText(StringList::Message, item)) {
        // Entries without a text are skipped, so a lookup of such an item finds nothing added
        // here.
        services.command.strings.push_back({{StringList::Message, item}, text});
      }
    }
  }
  void TearDown() override {
    SetCommandAlternateMode(0);
    ClearSelection(*sketch);
    // One test points the document at the fixture itself, which is no document, so the pointer
    // must be null again before the base class tears the sketch down.
    sketch->document = nullptr;
    ConstructionFixture::TearDown();
  }

  // Follows the sketch's object list from firstObject through the next handles until a handle
  // resolves to no object. The set holds addresses and serves as the before picture for MadeSince.
  std::set<GObj*> Linked() const {
    std::set<GObj*> out;
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      out.insert(obj);
    }
    return out;
  }
  // The objects linked since `before`, in list order.
  std::vector<GObj*> MadeSince(const std::set<GObj*>& before) const {
    std::vector<GObj*> out;
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      if (before.count(obj) == 0) out.push_back(obj);
    }
    return out;
  }
  // Turns objects into their constraint row numbers, so that what was built, and in which order,
  // can be compared with a plain list.
  static std::vector<int32_t> Rows(const std::vector<GObj*>& objects) {
    std::vector<int32_t> rows;
    for (const GObj* obj : objects) rows.push_back(obj->row);
    return rows;
  }
  // Replaces the selection, keeping the given order, and then refreshes the summary. Without that
  // last call the census read by the state program would still describe the earlier selection.
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
    UpdateSelectionSummary(sketch);
  }
  GObj* Marked() const { return MarkedSlotObject(*sketch, kSlotCoordSystem); }
  // Makes the system the marked one and returns it. SetMark reports success with a nonzero value,
  // and a failure is noted without stopping the test.
  GObj* MarkedBuilt(BuiltSystem s) {
    EXPECT_NE(SetMark(*sketch, kSlotCoordSystem, s.system, nullptr, false), 0);
    return s.system;
  }
  GObj* Segment(double x0, double y0, double x1, double y1) {
    return Build(ConstraintRow::Segment, {Pt(x0, y0), Pt(x1, y1)});
  }

  // Declared before the scoped service, so it is constructed before the service takes its address
  // and destroyed after the service has gone.
  AskShell shell;
  fakes::ScopedService<ShellServices> shellService{&shell};
};

TEST_F(GraphCommandTest, DefiningWithNothingSelectedBuildsSixObjectsAsOneStep) {
  const std::set<GObj*> before = Linked();
  // The undo record in force before the command. If the new record's prev is this one, exactly one
  // step was added.
  UndoRecord* previous = sketch->undoCurrent;
  DefineCoordinateSystemCommand(sketch, 0);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(Rows(made),
            (std::vector<int32_t>{
                ToIndex(ConstraintRow::Free), ToIndex(ConstraintRow::UnitPointX),
                ToIndex(ConstraintRow::Axis), ToIndex(ConstraintRow::UnitPointSquare),
                ToIndex(ConstraintRow::Axis), ToIndex(ConstraintRow::CoordinateSystem)}));
  // Parents are linked before the objects that depend on them: origin, x unit point, x axis, y
  // unit point, y axis, system. The indexes used below rely on this order, which the ASSERT above
  // has just confirmed.
  GObj* origin = made[0];
  EXPECT_EQ(GenusOf(origin), Genus::OriginPoint);
  // At the centre of the visible area (0, 0, 800, 600), ten pixels a unit.
  EXPECT_DOUBLE_EQ(Pos(origin).x, 400.0);
  EXPECT_DOUBLE_EQ(Pos(origin).y, 300.0);
  // One default unit of 10 pixels to the right of the origin: 400 + 10 = 410.
  EXPECT_DOUBLE_EQ(Pos(made[1]).x, 410.0);
  EXPECT_EQ(AsAxis(made[2])->horizontal, 1);
  EXPECT_EQ(AsAxis(made[4])->horizontal, 0);
  // In a square grid the y unit follows the x unit, so its point is a helper that is kept out of
  // sight. Its hidden state differs from kHiddenByUser, and later tests depend on that difference.
  EXPECT_EQ(made[3]->hidden, kHiddenUnderNewObject);
  for (GObj* obj : {made[0], made[1], made[2], made[4], made[5]}) EXPECT_EQ(obj->hidden, kShown);
  GObj* system = made[5];
  ASSERT_NE(system->defined, 0);
  EXPECT_EQ(AsCoordSystem(system)->gridForm, kGridSquare);
  EXPECT_DOUBLE_EQ(AsCoordSystem(system)->unitX, 10.0);
  EXPECT_EQ(system->lineStyle, 2);
  EXPECT_EQ(system->lineWidth, 0);
  EXPECT_EQ(Marked(), system);
  EXPECT_EQ(sketch->selectionHead, kNoObject);
  // No system existed before, so there was nothing to ask about.
  EXPECT_TRUE(shell.titles.empty());

  // One step, named after the coordinate system.
  ASSERT_NE(sketch->undoCurrent, previous);
  EXPECT_EQ(sketch->undoCurrent->prev, previous);
  EXPECT_EQ(sketch->undoCurrent->GenusSelector(), UndoTextCode(ToIndex(Genus::CoordSystem), false));
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  for (GObj* obj : made) EXPECT_FALSE(GObj::IsLinked(obj));
  EXPECT_EQ(sketch->undoCurrent, previous);
}

// The state program picks the selection form; the command builds what the
// selection does not give.
// The finder builds a missing system in the sketch it searches, whichever
// sketch is current, and marks it there.
TEST_F(GraphCommandTest, TheFinderBuildsItsSystemInTheSketchItSearches) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // The default origin is placed at the centre of the visible area, so the second sketch is given
  // the same area as the first.
  other->visibleRect = sketch->visibleRect;
  const std::set<GObj*> before = Linked();
  bool created = false;
  GObj* system =
      FindDefaultCoordSystem(*other, kGridSquare, 0, 0, true, &created, false, nullptr, nullptr);
  ASSERT_NE(system, nullptr);
  EXPECT_TRUE(created);
  // The system's own handle leads back to it through the second sketch, so it is stored there. The
  // first sketch must have gained neither an object nor a mark.
  EXPECT_EQ(other->At(system->self), system);
  EXPECT_EQ(MarkedSlotObject(*other, kSlotCoordSystem), system);
  EXPECT_TRUE(MadeSince(before).empty());
  EXPECT_EQ(Marked(), nullptr);
  // This sketch was created by the test and not by the fixture, so the test has to destroy it.
  DestroySketch(other);
}

TEST_F(GraphCommandTest, TheSelectionGivesOriginUnitsOrUnitCircle) {
  struct Case {
    const char* name;
    uint16_t text;
    int32_t argument;
    std::vector<int32_t> rows;
    int32_t form;
  };
  // Shared by all the cases. Each case adds a system to the same sketch, so these objects gain
  // dependents as the loop goes on.
  GObj* point = Pt(200, 200);
  GObj* early = Value(30.0);  // distance values, selected first
  GObj* late = Value(20.0);
  GObj* segment = Segment(0, 500, 25, 500);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(600, 300), Pt(650, 300)});
  // The argument is a set of flags: selecting a point adds 1, turning 2 into 3 and 6 into 7. The
  // rows show what the selection saved. One length links 0, 67, 64, 66, 69, and with a point as
  // well the leading 0, the free origin, is no longer needed. A unit circle gives both origin and
  // unit, so just two axes and the system are linked.
  const std::vector<std::pair<Case, std::vector<GObj*>>> cases = {
      {{"point", 149, 1, {60, 66, 62, 66, 69}, kGridSquare}, {point}},
      {{"circle", 150, 8, {68, 68, 69}, kGridSquare}, {circle}},
      {{"length", 151, 2, {0, 67, 64, 66, 69}, kGridSquare}, {segment}},
      {{"point and length", 151, 3, {67, 64, 66, 69}, kGridSquare}, {point, early}},
      {{"two lengths", 152, 6, {0, 67, 67, 69}, kGridRectangular}, {early, late}},
      {{"point, two lengths", 152, 7, {67, 67, 69}, kGridRectangular}, {early, point, late}},
  };
  for (const auto& [c, selection] : cases) {
    SCOPED_TRACE(c.name);
    // Systems from earlier cases remain in the sketch, but none may be marked when the state is
    // evaluated, since a mark changes whether the item is enabled.
    ClearMarkSlot(*sketch, kSlotCoordSystem, nullptr);
    ClearSelection(*sketch);
    // The same steps as Select, written out because that helper takes an initializer list and the
    // case holds a vector.
    for (GObj* obj : selection) SelectObject(*sketch, obj);
    UpdateSelectionSummary(sketch);
    CommandState state;
    ASSERT_NE(EvalStateProgram(sketch, CommandStateProgram(kDefineRecord), -1, kDefineRecord,
                               CurrentCensus(), &state),
              0);
    EXPECT_EQ(state.text, c.text);
    EXPECT_EQ(state.action, CommandAction::DefineCoordinateSystem);
    // An ASSERT, because the argument is handed to the command next and a wrong one would build
    // some other system.
    ASSERT_EQ(state.argument, c.argument);
    const std::set<GObj*> before = Linked();
    shell.answer = true;  // build a new one beside the earlier ones
    DefineCoordinateSystemCommand(sketch, state.argument);
    const std::vector<GObj*> made = MadeSince(before);
    EXPECT_EQ(Rows(made), c.rows);
    ASSERT_FALSE(made.empty());
    // The system depends on the axes, so it is linked last.
    GObj* system = made.back();
    ASSERT_TRUE(IsCoordSystem(system));
    EXPECT_NE(system->defined, 0);
    EXPECT_EQ(AsCoordSystem(system)->gridForm, c.form);
    EXPECT_EQ(Marked(), system);
    // The new system itself does not stay selected.
    EXPECT_FALSE(IsSelected(system));
    // A system's parents 0 and 1 are its x and y axis. An axis has the origin as parent 0 and, in
    // the two length cases, its length value as parent 1.
    GObj* xAxis = ParentAt(*sketch, system, 0);
    if (c.argument & kSelectionOrigin) {
      EXPECT_EQ(ParentAt(*sketch, xAxis, 0), point);
    }
    // Two lengths give each axis its own scale. The values 30 and 20 become unitX 30 and unitY 20,
    // which is why these cases expect the rectangular form.
    if (c.argument == 6 || c.argument == 7) {
      // The earlier of two lengths is the x unit.
      EXPECT_EQ(ParentAt(*sketch, xAxis, 1), early);
      EXPECT_EQ(ParentAt(*sketch, ParentAt(*sketch, system, 1), 1), late);
      EXPECT_DOUBLE_EQ(AsCoordSystem(system)->unitX, 30.0);
      EXPECT_DOUBLE_EQ(AsCoordSystem(system)->unitY, 20.0);
    }
  }
  // With a marked system and nothing usable selected the item is disabled.
  Select({});
  CommandState state;
  EXPECT_EQ(EvalStateProgram(sketch, CommandStateProgram(kDefineRecord), -1, kDefineRecord,
                             CurrentCensus(), &state),
            0);
  EXPECT_EQ(state.text, 132);
  ClearMarkSlot(*sketch, kSlotCoordSystem, nullptr);
  UpdateSelectionSummary(sketch);
  EXPECT_NE(EvalStateProgram(sketch, CommandStateProgram(kDefineRecord), -1, kDefineRecord,
                             CurrentCensus(), &state),
            0);
  EXPECT_EQ(state.argument, 0);
}

TEST_F(GraphCommandTest, AGivenTheSelectionNoLongerHoldsBuildsNothing) {
  Select({});
  const std::set<GObj*> before = Linked();
  UndoRecord* previous = sketch->undoCurrent;
  // The flag promises a point that the empty selection cannot supply. The call must return null
  // before linking any object or recording a step, and the same holds for the unit circle below.
  EXPECT_EQ(CreateCoordinateSystem(*sketch, 0, kGridSquare, 0, kSelectionOrigin, true, true,
                                   nullptr, nullptr),
            nullptr);
  EXPECT_EQ(CreateCoordinateSystem(*sketch, 0, kGridSquare, 0, kSelectionUnitCircle, true, true,
                                   nullptr, nullptr),
            nullptr);
  EXPECT_TRUE(MadeSince(before).empty());
  EXPECT_EQ(sketch->undoCurrent, previous);
}

// What the Graph commands show the user, byte for byte.
TEST_F(GraphCommandTest, MenuTextsAndMessagesAreTheProgramsOwn) {
  // These are the text numbers that the state checks expect, such as 149 for a selected point and
  // 135 for a grid that can be hidden. Items 151 and 152 share one wording, although the first
  // takes one length and the second two.
  const std::pair<int32_t, std::u16string> items[] = {
      {132, u"定义坐标系(&D)"},    {149, u"定义原点(&D)"},     {150, u"定义单位圆(&D)"},
      {151, u"定义单位长度(&D)"},  {152, u"定义单位长度(&D)"}, {134, u"显示网格(&G)"},
      {135, u"隐藏网格(&G)"},      {136, u"显示坐标系(&C)"},   {137, u"隐藏坐标系(&C)"},
      {138, u"自动吸附网格(&S)"},  {139, u"绘制点(&P)…"},      {261, u"在^A上绘制点(&V)…"},
      {277, u"绘制参数曲线(&C)…"},
  };
  for (const auto& [item, text] : items) {
    const char16_t* stored = ListStringText(StringList::CommandText, item);
    // Stops here on a missing item, since building a string from null on the next line would be
    // undefined.
    ASSERT_NE(stored, nullptr) << item;
    EXPECT_EQ(std::u16string(stored), text) << item;
  }
  struct Message {
    int32_t code;
    std::u16string title;
    std::u16string text;
  };
  // Message codes are numbered apart from the menu items: 152 here is a question about plotting,
  // while 152 above is a menu text.
  const Message messages[] = {
      {129, u"新建坐标系", u"您已经有一个坐标系。您是否想构建一个新的坐标系？"},
      {130, u"新建坐标系",
       u"您已经有一个坐标系。您是否想构建一个新的坐标系？\n按“是”构建一个新的坐标系，"
       u"或者按“否”显示现存坐标系。"},
      {143, u"三角函数",
       u"您想把你的角度单位从默认的度转换成为弧度，以配合这个三角函数轴？\n\n"
       u"（您也可以切换成自已偏好的单位。）"},
      {152, u"绘制给定数值的点",
       u"这是超出当前的路径所要求的参数范围。\n\n"
       u"不管后来数值如何变化，无论如何您都要作出它的图像?"},
      {155, u"缺少函数",
       u"该命令绘制指定两个函数的参数曲线，但是在您的绘台中没\n\n有发现给定的函数。\n\n\n"
       u"选择新建函数(在数据菜单)定义一个或多个函数，然后绘制\n\n指定两个函数的参数曲线。"},
  };
  for (const Message& m : messages) {
    // Loading by code fills title and text together. Items 204 and 205 further down are read from
    // the list one by one, as a title and its text.
    EngineMessage loaded{};
    ASSERT_TRUE(LoadEngineMessage(m.code, &loaded)) << m.code;
    EXPECT_EQ(std::u16string(loaded.title), m.title) << m.code;
    EXPECT_EQ(std::u16string(loaded.text), m.text) << m.code;
  }
  EXPECT_EQ(std::u16string(ListStringText(StringList::Message, 204)), u"缺少轴");
  EXPECT_EQ(std::u16string(ListStringText(StringList::Message, 205)),
            u"这命令是赋给在一个给定轴或者其它路径对象上点的数值。 "
            u"但是，在您的页面中没有见到这样的可见对象。\n\n"
            u"您是否要创建新的坐标轴，以允许绘制给定数值的点?");
}

// Whichever step runs out of memory, the system is made whole or not at all.
TEST_F(GraphCommandTest, AFailedStepTakesBackTheStepsBeforeIt) {
  bool sawFailure = false;
  bool sawSuccess = false;
  // Allows one more allocation on each round, so the failure moves through the construction step
  // by step until a round succeeds. The limit of 80 ends the loop if none does, and the sawSuccess
  // check then fails.
  for (int successes = 0; successes < 80 && !sawSuccess; ++successes) {
    SCOPED_TRACE(successes);
    const std::set<GObj*> before = Linked();
    GObj* system = nullptr;
    {
      // The failing allocator lives just for this one call, so the checks that follow run with
      // normal allocation.
      fakes::FailingAllocator failing(successes);
      system = CreateCoordinateSystem(*sketch, 0, kGridSquare, 0, 0, true, true, nullptr, nullptr);
    }
    const std::vector<GObj*> made = MadeSince(before);
    if (system == nullptr) {
      sawFailure = true;
      EXPECT_TRUE(made.empty());
      GObj* marked = Marked();
      // The mark may be empty or on an object from before the call. A mark on anything else would
      // point to an object that was taken back.
      EXPECT_TRUE(marked == nullptr || before.count(marked) != 0);
      continue;
    }
    sawSuccess = true;
    // The same six objects as when defining with nothing selected.
    EXPECT_EQ(made.size(), 6u);
    EXPECT_EQ(Marked(), system);
  }
  // Proves that at least one round really failed, so the checks on taking steps back were not
  // skipped.
  EXPECT_TRUE(sawFailure);
  EXPECT_TRUE(sawSuccess);
}

TEST_F(GraphCommandTest, TheDefaultUnitIsTheDistanceUnitRaisedToTenPixels) {
  struct Case {
    int32_t lengthUnit;
    double pixelsPerUnit;
    double unit;
  };
  // The factor is multiplied by ten until it reaches at least 10 pixels: 3 becomes 30, 0.5 goes
  // through 5 to 50, and 12 is large enough as it is. The last case switches to length unit 0 and
  // expects 10.
  for (const Case& c :
       {Case{1, 3.0, 30.0}, Case{1, 12.0, 12.0}, Case{1, 0.5, 50.0}, Case{0, 1.0, 10.0}}) {
    SCOPED_TRACE(c.pixelsPerUnit);
    services.document.preferences.unitFactors[1] = c.pixelsPerUnit;
    sketch->defaults.lengthUnit = c.lengthUnit;
    // The system of the previous round must not be the marked one when the next is created.
    ClearMarkSlot(*sketch, kSlotCoordSystem, nullptr);
    GObj* system =
        CreateCoordinateSystem(*sketch, 0, kGridSquare, 0, 0, false, false, nullptr, nullptr);
    ASSERT_NE(system, nullptr);
    EXPECT_DOUBLE_EQ(AsCoordSystem(system)->unitX, c.unit);
    EXPECT_DOUBLE_EQ(AsCoordSystem(system)->unitY, c.unit);
  }
}

TEST_F(GraphCommandTest, NoToTheHiddenSystemQuestionShowsItInstead) {
  BuiltSystem b = BuildUnitPointSystem(*sketch, 300, 300, 40, 40, kGridSquare);
  // Hides the whole construction. The y unit point of a square grid was already hidden as a helper
  // and must keep that state, or showing the system later would reveal it.
  SetGridShown(*sketch, b.system, false);
  for (GObj* obj : {b.system, b.xAxis, b.yAxis, b.origin, b.xUnit}) {
    EXPECT_EQ(obj->hidden, kHiddenByUser);
  }
  EXPECT_EQ(b.yUnit->hidden, kHiddenUnderNewObject);
  // With the system hidden and unmarked, the command asks the longer question, in which No means
  // showing the existing system.
  ClearMarkSlot(*sketch, kSlotCoordSystem, nullptr);

  const std::set<GObj*> before = Linked();
  shell.answer = false;
  DefineCoordinateSystemCommand(sketch, 0);
  ASSERT_EQ(shell.texts.size(), 1u);
  EXPECT_EQ(shell.titles[0], u"新建坐标系");
  EXPECT_EQ(shell.texts[0],
            u"您已经有一个坐标系。您是否想构建一个新的坐标系？\n按“是”构建一个新的坐标系，"
            u"或者按“否”显示现存坐标系。");
  EXPECT_EQ(shell.lastFlags, kMessageBoxYesNo);
  EXPECT_TRUE(MadeSince(before).empty());
  for (GObj* obj : {b.system, b.xAxis, b.yAxis, b.origin, b.xUnit}) EXPECT_EQ(obj->hidden, kShown);
  EXPECT_EQ(b.yUnit->hidden, kHiddenUnderNewObject);
  // Declining also marks the system that was shown again.
  EXPECT_EQ(Marked(), b.system);

  // Visible now: the plain question, and Yes builds a second system.
  shell.answer = true;
  DefineCoordinateSystemCommand(sketch, 0);
  ASSERT_EQ(shell.texts.size(), 2u);
  EXPECT_EQ(shell.texts[1], u"您已经有一个坐标系。您是否想构建一个新的坐标系？");
  // The first call added nothing, so the set taken before it still serves here and the six new
  // objects all come from the second call.
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 6u);
  EXPECT_EQ(Marked(), made.back());
}

TEST_F(GraphCommandTest, HidingTheSystemKeepsWhatOtherObjectsStillUse) {
  BuiltSystem b = BuildUnitPointSystem(*sketch, 300, 300, 40, 40, kGridRectangular);
  GObj* other = Pt(100, 100);
  GObj* segment = Build(ConstraintRow::Segment, {b.origin, other});
  // One selected object will be hidden and the other will not, so the checks can tell dropping the
  // axis from clearing the whole selection.
  Select({other, b.xAxis});
  UndoRecord* previous = sketch->undoCurrent;
  SetGridShown(*sketch, b.system, false);
  // The origin carries a segment: it stays; the axis leaves the selection.
  EXPECT_EQ(b.origin->hidden, kShown);
  // In a rectangular grid the y unit point is an ordinary visible point, so it is hidden by the
  // user like the rest, unlike in the square form.
  for (GObj* obj : {b.system, b.xAxis, b.yAxis, b.xUnit, b.yUnit}) {
    EXPECT_EQ(obj->hidden, kHiddenByUser);
  }
  EXPECT_FALSE(IsSelected(b.xAxis));
  EXPECT_EQ(sketch->selectionHead, other->self);
  ASSERT_EQ(sketch->undoCurrent->prev, previous);
  EXPECT_EQ(segment->hidden, kShown);

  // Showing always brings the whole construction back, in one step.
  GObj::SetHiddenState(*sketch, b.origin, kHiddenByUser, false);
  SetGridShown(*sketch, b.system, true);
  for (GObj* obj : {b.system, b.xAxis, b.yAxis, b.xUnit, b.yUnit, b.origin}) {
    EXPECT_EQ(obj->hidden, kShown);
  }
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  // A single undo returns both objects to hidden, so showing them was one step.
  EXPECT_EQ(b.system->hidden, kHiddenByUser);
  EXPECT_EQ(b.origin->hidden, kHiddenByUser);
  // Nothing to change: no step.
  UndoRecord* now = sketch->undoCurrent;
  // After the undo the construction is hidden already, so hiding it again must not add an empty
  // step to the undo list.
  SetGridShown(*sketch, b.system, false);
  EXPECT_EQ(sketch->undoCurrent, now);
}

TEST_F(GraphCommandTest, TheGridItemShowsAndHidesTheGridOrTheWholeSystem) {
  struct Case {
    int32_t alternate;
    bool shown;
    uint16_t text;
    int32_t argument;
  };
  GObj* system = MarkedBuilt(BuildUnitPointSystem(*sketch, 300, 300, 40, 40, kGridSquare));
  // The state offers the opposite of what is shown, and the alternate mode moves from the grid to
  // the whole system by adding 2. The argument equals the text number less 134: 135 gives 1, hide
  // the grid, and 136 gives 2, show the system.
  for (const Case& c : {Case{0, true, 135, 1}, Case{0, false, 134, 0}, Case{1, true, 137, 3},
                        Case{1, false, 136, 2}}) {
    SetCommandAlternateMode(c.alternate);
    GObj::SetHiddenState(*sketch, system, c.shown ? kShown : kHiddenByUser, false);
    CommandState s;
    EXPECT_EQ(GridCommandState(sketch, 0, 0, &s), 1);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.action, CommandAction::ToggleGrid);
    EXPECT_EQ(s.argument, c.argument);
  }
  SetCommandAlternateMode(0);
  CommandState s;
  // Without a sketch the item is disabled.
  EXPECT_EQ(GridCommandState(nullptr, 0, 0, &s), 0);
}

TEST_F(GraphCommandTest, HidingTheGridLeavesTheAxesAndIsOneStep) {
  BuiltSystem b = BuildUnitPointSystem(*sketch, 300, 300, 40, 40, kGridSquare);
  MarkedBuilt(b);
  SelectObject(*sketch, b.system);
  // Emptied so that the notification checked below can come from the toggle alone and not from
  // building or marking the system.
  services.log.clear();
  UndoRecord* previous = sketch->undoCurrent;
  ToggleGridCommand(sketch, 1);
  EXPECT_EQ(b.system->hidden, kHiddenByUser);
  // An object that is no longer visible may not stay selected.
  EXPECT_FALSE(IsSelected(b.system));
  for (GObj* obj : {b.xAxis, b.yAxis, b.origin, b.xUnit}) EXPECT_EQ(obj->hidden, kShown);
  EXPECT_TRUE(services.Called("MarkCommandClassDirty(12)"));
  ASSERT_EQ(sketch->undoCurrent->prev, previous);

  ToggleGridCommand(sketch, 0);
  EXPECT_EQ(b.system->hidden, kShown);
  // The whole system: grid, axes, origin and x unit point.
  ToggleGridCommand(sketch, 3);
  for (GObj* obj : {b.system, b.xAxis, b.yAxis, b.origin, b.xUnit}) {
    EXPECT_EQ(obj->hidden, kHiddenByUser);
  }
  // One undo brings back all five objects, so hiding the whole system is a single step.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  for (GObj* obj : {b.system, b.xAxis, b.yAxis, b.origin, b.xUnit}) EXPECT_EQ(obj->hidden, kShown);
}

TEST_F(GraphCommandTest, ShowGridWithoutAMarkedSystemRevealsOrBuildsOne) {
  // Nothing in the sketch: one is built, marked and shown.
  ToggleGridCommand(sketch, 0);
  GObj* made = Marked();
  ASSERT_TRUE(IsCoordSystem(made));
  EXPECT_EQ(made->hidden, kShown);

  // An unmarked system whose grid alone is hidden gets its grid shown.
  BuiltSystem b = BuildUnitPointSystem(*sketch, 300, 300, 40, 40, kGridSquare);
  GObj::SetHiddenState(*sketch, made, kHiddenByUser, false);
  // Parent 0 is the x axis. With it hidden as well, the first system is no longer one whose grid
  // alone is missing, so the command has to choose the second.
  GObj::SetHiddenState(*sketch, ParentAt(*sketch, made, 0), kHiddenByUser, false);
  GObj::SetHiddenState(*sketch, b.system, kHiddenByUser, false);
  ClearMarkSlot(*sketch, kSlotCoordSystem, nullptr);
  ToggleGridCommand(sketch, 0);
  EXPECT_EQ(Marked(), b.system);
  EXPECT_EQ(b.system->hidden, kShown);
}

TEST_F(GraphCommandTest, TheTrigToggleFollowsTheGridForm) {
  struct Case {
    int32_t form;
    int32_t x;
    int32_t y;
    int32_t newX;
    int32_t newY;
  };
  shell.answer = false;  // keep degrees
  // On a square grid the x flag leads: switching it on leaves y alone, so 0,1 becomes 1,1, and
  // switching it off clears both. On a polar grid the axes act together: 1,1 becomes 0,0, and
  // anything else, such as 1,0, becomes 1,1.
  const Case cases[] = {
      {kGridSquare, 0, 0, 1, 0}, {kGridSquare, 0, 1, 1, 1}, {kGridSquare, 1, 0, 0, 0},
      {kGridSquare, 1, 1, 0, 0}, {kGridPolar, 1, 1, 0, 0},  {kGridPolar, 0, 0, 1, 1},
      {kGridPolar, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.form) + ": " + std::to_string(c.x) + std::to_string(c.y));
    BuiltSystem b = BuildUnitPointSystem(*sketch, 300, 300, 40, 40, c.form);
    MarkedBuilt(b);
    AsAxis(b.xAxis)->trig = c.x;
    AsAxis(b.yAxis)->trig = c.y;
    // Argument 3 toggles the trig axes and is not a grid form, so the form has to be the same
    // afterwards.
    SetGridFormCommand(sketch, 3);
    EXPECT_EQ(AsCoordSystem(b.system)->gridForm, c.form);
    EXPECT_EQ(AsAxis(b.xAxis)->trig, c.newX);
    EXPECT_EQ(AsAxis(b.yAxis)->trig, c.newY);
  }
}

// Plotted data far outside the view: the new system shows it with a 10 %
// margin, and becomes rectangular when the scales needed differ too much.
TEST_F(GraphCommandTest, ANewSystemIsFittedToPlottedData) {
  struct Case {
    int32_t mode;
    double first;
    double second;
    int32_t form;
    double unitX;
    double unitY;
  };
  VisibleView view;
  fakes::ScopedService<ViewServices> viewService{&view};
  // The pointer is the fixture's own address cast to the document type, so nothing may read a
  // document through it. TearDown sets it back to null.
  sketch->document = reinterpret_cast<FrameworkDocument*>(this);
  // The visible area is 800 × 600 pixels: 400 and 300 from its centre.
  const Case cases[] = {
      {kPlotRectangular, 100.0, 50.0, kGridSquare, 400.0 / 110.0, 400.0 / 110.0},
      {kPlotRectangular, 1000.0, -1.0, kGridRectangular, 400.0 / 1100.0, 10.0},
      {kPlotRectangular, 2.0, 1.0, kGridSquare, 10.0, 10.0},
      {kPlotPolar, 100.0, 0.5, kGridPolar, 400.0 / 110.0, 400.0 / 110.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // A sketch of its own, without a system to reuse: the finder makes one.
    Sketch* fresh = CreateSketch(nullptr, ProgramModules());
    ASSERT_NE(fresh, nullptr);
    fresh->canvas = fresh->visibleRect = ShortRect{0, 0, 800, 600};
    fresh->document = reinterpret_cast<FrameworkDocument*>(this);
    fresh->defaults.angleUnit = 0;
    PlotPointRecord record;
    record.mode = c.mode;
    record.firstValue = c.first;
    record.secondValue = c.second;
    // Plotting into a sketch without a system creates and marks one on the way, which is the
    // system checked below.
    GObj* point = CreatePlottedPoint(*fresh, &record);
    GObj* system = MarkedSlotObject(*fresh, kSlotCoordSystem);
    ASSERT_NE(point, nullptr);
    ASSERT_TRUE(IsCoordSystem(system));
    EXPECT_EQ(AsCoordSystem(system)->gridForm, c.form);
    EXPECT_NEAR(AsCoordSystem(system)->unitX, c.unitX, 1e-9);
    EXPECT_NEAR(AsCoordSystem(system)->unitY, c.unitY, 1e-9);
    EXPECT_NE(point->defined, 0);
    // The containment test takes whole pixels, so the position is cut to integers first.
    EXPECT_TRUE(ShortRect::ContainsPoint(fresh->visibleRect, static_cast<int32_t>(Pos(point).x),
                                         static_cast<int32_t>(Pos(point).y)));
    // Cleared before the sketch is destroyed, for the same reason as in TearDown.
    fresh->document = nullptr;
    DestroySketch(fresh);
  }
}

}  // namespace
}  // namespace vel::testing
