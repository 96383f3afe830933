#include "document/memory_check.h"

#include "engine/messages.h"
#include "engine/reserve_alloc.h"
#include "engine/status.h"

namespace vel {

bool CheckMemoryReserve() {
  if (!IsMemoryLow()) return false;
  ShowEngineMessage(kStatusOutOfMemory, 0);
  return true;
}

}  // namespace vel
