#pragma once
// The record run of one sketch (a page or a custom tool's construction):
// start record, sketch-wide records, the records of every object in
// construction order, trailer records and the end record. Objects are
// stored by file codes and parents by 1-based file indexes of objects
// written earlier in the same run.
#include <cstdint>
#include <vector>

#include "document/document_format.h"
#include "document/preferences.h"
#include "engine/base/handles.h"
#include "engine/base/text_style.h"
#include "engine/sketch/custom_transforms.h"
#include "engine/sketch/sketch.h"

namespace vel {

struct GObj;

inline constexpr uint32_t kTagPageStart = 1000;
inline constexpr uint32_t kTagPageEnd = 1001;
inline constexpr uint32_t kTagToolStart = 1002;
inline constexpr uint32_t kTagToolEnd = 1003;
inline constexpr uint32_t kTagSketchName = 1100;
inline constexpr uint32_t kTagSketchName2 = 1101;
inline constexpr uint32_t kTagLabelSequences = 1200;
inline constexpr uint32_t kTagFontName = 1201;
inline constexpr uint32_t kTagFileStyle = 1203;
inline constexpr uint32_t kTagToolGivens = 1204;
inline constexpr uint32_t kTagObjectHeader = 2000;
inline constexpr uint32_t kTagParents = 2002;
inline constexpr uint32_t kTagParams = 2003;
inline constexpr uint32_t kTagLabelText = 2005;
inline constexpr uint32_t kTagOldTextStyle = 2006;
inline constexpr uint32_t kTagObjectEnd = 2007;
inline constexpr uint32_t kTagTextStyle = 2008;
inline constexpr uint32_t kTagFreeStateBase = 2200;
inline constexpr uint32_t kTagClassDataBase = 2300;
inline constexpr uint32_t kTagClassLabelBase = 2400;
inline constexpr uint32_t kTagSelection = 9000;
inline constexpr uint32_t kTagPageId = 9001;
inline constexpr uint32_t kTagColorSlot = 9003;
inline constexpr uint32_t kTagBuildStamp = 9004;
inline constexpr uint32_t kTagCoordMark = 9005;
inline constexpr uint32_t kTagNotDraggable = 9006;
inline constexpr uint32_t kTagToolDescription = 9007;
inline constexpr uint32_t kTagBackEnd = 9008;
inline constexpr uint32_t kTagCustomTransform = 9009;
inline constexpr uint32_t kSketchHeaderSize = 36;
inline constexpr uint32_t kObjectHeaderMinSize = 12;
inline constexpr uint32_t kObjectHeaderFullSize = 28;
inline constexpr char kBuildStamp[] = "Vel5_w_1074K/Apr 19 2013";

// Object header length by format byte: 12 (1), 16 (4), 28 (5).
uint32_t ObjectHeaderSize(int32_t formatByte);
// The style an object's text is drawn in, which its text style record
// holds: a value object's label style, a text's record style, else the
// object's own.
TextStyle* TextStyleSlot(GObj* obj);

// Sketch-level values that live outside the Sketch record: the page id and
// the window corners of the sketch header.
struct SketchRunInfo {
  uint16_t pageId = 0;
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
  uint32_t objectCount = 0;
  // Reading: the sketch's document preferences as the run left them (its
  // preference records over the application's); a page keeps them.
  DocumentPreferences preferences;
};

// The tables of one save or load.
struct FileStyle {
  TextStyle style;
  int32_t fileFont = 0;
};
struct SketchRunTables {
  std::vector<uint16_t> fonts;           // engine font attribute per file font number
  std::vector<FileStyle> styles;         // file style table
  std::vector<uint32_t> fileIndex;       // writing: object handle -> file index (0 dropped)
  std::vector<int32_t> styleIndex;       // writing: object handle -> style index
  std::vector<GObj*> objects;            // reading: file index -> object (null dropped)
  bool objectsStarted = false;           // reading: font records after this pass over
  uint32_t objectCount = 0;              // reading: from the start record
  DefaultTransformNamer transformNamer;  // reading: names for unnamed transformations
};

// Writing. info may be null (page id 0, corners from the sketch).
Status WriteSketchToStream(StreamHandle stream, Sketch* sketch, bool isPage,
                           const FormatContext& format, const SketchRunInfo* info);
// Writes one object of the sketch, which is the current one.
Status WriteObjectRecords(const Sketch& sketch, GObj* obj, StreamHandle stream,
                          const FormatContext& context, SketchRunTables* tables);

// An object's parents, read through its own sketch's heap and table.
inline int32_t ParentCountIn(const Sketch& sketch, const GObj* obj) {
  return sketch.heap.GetBlockInfo(obj->parents).count;
}
inline GObj* ParentAtIn(const Sketch& sketch, const GObj* obj, int32_t i) {
  return sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->parents, i)));
}

// Reading: a new sketch, or null on a failure (20 and up). pageWidth and
// pageHeight, when given and 0, are set from the first page's corners.
Status ReadSketchFromStream(Modules& modules, StreamHandle stream, const FormatContext& context,
                            bool isPage, uint16_t* pageWidth, uint16_t* pageHeight, Sketch** out,
                            SketchRunInfo* info);
// Reads the records of the object with the next file index into the
// sketch, which is the current one; dropped objects leave a null table entry.
Status ReadObjectRecords(Sketch& sketch, StreamHandle stream, const FormatContext& context,
                         SketchRunTables* tables, uint32_t fileIndex);
Status SkipObjectRecords(StreamHandle stream, bool isPage);

// The same run in a memory block (clipboard, page duplication): the block
// is the caller's (FreeMemory).
Status WriteSketchToMemory(Sketch* sketch, bool isPage, const FormatContext& format, void** block,
                           uint32_t* size);
Status ReadSketchFromMemory(Modules& modules, const void* block, uint32_t size,
                            const FormatContext& context, bool isPage, Sketch** out,
                            SketchRunInfo* info);

}  // namespace vel
