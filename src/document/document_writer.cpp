// Writing a whole document: magic and header, extras, pages, tools and
// menus, end record; to a file only through a temporary file beside it.
#include <algorithm>

#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/engine_document_hooks.h"
#include "document/picture_records.h"
#include "document/safe_save.h"
#include "document/sketch_records.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The section texts are this program's notes to older readers; a code page
// that cannot hold them loses nothing of the user's, so it is no warning.
Status SectionHeaderResult(Status status) {
  return status == kStatusLossyText ? kStatusOk : status;
}

Status WriteSectionEnd(StreamHandle stream) {
  return WriteTaggedRecord(stream, kTagSectionEnd, 0, nullptr);
}

Status WritePageSection(int32_t format, StreamHandle stream, const PageRecord& page,
                        bool singlePage, const SketchDocument& document) {
  const FormatContext context = GetSaveFormatInfo(format);
  Status status = SectionHeaderResult(WriteSectionHeader(
      DescribeSection(format, kSectionPage, singlePage), stream, context.encoding));
  if (IsFailure(status)) return status;
  SketchRunInfo info;
  info.pageId = page.id;
  info.left = 0;
  info.top = 0;
  info.right = static_cast<int16_t>(document.pageWidth);
  info.bottom = static_cast<int16_t>(document.pageHeight);
  const Status s = WriteSketchToStream(stream, page.sketch, true, context, &info);
  if (IsFailure(s)) return s;
  status = WorstStatus(status, s);
  const Status e = WriteSectionEnd(stream);
  return IsFailure(e) ? e : status;
}

Status WriteToolSection(int32_t format, StreamHandle stream, Sketch* tool) {
  const FormatContext context = GetSaveFormatInfo(format);
  Status status = SectionHeaderResult(
      WriteSectionHeader(DescribeSection(format, kSectionTool, false), stream, context.encoding));
  if (IsFailure(status)) return status;
  const Status s = WriteSketchToStream(stream, tool, false, context, nullptr);
  if (IsFailure(s)) return s;
  status = WorstStatus(status, s);
  const Status e = WriteSectionEnd(stream);
  return IsFailure(e) ? e : status;
}

Status WriteMenuSection(int32_t format, StreamHandle stream, const std::vector<uint8_t>& menu) {
  const FormatContext context = GetSaveFormatInfo(format);
  Status status = SectionHeaderResult(
      WriteSectionHeader(DescribeSection(format, kSectionMenu, false), stream, context.encoding));
  if (IsFailure(status)) return status;
  Status s =
      WriteTaggedRecord(stream, kTagMenuStart, static_cast<uint32_t>(menu.size()), menu.data());
  if (!IsFailure(s)) s = WriteTaggedRecord(stream, kTagMenuEnd, 0, nullptr);
  if (!IsFailure(s)) s = WriteSectionEnd(stream);
  return IsFailure(s) ? s : status;
}

int32_t ToolCount(const SketchDocument& document);

// Each distinct image of the source pictures of every page and tool, once:
// picture objects then refer to it by its place in this table.
Status WritePictureTable(Sketch* sketch, StreamHandle stream) {
  if (sketch == nullptr) return kStatusOk;
  Status status = kStatusOk;
  for (ObjRef ref = sketch->firstObject; ref > 0;) {
    GObj* obj = sketch->At(ref);
    if (obj == nullptr) break;
    const Status s = WritePictureOnce(obj, stream);
    if (IsFailure(s)) return s;
    status = WorstStatus(status, s);
    ref = obj->next;
  }
  return status;
}

Status WriteExtrasSection(int32_t format, StreamHandle stream, const SketchDocument& document) {
  const FormatContext context = GetSaveFormatInfo(format);
  Status status = SectionHeaderResult(
      WriteSectionHeader(DescribeSection(format, kSectionExtras, false), stream, context.encoding));
  if (IsFailure(status)) return status;
  Status s = WriteTaggedRecord(stream, kTagExtrasStart, 0, nullptr);
  for (const PageRecord* page : document.pages) {
    if (IsFailure(s) || page == nullptr) break;
    s = WorstStatus(s, WritePictureTable(page->sketch, stream));
  }
  const int32_t tools = ToolCount(document);
  for (int32_t i = 0; i < tools && !IsFailure(s); ++i) {
    s = WorstStatus(
        s,
        WritePictureTable(DocumentHooksIn(document.modules).ToolSketch(document.tools, i), stream));
  }
  // A picture whose image could not be listed carries it itself.
  if (s == kStatusMissingBlock) s = kStatusOk;
  if (!IsFailure(s)) s = WriteTaggedRecord(stream, kTagExtrasEnd, 0, nullptr);
  if (!IsFailure(s)) s = WriteSectionEnd(stream);
  return IsFailure(s) ? s : status;
}

// The tool list's entries as the writer sees them; none without a list.
int32_t ToolCount(const SketchDocument& document) {
  return document.tools != nullptr ? DocumentHooksIn(document.modules).ToolCount(document.tools)
                                   : 0;
}

// The tool section of entry index; its use count is raised while it is
// written.
Status WriteToolEntry(EngineDocumentHooks& hooks, int32_t format, StreamHandle stream,
                      ToolList* tools, int32_t index) {
  Sketch* tool = hooks.ToolSketch(tools, index);
  if (tool == nullptr) return kStatusToolWithoutSketch;
  hooks.HoldTool(tools, index, true);
  const Status status = WriteToolSection(format, stream, tool);
  hooks.HoldTool(tools, index, false);
  return status;
}

}  // namespace

Status WriteSketchDocumentBody(SketchDocument* document, StreamHandle stream, int32_t format);

Status WriteSketchDocument(SketchDocument* document, StreamHandle stream, int32_t format) {
  // The image table lives for one save: its references go when it ends.
  PictureWriteList::Clear();
  const Status status = WriteSketchDocumentBody(document, stream, format);
  PictureWriteList::Clear();
  return status;
}

Status WriteSketchDocumentBody(SketchDocument* document, StreamHandle stream, int32_t format) {
  if (document == nullptr || format < 0 || format >= kSaveFormatCount) return kStatusMalformed;
  const int32_t tools = ToolCount(*document);
  if (tools < 0 || tools > 0xFFFF || document->pages.size() > 0xFFFF ||
      document->menus.size() > 0xFFFF) {
    return kStatusMalformed;
  }
  const auto toolCount = static_cast<uint16_t>(format >= 1 ? tools : 0);
  const bool singlePage = document->pages.size() == 1 && tools == 0 && document->menus.empty() &&
                          document->reserved.empty();
  Status status = format == 0 ? kStatusOldFormatSave : kStatusOk;
  auto keep = [&status](Status s) {
    status = WorstStatus(status, s);
    return !IsFailure(s);
  };
  if (!keep(WriteFileHeader(document, format, stream, toolCount))) return status;
  if (format >= 2 && !keep(WriteExtrasSection(format, stream, *document))) return status;
  for (const PageRecord* page : document->pages) {
    if (page == nullptr || page->sketch == nullptr) return kStatusMalformed;
    DocumentHooksIn(document->modules).RemapButtonPageLinks(page->sketch, document, true);
    if (!keep(WritePageSection(format, stream, *page, singlePage, *document))) return status;
  }
  if (format >= 1) {
    for (int32_t i = 0; i < tools; ++i) {
      if (!keep(WriteToolEntry(DocumentHooksIn(document->modules), format, stream, document->tools,
                               i)))
        return status;
    }
  }
  if (format >= 2) {
    for (const std::vector<uint8_t>& menu : document->menus) {
      if (!keep(WriteMenuSection(format, stream, menu))) return status;
    }
  }
  // A failure of the end record stays the stream's sticky error and comes
  // back when the caller closes the stream.
  WriteTaggedRecord(stream, kTagFileEnd, 0, nullptr);
  return status == kStatusLossyText ? kStatusLossyTextSaved : status;
}

Status SaveSketchDocument(SketchDocument* document, StreamHandle stream, int32_t format) {
  const Status status = WriteSketchDocument(document, stream, format);
  if (status == kStatusOk) SketchDocument::MarkSaved(document);
  return status;
}

Status SaveDocumentFile(SketchDocument* document, const char16_t* path, int32_t format) {
  Status result = kStatusOk;
  const Status status = SaveThroughTempFile(path, [&](StreamHandle stream) {
    result = WriteSketchDocument(document, stream, format);
    return IsFailure(result) ? result : kStatusOk;
  });
  if (IsFailure(status)) return status;
  // Marked only now: until the new file has replaced the old one, the
  // document's changes are on no disk.
  if (result == kStatusOk) SketchDocument::MarkSaved(document);
  return result;
}

}  // namespace vel
