/*
 * Picks the menu bar by trying the document's first menu block, then the application's block, then
 * the built-in one. A flag in the current workspace remembers whether a document's menus are in
 * place, so that switching between documents without menus rebuilds nothing.
 */
#include "document/document_menus.h"

#include <span>

#include "document/engine_document.h"
#include "document/engine_document_hooks.h"
#include "engine/sketch/workspace.h"

namespace vel {
namespace {

constexpr Status kLastGoodMenuResult = 2;

// Whether the document's own menus are on the program's menu bar: kept by
// its workspace.
struct DocumentMenusState {
  bool installed = false;
};
bool& DocumentMenusOn() {
  return CurrentWorkspace().Part<DocumentMenusState>().installed;
}

}  // namespace

Status InstallDocumentMenus(const SketchDocument* document) {
  const bool hasMenus = document != nullptr && !document->menus.empty();
  if (!hasMenus && !DocumentMenusOn()) return kStatusOk;

  EngineDocumentHooks& hooks = DocumentHooksIn(document->modules);
  Status result = kStatusFailure;
  if (hasMenus) {
    const std::vector<uint8_t>& block = document->menus.front();
    result = hooks.BuildMenuBar(std::span<const uint8_t>(block.data(), block.size()));
    if (result <= kLastGoodMenuResult) {
      DocumentMenusOn() = true;
      return result;
    }
  }
  // Cleared before the fallbacks are tried: from here on no document block can be installed,
  // whichever fallback succeeds. An empty application block is passed over without a build.
  DocumentMenusOn() = false;
  const std::span<const uint8_t> custom = hooks.ApplicationMenuBlock();
  if (!custom.empty()) {
    result = hooks.BuildMenuBar(custom);
    if (result <= kLastGoodMenuResult) return result;
  }
  return hooks.BuildMenuBar(hooks.BuiltInMenuBlock());
}

bool DocumentMenusInstalled() {
  return DocumentMenusOn();
}

}  // namespace vel
