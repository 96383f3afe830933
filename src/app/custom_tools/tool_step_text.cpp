/*
 * Gives custom-tool steps access to the text style of a value object and to text layout, through a
 * stateless service that looks up the object's text record on each call.
 */
#include "app/custom_tools/tool_step_text.h"

#include "custom_tools/tool_instantiation.h"
#include "engine/services/modules.h"
#include "engine/sketch/gobj.h"
#include "text/text_node.h"
#include "text/text_object_style.h"

namespace vel {
namespace {

class ProgramStepText final : public StepText {
 public:
  bool ReadValueTextStyle(GObj* obj, TextStyle* out) override {
    ObjectTextRecord record;
    if (!GetObjectTextRecord(obj, &record) || record.style == nullptr) return false;
    *out = *record.style;
    return true;
  }

  void WriteValueTextStyle(Sketch& sketch, GObj* obj, const TextStyle& style) override {
    ObjectTextRecord record;
    // An object without a text record or style is left untouched.
    if (!GetObjectTextRecord(obj, &record) || record.style == nullptr) return;
    *record.style = style;
    // Both the tree pointer and what it points to may be null. The subtree is marked dirty before
    // the relayout, which follows in either case.
    if (record.tree != nullptr && *record.tree != nullptr) MarkTextSubtreeDirty(*record.tree);
    RelayoutObjectText(sketch, false, obj);
  }

  void RelayoutText(Sketch& sketch, GObj* obj) override { RelayoutObjectText(sketch, false, obj); }
};

}  // namespace

void InstallToolStepText(Modules& modules) {
  static ProgramStepText stepText;
  modules.Service<StepText>().Install(&stepText);
}

}  // namespace vel
