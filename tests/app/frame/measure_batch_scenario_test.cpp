// Measure ▸ x and y (坐标 with Shift held) in the program as main wires it:
// the selected point's two coordinates and the coordinate system they need
// come as one step, and one Undo takes all three away.
#include <QAction>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include "app/frame/main_frame.h"
#include "constructions/coord_system.h"
#include "engine/base/constraint_row.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kMeasureBatchUndoRecord = 25;

class MeasureBatchScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath(QStringLiteral("labelled_triangle.vel"))), nullptr);
  }
  void TearDown() override {
    HoldShift(false);
    ProgramFixture::TearDown();
  }
  GObj* Vertex(const QString& label) {
    for (GObj* obj : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free))) {
      if (LabelOf(obj) == label) return obj;
    }
    return nullptr;
  }
  // Shift as the keyboard reports it to the menus.
  void HoldShift(bool down) {
    if (shiftDown_ == down || Frame() == nullptr) return;
    QWindow* window = Frame()->windowHandle();
    if (window == nullptr) return;
    if (down) {
      QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
    } else {
      QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
    }
    shiftDown_ = down;
  }
  std::vector<GObj*> CoordinateSystems() {
    std::vector<GObj*> out;
    for (GObj* obj : Objects(ActiveSketch())) {
      if (IsCoordSystem(obj)) out.push_back(obj);
    }
    return out;
  }

 private:
  bool shiftDown_ = false;
};

TEST_F(MeasureBatchScenario, CoordinatesOfAPointAreOneUndoStepWithTheirSystem) {
  GObj* a = Vertex(QStringLiteral("A"));
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(CoordinateSystems().empty());
  const size_t objectsBefore = Objects(ActiveSketch()).size();
  SelectOnly(a);
  HoldShift(true);
  ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
  ASSERT_TRUE(Menu({QStringLiteral("度量"), QStringLiteral("横纵坐标")}));
  HoldShift(false);

  const std::vector<GObj*> xs =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::MeasureAbscissa));
  const std::vector<GObj*> ys =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::MeasureOrdinate));
  ASSERT_EQ(xs.size(), 1u);
  ASSERT_EQ(ys.size(), 1u);
  const std::vector<GObj*> systems = CoordinateSystems();
  ASSERT_EQ(systems.size(), 1u);
  for (GObj* measured : {xs[0], ys[0]}) {
    EXPECT_EQ(ParentOf(measured, 0), a);
    EXPECT_EQ(ParentOf(measured, 1), systems[0]);
    EXPECT_EQ(measured->defined, 1);
    EXPECT_TRUE(IsSelected(measured));
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

  // One Undo takes the measurements and the system away together.
  ASSERT_TRUE(Command(kMeasureBatchUndoRecord));
  EXPECT_TRUE(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::MeasureAbscissa)).empty());
  EXPECT_TRUE(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::MeasureOrdinate)).empty());
  EXPECT_TRUE(CoordinateSystems().empty());
  EXPECT_EQ(Objects(ActiveSketch()).size(), objectsBefore);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
