/*
 * Loads a file into a temporary document and detaches its tool list for the caller.
 */
#include "document/tool_file.h"

#include "document/document_format.h"
#include "document/engine_document.h"
#include "engine/base/status.h"
#include "engine/objects/tool_list.h"

namespace vel {

ToolList* ReadToolListFile(const std::u16string& path, Modules& modules) {
  SketchDocument* raw = nullptr;
  if (NewSketchDocument(nullptr, modules, &raw) != kStatusOk || raw == nullptr) return nullptr;
  SketchDocumentPtr document(raw);
  const LoadResult result = LoadDocumentFile(path.c_str(), document.get(), true);
  if (result.status >= kStatusFailure) return nullptr;
  ToolList* list = document->tools;
  document->tools = nullptr;
  // The owner is destroyed when this function returns, so the list must not keep pointing to it.
  if (list != nullptr) list->owner = nullptr;
  return list;
}

}  // namespace vel
