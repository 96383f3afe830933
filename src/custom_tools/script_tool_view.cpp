/*
 * Lets the script state read and edit a tool sketch in place through the ScriptTool interface. The
 * adapter holds bare pointers to the sketch and its list, so a destroyed tool has to be taken out
 * of the view first, which the hook installed at the end does. A null list stands for a tool of
 * the tool folder throughout. Changes go straight into the tool record, and MarkOwnerModified
 * flags the list entry separately.
 */
#include "custom_tools/script_tool_view.h"

#include <utility>

#include "custom_tools/custom_tool.h"
#include "custom_tools/new_tool_command.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/tool_record.h"
#include "engine/sketch/workspace.h"

namespace vel {
namespace {

class CustomToolScript : public ScriptTool {
 public:
  CustomToolScript(ToolList* owner, Sketch* tool) : owner_(owner), tool_(tool) {}
  const void* Identity() const override { return tool_; }
  Sketch* ToolSketch() override { return tool_; }
  ToolList* Owner() const { return owner_; }
  int32_t GivenCount() override { return tool_->tool.GivenCount(); }
  int32_t StepCount() override { return tool_->tool.StepCount(); }
  GObj* StepObject(int32_t k) override {
    if (k < 0 || k >= StepCount()) return nullptr;
    return tool_->At(tool_->tool.steps[static_cast<size_t>(k)]);
  }
  GObj* GivenObject(int32_t i) override {
    if (i < 0 || i >= GivenCount()) return nullptr;
    return tool_->At(tool_->tool.givens[static_cast<size_t>(i)].object);
  }
  // The position in the given array and the one in the step array can differ, because SwapGivens
  // reorders only the former. The object itself carries its step position.
  int32_t GivenStepIndex(int32_t i) override {
    GObj* obj = GivenObject(i);
    return obj != nullptr ? obj->givenIndex : -1;
  }
  int32_t GivenGenus(int32_t i) override {
    return i >= 0 && i < GivenCount() ? tool_->tool.givens[static_cast<size_t>(i)].genus : 0;
  }
  int32_t GivenEffectiveGenus(int32_t i) override {
    GObj* obj = GivenObject(i);
    if (obj == nullptr) return GivenGenus(i);
    return GObj::GetEffectiveGenus(*tool_, obj);
  }
  // The automatic flag lives on the given's object, not in the given record, so it stays with the
  // object when records are swapped.
  bool GivenAutomatic(int32_t i) override { return UsesLabel(GivenObject(i)); }
  void SetGivenAutomatic(int32_t i, bool automatic) override {
    if (GObj* obj = GivenObject(i)) SetUsesLabel(obj, automatic);
  }
  void SwapGivens(int32_t a, int32_t b) override {
    const int32_t n = GivenCount();
    if (a < 0 || b < 0 || a >= n || b >= n) return;
    std::swap(tool_->tool.givens[static_cast<size_t>(a)],
              tool_->tool.givens[static_cast<size_t>(b)]);
  }
  // The qualifier is needed: inside the class the member of the same name hides the free function.
  void SortGivensFirst() override { vel::SortGivensFirst(tool_); }
  std::u16string Name() override { return tool_->name; }
  bool HasComment() override { return tool_->tool.hasComment; }
  std::u16string Comment() override { return tool_->tool.comment; }
  // The separate flag tells an empty comment from none: a pointer to an empty string still sets
  // hasComment.
  void SetComment(const std::u16string* comment) override {
    tool_->tool.hasComment = comment != nullptr;
    tool_->tool.comment = comment != nullptr ? *comment : std::u16string();
  }
  bool InToolFolder() override { return owner_ == nullptr; }
  void MarkOwnerModified() override {
    if (owner_ == nullptr) return;
    for (ToolListEntry& entry : owner_->entries) {
      if (entry.tool == tool_) entry.flags |= kToolEntryChanged;
    }
  }

 private:
  ToolList* owner_;
  Sketch* tool_;
};

// Must run while the sketch is still alive, since letting go of a shown tool first saves the
// view's comment into it.
void ForgetDestroyedTool(Sketch* tool) {
  ScriptState& state = ScriptStateOf(CurrentWorkspace());
  if (tool != nullptr && state.Shows(tool)) state.ShowToolInScriptView(nullptr);
}

}  // namespace

// A null tool gives a null script, which ShowToolInScriptView takes as showing nothing.
std::unique_ptr<ScriptTool> MakeScriptTool(ToolList* owner, Sketch* tool) {
  if (tool == nullptr) return nullptr;
  return std::make_unique<CustomToolScript>(owner, tool);
}

void ShowCustomToolScript(ToolList* owner, Sketch* tool) {
  ScriptStateOf(CurrentWorkspace()).ShowToolInScriptView(MakeScriptTool(owner, tool));
}

// Test the tool, not the owner, to learn whether something is shown: a tool-folder tool answers
// with a null owner.
void ShownCustomToolScript(ToolList** owner, Sketch** tool) {
  *owner = nullptr;
  *tool = nullptr;
  auto* shown = dynamic_cast<CustomToolScript*>(ScriptStateOf(CurrentWorkspace()).ShownTool());
  if (shown == nullptr) return;
  *owner = shown->Owner();
  *tool = shown->ToolSketch();
}

void UpdateScriptTitleOf(Sketch* tool) {
  ScriptStateOf(CurrentWorkspace()).UpdateScriptViewTitle(tool);
}

namespace {

class ScriptViewOfTools final : public ScriptViewTools {
 public:
  void ShowTool(ToolList* owner, Sketch* tool) override { ShowCustomToolScript(owner, tool); }
  void ShownTool(ToolList** owner, Sketch** tool) override { ShownCustomToolScript(owner, tool); }
};

}  // namespace

void InstallScriptToolView(Modules& modules) {
  // Static because the service is given its address, which has to stay valid after this function
  // returns.
  static ScriptViewOfTools tools;
  modules.Service<ScriptViewTools>().Install(&tools);
  modules.Hooks<ToolDestroyedHook>().Install({&ForgetDestroyedTool});
}

}  // namespace vel
