#pragma once
// The document file: the magic "VEL4", a header record, sections (pages,
// custom tools, document menus, extras) each framed by a section header and
// an end-of-section record, and an end-of-file record. All records are
// tagged records on a padded stream, little-endian.
#include <cstdint>
#include <string>
#include <vector>

#include "document/stream_record.h"
#include "engine/base/status.h"

namespace vel {

struct Sketch;
struct SketchDocument;

// Result codes of the document layer (warnings 1-19, failures 20 and up).
inline constexpr Status kStatusImportedLegacy = 1;      // older single sketch or binary sketch
inline constexpr Status kStatusImportedLegacyTool = 2;  // older custom-tool file
inline constexpr Status kStatusSaveSettingsLost = 5;    // settings not saved in full
inline constexpr Status kStatusOldFormatFile = 7;       // the file was saved in format 0
inline constexpr Status kStatusOldFormatSave = 8;       // saving in format 0
inline constexpr Status kStatusLossyText = 9;           // a text did not convert without loss
inline constexpr Status kStatusLossyTextLoaded = 10;
inline constexpr Status kStatusLossyTextSaved = 11;
inline constexpr Status kStatusObjectsDropped = 12;   // objects of unknown kind
inline constexpr Status kStatusObjectsLeftOut = 13;   // objects the format cannot hold
inline constexpr Status kStatusSectionsSkipped = 14;  // sections or records skipped
inline constexpr Status kStatusNotADocument = 37;
inline constexpr Status kStatusWrongVersion = 38;
inline constexpr Status kStatusDocumentDamaged = 39;
inline constexpr Status kStatusVeryOldBinary = 41;
inline constexpr Status kStatusToolsOnly = 44;
inline constexpr Status kStatusToolWithoutSketch = 204;

// File framing.
inline constexpr char kDocumentMagic[4] = {'V', 'E', 'L', '4'};
inline constexpr char kLegacySketchMagic[4] = {'V', 'E', 'L', 'k'};
inline constexpr char kLegacyToolMagic[4] = {'V', 'E', 'L', 'c'};
inline constexpr uint32_t kTagFileHeader = 900;
inline constexpr uint32_t kTagFileEnd = 901;
inline constexpr uint32_t kTagSectionHeader = 902;
inline constexpr uint32_t kTagSectionEnd = 903;
inline constexpr uint32_t kTagMenuStart = 1004;
inline constexpr uint32_t kTagMenuEnd = 1005;
inline constexpr uint32_t kTagExtrasStart = 1006;
inline constexpr uint32_t kTagExtrasEnd = 1007;
inline constexpr uint32_t kTagPictureImage = 1300;
inline constexpr uint32_t kFileHeaderSize = 28;
inline constexpr uint32_t kSectionHeaderFixedSize = 16;

// Section types.
enum SectionType : uint16_t {
  kSectionReserved = 0,
  kSectionPage = 1,
  kSectionTool = 2,
  kSectionMenu = 3,
  kSectionReservedList = 4,
  kSectionExtras = 5,
};
inline constexpr int32_t kSectionTypeCount = 6;

// What a reader does with a section it cannot read as it stands.
enum SectionAction : uint16_t {
  kActionReadSilently = 0,
  kActionRefuse = 1,
  kActionCopyDropName = 2,
  kActionCopyModified = 3,
  kActionShowText = 4,
};

// Text encodings (code-page indexes) the writer uses.
inline constexpr int32_t kEncodingWindowsLatin = 3;  // code page 1252
inline constexpr int32_t kEncodingMacRoman = 2;      // code page 10000
inline constexpr int32_t kEncodingUtf8 = 9;

// The state that travels with every record of a section.
struct FormatContext {
  int32_t kind = kSectionPage;  // 1 page, 2 tool
  int32_t encoding = kEncodingUtf8;
  int32_t recordVersion = 5;
  int32_t formatByte = 5;
  bool clipboard = false;  // the clipboard's private block, not a document
};

// Save formats 0 (two generations back), 1 (previous) and 2 (current).
inline constexpr int32_t kSaveFormatCount = 3;
inline constexpr int32_t kCurrentSaveFormat = 2;
FormatContext GetSaveFormatInfo(int32_t format);
// The writer's section version (current set) or lowest reader version.
uint16_t SectionFormatVersion(int32_t format, int32_t sectionType, bool current);
// This reader's version of a section type; 0 for types it does not know.
uint16_t ReaderSectionVersion(int32_t sectionType);

struct SectionDescriptor {
  uint32_t type = 0;
  uint32_t version = 0;
  uint32_t lowestReader = 0;
  uint32_t unknownAction = 0;
  uint32_t tooOldAction = 0;
  uint32_t newerAction = 0;
  std::u16string texts[3];
};
// The descriptor this program writes for a section.
SectionDescriptor DescribeSection(int32_t format, int32_t sectionType, bool singlePage);

// The header record's fields as read.
struct FileHeader {
  uint16_t formatByte = 0;
  uint16_t pageCount = 0;
  uint16_t toolCount = 0;
  uint16_t menuCount = 0;
  uint16_t reservedCount = 0;
  uint16_t options = 0;
  uint16_t lowestReaderFormat = 0;
  uint16_t currentPage = 0;
  uint16_t pageWidth = 0;
  uint16_t pageHeight = 0;
  uint16_t encoding = 0;
  uint16_t sectionCount = 0;
};

// Writing.
// document null: one page, the document fields 0.
Status WriteFileHeader(const SketchDocument* document, int32_t format, StreamHandle stream,
                       uint16_t toolCount);
Status WriteSectionHeader(const SectionDescriptor& descriptor, StreamHandle stream,
                          int32_t encoding);
// Writes the whole document and leaves its modified state alone.
Status WriteSketchDocument(SketchDocument* document, StreamHandle stream, int32_t format);
// Writes the whole document; a result of 0 marks it saved.
Status SaveSketchDocument(SketchDocument* document, StreamHandle stream, int32_t format);
// A document file through a temporary file beside the target; the target
// is replaced only when every byte was written, and only then is the
// document marked saved (result 0).
Status SaveDocumentFile(SketchDocument* document, const char16_t* path, int32_t format);

// Reading.
struct LoadResult {
  Status status = kStatusOk;
  bool openedAsCopy = false;
  std::u16string message;  // the text of the section behind the result, if any
  int systemError = 0;     // the errno behind a file that could not be read
  // Pictures were left out for the document's bound on their pixels; the
  // message says so and stands for the status's own.
  bool picturesPastBound = false;
};
// header may be null; document may be null (its header words are not taken).
Status ReadFileHeader(StreamHandle stream, SketchDocument* document, uint32_t* sectionCount,
                      FormatContext* context, int32_t* currentPage, FileHeader* header);
// On success sets the context's kind and record version from the section.
Status ReadSectionHeader(StreamHandle stream, FormatContext* context, int32_t* action,
                         int32_t* sectionType, std::u16string* message);
// Discards records up to the next 903, which is left unread.
Status SkipSection(StreamHandle stream);
// Fills an empty document (NewSketchDocument): pages with their ids, the
// current page, tools, menus and the header words. A clean load leaves it
// saved; a warning leaves it modified and opened as a copy. On a failure
// the document is emptied again.
LoadResult ReadSketchDocument(StreamHandle stream, SketchDocument* document, bool toolsOnly);
LoadResult LoadDocumentFile(const char16_t* path, SketchDocument* document, bool toolsOnly);
LoadResult LoadDocumentFromMemory(const uint8_t* data, uint32_t size, SketchDocument* document,
                                  bool toolsOnly);

}  // namespace vel
