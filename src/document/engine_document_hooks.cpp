#include "document/engine_document_hooks.h"

namespace vel {
namespace {

EngineDocumentHooks g_defaultHooks;
EngineDocumentHooks* g_hooks = &g_defaultHooks;

}  // namespace

EngineDocumentHooks& DocumentHooks() {
  return *g_hooks;
}

void InstallEngineDocumentHooks(EngineDocumentHooks* hooks) {
  g_hooks = hooks != nullptr ? hooks : &g_defaultHooks;
}

}  // namespace vel
