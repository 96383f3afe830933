/*
 * Connects captions to the program by installing their classes and drawing, handing the box
 * drawing its caption painter and binding the merge action to its command.
 */
#include "app/caption_wiring.h"

#include "commands/command_table.h"
#include "commands/split_merge_commands.h"
#include "render/box_drawing.h"
#include "text/captions.h"
#include "text/captions_draw.h"

namespace vel {

void InstallCaptionWiring() {
  InstallCaptions();
  InstallCaptionDrawing();
  SetCaptionPainter(&DrawCaption);
  SetCommandAction(kActionMergeTextToPoint, [](int32_t) { MergeTextToPointCommand(); });
}

void UninstallCaptionWiring() {}

}  // namespace vel
