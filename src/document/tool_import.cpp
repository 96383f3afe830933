/*
 * Copies a tool by writing it to a memory stream and reading it back with the same format context,
 * then inserts the copy into the target document and flags its entry. Warnings let the work go on
 * and are merged into the result; a failure ends it, and the copy is destroyed.
 */
#include "document/tool_import.h"

#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/sketch_records.h"
#include "document/stream.h"
#include "engine/objects/tool_list.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The form a tool is copied through: a tool section of the current save
// format, as a document file carries it.
FormatContext ToolCopyFormat() {
  FormatContext context = GetSaveFormatInfo(kCurrentSaveFormat);
  context.kind = kSectionTool;
  return context;
}

Status CopyToolSketch(Sketch* tool, Sketch** copy) {
  *copy = nullptr;
  StreamHandle stream = kNoStream;
  Status status = OpenMemoryStream(kDefaultMemoryStreamSize, true, &stream);
  if (IsFailure(status)) return status;
  const FormatContext format = ToolCopyFormat();
  status = WriteSketchToStream(stream, tool, false, format, nullptr);
  if (!IsFailure(status)) {
    const Status seek = StreamSeek(stream, 0, kSeekSet);
    const Status read = IsFailure(seek) ? seek
                                        : ReadSketchFromStream(tool->modules, stream, format, false,
                                                               nullptr, nullptr, copy, nullptr);
    // A failed read or seek replaces the write's status; otherwise the worse of the two warnings
    // is kept.
    status = IsFailure(read) ? read : WorstStatus(status, read);
  }
  CloseMemoryStream(stream);
  if (IsFailure(status) && *copy != nullptr) {
    DestroySketch(*copy);
    *copy = nullptr;
  }
  // A read that reports no failure but yields no sketch becomes one, so callers can rely on a
  // non-null copy whenever the status is below failure.
  if (!IsFailure(status) && *copy == nullptr) status = kStatusMalformed;
  return status;
}

}  // namespace

Status ImportToolIntoDocument(SketchDocument* document, Sketch* tool) {
  if (document == nullptr || tool == nullptr) return kStatusFailure;
  Sketch* copy = nullptr;
  const Status status = CopyToolSketch(tool, &copy);
  if (IsFailure(status)) return status;
  const Status inserted = SketchDocument::InsertTool(document, copy);
  if (IsFailure(inserted)) {
    // After a failed insert the copy still belongs to this function.
    DestroySketch(copy);
    return inserted;
  }
  // The copy is the list's last entry: imported.
  ToolList* tools = document->tools;
  if (tools != nullptr && tools->Count() > 0) tools->entries.back().flags |= kToolEntryNew;
  return WorstStatus(status, inserted);
}

}  // namespace vel
