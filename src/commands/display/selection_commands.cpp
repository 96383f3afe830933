#include "commands/display/selection_commands.h"

namespace vel {

void InstallSelectionCommands(Modules& /*modules*/) {}

}  // namespace vel
