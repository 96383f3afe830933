/*
 * Puts a layer that handles tool lists over the document hooks of a set of modules. Installing
 * builds the layer over the present hooks and makes it the chain's top; uninstalling puts the
 * hooks below back. The chain holds a plain pointer, while one static pointer shared by both
 * functions owns the layer and keeps it alive.
 */
#include "document/tool_list_hooks.h"

#include <memory>

#include "document/engine_document.h"
#include "document/engine_document_hooks.h"
#include "document/forwarding_document_hooks.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"

namespace vel {

namespace {

class ToolListHooks final : public ForwardingDocumentHooks {
 public:
  using ForwardingDocumentHooks::ForwardingDocumentHooks;

  Status AppendTool(SketchDocument* document, Sketch* tool) override {
    if (document == nullptr || tool == nullptr) return kStatusFailure;
    // The list is created with the document's first tool, so a document without tools has a null
    // list.
    if (document->tools == nullptr) {
      document->tools = ToolList::New(kToolListGrowth, document);
      if (document->tools == nullptr) return kStatusOutOfMemory;
    }
    ToolListEntry entry;
    entry.tool = tool;
    return ToolList::AppendKeepingCurrent(document->tools, entry) ? kStatusOk : kStatusOutOfMemory;
  }
  bool ToolListModified(ToolList* list) override { return ToolList::IsModified(list); }
  void ToolListSaved(ToolList* list) override { ToolList::MarkSaved(list); }
  int32_t ToolCount(ToolList* list) override { return list != nullptr ? list->Count() : 0; }
  Sketch* ToolSketch(ToolList* list, int32_t index) override {
    return list != nullptr ? list->ToolAt(index) : nullptr;
  }
  void HoldTool(ToolList* list, int32_t index, bool hold) override {
    // A null list or an index outside it is ignored.
    if (list == nullptr || index < 0 || index >= list->Count()) return;
    ToolListEntry& entry = list->entries[static_cast<size_t>(index)];
    if (hold) {
      // Holds are counted, so each needs its own release; a release at zero changes nothing.
      ++entry.useCount;
    } else if (entry.useCount > 0) {
      --entry.useCount;
    }
  }
  void FreeToolList(ToolList* list) override { ToolList::Free(list); }
};

// The layer of the modules last installed into (each set of modules has
// its own chain below it).
std::unique_ptr<ToolListHooks>& Installed() {
  static std::unique_ptr<ToolListHooks> hooks;
  return hooks;
}

}  // namespace

void InstallToolListHooks(Modules& modules) {
  auto& hooks = Installed();
  HookSlot<DocumentHooksChain>& chain = modules.Hooks<DocumentHooksChain>();
  // Installing again while the layer is on top would stack it over itself, so that call does
  // nothing.
  if (hooks != nullptr && chain.Get().top == hooks.get()) return;
  // Built before the chain changes, so that the hooks below it are the ones in place until now.
  auto layer = std::make_unique<ToolListHooks>(&DocumentHooksIn(modules));
  chain.Replace(&DocumentHooksChain::top, static_cast<EngineDocumentHooks*>(layer.get()));
  hooks = std::move(layer);
}

void UninstallToolListHooks(Modules& modules) {
  auto& hooks = Installed();
  if (hooks == nullptr) return;
  HookSlot<DocumentHooksChain>& chain = modules.Hooks<DocumentHooksChain>();
  // The top must move to the layer below before the reset destroys the object it points to.
  if (chain.Get().top == hooks.get()) chain.Replace(&DocumentHooksChain::top, hooks->Next());
  hooks.reset();
}

}  // namespace vel
