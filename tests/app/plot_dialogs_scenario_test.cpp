// The plot dialogs in the program as main wires it: Plot Points converting
// typed coordinates between the two forms and closing on Enter while a
// field is empty; Plot Point at Value refusing a typed value outside a
// segment's range.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/plot_dialogs.h"
#include "dialogs/smart_edit.h"
#include "engine/base/constraint_row.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kDialogsPlotPointsRecord = 61;
constexpr int32_t kDialogsPlotValueRecord = 63;

class PlotDialogsScenario : public ProgramFixture {
 protected:
  // Text is entered through key events, so the field reacts as it does to a user. Selecting
  // everything first makes typing replace the old text. An empty string would send no keys and
  // leave that text in place, so Delete removes the selection instead.
  static void Retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(field, Qt::Key_Delete);
    } else {
      QTest::keyClicks(field, text);
    }
  }
};

TEST_F(PlotDialogsScenario, PolarFormConvertsTypedCoordinatesAndEnterClosesWhenOneIsEmpty) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const size_t before = Objects(ActiveSketch()).size();
  QString r;
  QString theta;
  double x = 0.0;
  double y = 0.0;
  bool closedByEnter = false;
  // The step is queued before the command that opens the dialog and runs while it is open. Results
  // go into outer variables for checking afterwards, since a failed ASSERT leaves only the lambda.
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<PlotPointDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    EXPECT_EQ(dialog->GetHelpTopic(), 34);
    Retype(dialog->Field(0)->Edit(), QStringLiteral("3"));
    Retype(dialog->Field(1)->Edit(), QStringLiteral("4"));
    // The pair 3, 4 becomes the radius 5 and the angle 53.13 degrees.
    dialog->PolarButton()->click();
    r = dialog->Field(0)->Edit()->text();
    theta = dialog->Field(1)->Edit()->text();
    // Switching back must restore 3 and 4 to within 1e-9. An angle cut to 53.13 would already
    // shift x by about 7e-6.
    qobject_cast<QRadioButton*>(Control(window, 1139))->click();
    EXPECT_TRUE(dialog->Field(0)->TypedValue(&x));
    EXPECT_TRUE(dialog->Field(1)->TypedValue(&y));
    // One field empty: no plotting, Enter presses the closing button.
    Retype(dialog->Field(1)->Edit(), QString());
    EXPECT_FALSE(dialog->PlotButton()->isEnabled());
    EXPECT_TRUE(dialog->CloseButton()->isDefault());
    QTest::keyClick(dialog->Field(0)->Edit(), Qt::Key_Return);
    closedByEnter = !dialog->isVisible();
    // If Enter did not close the dialog, this click does, so the command can return and the
    // failure is reported.
    if (!closedByEnter) dialog->CloseButton()->click();
  });
  ASSERT_TRUE(Command(kDialogsPlotPointsRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(r.toDouble(), 5.0) << r.toStdString();
  EXPECT_TRUE(theta.startsWith(QStringLiteral("53.13"))) << theta.toStdString();
  EXPECT_NEAR(x, 3.0, 1e-9);
  EXPECT_NEAR(y, 4.0, 1e-9);
  EXPECT_TRUE(closedByEnter);
  EXPECT_EQ(Objects(ActiveSketch()).size(), before);
}

TEST_F(PlotDialogsScenario, AValueOutsideASegmentsRangeKeepsPlotDisabled) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* segment = nullptr;
  for (GObj* obj : Objects(ActiveSketch())) {
    // There is no break, so the last visible segment is the one used.
    if (obj->row == ToIndex(ConstraintRow::Segment) && obj->hidden == 0) segment = obj;
  }
  ASSERT_NE(segment, nullptr);
  // The midpoints sit where a click in the middle would land.
  ClearSelection(*ActiveSketch());
  SelectObject(*ActiveSketch(), segment);
  QString outside;
  // Both flags start opposite to the expected result, so the checks fail if the modal step never
  // sets them.
  bool plotOutside = true;
  bool plotInside = false;
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<PlotValueDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    EXPECT_EQ(dialog->GetHelpTopic(), 36);
    Retype(dialog->ValueField()->Edit(), QStringLiteral("2"));
    plotOutside = dialog->PlotButton()->isEnabled();
    // Read while 2 is still in the field, before 0.25 replaces it.
    outside = dialog->RangeText()->text();
    Retype(dialog->ValueField()->Edit(), QStringLiteral("0.25"));
    plotInside = dialog->PlotButton()->isEnabled();
    // Escape leaves the dialog without pressing Plot, although 0.25 has enabled it.
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  ASSERT_TRUE(Command(kDialogsPlotValueRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_FALSE(plotOutside);
  // Only the fixed start and end of the message are compared, leaving the text between them open.
  EXPECT_TRUE(outside.startsWith(QStringLiteral("该值不在"))) << outside.toStdString();
  EXPECT_TRUE(outside.endsWith(QStringLiteral("的范围内。"))) << outside.toStdString();
  EXPECT_TRUE(plotInside);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
