#include "commands/command_host.h"

#include "engine/engine_context.h"
#include "engine/messages.h"
#include "engine/reserve_alloc.h"
#include "engine/services/pointer_services.h"

namespace vel {
namespace {

constexpr int32_t kOutOfMemoryMessage = 100;

CommandHost g_defaultHost;
CommandHost* g_host = &g_defaultHost;

}  // namespace

Sketch* CommandHost::ActiveDocumentSketch() {
  return DisplayedSketch();
}

bool CommandHost::ReestablishMemoryReserve() {
  AllocateReserves();
  if (HasLargeReserve()) return true;
  ShowEngineMessage(kOutOfMemoryMessage, 0);
  return false;
}

int32_t CommandHost::PointerState() {
  return PointerSvc().PointerState();
}

CommandHost& CommandHostSvc() {
  return *g_host;
}

void InstallCommandHost(CommandHost* host) {
  g_host = host != nullptr ? host : &g_defaultHost;
}

}  // namespace vel
