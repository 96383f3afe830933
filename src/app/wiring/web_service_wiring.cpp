#include "app/wiring/web_service_wiring.h"

namespace vel {

void InstallWebServiceWiring(Modules& /*modules*/) {}

}  // namespace vel
