/*
 * Asks whether memory is low and, if so, shows the message and answers true.
 */
#include "document/memory_check.h"

#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/strings/messages.h"

namespace vel {

bool CheckMemoryReserve() {
  if (!IsMemoryLow()) return false;
  ShowEngineMessage(kStatusOutOfMemory, 0);
  return true;
}

}  // namespace vel
