// The motion controller bar in the program as main wires it: the Display
// menu's row shows it, its Animate button starts the selection's motion,
// its speed field and spin change the speed, its target menu picks a moving
// object, and Stop ends the motion.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "app/frame/main_frame.h"
#include "app/frame/motion_bar.h"
#include "app/frame/motion_bar_icons.h"
#include "constructions/circle.h"
#include "constructions/point.h"
#include "dialogs/controls/smart_edit.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/motion_list.h"
#include "interaction/motion_module.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kMotionShowBarRecord = 105;
constexpr int32_t kMotionPointOnObjectRecord = 0;

class MotionBarScenario : public ProgramFixture {
 protected:
  MotionBar* Bar() const { return qobject_cast<MotionBar*>(Frame()->MotionBar()); }
  GObj* FirstSelected() const {
    const Sketch* sketch = ActiveSketch();
    return sketch->At(sketch->selectionHead);
  }
  // Clicks around the circle until it alone is selected.
  bool SelectCircle(GObj* circle) {
    const Circle* c = AsCircle(circle);
    for (int step = 0; step < 24; ++step) {
      const double angle = step * 2 * M_PI / 24 + 0.1;
      Click(QPoint(5, 5));
      Click(ClientOf(c->cx + c->radius * std::cos(angle), c->cy + c->radius * std::sin(angle)));
      GObj* first = FirstSelected();
      if (first == circle && first->nextSelected == kNoObject) return true;
    }
    return false;
  }
  // A click on the bar's button of the command.
  void ClickBarButton(int32_t id) {
    QWidget* button = Bar()->widgetForAction(Bar()->CommandAction(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
  }
  // The speed field takes a text as the user types it and presses Enter.
  void TypeSpeed(const QString& text) {
    QLineEdit* field = Bar()->SpeedField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    Settle();
  }
  // A click on the spin's up (faster) or down arrow.
  void ClickSpin(bool up) {
    QScrollBar* spin = Bar()->Spin();
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier,
                      QPoint(spin->width() / 2, up ? 2 : spin->height() - 3));
    Settle();
  }
  // A click on the target button; the item at `index` of its pop-up menu
  // is chosen with the keys.
  void ChooseTarget(int index) {
    bool chosen = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, index, &chosen] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || !menu->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      for (int i = 0; i <= index; ++i) QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
      chosen = true;
    });
    poll->start();
    QTest::mouseClick(Bar()->TargetButton(), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(chosen) << "the target menu did not open";
  }
};

TEST_F(MotionBarScenario, ShownFromTheMenuItAnimatesRetargetsAndStops) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  GObj* circle = nullptr;
  for (GObj* o : Objects(sketch)) {
    if (ClassOf(o) == ObjectClass::Circle) circle = o;
  }
  ASSERT_NE(circle, nullptr);
  // Two points on the sample's circle, from the Construct menu.
  std::vector<GObj*> riders;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(SelectCircle(circle));
    ASSERT_TRUE(Command(kMotionPointOnObjectRecord));
    GObj* made = FirstSelected();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->row, ToIndex(ConstraintRow::PointOnPath));
    riders.push_back(made);
  }
  ASSERT_NE(riders[0], riders[1]);
  GObj* a = riders[0];
  GObj* b = riders[1];

  MotionBar* bar = Bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar, TheMotionBar());
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(bar->windowTitle(), QString::fromUtf8("运动控制台"));
  ASSERT_TRUE(Command(kMotionShowBarRecord));
  EXPECT_TRUE(bar->isVisible());

  // Nothing moves and nothing is selected: only the target names all motions.
  Click(QPoint(5, 5));
  EXPECT_FALSE(bar->CommandAction(kMotionBarAnimate)->isEnabled());
  EXPECT_FALSE(bar->CommandAction(kMotionBarStop)->isEnabled());
  EXPECT_EQ(bar->TargetButton()->text(), QString::fromUtf8("目标：所有运动"));

  Click(ClientOf(a));
  Click(ClientOf(b), Qt::ShiftModifier);
  ASSERT_TRUE(bar->CommandAction(kMotionBarAnimate)->isEnabled());
  ClickBarButton(kMotionBarAnimate);
  ASSERT_EQ(CountRunningMotions(*ActiveSketch()), 2);
  EXPECT_TRUE(bar->CommandAction(kMotionBarStop)->isEnabled());
  EXPECT_TRUE(bar->TargetButton()->text().startsWith(QString::fromUtf8("目标：")));
  EXPECT_EQ(bar->SpeedField()->text(), QStringLiteral("1.0"));
  const double before = AsPoint(a)->x;
  Settle(150);
  EXPECT_NE(AsPoint(a)->x, before);

  // The target menu lists the two moving points; choosing one selects it.
  Click(QPoint(5, 5));
  EXPECT_EQ(bar->TargetButton()->text(), QString::fromUtf8("目标：所有运动"));
  ASSERT_TRUE(bar->TargetButton()->isEnabled());
  ChooseTarget(1);
  GObj* chosen = FirstSelected();
  ASSERT_NE(chosen, nullptr);
  EXPECT_TRUE(chosen == a || chosen == b);
  EXPECT_EQ(sketch->At(chosen->nextSelected), nullptr);
  EXPECT_EQ(chosen->displayFlags & 0x01, 0);  // the menu's highlight is gone

  // The speed field speaks for the chosen object's motion alone.
  TypeSpeed(QStringLiteral("2"));
  EXPECT_EQ(bar->SpeedField()->text(), QStringLiteral("2.0"));
  // It takes small expressions, and p types pi.
  TypeSpeed(QStringLiteral("3/2"));
  EXPECT_EQ(bar->SpeedField()->text(), QStringLiteral("1.5"));
  TypeSpeed(QStringLiteral("p"));
  EXPECT_EQ(bar->SpeedField()->text(), QStringLiteral("3.1"));
  TypeSpeed(QStringLiteral("4/2"));
  EXPECT_EQ(bar->SpeedField()->text(), QStringLiteral("2.0"));
  Click(QPoint(5, 5));
  EXPECT_EQ(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));

  // Zero or text beep and put the old speed back: each letter is refused
  // as it is typed, and the empty field once more at Enter.
  const int beeps = Beeps();
  TypeSpeed(QStringLiteral("0"));
  EXPECT_EQ(Beeps(), beeps + 1);
  EXPECT_EQ(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));
  TypeSpeed(QStringLiteral("abc"));
  EXPECT_EQ(Beeps(), beeps + 1 + 3 + 1);
  EXPECT_EQ(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));

  // The spin's up arrow makes every motion faster by the cube root of 2,
  // and the spin rests in the middle again.
  ClickSpin(true);
  EXPECT_EQ(bar->Spin()->value(), 100);
  EXPECT_NE(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));
  ClickSpin(false);
  EXPECT_EQ(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));
  // The speed commands (the bar has no buttons for them; a peer program
  // sends them) slow down and speed up; they animate nothing new.
  bar->RunCommand(kMotionBarSlower);
  Settle();
  EXPECT_NE(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));
  bar->RunCommand(kMotionBarFaster);
  Settle();
  EXPECT_EQ(bar->SpeedField()->text(), QString::fromUtf8("1.0…2.0"));
  EXPECT_EQ(CountRunningMotions(*ActiveSketch()), 2);

  // Pause checks its button; Stop ends every motion.
  ClickBarButton(kMotionBarPause);
  EXPECT_TRUE(MotionsPaused(*ActiveSketch()));
  EXPECT_TRUE(bar->CommandAction(kMotionBarPause)->isChecked());
  ClickBarButton(kMotionBarPause);
  EXPECT_FALSE(MotionsPaused(*ActiveSketch()));
  ClickBarButton(kMotionBarStop);
  EXPECT_EQ(CountRunningMotions(*ActiveSketch()), 0);
  EXPECT_FALSE(bar->CommandAction(kMotionBarStop)->isEnabled());
  EXPECT_EQ(bar->SpeedField()->text(), QString());
  const double stopped = AsPoint(a)->x;
  Settle(150);
  EXPECT_EQ(AsPoint(a)->x, stopped);

  // The menu row hides the bar again.
  ASSERT_TRUE(Command(kMotionShowBarRecord));
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(MotionBarScenario, ButtonsShowTheirOwnPicturesAndTheFieldHasItsSize) {
  MotionBar* bar = Bar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(Command(kMotionShowBarRecord));
  ASSERT_TRUE(bar->isVisible());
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
  // A moving point, so that the field takes typing.
  ASSERT_NE(Open(SamplePath("locus.vel")), nullptr);
  ASSERT_TRUE(Command(kMotionShowBarRecord));
  MotionBar* bar = Bar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  QLineEdit* field = bar->SpeedField();
  GObj* rider = nullptr;
  for (GObj* o : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::PointOnPath))) rider = o;
  ASSERT_NE(rider, nullptr);
  Click(QPoint(5, 5));
  Click(ClientOf(rider));
  ClickBarButton(kMotionBarAnimate);
  ASSERT_TRUE(field->isEnabled());
  // The user comes to the bar's window and clicks into the field.
  field->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(field->window(), 2000));
  QTest::mouseClick(field, Qt::LeftButton);
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  const int beeps = Beeps();
  // Letters go with a beep each; "." and p become the separator and pi.
  QTest::keyClicks(field, QStringLiteral("2x.5"));
  EXPECT_EQ(field->text(), QStringLiteral("2.5"));
  EXPECT_EQ(Beeps(), beeps + 1);
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, QStringLiteral("2p"));
  EXPECT_EQ(field->text(), QString::fromUtf8("2π"));
  // An arrow key selects the whole text, so that typing replaces it.
  QTest::keyClick(field, Qt::Key_Left);
  Settle();
  EXPECT_EQ(field->selectedText(), QString::fromUtf8("2π"));
  // A paste longer than the field's room is refused whole, with a beep.
  const int beepsBeforeLong = Beeps();
  QApplication::clipboard()->setText(QString(300, u'9'));
  field->end(false);
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), QString::fromUtf8("2π"));
  EXPECT_EQ(Beeps(), beepsBeforeLong + 1);
  // A pasted text is filtered the same way, the range separator kept.
  QApplication::clipboard()->setText(QString::fromUtf8("1.0…2.0 m/s"));
  field->selectAll();
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), QString::fromUtf8("1.0…2.0/"));
  ASSERT_EQ(QApplication::focusWidget(), field);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_NE(QApplication::focusWidget(), field);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
