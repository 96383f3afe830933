#pragma once
// What the commands use of the modules above them, by concern: the dialogs
// they open, the user interface around the command rows, what the
// selection census asks and the deferred check of the Locus command. Each is an interface with
// do-nothing defaults, looked up in the modules the ports were made from at each use (the ports are
// cheap to make and copy).
#include "commands/census_host.h"
#include "commands/command_dialogs.h"
#include "commands/command_host.h"
#include "engine/services/modules.h"

namespace vel {

class CommandPorts {
 public:
  explicit CommandPorts(Modules& modules) : modules_(&modules) {}

  CommandDialogs& Dialogs() const { return modules_->Service<CommandDialogs>().Get(); }
  CommandHost& Host() const { return modules_->Service<CommandHost>().Get(); }
  CensusHost& Census() const { return modules_->Service<CensusHost>().Get(); }
  DeferredCheck& Deferred() const { return modules_->Service<DeferredCheck>().Get(); }

 private:
  Modules* modules_;
};

// The ports of the modules in force, for the commands that are not yet
// handed their ports by the sketch they run on.
CommandPorts TheCommandPorts();

}  // namespace vel
