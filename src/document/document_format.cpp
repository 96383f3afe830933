// File header and section headers of the document file, and the save
// formats' parameters.
#include "document/document_format.h"

#include <algorithm>
#include <cstring>

#include "document/engine_document.h"
#include "document/file_string.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/base/little_endian.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"

namespace vel {
namespace {

// Both tables are indexed by SectionType. The 0 at index 4 makes ReadSectionHeader treat
// kSectionReservedList as unknown, just like a type past the end.
constexpr uint16_t kReaderVersions[kSectionTypeCount] = {5, 4, 4, 1, 0, 5};
constexpr uint16_t kLowestReaderVersions[kSectionTypeCount] = {4, 4, 4, 1, 0, 5};
constexpr int32_t kMaxSectionText = 256;

// The program's own texts for the section headers, used when the string
// list is not available.
struct SectionTexts {
  // Index 0 is for an unknown section type, 1 for a section whose lowest reader is above this one,
  // 2 for a section that is merely newer. ReadSectionHeader picks its message by the same index,
  // so the order must match.
  int32_t entries[3];  // entries of StringList::Message; 0 = empty
  const char16_t* fallback[3];
};

const SectionTexts& TextsFor(int32_t type) {
  static const SectionTexts kPage = {
      {0, 31, 32},
      {u"", u"此文档是由新版本的维创绘图创建的，无法打开。",
       u"当前文档是由新版本的维创绘图创建的。\n一些信息可能会丢失，这个文档将作为副本打开。"}};
  static const SectionTexts kTool = {
      {0, 33, 34},
      {u"", u"当前文档中的一个工具是一个较新的版本建立的，无法读取。\n该文档将作为一个副本打开。",
       u"当前文档中的一个工具是一个较新的版本建立的，可能无法正常作图。"}};
  static const SectionTexts kMenu = {
      {78, 79, 80},
      {u"当前文档包含有新版本维创绘图创建的菜单。\n这些特殊的菜单在本版本中将有可能不能使用。",
       u"在当前文档中包含有新本版本维创绘图创建的菜单，菜单在这里不能打开。\n文档将作为一个副本打开"
       u"。",
       u"本文档里包含有新版本维创绘图创建的菜单，可能无法正常工作。"}};
  static const SectionTexts kExtras = {
      {81, 82, 83},
      {u"本文档中的一些新增信息是由一个新版本绘台创建的，无法读取。\n该文件将打开一个副本。",
       u"本文档中的一些新增信息是由一个新版本绘台创建的，无法读取。\n该文件将打开一个副本。",
       u"本文档中的一些新增信息是由一个新版本绘台创建的，无法读取。"}};
  switch (type) {
    case kSectionTool:
      return kTool;
    case kSectionMenu:
      return kMenu;
    case kSectionExtras:
      return kExtras;
    default:
      return kPage;
  }
}

std::u16string ListText(int32_t entry, const char16_t* fallback) {
  if (entry == 0) return u"";
  char16_t buffer[kMaxSectionText + 1] = {};
  const int32_t n =
      CommandSvc().LoadListString(StringList::Message, entry, buffer, kMaxSectionText);
  // The count is clamped to the buffer's text size before it is used as a length; 0 or a negative
  // count selects the built-in text.
  if (n > 0) return std::u16string(buffer, static_cast<size_t>(std::min(n, kMaxSectionText)));
  return fallback;
}

}  // namespace

// Maps save formats 0, 1 and 2 to the format bytes 1, 4 and 5 that go into the file. A value other
// than 0 or 1 gets the current format.
FormatContext GetSaveFormatInfo(int32_t format) {
  FormatContext context;
  context.kind = kSectionPage;
  switch (format) {
    case 0:
      context.formatByte = 1;
      context.encoding = kEncodingWindowsLatin;
      break;
    case 1:
      // The legacy code page preference is not kept yet: 1252 as for format 0.
      context.formatByte = 4;
      context.encoding = kEncodingWindowsLatin;
      break;
    default:
      context.formatByte = 5;
      context.encoding = kEncodingUtf8;
      break;
  }
  context.recordVersion = context.formatByte;
  return context;
}

// Gives 0 for a section type that the format does not hold: format 0 stops at pages and format 1
// at tools, so menus and extras exist only from format 2 on.
uint16_t SectionFormatVersion(int32_t format, int32_t sectionType, bool current) {
  if (sectionType < 0 || sectionType >= kSectionTypeCount) return 0;
  const auto type = static_cast<size_t>(sectionType);
  switch (format) {
    case 0:
      return sectionType <= 1 ? 1 : 0;
    case 1:
      return sectionType <= 2 ? 4 : 0;
    default:
      return current ? kReaderVersions[type] : kLowestReaderVersions[type];
  }
}

uint16_t ReaderSectionVersion(int32_t sectionType) {
  if (sectionType < 0 || sectionType >= kSectionTypeCount) return 0;
  return kReaderVersions[static_cast<size_t>(sectionType)];
}

SectionDescriptor DescribeSection(int32_t format, int32_t sectionType, bool singlePage) {
  SectionDescriptor d;
  d.type = static_cast<uint32_t>(sectionType);
  switch (sectionType) {
    case kSectionPage:
      // Version and lowest reader are equal here and in the cases below. A reader that tests as
      // ReadSectionHeader does therefore takes tooOldAction before it gets to newerAction: with a
      // reader version of 3, a page of version 4 and lowest reader 4 is already too new at the
      // first test.
      d.version = d.lowestReader = format == 0 ? 1 : 4;
      d.unknownAction = singlePage ? kActionRefuse : kActionCopyModified;
      d.tooOldAction = singlePage ? kActionRefuse : kActionCopyModified;
      d.newerAction = kActionCopyDropName;
      break;
    case kSectionTool:
      d.version = d.lowestReader = 4;
      d.unknownAction = kActionCopyModified;
      d.tooOldAction = kActionCopyModified;
      d.newerAction = kActionShowText;
      break;
    case kSectionMenu:
      d.version = d.lowestReader = 1;
      d.unknownAction = kActionShowText;
      d.tooOldAction = kActionCopyModified;
      d.newerAction = kActionShowText;
      break;
    default:
      d.version = d.lowestReader = 5;
      d.unknownAction = kActionCopyModified;
      d.tooOldAction = kActionCopyModified;
      d.newerAction = kActionShowText;
      break;
  }
  const SectionTexts& texts = TextsFor(sectionType);
  for (int i = 0; i < 3; ++i) d.texts[i] = ListText(texts.entries[i], texts.fallback[i]);
  return d;
}

// Writes the magic, then a fixed 28-byte record whose offsets must agree with the field table in
// ReadFileHeader. Bytes not set below stay zero, among them the reserved count at offset 8.
Status WriteFileHeader(const SketchDocument* document, int32_t format, StreamHandle stream,
                       uint16_t toolCount) {
  const FormatContext context = GetSaveFormatInfo(format);
  Status status = StreamWrite(stream, 4, kDocumentMagic);
  if (IsFailure(status)) return status;
  uint8_t h[kFileHeaderSize] = {};
  const auto pages = static_cast<uint16_t>(document != nullptr ? document->pages.size() : 1);
  // Counts of sections the format cannot hold are written as 0, because the reader relies on these
  // numbers to know how many sections follow.
  const uint16_t tools = format >= 1 ? toolCount : 0;
  const auto menus =
      static_cast<uint16_t>(document != nullptr && format >= 2 ? document->menus.size() : 0);
  le::Put16(h + 0, static_cast<uint16_t>(context.formatByte));
  le::Put16(h + 2, pages);
  le::Put16(h + 4, tools);
  le::Put16(h + 6, menus);
  le::Put16(h + 12, document != nullptr ? document->options : 0);
  le::Put16(h + 14, format == 0 ? 1 : 4);
  if (document != nullptr) {
    le::Put16(h + 16,
              static_cast<uint16_t>(std::max(SketchDocument::CurrentPageIndex(document), 0)));
    le::Put16(h + 18, document->pageWidth);
    le::Put16(h + 20, document->pageHeight);
  }
  le::Put16(h + 22, static_cast<uint16_t>(context.encoding));
  // Format byte 5 counts one section more than pages, tools and menus. Two pages, one tool and no
  // menus give 2 + 1 + 0 + 1 = 4 in format 2, but 3 in format 1.
  le::Put16(h + 24,
            static_cast<uint16_t>(pages + tools + menus + (context.formatByte > 4 ? 1 : 0)));
  return WriteTaggedRecord(stream, kTagFileHeader, kFileHeaderSize, h);
}

// Lays out six 16-bit fields, four zero bytes and then the three texts back to back. Text that
// does not convert cleanly gives a warning, not a failure, and the record is still written.
Status WriteSectionHeader(const SectionDescriptor& descriptor, StreamHandle stream,
                          int32_t encoding) {
  std::vector<uint8_t> record(kSectionHeaderFixedSize, 0);
  const uint32_t fields[6] = {descriptor.type,         descriptor.version,
                              descriptor.lowestReader, descriptor.unknownAction,
                              descriptor.tooOldAction, descriptor.newerAction};
  for (int i = 0; i < 6; ++i) le::Put16(record.data() + 2 * i, static_cast<uint16_t>(fields[i]));
  Status status = kStatusOk;
  // The record's length is 28 plus, for each text, its bytes with their
  // zero rounded down to even; what the texts do not fill of it is zero.
  size_t length = kSectionHeaderFixedSize + 12;
  for (const std::u16string& text : descriptor.texts) {
    std::u16string cut = text.substr(0, kMaxSectionText);
    int32_t lossy = 0;
    // The first call has no buffer and only measures; the second fills the space just added. A
    // size of 0 is taken as failure, so even an empty text must occupy its length word.
    const uint32_t size =
        EncodeFileString(static_cast<int32_t>(cut.size()), &lossy, encoding, cut.c_str(), nullptr);
    if (size == 0) return kStatusOutOfMemory;
    const size_t at = record.size();
    record.resize(at + size, 0);
    EncodeFileString(static_cast<int32_t>(cut.size()), &lossy, encoding, cut.c_str(),
                     record.data() + at);
    if (lossy != 0) status = WorstStatus(status, kStatusLossyText);
    // A byte count of 5 adds 6 and a count of 4 adds 4. The final resize takes the larger of this
    // sum and the bytes present, so it never cuts encoded text.
    length += (le::Get16(record.data() + at) + 1u) & ~1u;
  }
  record.resize(std::max(length, record.size()), 0);
  const Status written = WriteTaggedRecord(stream, kTagSectionHeader,
                                           static_cast<uint32_t>(record.size()), record.data());
  // A failed write outranks the lossy-text warning.
  return IsFailure(written) ? written : status;
}

// Tells the file kinds apart by their first four bytes, fills the context that later records are
// read with, and works out how many sections follow. Document fields are touched only after every
// check has passed, so a failure leaves the document as it was.
Status ReadFileHeader(StreamHandle stream, SketchDocument* document, uint32_t* sectionCount,
                      FormatContext* context, int32_t* currentPage, FileHeader* out) {
  *sectionCount = 0;
  if (currentPage != nullptr) *currentPage = 0;
  uint8_t magic[4] = {};
  // A file that ends before its magic or its header record ends is cut
  // short: the stream's end of data stands.
  Status status = StreamRead(stream, 4, magic);
  if (IsFailure(status)) return status;
  FileHeader header;
  if (std::memcmp(magic, kDocumentMagic, 4) == 0) {
    uint8_t h[kFileHeaderSize] = {};
    uint32_t tag = 0;
    uint32_t length = 0;
    status = ReadTaggedRecord(stream, h, kFileHeaderSize, &tag, &length);
    if (IsFailure(status)) return status;
    if (status == kStatusShortRecord || status == kStatusLongRecord) {
      // The stream is back at the record, whose tag and length are not
      // given in these cases: read it whole. Fields a shorter (older)
      // header lacks are 0; a longer one comes from a newer program, whose
      // further fields this version cannot read.
      const uint8_t* body = nullptr;
      const Status again = ReadRecord(stream, &tag, &length, &body);
      if (IsFailure(again)) return again;
      // Cleared again so that nothing from the first attempt remains in fields that a shorter
      // record does not cover. A short record then counts as normal, while a long one keeps its
      // warning.
      std::memset(h, 0, kFileHeaderSize);
      std::memcpy(h, body, std::min(length, kFileHeaderSize));
      status = status == kStatusLongRecord ? kStatusLongRecord : kStatusOk;
    }
    if (tag != kTagFileHeader) return kStatusWrongVersion;
    // Entry i is read from byte 2 * i, so the order here is the file layout: encoding is entry 11
    // at offset 22. The null entry skips the unused word at offset 10 and must stay to keep the
    // later fields in place.
    uint16_t* fields[] = {&header.formatByte,  &header.pageCount,          &header.toolCount,
                          &header.menuCount,   &header.reservedCount,      nullptr,
                          &header.options,     &header.lowestReaderFormat, &header.currentPage,
                          &header.pageWidth,   &header.pageHeight,         &header.encoding,
                          &header.sectionCount};
    for (size_t i = 0; i < std::size(fields); ++i) {
      if (fields[i] != nullptr) *fields[i] = le::Get16(h + 2 * i);
    }
    context->formatByte = header.formatByte;
    context->encoding = header.encoding;
    context->recordVersion = header.formatByte;
  } else if (std::memcmp(magic, kLegacySketchMagic, 4) == 0) {
    header.pageCount = 1;
    context->formatByte = 0;
    context->encoding = kEncodingWindowsLatin;
    status = kStatusImportedLegacy;
  } else if (std::memcmp(magic, kLegacyToolMagic, 4) == 0) {
    header.toolCount = 1;
    context->formatByte = 0;
    status = kStatusImportedLegacyTool;
  } else {
    // Without a known magic, only a file starting with two zero bytes and a third byte below 0x40
    // is considered as a binary sketch.
    if (magic[0] != 0 || magic[1] != 0 || (magic[2] & 0xC0) != 0) return kStatusNotADocument;
    uint8_t version[2] = {};
    status = StreamRead(stream, 2, version);
    if (IsFailure(status)) return status;
    // The version is big-endian, unlike the rest of the format: bytes 0x00 0x0B give 11. Versions
    // 10 to 12 are accepted.
    const int32_t v = version[0] << 8 | version[1];
    if (v < 10) return kStatusVeryOldBinary;
    if (v > 12) return kStatusWrongVersion;
    header.pageCount = 1;
    context->formatByte = 0;
    context->encoding = kEncodingMacRoman;
    status = kStatusImportedLegacy;
  }
  // The lowest reader format decides whether the file can be opened at all. A format byte above 5
  // alone is only a warning, as the writer declared the file readable by this version.
  if (header.lowestReaderFormat > 5) return kStatusWrongVersion;
  if (header.formatByte > 5) status = WorstStatus(status, kStatusLongRecord);
  if (std::memcmp(magic, kDocumentMagic, 4) == 0 && header.formatByte < 4) {
    status = WorstStatus(status, kStatusOldFormatFile);
  }
  // The sum serves files whose header has no usable section count: format bytes up to 4, or a
  // stored count of 0. For the older kinds without a header record it is 1, from the page or tool
  // count set above.
  const uint32_t sum = static_cast<uint32_t>(header.pageCount) + header.toolCount +
                       header.menuCount + header.reservedCount;
  *sectionCount = header.formatByte > 4 && header.sectionCount != 0 ? header.sectionCount : sum;
  if (document != nullptr) {
    document->options = header.options;
    // An index outside the page count is dropped and the result stays 0, the first page.
    if (currentPage != nullptr && header.currentPage < header.pageCount) {
      *currentPage = header.currentPage;
    }
    // Files below format byte 2 leave the document's own page size alone; for the others a stored
    // size under 50, including 0 from a short header, is raised to 50.
    if (header.formatByte >= 2) {
      document->pageWidth = std::max<uint16_t>(header.pageWidth, 50);
      document->pageHeight = std::max<uint16_t>(header.pageHeight, 50);
    }
  }
  if (out != nullptr) *out = header;
  return status;
}

// Peeks before each read so that the end record stays in the stream for the caller to consume. On
// a stream without an end record the loop ends through a failing ReadRecord.
Status SkipSection(StreamHandle stream) {
  for (;;) {
    const uint32_t tag = PeekRecordTag(stream);
    if (tag == kTagSectionEnd) return kStatusOk;
    uint32_t t = 0;
    uint32_t n = 0;
    const uint8_t* body = nullptr;
    const Status status = ReadRecord(stream, &t, &n, &body);
    if (IsFailure(status)) return status;
  }
}

// Decides whether the section that follows can be read. If so, the stream stands at its first
// record and the context describes it; if it is skipped, the stream stands after its end record.
// The action and message are handed back for the caller to act on.
Status ReadSectionHeader(StreamHandle stream, FormatContext* context, int32_t* action,
                         int32_t* sectionType, std::u16string* message) {
  *action = kActionReadSilently;
  *sectionType = 0;
  message->clear();
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  Status status = ReadRecord(stream, &tag, &length, &body);
  // Running out of data where a section should begin is not a failure: the sections read so far
  // are kept and the document is to become a modified copy.
  if (status == kStatusEndOfData) {
    *action = kActionCopyModified;
    return kStatusSectionsSkipped;
  }
  if (IsFailure(status)) return status;
  if (tag != kTagSectionHeader || length < kSectionHeaderFixedSize) return kStatusDocumentDamaged;
  uint16_t f[6] = {};
  // Fields and texts are copied out of the record body before SkipSection reads further records.
  for (int i = 0; i < 6; ++i) f[i] = le::Get16(body + 2 * i);
  // The three texts follow one another, each padded to even.
  std::u16string texts[3];
  uint32_t at = kSectionHeaderFixedSize;
  for (std::u16string& text : texts) {
    // A text that does not fit ends the loop, leaving it and the later ones empty rather than
    // rejecting the section. Since size never exceeds length - at, that unsigned subtraction
    // cannot wrap.
    if (at + 2 > length) break;
    const uint32_t bytes = le::Get16(body + at);
    const uint32_t size = FileStringSize(bytes);
    if (size > length - at) break;
    int32_t lossy = 0;
    // The count includes the terminating zero, so 1 means an empty text and the string is
    // shortened by one after decoding.
    const int32_t chars =
        DecodeFileString(body + at, length - at, context->encoding, nullptr, 0, &lossy);
    if (chars > 1) {
      text.resize(static_cast<size_t>(chars));
      DecodeFileString(body + at, length - at, context->encoding, text.data(), chars, &lossy);
      text.resize(static_cast<size_t>(chars - 1));
    }
    if (lossy != 0) status = WorstStatus(status, kStatusLossyText);
    at += size;
  }
  const int32_t type = f[0];
  *sectionType = type;
  const uint16_t readerVersion = ReaderSectionVersion(type);
  int32_t slot = -1;
  // The tests go from worst to mildest and the first match wins. For tools this reader has version
  // 4: a section with version 6 and lowest reader 5 is too new and skipped, while version 6 with
  // lowest reader 4 falls to the last branch and is read, with its text shown.
  if (type >= kSectionTypeCount || readerVersion == 0) {
    *action = f[3];
    slot = 0;
    status = WorstStatus(status, kStatusSectionsSkipped);
  } else if (f[2] > readerVersion) {
    *action = f[4];
    slot = 1;
    // A section that is too new is skipped unless its writer asked for refusal or it has type 0;
    // those stop the load.
    status = WorstStatus(status, *action != kActionRefuse && type != 0 ? kStatusSectionsSkipped
                                                                       : kStatusWrongVersion);
  } else if (f[1] > readerVersion) {
    *action = f[5];
    slot = 2;
  }
  // Actions 5 and above mean nothing to this reader: it refuses, as it
  // would any action it does not know.
  if (*action > kActionShowText) {
    *action = kActionRefuse;
    status = WorstStatus(status, kStatusWrongVersion);
  }
  if (slot >= 0 && *action >= 1 && *action <= 4) *message = texts[slot];
  if (status != kStatusOk && status != kStatusLossyText) {
    // A wrong version ends the whole load, so there is no point in moving the stream past the
    // section.
    if (status == kStatusWrongVersion) return status;
    // Passed over up to and including its end record.
    const Status skipped = SkipSection(stream);
    // A file that ends inside a skipped section still reports the skip, since nothing readable was
    // lost; other failures are passed on.
    if (IsFailure(skipped)) return skipped == kStatusEndOfData ? status : skipped;
    uint32_t t = 0;
    uint32_t n = 0;
    const uint8_t* b = nullptr;
    const Status end = ReadRecord(stream, &t, &n, &b);
    if (IsFailure(end)) return end;
    return status;
  }
  // Records of this section are read by the version in its own header, which can differ from the
  // file's format byte.
  context->kind = type;
  context->recordVersion = f[1];
  return status;
}

}  // namespace vel
