#include "document/engine_document_hooks.h"

namespace vel {
namespace {

EngineDocumentHooks g_defaultHooks;
EngineDocumentHooks* g_documentHooks = &g_defaultHooks;

}  // namespace

EngineDocumentHooks& DocumentHooks() {
  return *g_documentHooks;
}

void InstallEngineDocumentHooks(EngineDocumentHooks* hooks) {
  g_documentHooks = hooks != nullptr ? hooks : &g_defaultHooks;
}

}  // namespace vel
