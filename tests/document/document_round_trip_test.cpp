// Whole documents through files: a two-page document saved through the
// safe-save path comes back page for page and object for object, saved,
// and saves to the same bytes; a save that fails anywhere leaves both the
// old file and the document as they were.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/file_io.h"
#include "document_test_support.h"

namespace vel::testing {
namespace {

class DocumentRoundTripTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("docround_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    SetFileIoHooksForTesting(FileIoHooks{});
    std::filesystem::remove_all(folder);
    DocumentFixture::TearDown();
  }

  std::u16string PathOf(const char* name) const { return (folder / name).u16string(); }
  std::vector<uint8_t> FileBytes(const char* name) const {
    std::ifstream in(folder / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  size_t FilesInFolder() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
  }

  // Page 1: the full construction of BuildSketch; page 2: three points.
  // The second page is current, the document has one menu and changed
  // options, and it is modified.
  SketchDocumentPtr BuildDocument() {
    SketchDocumentPtr document = NewDocument();
    first = AddPageWith(document.get(), [this] { BuildSketch(); });
    second = AddPageWith(document.get(), [this] {
      Pt(1, 2);
      Pt(-3.125, 4e6);
      GObj* hidden = Pt(0.1, 0.2);
      hidden->hidden = 1;
      SketchSetName(CurrentSketch(), u"page two");
    });
    document->pageWidth = 1024;
    document->pageHeight = 700;
    document->options = 5;
    const uint8_t menu[] = {7, 0, 9};
    EXPECT_EQ(SketchDocument::AddMenu(document.get(), menu), kStatusOk);
    SketchDocument::SetCurrentPage(document.get(), 1);
    SketchDocument::SetModified(document.get(), 1);
    return document;
  }

  std::filesystem::path folder;
  PageRecord* first = nullptr;
  PageRecord* second = nullptr;
};

TEST_F(DocumentRoundTripTest, TwoPagesComeBackExactlyUnmodifiedAndSaveToTheSameBytes) {
  SketchDocumentPtr document = BuildDocument();
  ASSERT_NE(first->id, second->id);
  const std::string page1 = Dump(first->sketch);
  const std::string page2 = Dump(second->sketch);
  ASSERT_NE(page1.find("class"), std::string::npos);

  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("two.vel").c_str(), 2), kStatusOk);
  EXPECT_FALSE(SketchDocument::IsModified(document.get()));
  EXPECT_EQ(FilesInFolder(), 1u);

  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = LoadDocumentFile(PathOf("two.vel").c_str(), loaded.get(), false);
  ASSERT_EQ(result.status, kStatusOk);
  EXPECT_FALSE(result.openedAsCopy);
  EXPECT_TRUE(result.message.empty());
  ASSERT_EQ(SketchDocument::PageCount(loaded.get()), 2);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(loaded.get()), 1);
  EXPECT_FALSE(SketchDocument::IsModified(loaded.get()));
  EXPECT_EQ(loaded->pageWidth, 1024);
  EXPECT_EQ(loaded->pageHeight, 700);
  EXPECT_EQ(loaded->options, 5);
  ASSERT_EQ(loaded->menus.size(), 1u);
  EXPECT_EQ(loaded->menus[0], (std::vector<uint8_t>{7, 0, 9}));

  const PageRecord* const originals[] = {first, second};
  const std::string dumps[] = {page1, page2};
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    PageRecord* page = PageAt(loaded.get(), i);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->id, originals[i]->id);
    EXPECT_EQ(page->document, loaded.get());
    ASSERT_NE(page->sketch, nullptr);
    EXPECT_EQ(page->sketch->page, page);
    EXPECT_EQ(page->sketch->name, originals[i]->sketch->name);
    EXPECT_EQ(Dump(page->sketch), dumps[i]);
    int32_t index = -1;
    EXPECT_EQ(SketchDocument::FindPageById(loaded.get(), originals[i]->id, &index), page);
    EXPECT_EQ(index, i);
  }

  ASSERT_EQ(SaveDocumentFile(loaded.get(), PathOf("again.vel").c_str(), 2), kStatusOk);
  EXPECT_EQ(FileBytes("again.vel"), FileBytes("two.vel"));
}

TEST_F(DocumentRoundTripTest, PageIdsThatAreMissingOrTakenAreDrawnAfresh) {
  SketchDocumentPtr document = BuildDocument();
  Status status = 0;
  const std::vector<uint8_t> bytes = Save(document.get(), 2, &status);
  ASSERT_EQ(status, kStatusOk);
  const std::vector<Record> ids = WithTag(Records(bytes), kTagPageId);
  ASSERT_EQ(ids.size(), 2u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> taken = bytes;
  le::Put16(taken.data() + ids[1].Body(), first->id);
  std::vector<uint8_t> missing(bytes.begin(),
                               bytes.begin() + static_cast<ptrdiff_t>(ids[1].offset));
  missing.insert(missing.end(), bytes.begin() + static_cast<ptrdiff_t>(ids[1].End()), bytes.end());
  const Case cases[] = {{"second page has the first page's id", taken},
                        {"second page has no id", missing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SketchDocumentPtr loaded = NewDocument();
    ASSERT_EQ(Load(c.bytes, loaded.get()).status, kStatusOk);
    ASSERT_EQ(SketchDocument::PageCount(loaded.get()), 2);
    EXPECT_EQ(loaded->pages[0]->id, first->id);
    EXPECT_TRUE(IsValidPageId(loaded->pages[1]->id));
    EXPECT_NE(loaded->pages[1]->id, first->id);
    EXPECT_EQ(Dump(loaded->pages[1]->sketch), Dump(second->sketch));
  }
}

TEST_F(DocumentRoundTripTest, ToolsAreWrittenHeldAndMarkedSavedWithTheDocument) {
  SketchDocumentPtr document = BuildDocument();
  AddToolWith(document.get(), [this] { Build(kRowSegment, {Pt(1, 2), Pt(3, 4)}); });
  FakeToolList* list = FakeToolHooks::Of(document.get());
  list->flags[0] = 4;  // changed since the last save
  ASSERT_TRUE(SketchDocument::IsModified(document.get()));

  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("tools.vel").c_str(), 2), kStatusOk);
  EXPECT_EQ(tools.holdsTaken, 1);
  EXPECT_EQ(list->holds[0], 0);
  EXPECT_EQ(list->flags[0], 0u);
  EXPECT_FALSE(SketchDocument::IsModified(document.get()));

  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(LoadDocumentFile(PathOf("tools.vel").c_str(), loaded.get(), false).status, kStatusOk);
  ASSERT_EQ(FakeToolHooks::Count(loaded.get()), 1u);
  EXPECT_EQ(ObjectCount(FakeToolHooks::Of(loaded.get())->sketches[0]), 3u);
  EXPECT_EQ(SketchDocument::PageCount(loaded.get()), 2);

  // An entry without its sketch stops the save.
  list->sketches.push_back(nullptr);
  list->flags.push_back(0);
  list->holds.push_back(0);
  Status status = 0;
  Save(document.get(), 2, &status);
  EXPECT_EQ(status, kStatusToolWithoutSketch);
  list->sketches.pop_back();
}

TEST_F(DocumentRoundTripTest, FailedSaveKeepsTheOldFileAndTheDocumentAsTheyWere) {
  struct Case {
    const char* name;
    FileIoHooks hooks;
  };
  auto failing = [](auto set) {
    FileIoHooks hooks;
    set(&hooks);
    return hooks;
  };
  const Case cases[] = {
      {"disk full while writing", failing([](FileIoHooks* h) {
         h->write = [](const void*, size_t, size_t, FILE*) -> size_t {
           errno = ENOSPC;
           return 0;
         };
       })},
      {"flush fails", failing([](FileIoHooks* h) {
         h->flush = [](FILE*) {
           errno = EIO;
           return -1;
         };
       })},
      {"sync fails", failing([](FileIoHooks* h) {
         h->sync = [](int) {
           errno = EIO;
           return -1;
         };
       })},
      {"replace fails", failing([](FileIoHooks* h) {
         h->rename = [](const char*, const char*) {
           errno = EACCES;
           return -1;
         };
       })},
  };
  SketchDocumentPtr document = BuildDocument();
  AddToolWith(document.get(), [this] { Pt(8, 9); });
  FakeToolList* list = FakeToolHooks::Of(document.get());
  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("kept.vel").c_str(), 2), kStatusOk);
  const std::vector<uint8_t> old = FileBytes("kept.vel");
  ASSERT_FALSE(old.empty());

  // Changes the old file does not have.
  SetCurrentSketch(second->sketch, nullptr);
  Pt(50, 60);
  SetCurrentSketch(sketch, nullptr);
  SketchSetName(second->sketch, u"renamed page");
  const uint16_t firstId = first->id;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SketchDocument::SetModified(document.get(), 1);
    list->flags[0] = 1;
    SetFileIoHooksForTesting(c.hooks);
    const Status status = SaveDocumentFile(document.get(), PathOf("kept.vel").c_str(), 2);
    SetFileIoHooksForTesting(FileIoHooks{});
    EXPECT_GE(status, kStatusFailure);
    EXPECT_EQ(FileBytes("kept.vel"), old);
    EXPECT_EQ(FilesInFolder(), 1u);
    EXPECT_EQ(document->modified, 1);
    EXPECT_EQ(list->flags[0], 1u);
    EXPECT_TRUE(SketchDocument::IsModified(document.get()));
    EXPECT_EQ(second->sketch->name, u"renamed page");
    EXPECT_EQ(first->id, firstId);
    EXPECT_EQ(SketchDocument::CurrentPageIndex(document.get()), 1);
  }

  // The old file still opens as it was saved.
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(LoadDocumentFile(PathOf("kept.vel").c_str(), loaded.get(), false).status, kStatusOk);
  EXPECT_EQ(ObjectCount(PageSketch(loaded, 1)), 3u);
  EXPECT_EQ(PageSketch(loaded, 1)->name, u"page two");
}

}  // namespace
}  // namespace vel::testing
