// Measure ▸ 坐标 in the program as main wires it: the selected point's
// coordinates appear as a text on a coordinate system, as often as the
// user asks for them.
#include <QAction>

#include "constructions/analytic_text.h"
#include "engine/class_table.h"
#include "engine/constraint_table.h"
#include "engine/engine_context.h"
#include "engine/gobj.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"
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
    vertices = ObjectsOfRow(ActiveSketch(), kRowFree);
    ASSERT_EQ(vertices.size(), 3u);
  }
  // The first parent of an object.
  GObj* FirstParent(GObj* obj) {
    ScopedCurrentSketch scope(ActiveSketch());
    uint32_t count = 0;
    const uint32_t* items = SketchHeap::GetBlockData(obj->parents, &count);
    return items != nullptr && count > 0 ? ObjectAt(static_cast<ObjRef>(items[0])) : nullptr;
  }
  std::vector<GObj*> vertices;
};

TEST_F(MeasureCoordinates, EachSelectedPointGetsItsCoordinates) {
  for (GObj* vertex : vertices) {
    SelectOnly(vertex);
    const size_t before = ObjectsOfRow(ActiveSketch(), kRowCoordinates).size();
    ASSERT_TRUE(Menu({"度量", "坐标"}));
    const std::vector<GObj*> texts = ObjectsOfRow(ActiveSketch(), kRowCoordinates);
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

}  // namespace
}  // namespace program_testing
}  // namespace vel
