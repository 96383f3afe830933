// The pointer state machine on a real sketch view: clicks select, a press
// turns into a drag past the threshold or after the hold, the drag moves
// the dependents and repaints only what changed, a rubber band selects what
// it touches, and undo puts a drag back exactly.
#include "interaction/pointer_state.h"

#include <gtest/gtest.h>

#include <QTest>
#include <set>
#include <vector>

#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/paint/overlays.h"
#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/strings/messages.h"
#include "fakes/fake_clock.h"
#include "interaction/drag_motion.h"
#include "support/test_workspace.h"
#include "view/timer_pump.h"
#include "view_scene.h"

namespace vel::testing {
namespace {

int64_t g_now = 1000000;
int64_t FakeNow() {
  return g_now;
}

class RecordingShell : public ShellServices {
 public:
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t*, int32_t, int32_t) override {
    shown.push_back(text != nullptr ? std::u16string(text) : std::u16string());
    return 0;
  }
  std::vector<std::u16string> shown;
};

class PointerFixture : public ViewScene {
 protected:
  void SetUp() override {
    ViewScene::SetUp();
    fakes::UseClock(1, 1000, &FakeNow);  // one tick per millisecond
    AllocateReserves();                  // as at start-up: memory is not low
    InstallPointerStateMachine(ProgramModules(), TestWorkspace());
    TestMachine().Reset(sketch);
    TestMachine().Settings() = PointerSettings{};
    ProgramModules().Service<ShellServices>().Install(&shell);
    BuildTriangle();
    OpenView();
    ActivateSketch(sketch);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  void TearDown() override {
    TestMachine().Reset(sketch);
    EndDragMotion();
    ViewScene::TearDown();
    ActivateSketch(nullptr);  // nothing is displayed any more
  }

  QWidget* Port() { return view->viewport(); }
  static Qt::KeyboardModifiers Mods(bool shift) {
    return shift ? Qt::ShiftModifier : Qt::NoModifier;
  }
  void Press(QPoint p, bool shift = false) {
    QTest::mousePress(Port(), Qt::LeftButton, Mods(shift), p);
  }
  void MoveTo(QPoint p) { QTest::mouseMove(Port(), p); }
  void Release(QPoint p, bool shift = false) {
    QTest::mouseRelease(Port(), Qt::LeftButton, Mods(shift), p);
  }
  void Click(QPoint p, bool shift = false) {
    Press(p, shift);
    Release(p, shift);
  }
  // One frame of the sketch's timer, 40 ms later, and the window's paint
  // of what it invalidated.
  void FrameTick() {
    g_now += 40;
    TimerPump::Instance().RunPass();
    QCoreApplication::processEvents();
  }

  std::set<GObj*> Selection() {
    std::set<GObj*> out;
    for (GObj* obj = sketch->At(sketch->selectionHead); obj != nullptr;
         obj = sketch->At(obj->nextSelected)) {
      out.insert(obj);
    }
    return out;
  }
  static PointD At(const GObj* obj) { return PointD{AsPoint(obj)->x, AsPoint(obj)->y}; }
  PointerStateId State() { return TestMachine().State(); }

  RecordingShell shell;
};

using PointerStateSelect = PointerFixture;
using PointerStateDrag = PointerFixture;
using PointerStateMarquee = PointerFixture;
using ViewScenario = PointerFixture;

// --- selection by clicks ---

struct ClickCase {
  const char* name;
  std::vector<std::pair<QPoint, bool>> clicks;  // point, Shift
  std::vector<char> expected;                   // 'a', 'b', 'c'
};

TEST_F(PointerStateSelect, ClicksSelectExtendDeselectAndClear) {
  const QPoint pa(60, 60), pb(260, 80), empty(350, 30);
  const std::vector<ClickCase> cases = {
      {"a click selects the point", {{pa, false}}, {'a'}},
      {"Shift-click extends", {{pa, false}, {pb, true}}, {'a', 'b'}},
      {"a click on empty space clears", {{pa, false}, {pb, true}, {empty, false}}, {}},
      {"Shift on empty space keeps", {{pa, false}, {empty, true}}, {'a'}},
      {"a second click on a selected point keeps it", {{pa, false}, {pa, false}}, {'a'}},
      {"a Shift-click on a selected point deselects it", {{pa, false}, {pa, true}}, {}},
      {"Shift-clicks toggle", {{pa, false}, {pb, true}, {pb, true}, {pb, true}}, {'a', 'b'}},
      {"a plain click on another point adds it", {{pa, false}, {pb, false}}, {'a', 'b'}},
  };
  for (const ClickCase& c : cases) {
    ClearSelection(*sketch);
    for (const auto& [point, shift] : c.clicks) Click(point, shift);
    std::set<GObj*> expected;
    for (char name : c.expected) expected.insert(name == 'a' ? a : name == 'b' ? b : this->c);
    EXPECT_EQ(Selection(), expected) << c.name;
    EXPECT_EQ(State(), PointerStateId::Idle) << c.name;
    EXPECT_FALSE(TestMachine().ButtonDown()) << c.name;
  }
  // No click moved anything.
  EXPECT_EQ(At(a).x, 60.0);
  EXPECT_EQ(At(b).y, 80.0);
}

// What a new user does first: select a point, click it again, Shift-click
// it off and on, click beside it.
TEST_F(PointerStateSelect, AClickedSelectedPointStaysSelectedShiftTogglesEmptySpaceClears) {
  const QPoint pa(60, 60), pb(260, 80), empty(350, 30);
  Click(pa);
  EXPECT_EQ(Selection(), (std::set<GObj*>{a}));
  Click(pa);
  EXPECT_EQ(Selection(), (std::set<GObj*>{a})) << "a plain click keeps a selected point";
  Click(pb, true);
  EXPECT_EQ(Selection(), (std::set<GObj*>{a, b}));
  Click(pa, true);
  EXPECT_EQ(Selection(), (std::set<GObj*>{b})) << "Shift-click takes a selected point off";
  Click(pa, true);
  EXPECT_EQ(Selection(), (std::set<GObj*>{a, b})) << "and puts it back";
  Click(empty);
  EXPECT_TRUE(Selection().empty());
  EXPECT_EQ(State(), PointerStateId::Idle);
}

TEST_F(PointerStateSelect, HoverOverAnObjectShowsTheObjectCursor) {
  MoveTo(QPoint(60, 60));
  EXPECT_EQ(TestMachine().CursorKind(), kCursorOverObject);
  MoveTo(QPoint(350, 30));
  EXPECT_EQ(TestMachine().CursorKind(), kCursorArrow);
}

// --- the drag threshold and the hold ---

TEST_F(PointerStateDrag, SevenPixelsStartADragAndSixDoNot) {
  struct Case {
    int dx;
    int dy;
    bool drags;
  };
  const Case cases[] = {{6, 0, false}, {0, -6, false}, {6, 6, false},
                        {7, 0, true},  {0, 7, true},   {-7, 3, true}};
  for (const Case& k : cases) {
    AsPoint(a)->x = 60;
    AsPoint(a)->y = 60;
    Point::UpdateScreenPosition(a);
    Press(QPoint(60, 60));
    ASSERT_EQ(State(), PointerStateId::ObjectPressed);
    MoveTo(QPoint(60 + k.dx, 60 + k.dy));
    EXPECT_EQ(State(), k.drags ? PointerStateId::DraggingObjects : PointerStateId::ObjectPressed)
        << k.dx << "," << k.dy;
    Release(QPoint(60 + k.dx, 60 + k.dy));
    EXPECT_EQ(State(), PointerStateId::Idle);
    const PointD expected = k.drags ? PointD{60.0 + k.dx, 60.0 + k.dy} : PointD{60, 60};
    EXPECT_EQ(At(a).x, expected.x) << k.dx << "," << k.dy;
    EXPECT_EQ(At(a).y, expected.y) << k.dx << "," << k.dy;
  }
}

TEST_F(PointerStateDrag, AHoldOf500MillisecondsStartsTheDragAtTheNextMove) {
  Press(QPoint(60, 60));
  g_now += 499;
  MoveTo(QPoint(61, 60));
  EXPECT_EQ(State(), PointerStateId::ObjectPressed);
  g_now += 1;
  MoveTo(QPoint(62, 60));
  EXPECT_EQ(State(), PointerStateId::DraggingObjects);
  Release(QPoint(62, 60));
  EXPECT_EQ(At(a).x, 62.0);
  EXPECT_EQ(At(a).y, 60.0);
}

TEST_F(PointerStateDrag, ADragThatCannotBePlannedShowsItsMessageAndGoesIdle) {
  // A damaged sketch: the vertex depends on its own midpoint.
  HeapHandle block = 0;
  sketch->heap.AppendPointer(&block, static_cast<uint32_t>(midAB->self));
  ASSERT_EQ(GObj::SetParents(*sketch, a, block), 1);
  Press(QPoint(60, 60));
  MoveTo(QPoint(80, 60));
  EXPECT_EQ(State(), PointerStateId::Idle);
  EngineMessage message;
  ASSERT_TRUE(LoadEngineMessage(kStatusCannotPlanDrag, &message));
  ASSERT_EQ(shell.shown.size(), 1u);
  EXPECT_EQ(shell.shown[0], std::u16string(message.text));
  EXPECT_FALSE(IsDragActive());
  Release(QPoint(80, 60));
  EXPECT_EQ(At(a).x, 60.0);
}

// --- the rubber band ---

TEST_F(PointerStateMarquee, ARubberBandSelectsWhatItTouchesAndNothingSmall) {
  GObj* p = FreePoint(340, 250);
  GObj* q = FreePoint(370, 270);
  Click(QPoint(60, 60));  // selected before: cleared by a plain band

  Press(QPoint(320, 230));
  EXPECT_EQ(State(), PointerStateId::Marquee);
  EXPECT_TRUE(Selection().empty());
  MoveTo(QPoint(355, 260));  // reaches p only
  EXPECT_EQ(Selection(), (std::set<GObj*>{p}));
  MoveTo(QPoint(390, 290));
  EXPECT_EQ(Selection(), (std::set<GObj*>{p, q}));
  EXPECT_NE(PaintOverlayList(), nullptr);
  Release(QPoint(390, 290));
  EXPECT_EQ(State(), PointerStateId::Idle);
  EXPECT_EQ(PaintOverlayList(), nullptr);
  EXPECT_EQ(Selection(), (std::set<GObj*>{p, q}));

  // A band under 8 × 8 selects nothing new; with Shift the old selection stays.
  Press(QPoint(330, 240), true);
  MoveTo(QPoint(337, 247));
  EXPECT_TRUE(TestMachine().Marquee().IsEmpty());
  Release(QPoint(337, 247), true);
  EXPECT_EQ(Selection(), (std::set<GObj*>{p, q}));

  // With Shift a band adds to the selection.
  Click(QPoint(60, 60));
  Press(QPoint(320, 230), true);
  MoveTo(QPoint(355, 260));
  Release(QPoint(355, 260), true);
  EXPECT_TRUE(Selection().count(a) == 1 && Selection().count(p) == 1);

  // With memory low a press on empty space starts no band.
  FreeReserves();
  Press(QPoint(320, 230));
  EXPECT_EQ(State(), PointerStateId::Idle);
  Release(QPoint(320, 230));
  AllocateReserves();
}

// --- scenarios ---

TEST_F(ViewScenario, DraggingAVertexMovesItsDependentsRepaintsTheDirtyAreaAndUndoes) {
  // Moved without telling the engine: its pixels show what a repaint touched.
  GObj* witness = FreePoint(350, 40);
  view->InvalidateSketchRect(nullptr, true, false);
  const QColor paper = Background();
  const PointD midBefore = At(midAB);
  ASSERT_NEAR(midBefore.x, 160.0, 1e-9);
  ASSERT_NEAR(midBefore.y, 70.0, 1e-9);

  Press(QPoint(60, 60));
  MoveTo(QPoint(60, 100));
  ASSERT_EQ(State(), PointerStateId::DraggingObjects);
  MoveTo(QPoint(60, 160));
  MovePoint(witness, 350, 10, false);
  const int before = view->RepaintCount();
  FrameTick();

  EXPECT_EQ(At(a).x, 60.0);
  EXPECT_EQ(At(a).y, 160.0);
  EXPECT_NEAR(At(midAB).x, 160.0, 1e-9);  // the midpoint followed its side
  EXPECT_NEAR(At(midAB).y, 120.0, 1e-9);
  EXPECT_GT(view->RepaintCount(), before);
  const ShortRect painted = view->LastRepaint();
  EXPECT_LE(painted.top, 60);
  EXPECT_GE(painted.bottom, 160);
  EXPECT_LT(painted.right, 340);  // the witness lies outside the dirty area
  const QImage screen = Screen();
  EXPECT_TRUE(InkNear(screen, 60, 160, paper));
  EXPECT_FALSE(InkNear(screen, 60, 60, paper, 3));
  EXPECT_TRUE(InkNear(screen, 160, 120, paper));
  EXPECT_TRUE(InkNear(screen, 350, 40, paper));      // outside: old picture kept
  EXPECT_FALSE(InkNear(screen, 350, 10, paper, 3));  // outside: not painted

  Release(QPoint(60, 160));
  EXPECT_EQ(State(), PointerStateId::Idle);
  EXPECT_FALSE(IsDragActive());
  EXPECT_EQ(Selection(), (std::set<GObj*>{a}));

  EXPECT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(At(a).x, 60.0);
  EXPECT_EQ(At(a).y, 60.0);
  EXPECT_EQ(At(midAB).x, midBefore.x);
  EXPECT_EQ(At(midAB).y, midBefore.y);
}

TEST_F(ViewScenario, DraggingASelectedPointCarriesTheWholeSelection) {
  Click(QPoint(60, 60));
  Click(QPoint(260, 80), true);
  Press(QPoint(260, 80));
  MoveTo(QPoint(260, 100));
  ASSERT_EQ(State(), PointerStateId::DraggingObjects);
  Release(QPoint(260, 100));
  EXPECT_EQ(At(a).y, 80.0);
  EXPECT_EQ(At(b).y, 100.0);
  EXPECT_EQ(At(c).y, 220.0);
  EXPECT_EQ(Selection(), (std::set<GObj*>{a, b}));
}

TEST_F(ViewScenario, APressOnAnUnselectedPointDragsItAloneAndSelectsOnlyIt) {
  Click(QPoint(60, 60));
  Press(QPoint(150, 220));
  MoveTo(QPoint(150, 200));
  Release(QPoint(150, 200));
  EXPECT_EQ(At(a).y, 60.0);
  EXPECT_EQ(At(c).y, 200.0);
  EXPECT_EQ(Selection(), (std::set<GObj*>{c}));
}

// A view works for the workspace it was handed: its presses reach that
// workspace's machine, not the machine of the workspace in force.
TEST_F(PointerFixture, AViewsPressesReachItsOwnWorkspacesMachine) {
  Workspace other;
  SketchView otherView(ViewPorts(ProgramModules()), other, sketch);
  otherView.resize(kViewWidth + 40, kViewHeight + 40);
  otherView.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&otherView));
  otherView.InitialUpdate();
  QTest::mousePress(otherView.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(PointerMachineOf(other).ButtonDown());
  EXPECT_FALSE(TestMachine().ButtonDown());
  QTest::mouseRelease(otherView.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_FALSE(PointerMachineOf(other).ButtonDown());
  PointerMachineOf(other).Reset(sketch);
}

}  // namespace
}  // namespace vel::testing
