#include "commands/display/style_commands.h"

namespace vel {

void InstallStyleCommands(Modules& /*modules*/) {}

}  // namespace vel
