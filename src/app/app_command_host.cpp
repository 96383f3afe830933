#include "app/app_command_host.h"

#include "app/long_operation.h"

namespace vel {

bool AppCommandHost::LongOperationBusy() {
  return vel::LongOperationBusy();
}

void InstallAppCommandHost() {
  static AppCommandHost host;
  InstallCommandHost(&host);
}

}  // namespace vel
