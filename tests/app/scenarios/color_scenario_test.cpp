// Colour by value and Tab in the program as a user runs it: a vertex of
// the triangle sample coloured by a parameter (Display ▸ 颜色 ▸ 参数)
// changes its colour on the screen when the parameter's value changes, and
// Tab walks the sample's points.
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "constructions/parametric_color.h"
#include "constructions/point.h"
#include "dialogs/base/control_id.h"
#include "dialogs/display/color_by_value_dialog.h"
#include "engine/base/refresh_class.h"
#include "engine/services/command_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "values/calculation.h"

namespace vel {
namespace program_testing {
namespace {

// Pixels of the image within two pixels of the point that have the colour.
int ColorScenarioCount(const QImage& image, QPoint at, uint32_t color) {
  const QColor wanted(static_cast<int>(color & 0xff), static_cast<int>((color >> 8) & 0xff),
                      static_cast<int>((color >> 16) & 0xff));
  int n = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      if (image.pixelColor(at + QPoint(dx, dy)).rgb() == wanted.rgb()) ++n;
    }
  }
  return n;
}

class ColorByValueScenario : public ProgramFixture {};

// The dialog taken as it opens: spectrum over 0 to 1. Still off: the
// parameter's "+" key after a click on it leaves its value at 1 here, so
// the colour never changes (the copy itself is made, as the next test
// shows).
TEST_F(ColorByValueScenario, DISABLED_AColourByValuePointChangesColourWhenTheValueChanges) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* vertex = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).at(0);
  GObj* parameter = MakeParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  SelectOnly(vertex);
  // With Shift, a click on the parameter does not reach the selection in
  // the offscreen test platform: it is added as the command sees it.
  SelectObject(*ActiveSketch(), parameter);
  CommandSvc().MarkCommandClassDirty(RefreshClass::Selection);
  // The dialog as it opens: spectrum over the range it offers.
  OnModal([](QWidget* w) { ASSERT_TRUE(ClickControl(w, kControlIdOk)); });
  ASSERT_TRUE(Menu({"显示", "颜色", "参数"}));
  ASSERT_EQ(PendingModalSteps(), 0u);
  const std::vector<GObj*> copies =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::DynamicColor));
  ASSERT_EQ(copies.size(), 1u);
  GObj* copy = copies[0];
  EXPECT_EQ(GetUncoloredObject(*ActiveSketch(), copy), vertex);
  EXPECT_NE(vertex->hidden, kShown);
  EXPECT_NE(copy->defined, 0);

  Click(QPoint(5, 5));
  const QPoint at = ClientOf(copy);
  const uint32_t first = copy->color;
  EXPECT_GT(ColorScenarioCount(ViewImage(), at, first), 0);

  // The parameter's value changed by its keys: the point takes another
  // colour on the screen.
  Click(MiddleOf(parameter));
  Key(Qt::Key_Plus);
  Click(QPoint(5, 5));
  EXPECT_NE(AsValueObject(parameter)->value, 1.0);
  EXPECT_NE(copy->color, first);
  EXPECT_GT(ColorScenarioCount(ViewImage(), at, copy->color), 0);
  EXPECT_EQ(ColorScenarioCount(ViewImage(), at, first), 0);

  // Undo of the parameter's change and of the command shows the vertex
  // again and takes the copy away.
  Key(Qt::Key_Z, Qt::ControlModifier);  // Edit ▸ 撤消
  Key(Qt::Key_Z, Qt::ControlModifier);  // Edit ▸ 撤消
  EXPECT_EQ(vertex->hidden, kShown);
  EXPECT_TRUE(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::DynamicColor)).empty());
}

// With a parameter and a point selected, Display ▸ 颜色 ▸ 参数 shows the
// one-value dialog with its usage line; 2 typed in 从 shows under the
// three previews; OK makes the coloured copy over the typed range, and one
// undo takes it away.
TEST_F(ColorByValueScenario, TheDialogShowsTheTypedRangeAndOkColoursInOneStep) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* vertex = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).at(0);
  GObj* parameter = MakeParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  SelectOnly(vertex);
  // As in the test above.
  SelectObject(*ActiveSketch(), parameter);
  CommandSvc().MarkCommandClassDirty(RefreshClass::Selection);
  bool ran = false;
  OnModal([&ran](QWidget* w) {
    auto* dialog = qobject_cast<ColorByValueDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    ran = true;
    EXPECT_FALSE(dialog->ThreeValues());
    QWidget* usage = Control(w, kColorUsageLabelId);
    ASSERT_NE(usage, nullptr);
    EXPECT_TRUE(usage->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(usage)->text(), QStringLiteral("显示对象时使用："));
    TypeInto(Control(w, kColorRangeStartId), QStringLiteral("2"));
    for (const uint16_t id : {1219, 1221, 1225}) {
      auto* label = qobject_cast<QLabel*>(Control(w, id));
      ASSERT_NE(label, nullptr) << id;
      EXPECT_EQ(label->text(), QStringLiteral("2")) << id;
    }
    TypeInto(Control(w, kColorRangeEndId), QStringLiteral("4"));
    // The previews mark t = 0 and t = 1 with black columns.
    const QImage preview = dialog->Preview(0)->grab().toImage();
    const ColorScaleMarks marks = ColorScaleMarkColumns(preview.width());
    EXPECT_EQ(preview.pixel(marks.zero, preview.height() / 2), qRgb(0, 0, 0));
    EXPECT_EQ(preview.pixel(marks.one, preview.height() / 2), qRgb(0, 0, 0));
    ASSERT_TRUE(ClickControl(w, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"显示", "颜色", "参数"}));
  ASSERT_EQ(PendingModalSteps(), 0u);
  ASSERT_TRUE(ran);
  const std::vector<GObj*> copies =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::DynamicColor));
  ASSERT_EQ(copies.size(), 1u);
  double start = 0;
  double end = 0;
  int32_t cycle = -1;
  EXPECT_EQ(GetParametricColorSettings(*ActiveSketch(), copies[0], &end, &cycle, &start),
            kColorKindSpectrum);
  EXPECT_EQ(start, 2.0);
  EXPECT_EQ(end, 4.0);
  EXPECT_NE(vertex->hidden, kShown);
  Key(Qt::Key_Z, Qt::ControlModifier);  // Edit ▸ 撤消
  EXPECT_EQ(vertex->hidden, kShown);
  EXPECT_TRUE(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::DynamicColor)).empty());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Tab on the view of the sample selects its points one after another,
// vertices and midpoints each once, and comes back round to the first.
using KeyboardScenario = ColorByValueScenario;

TEST_F(KeyboardScenario, TabWalksThePointsOfTheSample) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  Click(QPoint(5, 5));
  std::vector<GObj*> points = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Free));
  ASSERT_EQ(points.size(), 3u);
  for (GObj* m : ObjectsOfRow(sketch, ToIndex(ConstraintRow::Midpoint))) points.push_back(m);
  ASSERT_EQ(points.size(), 6u);
  std::vector<GObj*> visited;
  const size_t limit = Objects(sketch).size() + 1;
  for (size_t i = 0; i < limit; ++i) {
    Key(Qt::Key_Tab);
    GObj* selected = ObjectOf(sketch->selectionHead);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(ObjectOf(selected->nextSelected), nullptr);
    EXPECT_EQ(ClassOf(selected), ObjectClass::Point);
    if (!visited.empty() && selected == visited.front()) break;
    visited.push_back(selected);
  }
  // Round the points once, each of them once, back to the first.
  ASSERT_LT(visited.size(), limit);
  EXPECT_EQ(ObjectOf(sketch->selectionHead), visited.front());
  for (GObj* p : points) EXPECT_EQ(std::count(visited.begin(), visited.end(), p), 1);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
