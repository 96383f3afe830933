/*
 * Lets menu items show and change the shape and direction of the selected tick marks. The state
 * handler surveys the selection on each query, reduces it to one common shape and one common
 * direction, and fills in the item's text, check mark and argument. The action passes that
 * argument unchanged to TickMark::SetStyleOfSelection, so the two must agree on its encoding.
 */
#include "commands/display/marker_style_commands.h"

#include "commands/command_rows.h"
#include "commands/state_program.h"
#include "constructions/tick_mark.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The texts "线型" .. "左箭头" of StringList::CommandText follow this one.
constexpr uint16_t kFirstMarkerStyleText = 269;
// Both marks are negative, so neither can equal an item's value when the check mark is decided.
constexpr int32_t kMixed = -1;
constexpr int32_t kNone = -2;

// What the selected tick marks have in common.
struct SelectedMarks {
  bool any = false;
  bool anyDirected = false;   // a mark whose shape is not plain strokes
  int32_t shape = kNone;      // 0..3, or mixed
  int32_t direction = kNone;  // 1 along, 0 against, or mixed; directed marks only
};

// Folds one more value into the result so far: 2 then 2 stays 2, 2 then 3 gives kMixed, which then
// matches no later value.
int32_t Common(int32_t sofar, int32_t value) {
  if (sofar == kNone) return value;
  return sofar == value ? sofar : kMixed;
}

SelectedMarks Survey(const Sketch& sketch) {
  SelectedMarks marks;
  for (const GObj* obj = sketch.At(sketch.selectionHead); obj != nullptr;
       obj = sketch.At(obj->nextSelected)) {
    if (!GenusIsA(obj->genus, Genus::TickMark) || !HasTickMarkLayout(obj)) continue;
    const TickMarkSettings& data = AsTickMark(obj)->data;
    marks.any = true;
    marks.shape = Common(marks.shape, data.style);
    // Style 0 has no direction, so a plain mark beside a forward arrow leaves the direction at 1,
    // not mixed.
    if (data.style != 0) {
      marks.anyDirected = true;
      marks.direction = Common(marks.direction, data.pointsForward != 0 ? 1 : 0);
    }
  }
  return marks;
}

void SetMarkerStyleCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  TickMark::SetStyleOfSelection(sketch, argument);
}

}  // namespace

int32_t MarkerStyleCommandState(Sketch* sketch, int32_t, uint16_t parameter, CommandState* out) {
  const int32_t value = parameter <= kTickPointBack ? parameter : 0;
  out->text = static_cast<uint16_t>(kFirstMarkerStyleText + value);
  out->kind = 0;
  out->action = CommandAction::SetMarkerStyle;
  out->argument = value | (CommandAlternateMode() != 0 ? kTickKeepDefaults : 0);
  if (sketch == nullptr) return 0;
  const SelectedMarks marks = Survey(*sketch);
  if (!marks.any) return 0;
  if (value <= kTickStyleLast) {
    if (marks.shape == value) out->kind = kKindChecked;
    return 1;
  }
  const int32_t wanted = value == kTickPointForward ? 1 : 0;
  if (marks.direction == wanted) {
    out->kind = kKindChecked;
    return 1;
  }
  // Differing directions leave both direction items enabled but unchecked; plain marks alone
  // disable them.
  return marks.anyDirected ? 1 : 0;
}

void InstallMarkerStyleCommands(Modules& modules) {
  InstallCommandStateHandler(modules, StateHandler::MarkerStyle, &MarkerStyleCommandState);
  InstallCommandAction(modules, CommandAction::SetMarkerStyle, &SetMarkerStyleCommand);
}

}  // namespace vel
