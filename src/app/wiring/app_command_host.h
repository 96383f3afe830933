#pragma once
// The main program's side of the command rows. It starts with what the shell
// already knows; the rest of the host grows here with the frames.
#include "commands/command_host.h"

namespace vel {

class Modules;

class AppCommandHost : public CommandHost {
 public:
  // A command must not start while a long operation pumps messages.
  bool LongOperationBusy() override;
  bool ToolboxShown() override;
  bool TextPaletteShown() override;
  // The document of the frame's current child window.
  bool ActiveDocumentModified() override;
  bool ActiveDocumentHasFileName() override;
  // The frame's menu items and bar buttons of the row.
  void ComposeCommandText(const CommandRowChange& change) override;
  // The Transform menu's custom transformations follow the row of text kind
  // kTextKindTransformSection.
  void UpdateTransformSection(int32_t enabled) override;
  void RebuildTransformSection() override;
};

void InstallAppCommandHost(Modules& modules);

}  // namespace vel
