#pragma once
// Stepping through the shown custom tool on the active sketch: "下一步骤"
// builds one step, "所有步骤" the rest, each step its own undo step; the
// mapped givens and the objects made so far carry bit mark 30 so that
// deleting, undoing or redoing them reaches the stepping.
#include <cstdint>

#include "engine/runtime/clock.h"
#include "engine/sketch/engine_context.h"

namespace vel {

class ScriptState;
class Workspace;

class Modules;

struct GObj;

inline constexpr char16_t kStepAlertTitle[] = u"逐步提示";
inline constexpr char16_t kStepNotExistAlert[] =
    u"此对象目前不存在，在以后步骤中依赖于此对象的对象也可能不存在。\r\n"
    u"您绘台中正在拖动的对象可能可以把不在的条件变成存在。";
inline constexpr char16_t kStepDeleteAlert[] =
    u"正在删除的对象将停止您的自定义工具的进行，由于工具构造依赖于绘台上的这些对象。\r\n\r\n"
    u"您确定要删除吗?";

// Runs the next step (all: every remaining step) of the tool the script
// view's state shows; a start steps on the sketch given, which must be the
// current one.
void RunToolSteps(ScriptState& state, Sketch* sketch, bool all);
void EndToolStepping(bool keep, bool deselect, bool regenerate);
bool ToolSteppingActive();
// The mark-30 listener: whether the object's stepping mark may go.
bool OnToolStepObjectEvent(int32_t event, GObj* obj);
// Asked by the command that deletes the selection; false stops it.
bool ConfirmDeleteWhileStepping();
// The object of the step under the pointer (null: none) is drawn last.
void HighlightStepObject(GObj* obj);
// The object stepping made for step index k, or null.
GObj* SteppingObjectOfStep(int32_t k);

// Joins the stepping to the workspace's script state and the mark-30
// listener.
void InstallToolStepping(Modules& modules, Workspace& workspace);
void UninstallToolStepping(Modules& modules);

}  // namespace vel
