// Display ▸ 线型 and 点型 in the program as a user runs it: with a line or
// a point selected the rows are offered, and the chosen style is the
// object's and the one new objects take.
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class LineStyleMenu : public ProgramFixture {};

TEST_F(LineStyleMenu, TheStyleRowsRestyleTheSelection) {
  struct Case {
    int32_t cls;
    const char* submenu;
    const char* row;
    int32_t GObj::*field;
    int32_t value;
  };
  const Case cases[] = {
      {ToIndex(ObjectClass::Straight), "线型", "粗线", &GObj::lineWidth, 3},
      {ToIndex(ObjectClass::Straight), "线型", "虚线", &GObj::lineStyle, 1},
      {ToIndex(ObjectClass::Point), "点型", "最大", &GObj::pointStyle, 3},
  };
  ASSERT_NE(Open(SamplePath()), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    GObj* target = nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      if (o->classIndex == c.cls && o->hidden == 0) target = o;
    }
    ASSERT_NE(target, nullptr);
    SelectOnly(target);
    ASSERT_NE(target->*c.field, c.value);
    ASSERT_TRUE(Menu({"显示", c.submenu, c.row})) << "the row is greyed";
    EXPECT_EQ(target->*c.field, c.value);
  }
  // The last choices are the defaults of what is made next.
  Click(QPoint(80, 600));
  ASSERT_TRUE(ChooseTool(kToolPoint));
  Click(QPoint(90, 610));
  const std::vector<GObj*> all = Objects(ActiveSketch());
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(ClassOf(all.back()), ObjectClass::Point);
  EXPECT_EQ(all.back()->pointStyle, 3);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
