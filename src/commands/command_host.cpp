#include "commands/command_host.h"

#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/services/pointer_services.h"
#include "engine/sketch/engine_context.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

constexpr int32_t kOutOfMemoryMessage = 100;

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

PointerStateId CommandHost::PointerState() {
  return PointerSvc().PointerState();
}

void CommandHost::CompletePendingPointerAction(Sketch* sketch) {
  // A hover tracker ends as when the pointer leaves it; a drag handle's
  // action ends its tracking.
  if (PointerSvc().PointerState() == PointerStateId::TrackerHover) {
    PointerSvc().CancelPointerInteraction(sketch);
  } else {
    PointerSvc().EndTrackingSession();
  }
}

CommandHost& CommandHostSvc() {
  return ProgramModules().Service<CommandHost>().Get();
}

}  // namespace vel
