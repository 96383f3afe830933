// The engine document: page ids, adding and removing pages, the modified
// state and freeing.
#include "document/engine_document.h"

#include <gtest/gtest.h>

#include "document/page.h"
#include "engine/base/object_class.h"
#include "engine/objects/shared_slots.h"
#include "engine/runtime/listener_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/sketch.h"
#include "engine_document_fixture.h"
#include "fakes/failing_allocator.h"

namespace vel {
namespace {

using testing_support::EngineDocumentFixture;

// The ids the program-wide generator yields from a seed, in order.
std::vector<uint16_t> IdSequence(uint32_t seed, int count) {
  std::vector<uint16_t> ids;
  for (int i = 0; i < count; ++i) {
    // The unsigned product wraps modulo 2^32, which the sequence relies on. The id takes bits 16
    // to 30 and forces its own top bit, so it always lies in 0x8000 to 0xffff and is never 0. From
    // seed 1 the next seed is 1103527590, whose upper half is 0x41c6, giving the id 0xc1c6.
    seed = seed * 1103515245u + 12345u;
    ids.push_back(static_cast<uint16_t>((seed >> 16) | 0x8000));
  }
  return ids;
}

using EngineDocument = EngineDocumentFixture;

TEST_F(EngineDocument, NewDocumentIsEmptyWithDefaultOptions) {
  SketchDocument* document = MakeDocument(0, Owner(1));
  EXPECT_EQ(document->owner, Owner(1));
  EXPECT_EQ(document->options, 1);
  EXPECT_EQ(document->pageWidth, 0);
  EXPECT_EQ(SketchDocument::PageCount(document), 0);
  // An index of -1 stands for no current page, since 0 is already a valid page.
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), -1);
  EXPECT_FALSE(SketchDocument::IsModified(document));
}

TEST_F(EngineDocument, FirstPageAddedBecomesCurrentWithHighId) {
  SketchDocument* document = MakeDocument(0, Owner(1));
  PageRecord* first = nullptr;
  ASSERT_EQ(SketchDocument::AddPage(document, nullptr, false, &first), kStatusOk);
  ASSERT_NE(first, nullptr);
  EXPECT_GE(first->id, 0x8000);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 0);
  EXPECT_EQ(first->sketch->page, first);
  // A null owner passed to AddPage falls back to the document's owner; the second page below names
  // its own owner, and that one reaches its sketch instead.
  EXPECT_EQ(first->sketch->document, Owner(1));
  EXPECT_EQ(first->document, document);
  // Adding does not display the page.
  EXPECT_EQ(DisplayedSketch(), nullptr);

  PageRecord* second = nullptr;
  ASSERT_EQ(SketchDocument::AddPage(document, Owner(2), false, &second), kStatusOk);
  // Only the first page becomes current by being added; a later one leaves the index where it was.
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 0);
  EXPECT_EQ(second->sketch->document, Owner(2));
  EXPECT_EQ(PageIndexOf(second), 1);
  EXPECT_EQ(PageAt(document, 1), second);
  EXPECT_EQ(PageAt(document, 2), nullptr);
  EXPECT_EQ(PageAt(document, -1), nullptr);
}

TEST_F(EngineDocument, AddPageMarksModifiedOnlyWhenAsked) {
  SketchDocument* document = MakeDocument(1);
  EXPECT_FALSE(SketchDocument::IsModified(document));
  ASSERT_EQ(SketchDocument::AddPage(document, nullptr, true, nullptr), kStatusOk);
  EXPECT_TRUE(SketchDocument::IsModified(document));
}

TEST_F(EngineDocument, PageIdsContinueOneSequenceAcrossDocuments) {
  // The seed has to be set before MakeDocument, because the draws happen while the pages are
  // added. Document a takes the first two ids and b the third, which shows that the generator
  // belongs to the program and not to a document.
  SetInteriorColorSeed(12345);
  const std::vector<uint16_t> expected = IdSequence(12345, 3);
  SketchDocument* a = MakeDocument(2);
  SketchDocument* b = MakeDocument(1);
  EXPECT_EQ(PageAt(a, 0)->id, expected[0]);
  EXPECT_EQ(PageAt(a, 1)->id, expected[1]);
  EXPECT_EQ(PageAt(b, 0)->id, expected[2]);
}

TEST_F(EngineDocument, PagesAreMadeWithTheModulesOfTheirDocument) {
  // A document open in another program than the one in force.
  Modules own;
  SketchDocument* raw = nullptr;
  ASSERT_EQ(NewSketchDocument(nullptr, own, &raw), kStatusOk);
  // The document refers to own rather than copying it, so it must go first: declared later, it is
  // destroyed earlier. It is not in the fixture's list, which keeps TearDown from freeing it a
  // second time.
  SketchDocumentPtr document(raw);
  EXPECT_EQ(&document->modules, &own);
  PageRecord* added = nullptr;
  ASSERT_EQ(SketchDocument::AddPage(document.get(), nullptr, false, &added), kStatusOk);
  EXPECT_EQ(&added->sketch->modules, &own);
  EXPECT_NE(&added->sketch->modules, &ProgramModules());
}

TEST_F(EngineDocument, PageIdDrawSkipsIdsInUse) {
  const std::vector<uint16_t> expected = IdSequence(777, 2);
  SketchDocument* document = MakeDocument(0);
  PageRecord* taken = NewPage(nullptr, ProgramModules());
  // The planted id is the first value that seed 777 yields. It has the high bit and is unused in
  // this document, so InsertPage keeps it.
  taken->id = expected[0];
  ASSERT_EQ(SketchDocument::InsertPage(document, taken), kStatusOk);

  // Seeding comes after the insertion so that AddPage starts at the head of the sequence. Its
  // first draw hits the planted id and is dropped, and the second is accepted.
  SetInteriorColorSeed(777);
  PageRecord* added = nullptr;
  ASSERT_EQ(SketchDocument::AddPage(document, nullptr, false, &added), kStatusOk);
  EXPECT_EQ(added->id, expected[1]);
}

struct InsertIdCase {
  const char* name;
  uint16_t id;
  // True when InsertPage must leave the id as it came; false when it must draw a new one.
  bool keeps;
};

class EngineDocumentInsertId : public EngineDocumentFixture,
                               public ::testing::WithParamInterface<InsertIdCase> {};

TEST_P(EngineDocumentInsertId, KeepsOnlyUnusedValidIds) {
  SetInteriorColorSeed(99);
  SketchDocument* document = MakeDocument(1);
  const uint16_t existing = PageAt(document, 0)->id;
  // MakeDocument has already used the first draw from seed 99 for its own page, so a replacement
  // id has to be the second value of the sequence.
  const uint16_t nextDraw = IdSequence(99, 2)[1];

  PageRecord* page = NewPage(nullptr, ProgramModules());
  page->id = GetParam().id == 1 ? existing : GetParam().id;
  ASSERT_EQ(SketchDocument::InsertPage(document, page), kStatusOk);
  // Zero, an id already in use and an id without the high bit are each replaced by exactly one
  // draw. 0x1234 fails the last test because 0x1234 & 0x8000 is 0, while 0xbeef passes and uses up
  // no draw.
  EXPECT_EQ(page->id, GetParam().keeps ? GetParam().id : nextDraw);
  EXPECT_EQ(page->document, document);
  EXPECT_EQ(PageIndexOf(page), 1);
  EXPECT_NE(page->id, existing);
}

// Id 1 stands for "the id of the page already in the document".
INSTANTIATE_TEST_SUITE_P(EngineDocument, EngineDocumentInsertId,
                         ::testing::Values(InsertIdCase{"Zero", 0, false},
                                           InsertIdCase{"Taken", 1, false},
                                           InsertIdCase{"NoHighBit", 0x1234, false},
                                           InsertIdCase{"Unique", 0xbeef, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineDocument, InsertedFirstPageBecomesCurrentAndOwnerIsFilledIn) {
  SketchDocument* document = MakeDocument(0, Owner(3));
  PageRecord* page = NewPage(nullptr, ProgramModules());
  ASSERT_EQ(SketchDocument::InsertPage(document, page), kStatusOk);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 0);
  // The page was made without an owner, so this value can only have come from the document during
  // the insertion.
  EXPECT_EQ(page->sketch->document, Owner(3));
}

TEST_F(EngineDocument, InsertRefusesPagesItCannotOwn) {
  SketchDocument* a = MakeDocument(1);
  SketchDocument* b = MakeDocument(0);
  PageRecord* inA = PageAt(a, 0);
  // A page belongs to at most one document. It must be removed from the first before another takes
  // it, and inserting it again into its own document is refused as well, or it would be listed
  // twice.
  EXPECT_EQ(SketchDocument::InsertPage(b, inA), kStatusFailure);
  EXPECT_EQ(SketchDocument::InsertPage(a, inA), kStatusFailure);
  EXPECT_EQ(SketchDocument::InsertPage(b, nullptr), kStatusFailure);
  // This bare record never went through NewPage or NewPageForSketch, so no sketch was attached to
  // it here. InsertPage must turn it down without keeping the pointer, because the record lives on
  // the stack.
  PageRecord empty;
  EXPECT_EQ(SketchDocument::InsertPage(b, &empty), kStatusFailure);
  EXPECT_EQ(SketchDocument::PageCount(a), 1);
  EXPECT_EQ(SketchDocument::PageCount(b), 0);
  EXPECT_EQ(inA->document, a);
}

TEST_F(EngineDocument, PageWrappingAnExistingSketch) {
  SketchDocument* document = MakeDocument(0);
  Sketch* sketch = CreateSketch(nullptr, ProgramModules());
  PageRecord* page = NewPageForSketch(sketch);
  ASSERT_NE(page, nullptr);
  // The link runs both ways: the page holds the sketch, and the sketch points back at its page.
  // Once inserted, both go with the document when the fixture frees it.
  EXPECT_EQ(sketch->page, page);
  ASSERT_EQ(SketchDocument::InsertPage(document, page), kStatusOk);
  EXPECT_EQ(NewPageForSketch(nullptr), nullptr);
}

TEST_F(EngineDocument, FindPageByIdAndIdsInUse) {
  SketchDocument* document = MakeDocument(3);
  // The starting value 99 is no valid index here, so the later checks prove that the call writes
  // the index on a hit and sets it to -1 on a miss.
  int32_t index = 99;
  EXPECT_EQ(SketchDocument::FindPageById(document, PageAt(document, 2)->id, &index),
            PageAt(document, 2));
  EXPECT_EQ(index, 2);
  // Three pages can block at most three ids, so the search below ends at 0x8003 at the latest.
  uint16_t unused = 0x8000;
  while (SketchDocument::FindPageById(document, unused, nullptr) != nullptr) ++unused;
  EXPECT_EQ(SketchDocument::FindPageById(document, unused, &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(SketchDocument::FindPageById(nullptr, unused, &index), nullptr);

  // A page colliding with page 1 is seen only when the count reaches it.
  PageRecord twin;
  twin.id = PageAt(document, 1)->id;
  // The count says how many leading pages are compared: with 1 only page 0 is looked at, with 2
  // page 1 is as well.
  EXPECT_FALSE(PageIdInUse(document, 1, &twin));
  EXPECT_TRUE(PageIdInUse(document, 2, &twin));
  // A page never collides with itself.
  EXPECT_FALSE(PageIdInUse(document, 3, PageAt(document, 1)));
  // A count larger than the three pages is tolerated, as is having no page to compare.
  EXPECT_FALSE(PageIdInUse(document, 99, nullptr));
}

TEST_F(EngineDocument, NoIdLeftWhenEveryIdIsTaken) {
  SketchDocument* document = MakeDocument(0);
  // 0x8000 records numbered from 0x8000 cover every id up to 0xffff, the whole range the generator
  // can yield. The draw therefore has to notice that nothing is free instead of looping forever.
  std::vector<PageRecord> fake(0x8000);
  for (size_t i = 0; i < fake.size(); ++i) {
    fake[i].id = static_cast<uint16_t>(0x8000 + i);
    document->pages.push_back(&fake[i]);
  }
  // Zero is free to mean failure because no drawn id can be 0; AddPage reports it as out of memory
  // and adds nothing.
  EXPECT_EQ(NewPageId(document), 0);
  EXPECT_EQ(SketchDocument::AddPage(document, nullptr, false, nullptr), kStatusOutOfMemory);
  EXPECT_EQ(document->pages.size(), 0x8000u);
  // The records belong to the local vector, so they must leave the page list before TearDown frees
  // the document and destroys whatever pages it still lists.
  document->pages.clear();
}

TEST_F(EngineDocument, PageThatCannotBeCreatedLeavesTheDocumentAsItWas) {
  SetInteriorColorSeed(5);
  SketchDocument* document = MakeDocument(1);
  // A non-null marker that is never dereferenced. It shows that the failing call itself stores
  // null in the result.
  PageRecord* page = reinterpret_cast<PageRecord*>(1);
  {
    // The inner block confines the allocation failure to this one call, since the AddPage further
    // down has to succeed. The call also asks for the modified mark, which must not stick when no
    // page was added.
    fakes::FailingAllocator failing(0);
    EXPECT_EQ(SketchDocument::AddPage(document, nullptr, true, &page), kStatusOutOfMemory);
  }
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(SketchDocument::PageCount(document), 1);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 0);
  EXPECT_FALSE(SketchDocument::IsModified(document));
  // The next page gets the id the failed one would have had.
  ASSERT_EQ(SketchDocument::AddPage(document, nullptr, false, &page), kStatusOk);
  // The first page used draw 0 of seed 5. Draw 1 is still available, so the failed attempt did not
  // move the generator on.
  EXPECT_EQ(page->id, IdSequence(5, 2)[1]);
}

// Modified state.

TEST_F(EngineDocument, ModifiedFollowsTheUndoPositionAgainstTheSavedMark) {
  SketchDocument* document = MakeDocument(2);
  PageRecord* second = PageAt(document, 1);
  PushStep(second);
  EXPECT_TRUE(SketchDocument::IsModified(document));
  // The undo step never touches the stored flag. IsModified works the answer out by comparing each
  // page's undo position with the one noted at the last save, so reading the flag alone would miss
  // this change.
  EXPECT_FALSE(document->modified);

  // Marking as saved moves the saved position up to the present step, so a further step counts as
  // a change again.
  SketchDocument::MarkSaved(document);
  EXPECT_FALSE(SketchDocument::IsModified(document));

  PushStep(second);
  EXPECT_TRUE(SketchDocument::IsModified(document));
  SketchDocument::MarkSaved(document);

  // The flag is the second, independent source of the modified state. MarkSaved has to clear it
  // too, or the document would stay modified although its undo positions match.
  SketchDocument::SetModified(document, 1);
  EXPECT_TRUE(SketchDocument::IsModified(document));
  SketchDocument::MarkSaved(document);
  EXPECT_FALSE(SketchDocument::IsModified(document));
}

TEST_F(EngineDocument, ChangedToolMakesTheDocumentModified) {
  SketchDocument* document = MakeDocument(1);
  int fakeList = 0;
  // Only the address matters: the recording hooks ignore or store the pointer and never look
  // behind it.
  document->tools = reinterpret_cast<ToolList*>(&fakeList);
  EXPECT_FALSE(SketchDocument::IsModified(document));
  hooks.toolsModified = true;
  EXPECT_TRUE(SketchDocument::IsModified(document));
  EXPECT_FALSE(document->modified);

  // Clearing passes the list to the hook exactly once and nulls the field, so freeing the document
  // later finds no list left.
  ClearDocumentList(document, kDocumentTools);
  EXPECT_EQ(document->tools, nullptr);
  ASSERT_EQ(hooks.freedTools.size(), 1u);
  EXPECT_EQ(hooks.freedTools[0], reinterpret_cast<ToolList*>(&fakeList));
}

TEST_F(EngineDocument, SetModifiedRefreshesCommandsOfTheActiveDocumentOnly) {
  SketchDocument* shown = MakeDocument(1);
  SketchDocument* background = MakeDocument(1);
  Display(PageAt(shown, 0));
  // Display can leave entries of its own in the log; emptying it here means that the checks see
  // only what SetModified causes.
  services.log.clear();

  SketchDocument::SetModified(background, 1);
  EXPECT_TRUE(services.Matching("MarkCommandClassDirty").empty());
  SketchDocument::SetModified(shown, 1);
  EXPECT_EQ(services.Matching("MarkCommandClassDirty"),
            std::vector<std::string>{"MarkCommandClassDirty(4)"});
}

// Removing pages.

struct RemoveCase {
  const char* name;
  bool withObject;
  bool withStep;
  // Whether removing the page loses work and must therefore set the document's modified flag.
  bool modifies;
};

class EngineDocumentRemove : public EngineDocumentFixture,
                             public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(EngineDocumentRemove, DestroysThePageAndMarksLostWork) {
  SketchDocument* document = MakeDocument(3);
  PageRecord* middle = PageAt(document, 1);
  PageRecord* last = PageAt(document, 2);
  if (GetParam().withObject) AddObject(middle, ToIndex(ObjectClass::Point));
  if (GetParam().withStep) PushStep(middle);
  // The fixture owns the recorder, so the counts can still be read after the page and its sketch
  // are destroyed.
  testing_support::SketchEvents* events = Watch(middle);

  ASSERT_TRUE(RemoveDocumentEntry(kDocumentPages, document, 1, true));
  EXPECT_EQ(events->Count(kSketchEventDestroyed), 1);
  // The flag itself is checked, not IsModified: the removed page takes its undo position with it,
  // so the loss has to be noted in the document. An object without any undo step is enough, and so
  // is an unsaved step without an object.
  EXPECT_EQ(document->modified != 0, GetParam().modifies);
  EXPECT_EQ(SketchDocument::PageCount(document), 2);
  // Later pages close the gap, so the former page 2 is found at index 1 and any index kept from
  // before is stale.
  EXPECT_EQ(PageAt(document, 1), last);
  EXPECT_EQ(PageIndexOf(last), 1);
}

INSTANTIATE_TEST_SUITE_P(EngineDocument, EngineDocumentRemove,
                         ::testing::Values(RemoveCase{"Empty", false, false, false},
                                           RemoveCase{"WithObject", true, false, true},
                                           RemoveCase{"WithUnsavedStep", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineDocument, RemovedPageWithoutDestroyKeepsItsIdWhenMoved) {
  SetInteriorColorSeed(4);
  SketchDocument* a = MakeDocument(2);
  SketchDocument* b = MakeDocument(1);
  PageRecord* page = PageAt(a, 0);
  const uint16_t id = page->id;
  // The test needs two different ids. If they were equal, InsertPage would draw a new one and the
  // final check would fail for the wrong reason.
  ASSERT_NE(PageAt(b, 0)->id, id);
  // Without destroying, the page passes to the caller, who has to free it or insert it elsewhere.
  // Here b takes it over and frees it with its own pages.
  ASSERT_TRUE(RemovePage(a, page, false));
  EXPECT_EQ(page->document, nullptr);
  EXPECT_EQ(PageIndexOf(page), -1);
  // Removing the current page leaves none current, although another page remains; the neighbour is
  // not chosen in its place.
  EXPECT_EQ(SketchDocument::CurrentPageIndex(a), -1);
  EXPECT_FALSE(RemovePage(a, page, false));

  ASSERT_EQ(SketchDocument::InsertPage(b, page), kStatusOk);
  EXPECT_EQ(page->id, id);
}

TEST_F(EngineDocument, RemovingTheDisplayedPageDetachesTheDisplay) {
  SketchDocument* document = MakeDocument(2);
  PageRecord* shown = PageAt(document, 0);
  Display(shown);
  ASSERT_EQ(DisplayedSketch(), shown->sketch);
  // The engine would otherwise keep pointing at a sketch that is destroyed by this call, so
  // removal has to clear the display too.
  ASSERT_TRUE(RemoveDocumentEntry(kDocumentPages, document, 0, true));
  EXPECT_EQ(DisplayedSketch(), nullptr);
  EXPECT_EQ(DisplayedPage(), nullptr);
}

TEST_F(EngineDocument, RemoveIgnoresBadIndexesAndLists) {
  SketchDocument* document = MakeDocument(1);
  // With one page, 1 is the first index past the end and -1 the last one before the start.
  EXPECT_FALSE(RemoveDocumentEntry(kDocumentPages, document, 1, true));
  EXPECT_FALSE(RemoveDocumentEntry(kDocumentPages, document, -1, true));
  EXPECT_FALSE(RemoveDocumentEntry(kDocumentMenus, document, 0, true));
  EXPECT_FALSE(RemoveDocumentEntry(kDocumentTools, document, 0, true));
  EXPECT_FALSE(RemoveDocumentEntry(9, document, 0, true));
  EXPECT_FALSE(RemoveDocumentEntry(kDocumentPages, nullptr, 0, true));
  EXPECT_FALSE(RemovePage(document, nullptr, true));
  EXPECT_EQ(SketchDocument::PageCount(document), 1);
}

TEST_F(EngineDocument, MenuEntryStaysEmptyWhenItsBlockIsFreed) {
  SketchDocument* document = MakeDocument(0);
  const std::vector<uint8_t> block{1, 2, 3};
  ASSERT_EQ(SketchDocument::AddMenu(document, block), kStatusOk);
  ASSERT_EQ(SketchDocument::AddMenu(document, {}), kStatusOk);
  ASSERT_TRUE(RemoveDocumentEntry(kDocumentMenus, document, 0, true));
  // Removing a menu empties its block but keeps the slot, so the count stays 2 and the other menu
  // keeps its index. Pages behave differently and move up.
  ASSERT_EQ(document->menus.size(), 2u);
  EXPECT_TRUE(document->menus[0].empty());
}

TEST_F(EngineDocument, ReservedListHoldsOnlyACount) {
  SketchDocument* document = MakeDocument(0);
  ASSERT_EQ(SetReservedCount(document, 3), kStatusOk);
  EXPECT_EQ(document->reserved.size(), 3u);
  // A negative count is refused before it can be turned into a size.
  EXPECT_EQ(SetReservedCount(document, -1), kStatusFailure);
  ClearDocumentList(document, kDocumentReserved);
  EXPECT_TRUE(document->reserved.empty());
}

TEST_F(EngineDocument, ClearingPagesDestroysEveryPage) {
  SketchDocument* document = MakeDocument(3);
  std::vector<testing_support::SketchEvents*> events;
  // All recorders are attached before the clearing starts, so each page must report its
  // destruction exactly once.
  for (PageRecord* page : document->pages) events.push_back(Watch(page));
  ClearDocumentList(document, kDocumentPages);
  EXPECT_EQ(SketchDocument::PageCount(document), 0);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), -1);
  for (auto* e : events) EXPECT_EQ(e->Count(kSketchEventDestroyed), 1);
}

TEST_F(EngineDocument, FreeingTheActiveDocumentClearsTheEngineContext) {
  SketchDocument* document = MakeDocument(2);
  SketchDocument* other = MakeDocument(1);
  testing_support::SketchEvents* first = Watch(PageAt(document, 0));
  testing_support::SketchEvents* second = Watch(PageAt(document, 1));
  Display(PageAt(document, 1));
  // This document was made first and so is the first list entry. It leaves the list before being
  // freed, because TearDown would otherwise free it again.
  documents.erase(documents.begin());
  FreeSketchDocument(document);
  EXPECT_EQ(first->Count(kSketchEventDestroyed), 1);
  EXPECT_EQ(second->Count(kSketchEventDestroyed), 1);
  EXPECT_EQ(DisplayedSketch(), nullptr);
  EXPECT_EQ(SketchDocument::PageCount(other), 1);
  // Freeing null is allowed and does nothing.
  FreeSketchDocument(nullptr);
}

TEST_F(EngineDocument, FreeingABackgroundDocumentLeavesTheDisplayAlone) {
  SketchDocument* shown = MakeDocument(1);
  SketchDocument* background = MakeDocument(2);
  Display(PageAt(shown, 0));
  // The background document was made last, so it is the one that pop_back drops from the list.
  documents.pop_back();
  FreeSketchDocument(background);
  EXPECT_EQ(DisplayedSketch(), PageAt(shown, 0)->sketch);
}

}  // namespace
}  // namespace vel
