// Measure ▸ 坐标 in the program as main wires it: the selected point's
// coordinates appear as a text on a coordinate system, as often as the
// user asks for them.
#include <QAction>
#include <QImage>
#include <QWidget>

#include "constructions/analytic_text.h"
#include "constructions/point.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class MeasureCoordinates : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
    vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    ASSERT_EQ(vertices.size(), 3u);
  }
  // The first parent of an object.
  GObj* FirstParent(GObj* obj) {
    const Sketch& sketch = *ActiveSketch();
    uint32_t count = 0;
    const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &count);
    return items != nullptr && count > 0 ? sketch.At(static_cast<ObjRef>(items[0])) : nullptr;
  }
  std::vector<GObj*> vertices;
};

TEST_F(MeasureCoordinates, EachSelectedPointGetsItsCoordinates) {
  for (GObj* vertex : vertices) {
    SelectOnly(vertex);
    const size_t before = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Coordinates)).size();
    ASSERT_TRUE(Menu({"度量", "坐标"}));
    const std::vector<GObj*> texts =
        ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Coordinates));
    ASSERT_EQ(texts.size(), before + 1);
    EXPECT_EQ(FirstParent(texts.back()), vertex);
    EXPECT_EQ(texts.back()->defined, 1);
  }
  // A point measured before is offered again.
  SelectOnly(vertices[0]);
  QAction* again = FindMenuAction({"度量", "坐标"});
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isEnabled());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Every free point of a stored sketch, measured twice, one after the
// other as a user clicks them: the first measurement makes the axes, the
// later ones find them. Each gives a shown, defined text on the view, and
// the item stays offered for the point.
class MeasureCoordinatesOfSamples : public ProgramFixture,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(MeasureCoordinatesOfSamples, EveryPointIsMeasuredAsOftenAsAsked) {
  ASSERT_NE(Open(SamplePath(QString::fromUtf8(GetParam()))), nullptr);
  std::vector<GObj*> points;
  for (GObj* o : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free))) {
    if (o->classIndex == ToIndex(ObjectClass::Point) && o->hidden == 0) points.push_back(o);
  }
  ASSERT_FALSE(points.empty());
  const QRect view = ActiveView()->viewport()->rect();
  for (int round = 0; round < 2; ++round) {
    for (GObj* point : points) {
      SelectOnly(point);
      Idle();
      const size_t before =
          ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Coordinates)).size();
      QAction* item = FindMenuAction({"度量", "坐标"});
      ASSERT_NE(item, nullptr);
      ASSERT_TRUE(item->isEnabled()) << "round " << round << " " << LabelOf(point).toStdString();
      ASSERT_TRUE(Menu({"度量", "坐标"}));
      Settle();
      const std::vector<GObj*> texts =
          ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Coordinates));
      ASSERT_EQ(texts.size(), before + 1) << "round " << round;
      GObj* text = texts.back();
      EXPECT_EQ(text->defined, 1);
      EXPECT_EQ(text->hidden, 0);
      const QRect box(MiddleOf(text) - QPoint(1, 1), QSize(3, 3));
      EXPECT_TRUE(view.intersects(box)) << "the text is off the view";
      EXPECT_GT(text->screenRect.right, text->screenRect.left) << "the text has no extent";
      // And it is drawn: there is ink in its box.
      const QImage image = ViewImage();
      const int width = text->screenRect.right - text->screenRect.left;
      const QRect inner(MiddleOf(text) - QPoint(width / 2 - 1, 3), QSize(width - 2, 6));
      const QColor paper = image.pixelColor(2, 2);
      int ink = 0;
      for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
          if (image.rect().contains(x, y) && image.pixelColor(x, y) != paper) ++ink;
        }
      }
      EXPECT_GT(ink, 0) << "nothing is drawn in the text's box";
    }
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Samples, MeasureCoordinatesOfSamples,
                         ::testing::Values("triangle.vel", "locus.vel", "labelled_triangle.vel"));

}  // namespace
}  // namespace program_testing
}  // namespace vel
