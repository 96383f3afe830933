// Document files: round trips of whole sketches, the file and section
// headers, and the reader's answers to damaged or newer files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "constructions/mark_slot_ops.h"
#include "coord_system_builder.h"
#include "document/file_io.h"
#include "document/preferences.h"
#include "document/safe_save.h"
#include "document_test_support.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/file_code_maps.h"
#include "fakes/stand_in_files.h"

namespace vel::testing {
namespace {

using RoundTripTest = DocumentFixture;

// Compares the loaded page with the original twice, as a dump and by saving it again. Equal bytes
// also cover what the dump may leave out, which means the writer must not put anything into the
// file that varies from one save to the next.
TEST_F(RoundTripTest, EveryObjectComesBackExactlyAndSavesToTheSameBytes) {
  BuildSketch();
  const std::string before = Dump(sketch);
  const std::vector<uint8_t> first = SaveSketch();

  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = Load(first, loaded.get());
  ASSERT_EQ(result.status, kStatusOk) << std::string(result.message.begin(), result.message.end());
  ASSERT_EQ(loaded->pages.size(), 1u);
  EXPECT_FALSE(result.openedAsCopy);
  // 0x8123 is 33059, above the signed 16-bit maximum of 32767, so an id read as signed would come
  // back negative and fail here.
  EXPECT_EQ(loaded->pages[0]->id, 0x8123);
  EXPECT_EQ(loaded->pageWidth, 800);
  EXPECT_EQ(loaded->pageHeight, 600);
  EXPECT_EQ(PageSketch(loaded, 0)->name, u"第一页 page");
  EXPECT_EQ(Dump(PageSketch(loaded, 0)), before);

  Status status = 0;
  const std::vector<uint8_t> second = Save(loaded.get(), 2, &status);
  EXPECT_EQ(status, kStatusOk);
  EXPECT_EQ(second, first);
}

// Moves an object within the sketch list only, as a history step that put
// it back in the wrong place would have left it.
void MoveInList(Sketch* target, GObj* obj, GObj* after) {
  // Both neighbours are looked up before any link of the object changes. They are then joined to
  // each other, or the list's ends are moved when there is no neighbour on that side. The object
  // and the one it goes after must be different.
  GObj* prev = target->At(obj->prev);
  GObj* next = target->At(obj->next);
  (prev != nullptr ? prev->next : target->firstObject) = next != nullptr ? next->self : kNoObject;
  (next != nullptr ? next->prev : target->lastObject) = prev != nullptr ? prev->self : kNoObject;
  // Read only after the unlinking, because the object may have been the one that followed. In a
  // list x, after, obj, y the follower must be y; reading it earlier would give obj and link it to
  // itself.
  GObj* follower = target->At(after->next);
  obj->prev = after->self;
  obj->next = follower != nullptr ? follower->self : kNoObject;
  after->next = obj->self;
  (follower != nullptr ? follower->prev : target->lastObject) = obj->self;
}

// A parent that stands after its children in the list is written before
// them, so that nothing that hangs on it is left out of the file.
TEST_F(RoundTripTest, AnObjectBeforeItsParentInTheListIsSavedAfterIt) {
  BuildSketch();
  MoveInList(sketch, a, sketch->At(sketch->lastObject));
  // Makes sure the order really is wrong before saving, as the test would otherwise prove nothing.
  ASSERT_EQ(sketch->At(sketch->lastObject), a);
  const std::vector<uint8_t> bytes = SaveSketch();

  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = Load(bytes, loaded.get());
  ASSERT_EQ(result.status, kStatusOk);
  // Written parents first: a just before the segment, its first child.
  MoveInList(sketch, a, c);
  // The original has been put into the order in which the writer saved it, so the two dumps can be
  // compared directly.
  EXPECT_EQ(Dump(PageSketch(loaded, 0)), Dump(sketch));
}

TEST_F(RoundTripTest, SelectionKeepsItsOrder) {
  BuildSketch();
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(SaveSketch(), loaded.get()).status, kStatusOk);
  Sketch* page = PageSketch(loaded, 0);
  // Newest first, as it was: a, then circle.
  const GObj* head = page->At(page->selectionHead);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(ClassOf(head), ObjectClass::Point);
  const GObj* next = page->At(head->nextSelected);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(ClassOf(next), ObjectClass::Circle);
}

TEST_F(RoundTripTest, OneSketchThroughAMemoryBlock) {
  BuildSketch();
  void* block = nullptr;
  uint32_t size = 0;
  // The writer hands over a block that the caller releases with FreeMemory, and the reader hands
  // over a sketch that the caller destroys.
  ASSERT_EQ(WriteSketchToMemory(sketch, true, GetSaveFormatInfo(2), &block, &size), kStatusOk);
  Sketch* copy = nullptr;
  SketchRunInfo info;
  EXPECT_EQ(
      ReadSketchFromMemory(ProgramModules(), block, size, GetSaveFormatInfo(2), true, &copy, &info),
      kStatusOk);
  // Freed before the copy is dumped, so the copy must not depend on the block.
  FreeMemory(block);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Dump(copy), Dump(sketch));
  DestroySketch(copy);
}

// The writer writes the sketch it is given: another sketch changes nothing
// in its bytes, and writing that one writes none of the first one's objects.
TEST_F(RoundTripTest, WritingASketchWritesItsOwnObjects) {
  BuildSketch();
  // Copies the block into a vector and frees it at once, so that the results of several writes can
  // be compared without keeping blocks alive.
  auto write = [](Sketch* target) {
    void* block = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(WriteSketchToMemory(target, true, GetSaveFormatInfo(2), &block, &size), kStatusOk);
    std::vector<uint8_t> out(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    FreeMemory(block);
    return out;
  };
  const std::vector<uint8_t> bytes = write(sketch);
  ASSERT_FALSE(bytes.empty());
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  const std::vector<uint8_t> empty = write(other);
  EXPECT_LT(empty.size(), bytes.size());
  // The first sketch is written again after the other one. The same bytes show that the write in
  // between left nothing behind that a later one picks up.
  EXPECT_EQ(write(sketch), bytes);
  // Writing must not add objects to the sketch either.
  EXPECT_EQ(other->firstObject, kNoObject);
  DestroySketch(other);
}

// The reader builds in the sketch it reads into: the sketch written keeps
// its heap byte for byte, and the copy's objects find their parents in the
// copy's own heap.
TEST_F(RoundTripTest, ReadingASketchLeavesTheWrittenSketchAndItsHeapAlone) {
  BuildSketch();
  void* block = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(WriteSketchToMemory(sketch, true, GetSaveFormatInfo(2), &block, &size), kStatusOk);
  // The snapshot is taken after writing and before reading, so a difference later can only come
  // from the read.
  const std::vector<uint8_t> arena(sketch->heap.Arena(),
                                   sketch->heap.Arena() + sketch->heap.ArenaSize());
  Sketch* copy = nullptr;
  SketchRunInfo info;
  EXPECT_EQ(
      ReadSketchFromMemory(ProgramModules(), block, size, GetSaveFormatInfo(2), true, &copy, &info),
      kStatusOk);
  FreeMemory(block);
  ASSERT_NE(copy, nullptr);
  // The comparison below reads as many bytes from the live heap as the snapshot holds, so the
  // sizes must match first.
  ASSERT_EQ(sketch->heap.ArenaSize(), arena.size());
  EXPECT_TRUE(std::equal(arena.begin(), arena.end(), sketch->heap.Arena()));

  // The lists in order, side by side: same parents by position in the list.
  auto listed = [](const Sketch& s) {
    std::vector<const GObj*> out;
    // Stops at the end of the list, and also once as many objects are collected as the sketch's
    // table has entries, so links that run in a circle cannot loop for ever.
    for (ObjRef ref = s.firstObject; ref > 0 && out.size() < s.objects.size();) {
      const GObj* obj = s.At(ref);
      if (obj == nullptr) break;
      out.push_back(obj);
      ref = obj->next;
    }
    return out;
  };
  const std::vector<const GObj*> original = listed(*sketch);
  const std::vector<const GObj*> read = listed(*copy);
  ASSERT_EQ(read.size(), original.size());
  // Counts objects with parents, so the test cannot pass by comparing empty parent lists only.
  size_t withParents = 0;
  for (size_t i = 0; i < read.size(); ++i) {
    uint32_t want = 0;
    uint32_t got = 0;
    // An object's parents are a heap block of handles, looked up in the heap of the sketch the
    // object belongs to. The element count comes back through the second argument.
    const uint32_t* wanted = sketch->heap.GetBlockData(original[i]->parents, &want);
    const uint32_t* found = copy->heap.GetBlockData(read[i]->parents, &got);
    // The inner loop indexes both lists with the same count, so a difference has to end the test
    // here.
    ASSERT_EQ(got, want) << "object " << i;
    for (uint32_t p = 0; p < got; ++p) {
      // Handles may differ between the sketches; the objects they name match.
      const GObj* a = sketch->At(static_cast<ObjRef>(wanted[p]));
      const GObj* b = copy->At(static_cast<ObjRef>(found[p]));
      ASSERT_NE(b, nullptr) << "object " << i << " parent " << p;
      // Compares the two parents by their place in each list. A parent found in the copy but
      // standing elsewhere gives another index and fails.
      EXPECT_EQ(std::find(read.begin(), read.end(), b) - read.begin(),
                std::find(original.begin(), original.end(), a) - original.begin());
    }
    if (got > 0) ++withParents;
  }
  EXPECT_GT(withParents, 0u);
  DestroySketch(copy);
}

TEST_F(RoundTripTest, TheMarkedCoordinateSystemComesBackMarkedWithItsGrid) {
  // The units differ, 40 across and 60 up, so a reader that mixed them up would fail the check of
  // unitY below.
  BuiltSystem grid = BuildUnitPointSystem(*sketch, 200, 200, 40, 60, kGridRectangular);
  // Set after building, so the grid style is checked on its own, apart from the grid form passed
  // to the builder.
  AsCoordSystem(grid.system)->gridStyle = kGridDots;
  ASSERT_NE(SetMark(*sketch, kSlotCoordSystem, grid.system, nullptr, false), 0);
  void* block = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(WriteSketchToMemory(sketch, true, GetSaveFormatInfo(2), &block, &size), kStatusOk);
  Sketch* copy = nullptr;
  SketchRunInfo info;
  EXPECT_EQ(
      ReadSketchFromMemory(ProgramModules(), block, size, GetSaveFormatInfo(2), true, &copy, &info),
      kStatusOk);
  FreeMemory(block);
  ASSERT_NE(copy, nullptr);
  {
    GObj* marked = MarkedSlotObject(*copy, kSlotCoordSystem);
    // ASSERT comes before the casts, because the lines below read fields that only a coordinate
    // system has.
    ASSERT_TRUE(IsCoordSystem(marked));
    EXPECT_EQ(marked->defined, 1);
    EXPECT_EQ(AsCoordSystem(marked)->gridForm, kGridRectangular);
    EXPECT_EQ(AsCoordSystem(marked)->gridStyle, kGridDots);
    EXPECT_DOUBLE_EQ(AsCoordSystem(marked)->unitY, 60);
    // The mark is kept in two places, the sketch's slot and a flag on the object, and both must be
    // restored.
    EXPECT_NE(marked->objectFlags & kObjectInMarkSlot, 0u);
  }
  DestroySketch(copy);
}

TEST_F(RoundTripTest, FileSaveReplacesTheTargetOnlyWhenComplete) {
  BuildSketch();
  // The process id in the folder name keeps test runs at the same time from sharing files, and the
  // count of directory entries below depends on that.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("docfmt_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::u16string path = (folder / "lesson.vel").u16string();
  SketchDocument* document = AsDocument();
  ASSERT_EQ(SaveDocumentFile(document, path.c_str(), 2), kStatusOk);
  const uintmax_t savedSize = std::filesystem::file_size(folder / "lesson.vel");

  // A disk that fills up mid-save: the old file stays whole, no stray
  // temporary file remains.
  fakes::FileCallAnswers hooks;
  // Like fwrite on a full disk, this reports that no items were written.
  hooks.write = [](const void*, size_t, size_t, FILE*) -> size_t { return 0; };
  Status failed = kStatusOk;
  {
    fakes::StandInFiles full;
    full.answers = hooks;
    failed = SaveDocumentFile(document, path.c_str(), 2);
  }
  // Statuses from kStatusFailure upwards are failures; warnings lie below it.
  EXPECT_GE(failed, kStatusFailure);
  EXPECT_EQ(std::filesystem::file_size(folder / "lesson.vel"), savedSize);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  // The one entry is lesson.vel itself, so a temporary file left behind would make it 2.
  EXPECT_EQ(files, 1u);

  SketchDocumentPtr loaded = NewDocument();
  // An equal size does not prove equal content, so the file is loaded and its sketch compared as
  // well.
  const LoadResult result = LoadDocumentFile(path.c_str(), loaded.get(), false);
  EXPECT_EQ(result.status, kStatusOk);
  ASSERT_EQ(loaded->pages.size(), 1u);
  EXPECT_EQ(Dump(PageSketch(loaded, 0)), Dump(sketch));
  std::filesystem::remove_all(folder);
}

TEST_F(RoundTripTest, PreviousFormatKeepsTheConstruction) {
  BuildSketch();
  const std::string before = Dump(sketch);
  SketchDocument* document = AsDocument();
  Status status = 0;
  // Code page 1252 cannot hold the page's Chinese name: a warning, and the
  // document stays modified.
  SketchDocument::SetModified(document, 1);
  Save(document, 1, &status);
  EXPECT_EQ(status, kStatusLossyTextSaved);
  EXPECT_TRUE(SketchDocument::IsModified(document));
  // An ASCII name fits the code page, so the same save now succeeds without a warning.
  SketchSetName(sketch, u"page one");
  const std::vector<uint8_t> bytes = Save(document, 1, &status);
  EXPECT_EQ(status, kStatusOk);
  EXPECT_FALSE(SketchDocument::IsModified(document));
  // Offset 12 is the first field of the file header's body, after the 4-byte magic and the 8-byte
  // record header. Format choice 1 writes 4 there.
  EXPECT_EQ(le::Get16(bytes.data() + 12), 4);  // format byte
  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = Load(bytes, loaded.get());
  EXPECT_EQ(result.status, kStatusOk);
  ASSERT_EQ(loaded->pages.size(), 1u);
  EXPECT_EQ(PageSketch(loaded, 0)->name, u"page one");
  EXPECT_EQ(ObjectCount(PageSketch(loaded, 0)), ObjectCount(sketch));
}

// --- file and section headers ----------------------------------------------

using DocumentFormatTest = DocumentFixture;

TEST_F(DocumentFormatTest, FileKindsAreKnownByTheirFirstBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    Status expected;
  };
  // Files without a text magic need four zero bytes first, so a nonzero second or third byte is
  // refused. The next two bytes hold a version with the high byte first: 12 is imported, 13 is too
  // new and 9 is too old. With five bytes the version is incomplete, which counts as a cut file.
  const Case cases[] = {
      {{'X', 'Y', 'Z', 'W', 0, 0}, kStatusNotADocument},
      {{0, 1, 0, 0, 0, 12}, kStatusNotADocument},
      {{0, 0, 0x40, 0, 0, 12}, kStatusNotADocument},
      {{0, 0, 0, 0, 0x00, 0x0C}, kStatusImportedLegacy},
      {{0, 0, 0, 0, 0x00, 0x0D}, kStatusWrongVersion},
      {{0, 0, 0, 0, 0x00, 0x09}, kStatusVeryOldBinary},
      {{'V', 'E', 'L', 'k'}, kStatusImportedLegacy},
      {{'V', 'E', 'L', 'c'}, kStatusImportedLegacyTool},
      {{'V', 'E'}, kStatusEndOfData},  // cut short, not a foreign file
      {{0, 0, 0, 0, 0x00}, kStatusEndOfData},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    StreamHandle stream = kNoStream;
    // The stream is opened over a local copy, which stays alive until the close at the end of the
    // loop body.
    ASSERT_EQ(OpenBufferStream(bytes.data(), static_cast<uint32_t>(bytes.size()), true, &stream),
              kStatusOk);
    uint32_t sections = 0;
    FormatContext context;
    EXPECT_EQ(ReadFileHeader(stream, nullptr, &sections, &context, nullptr, nullptr), c.expected)
        << static_cast<int>(c.bytes[0]) << " " << static_cast<int>(c.bytes.back());
    CloseMemoryStream(stream);
  }
}

TEST_F(DocumentFormatTest, SectionHeaderLengthCountsEachTextRoundedDownToEven) {
  struct Case {
    std::u16string texts[3];
    uint32_t length;  // 28 + sum of (bytes + 1) rounded down to even
  };
  // An empty text gives 0 + 1 = 1, rounded down to 0. Both abc (3 + 1 = 4) and abcd (4 + 1 = 5,
  // down to 4) add 4. The last row counts UTF-8 bytes, not characters: 3, 1 and 6 bytes add 4, 2
  // and 6, which makes 40.
  const Case cases[] = {{{u"", u"", u""}, 28},
                        {{u"abc", u"", u""}, 32},
                        {{u"abcd", u"", u""}, 32},
                        {{u"", u"abc", u"abcd"}, 36},
                        {{u"中", u"x", u"中文"}, 28 + 4 + 2 + 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    SectionDescriptor d;
    d.type = kSectionMenu;
    d.version = d.lowestReader = 1;
    d.newerAction = kActionShowText;
    for (int i = 0; i < 3; ++i) d.texts[i] = c.texts[i];
    StreamHandle stream = kNoStream;
    ASSERT_EQ(OpenMemoryStream(0, true, &stream), kStatusOk);
    ASSERT_EQ(WriteSectionHeader(d, stream, kEncodingUtf8), kStatusOk);
    // The record header's 8 bytes come on top, and an odd length would be padded to even. For abc
    // that is 8 + 32 = 40 bytes.
    const uint32_t end = 8 + ((c.length + 1) & ~1u);
    uint32_t size = 0;
    ASSERT_EQ(GetStreamLength(stream, &size), kStatusOk);
    EXPECT_EQ(size, end);
    uint8_t head[8];
    ASSERT_EQ(StreamSeek(stream, 0, kSeekSet), kStatusOk);
    ASSERT_EQ(StreamRead(stream, 8, head), kStatusOk);
    // The first four bytes of the record header hold the body length, which counts neither the
    // header nor any padding.
    EXPECT_EQ(le::Get32(head), c.length);
    // Read back: the third text is the one a newer section shows.
    ASSERT_EQ(StreamSeek(stream, 0, kSeekSet), kStatusOk);
    FormatContext context;
    int32_t action = 0;
    int32_t type = 0;
    std::u16string message;
    EXPECT_EQ(ReadSectionHeader(stream, &context, &action, &type, &message), kStatusOk);
    EXPECT_EQ(type, kSectionMenu);
    CloseMemoryStream(stream);
  }
}

TEST_F(DocumentFormatTest, TheBackEndRecordCarriesTheApplicationsChoice) {
  Pt(1, 1);
  SketchDocument* document = AsDocument();
  // The preferences are shared by the whole program, so the old value is put back at the end for
  // the tests that follow.
  const int32_t before = AppPreferences().graphicsAcceleration;
  // Neighbouring choices differ, so a value left over from the save before would show.
  for (int32_t choice : {1, 0, 2}) {
    AppPreferences().graphicsAcceleration = choice;
    Status status = 0;
    const std::vector<uint8_t> saved = Save(document, 2, &status);
    const std::vector<Record> backEnd = WithTag(Records(saved), kTagBackEnd);
    ASSERT_EQ(backEnd.size(), 1u);
    ASSERT_EQ(backEnd[0].length, 4u);
    EXPECT_EQ(le::Get32(saved.data() + backEnd[0].Body()), static_cast<uint32_t>(choice));
  }
  AppPreferences().graphicsAcceleration = before;
}

TEST_F(DocumentFormatTest, SectionsComeInTheirOrderWithTheirCount) {
  BuildSketch();
  SketchDocument* document = AsDocument();
  AddPageWith(document, [](Sketch&) {});
  AddToolWith(document, [](Sketch& tool) {
    Build(tool, ConstraintRow::Segment, {Pt(tool, 1, 2), Pt(tool, 3, 4)});
  });
  const uint8_t menu[] = {1, 2, 3};
  ASSERT_EQ(SketchDocument::AddMenu(document, menu), kStatusOk);
  // An ASCII name keeps the old-format save below from meeting text it cannot hold, so the status
  // there is about the format alone.
  SketchSetName(sketch, u"page one");

  Status status = 0;
  const std::vector<uint8_t> bytes = Save(document, 2, &status);
  EXPECT_EQ(status, kStatusOk);
  const std::vector<Record> records = Records(bytes);
  // The file header's body starts at offset 12 and the count is at byte 24 of it. The five
  // sections are the extras, two pages, the tool and the menu.
  EXPECT_EQ(le::Get16(bytes.data() + 12 + 24), 5);  // section count
  std::vector<uint16_t> types;
  for (const Record& r : WithTag(records, kTagSectionHeader)) {
    types.push_back(le::Get16(bytes.data() + r.Body()));
  }
  // The types in file order: 5 is the extras section, 1 a page, 2 a tool and 3 a menu.
  EXPECT_EQ(types, (std::vector<uint16_t>{5, 1, 1, 2, 3}));

  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = Load(bytes, loaded.get());
  EXPECT_EQ(result.status, kStatusOk);
  EXPECT_EQ(loaded->pages.size(), 2u);
  ASSERT_EQ(FakeToolHooks::Count(loaded.get()), 1u);
  // Two points and the segment between them.
  EXPECT_EQ(ObjectCount(FakeToolHooks::Of(loaded.get())->sketches[0]), 3u);
  ASSERT_EQ(loaded->menus.size(), 1u);
  EXPECT_EQ(loaded->menus[0], (std::vector<uint8_t>{1, 2, 3}));

  // Two generations back: pages only, with the loss warning.
  const std::vector<uint8_t> old = Save(document, 0, &status);
  EXPECT_EQ(status, kStatusOldFormatSave);
  EXPECT_EQ(le::Get16(old.data() + 12), 1);       // format byte
  EXPECT_EQ(le::Get16(old.data() + 12 + 14), 1);  // lowest reader format
  // The extras, the tool and the menu are left out in this format, so only the two pages are
  // counted.
  EXPECT_EQ(le::Get16(old.data() + 12 + 24), 2);  // section count
  EXPECT_EQ(WithTag(Records(old), kTagSectionHeader).size(), 2u);
}

TEST_F(DocumentFormatTest, UnknownSectionIsPassedOverAndLaterOnesAreRead) {
  BuildSketch();
  std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> records = Records(bytes);
  // A section of type 7 with a record of its own, right after the header.
  SectionDescriptor unknown;
  unknown.type = 7;
  unknown.version = unknown.lowestReader = 1;
  // Tells a reader that does not know this type to show a text; the first text is the one used for
  // that.
  unknown.unknownAction = kActionShowText;
  unknown.texts[0] = u"新的部分";
  StreamHandle stream = kNoStream;
  ASSERT_EQ(OpenMemoryStream(0, true, &stream), kStatusOk);
  ASSERT_EQ(WriteSectionHeader(unknown, stream, kEncodingUtf8), kStatusOk);
  const uint8_t junk[3] = {9, 9, 9};
  // The reader has to get past a tag and content it knows nothing about, using the record's length
  // alone. The odd length of 3 brings in padding as well.
  WriteTaggedRecord(stream, 4242, 3, junk);
  WriteTaggedRecord(stream, kTagSectionEnd, 0, nullptr);
  uint32_t size = 0;
  // Taking the block ends the stream's ownership of it, so it is released with FreeMemory below
  // and the stream is not closed here.
  void* block = TakeMemoryStreamBlock(stream, &size);
  bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(records[0].End()),
               static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
  FreeMemory(block);
  // The header's count must include the inserted section. The header lies before the insertion
  // point, so its recorded offset is still right.
  le::Put16(bytes.data() + records[0].Body() + 24,
            le::Get16(bytes.data() + records[0].Body() + 24) + 1);

  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = Load(bytes, loaded.get());
  EXPECT_EQ(result.status, kStatusSectionsSkipped);
  EXPECT_EQ(result.message, u"新的部分");
  EXPECT_TRUE(result.openedAsCopy);
  // A copy: it must be saved under a new name to keep what was read.
  EXPECT_TRUE(SketchDocument::IsModified(loaded.get()));
  ASSERT_EQ(loaded->pages.size(), 1u);
  // The page behind the unknown section must come through complete, not merely be counted.
  EXPECT_EQ(Dump(PageSketch(loaded, 0)), Dump(sketch));
}

TEST_F(DocumentFormatTest, OldToolSectionIsSkippedAndToolsOnlyFilesAreNoDocument) {
  // A document without pages is saved with just a tool. A normal load refuses it as a tools-only
  // file and takes nothing from it, while passing true as the last argument accepts the same
  // bytes.
  SketchDocumentPtr toolDocument = NewDocument();
  AddToolWith(toolDocument.get(), [](Sketch& tool) { Pt(tool, 1, 2); });
  Status status = 0;
  const std::vector<uint8_t> toolFile = Save(toolDocument.get(), 2, &status);
  SketchDocumentPtr loaded = NewDocument();
  EXPECT_EQ(Load(toolFile, loaded.get()).status, kStatusToolsOnly);
  EXPECT_EQ(FakeToolHooks::Count(loaded.get()), 0u);
  SketchDocumentPtr toolsOnly = NewDocument();
  EXPECT_EQ(Load(toolFile, toolsOnly.get(), true).status, kStatusOk);
  EXPECT_EQ(FakeToolHooks::Count(toolsOnly.get()), 1u);

  // A page and the same tool section said to be of version 3.
  Pt(5, 5);
  SketchDocument* document = AsDocument();
  AddToolWith(document, [](Sketch& tool) { Pt(tool, 1, 2); });
  std::vector<uint8_t> bytes = Save(document, 2, &status);
  // Tools are written after pages, so the last section header is the tool's.
  const Record header = WithTag(Records(bytes), kTagSectionHeader).back();
  // Bytes 2 and 4 of the body are the section's version and its lowest reader version. Both are
  // set, so the header agrees with itself and describes an old section.
  le::Put16(bytes.data() + header.Body() + 2, 3);
  le::Put16(bytes.data() + header.Body() + 4, 3);
  SketchDocumentPtr old = NewDocument();
  EXPECT_EQ(Load(bytes, old.get()).status, kStatusSectionsSkipped);
  EXPECT_EQ(FakeToolHooks::Count(old.get()), 0u);
  // An outdated tool costs only itself; the page is still opened.
  EXPECT_EQ(old->pages.size(), 1u);
}

TEST_F(DocumentFormatTest, ToolsAreDroppedWithAWarningWhereNoToolListCanTakeThem) {
  Pt(5, 5);
  SketchDocument* document = AsDocument();
  AddToolWith(document, [](Sketch& tool) { Pt(tool, 1, 2); });
  Status status = 0;
  const std::vector<uint8_t> bytes = Save(document, 2, &status);
  ASSERT_EQ(status, kStatusOk);
  // The do-nothing hooks have no tool list.
  ProgramModules().Hooks<DocumentHooksChain>().Replace<EngineDocumentHooks*>(
      &DocumentHooksChain::top, nullptr);
  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = Load(bytes, loaded.get());
  // Put back right after the load and before the checks, so that an ASSERT that ends the test
  // early cannot leave the hooks removed.
  ProgramModules().Hooks<DocumentHooksChain>().Replace<EngineDocumentHooks*>(
      &DocumentHooksChain::top, &tools);
  EXPECT_EQ(result.status, kStatusSectionsSkipped);
  EXPECT_TRUE(result.openedAsCopy);
  EXPECT_EQ(loaded->tools, nullptr);
  ASSERT_EQ(loaded->pages.size(), 1u);
  EXPECT_EQ(ObjectCount(PageSketch(loaded, 0)), 1u);
}

TEST_F(DocumentFormatTest, HeaderPageFieldsAreCheckedOnReading) {
  BuildSketch();
  std::vector<uint8_t> bytes = SaveSketch();
  const Record header = Records(bytes)[0];
  // Bytes 16 and 18 hold the current page's index and the page width. Neither wrong value fails
  // the load: index 5 in a document of one page becomes 0, and a width of 20 is raised to 50. The
  // height was not changed and must stay at 600.
  le::Put16(bytes.data() + header.Body() + 16, 5);   // current page past the end
  le::Put16(bytes.data() + header.Body() + 18, 20);  // page width
  SketchDocumentPtr loaded = NewDocument();
  EXPECT_EQ(Load(bytes, loaded.get()).status, kStatusOk);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(loaded.get()), 0);
  EXPECT_EQ(loaded->pageWidth, 50);
  EXPECT_EQ(loaded->pageHeight, 600);

  // A lowest reader format above the reader's own refuses the file outright, unlike the page
  // fields, which are corrected.
  le::Put16(bytes.data() + header.Body() + 14, 6);  // lowest reader format
  SketchDocumentPtr refused = NewDocument();
  EXPECT_EQ(Load(bytes, refused.get()).status, kStatusWrongVersion);
}

TEST_F(DocumentFormatTest, SectionThatRefusesOlderReadersFailsTheDocument) {
  BuildSketch();
  std::vector<uint8_t> bytes = SaveSketch();
  // Index 1 is the page, as the extras section comes first.
  const Record page = WithTag(Records(bytes), kTagSectionHeader)[1];
  le::Put16(bytes.data() + page.Body() + 4, 9);  // lowest reader version
  // Byte 8 holds the action for readers older than the section allows. Here it refuses, so the
  // whole document fails instead of losing one section with a warning.
  le::Put16(bytes.data() + page.Body() + 8, kActionRefuse);
  SketchDocumentPtr loaded = NewDocument();
  EXPECT_EQ(Load(bytes, loaded.get()).status, kStatusWrongVersion);
  EXPECT_TRUE(loaded->pages.empty());
  EXPECT_EQ(loaded->currentPage, nullptr);
}

}  // namespace
}  // namespace vel::testing
