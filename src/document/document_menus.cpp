#include "document/document_menus.h"

#include <span>

#include "document/engine_document.h"
#include "document/engine_document_hooks.h"

namespace vel {
namespace {

constexpr Status kLastGoodMenuResult = 2;

bool g_documentMenusInstalled = false;

}  // namespace

Status InstallDocumentMenus(const SketchDocument* document) {
  const bool hasMenus = document != nullptr && !document->menus.empty();
  if (!hasMenus && !g_documentMenusInstalled) return kStatusOk;

  EngineDocumentHooks& hooks = DocumentHooksIn(document->modules);
  Status result = kStatusFailure;
  if (hasMenus) {
    const std::vector<uint8_t>& block = document->menus.front();
    result = hooks.BuildMenuBar(std::span<const uint8_t>(block.data(), block.size()));
    if (result <= kLastGoodMenuResult) {
      g_documentMenusInstalled = true;
      return result;
    }
  }
  g_documentMenusInstalled = false;
  const std::span<const uint8_t> custom = hooks.ApplicationMenuBlock();
  if (!custom.empty()) {
    result = hooks.BuildMenuBar(custom);
    if (result <= kLastGoodMenuResult) return result;
  }
  return hooks.BuildMenuBar(hooks.BuiltInMenuBlock());
}

bool DocumentMenusInstalled() {
  return g_documentMenusInstalled;
}

void ResetInstalledMenusForTesting() {
  g_documentMenusInstalled = false;
}

}  // namespace vel
