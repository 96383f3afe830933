/*
 * Installs captions, their drawing and the merge command, and extends the Split/Merge row to a
 * text merged to a point. The row's state handler and the Split action are each wrapped: the text
 * case is answered here, the rest goes to the handler kept from before. Those handlers must be in
 * place when InstallTextFromPointSplit runs, or there is nothing to pass on to.
 */
#include "app/wiring/caption_wiring.h"

#include "commands/command_table.h"
#include "commands/edit/split_merge_commands.h"
#include "engine/objects/caption_record.h"
#include "engine/objects/redefine.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "render/box_drawing.h"
#include "text/captions.h"
#include "text/captions_draw.h"

namespace vel {
namespace {

// The Split/Merge item's variant that releases a text merged to a point.
constexpr int32_t kSplitTextFromPoint = 2;
// "从^B分离^A": the selected object and its first parent.
constexpr uint16_t kSplitFromParentWording = 6;

CommandStateHandler g_splitMergeState = nullptr;
CommandActionFn g_split = nullptr;

GObj* OnlySelectedTextOnPoint(const Sketch* sketch) {
  if (sketch == nullptr) return nullptr;
  GObj* only = sketch->At(sketch->selectionHead);
  // A second selected object rules the text case out, so a mixed selection gets the wrapped
  // answer.
  if (only == nullptr || sketch->At(only->nextSelected) != nullptr) return nullptr;
  return HasCaptionLayout(only) && RowOf(*only) == ConstraintRow::PeggedText ? only : nullptr;
}

// A text merged to a point, selected alone, is split from its point.
int32_t TextOrRowSplitMergeState(Sketch* sketch, int32_t row, uint16_t parameter,
                                 CommandState* out) {
  if (OnlySelectedTextOnPoint(sketch) != nullptr) {
    *out = CommandState{};
    out->text = static_cast<uint16_t>(kTextSplitFrom);
    out->kind = kSplitFromParentWording;
    out->action = CommandAction::Split;
    // Comes back as the variant of TextOrRowSplitAction, which tells this case from the other
    // splits.
    out->argument = kSplitTextFromPoint;
    return 1;
  }
  if (g_splitMergeState == nullptr) {
    *out = CommandState{};
    return 0;
  }
  return g_splitMergeState(sketch, row, parameter, out);
}

void TextOrRowSplitAction(Sketch* sketch, int32_t variant) {
  if (variant == kSplitTextFromPoint) {
    // The selection is checked again, since it may have changed after the state was asked; then
    // nothing happens.
    if (GObj* text = OnlySelectedTextOnPoint(sketch)) ReleaseCaptionFromPoint(*sketch, text);
    return;
  }
  if (g_split != nullptr) g_split(sketch, variant);
}

}  // namespace

void InstallCaptionWiring(Modules& modules) {
  InstallCaptions(modules);
  InstallCaptionDrawing(modules);
  InstallCommandAction(modules, CommandAction::MergeTextToPoint,
                       [](Sketch* sketch, int32_t) { MergeTextToPointCommand(sketch); });
}

void InstallTextFromPointSplit(Modules& modules) {
  // Wrapped once: a second install keeps the answers wrapped first.
  const CommandStateHandler state =
      ReplaceCommandStateHandler(modules, StateHandler::SplitMerge, &TextOrRowSplitMergeState);
  // On a second install the handler replaced is this wrapper itself; storing it would make it call
  // itself without end.
  if (state != &TextOrRowSplitMergeState) g_splitMergeState = state;
  const CommandActionFn split =
      ReplaceCommandAction(modules, CommandAction::Split, &TextOrRowSplitAction);
  if (split != &TextOrRowSplitAction) g_split = split;
}

}  // namespace vel
