// Measurement texts in the program as a user runs it:
// measurements reopened from a saved file.
#include <QTest>

#include "constructions/point.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "values/measurement.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

// Measures two distances, drags one text away, saves the sketch, closes it, reopens it and checks
// that each text comes back with the same rectangle and label size. The fixture opens the sample
// and keeps its three free points, which the test selects by clicks before each measure command.
// Texts from before and after the round trip are paired by their place in the sketch's object
// order. What is compared is copied into plain values before the close, since the object pointers
// come from the sketch that is closed.
class MeasurementFile : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so its outcome has to
    // be tested here before a sketch is opened.
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
    vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    ASSERT_EQ(vertices.size(), 3u);
  }
  // Clicks on empty paper, then on each object, Shift held after the first.
  void SelectByClicks(const std::vector<GObj*>& objects) {
    Click(QPoint(5, 5));
    bool first = true;
    for (GObj* o : objects) {
      Click(ClientOf(o), first ? Qt::NoModifier : Qt::ShiftModifier);
      first = false;
    }
  }
  std::vector<GObj*> Measurements() {
    std::vector<GObj*> out;
    for (GObj* o : Objects(ActiveSketch())) {
      // Both ends are included, and the test relies on the enum keeping the rows between them for
      // measurements.
      if (o->row >= ToIndex(ConstraintRow::MeasureLength) &&
          o->row <= ToIndex(ConstraintRow::MeasureArcLength))
        out.push_back(o);
    }
    return out;
  }
  std::vector<GObj*> vertices;
};

TEST_F(MeasurementFile, AMeasurementReopenedKeepsItsPlaceAndSize) {
  SelectByClicks({vertices[0], vertices[1]});
  ASSERT_TRUE(Menu({"度量", "距离"}));
  SelectByClicks({vertices[1], vertices[2]});
  ASSERT_TRUE(Menu({"度量", "距离"}));
  std::vector<GObj*> before = Measurements();
  ASSERT_EQ(before.size(), 2u);
  // Moved apart by a drag of each text, so that their places differ.
  Click(QPoint(5, 5));
  Drag(QPoint((before[1]->screenRect.left + before[1]->screenRect.right) / 2,
              (before[1]->screenRect.top + before[1]->screenRect.bottom) / 2),
       QPoint(300, 500));
  struct Text {
    ShortRect rect;
    int16_t size;
  };
  std::vector<Text> texts;
  // Read again after the drag, so that the moved place is what the reopened file must match.
  for (GObj* m : Measurements())
    texts.push_back({m->screenRect, AsValueObject(m)->labelStyle.size});
  const QString path = work.filePath(QStringLiteral("measured.vel"));
  ASSERT_FALSE(SaveAs(path).isEmpty());
  ASSERT_TRUE(Command(101));  // File ▸ 关闭
  ASSERT_NE(Open(path), nullptr);
  const std::vector<GObj*> after = Measurements();
  ASSERT_EQ(after.size(), texts.size());
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i]->screenRect.left, texts[i].rect.left);
    EXPECT_EQ(after[i]->screenRect.top, texts[i].rect.top);
    EXPECT_EQ(after[i]->screenRect.right, texts[i].rect.right);
    EXPECT_EQ(after[i]->screenRect.bottom, texts[i].rect.bottom);
    EXPECT_EQ(AsValueObject(after[i])->labelStyle.size, texts[i].size);
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
