// Colour by value and Tab in the program as a user runs it: a vertex of
// the triangle sample coloured by a parameter (Display ▸ 颜色 ▸ 参数)
// changes its colour on the screen when the parameter's value changes, and
// Tab walks the sample's points.
#include <QImage>
#include <algorithm>
#include <cmath>

#include "constructions/parametric_color.h"
#include "constructions/point.h"
#include "dialogs/control_id.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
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

// The colour dialogs are not part of the program yet: Display ▸ 颜色 ▸ 参数
// answers as a cancelled dialog and makes nothing.
TEST_F(ColorByValueScenario, DISABLED_AColourByValuePointChangesColourWhenTheValueChanges) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* vertex = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).at(0);
  GObj* parameter = MakeParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  Click(QPoint(5, 5));
  Click(ClientOf(vertex));
  Click(MiddleOf(parameter), Qt::ShiftModifier);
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
