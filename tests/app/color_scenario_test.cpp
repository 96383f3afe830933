// Colour by value and Tab in the shell on the offscreen platform: a vertex
// of the triangle sample coloured by a parameter along the spectrum changes
// its colour on the screen when the parameter's value changes, and Tab
// walks the sample's points.
#include <QImage>
#include <algorithm>

#include "commands/color_by_value.h"
#include "constructions/parametric_color.h"
#include "engine/hide.h"
#include "engine/selection.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/undo_apply.h"
#include "interaction/pointer_input.h"
#include "interaction/sketch_keyboard.h"
#include "interaction/tab_selection.h"
#include "shell_fixture.h"
#include "text/install.h"
#include "values/calculation.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kParametricColorRecord = 103;

// The one-value dialog answered with spectrum, clamped, over [0, 10].
bool AnswerSpectrum(int32_t kind, ColorDialogState* state, int32_t) {
  if (kind != kColorByOneDialog) return false;
  state->fields[kCdKind].value.i = 0;
  state->fields[kCdCycle].value.i = kCycleClamp;
  state->fields[kCdStart].value.d = 0.0;
  state->fields[kCdEnd].value.d = 10.0;
  return true;
}

class ColorByValueScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallTextLibrary();
    InstallColorByValueCommand();
    SetColorByValueDialogRunner(&AnswerSpectrum);
  }
  void TearDown() override {
    SetColorByValueDialogRunner(nullptr);
    ResetColorByValueDialogs();
    ShellFixture::TearDown();
    InstallTextNodeServices(nullptr);
    InstallTextStartupServices(nullptr);
    InstallLabelServices(nullptr);
    InstallTemplateFieldServices(nullptr);
  }
  bool RunMenuItem(int32_t record) {
    FlushCommandRefresh();
    return window->RunCommandRecord(record);
  }
  // Pixels of the view within two pixels of the point that have the colour.
  static int CountColored(const QImage& image, QPoint at, uint32_t color) {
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
};

TEST_F(ColorByValueScenario, AColourByValuePointChangesColourWhenTheValueChanges) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  GObj* vertex = Objects(sketch).vertices.at(0);
  GObj* parameter = CreateParameterWithValue(1.0);
  ASSERT_NE(parameter, nullptr);
  GObj::Recompute(parameter, nullptr, false);
  ClearSelection();
  SelectObject(vertex);
  SelectObject(parameter);
  FrameTick();

  ASSERT_TRUE(RunMenuItem(kParametricColorRecord));
  GObj* copy = ObjectAt(sketch->selectionHead);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->row, kRowDynamicColor);
  EXPECT_EQ(GetUncoloredObject(copy), vertex);
  EXPECT_NE(vertex->hidden, kShown);
  EXPECT_NE(copy->defined, 0);
  RgbBytes expected;
  ASSERT_TRUE(ValueToColor(10.0, 1.0, &expected, kCycleClamp, 0.0, true));
  EXPECT_EQ(copy->color, PackColor(expected));

  ClearSelection();
  FrameTick();
  const QPoint at = view->ToClient(ScreenPoint{static_cast<int16_t>(std::lround(At(copy).x)),
                                               static_cast<int16_t>(std::lround(At(copy).y))});
  const QImage before = view->viewport()->grab().toImage();
  EXPECT_GT(CountColored(before, at, copy->color), 0);

  // The parameter goes to 9: the point turns from violet towards red.
  Parameter::SetValue(parameter, false, 9.0);
  GObj::RecomputeDependents(parameter);
  FrameTick();
  ASSERT_TRUE(ValueToColor(10.0, 9.0, &expected, kCycleClamp, 0.0, true));
  EXPECT_EQ(copy->color, PackColor(expected));
  const QImage after = view->viewport()->grab().toImage();
  EXPECT_GT(CountColored(after, at, copy->color), 0);
  EXPECT_EQ(CountColored(after, at, PackColor({110, 0, 255})), 0);

  // Undo of the command shows the vertex again and takes the copy away.
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_EQ(vertex->hidden, kShown);
  for (GObj* o = ObjectAt(sketch->firstObject); o != nullptr; o = ObjectAt(o->next)) {
    EXPECT_NE(o->row, kRowDynamicColor);
  }
  SetCurrentSketch(previous, nullptr);
}

// Tab on the view of the sample selects its points one after another,
// vertices and midpoints each once, and comes back round to the first.
using KeyboardScenario = ColorByValueScenario;

TEST_F(KeyboardScenario, TabWalksThePointsOfTheSample) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  InstallSketchKeys();
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  ClearSelection();
  const TriangleObjects objects = Objects(sketch);
  std::vector<GObj*> points = objects.vertices;
  points.insert(points.end(), objects.midpoints.begin(), objects.midpoints.end());
  std::vector<GObj*> visited;
  view->setFocus();
  const size_t limit = sketch->objects.size() + 1;
  for (size_t i = 0; i < limit; ++i) {
    QTest::keyClick(view, Qt::Key_Tab);
    SetCurrentSketch(sketch, nullptr);
    GObj* selected = ObjectAt(sketch->selectionHead);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(ObjectAt(selected->nextSelected), nullptr);
    EXPECT_EQ(selected->classIndex, kClassPoint);
    if (!visited.empty() && selected == visited.front()) break;
    visited.push_back(selected);
  }
  UninstallSketchKeys();
  // Round the points once, each of them once, back to the first.
  ASSERT_LT(visited.size(), limit);
  EXPECT_EQ(ObjectAt(sketch->selectionHead), visited.front());
  for (GObj* p : points) EXPECT_EQ(std::count(visited.begin(), visited.end(), p), 1);
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
