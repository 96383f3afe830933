/*
 * Hands the tool step code three functions for reading, writing and laying out an object's text,
 * so that it reaches the text system only through these hooks.
 */
#include "app/tool_step_text.h"

#include "commands/tool_instantiation.h"
#include "engine/gobj.h"
#include "text/text_node.h"
#include "text/text_object_style.h"

namespace vel {
namespace {

bool ReadValueTextStyle(GObj* obj, TextStyle* out) {
  ObjectTextRecord record;
  if (!GetObjectTextRecord(obj, &record) || record.style == nullptr) return false;
  *out = *record.style;
  return true;
}

// Writes through the record's pointer into the object's own style, then marks the text tree dirty
// before the new layout. Objects without a text record or style are left untouched.
void WriteValueTextStyle(GObj* obj, const TextStyle& style) {
  ObjectTextRecord record;
  if (!GetObjectTextRecord(obj, &record) || record.style == nullptr) return;
  *record.style = style;
  if (record.tree != nullptr && *record.tree != nullptr) MarkTextSubtreeDirty(*record.tree);
  RelayoutObjectText(false, obj);
}

void RelayoutText(GObj* obj) {
  RelayoutObjectText(false, obj);
}

}  // namespace

void InstallToolStepText([[maybe_unused]] Modules& modules) {
  StepTextHooks hooks;
  hooks.readValueTextStyle = &ReadValueTextStyle;
  hooks.writeValueTextStyle = &WriteValueTextStyle;
  hooks.relayoutText = &RelayoutText;
  SetStepTextHooks(hooks);
}

}  // namespace vel
