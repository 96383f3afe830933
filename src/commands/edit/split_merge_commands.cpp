/*
 * Offers the split or merge that the selection allows and carries it out. SplitMergeCommandState
 * fills in the row's text, action and argument; SplitAction and MergeAction receive that argument
 * as their variant and hand it to the engine once other activities have ended. The installer
 * registers all three, so the state and the actions meet only through the command tables.
 */
#include "commands/edit/split_merge_commands.h"

#include "commands/command_rows.h"
#include "engine/objects/redefine.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Exactly a point and a text are selected.
bool PointAndText(const Sketch& sketch) {
  const GObj* first = sketch.At(sketch.selectionHead);
  const GObj* second = first != nullptr ? sketch.At(first->nextSelected) : nullptr;
  // The second object must also end the selection list, so a third selected object of whatever
  // kind rules the pair out.
  if (second == nullptr || sketch.At(second->nextSelected) != nullptr) return false;
  auto isPoint = [](const GObj* obj) { return GenusIsA(obj->genus, Genus::Point) == 1; };
  auto isText = [](const GObj* obj) { return GenusIsA(obj->genus, Genus::Text) == 1; };
  return (isPoint(first) && isText(second)) || (isText(first) && isPoint(second));
}

}  // namespace

int32_t SplitMergeCommandState(Sketch* sketch, int32_t, uint16_t, CommandState* out) {
  *out = CommandState{};
  // Set before the early returns, so a row that gets 0 still carries the general text and no
  // action left from an earlier call.
  out->text = static_cast<uint16_t>(kTextSplitMerge);
  if (sketch == nullptr || sketch->At(sketch->selectionHead) == nullptr) return 0;
  // Alternate mode tries the text-to-point merge first; only when that does not apply is the
  // engine asked, with the same flag.
  const bool alternate = CommandAlternateMode() != 0;
  // Texts merge to points only where a library carries the action out.
  if (alternate && PointAndText(*sketch) &&
      GetCommandAction(CommandAction::MergeTextToPoint) != nullptr) {
    out->text = static_cast<uint16_t>(kTextMergeTextToPoint);
    out->action = CommandAction::MergeTextToPoint;
    return 1;
  }
  SplitMergeOffer offer;
  if (!SplitMergeState(*sketch, alternate, &offer)) return 0;
  out->text = static_cast<uint16_t>(offer.text);
  out->kind = static_cast<uint16_t>(offer.textParameter);
  out->action = offer.action;
  out->argument = offer.variant;
  return 1;
}

void SplitAction(Sketch* sketch, int32_t variant) {
  if (sketch == nullptr) return;
  // A construction in progress ends first; motions go on, except those of
  // the object redefined, which the command stops.
  StopActivities(kActivityMotions | kActivityPaused);
  SplitCommand(*sketch, variant);
}

void MergeAction(Sketch* sketch, int32_t variant) {
  if (sketch == nullptr) return;
  StopActivities(kActivityMotions | kActivityPaused);
  MergeCommand(*sketch, variant);
}

void InstallSplitMergeCommands(Modules& modules) {
  InstallCommandStateHandler(modules, StateHandler::SplitMerge, &SplitMergeCommandState);
  InstallCommandAction(modules, CommandAction::Split, &SplitAction);
  InstallCommandAction(modules, CommandAction::Merge, &MergeAction);
}

}  // namespace vel
