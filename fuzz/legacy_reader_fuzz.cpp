// The reader of older single-sketch files over arbitrary bytes, through
// the document reader (which tells the two byte orders apart), with the
// point, straight, circle, value and caption classes installed. Whatever
// opens must save and open again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "constructions/install.h"
#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/stream.h"
#include "engine/engine_init.h"
#include "engine/reserve_alloc.h"
#include "engine/services/text_node_services.h"
#include "text/captions.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "values/install.h"

namespace {

class ModelTextServices : public vel::TextNodeServices {
 public:
  vel::TextNode* CreateTextNode(int32_t type, vel::TextNode* parent, int32_t extra) override {
    return vel::CreateTextNode(type, parent, extra);
  }
  void SetRunText(vel::TextNode* run, const char16_t* text, int32_t length) override {
    vel::SetRunText(run, text, length);
  }
  void FreeTextNode(vel::TextNode* node) override { vel::FreeTextNode(node); }
  vel::TextNode* CloneTextNode(vel::TextNode* node) override { return vel::CloneTextNode(node); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    if (vel::InitEngine() == 0) return false;
    vel::InstallConstructions();
    vel::InstallValues();
    static ModelTextServices texts;
    vel::InstallTextNodeServices(&texts);
    vel::InstallCaptions();
    return true;
  }();
  if (!ready || size > (1u << 20)) return 0;
  vel::SketchDocument* raw = nullptr;
  if (vel::NewSketchDocument(nullptr, &raw) != vel::kStatusOk) return 0;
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

  vel::StreamHandle out = vel::kNoStream;
  if (vel::OpenMemoryStream(0, true, &out) != vel::kStatusOk) return 0;
  const vel::Status saved = vel::SaveSketchDocument(document.get(), out, vel::kCurrentSaveFormat);
  uint32_t length = 0;
  void* block = vel::TakeMemoryStreamBlock(out, &length);
  if (!vel::IsFailure(saved) && block != nullptr) {
    vel::SketchDocument* again = nullptr;
    if (vel::NewSketchDocument(nullptr, &again) == vel::kStatusOk) {
      const vel::SketchDocumentPtr reread(again);
      const vel::LoadResult status = vel::LoadDocumentFromMemory(static_cast<const uint8_t*>(block),
                                                                 length, reread.get(), false);
      if (vel::IsFailure(status.status) || reread->pages.size() != document->pages.size()) {
        std::abort();
      }
    }
  }
  vel::FreeMemory(block);
  return 0;
}
