/*
 * Forwards to the hooks in the module registry, fetched anew on each call; an unset hook gives a
 * null sketch or a walk that visits nothing.
 */
#include "app/shell/open_documents.h"

#include "engine/services/modules.h"

namespace vel {
namespace {

const OpenDocumentsHooks& Hooks() {
  return ProgramModules().Hooks<OpenDocumentsHooks>().Get();
}

}  // namespace

Sketch* ActiveSketch() {
  Sketch* (*active)() = Hooks().activeSketch;
  return active != nullptr ? active() : nullptr;
}

void ForEachOpenDocumentSketch(SketchVisitor visit, void* data) {
  void (*forEach)(SketchVisitor, void*) = Hooks().forEachSketch;
  if (forEach != nullptr && visit != nullptr) forEach(visit, data);
}

}  // namespace vel
