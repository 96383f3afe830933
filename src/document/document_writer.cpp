// Writing a whole document: magic and header, extras, pages, tools and
// menus, end record; to a file only through a temporary file beside it.
#include <algorithm>

#include "document/document_format.h"
#include "document/safe_save.h"
#include "document/sketch_records.h"
#include "document/stream.h"
#include "document/tagged_record.h"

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

Status WritePageSection(int32_t format, StreamHandle stream, const DocumentPage& page,
                        bool singlePage, const DocumentContent& document) {
  const FormatContext context = GetSaveFormatInfo(format);
  Status status = SectionHeaderResult(WriteSectionHeader(
      DescribeSection(format, kSectionPage, singlePage), stream, context.encoding));
  if (IsFailure(status)) return status;
  SketchRunInfo info;
  info.pageId = page.pageId;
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

// Picture images shared by pages and tools. No picture class exists yet,
// so the section holds only its start and end records.
Status WriteExtrasSection(int32_t format, StreamHandle stream) {
  const FormatContext context = GetSaveFormatInfo(format);
  Status status = SectionHeaderResult(
      WriteSectionHeader(DescribeSection(format, kSectionExtras, false), stream, context.encoding));
  if (IsFailure(status)) return status;
  Status s = WriteTaggedRecord(stream, kTagExtrasStart, 0, nullptr);
  if (!IsFailure(s)) s = WriteTaggedRecord(stream, kTagExtrasEnd, 0, nullptr);
  if (!IsFailure(s)) s = WriteSectionEnd(stream);
  return IsFailure(s) ? s : status;
}

}  // namespace

Status SaveSketchDocument(DocumentContent* document, StreamHandle stream, int32_t format) {
  if (document == nullptr || format < 0 || format >= kSaveFormatCount) return kStatusMalformed;
  const auto toolCount = static_cast<uint16_t>(format >= 1 ? document->tools.size() : 0);
  const bool singlePage = document->pages.size() == 1 && document->tools.empty() &&
                          document->menus.empty() && document->reservedCount == 0;
  Status status = format == 0 ? kStatusOldFormatSave : kStatusOk;
  auto keep = [&status](Status s) {
    status = WorstStatus(status, s);
    return !IsFailure(s);
  };
  if (!keep(WriteFileHeader(document, format, stream, toolCount))) return status;
  if (format >= 2 && !keep(WriteExtrasSection(format, stream))) return status;
  for (const DocumentPage& page : document->pages) {
    if (page.sketch == nullptr) return kStatusMalformed;
    if (!keep(WritePageSection(format, stream, page, singlePage, *document))) return status;
  }
  if (format >= 1) {
    for (Sketch* tool : document->tools) {
      if (tool == nullptr) return kStatusToolWithoutSketch;
      if (!keep(WriteToolSection(format, stream, tool))) return status;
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
  if (status == kStatusOk) document->modified = false;
  return status == kStatusLossyText ? kStatusLossyTextSaved : status;
}

Status SaveDocumentFile(DocumentContent* document, const char16_t* path, int32_t format) {
  Status result = kStatusOk;
  const Status status = SaveThroughTempFile(path, [&](StreamHandle stream) {
    result = SaveSketchDocument(document, stream, format);
    return IsFailure(result) ? result : kStatusOk;
  });
  if (IsFailure(status)) return status;
  return result;
}

}  // namespace vel
