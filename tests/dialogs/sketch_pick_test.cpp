// Clicks on the sketch while a sketch-interactive dialog is open: the press
// travels the system's path (through the window, where modality would drop
// it) and must reach the dialog's pick, never the view.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "dialogs/base/dialog_beep.h"
#include "dialogs/base/dialog_mouse_hook.h"
#include "dialogs/base/dialog_object_pick.h"
#include "dialogs/base/interactive_chain.h"
#include "dialogs/base/property_sheet.h"
#include "dialogs/base/vel_dialog.h"
#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/number/calculator_dialog.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "fakes/fake_dialog_shell.h"
#include "fakes/scoped_service.h"
#include "interaction/object_emphasis.h"
#include "interaction/object_pick.h"
#include "interaction/pointer_input.h"
#include "support/test_workspace.h"
#include "view/cursor_shapes.h"
#include "view_scene.h"

namespace vel::testing {
namespace {

int g_pickBeeps = 0;
void CountBeep() {
  ++g_pickBeeps;
}

class RecordingInput : public PointerInput {
 public:
  void OnPointerMove(Sketch*, int32_t, ScreenPoint) override { ++calls; }
  void OnPointerDown(Sketch*, int32_t, ScreenPoint) override { ++calls; }
  void OnPointerUp(Sketch*, int32_t, ScreenPoint) override { ++calls; }
  int calls = 0;
};

struct PickContext {
  std::vector<GObj*> picked;
  int callbacks = 0;
  Sketch* appliedTo = nullptr;
};

// Takes points only: a click on a point records it in the context.
class PointPickDialog : public VelDialog {
 public:
  PointPickDialog(Sketch* sketch, PickContext* context, bool interactive)
      : VelDialog(sketch, &Callback, context, interactive) {
    resize(160, 90);
  }

 protected:
  DialogPickAction PickActionFor(GObj* object) override {
    if (object == nullptr || ClassOf(object) != ObjectClass::Point) return {};
    return [object](void* raw) {
      static_cast<PickContext*>(raw)->picked.push_back(object);
      return 0;
    };
  }

 private:
  static int32_t Callback(Sketch* on, void* raw) {
    static_cast<PickContext*>(raw)->appliedTo = on;
    ++static_cast<PickContext*>(raw)->callbacks;
    return 0;
  }
};

class SketchPick : public ViewScene {
 protected:
  fakes::FakeDialogShell dialogShell;

  void SetUp() override {
    ViewScene::SetUp();
    BuildTriangle();
    main = std::make_unique<QMainWindow>();
    view =
        std::make_unique<SketchView>(ViewPorts(ProgramModules()), TestWorkspace(), input, sketch);
    main->setCentralWidget(view.get());
    statusButton = new QPushButton("x");
    main->statusBar()->addWidget(statusButton);
    main->resize(520, 420);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    view->InitialUpdate();
    ActivateSketch(sketch);
    VelDialog::SetMainWindow(main.get());
    dialogShell.beep = &CountBeep;
    ProgramModules().Service<DialogShell>().Install(&dialogShell);
    g_pickBeeps = 0;
  }
  void TearDown() override {
    VelDialog::SetMainWindow(nullptr);
    ViewScene::TearDown();
    main.reset();
  }

  // Where a widget point lies in the main window, as the system reports it.
  QPoint InMain(QWidget* widget, QPoint local) const {
    return main->mapFromGlobal(widget->mapToGlobal(local));
  }
  QPoint OnSketch(ScreenPoint p) const { return InMain(view->viewport(), view->ToClient(p)); }

  void PressInMain(QPoint at) {
    QTest::mousePress(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  }

  // Runs the dialog, does the work while it is open and active, cancels it.
  void WhileOpen(VelDialog* dialog, const std::function<void()>& work) {
    QTimer::singleShot(0, dialog, [&] {
      dialog->activateWindow();
      // Activation arrives later on this platform, which cannot wait for it.
      EXPECT_TRUE(QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }));
      work();
      dialog->reject();
    });
    dialog->RunModal();
  }

  std::unique_ptr<QMainWindow> main;
  QPushButton* statusButton = nullptr;
  RecordingInput input;
};

TEST_F(SketchPick, PressesWhileTheDialogIsOpenGoToThePickNeverToTheView) {
  enum Where { kOnPoint, kOnNothing, kOnStatusButton };
  struct Case {
    const char* name;
    bool interactive;
    bool picking;
    Where where;
    bool picked;
    int beeps;
  };
  const Case cases[] = {
      {"accepted object", true, true, kOnPoint, true, 0},
      {"empty sketch space", true, true, kOnNothing, false, 1},
      {"outside the sketch", true, true, kOnStatusButton, false, 1},
      {"picking off", true, false, kOnPoint, false, 0},
      {"not interactive", false, true, kOnPoint, false, 0},
  };
  for (const Case& c : cases) {
    PickContext context;
    PointPickDialog dialog(sketch, &context, c.interactive);
    dialog.SetPickingEnabled(c.picking);
    g_pickBeeps = 0;
    input.calls = 0;
    bool buttonClicked = false;
    QObject::connect(statusButton, &QPushButton::clicked, [&] { buttonClicked = true; });
    WhileOpen(&dialog, [&] {
      switch (c.where) {
        case kOnPoint:
          PressInMain(OnSketch({60, 60}));
          break;
        case kOnNothing:
          PressInMain(OnSketch({300, 250}));
          break;
        case kOnStatusButton:
          PressInMain(InMain(statusButton, statusButton->rect().center()));
          break;
      }
    });
    statusButton->disconnect();
    EXPECT_EQ(context.picked, c.picked ? std::vector<GObj*>{a} : std::vector<GObj*>{}) << c.name;
    // The pick applies the dialog to the sketch before the action runs.
    EXPECT_EQ(context.callbacks, c.picked ? 1 : 0) << c.name;
    if (c.picked) {
      EXPECT_EQ(context.appliedTo, sketch) << "the dialog's own sketch";
    }
    EXPECT_EQ(g_pickBeeps, c.beeps) << c.name;
    EXPECT_EQ(input.calls, 0) << c.name;
    EXPECT_FALSE(buttonClicked) << c.name;
  }
  // Once the dialog is gone the view takes presses again.
  PressInMain(OnSketch({60, 60}));
  EXPECT_GT(input.calls, 0);
}

// A dialog acts on the sketch it was opened on: a view showing another
// sketch offers it nothing to pick.
TEST_F(SketchPick, ADialogOnAnotherSketchPicksNothingInThisView) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  PickContext context;
  {
    PointPickDialog dialog(other, &context, true);
    g_pickBeeps = 0;
    WhileOpen(&dialog, [&] { PressInMain(OnSketch({60, 60})); });
  }
  EXPECT_TRUE(context.picked.empty());
  EXPECT_EQ(context.callbacks, 0);
  EXPECT_EQ(g_pickBeeps, 1);
  EXPECT_EQ(input.calls, 0);
  DestroySketch(other);
}

TEST_F(SketchPick, HoverShowsWhetherTheObjectUnderThePointerCanBePicked) {
  PickContext context;
  PointPickDialog dialog(sketch, &context, true);
  std::vector<Qt::CursorShape> shapes;
  WhileOpen(&dialog, [&] {
    // Empty space, the point, empty space again (a move to where the
    // pointer already is reports nothing).
    for (ScreenPoint p : {ScreenPoint{200, 30}, ScreenPoint{60, 60}, ScreenPoint{300, 250}}) {
      QTest::mouseMove(main->windowHandle(), OnSketch(p));
      shapes.push_back(view->viewport()->cursor().shape());
    }
  });
  const Qt::CursorShape none = CursorForKind(0).shape();
  EXPECT_EQ(shapes, (std::vector<Qt::CursorShape>{none, CursorForKind(1).shape(), none}));
  EXPECT_EQ(input.calls, 0);
}

// The calculator lets its caller choose the cursor for what lies under the
// pointer; a caller without a choice (0) leaves the usual one. Its editor's
// selection drag runs the caller's tracking step and still refreshes.
TEST_F(SketchPick, TheCalculatorAsksItsCallerForThePickCursor) {
  std::vector<std::pair<const GObj*, bool>> asked;
  int32_t answerWithout = 2;
  CalculatorDialogHooks hooks;
  hooks.pickTest = [](const GObj* o) { return ClassOf(o) == ObjectClass::Point; };
  hooks.pickAccept = [](Sketch&, GObj*, HeapHandle*) -> uint16_t { return 0; };
  hooks.pickFeedback = [&](const GObj* candidate, bool pending) {
    asked.emplace_back(candidate, pending);
    return candidate != nullptr ? 3 : answerWithout;
  };
  int tracked = 0;
  hooks.track = [&tracked] { ++tracked; };
  ExpressionSource source;
  source.kind = kExprCalculation;
  HeapHandle parents = 0;
  int32_t notation = 1;
  CalculatorDialog dialog(sketch, QStringLiteral("新建计算"), 39, &source, u"", &parents, &notation,
                          hooks);
  int refreshed = 0;
  QObject::connect(dialog.Editor(), &CalcEditorWidget::changed, [&refreshed] { ++refreshed; });
  std::vector<Qt::CursorShape> shapes;
  WhileOpen(&dialog, [&] {
    for (ScreenPoint p : {ScreenPoint{200, 30}, ScreenPoint{60, 60}, ScreenPoint{300, 250}}) {
      QTest::mouseMove(main->windowHandle(), OnSketch(p));
      shapes.push_back(view->viewport()->cursor().shape());
    }
    answerWithout = 0;
    QTest::mouseMove(main->windowHandle(), OnSketch({200, 30}));
    shapes.push_back(view->viewport()->cursor().shape());
    const int before = refreshed;
    dialog.Editor()->Editor().trackCallback();
    refreshed -= before;
  });
  const Qt::CursorShape pending = CursorForKind(2).shape();
  EXPECT_EQ(shapes, (std::vector<Qt::CursorShape>{pending, CursorForKind(3).shape(), pending,
                                                  CursorForKind(0).shape()}));
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[1], (std::pair<const GObj*, bool>{a, true}));
  EXPECT_EQ(asked[0], (std::pair<const GObj*, bool>{nullptr, true}));
  EXPECT_EQ(tracked, 1);
  EXPECT_EQ(refreshed, 1);
  sketch->heap.Free(&parents);
  FreeExpressionSource(&source);
}

// The sketch's pick session, once installed, decides instead of the hit
// test; it is handed the pointer in sketch units.
std::vector<ScreenPoint> g_clicks;
Sketch* g_clickSketch = nullptr;
class RecordingPickSession final : public ObjectPickSession {
 public:
  bool Hover(Sketch&, ScreenPoint, const PickActionSource&) override { return true; }
  bool Click(Sketch& sketch, ScreenPoint point, const PickActionSource&,
             DialogPickAction* action) override {
    g_clicks.push_back(point);
    g_clickSketch = &sketch;
    *action = [](void* raw) {
      static_cast<PickContext*>(raw)->picked.push_back(nullptr);
      return 1;
    };
    return true;
  }
};

TEST_F(SketchPick, AnInstalledPickSessionGetsTheClickInSketchUnits) {
  RecordingPickSession session;
  ProgramModules().Service<ObjectPickSession>().Install(&session);
  g_clicks.clear();
  view->verticalScrollBar()->setValue(40);
  PickContext context;
  PointPickDialog dialog(sketch, &context, true);
  WhileOpen(&dialog, [&] { PressInMain(OnSketch({150, 220})); });
  ASSERT_EQ(g_clicks.size(), 1u);
  EXPECT_EQ(g_clicks[0].x, 150);
  EXPECT_EQ(g_clicks[0].y, 220);
  EXPECT_EQ(g_clickSketch, view->ViewSketch()) << "the sketch under the pointer";
  EXPECT_EQ(context.picked.size(), 1u);
}

// The sketch's own pick: what the user sees does not change (the same
// objects are picked, empty space beeps), and the candidate under the
// pointer is lit while the dialog is open.
TEST_F(SketchPick, TheSketchPickLightsTheCandidateAndPicksAsTheStandInDid) {
  ProgramModules().Service<ObjectPickSession>().Install(&SketchObjectPickSession());
  PickContext context;
  PointPickDialog dialog(sketch, &context, true);
  bool litOnHover = false;
  bool unlitAway = false;
  WhileOpen(&dialog, [&] {
    QTest::mouseMove(main->windowHandle(), OnSketch({60, 60}));
    litOnHover = (a->displayFlags & kDisplayEmphasized) != 0;
    QTest::mouseMove(main->windowHandle(), OnSketch({300, 250}));
    unlitAway = (a->displayFlags & kDisplayEmphasized) == 0;
    QTest::mouseMove(main->windowHandle(), OnSketch({60, 60}));
    PressInMain(OnSketch({60, 60}));
    PressInMain(OnSketch({300, 250}));
  });
  EXPECT_TRUE(litOnHover);
  EXPECT_TRUE(unlitAway);
  EXPECT_EQ(context.picked, std::vector<GObj*>{a});
  EXPECT_EQ(g_pickBeeps, 1);
  // The dialog gone, its pick ended and the highlight with it.
  EXPECT_EQ(a->displayFlags & kDisplayEmphasized, 0);
  EXPECT_FALSE(ObjectPickActive());
}

// Counts the changes of the object offered for picking.
class CountingPickDialog : public PointPickDialog {
 public:
  using PointPickDialog::PointPickDialog;
  int changes = 0;

 protected:
  void PickCandidateChanged() override { ++changes; }
};

// Each change of the candidate under the pointer is told once, by the
// stand-in and by the sketch's pick alike; moving over the same object, or
// over nothing again, tells nothing, and leaving the sketch drops it.
TEST_F(SketchPick, EachChangeOfTheCandidateIsToldOnce) {
  for (bool session : {false, true}) {
    SCOPED_TRACE(session ? "sketch pick" : "stand-in");
    if (session) ProgramModules().Service<ObjectPickSession>().Install(&SketchObjectPickSession());
    PickContext context;
    CountingPickDialog dialog(sketch, &context, true);
    std::vector<int> seen;
    WhileOpen(&dialog, [&] {
      for (ScreenPoint p :
           {ScreenPoint{300, 250}, ScreenPoint{60, 60}, ScreenPoint{61, 61}, ScreenPoint{260, 80},
            ScreenPoint{300, 250}, ScreenPoint{310, 260}, ScreenPoint{150, 220}}) {
        QTest::mouseMove(main->windowHandle(), OnSketch(p));
        seen.push_back(dialog.changes);
      }
      QTest::mouseMove(main->windowHandle(), InMain(statusButton, statusButton->rect().center()));
      seen.push_back(dialog.changes);
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 2, 3, 3, 4, 5}));
  }
}

TEST_F(SketchPick, TheHookFollowsTheActivationAndTheChainTheOpenDialog) {
  PickContext context;
  PointPickDialog dialog(sketch, &context, true);
  bool hooked = false;
  bool inUse = false;
  QWidget* head = nullptr;
  WhileOpen(&dialog, [&] {
    hooked = dialog.MouseHookInstalled();
    inUse = InteractiveInUse();
    head = InteractiveChainHead();
  });
  EXPECT_TRUE(hooked);
  EXPECT_TRUE(inUse);
  EXPECT_EQ(head, &dialog);
  EXPECT_FALSE(dialog.MouseHookInstalled());
  EXPECT_FALSE(InteractiveInUse());
  EXPECT_EQ(InteractiveChainHead(), nullptr);
}

TEST_F(SketchPick, AnotherWindowTakingTheActivationHandsItBackToTheDialog) {
  PickContext context;
  PointPickDialog dialog(sketch, &context, true);
  bool backAndHooked = false;
  WhileOpen(&dialog, [&] {
    QWidget other;
    other.show();
    other.activateWindow();
    backAndHooked = QTest::qWaitFor([&] {
      return !other.isActiveWindow() && dialog.isActiveWindow() && dialog.MouseHookInstalled();
    });
  });
  EXPECT_TRUE(backAndHooked);
}

TEST_F(SketchPick, WithoutTheHookAPressOnTheSketchIsRefused) {
  PickContext context;
  PointPickDialog dialog(sketch, &context, true);
  WhileOpen(&dialog, [&] {
    dialog.SetMouseHook(false);  // as when the dialog lost the activation
    PressInMain(OnSketch({60, 60}));
  });
  EXPECT_TRUE(context.picked.empty());
  EXPECT_EQ(g_pickBeeps, 1);
  EXPECT_EQ(input.calls, 0);
}

// A sheet taking points: a click on one records it, with the pages taken
// down before the action and built again after it when it asks.
class PointPickSheet : public PropertySheet {
 public:
  PointPickSheet(Sketch* sketch, PickContext* context)
      : PropertySheet(QStringLiteral("属性"), sketch, nullptr, context, true) {
    AddPage(new PropertyPage(QStringLiteral("一"), 0, nullptr, nullptr, nullptr, 0, 0));
    resize(200, 140);
  }
  void RefreshPages(bool save) override { refreshes.push_back(save); }
  std::vector<bool> refreshes;

 protected:
  DialogPickAction PickActionFor(GObj* object) override {
    if (object == nullptr || object->classIndex != ToIndex(ObjectClass::Point)) return {};
    return [object](void* raw) {
      static_cast<PickContext*>(raw)->picked.push_back(object);
      return 1;
    };
  }
};

TEST_F(SketchPick, ASheetPicksFromTheSketchWithItsPagesRefreshedAroundTheAction) {
  PickContext context;
  PointPickSheet sheet(sketch, &context);
  std::vector<Qt::CursorShape> shapes;
  WhileOpen(&sheet, [&] {
    for (ScreenPoint p : {ScreenPoint{200, 30}, ScreenPoint{60, 60}}) {
      QTest::mouseMove(main->windowHandle(), OnSketch(p));
      shapes.push_back(view->viewport()->cursor().shape());
    }
    PressInMain(OnSketch({60, 60}));
    PressInMain(OnSketch({300, 250}));
  });
  EXPECT_EQ(shapes,
            (std::vector<Qt::CursorShape>{CursorForKind(0).shape(), CursorForKind(1).shape()}));
  EXPECT_EQ(CursorResourceForKind(0), 162);
  EXPECT_EQ(CursorResourceForKind(1), 161);
  EXPECT_EQ(context.picked, std::vector<GObj*>{a});
  EXPECT_EQ(sheet.refreshes, (std::vector<bool>{true, false}));
  EXPECT_EQ(g_pickBeeps, 1) << "the click on empty paper";
  EXPECT_EQ(input.calls, 0);
}

}  // namespace
}  // namespace vel::testing
