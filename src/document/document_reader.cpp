// Reading a whole document: header, then section by section; sections this
// version cannot read are passed over so that later ones are still read.
#include <algorithm>
#include <cstring>
#include <span>

#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/engine_document_hooks.h"
#include "document/file_io.h"
#include "document/file_string.h"
#include "document/legacy_reader.h"
#include "document/picture_records.h"
#include "document/sketch_records.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Entry of StringList::LongOperation the progress window shows while a file opens.
constexpr int32_t kOpeningMessage = 1;

Status PassOver(StreamHandle stream) {
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  return ReadRecord(stream, &tag, &length, &body);
}

Status ReadMenuSection(SketchDocument* document, StreamHandle stream) {
  if (PeekRecordTag(stream) != kTagMenuStart) return kStatusDocumentDamaged;
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  Status s = ReadRecord(stream, &tag, &length, &body);
  if (IsFailure(s)) return s;
  s = SketchDocument::AddMenu(document, std::span<const uint8_t>(body, length));
  if (IsFailure(s)) return s;
  if (PeekRecordTag(stream) != kTagMenuEnd) return kStatusDocumentDamaged;
  return PassOver(stream);
}

// The picture image table (records 1300) that picture objects refer to;
// other records are passed over.
Status ReadExtrasSection(StreamHandle stream) {
  if (PeekRecordTag(stream) != kTagExtrasStart) return kStatusDocumentDamaged;
  Status s = PassOver(stream);
  if (IsFailure(s)) return s;
  Status status = kStatusOk;
  for (;;) {
    const uint32_t tag = PeekRecordTag(stream);
    s = tag == kTagPictureImage ? ReadPictureTableRecord(stream) : PassOver(stream);
    if (IsFailure(s)) return s;
    status = WorstStatus(status, s);
    if (tag == kTagExtrasEnd) return status;
    // A stream that ends before the section does is damaged.
    if (tag == 0) return kStatusDocumentDamaged;
  }
}

// Whether the data ends before the next complete record.
bool DataEnded(StreamHandle stream) {
  StreamRecord r;
  if (!LoadStream(stream, &r)) return false;
  if (r.stickyError == kStatusEndOfData) return true;
  // A stream over a caller's buffer ends with the buffer.
  const uint32_t end = r.length != 0 || r.kind != kStreamBuffer ? r.length : r.capacity;
  if (r.stickyError != kStatusOk || end == 0) return false;
  const uint64_t left = end > r.position ? end - r.position : 0;
  if (left < kRecordHeaderSize) return true;
  uint32_t length = 0;
  if (PeekRecordLength(stream, &length) != kStatusOk) return true;
  return kRecordHeaderSize + PaddedRecordLength(length, r.padded != 0) > left;
}

bool EndsLoad(Status s) {
  return IsFailure(s);
}

// A page read from the file joins the document with its stored id (a
// fresh one when it has none or another page has it).
Status AddReadPage(SketchDocument* document, Sketch* sketch, uint16_t id, PageRecord** added) {
  *added = nullptr;
  PageRecord* page = NewPageForSketch(sketch);
  if (page == nullptr) {
    DestroySketch(sketch);
    return kStatusOutOfMemory;
  }
  page->id = id;
  const Status status = SketchDocument::InsertPage(document, page);
  if (IsFailure(status)) {
    DestroyPage(page);
    return status;
  }
  *added = page;
  return kStatusOk;
}

// A tool the document cannot take (no tool support in this program) is
// dropped like a section that could not be read; only a lack of memory
// fails the load.
Status AddReadTool(SketchDocument* document, Sketch* tool) {
  const Status status = SketchDocument::InsertTool(document, tool);
  if (!IsFailure(status)) return status;
  DestroySketch(tool);
  return status == kStatusOutOfMemory ? status : kStatusSectionsSkipped;
}

// Back to the empty document the load started from.
void EmptyDocument(SketchDocument* document) {
  ClearDocumentList(document, kDocumentPages);
  ClearDocumentList(document, kDocumentTools);
  ClearDocumentList(document, kDocumentMenus);
  ClearDocumentList(document, kDocumentReserved);
  SketchDocument::SetModified(document, 0);
}

bool HasTools(const SketchDocument& document) {
  return document.tools != nullptr &&
         DocumentHooksIn(document.modules).ToolCount(document.tools) > 0;
}

// The result of a file that ends inside a section: what was read before
// the end stays, as a copy; with nothing read there is nothing to keep, and
// the file is just cut short.
Status CutShort(Status status, uint32_t pagesRead, const SketchDocument& document) {
  if (pagesRead == 0 && !HasTools(document) && document.menus.empty()) return kStatusEndOfData;
  return WorstStatus(status, kStatusSectionsSkipped);
}

}  // namespace

LoadResult ReadSketchDocumentBody(StreamHandle stream, SketchDocument* document, bool toolsOnly);

// An older single-sketch file (either byte order) becomes one page, opened
// as a copy: it cannot be saved back in its own form.
LoadResult ReadLegacyDocument(StreamHandle stream, SketchDocument* document) {
  LoadResult result;
  Status status = StreamSeek(stream, 0, kSeekSet);
  Sketch* sketch = nullptr;
  SketchRunInfo info;
  if (!IsFailure(status)) {
    uint32_t length = 0;
    if (IsFailure(GetStreamLength(stream, &length))) length = 0;
    LongOperation* progress = nullptr;
    ShellSvc().BeginLongOperation(kOpeningMessage, static_cast<int32_t>(length / 16), 0, &progress);
    status = ReadLegacySketchFromStream(document->modules, stream, &document->pageWidth,
                                        &document->pageHeight, &sketch, &info, progress);
    ShellSvc().EndLongOperation(progress);
  }
  if (sketch != nullptr) {
    PageRecord* page = nullptr;
    const Status added = AddReadPage(document, sketch, 0, &page);
    if (IsFailure(added)) {
      status = added;
    } else {
      page->preferences = info.preferences;
    }
  }
  if (IsFailure(status)) {
    EmptyDocument(document);
    result.status = status;
    return result;
  }
  SketchDocument::SetModified(document, 1);
  result.status = WorstStatus(kStatusImportedLegacy, status);
  result.openedAsCopy = true;
  return result;
}

LoadResult ReadSketchDocument(StreamHandle stream, SketchDocument* document, bool toolsOnly) {
  // The image table and the bound on decoded pixels live for one load:
  // its references go when it ends, and images read outside a load have
  // the whole bound each.
  PictureWriteList::Clear();
  PictureDecodeBudget::Reset();
  LoadResult result = ReadSketchDocumentBody(stream, document, toolsOnly);
  // Pictures left out for the bound: the copy says so, not that the file
  // may be newer.
  if (PictureDecodeBudget::Exceeded() && result.openedAsCopy && result.message.empty()) {
    result.message = kPicturesPastBoundText;
    result.picturesPastBound = true;
  }
  PictureWriteList::Clear();
  PictureDecodeBudget::Reset();
  return result;
}

LoadResult ReadSketchDocumentBody(StreamHandle stream, SketchDocument* document, bool toolsOnly) {
  LoadResult result;
  if (document == nullptr) {
    result.status = kStatusFailure;
    return result;
  }
  uint32_t sectionCount = 0;
  FormatContext context;
  int32_t currentPage = 0;
  FileHeader header;
  Status status = ReadFileHeader(stream, document, &sectionCount, &context, &currentPage, &header);
  if (status == kStatusImportedLegacy && !toolsOnly) return ReadLegacyDocument(stream, document);
  if (status == kStatusImportedLegacy || status == kStatusImportedLegacyTool) {
    // Older custom-tool files have no reader in this program.
    result.status = toolsOnly ? status : kStatusWrongVersion;
    return result;
  }
  if (status != kStatusOk && status != kStatusLongRecord && status != kStatusOldFormatFile) {
    result.status = status;
    return result;
  }
  if (!IsCodePageAvailable(context.encoding)) {
    status = WorstStatus(status, kStatusLossyText);
    context.encoding = kEncodingWindowsLatin;
  }

  Status keptStatus = -1;  // the result of the section whose text is kept
  uint32_t pagesRead = 0;
  uint32_t toolsSeen = 0;
  int32_t reservedCount = 0;
  bool openedAsCopy = false;
  bool copyModified = false;  // a section asked for a copy marked modified
  for (uint32_t i = 0; i < sectionCount; ++i) {
    int32_t action = 0;
    int32_t type = 0;
    std::u16string message;
    FormatContext section = context;
    const Status h = ReadSectionHeader(stream, &section, &action, &type, &message);
    // A section with a text to show keeps it over the texts of sections
    // with lower results; one without a text takes none away.
    if (!message.empty() && h >= keptStatus) {
      keptStatus = h;
      result.message = message;
    }
    if (action == kActionCopyModified) {
      openedAsCopy = true;
      copyModified = true;
      SketchDocument::SetModified(document, 1);
    }
    status = WorstStatus(status, h);
    if (EndsLoad(status)) break;
    if (h != kStatusOk && h != kStatusOldFormatFile && h != kStatusLossyText) {
      // Already passed over, or the data ended.
      if (h == kStatusSectionsSkipped && PeekRecordTag(stream) == 0) break;
      continue;
    }
    Status s = kStatusOk;
    switch (type) {
      case kSectionPage:
        if (toolsOnly) {
          s = SkipSection(stream);
          break;
        }
        {
          Sketch* sketch = nullptr;
          SketchRunInfo info;
          s = ReadSketchFromStream(document->modules, stream, section, true, &document->pageWidth,
                                   &document->pageHeight, &sketch, &info);
          if (sketch != nullptr) {
            if (action == kActionCopyDropName) SketchSetName(sketch, u"");
            PageRecord* page = nullptr;
            const Status added = AddReadPage(document, sketch, info.pageId, &page);
            if (IsFailure(added)) {
              s = added;
              break;
            }
            page->preferences = info.preferences;
            ++pagesRead;
            if (action == kActionCopyDropName || action == kActionCopyModified) {
              openedAsCopy = true;
            }
          }
        }
        break;
      case kSectionTool:
        ++toolsSeen;
        if (section.recordVersion < 4) {
          s = SkipSection(stream);
          if (!IsFailure(s)) s = kStatusSectionsSkipped;
          break;
        }
        {
          Sketch* tool = nullptr;
          s = ReadSketchFromStream(document->modules, stream, section, false, nullptr, nullptr,
                                   &tool, nullptr);
          if (tool != nullptr) s = WorstStatus(s, AddReadTool(document, tool));
        }
        break;
      case kSectionMenu:
        s = ReadMenuSection(document, stream);
        break;
      case kSectionReservedList:
        if (!toolsOnly) ++reservedCount;
        break;
      case kSectionExtras:
        s = ReadExtrasSection(stream);
        break;
      default:
        break;
    }
    if ((s == kStatusEndOfData || s == kStatusDocumentDamaged) && DataEnded(stream)) {
      // A tool, menu or extras section cut short by the end of the data is
      // dropped; the pages and tools read before it stay, as a copy.
      status = CutShort(status, pagesRead, *document);
      break;
    }
    status = WorstStatus(status, s);
    if (EndsLoad(status)) break;
    const uint32_t tag = PeekRecordTag(stream);
    if (tag == kTagSectionEnd) {
      s = PassOver(stream);
      if (IsFailure(s)) {
        status = WorstStatus(status, s);
        break;
      }
    } else if (tag == 0) {
      // The data ended inside the section: what was read stays, and the
      // document opens as a copy. A section whose records were all read
      // lacks only its end; it counts as cut short all the same. Sections
      // that should have followed are missing as a whole.
      if (status != kStatusObjectsDropped || i + 1 < sectionCount) {
        status = CutShort(status, pagesRead, *document);
      }
      break;
    } else {
      status = WorstStatus(status, kStatusDocumentDamaged);
      break;
    }
  }

  if (!toolsOnly) {
    const size_t count = document->pages.size();
    const size_t first = count > pagesRead ? count - pagesRead : 0;
    for (size_t i = first; i < count; ++i) {
      PageRecord* page = document->pages[i];
      if (page != nullptr && page->sketch != nullptr) {
        DocumentHooksIn(document->modules).RemapButtonPageLinks(page->sketch, document, false);
      }
    }
  }
  if (!toolsOnly && pagesRead > 0 && currentPage > 0 &&
      static_cast<uint32_t>(currentPage) < pagesRead) {
    SketchDocument::SetCurrentPage(document, currentPage);
  }
  if (!IsFailure(status)) status = WorstStatus(status, SetReservedCount(document, reservedCount));
  if (IsFailure(status)) {
    EmptyDocument(document);
    result.status = status;
    result.message.clear();
    return result;
  }
  if (!toolsOnly && pagesRead == 0 && toolsSeen > 0) {
    status = kStatusToolsOnly;
  } else if (status == kStatusOk) {
    SketchDocument::MarkSaved(document);
    if (copyModified) SketchDocument::SetModified(document, 1);
  } else {
    openedAsCopy = true;
    SketchDocument::SetModified(document, 1);
    if (result.message.empty() && document->pages.empty() && !HasTools(*document) &&
        document->menus.empty() && document->reserved.empty()) {
      status = kStatusWrongVersion;
    }
  }
  if (status != keptStatus) result.message.clear();
  result.status = status == kStatusLossyText ? kStatusLossyTextLoaded : status;
  result.openedAsCopy = openedAsCopy;
  if (IsFailure(result.status)) EmptyDocument(document);
  return result;
}

LoadResult LoadDocumentFile(const char16_t* path, SketchDocument* document, bool toolsOnly) {
  // The file is read whole and parsed from memory: reading it record by
  // record through the C runtime costs system calls for every record.
  LoadResult result;
  void* block = nullptr;
  uint32_t size = 0;
  result.status = ReadWholeFile(path, &block, &size, &result.systemError);
  if (IsFailure(result.status)) return result;
  StreamHandle stream = kNoStream;
  result.status = OpenMemoryStreamOnBlock(block, size, &stream);
  if (IsFailure(result.status)) {
    FreeMemory(block);
    return result;
  }
  result = ReadSketchDocument(stream, document, toolsOnly);
  CloseMemoryStream(stream);
  return result;
}

LoadResult LoadDocumentFromMemory(const uint8_t* data, uint32_t size, SketchDocument* document,
                                  bool toolsOnly) {
  LoadResult result;
  if (data == nullptr || size == 0) {
    // Nothing at all: the data ends before the magic.
    result.status = kStatusEndOfData;
    return result;
  }
  // A private copy read as a memory stream, as a file's content is.
  void* copy = AllocWithReserve(size, 0);
  if (copy == nullptr) {
    result.status = kStatusOutOfMemory;
    return result;
  }
  std::memcpy(copy, data, size);
  StreamHandle stream = kNoStream;
  result.status = OpenMemoryStreamOnBlock(copy, size, &stream);
  if (IsFailure(result.status)) {
    FreeMemory(copy);
    return result;
  }
  result = ReadSketchDocument(stream, document, toolsOnly);
  CloseMemoryStream(stream);
  return result;
}

}  // namespace vel
