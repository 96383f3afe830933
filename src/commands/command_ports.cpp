/*
 * Wraps the modules in force at the time of the call.
 */
#include "commands/command_ports.h"

namespace vel {

CommandPorts TheCommandPorts() {
  return CommandPorts(ProgramModules());
}

}  // namespace vel
