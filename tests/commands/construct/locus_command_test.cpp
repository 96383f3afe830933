// The Locus command: the stepped state computation behind its menu item
// (and the Create Custom Transformation item), the texts it corrects them
// to, and running the command in its three modes.
#include "commands/construct/locus_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/command_host.h"
#include "commands/command_rows.h"
#include "commands/selection_census.h"
#include "commands/state_program.h"
#include "construction_fixture.h"
#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/locus_setup.h"
#include "coord_system_builder.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_record.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/message_table.h"
#include "fakes/fake_command_dialogs.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

constexpr int32_t kRecordLocus = 21;
constexpr int32_t kRecordCustomTransformation = 136;

void MarkDefined(Sketch&, GObj* obj, GObj**) {
  obj->defined = 1;
}

class BoxShell : public ShellServices {
 public:
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t* caption, int32_t,
                       int32_t) override {
    boxes.push_back({caption != nullptr ? caption : u"", text != nullptr ? text : u""});
    return 1;
  }
  struct Box {
    std::u16string caption;
    std::u16string text;
  };
  std::vector<Box> boxes;
};

struct ActiveSketchHost : CommandHost {
  Sketch* sketch = nullptr;
  Sketch* ActiveDocumentSketch() override { return sketch; }
};

class LocusCommandTest : public ConstructionFixture {
 protected:
  fakes::FakeCommandDialogs commandDialogs;

  void SetUp() override {
    ConstructionFixture::SetUp();
    for (const MessageString& s : kEngineMessageStrings) {
      services.command.strings.push_back({{StringList::Message, s.item}, s.text});
    }
    for (int32_t row : {ToIndex(ConstraintRow::Locus), ToIndex(ConstraintRow::ValueLocus),
                        ToIndex(ConstraintRow::TransformLocus)}) {
      MutableConstraint(row)->Evaluate = &MarkDefined;
    }
    host.sketch = sketch;
    ProgramModules().Service<CommandHost>().Install(&host);
    ProgramModules().Service<CommandDialogs>().Install(&commandDialogs);
    InstallStateProgram(ProgramModules());
    InstallLocusCommand(ProgramModules());
    ASSERT_TRUE(ReserveCommandRows(4));
    locusRow = AddCommandRow(CommandRowOwner{}, kRecordLocus);
    secondRow = AddCommandRow(CommandRowOwner{}, kRecordCustomTransformation);
    ASSERT_GE(locusRow, 0);
    ASSERT_GE(secondRow, 0);
  }
  void TearDown() override {
    ClearSelection(*sketch);
    FreeCommandRows();
    ConstructionFixture::TearDown();
  }

  // Selects in order (the list ends newest first) and refreshes both items
  // as the menus would, then lets the stepped computation finish.
  void Select(std::initializer_list<GObj*> objects, bool finish = true) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
    UpdateCommandRowNow(locusRow);
    UpdateCommandRowNow(secondRow);
    if (finish) LocusCommand::FinishState();
  }
  const CommandRow& Row(int32_t row) { return *GetCommandRowState(row); }
  int32_t ObjectCount() {
    int32_t n = 0;
    for (GObj* o = sketch->At(sketch->firstObject); o != nullptr; o = sketch->At(o->next)) ++n;
    return n;
  }
  GObj* Circle(double cx, double cy, double r) {
    return Build(ConstraintRow::CircleCenterPoint, {Pt(cx, cy), Pt(cx + r, cy)});
  }
  GObj* OnCircle(GObj* circle, double angle) {
    return Build(ConstraintRow::PointOnPath, {circle}, Params({std::cos(angle), std::sin(angle)}));
  }
  // A point made on two objects: only who depends on whom matters here
  // (the midpoint row on two points leaves it undefined).
  GObj* Mid(GObj* a, GObj* b) { return Build(ConstraintRow::Midpoint, {a, b}); }
  GObj* Parameter() {
    GObj* v = Value(2.0);
    v->genus = ToIndex(Genus::Parameter);
    return v;
  }

  ActiveSketchHost host;
  BoxShell shell;
  fakes::ScopedService<ShellServices> shellService{&shell};
  int32_t locusRow = -1;
  int32_t secondRow = -1;
};

TEST_F(LocusCommandTest, APointOnAPathAndADependentFindTheirLocus) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  GObj* q = Mid(p, Pt(300, 300));
  Select({p, q});
  const LocusCommandFinding f = CurrentLocusCommandFinding();
  EXPECT_FALSE(f.computing);
  ASSERT_TRUE(f.found);
  EXPECT_EQ(f.driver, p->self);
  EXPECT_EQ(f.path, circle->self);
  EXPECT_EQ(f.traced, q->self);
  EXPECT_TRUE(f.pointToPoint);
  EXPECT_EQ(Row(locusRow).enabled, 1);
  EXPECT_EQ(Row(locusRow).text, 54);
  EXPECT_EQ(Row(locusRow).action, CommandAction::Locus);
  EXPECT_EQ(Row(locusRow).argument, 0);
}

TEST_F(LocusCommandTest, TwoUnrelatedPointsDisableBothItems) {
  Select({Pt(10, 10), Pt(50, 50)});
  EXPECT_FALSE(CurrentLocusCommandFinding().found);
  EXPECT_EQ(Row(locusRow).enabled, 0);
  EXPECT_EQ(Row(locusRow).text, 54);  // "轨迹(&U)"
  EXPECT_EQ(Row(secondRow).enabled, 0);
  EXPECT_EQ(Row(secondRow).text, 279);  // "创建自定义变换(&C)…"

  // Running it anyway tells why nothing happens.
  const int32_t before = ObjectCount();
  LocusCommand::Run(*sketch, 0);
  EXPECT_EQ(ObjectCount(), before);
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0].caption, u"轨迹");
  EXPECT_EQ(shell.boxes[0].text, u"此选定的对象不能定义轨迹。");
}

TEST_F(LocusCommandTest, APointToPointRelationKeepsTheCustomTransformationItem) {
  GObj* p = Pt(10, 10);
  GObj* q = Mid(p, Pt(50, 50));
  Select({p, q});
  // Two points and no path: no locus, but the transformation stays.
  EXPECT_FALSE(CurrentLocusCommandFinding().found);
  EXPECT_TRUE(CurrentLocusCommandFinding().pointToPoint);
  EXPECT_EQ(Row(locusRow).enabled, 0);
  EXPECT_EQ(Row(secondRow).enabled, 1);
}

// Builds a plot whose coordinate system hangs on `origin`, so that the
// plot moves with it.
GObj* PlotOn(Sketch& sketch, GObj* origin) {
  GObj* xUnit = MakeRow(sketch, ConstraintRow::UnitPointX, {origin}, kShown, nullptr,
                        DoubleBlock(sketch, 40));
  GObj* xAxis = MakeAxisOf(sketch, ConstraintRow::Axis, {origin, xUnit}, true);
  GObj* yUnit = MakeRow(sketch, ConstraintRow::UnitPointSquare, {xUnit}, kHiddenUnderNewObject,
                        nullptr, DoubleBlock(sketch, 40));
  GObj* yAxis = MakeAxisOf(sketch, ConstraintRow::Axis, {origin, yUnit}, false);
  GObj* system = MakeSystemOf(sketch, xAxis, yAxis, kGridSquare);
  GObj* function = fakes::CreateFreeObject(sketch, ToIndex(ObjectClass::Calculation), 54);
  return MakeRow(sketch, ConstraintRow::FunctionPlot, {function, system});
}

TEST_F(LocusCommandTest, ALociOrPlotTracedNamesTheFamily) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  GObj* plot = PlotOn(*sketch, p);
  ASSERT_NE(plot, nullptr);
  Select({p, plot});
  ASSERT_TRUE(CurrentLocusCommandFinding().found);
  EXPECT_EQ(Row(locusRow).enabled, 1);
  EXPECT_EQ(Row(locusRow).text, 56);  // "函数系(&U)"

  // A locus of objects is a family of curves, of points when shown so. The
  // family is driven by q and depends on r, which drives the new family.
  GObj* q = OnCircle(circle, 1.0);
  GObj* r = OnCircle(Circle(400, 400, 20), 0.0);
  GObj* family = CreateLocus(*sketch, circle, false,
                             Build(ConstraintRow::CircleCenterPoint, {q, r}), q, nullptr);
  ASSERT_NE(family, nullptr);
  Select({r, family});
  EXPECT_EQ(Row(locusRow).enabled, 1);
  EXPECT_EQ(Row(locusRow).text, 60);  // "曲线系(&U)"
  AsLocus(family)->showAsPoints = 1;
  Select({r, family});
  EXPECT_EQ(Row(locusRow).text, 58);  // "轨迹系"

  // A locus of a point: "轨迹系" too, from text 62.
  GObj* t = Mid(q, r);
  GObj* points = CreateLocus(*sketch, circle, false, t, q, nullptr);
  Select({r, points});
  EXPECT_EQ(Row(locusRow).enabled, 1);
  EXPECT_EQ(Row(locusRow).text, 62);

  // Already driven by this driver on this path: no family.
  GObj* circles = CreateLocus(*sketch, circle, false,
                              Build(ConstraintRow::CircleCenterPoint, {q, Pt(9, 9)}), q, nullptr);
  ASSERT_NE(circles, nullptr);
  Select({q, circles});
  EXPECT_EQ(Row(locusRow).enabled, 0);
  EXPECT_EQ(Row(locusRow).text, 54);
}

TEST_F(LocusCommandTest, AValueDriverAsksForTheDomainAndRemembersWhatWasAccepted) {
  GObj* v = Parameter();
  GObj* traced = Build(ConstraintRow::CircleCenterRadius, {Pt(100, 100), v});
  Select({v, traced});
  ASSERT_TRUE(CurrentLocusCommandFinding().found);
  EXPECT_EQ(Row(locusRow).text, 55);  // "轨迹(&U)…", the state program's own
  EXPECT_EQ(Row(locusRow).argument, 2);

  // Cancelled: the new locus goes again, and nothing is remembered.
  static int32_t askedPage = -1;
  static Sketch* askedSketch = nullptr;
  commandDialogs.locusProperties = [](Sketch& on, GObj* locus, int32_t page) {
    askedPage = page;
    askedSketch = &on;
    AsLocus(locus)->domainMax = 9.0;
    return false;
  };
  const int32_t before = ObjectCount();
  UndoRecord* history = sketch->undoCurrent;
  LocusCommand::Run(*sketch, 2);
  EXPECT_EQ(askedPage, kPlotPropertiesPage);
  EXPECT_EQ(askedSketch, sketch) << "the sheet opens on the command's sketch";
  EXPECT_EQ(ObjectCount(), before);
  EXPECT_EQ(sketch->undoCurrent, history);
  EXPECT_DOUBLE_EQ(RememberedLocusDomain(sketch, kLocusDomainPlain).max, 1.0);

  // Accepted with [0, 5]: the next value locus starts there.
  commandDialogs.locusProperties = [](Sketch&, GObj* locus, int32_t) {
    AsLocus(locus)->domainMax = 5.0;
    return true;
  };
  Select({v, traced});
  LocusCommand::Run(*sketch, 2);
  EXPECT_EQ(ObjectCount(), before + 1);
  EXPECT_NE(sketch->undoCurrent, history);
  EXPECT_DOUBLE_EQ(RememberedLocusDomain(sketch, kLocusDomainPlain).max, 5.0);
  GObj* w = Parameter();
  GObj* next = CreateLocus(*sketch, nullptr, false,
                           Build(ConstraintRow::CircleCenterRadius, {Pt(5, 5), w}), w, nullptr);
  EXPECT_DOUBLE_EQ(AsLocus(next)->domainMin, 0.0);
  EXPECT_DOUBLE_EQ(AsLocus(next)->domainMax, 5.0);
}

TEST_F(LocusCommandTest, RunningMakesTheLocusTheOnlySelectedObjectWithAHistoryStep) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  GObj* q = Mid(p, Pt(300, 300));
  Select({p, q});
  UndoRecord* history = sketch->undoCurrent;
  // The command finishes a computation still in progress itself.
  Select({p, q}, false);
  EXPECT_TRUE(CurrentLocusCommandFinding().computing);
  LocusCommand::Run(*sketch, 0);
  GObj* locus = sketch->At(sketch->selectionHead);
  ASSERT_NE(locus, nullptr);
  EXPECT_EQ(ClassOf(locus), ObjectClass::Locus);
  EXPECT_EQ(sketch->At(locus->nextSelected), nullptr);
  EXPECT_EQ(ParentAt(*sketch, locus, 0), q);
  EXPECT_EQ(ParentAt(*sketch, locus, 2), p);
  EXPECT_NE(sketch->undoCurrent, history);
  EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(LocusCommandTest, ModeOneTracesTheSelectedPointOnItsOwnPathThroughColourCopies) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  // A value-coloured copy of the point (its first parent is the point).
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::DynamicColor);
  basics.classIndex = ToIndex(ObjectClass::Point);
  basics.genus = 4;
  GObj* copy = CreateConstrainedObject(*sketch, basics, nullptr, Block({p}), 0, nullptr, true,
                                       false, nullptr, false);
  ASSERT_NE(copy, nullptr);
  for (GObj* traced : {p, copy}) {
    ClearSelection(*sketch);
    SelectObject(*sketch, traced);
    LocusCommand::Run(*sketch, 1);
    GObj* locus = sketch->At(sketch->selectionHead);
    ASSERT_NE(locus, nullptr);
    ASSERT_EQ(ClassOf(locus), ObjectClass::Locus);
    EXPECT_EQ(ParentAt(*sketch, locus, 0), traced);
    EXPECT_EQ(ParentAt(*sketch, locus, 1), circle);
    EXPECT_EQ(ParentAt(*sketch, locus, 2), p);
  }
  // A free point has no path to run on.
  ClearSelection(*sketch);
  SelectObject(*sketch, Pt(1, 1));
  LocusCommand::Run(*sketch, 1);
  EXPECT_EQ(shell.boxes.size(), 1u);
}

TEST_F(LocusCommandTest, ASelectionChangeEndsTheComputationAndAskingAgainOnlyAddsTheRow) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  GObj* q = Mid(p, Pt(300, 300));
  ClearSelection(*sketch);
  SelectObject(*sketch, p);
  SelectObject(*sketch, q);
  LocusCommand::ScheduleState(sketch, locusRow, false);
  ASSERT_NE(LocusCommand::StepState(nullptr, 0), 0);  // classified
  // The same generation: the row joins, the computation goes on.
  LocusCommand::ScheduleState(sketch, secondRow, true);
  EXPECT_TRUE(CurrentLocusCommandFinding().computing);
  // The selection changes before the next step.
  SelectObject(*sketch, Pt(5, 5));
  EXPECT_EQ(LocusCommand::StepState(nullptr, 0), 0);
  EXPECT_FALSE(CurrentLocusCommandFinding().found);
  EXPECT_EQ(Row(locusRow).enabled, 0);
  EXPECT_EQ(Row(secondRow).enabled, 0);
}

TEST_F(LocusCommandTest, AGoneSketchEndsTheComputation) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  GObj* a = fakes::CreatePlacedPoint(*other, 1, 1);
  SelectObject(*other, a);
  LocusCommand::ScheduleState(other, -1, false);
  EXPECT_TRUE(CurrentLocusCommandFinding().computing);
  DestroySketch(other);
  EXPECT_FALSE(CurrentLocusCommandFinding().computing);
  LocusCommand::FinishState();  // nothing left to run
}

// The computation belongs to the workspace it started in: another
// workspace (another test, another run) starts with none under way, and a
// workspace that goes takes its computation's timer with it.
TEST_F(LocusCommandTest, AComputationStaysWithTheWorkspaceItStartedIn) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  GObj* q = Mid(p, Pt(300, 300));
  ClearSelection(*sketch);
  SelectObject(*sketch, p);
  SelectObject(*sketch, q);
  {
    Workspace other;
    WorkspaceScope inForce(other);
    LocusCommand::ScheduleState(sketch, locusRow, false);
    ASSERT_TRUE(CurrentLocusCommandFinding().computing);
    ASSERT_NE(TimerListHead(), nullptr);
  }
  EXPECT_FALSE(CurrentLocusCommandFinding().computing);
  EXPECT_FALSE(CurrentLocusCommandFinding().found);
  for (TimerTask* task = TimerListHead(); task != nullptr; task = task->next) {
    EXPECT_NE(task->callback, &LocusCommand::StepState) << "a dropped workspace's timer runs on";
  }
}

}  // namespace
}  // namespace vel::testing
