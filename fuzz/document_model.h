// What the document fuzz targets share: the object classes and the text
// node model installed once, and the check that whatever loads saves and
// loads again, page for page.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "constructions/install.h"
#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/file_string.h"
#include "document/legacy_hooks.h"
#include "document/stream.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "interaction/action_button.h"
#include "interaction/action_button_codec.h"
#include "text/caption_records.h"
#include "text/captions.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "values/install.h"

namespace fuzz_support {

// Texts over the node model alone: they take no room.
class ModelTextServices : public vel::TextNodeServices {
 public:
  vel::TextNode* CreateTextNode(vel::TextNodeKind type, vel::TextNode* parent,
                                int32_t extra) override {
    return vel::CreateTextNode(type, parent, extra);
  }
  void SetRunText(vel::TextNode* run, const char16_t* text, int32_t length) override {
    vel::SetRunText(run, text, length);
  }
  void FreeTextNode(vel::TextNode* node) override { vel::FreeTextNode(node); }
  vel::TextNode* CloneTextNode(vel::TextNode* node) override { return vel::CloneTextNode(node); }
};

// Number tables and buttons of older files, as the program reads them.
inline void InstallLegacyHooks() {
  vel::LegacyReaderHooks hooks;
  hooks.readTable = [](const uint8_t* data, int32_t size, bool bigEndian,
                       vel::LegacyTableCells* out) {
    vel::LegacyTable table;
    int32_t consumed = 0;
    const vel::Status status = vel::ReadLegacyTableRecord(data, size, bigEndian, &table, &consumed);
    out->columns = table.columns;
    out->rows = table.rows;
    out->cellsRead = table.cellsRead;
    out->cells = std::move(table.cells);
    return status;
  };
  hooks.newButtonRecord = [](int32_t type, int32_t left, int32_t top) -> void* {
    auto* record = new vel::ButtonCreation;
    record->type = type;
    record->left = left;
    record->top = top;
    return record;
  };
  hooks.freeButtonRecord = [](void* record) {
    auto* button = static_cast<vel::ButtonCreation*>(record);
    delete[] button->text;
    delete button;
  };
  vel::ProgramModules().Hooks<vel::LegacyReaderHooks>().Install(hooks);
}

// Points, straights, circles, values, captions and action buttons; false
// when the engine cannot start.
inline bool InstallDocumentModel() {
  static const bool ready = [] {
    if (vel::InitEngine(vel::ProgramModules()) == 0) return false;
    vel::InstallConstructions(vel::ProgramModules());
    vel::InstallValues(vel::ProgramModules());
    static ModelTextServices texts;
    vel::ProgramModules().Service<vel::TextNodeServices>().Install(&texts);
    vel::InstallCaptions(vel::ProgramModules());
    vel::InstallActionButtonClass(vel::ProgramModules());
    vel::ProgramModules().Hooks<vel::ButtonStringCodec>().Install(
        {&vel::EncodeFileString, &vel::DecodeFileString});
    InstallLegacyHooks();
    return true;
  }();
  return ready;
}

// What this program wrote it must read, page for page.
inline void CheckSavesAndRereads(vel::SketchDocument* document) {
  vel::StreamHandle out = vel::kNoStream;
  if (vel::OpenMemoryStream(0, true, &out) != vel::kStatusOk) return;
  const vel::Status saved = vel::SaveSketchDocument(document, out, vel::kCurrentSaveFormat);
  uint32_t length = 0;
  void* block = vel::TakeMemoryStreamBlock(out, &length);
  if (!vel::IsFailure(saved) && block != nullptr) {
    vel::SketchDocument* again = nullptr;
    if (vel::NewSketchDocument(nullptr, vel::ProgramModules(), &again) == vel::kStatusOk) {
      const vel::SketchDocumentPtr reread(again);
      const vel::LoadResult status = vel::LoadDocumentFromMemory(static_cast<const uint8_t*>(block),
                                                                 length, reread.get(), false);
      if (vel::IsFailure(status.status) || reread->pages.size() != document->pages.size()) {
        std::abort();
      }
    }
  }
  vel::FreeMemory(block);
}

}  // namespace fuzz_support
