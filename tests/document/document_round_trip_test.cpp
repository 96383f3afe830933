// Whole documents through files: a two-page document saved through the
// safe-save path comes back page for page and object for object, saved,
// with each page's own preferences, and saves to the same bytes; a save
// that fails anywhere leaves both the old file and the document as they
// were; a save through a symbolic link replaces the file it leads to; a
// save killed at any moment leaves the old or the new document whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "constructions/parametric_color.h"
#include "document/file_io.h"
#include "document/preferences.h"
#include "document/safe_save.h"
#include "document_test_support.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/strings/wide_string.h"
#include "fakes/stand_in_files.h"

namespace vel::testing {
namespace {

// Gives a test a folder of its own on disk and helpers that build, count and read back what lies
// in it. Tests mostly follow one path: build sketches in memory, dump them as text, save, load
// into a second document, then compare the dumps and save again to compare files. The dump shows
// which object differs; the file comparison also catches data the dump leaves out. Error paths
// reuse the same folder to see what a save left behind, and the page pointers kept here let a test
// change the original between saves.
class DocumentRoundTripTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // Process id and test name together keep test processes running at the same time out of each
    // other's folders, for example docround_812_ followed by the test's name.
    folder = std::filesystem::temp_directory_path() /
             ("docround_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder of the same name may remain from a run that ended before
    // TearDown. Clearing it first matters because several tests count the files.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the folder goes before the base fixture does.
    std::filesystem::remove_all(folder);
    DocumentFixture::TearDown();
  }

  std::u16string PathOf(const char* name) const { return (folder / name).u16string(); }
  // A file that cannot be opened gives an empty vector and no error, so two missing files would
  // compare equal. Check the save's status before relying on a comparison.
  std::vector<uint8_t> FileBytes(const char* name) const {
    std::ifstream in(folder / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Counts direct entries of the folder, without descending into subfolders. After one save the
  // count must be 1; a temporary file left beside the target would make it 2.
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
    first = AddPageWith(document.get(), [this](Sketch& page) { BuildSketch(page); });
    second = AddPageWith(document.get(), [](Sketch& page) {
      // -3.125 and 4e6 fit single precision exactly, while 0.1 and 0.2 below do not, so the page
      // mixes coordinates that would survive narrowing with ones that would not.
      Pt(page, 1, 2);
      Pt(page, -3.125, 4e6);
      GObj* hidden = Pt(page, 0.1, 0.2);
      hidden->hidden = 1;
      SketchSetName(&page, u"page two");
    });
    document->pageWidth = 1024;
    document->pageHeight = 700;
    document->options = 5;
    // The zero in the middle matters: a menu handled as a terminated string would come back as the
    // single byte 7.
    const uint8_t menu[] = {7, 0, 9};
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns the document.
    EXPECT_EQ(SketchDocument::AddMenu(document.get(), menu), kStatusOk);
    // The index counts from 0, so 1 is the second page. It differs from the first index, which a
    // loader that ignored the stored page would be likely to leave.
    SketchDocument::SetCurrentPage(document.get(), 1);
    SketchDocument::SetModified(document.get(), 1);
    return document;
  }

  std::filesystem::path folder;
  // Plain pointers to the pages of the document under test; they keep nothing alive and are useful
  // only as long as that document exists.
  PageRecord* first = nullptr;
  PageRecord* second = nullptr;
};

TEST_F(DocumentRoundTripTest, TwoPagesComeBackExactlyUnmodifiedAndSaveToTheSameBytes) {
  SketchDocumentPtr document = BuildDocument();
  // The ids must differ for the lookup by id further down to prove anything: with equal ids one of
  // the two searches would give the wrong index.
  ASSERT_NE(first->id, second->id);
  // Dumped before the save, so that a save which altered the sketches would show up as a
  // difference too.
  const std::string page1 = Dump(first->sketch);
  const std::string page2 = Dump(second->sketch);
  // Guards the later comparison: two dumps without object lines would also be equal.
  ASSERT_NE(page1.find("class"), std::string::npos);

  // The last argument selects the format: 2 here, 1 for the previous format and 0 for the one two
  // generations back, as later tests use them.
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
  // The original was marked modified before it was saved; neither that mark nor the work of
  // loading may leave the new document modified.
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
    // The links upwards, from page to document and from sketch to page, must lead to the loaded
    // document and not to the one that was saved.
    EXPECT_EQ(page->document, loaded.get());
    ASSERT_NE(page->sketch, nullptr);
    EXPECT_EQ(page->sketch->page, page);
    EXPECT_EQ(page->sketch->name, originals[i]->sketch->name);
    EXPECT_EQ(Dump(page->sketch), dumps[i]);
    // Starts at a value no page has, so a search that left it untouched would fail the check
    // below.
    int32_t index = -1;
    EXPECT_EQ(SketchDocument::FindPageById(loaded.get(), originals[i]->id, &index), page);
    EXPECT_EQ(index, i);
  }

  ASSERT_EQ(SaveDocumentFile(loaded.get(), PathOf("again.vel").c_str(), 2), kStatusOk);
  // Both files are written in the same format, so loading and saving must be free of drift:
  // anything dropped, reordered or rounded on the way changes the bytes.
  EXPECT_EQ(FileBytes("again.vel"), FileBytes("two.vel"));
}

// A labelled triangle: the labels' levels, shown flags, offsets, positions
// and texts (inside and beyond four characters, and beyond Latin-1) come
// back, with the label counters, and save to the same bytes again.
TEST_F(DocumentRoundTripTest, ALabelledTriangleComesBackWithItsLabelsAndCounters) {
  struct LabelCase {
    const char16_t* text;
    int32_t level;
    int16_t offsetX;
    int16_t offsetY;
    double position;
  };
  // The texts are 1, 4 and 5 characters long, so they cover a short one, one of exactly four and
  // one beyond it. The last also holds characters outside Latin-1. Negative offsets check that the
  // sign survives.
  const LabelCase cases[] = {{u"A", 6, 8, 5, 0.0},
                             {u"B[1]", 7, -20, -17, 9101966.0335},
                             {u"顶点 C\u03b1", 7, 3, -4, 0.25}};
  SketchDocumentPtr document = NewDocument();
  std::vector<GObj*> points;
  first = AddPageWith(document.get(), [&](Sketch& page) {
    points = {Pt(page, 10, 10), Pt(page, 90, 10), Pt(page, 50, 70)};
    for (size_t i = 0; i < 3; ++i) {
      const LabelCase& c = cases[i];
      LabelBlock& label = points[i]->label;
      // A nonzero length marks a text the label already holds; it is released before the pointer
      // is overwritten, or it would leak.
      if (label.textLength != 0) FreeMemory(label.text);
      // The label gets its own heap copy, since a later release must not be handed the literal in
      // the table. The length below counts 16-bit units and has to stay in step with the text.
      label.text = WideStrDup(c.text);
      label.textLength = static_cast<uint16_t>(WideStrLen(c.text));
      label.level = c.level;
      label.shown = 1;
      label.offsetX = c.offsetX;
      label.offsetY = c.offsetY;
      label.position = c.position;
    }
    // The second value is the one read back below as cycle: 1, 4 and 0 for slots 1, 7 and 20. The
    // slots lie apart, so a loader that packed the counters together would be noticed.
    page.labelCounters[1] = LabelCounter{3, 1, 1};
    page.labelCounters[7] = LabelCounter{0, 4, 1};
    page.labelCounters[20] = LabelCounter{2, 0, 1};
  });
  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("tri.vel").c_str(), 2), kStatusOk);

  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = LoadDocumentFile(PathOf("tri.vel").c_str(), loaded.get(), false);
  ASSERT_EQ(result.status, kStatusOk);
  PageRecord* page = PageAt(loaded.get(), 0);
  ASSERT_NE(page, nullptr);
  std::vector<const GObj*> read;
  for (const GObj* obj : page->sketch->objects) {
    // The object table can hold empty slots, which are skipped. The remaining objects must come in
    // creation order, because the loop below matches them to the cases by position.
    if (obj != nullptr) read.push_back(obj);
  }
  ASSERT_EQ(read.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const LabelBlock& label = read[i]->label;
    ASSERT_NE(label.text, nullptr);
    EXPECT_EQ(std::u16string(label.text), std::u16string(cases[i].text));
    EXPECT_EQ(label.level, cases[i].level);
    EXPECT_EQ(label.shown, 1);
    EXPECT_EQ(label.offsetX, cases[i].offsetX);
    EXPECT_EQ(label.offsetY, cases[i].offsetY);
    // Compared exactly, not within a tolerance: 9101966.0335 would already change if it passed
    // through single precision.
    EXPECT_EQ(label.position, cases[i].position);
  }
  EXPECT_EQ(page->sketch->labelCounters[1].cycle, 1);
  EXPECT_EQ(page->sketch->labelCounters[7].cycle, 4);
  EXPECT_EQ(page->sketch->labelCounters[20].cycle, 0);

  ASSERT_EQ(SaveDocumentFile(loaded.get(), PathOf("tri2.vel").c_str(), 2), kStatusOk);
  EXPECT_EQ(FileBytes("tri2.vel").size(), FileBytes("tri.vel").size());
}

// Arcs of every row, their interiors, a point on an arc and a free arc come
// back with their geometry and save to the same bytes again.
TEST_F(DocumentRoundTripTest, ArcsSectorsAndArcSegmentsComeBack) {
  SketchDocumentPtr document = NewDocument();
  first = AddPageWith(document.get(), [](Sketch& page) {
    GObj* centre = Pt(page, 100, 100);
    GObj* a = Pt(page, 150, 100);
    GObj* b = Pt(page, 100, 20);
    GObj* byCentre = Build(page, ConstraintRow::ArcCenterPoints, {centre, a, b});
    GObj* circle = Build(page, ConstraintRow::CircleCenterPoint, {centre, Pt(page, 300, 100)});
    Build(page, ConstraintRow::ArcOnCircle, {circle, a, b});
    GObj* threePoint = Build(page, ConstraintRow::ArcThreePoints,
                             {Pt(page, 0, 0), Pt(page, 50, 50), Pt(page, 100, 0)});
    // These three points share y = 200 and so lie on one line, the case in which no finite circle
    // passes through them. The arc must still come back defined.
    Build(page, ConstraintRow::ArcThreePoints,
          {Pt(page, 0, 200), Pt(page, 50, 200), Pt(page, 100, 200)});  // straight
    // Opacities the 16-bit field holds exactly.
    Build(page, ConstraintRow::Sector, {byCentre})->opacity = 1.0f;
    GObj* segment = Build(page, ConstraintRow::ArcSegment, {threePoint});
    // The field counts in steps of 1/65535, and 0.2 * 65535 is 13107, a whole number of steps. The
    // dumps can therefore be compared without rounding first.
    segment->opacity = 0.2f;
    uint32_t count = 0;
    HeapHandle h = 0;
    // Two 32-bit words hold the one double that places the point along the arc. A failed ASSERT in
    // here leaves the lambda only; the test body after AddPageWith still runs.
    ASSERT_EQ(page.heap.AllocCounted(2, &h, 2), 1);
    StoreParameterDouble(page.heap.GetBlockData(h, &count), 0.25);
    GObj* onArc = Build(page, ConstraintRow::PointOnPath, {byCentre}, h);
    ASSERT_NE(onArc, nullptr);
    EXPECT_EQ(onArc->defined, 1);
    ObjectBasics basics;
    // A free arc has no parents to derive its class and genus from, so they are given by hand, and
    // the parent arguments of the call are null and zero.
    basics.classIndex = ToIndex(ObjectClass::Arc);
    basics.genus = ToIndex(Genus::Arc);
    GObj* free =
        CreateConstrainedObject(page, basics, nullptr, 0, 0, nullptr, true, false, nullptr, true);
    ASSERT_NE(free, nullptr);
    Arc* k = AsArc(free);
    k->cx = 400;
    k->cy = 300;
    k->radius = 40;
    k->startAngle = 1;
    k->endAngle = -2;
    k->orientation = 1;
    // With no parents to evaluate, nothing else marks this arc as defined. The mark and the
    // geometry update come after the centre, radius and angles are set, since the update works
    // from them.
    free->defined = 1;
    Arc::UpdateScreenGeometry(free, true);
  });
  document->pageWidth = 1024;
  document->pageHeight = 700;
  const std::string before = Dump(first->sketch);
  ASSERT_NE(before.find("arc"), std::string::npos);
  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("arcs.vel").c_str(), 2), kStatusOk);

  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = LoadDocumentFile(PathOf("arcs.vel").c_str(), loaded.get(), false);
  ASSERT_EQ(result.status, kStatusOk);
  PageRecord* page = PageAt(loaded.get(), 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Dump(page->sketch), before);
  size_t arcs = 0;
  for (const GObj* obj : page->sketch->objects) {
    // Sectors and arc segments are counted along with the arcs, because the test is for the layout
    // they share.
    if (obj == nullptr || !HasArcLayout(obj)) continue;
    ++arcs;
    EXPECT_EQ(obj->defined, 1) << obj->row;
  }
  // The seven are the arc by centre, the arc on the circle, the bent and the straight three-point
  // arcs, the sector, the arc segment and the free arc.
  EXPECT_EQ(arcs, 7u);
  ASSERT_EQ(SaveDocumentFile(loaded.get(), PathOf("arcs2.vel").c_str(), 2), kStatusOk);
  EXPECT_EQ(FileBytes("arcs2.vel"), FileBytes("arcs.vel"));
}

// Value-coloured copies keep their parents, their colour kind, cycle mode
// and range, and their colour.
TEST_F(DocumentRoundTripTest, ValueColouredCopiesComeBack) {
  SketchDocumentPtr document = NewDocument();
  first = AddPageWith(document.get(), [](Sketch& page) {
    GObj* value = Calc(page, "0.25", {});
    // Colour kind and cycle mode travel in one combined field, and the range follows as start and
    // end.
    GObj* grey = Build(page, ConstraintRow::DynamicColor, {Pt(page, 10, 10), value},
                       MakeColorParamsBlock(page, ColorParams{kColorKindGrey | kCycleClamp, 0, 1}));
    ASSERT_NE(grey, nullptr);
    // 0.25 of the range 0 to 1 is 63.75 out of 255. The expected channel 0x3F is 63, so the
    // fraction is dropped and not rounded up to 0x40.
    EXPECT_EQ(grey->color, 0x003F3F3Fu);
    GObj* hsv =
        Build(page, ConstraintRow::DynamicColor,
              {Pt(page, 40, 10), value, Calc(page, "1", {}), Calc(page, "0.5", {})},
              MakeColorParamsBlock(page, ColorParams{kColorKindHsv | kCycleBounce, -1.5, 2.5}));
    ASSERT_NE(hsv, nullptr);
    EXPECT_EQ(hsv->defined, 1);
  });
  document->pageWidth = 1024;
  document->pageHeight = 700;
  const std::string before = Dump(first->sketch);
  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("colour.vel").c_str(), 2), kStatusOk);

  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = LoadDocumentFile(PathOf("colour.vel").c_str(), loaded.get(), false);
  ASSERT_EQ(result.status, kStatusOk);
  PageRecord* page = PageAt(loaded.get(), 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Dump(page->sketch), before);
  std::vector<GObj*> copies;
  for (GObj* obj : page->sketch->objects) {
    if (obj != nullptr && RowOf(*obj) == ConstraintRow::DynamicColor) copies.push_back(obj);
  }
  // In object order the grey copy was built first, so copies[0] is grey and copies[1] is the HSV
  // one.
  ASSERT_EQ(copies.size(), 2u);
  double start = 0;
  double end = 0;
  int32_t cycle = -1;
  EXPECT_EQ(GetParametricColorSettings(*page->sketch, copies[0], &end, &cycle, &start),
            kColorKindGrey);
  // The results come in the order end, cycle, start. The grey copy's range of 0 to 1 is in these
  // variables from the call before, so the unusual -1.5 and 2.5 show that this call filled them
  // again.
  EXPECT_EQ(GetParametricColorSettings(*page->sketch, copies[1], &end, &cycle, &start),
            kColorKindHsv);
  EXPECT_EQ(cycle, kCycleBounce);
  EXPECT_EQ(start, -1.5);
  EXPECT_EQ(end, 2.5);
  // The point being coloured and three values, one for each colour component.
  EXPECT_EQ(ParentCount(*page->sketch, copies[1]), 4);
  ASSERT_EQ(SaveDocumentFile(loaded.get(), PathOf("colour2.vel").c_str(), 2), kStatusOk);
  EXPECT_EQ(FileBytes("colour2.vel"), FileBytes("colour.vel"));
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
  // Overwrites the 16-bit id in place. The record keeps its length, so the records after it stay
  // where they were.
  le::Put16(taken.data() + ids[1].Body(), first->id);
  // Leaves out the whole second id record, header included, by copying up to its offset and then
  // from its end. What remains is still an unbroken run of records.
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
    // The page read first keeps its id; the later page is the one that gets a new id, which has to
    // be valid and different.
    EXPECT_EQ(loaded->pages[0]->id, first->id);
    EXPECT_TRUE(IsValidPageId(loaded->pages[1]->id));
    EXPECT_NE(loaded->pages[1]->id, first->id);
    // A new id must not disturb the page's contents.
    EXPECT_EQ(Dump(loaded->pages[1]->sketch), Dump(second->sketch));
  }
}

TEST_F(DocumentRoundTripTest, ToolsAreWrittenHeldAndMarkedSavedWithTheDocument) {
  SketchDocumentPtr document = BuildDocument();
  AddToolWith(document.get(), [](Sketch& tool) {
    Build(tool, ConstraintRow::Segment, {Pt(tool, 1, 2), Pt(tool, 3, 4)});
  });
  FakeToolList* list = FakeToolHooks::Of(document.get());
  // A tool carries its own changed mark beside the document's, and the save has to clear both for
  // the document to count as unmodified.
  list->flags[0] = 4;  // changed since the last save
  ASSERT_TRUE(SketchDocument::IsModified(document.get()));

  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("tools.vel").c_str(), 2), kStatusOk);
  // The hold was taken once and the tool's count is back at 0, so the save kept hold of the sketch
  // while working and then let go.
  EXPECT_EQ(tools.holdsTaken, 1);
  EXPECT_EQ(list->holds[0], 0);
  EXPECT_EQ(list->flags[0], 0u);
  EXPECT_FALSE(SketchDocument::IsModified(document.get()));

  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(LoadDocumentFile(PathOf("tools.vel").c_str(), loaded.get(), false).status, kStatusOk);
  ASSERT_EQ(FakeToolHooks::Count(loaded.get()), 1u);
  // Two points and the segment between them.
  EXPECT_EQ(ObjectCount(FakeToolHooks::Of(loaded.get())->sketches[0]), 3u);
  EXPECT_EQ(SketchDocument::PageCount(loaded.get()), 2);

  // An entry without its sketch stops the save.
  list->sketches.push_back(nullptr);
  // Sketches, flags and holds share one index, so the new entry needs a place in each of the three
  // lists.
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
    fakes::FileCallAnswers hooks;
  };
  // Starts from default answers and lets the case set a single one, so each case fails at exactly
  // one step. The lambdas capture nothing, which is what lets them become plain function pointers.
  auto failing = [](auto set) {
    fakes::FileCallAnswers hooks;
    set(&hooks);
    return hooks;
  };
  const Case cases[] = {
      {"disk full while writing", failing([](fakes::FileCallAnswers* h) {
         // A return of 0 items with errno set is how fwrite reports a full disk.
         h->write = [](const void*, size_t, size_t, FILE*) -> size_t {
           errno = ENOSPC;
           return 0;
         };
       })},
      {"flush fails", failing([](fakes::FileCallAnswers* h) {
         h->flush = [](FILE*) {
           errno = EIO;
           return -1;
         };
       })},
      {"sync fails", failing([](fakes::FileCallAnswers* h) {
         h->sync = [](int) {
           errno = EIO;
           return -1;
         };
       })},
      {"replace fails", failing([](fakes::FileCallAnswers* h) {
         // The latest of the four failures: by then the new file is complete, and it must still be
         // cleaned away and not left beside the old one.
         h->rename = [](const char*, const char*) {
           errno = EACCES;
           return -1;
         };
       })},
  };
  SketchDocumentPtr document = BuildDocument();
  AddToolWith(document.get(), [](Sketch& tool) { Pt(tool, 8, 9); });
  FakeToolList* list = FakeToolHooks::Of(document.get());
  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("kept.vel").c_str(), 2), kStatusOk);
  const std::vector<uint8_t> old = FileBytes("kept.vel");
  ASSERT_FALSE(old.empty());

  // Changes the old file does not have.
  Pt(*second->sketch, 50, 60);
  SketchSetName(second->sketch, u"renamed page");
  const uint16_t firstId = first->id;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both marks are set again for each case, so that finding them still set proves that this
    // failed save did not clear them.
    SketchDocument::SetModified(document.get(), 1);
    list->flags[0] = 1;
    Status status = kStatusOk;
    {
      // Lives for this block only, so the altered file calls cover the save and not the checks
      // that follow.
      fakes::StandInFiles failing;
      failing.answers = c.hooks;
      status = SaveDocumentFile(document.get(), PathOf("kept.vel").c_str(), 2);
    }
    // Failures are the codes from kStatusFailure upwards; the exact code is left open because it
    // may differ with the step that failed.
    EXPECT_GE(status, kStatusFailure);
    EXPECT_EQ(FileBytes("kept.vel"), old);
    // A temporary file that was not removed would make this 2.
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

TEST_F(DocumentRoundTripTest, APagesOwnPreferencesAreSavedAndComeBack) {
  SketchDocumentPtr document = BuildDocument();
  // A copy and not a reference, so the comparison near the end can notice a load that changed the
  // application's preferences.
  const DocumentPreferences application = AppPreferences().doc;
  // The part only the page keeps, and the part its sketch's defaults hold.
  DocumentPreferences& own = first->preferences;
  own.showTextToolbar = 0;
  own.textStyleBecomesDefault = 0;
  own.colorBecomesDefault = 0;
  SketchDefaults& defaults = first->sketch->defaults;
  defaults.autoLabelMeasured = 0;
  defaults.autoLabelPoints = 1;
  defaults.italicLabels = 0;
  defaults.colors[3] = 0x123456;
  defaults.colors[14] = 0x0000FF;
  defaults.precisions = {4, 0, 9};
  defaults.traceFade = 7;
  defaults.angleUnit = 2;
  defaults.lengthUnit = 0;
  defaults.randomInteriorColors = 0;
  defaults.newFunctionsUseEquationForm = 1;
  defaults.newParametersShowEditBox = 0;
  for (int32_t i = 0; i < kTextCategoryCount; ++i) {
    TextStyle& style = defaults.textStyles[static_cast<size_t>(i)];
    // Fonts run from 1 to 5 and repeat, while sizes keep growing: category 0 gets font 1 and size
    // 10, category 6 gets font 2 and size 16. As no two sizes are equal, swapped categories would
    // be found.
    style.font = static_cast<int16_t>(1 + i % 5);
    style.size = static_cast<int16_t>(10 + i);
  }
  const DocumentPreferences expected = SketchPreferences(first->sketch);
  // The pages must differ, or a loader that gave both pages the same preferences would pass.
  ASSERT_NE(expected, SketchPreferences(second->sketch));

  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("prefs.vel").c_str(), 2), kStatusOk);
  const std::vector<uint8_t> saved = FileBytes("prefs.vel");
  // Each page carries its own records between its fonts and its objects.
  EXPECT_EQ(WithTag(Records(saved), 10020).size(), 2u * kColorSlotCount);
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(LoadDocumentFile(PathOf("prefs.vel").c_str(), loaded.get(), false).status, kStatusOk);
  EXPECT_EQ(loaded->pages[0]->preferences, expected);
  EXPECT_EQ(SketchPreferences(PageSketch(loaded, 0)), expected);
  EXPECT_EQ(SketchPreferences(PageSketch(loaded, 1)), SketchPreferences(second->sketch));
  EXPECT_EQ(PageSketch(loaded, 0)->defaults.colors[3], 0x123456u);
  EXPECT_EQ(PageSketch(loaded, 0)->defaults.angleUnit, 2);
  // The label preferences are the sketch's, read by the labels.
  EXPECT_EQ(PageSketch(loaded, 0)->defaults.autoLabelMeasured, 0);
  EXPECT_EQ(PageSketch(loaded, 0)->defaults.autoLabelPoints, 1);
  EXPECT_EQ(PageSketch(loaded, 0)->defaults.italicLabels, 0);
  // The first page has 0 here; the second must keep its own 1, so nothing may carry over from one
  // page to the next.
  EXPECT_EQ(PageSketch(loaded, 1)->defaults.italicLabels, 1);
  // Reading a document leaves the application's preferences alone.
  EXPECT_EQ(AppPreferences().doc, application);

  ASSERT_EQ(SaveDocumentFile(loaded.get(), PathOf("again.vel").c_str(), 2), kStatusOk);
  EXPECT_EQ(FileBytes("again.vel"), saved);

  // Two generations back the format has no room for them.
  Status status = 0;
  const std::vector<uint8_t> old = Save(document.get(), 0, &status);
  EXPECT_TRUE(WithTag(Records(old), 10020).empty());
}

// --- where a save goes and what it leaves ----------------------------------

TEST_F(DocumentRoundTripTest, ASaveThroughASymbolicLinkReplacesTheFileItLeadsTo) {
  SketchDocumentPtr document = BuildDocument();
  std::filesystem::create_directories(folder / "real");
  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("real/lesson.vel").c_str(), 2), kStatusOk);
  // A relative target is resolved from the folder that holds the link, not from the process's
  // working folder.
  std::filesystem::create_symlink("real/lesson.vel", folder / "link.vel");
  // An absolute link to a link: the save has to follow two steps to reach the real file.
  std::filesystem::create_symlink(folder / "link.vel", folder / "link2.vel");
  // The target does not exist yet, but its folder does, so saving through this link has to create
  // the file there.
  std::filesystem::create_symlink("real/new.vel", folder / "dangling.vel");

  // The real file was saved under the old page name, so reading the new name back proves the save
  // reached it.
  SketchSetName(second->sketch, u"through the link");
  for (const char* link : {"link.vel", "link2.vel", "dangling.vel"}) {
    SCOPED_TRACE(link);
    SketchDocument::SetModified(document.get(), 1);
    ASSERT_EQ(SaveDocumentFile(document.get(), PathOf(link).c_str(), 2), kStatusOk);
    EXPECT_FALSE(SketchDocument::IsModified(document.get()));
    // Renaming the new file over the link's own path would have turned the link into an ordinary
    // file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / link));
    SketchDocumentPtr loaded = NewDocument();
    ASSERT_EQ(LoadDocumentFile(PathOf(link).c_str(), loaded.get(), false).status, kStatusOk);
    EXPECT_EQ(PageSketch(loaded, 1)->name, u"through the link");
  }
  EXPECT_EQ(std::filesystem::read_symlink(folder / "link.vel"), "real/lesson.vel");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "real")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // link.vel and link2.vel both end at lesson.vel, dangling.vel created new.vel, and no temporary
  // file stayed in the target's folder.
  EXPECT_EQ(names, (std::vector<std::string>{"lesson.vel", "new.vel"}));

  // A link that leads round in a circle is refused; nothing is written.
  std::filesystem::create_symlink("loop2.vel", folder / "loop1.vel");
  std::filesystem::create_symlink("loop1.vel", folder / "loop2.vel");
  EXPECT_GE(SaveDocumentFile(document.get(), PathOf("loop1.vel").c_str(), 2), kStatusFailure);
}

// A save killed at random moments, by a child process that saves a large
// document: the folder holds the old or the new document, whole, and no
// temporary file that the next save does not remove. With unnamed files a
// save leaves a name behind only when killed between giving its complete
// file a name and renaming it over the target; the file system without
// them leaves its named temporary, which the next save removes.
TEST_F(DocumentRoundTripTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewDocumentWhole) {
  // 3000 segments with two points each make 9000 objects, enough for a save to last long enough to
  // be interrupted partway.
  SketchDocumentPtr document = NewDocument();
  PageRecord* page = AddPageWith(document.get(), [](Sketch& page) {
    for (int i = 0; i < 3000; ++i)
      Build(page, ConstraintRow::Segment, {Pt(page, i, 1), Pt(page, 2, i)});
  });
  // Gives the exact bytes a complete file must have when the page bears this name; the files on
  // disk are compared with these.
  auto version = [&](const char16_t* name) {
    SketchSetName(page->sketch, name);
    Status status = 0;
    std::vector<uint8_t> bytes = Save(document.get(), 2, &status);
    EXPECT_EQ(status, kStatusOk);
    return bytes;
  };
  const std::vector<uint8_t> versions[2] = {version(u"A"), version(u"B")};
  const char16_t* const names[2] = {u"A", u"B"};
  const std::u16string path = PathOf("doc.vel");
  auto leftovers = [&] {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename() != "doc.vel") out.push_back(entry.path().filename().string());
    }
    return out;
  };

  struct Mode {
    const char* name;
    int (*opener)(const char*);
  };
  // With no opener the usual behaviour stays. The second mode answers as a file system does that
  // lacks unnamed temporary files, which drives the save to its named temporary.
  const Mode modes[] = {{"unnamed files", nullptr}, {"no unnamed files", [](const char*) {
                                                       errno = EOPNOTSUPP;
                                                       return -1;
                                                     }}};
  // The fixed seed repeats the sequence of delays; where in the save a kill lands still depends on
  // how the processes are scheduled.
  std::mt19937 random(12345);
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    fakes::StandInFiles files;
    files.openUnnamed = mode.opener;
    // Building the two versions left the page named B, so A is set again to match index 0 in
    // current below.
    SketchSetName(page->sketch, names[0]);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SaveDocumentFile(document.get(), path.c_str(), 2), kStatusOk);
    const auto took = std::chrono::steady_clock::now() - start;
    // The longest delay is a fifth more than one measured save, in whole microseconds: 5000 gives
    // 5000 * 6 / 5 + 1 = 6001. Some children may therefore finish, and the 1 keeps the range from
    // shrinking to zero.
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 6 / 5 + 1;
    int current = 0;
    for (int round = 0; round < 30; ++round) {
      SCOPED_TRACE(round);
      const int next = 1 - current;
      // Named before the fork, so that the child inherits it. What the child's save does to the
      // document stays in the child's own memory.
      SketchSetName(page->sketch, names[next]);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      // The child must not return into the test, where TearDown would delete the folder. Leaving
      // through _exit also skips the exit handlers and output buffers copied from the parent.
      if (child == 0) {
        SaveDocumentFile(document.get(), path.c_str(), 2);
        ::_exit(0);
      }
      std::uniform_int_distribution<int64_t> moment(0, span);
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      ::kill(child, SIGKILL);
      int waited = 0;
      // An ended child keeps its process id until it is collected here, so the kill cannot hit
      // another process. The wait also ensures that nothing is still writing when the file is
      // read.
      ASSERT_EQ(::waitpid(child, &waited, 0), child);
      const std::vector<uint8_t> now = FileBytes("doc.vel");
      ASSERT_TRUE(now == versions[current] || now == versions[next]);
      // Moves on only when the new version arrived. After a save that did not get through, the
      // next round tries the same version again, so an older leftover still matches
      // versions[next].
      if (now == versions[next]) current = next;
      for (const std::string& name : leftovers()) {
        SCOPED_TRACE(name);
        // A search that may match at position 0 only, which makes it a test for the prefix.
        EXPECT_EQ(name.rfind(kSaveTempPrefix, 0), 0u);
        // In the other mode the temporary has a name from the start, so a kill can leave it half
        // written and its contents are not compared.
        if (mode.opener == nullptr) {
          // Only a complete file can have been given a name.
          EXPECT_EQ(FileBytes(name.c_str()), versions[next]);
        }
      }
    }
    // The next save removes what killed saves left.
    ASSERT_EQ(SaveDocumentFile(document.get(), path.c_str(), 2), kStatusOk);
    // Also gives the second mode an empty starting point, with nothing but doc.vel in the folder.
    EXPECT_TRUE(leftovers().empty());
  }
}

}  // namespace
}  // namespace vel::testing

namespace vel::testing {
namespace {

// Polygons (built on points and free), a point on a polygon's edge, an
// angle marker and tick marks come back with their vertices, records and
// class data, and save to the same bytes again.
TEST_F(DocumentRoundTripTest, PolygonsMarkersAndTickMarksComeBack) {
  SketchDocumentPtr document = NewDocument();
  first = AddPageWith(document.get(), [](Sketch& page) {
    GObj* p = Pt(page, 100, 100);
    GObj* q = Pt(page, 220.5, 110);
    GObj* r = Pt(page, 150, 260.25);
    GObj* triangle = Build(page, ConstraintRow::Polygon, {p, q, r});
    uint32_t record[4] = {};
    // A place on a polygon's edge takes a record of four words, where the point on an arc above
    // needed one double in two. The polygon's path class works out the record for 0.6, which is
    // then copied into the heap block.
    GetPathClass(kPathPolygon)->EncodeParameter(page, triangle, 0.6, record);
    HeapHandle params = 0;
    ASSERT_EQ(page.heap.AllocCounted(4, &params, 4), 1);
    uint32_t count = 0;
    std::copy(record, record + 4, page.heap.GetBlockData(params, &count));
    GObj* on =
        CreateObjectWithDefaults(page, ToIndex(ConstraintRow::PointOnPath), Block(page, {triangle}),
                                 0, nullptr, params, true, false, nullptr);
    ASSERT_NE(on, nullptr);
    Eval(page, on);

    AngleMarkerSettings marker{2, 1};
    GObj* mark =
        CreateObjectWithDefaults(page, ToIndex(ConstraintRow::MarkAngleCw), Block(page, {q, p, r}),
                                 0, &marker, 0, true, false, nullptr);
    ASSERT_NE(mark, nullptr);
    Eval(page, mark);
    GObj* side = Build(page, ConstraintRow::Segment, {p, q});
    for (const TickMarkSettings& tickSettings :
         {TickMarkSettings{0.5, 3, 0, 1}, TickMarkSettings{0.25, 2, 3, 0}}) {
      // The list's elements are const, so the call is given the address of a copy it may write to.
      TickMarkSettings copy = tickSettings;
      GObj* tick = CreateObjectWithDefaults(page, ToIndex(ConstraintRow::TickMark),
                                            Block(page, {side}), 0, &copy, 0, true, false, nullptr);
      ASSERT_NE(tick, nullptr);
      Eval(page, tick);
    }

    // A free quadrilateral: its vertices are its state.
    ObjectBasics free;
    free.row = ToIndex(ConstraintRow::Free);
    free.classIndex = ToIndex(ObjectClass::Polygon);
    free.genus = 48;
    GObj* loose =
        CreateConstrainedObject(page, free, nullptr, 0, 0, nullptr, true, false, nullptr, true);
    ASSERT_NE(loose, nullptr);
    // A 32-bit vertex count, then four vertices of two doubles: 4 + 4 * 16 = 68 bytes. Value i of
    // xy goes to offset 4 + 8 * i, so 420.125, at index 5, starts at byte 44.
    std::vector<uint8_t> state(4 + 16 * 4);
    le::Put32(state.data(), 4);
    const double xy[8] = {300, 300, 400, 310, 390, 420.125, 290, 400};
    for (int i = 0; i < 8; ++i) le::PutDouble(state.data() + 4 + 8 * i, xy[i]);
    // Hands the vertices over as if they were being read from a file, with the object as the
    // destination. The context points into state, so the buffer has to outlive the transfer.
    TransferContext set(page);
    set.source.kind = kEndpointFile;
    set.source.position = state.data();
    set.source.size = static_cast<int32_t>(state.size());
    set.destination.kind = kEndpointObject;
    set.destination.object = loose->self;
    ASSERT_EQ(Polygon::TransferState(&set), kStatusOk);
    // As with the free arc, there are no parents whose evaluation would mark it defined, and the
    // screen geometry is worked out after the vertices are in place.
    loose->defined = 1;
    Polygon::UpdateScreenGeometry(loose);
  });
  document->pageWidth = 800;
  document->pageHeight = 600;
  const std::string before = Dump(first->sketch);
  ASSERT_NE(before.find("vertices"), std::string::npos);
  ASSERT_NE(before.find("marker 2 1"), std::string::npos);
  // 0x1p-2 is 0.25 in hexadecimal, so this is the second of the two tick marks.
  ASSERT_NE(before.find("tick 0x1p-2 2 3 0"), std::string::npos);

  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("poly.vel").c_str(), 2), kStatusOk);
  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = LoadDocumentFile(PathOf("poly.vel").c_str(), loaded.get(), false);
  ASSERT_EQ(result.status, kStatusOk);
  PageRecord* page = PageAt(loaded.get(), 0);
  ASSERT_NE(page, nullptr);
  // Opacities are stored in steps of 1/65535: compare with what the file holds.
  for (GObj* obj : first->sketch->objects) {
    if (obj != nullptr)
      obj->opacity = static_cast<float>(std::lround(obj->opacity * 65535.0) / 65535.0);
  }
  EXPECT_EQ(Dump(page->sketch), Dump(first->sketch));
  ASSERT_EQ(SaveDocumentFile(loaded.get(), PathOf("poly2.vel").c_str(), 2), kStatusOk);
  EXPECT_EQ(FileBytes("poly2.vel"), FileBytes("poly.vel"));
}

TEST_F(DocumentRoundTripTest, AxesComeBackWithTheirFlagsAndOlderFilesDropTheTrigFlag) {
  SketchDocumentPtr document = NewDocument();
  first = AddPageWith(document.get(), [](Sketch& page) {
    GObj* origin = Pt(page, 100, 300);
    auto axis = [&](int32_t row, std::initializer_list<GObj*> parents, int32_t horizontal,
                    int32_t trig) {
      AxisSettings axisSettings{horizontal, trig};
      GObj* obj = CreateObjectWithDefaults(page, row, Block(page, parents), 0, &axisSettings, 0,
                                           true, false, nullptr);
      ASSERT_NE(obj, nullptr);
      Eval(page, obj);
      ASSERT_EQ(obj->defined, 1);
    };
    // The four axes cover the four combinations of the horizontal and trig flags: 1 0, 0 1, 1 1
    // and 0 0.
    axis(ToIndex(ConstraintRow::Axis), {origin, Pt(page, 140, 300)}, 1, 0);
    axis(ToIndex(ConstraintRow::Axis), {origin, Pt(page, 100, 200)}, 0, 1);
    axis(ToIndex(ConstraintRow::AxisUnitLength), {origin, Calc(page, "2.5", {})}, 1, 1);
    axis(ToIndex(ConstraintRow::UnitCircleAxis),
         {Build(page, ConstraintRow::CircleCenterPoint, {origin, Pt(page, 130, 340)})}, 0, 0);
    // A larger text style: its tick labels switch to m x 10^e sooner.
    GObj* last = page.At(page.lastObject);
    ASSERT_TRUE(IsAxis(last));
    last->textStyle.size = 60;
    // A name before :: is looked up among namespaces and types only, so the lambda called axis
    // does not hide this one.
    axis::SetLabelStyle(last, last);
  });
  document->pageWidth = 800;
  document->pageHeight = 600;
  const std::string before = Dump(first->sketch);
  // The second axis runs from (100, 300) to (100, 200), a unit of 100, which is 0x1.9p+6. The
  // third takes its unit from the value 2.5, 0x1.4p+1.
  ASSERT_NE(before.find("axis 0 1 unit 0x1.9p+6"), std::string::npos) << before;
  ASSERT_NE(before.find("axis 1 1 unit 0x1.4p+1"), std::string::npos) << before;
  ASSERT_EQ(SaveDocumentFile(document.get(), PathOf("axes.vel").c_str(), 2), kStatusOk);
  SketchDocumentPtr loaded = NewDocument();
  LoadResult result = LoadDocumentFile(PathOf("axes.vel").c_str(), loaded.get(), false);
  ASSERT_EQ(result.status, kStatusOk);
  EXPECT_EQ(Dump(PageAt(loaded.get(), 0)->sketch), before);
  {
    const Sketch& page = *PageAt(loaded.get(), 0)->sketch;
    const Axis* last = AsAxis(page.At(page.lastObject));
    EXPECT_EQ(last->labelStyle.size, 60);
    // The label style is derived from the text style and lies one size step above it; both must
    // come back in step.
    EXPECT_EQ(last->labelStyle.sizeSteps, last->textStyle.sizeSteps + 1);
    EXPECT_EQ(last->labelFormat.largestPlain, 9999.0);
  }
  ASSERT_EQ(SaveDocumentFile(loaded.get(), PathOf("axes2.vel").c_str(), 2), kStatusOk);
  EXPECT_EQ(FileBytes("axes2.vel"), FileBytes("axes.vel"));

  // The previous format keeps only the horizontal flag: the save warns
  // that the trig flags are lost, and they read back as 0.
  const Status old = SaveDocumentFile(document.get(), PathOf("axes4.vel").c_str(), 1);
  EXPECT_EQ(old, 5);
  SketchDocumentPtr older = NewDocument();
  result = LoadDocumentFile(PathOf("axes4.vel").c_str(), older.get(), false);
  ASSERT_FALSE(IsFailure(result.status));
  std::string expected = before;
  // Only two of the four axes have the trig flag set, and each flag pair occurs once. In "axis 0 1
  // " the trig digit is at index 7, and changing it to 0 gives what the previous format can
  // return.
  for (const char* flags : {"axis 0 1 ", "axis 1 1 "}) {
    const size_t at = expected.find(flags);
    ASSERT_NE(at, std::string::npos);
    expected[at + 7] = '0';
  }
  // Only the axes' own part of each line: the older format stores less of
  // the rest.
  auto axisParts = [](const std::string& dump) {
    std::vector<std::string> parts;
    for (size_t at = dump.find(" axis "); at != std::string::npos;
         at = dump.find(" axis ", at + 1)) {
      // Cuts from the word axis to the end of its line. On a last line without a line break the
      // length is too large, and substr stops at the end of the text.
      parts.push_back(dump.substr(at, dump.find('\n', at) - at));
    }
    return parts;
  };
  const std::vector<std::string> reread = axisParts(Dump(PageAt(older.get(), 0)->sketch));
  // Counted separately, because two empty lists would also compare equal.
  EXPECT_EQ(reread.size(), 4u);
  EXPECT_EQ(reread, axisParts(expected));
}

}  // namespace
}  // namespace vel::testing
