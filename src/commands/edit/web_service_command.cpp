#include "commands/edit/web_service_command.h"

namespace vel {

void InstallWebServiceCommand(Modules& /*modules*/) {}

}  // namespace vel
