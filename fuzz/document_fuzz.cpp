// The document reader over arbitrary bytes, with the point, straight,
// circle, measurement, calculation, caption and action-button classes
// installed (texts
// over the node model alone: they take no room). Whatever loads is
// saved again and that file must load again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document_model.h"
#include "engine/services/modules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzz_support::InstallDocumentModel() || size > (1u << 20)) return 0;
  vel::SketchDocument* raw = nullptr;
  if (vel::NewSketchDocument(nullptr, vel::ProgramModules(), &raw) != vel::kStatusOk) return 0;
  const vel::SketchDocumentPtr document(raw);
  const vel::LoadResult result =
      vel::LoadDocumentFromMemory(data, static_cast<uint32_t>(size), document.get(), false);
  if (vel::IsFailure(result.status)) {
    // A refused file leaves nothing behind.
    if (!document->pages.empty() || document->currentPage != nullptr) std::abort();
    return 0;
  }
  if (document->pages.empty()) return 0;

  fuzz_support::CheckSavesAndRereads(document.get());
  return 0;
}
