/*
 * Finds the hooks that document code calls, falling back to one shared do-nothing object when no
 * layer is installed.
 */
#include "document/engine_document_hooks.h"

#include "engine/services/modules.h"

namespace vel {

EngineDocumentHooks& DocumentHooksIn(Modules& modules) {
  static EngineDocumentHooks defaults;  // answers nothing, keeps nothing
  EngineDocumentHooks* top = modules.Hooks<DocumentHooksChain>().Get().top;
  return top != nullptr ? *top : defaults;
}

}  // namespace vel
