#include "document/memory_check.h"

#include "engine/strings/messages.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/status.h"

namespace vel {

bool CheckMemoryReserve() {
  if (!IsMemoryLow()) return false;
  ShowEngineMessage(kStatusOutOfMemory, 0);
  return true;
}

}  // namespace vel
