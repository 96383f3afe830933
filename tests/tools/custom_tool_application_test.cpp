// A custom tool made from a construction and applied click by click with
// the toolbox's custom tool: the givens are clicked (or placed), the
// tool's steps are built in the sketch once the last given is there, and
// the whole application is one history step named after the tool.
#include <gtest/gtest.h>

#include <vector>

#include "constructions/point.h"
#include "custom_tools/custom_tool_script.h"
#include "custom_tools/new_tool_command.h"
#include "custom_tools/tool_build.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "interaction/current_tool.h"
#include "placed_point.h"
#include "support/test_workspace.h"
#include "tool_fixture.h"

namespace vel::testing {
namespace {

class CustomToolApplicationTest : public ToolFixture {
 protected:
  void TearDown() override {
    ReleaseCurrentCustomTool();
    ToolList::Free(list);
    list = nullptr;
    ToolFixture::TearDown();
  }

  // A segment drawn with the segment tool and its midpoint; the tool is
  // made of its endpoints and the midpoint.
  void MakeMidpointTool() {
    UseTool(kToolSegment);
    Click(100, 100);
    Click(300, 100);
    StopTool();
    ASSERT_EQ(OfClass(ObjectClass::Straight).size(), 1u);
    GObj* segment = OfClass(ObjectClass::Straight)[0];
    HeapHandle parents = 0;
    ASSERT_EQ(sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(segment->self)), 1);
    GObj* midpoint = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Midpoint), parents, 0,
                                              nullptr, 0, true, false, nullptr);
    ASSERT_NE(midpoint, nullptr);
    GObj::Recompute(*sketch, midpoint, nullptr, true);
    ClearSelection(*sketch);
    SelectObject(*sketch, ParentAt(*sketch, segment, 0));
    SelectObject(*sketch, ParentAt(*sketch, segment, 1));
    SelectObject(*sketch, midpoint);
    Sketch* tool = nullptr;
    ASSERT_EQ(CreateToolFromSelection(*sketch, &tool), 0);
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->tool.GivenCount(), 2);
    list = ToolList::New(0, nullptr);
    ASSERT_TRUE(ToolList::Append(list, tool, 0));
    SetCurrentCustomToolEntry(list, 0);
    ClearSelection(*sketch);
  }

  std::vector<GObj*> Midpoints() const {
    std::vector<GObj*> out;
    for (GObj* obj : Objects()) {
      if (RowOf(*obj) == ConstraintRow::Midpoint) out.push_back(obj);
    }
    return out;
  }

  ToolList* list = nullptr;
};

TEST_F(CustomToolApplicationTest, TwoClicksBuildTheToolsStepsAsOneHistoryStep) {
  ASSERT_NO_FATAL_FAILURE(MakeMidpointTool());
  Sketch* tool = list->ToolAt(0);
  const int steps = UndoSteps();
  SelectCustomToolMode(TestMachine(), tool);
  ASSERT_EQ(CurrentTool(TestMachine()), kToolAppliedCustom);

  // Two new free points: after the first nothing is built yet.
  Click(100, 300);
  EXPECT_EQ(Midpoints().size(), 1u);
  Click(300, 340);
  ASSERT_EQ(Midpoints().size(), 2u);
  GObj* made = Midpoints()[1];
  // The hidden segment step lies between the two new points.
  GObj* segment = ParentAt(*sketch, made, 0);
  ASSERT_NE(segment, nullptr);
  EXPECT_NE(segment->hidden, 0);
  EXPECT_EQ(At(ParentAt(*sketch, segment, 0)).x, 100);
  EXPECT_EQ(At(ParentAt(*sketch, segment, 1)).y, 340);
  EXPECT_DOUBLE_EQ(AsPoint(made)->x, 200.0);
  EXPECT_DOUBLE_EQ(AsPoint(made)->y, 320.0);
  EXPECT_TRUE(IsSelected(made));
  EXPECT_EQ(UndoSteps(), steps + 1);

  // Existing points are matched by clicking them; the identical midpoint
  // is not made twice.
  Click(100, 100);
  Click(300, 100);
  EXPECT_EQ(Midpoints().size(), 2u);

  // Undo takes the application back whole.
  StopTool();
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(Midpoints().size(), 1u);
  EXPECT_EQ(OfClass(ObjectClass::Point).size(), 3u);
}

TEST_F(CustomToolApplicationTest, WithoutAToolThereIsNoScript) {
  EXPECT_EQ(MakeCustomToolScript(*sketch, nullptr), nullptr);
  ASSERT_NO_FATAL_FAILURE(MakeMidpointTool());
  std::unique_ptr<ToolScript> script = MakeCustomToolScript(*sketch, list->ToolAt(0));
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GivenCount(), 2);
  EXPECT_EQ(script->GivenGenus(0), ToIndex(Genus::Point));
  EXPECT_EQ(script->Name(), u"工具#1");
  EXPECT_EQ(script->SourceGivenIndex(1), 1);
  EXPECT_EQ(script->SourceGivenIndex(2), -1);
}

// The script builds its steps in the sketch it is given, which need not
// be the current one.
TEST_F(CustomToolApplicationTest, AScriptBuildsInTheSketchItIsGiven) {
  ASSERT_NO_FATAL_FAILURE(MakeMidpointTool());
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->defaults = sketch->defaults;
  GObj* a = fakes::CreatePlacedPoint(*other, 10, 20);
  GObj* b = fakes::CreatePlacedPoint(*other, 30, 40);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const size_t oursBefore = Objects().size();
  std::unique_ptr<ToolScript> script = MakeCustomToolScript(*other, list->ToolAt(0));
  ASSERT_NE(script, nullptr);
  std::vector<ToolStepResult> built;
  ASSERT_EQ(script->InstantiateSteps(*other, 1, {a, b}, &built), 0);
  GObj* midpoint = nullptr;
  for (const ToolStepResult& step : built) {
    EXPECT_EQ(other->At(step.object->self), step.object);
    if (RowOf(*step.object) == ConstraintRow::Midpoint) midpoint = step.object;
  }
  ASSERT_NE(midpoint, nullptr);
  EXPECT_DOUBLE_EQ(AsPoint(midpoint)->x, 20.0);
  EXPECT_DOUBLE_EQ(AsPoint(midpoint)->y, 30.0);
  EXPECT_EQ(Objects().size(), oursBefore);
  DestroySketch(other);
}

}  // namespace
}  // namespace vel::testing
