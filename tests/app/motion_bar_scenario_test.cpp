// The motion controller bar in the shell on the offscreen platform: the
// Display menu's row shows it, its Animate button starts the selection's
// motion, its speed field and spin change the speed, its target menu picks
// a moving object, and Stop ends the motion.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/census_wiring.h"
#include "app/motion_bar.h"
#include "app/motion_bar_icons.h"
#include "app/motion_wiring.h"
#include "commands/command_rows.h"
#include "engine/gobj_create.h"
#include "engine/path_class.h"
#include "engine/selection.h"
#include "engine/sketch_heap.h"
#include "free_objects.h"
#include "interaction/motion_list.h"
#include "interaction/motion_module.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kShowMotionBarRecord = 105;

class MotionBarScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallMotionWiring();
    InstallCensusWiring();
  }
  void TearDown() override {
    ShellFixture::TearDown();
    UninstallCensusWiring();
    UninstallMotions();
  }
  bool RunMenuItem(int32_t record) {
    FlushCommandRefresh();
    return window->RunCommandRecord(record);
  }
  static GObj* FreePointAt(double x, double y) {
    GObj* obj = fakes::CreateFreeObject(kClassPoint, 4);
    if (obj == nullptr) return nullptr;
    AsPoint(obj)->x = x;
    AsPoint(obj)->y = y;
    GObj::Recompute(obj, nullptr, false);
    return obj;
  }
  static GObj* Make(int32_t row, std::initializer_list<GObj*> parents, HeapHandle params = 0) {
    HeapHandle block = 0;
    for (GObj* p : parents) SketchHeap::AppendPointer(&block, static_cast<uint32_t>(p->self));
    GObj* obj = CreateObjectWithDefaults(row, block, 0, nullptr, params, true, false, nullptr);
    if (obj != nullptr) GObj::Recompute(obj, nullptr, false);
    return obj;
  }
  static GObj* OnCircle(GObj* circle, double angle) {
    uint32_t pair[4] = {};
    PathClassOf(circle)->EncodeParameter(circle, angle, pair);
    HeapHandle h = 0;
    SketchHeap::AllocCounted(4, &h, 4);
    uint32_t count = 0;
    uint32_t* items = SketchHeap::GetBlockData(h, &count);
    for (int i = 0; i < 4; ++i) items[i] = pair[i];
    return Make(kRowPointOnPath, {circle}, h);
  }
  // The bar's speed field takes a text as the user types it and presses Enter.
  static void TypeSpeed(MotionBar* bar, const QString& text) {
    bar->SpeedField()->setFocus();
    bar->SpeedField()->selectAll();
    QTest::keyClicks(bar->SpeedField(), text);
    QTest::keyClick(bar->SpeedField(), Qt::Key_Return);
  }
};

TEST_F(MotionBarScenario, ShownFromTheMenuItAnimatesRetargetsAndStops) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SetCurrentSketch(sketch, nullptr);
  GObj* circle = Make(kRowCircleCenterPoint, {FreePointAt(300, 300), FreePointAt(350, 300)});
  ASSERT_NE(circle, nullptr);
  GObj* a = OnCircle(circle, 0.0);
  GObj* b = OnCircle(circle, 1.0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);

  MotionBar* bar = TheMotionBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar, window->MotionBar());
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(bar->windowTitle(), QString::fromUtf8("运动控制台"));
  ASSERT_TRUE(RunMenuItem(kShowMotionBarRecord));
  EXPECT_TRUE(bar->isVisible());
  SetCurrentSketch(sketch, nullptr);

  // Nothing moves and nothing is selected: only the target names all motions.
  bar->Refresh();
  EXPECT_FALSE(bar->CommandAction(kMotionBarAnimate)->isEnabled());
  EXPECT_FALSE(bar->CommandAction(kMotionBarStop)->isEnabled());
  EXPECT_EQ(bar->TargetButton()->text(), QString::fromUtf8("目标：所有运动"));

  ClearSelection();
  SelectObject(a);
  SelectObject(b);
  bar->Refresh();
  ASSERT_TRUE(bar->CommandAction(kMotionBarAnimate)->isEnabled());
  bar->CommandAction(kMotionBarAnimate)->trigger();
  SetCurrentSketch(sketch, nullptr);
  ASSERT_EQ(CountRunningMotions(), 2);
  EXPECT_TRUE(bar->CommandAction(kMotionBarStop)->isEnabled());
  EXPECT_TRUE(bar->TargetButton()->text().startsWith(QString::fromUtf8("目标：")));
  EXPECT_EQ(bar->SpeedField()->text(), QStringLiteral("1.0"));
  const double before = AsPoint(a)->x;
  FrameTick();
  SetCurrentSketch(sketch, nullptr);
  EXPECT_NE(AsPoint(a)->x, before);

  // The target menu lists the two moving points; choosing one selects it.
  ClearSelection();
  bar->Refresh();
  EXPECT_EQ(bar->TargetButton()->text(), QString::fromUtf8("目标：所有运动"));
  ASSERT_TRUE(bar->TargetButton()->isEnabled());
  bar->OpenTargetMenu(1);
  SetCurrentSketch(sketch, nullptr);
  ASSERT_NE(ObjectAt(sketch->selectionHead), nullptr);
  GObj* chosen = ObjectAt(sketch->selectionHead);
  EXPECT_TRUE(chosen == a || chosen == b);
  EXPECT_EQ(ObjectAt(chosen->nextSelected), nullptr);
  EXPECT_EQ(chosen->displayFlags & 0x01, 0);  // the menu's highlight is gone

  // The speed field speaks for the chosen object's motion alone.
  TypeSpeed(bar, QStringLiteral("2"));
  SetCurrentSketch(sketch, nullptr);
  EXPECT_EQ(bar->SpeedField()->text(), QStringLiteral("2.0"));
  // It takes small expressions, and p types pi.
  TypeSpeed(bar, QStringLiteral("3/2"));
  EXPECT_EQ(bar->SpeedField()->text(), QStringLiteral("1.5"));
  TypeSpeed(bar, QStringLiteral("p"));
  EXPECT_EQ(bar->SpeedField()->text(), QStringLiteral("3.1"));
  TypeSpeed(bar, QStringLiteral("4/2"));
  EXPECT_EQ(bar->SpeedField()->text(), QStringLiteral("2.0"));
  ClearSelection();
  bar->Refresh();
  EXPECT_EQ(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));

  // Zero or text beep and put the old speed back: each letter is refused
  // as it is typed, and the empty field once more at Enter.
  const int beeps = window->beeps;
  TypeSpeed(bar, QStringLiteral("0"));
  EXPECT_EQ(window->beeps, beeps + 1);
  EXPECT_EQ(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));
  TypeSpeed(bar, QStringLiteral("abc"));
  EXPECT_EQ(window->beeps, beeps + 1 + 3 + 1);
  EXPECT_EQ(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));

  // The spin's up arrow makes every motion faster by the cube root of 2,
  // and the spin rests in the middle again.
  bar->Spin()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  SetCurrentSketch(sketch, nullptr);
  EXPECT_EQ(bar->Spin()->value(), 100);
  EXPECT_NE(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));
  bar->Spin()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));
  // The speed commands slow down and speed up; they animate nothing new.
  bar->RunCommand(kMotionBarSlower);
  SetCurrentSketch(sketch, nullptr);
  EXPECT_NE(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));
  bar->RunCommand(kMotionBarFaster);
  SetCurrentSketch(sketch, nullptr);
  EXPECT_EQ(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));
  EXPECT_EQ(CountRunningMotions(), 2);

  // Pause checks its button; Stop ends every motion.
  bar->CommandAction(kMotionBarPause)->trigger();
  SetCurrentSketch(sketch, nullptr);
  EXPECT_TRUE(MotionsPaused());
  EXPECT_TRUE(bar->CommandAction(kMotionBarPause)->isChecked());
  bar->CommandAction(kMotionBarPause)->trigger();
  SetCurrentSketch(sketch, nullptr);
  EXPECT_FALSE(MotionsPaused());
  bar->CommandAction(kMotionBarStop)->trigger();
  SetCurrentSketch(sketch, nullptr);
  EXPECT_EQ(CountRunningMotions(), 0);
  EXPECT_FALSE(bar->CommandAction(kMotionBarStop)->isEnabled());
  EXPECT_EQ(bar->SpeedField()->text(), QString());
  const double stopped = AsPoint(a)->x;
  FrameTick();
  SetCurrentSketch(sketch, nullptr);
  EXPECT_EQ(AsPoint(a)->x, stopped);

  // The menu row hides the bar again.
  ASSERT_TRUE(RunMenuItem(kShowMotionBarRecord));
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(MotionBarScenario, ButtonsShowTheirOwnPicturesAndTheFieldHasItsSize) {
  MotionBar* bar = TheMotionBar();
  ASSERT_NE(bar, nullptr);
  bar->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->iconSize(), QSize(38, 20));
  const QImage animate = MotionBarImage(kMotionBarAnimate, true);
  for (int32_t id : {kMotionBarAnimate, kMotionBarStop, kMotionBarPause, kMotionBarReverse}) {
    SCOPED_TRACE(id);
    QAction* action = bar->CommandAction(id);
    ASSERT_NE(action, nullptr);
    const QImage own = MotionBarImage(id, true);
    ASSERT_EQ(own.size(), QSize(38, 20));
    // The icon is the bar's own picture, greyed when disabled.
    EXPECT_EQ(action->icon().pixmap(QSize(38, 20)).toImage().convertToFormat(own.format()), own);
    EXPECT_NE(action->icon()
                  .pixmap(QSize(38, 20), QIcon::Disabled)
                  .toImage()
                  .convertToFormat(own.format()),
              own);
    if (id != kMotionBarAnimate) {
      EXPECT_NE(own, animate);
    }
    QWidget* button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(48, 28));
  }
  EXPECT_TRUE(MotionBarImage(kMotionBarSpin, true).isNull());
  EXPECT_EQ(bar->TargetButton()->size(), QSize(201, 28));
  EXPECT_EQ(bar->Spin()->size(), QSize(16, 26));
  // The speed field: 200 pixels more than its 8-pixel slot, the font's
  // height plus 7.
  QLineEdit* field = bar->SpeedField();
  EXPECT_EQ(field->width(), 208);
  EXPECT_EQ(field->font().pixelSize(), 14);
  EXPECT_EQ(field->height(), QFontMetrics(field->font()).height() + 7);
}

TEST_F(MotionBarScenario, TheSpeedFieldRefusesWhatIsNoSpeedAndEscapeLeavesIt) {
  MotionBar* bar = TheMotionBar();
  ASSERT_NE(bar, nullptr);
  bar->show();
  QLineEdit* field = bar->SpeedField();
  field->setEnabled(true);
  QApplication::setActiveWindow(window.get());
  field->setFocus();
  field->clear();
  const int beeps = window->beeps;
  // Letters go with a beep each; "." and p become the separator and pi.
  QTest::keyClicks(field, QStringLiteral("2x.5"));
  EXPECT_EQ(field->text(), QStringLiteral("2.5"));
  EXPECT_EQ(window->beeps, beeps + 1);
  field->clear();
  QTest::keyClicks(field, QStringLiteral("2p"));
  EXPECT_EQ(field->text(), QString::fromUtf8("2π"));
  // A pasted text is filtered the same way, the range separator kept.
  field->selectAll();
  field->insert(QString::fromUtf8("1.0…2.0 m/s"));
  Q_EMIT field->textEdited(field->text());
  EXPECT_EQ(field->text(), QString::fromUtf8("1.0…2.0/"));
  ASSERT_EQ(QApplication::focusWidget(), field);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_NE(QApplication::focusWidget(), field);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
