/*
 * Holds the single PointerHandlers object, built on its first use.
 */
#include "interaction/pointer_handlers.h"

namespace vel {

PointerHandlers& ThePointerHandlers() {
  static PointerHandlers handlers;
  return handlers;
}

}  // namespace vel
