#pragma once
// A document page with the pointer state machine, the construction tools
// and the built-in tool scripts installed: tests point, press and release
// as the view does and look at what the tools built.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "constructions/class_access.h"
#include "custom_tools/tool_scripts.h"
#include "document_test_support.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "fakes/scoped_service.h"
#include "interaction/construction_tool_state.h"
#include "interaction/construction_tools.h"
#include "interaction/hit_testing.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"
#include "support/test_workspace.h"

namespace vel::testing {

inline constexpr int32_t kShift = 0x123;

class ToolFixture : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    AllocateReserves();
    fakes::ReplaceService<PointerServices>(nullptr);  // the real machine instead of the fake
    InstallPointerStateMachine(ProgramModules(), TestWorkspace());
    Machine().Reset(sketch);
    Machine().Settings() = PointerSettings{};
    InstallToolScripts(ProgramModules());
    InstallConstructionTools(ProgramModules());
  }
  void TearDown() override {
    UninstallConstructionTools();
    Machine().Reset(sketch);
    DocumentFixture::TearDown();
  }

  static PointerStateMachine& Machine() { return TestMachine(); }
  static ScreenPoint P(int x, int y) {
    return ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  }

  // Makes the tool current as the toolbox does.
  void UseTool(int32_t tool) {
    const int32_t previous = Machine().Settings().tool;
    if (previous != tool) PointerTools().For(previous).Deactivate(TestMachine(), previous);
    Machine().Settings().tool = tool;
    ASSERT_EQ(PointerTools().For(tool).Activate(TestMachine(), *sketch, tool), 0);
  }
  // Stops what the current tool has in progress (Escape, a command).
  void StopTool() {
    const int32_t tool = Machine().Settings().tool;
    PointerTools().For(tool).Deactivate(TestMachine(), tool);
  }

  void Move(int x, int y, int32_t flags = 0) { Machine().OnPointerMove(sketch, flags, P(x, y)); }
  void Click(int x, int y, int32_t flags = 0) {
    Move(x, y, flags);
    Machine().OnPointerDown(sketch, flags, P(x, y));
    Machine().OnPointerUp(sketch, flags, P(x, y));
  }
  void Stroke(int x0, int y0, int x1, int y1, int32_t flags = 0) {
    Move(x0, y0, flags);
    Machine().OnPointerDown(sketch, flags, P(x0, y0));
    Move((x0 + x1) / 2, (y0 + y1) / 2, flags);
    Move(x1, y1, flags);
    Machine().OnPointerUp(sketch, flags, P(x1, y1));
  }
  // A double click as the view delivers it: press, release, double click, release.
  void DoubleClick(int x, int y) {
    Move(x, y);
    Machine().OnPointerDown(sketch, 0, P(x, y));
    Machine().OnPointerUp(sketch, 0, P(x, y));
    Machine().OnPointerDoubleClick(sketch, 0, P(x, y));
    Machine().OnPointerUp(sketch, 0, P(x, y));
  }

  // The sketch's objects in list order, without the tool's preview.
  std::vector<GObj*> Objects() const {
    std::vector<GObj*> out;
    for (ObjRef ref = sketch->firstObject; ref > 0;) {
      GObj* obj = sketch->At(ref);
      if (obj == nullptr) break;
      if (!IsUnderConstruction(*sketch, obj)) out.push_back(obj);
      ref = obj->next;
    }
    return out;
  }
  std::vector<GObj*> OfClass(ObjectClass objectClass) const {
    std::vector<GObj*> out;
    for (GObj* obj : Objects()) {
      if (ClassOf(obj) == objectClass) out.push_back(obj);
    }
    return out;
  }
  int UndoSteps() const {
    int n = 0;
    for (UndoRecord* r = sketch->undoCurrent; r != nullptr; r = r->prev) ++n;
    return n;
  }
  static PointD At(const GObj* point) { return PointD{AsPoint(point)->x, AsPoint(point)->y}; }
  static double Dist(PointD a, PointD b) { return std::hypot(a.x - b.x, a.y - b.y); }
};

}  // namespace vel::testing
