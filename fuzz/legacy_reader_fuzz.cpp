// The reader of older single-sketch files over arbitrary bytes, through
// the document reader (which tells the two byte orders apart), with the
// document model installed. Whatever opens must save and open again.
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
    if (!document->pages.empty()) std::abort();
    return 0;
  }
  if (document->pages.empty()) return 0;
  // An older file always opens as a copy.
  if (result.status == vel::kStatusImportedLegacy && !result.openedAsCopy) std::abort();

  fuzz_support::CheckSavesAndRereads(document.get());
  return 0;
}
