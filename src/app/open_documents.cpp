/*
 * Answers which sketch is active and visits the open documents' sketches by forwarding to one
 * shared set of hooks; an unset hook gives null or no visit.
 */
#include "app/open_documents.h"

namespace vel {
namespace {

OpenDocumentsHooks g_hooks;

}  // namespace

void SetOpenDocumentsHooks(const OpenDocumentsHooks& hooks) {
  g_hooks = hooks;
}

Sketch* ActiveSketch() {
  return g_hooks.activeSketch != nullptr ? g_hooks.activeSketch() : nullptr;
}

void ForEachOpenDocumentSketch(SketchVisitor visit, void* data) {
  if (g_hooks.forEachSketch != nullptr && visit != nullptr) g_hooks.forEachSketch(visit, data);
}

}  // namespace vel
