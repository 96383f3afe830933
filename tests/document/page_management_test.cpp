// Page titles, moving, deleting and duplicating pages, the page-link
// checks, the document options snapshot that takes page changes back, and
// the working list of custom tools committed all at once or not at all.
#include "document/page_management.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "document/doc_options_tools.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine_document_fixture.h"

namespace vel {
namespace {

using testing_support::EngineDocumentFixture;
using testing_support::RecordingDocumentHooks;

// Page-link buttons by object: the target page id and button id.
class LinkHooks : public RecordingDocumentHooks {
 public:
  // An object counts as a link only if a test registered it in the map. For others the outputs
  // stay unwritten and the answer is false.
  bool PageLinkTarget(GObj* button, uint16_t* pageId, int32_t* buttonId) override {
    auto it = links.find(button);
    if (it == links.end()) return false;
    *pageId = it->second.first;
    *buttonId = it->second.second;
    return true;
  }
  void PagesChanged(FrameworkDocument*) override { ++pagesChanged; }
  std::map<GObj*, std::pair<uint16_t, int32_t>> links;
  // Counts the notifications, so a test can tell a real change of the pages from a call that did
  // nothing.
  int32_t pagesChanged = 0;
};

// Messages in the order they were asked. They are global because the question is passed as a plain
// function, which has no object to keep them in.
std::vector<int32_t> g_asked;
bool g_answers[2] = {true, true};  // 411, 410

// kMessagePagesDeleted takes the first answer; every other message takes the second.
bool RecordQuestion(int32_t message) {
  g_asked.push_back(message);
  return g_answers[message == kMessagePagesDeleted ? 0 : 1];
}

class PageManagement : public EngineDocumentFixture {
 protected:
  // The link hooks go to the top after the base set-up has run, so nothing installed there can
  // cover them. The globals outlive a test and are therefore reset for each one.
  void SetUp() override {
    EngineDocumentFixture::SetUp();
    AllocateReserves();
    ProgramModules().Hooks<DocumentHooksChain>().Replace<EngineDocumentHooks*>(
        &DocumentHooksChain::top, &links);
    g_asked.clear();
    g_answers[0] = g_answers[1] = true;
  }
  // Drops the result of GetPageName, which tells whether the page has a title. For an untitled
  // page the string is its number counted from one, so index 2 gives "3".
  std::u16string Name(SketchDocument* d, int32_t i) {
    std::u16string name;
    GetPageName(d, i, &name);
    return name;
  }
  // A page-link button on `from` leading to `to` (optionally to a button).
  GObj* Link(PageRecord* from, PageRecord* to, int32_t buttonId = 0) {
    // The link is only an entry in the map: the button itself holds no target. The page id is read
    // now, and button id 0 means the link leads to the page alone.
    GObj* button = AddObject(from, ToIndex(ObjectClass::ActionButton));
    links.links[button] = {to->id, buttonId};
    return button;
  }
  LinkHooks links;
};

// Titles are limited to 80 UTF-16 units, and a page without a title answers with its number. A
// change must set modified and notify the hooks once; a call that changes nothing must do neither.
TEST_F(PageManagement, TitlesAreCutAndTheNumberRemovesThem) {
  SketchDocument* d = MakeDocument(3);
  EXPECT_EQ(Name(d, 2), u"3");
  EXPECT_EQ(SetPageName(d, 2, u"Proof"), kStatusOk);
  std::u16string name;
  EXPECT_TRUE(GetPageName(d, 2, &name));
  EXPECT_EQ(name, u"Proof");
  EXPECT_EQ(d->modified, 1);
  EXPECT_EQ(links.pagesChanged, 1);

  const std::u16string longName(100, u'页');
  EXPECT_EQ(SetPageName(d, 2, longName), kStatusOk);
  EXPECT_EQ(Name(d, 2), std::u16string(80, u'页'));
  EXPECT_EQ(PageAt(d, 2)->sketch->name.size(), 80u);

  // A character outside the basic plane across the limit goes whole.
  std::u16string astral(79, u'a');
  // U+1D400 takes two units, so the name is 79 + 2 = 81 long. Cutting at 80 would leave half of a
  // surrogate pair, so the whole character goes and 79 units remain.
  astral += u"\U0001D400";
  EXPECT_EQ(SetPageName(d, 2, astral), kStatusOk);
  EXPECT_EQ(Name(d, 2), std::u16string(79, u'a'));

  // The page's own number (or nothing) means "no title".
  EXPECT_EQ(SetPageName(d, 2, u"3"), kStatusOk);
  EXPECT_FALSE(GetPageName(d, 2, &name));
  EXPECT_EQ(name, u"3");
  d->modified = 0;
  // The page is already untitled after being given "3", so the empty name that follows is no
  // change. Both modified and the notification count are noted to prove it.
  const int32_t changes = links.pagesChanged;
  EXPECT_EQ(SetPageName(d, 2, u""), kStatusOk);  // unchanged: nothing happens
  EXPECT_EQ(d->modified, 0);
  EXPECT_EQ(links.pagesChanged, changes);
  EXPECT_EQ(SetPageName(d, 5, u"x"), kStatusFailure);
}

// The name of a copy of another document's unnamed page.
TEST(CopiedPageName, TitleWithoutExtensionAndThePageNumberWhenThereAreSeveral) {
  struct Case {
    std::u16string title;
    int32_t pages;
    int32_t index;
    std::u16string name;
  };
  const std::u16string seventyNine(79, u'页');
  // The dot of ".html" is the fifth character from the end, so that title stays whole, while
  // "x.a.b" loses just its last part. The 79 characters fit when alone; with ":1" they come to 81,
  // over the limit, and the name is empty.
  const Case cases[] = {
      {u"a.vel", 3, 0, u"a:1"},
      {u"a.vel", 3, 2, u"a:3"},
      {u"a.vel", 1, 0, u"a"},
      // Only a "." among the last four characters starts an extension.
      {u"lesson.html", 1, 0, u"lesson.html"},
      {u"x.a.b", 1, 0, u"x.a"},
      {u"未命名1", 2, 1, u"未命名1:2"},
      {u"v.", 1, 0, u"v"},
      // Longer than 80 characters with its number: no name at all.
      {seventyNine + u".vel", 1, 0, seventyNine},
      {seventyNine + u".vel", 2, 0, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopiedPageName(c.title, c.pages, c.index), c.name)
        << std::string(c.title.begin(), c.title.end());
  }
}

// The second index is where the page ends up. Moving 0 to 2 in p0 p1 p2 p3 gives p1 p2 p0 p3;
// moving 3 to 0 from there gives p3 p1 p2 p0.
TEST_F(PageManagement, MovingAPageShiftsThoseBetween) {
  SketchDocument* d = MakeDocument(4);
  // A copy of the original order, so the expectations can name pages by where they began.
  std::vector<PageRecord*> p(d->pages);
  ASSERT_EQ(MovePage(d, 0, 2), kStatusOk);
  EXPECT_EQ(d->pages, (std::vector<PageRecord*>{p[1], p[2], p[0], p[3]}));
  ASSERT_EQ(MovePage(d, 3, 0), kStatusOk);
  EXPECT_EQ(d->pages, (std::vector<PageRecord*>{p[3], p[1], p[2], p[0]}));
  EXPECT_EQ(d->modified, 1);
  // With four pages the valid indexes are 0 to 3, so 4 is refused as a destination instead of
  // meaning the end.
  EXPECT_EQ(MovePage(d, 0, 4), kStatusFailure);
  EXPECT_EQ(MovePage(d, -1, 0), kStatusFailure);
}

// The page after the deleted one is shown, or the one before it when the last page goes: deleting
// 0 shows 1, deleting 1 shows 2, deleting 2 shows 1.
TEST_F(PageManagement, DeletingTheCurrentPageShowsItsNeighbourFirst) {
  struct Case {
    int32_t deleted;
    int32_t shownAfter;  // index before the deletion
  };
  for (const Case c : {Case{2, 1}, Case{0, 1}, Case{1, 2}}) {
    SketchDocument* d = MakeDocument(3);
    std::vector<PageRecord*> p(d->pages);
    // The page about to be deleted is put on display first, since the choice of a neighbour
    // matters only for the current page.
    Display(p[static_cast<size_t>(c.deleted)]);
    ASSERT_EQ(DeletePage(d, c.deleted), kStatusOk) << c.deleted;
    EXPECT_EQ(d->currentPage, p[static_cast<size_t>(c.shownAfter)]) << c.deleted;
    EXPECT_EQ(DisplayedSketch(), d->currentPage->sketch);
    EXPECT_EQ(SketchDocument::PageCount(d), 2);
  }
  // A document keeps at least one page, so deleting its single page fails and leaves it in place.
  SketchDocument* single = MakeDocument(1);
  EXPECT_EQ(DeletePage(single, 0), kStatusFailure);
  EXPECT_EQ(SketchDocument::PageCount(single), 1);
}

// A link that names a button is good only if that button exists on the target page. Page b has a
// button with id 7 and none with id 8, so the third link resolves to nothing although its page is
// there.
TEST_F(PageManagement, PageLinksResolveByIdAndByButton) {
  SketchDocument* d = MakeDocument(3);
  PageRecord* a = PageAt(d, 0);
  PageRecord* b = PageAt(d, 1);
  GObj* target = AddObject(b, ToIndex(ObjectClass::ActionButton));
  links.buttonIds[target] = 7;
  GObj* toPage = Link(a, b);
  GObj* toButton = Link(a, b, 7);
  GObj* toMissingButton = Link(a, b, 8);
  EXPECT_EQ(ResolvePageLinkTarget(toPage, d), b);
  EXPECT_EQ(ResolvePageLinkTarget(toButton, d), b);
  EXPECT_EQ(ResolvePageLinkTarget(toMissingButton, d), nullptr);

  // The broken link is hidden so that the later call can be seen to reveal it, and a sound link is
  // selected so that it can be seen to lose its selection.
  toMissingButton->hidden = 1;
  EXPECT_EQ(SelectBrokenPageLinks(a->sketch, false, d), 1);
  SelectObject(*a->sketch, toPage);
  // The page's selection changes, not another page's.
  GObj* selectedOnB = AddObject(b, ToIndex(ObjectClass::Point));
  SelectObject(*b->sketch, selectedOnB);
  // Passing true makes the call select what it finds, not just count it. The previous selection of
  // this page is replaced, and the selection list of page b must stay intact.
  EXPECT_EQ(SelectBrokenPageLinks(a->sketch, true, d), 1);
  EXPECT_TRUE(IsSelected(toMissingButton));
  EXPECT_FALSE(IsSelected(toPage));
  EXPECT_EQ(toMissingButton->hidden, 0);
  EXPECT_TRUE(IsSelected(selectedOnB));
  EXPECT_EQ(b->sketch->selectionHead, selectedOnB->self);
}

// Each kind of page change is made between begin and cancel. The order goes from p0 p1 p2 to p0 p2
// p1, then to p2 p1 when the current page is deleted, and a new page is added; cancel has to bring
// back p0 p1 p2.
TEST_F(PageManagement, CancelRestoresOrderTitlesAndCurrentPageAndDropsDuplicates) {
  SketchDocument* d = MakeDocument(3);
  std::vector<PageRecord*> p(d->pages);
  ASSERT_EQ(SetPageName(d, 1, u"Middle"), kStatusOk);
  d->modified = 0;
  Display(p[0]);
  PageSnapshot snapshot;
  ASSERT_TRUE(DocOptionsBeginPages(d, &snapshot));
  EXPECT_EQ(SetPageName(d, 1, u"Renamed"), kStatusOk);
  EXPECT_EQ(MovePage(d, 2, 1), kStatusOk);
  EXPECT_EQ(DeletePage(d, 0), kStatusOk);
  // A page made in the dialog (as a duplicate is).
  ASSERT_EQ(SketchDocument::AddPage(d, nullptr, false, nullptr), kStatusOk);

  // The result tells whether the changes stand, so a cancel that works still returns false. It
  // asks no question, even though a page was deleted.
  EXPECT_FALSE(DocOptionsCommitPages(&snapshot, false, &RecordQuestion));
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(d->pages, p);
  // p[0] was deleted while the snapshot was open. Its record must outlive that deletion, because
  // cancel puts the very same pointer back and attaches it to the document again.
  EXPECT_EQ(p[0]->document, d);
  EXPECT_EQ(p[1]->sketch->name, u"Middle");
  EXPECT_EQ(d->currentPage, p[0]);
  EXPECT_EQ(d->modified, 0);
  // No snapshot may stay open after cancel.
  EXPECT_EQ(OpenPageSnapshot(), nullptr);
}

// The deletion is asked about first (411), then the links that would lose their target (410).
// Declining the first ends the matter, so 410 is not asked, and either refusal brings the page
// back.
TEST_F(PageManagement, DeletingALinkedPageAsksBothQuestionsAndADeclineRestores) {
  struct Case {
    bool accept411;
    bool accept410;
    std::vector<int32_t> asked;
    bool stands;
  };
  const Case cases[] = {
      {true, true, {411, 410}, true},
      {true, false, {411, 410}, false},
      {false, true, {411}, false},
  };
  for (const Case& c : cases) {
    // Each case needs a new document, because an accepted deletion really shortens the list.
    SketchDocument* d = MakeDocument(3);
    std::vector<PageRecord*> p(d->pages);
    // The link runs from a page that stays to the page that goes, which is what brings up the
    // second question.
    Link(p[0], p[2]);
    Display(p[0]);
    g_asked.clear();
    g_answers[0] = c.accept411;
    g_answers[1] = c.accept410;
    PageSnapshot snapshot;
    ASSERT_TRUE(DocOptionsBeginPages(d, &snapshot));
    ASSERT_EQ(DeletePage(d, 2), kStatusOk);
    EXPECT_EQ(DocOptionsCommitPages(&snapshot, true, &RecordQuestion), c.stands);
    EXPECT_EQ(g_asked, c.asked);
    if (c.stands) {
      EXPECT_EQ(SketchDocument::PageCount(d), 2);
    } else {
      EXPECT_EQ(d->pages, p);
      EXPECT_EQ(p[2]->document, d);
    }
  }
}

TEST_F(PageManagement, DeletingAnUnlinkedPageAsksOnlyAboutTheDeletion) {
  SketchDocument* d = MakeDocument(3);
  // This link leads to page 1, which stays, so deleting page 2 breaks nothing and 410 is not
  // asked.
  Link(PageAt(d, 0), PageAt(d, 1));
  PageSnapshot snapshot;
  ASSERT_TRUE(DocOptionsBeginPages(d, &snapshot));
  ASSERT_EQ(DeletePage(d, 2), kStatusOk);
  EXPECT_TRUE(DocOptionsCommitPages(&snapshot, true, &RecordQuestion));
  EXPECT_EQ(g_asked, std::vector<int32_t>{kMessagePagesDeleted});
  // Changes without deletions ask nothing.
  g_asked.clear();
  // The same snapshot object can begin again once its earlier commit has closed it.
  ASSERT_TRUE(DocOptionsBeginPages(d, &snapshot));
  ASSERT_EQ(MovePage(d, 0, 1), kStatusOk);
  EXPECT_TRUE(DocOptionsCommitPages(&snapshot, true, &RecordQuestion));
  EXPECT_TRUE(g_asked.empty());
}

// --- the tools ---

class ToolWorkingListTest : public PageManagement {
 protected:
  // The tools start with flags 0, so flags found later come from the working list or from the test
  // itself.
  SketchDocument* WithTools(std::initializer_list<const char16_t*> names) {
    SketchDocument* d = MakeDocument(1);
    d->tools = ToolList::New(0, d);
    for (const char16_t* name : names) {
      Sketch* tool = CreateSketch(nullptr, ProgramModules());
      SketchSetName(tool, name);
      EXPECT_TRUE(ToolList::Append(d->tools, tool, 0));
    }
    return d;
  }
  // Every entry must have a sketch here, since the name is read without a check. The test with an
  // entry that has none reads its tools one by one instead.
  static std::vector<std::u16string> Names(SketchDocument* d) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < d->tools->Count(); ++i) out.push_back(d->tools->ToolAt(i)->name);
    return out;
  }
  // The lists are freed while the documents still exist, and the pointers are cleared so that the
  // base teardown does not meet a freed list.
  void TearDown() override {
    for (SketchDocument* d : documents) {
      ToolList::Free(d->tools);
      d->tools = nullptr;
    }
    PageManagement::TearDown();
  }
};

// Indexes refer to the working order at the time of the call. After the move the list is C A B, so
// deleting index 1 removes A, which is neither the tool first at 1 nor the one there at the end.
TEST_F(ToolWorkingListTest, OkAppliesOrderNamesAndDeletions) {
  SketchDocument* d = WithTools({u"A", u"B", u"C"});
  ToolWorkingList list;
  ASSERT_TRUE(DocOptionsBeginTools(d, &list));
  EXPECT_EQ(DocOptionsToolCount(&list), 3);
  // The same 80-unit limit as for page titles: 79 letters and a surrogate pair make 81, and the
  // pair is dropped whole.
  EXPECT_TRUE(DocOptionsRenameTool(&list, 0, std::u16string(79, u'a') + u"\U0001D400"));
  EXPECT_EQ(DocOptionsToolName(&list, 0), std::u16string(79, u'a'));
  EXPECT_TRUE(DocOptionsRenameTool(&list, 0, u"A"));
  EXPECT_TRUE(DocOptionsRenameTool(&list, 1, std::u16string(90, u'b')));
  EXPECT_EQ(DocOptionsToolName(&list, 1), std::u16string(80, u'b'));
  EXPECT_TRUE(DocOptionsMoveTool(&list, 2, 0));  // C A B
  EXPECT_TRUE(DocOptionsDeleteTool(&list, 1));   // C B
  EXPECT_FALSE(DocOptionsDeleteTool(&list, 5));
  d->modified = 0;
  EXPECT_TRUE(DocOptionsCommitTools(&list, true));
  EXPECT_EQ(Names(d), (std::vector<std::u16string>{u"C", std::u16string(80, u'b')}));
  // Renamed, deleted and added are marks of the open dialog and must be gone after OK. The changed
  // mark stays on the tools that remain.
  for (const ToolListEntry& e : d->tools->entries) {
    EXPECT_EQ(e.flags & (kToolEntryRenamed | kToolEntryDeleted | kToolEntryAdded), 0);
    EXPECT_NE(e.flags & kToolEntryChanged, 0);
  }
  EXPECT_EQ(d->modified, 1);
}

TEST_F(ToolWorkingListTest, CancelUndoesRenamesDeletionsAndAddedTools) {
  SketchDocument* d = WithTools({u"A", u"B"});
  ToolWorkingList list;
  ASSERT_TRUE(DocOptionsBeginTools(d, &list));
  DocOptionsRenameTool(&list, 0, u"Z");
  EXPECT_EQ(d->tools->ToolAt(0)->name, u"Z");  // shown at once
  DocOptionsDeleteTool(&list, 1);
  Sketch* made = CreateSketch(nullptr, ProgramModules());
  // A tool made in the dialog goes into the document's list first, and DocOptionsAppendTool then
  // adds it to the working list. Cancel must take it out of the document again.
  ASSERT_TRUE(ToolList::Append(d->tools, made, 0));
  ASSERT_TRUE(DocOptionsAppendTool(&list));
  EXPECT_FALSE(DocOptionsCommitTools(&list, false));
  EXPECT_EQ(Names(d), (std::vector<std::u16string>{u"A", u"B"}));
  for (const ToolListEntry& e : d->tools->entries) EXPECT_EQ(e.flags, 0);
}

TEST_F(ToolWorkingListTest, ACommitThatCannotFinishLeavesEveryToolAsItWas) {
  SketchDocument* d = WithTools({u"A", u"B", u"C"});
  ToolWorkingList list;
  ASSERT_TRUE(DocOptionsBeginTools(d, &list));
  // The working order becomes B C A, deleting index 0 drops B, and the rename then falls on C. The
  // document's own entries keep their order until commit, so entries[0] below is still A.
  DocOptionsMoveTool(&list, 0, 2);
  DocOptionsDeleteTool(&list, 0);
  DocOptionsRenameTool(&list, 0, u"Renamed");
  // A renamed tool whose sketch went away midway: nothing may be applied.
  Sketch* lost = d->tools->entries[0].tool;
  d->tools->entries[0].flags |= kToolEntryRenamed;
  d->tools->entries[0].tool = nullptr;
  EXPECT_FALSE(DocOptionsCommitTools(&list, true));
  // The sketch is put back before the names are read, because Names follows the pointer of every
  // entry.
  d->tools->entries[0].tool = lost;
  EXPECT_EQ(d->tools->Count(), 3);
  EXPECT_EQ(Names(d), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  for (const ToolListEntry& e : d->tools->entries) EXPECT_EQ(e.flags, 0);
}

// An entry without a sketch is no reason to fail by itself; the test above fails because such an
// entry is also marked as renamed. Here it can be moved, and the rename of B at index 2 still goes
// through.
TEST_F(ToolWorkingListTest, AToolThatFailedToReadDoesNotStopTheOthersChanges) {
  SketchDocument* d = WithTools({u"A", u"B"});
  ASSERT_TRUE(ToolList::AppendKeepingCurrent(d->tools, ToolListEntry{}));  // no sketch
  ToolWorkingList list;
  ASSERT_TRUE(DocOptionsBeginTools(d, &list));
  ASSERT_EQ(DocOptionsToolCount(&list), 3);
  EXPECT_TRUE(DocOptionsMoveTool(&list, 2, 0));  // (none) A B
  EXPECT_TRUE(DocOptionsRenameTool(&list, 2, u"Z"));
  EXPECT_TRUE(DocOptionsCommitTools(&list, true));
  ASSERT_EQ(d->tools->Count(), 3);
  EXPECT_EQ(d->tools->ToolAt(0), nullptr);
  EXPECT_EQ(d->tools->ToolAt(1)->name, u"A");
  EXPECT_EQ(d->tools->ToolAt(2)->name, u"Z");
}

TEST_F(ToolWorkingListTest, OnlyAToolMadeInTheDialogIsAppendedAndOnlyOnce) {
  SketchDocument* d = WithTools({u"A", u"B"});
  ToolWorkingList list;
  ASSERT_TRUE(DocOptionsBeginTools(d, &list));
  // B was there when the dialog opened: listing it again would make Cancel
  // take it away and OK keep it twice.
  EXPECT_FALSE(DocOptionsAppendTool(&list));
  Sketch* made = CreateSketch(nullptr, ProgramModules());
  SketchSetName(made, u"New");
  ASSERT_TRUE(ToolList::Append(d->tools, made, 0));
  EXPECT_TRUE(DocOptionsAppendTool(&list));
  // The new tool is already listed, so a second call finds nothing to add.
  EXPECT_FALSE(DocOptionsAppendTool(&list));
  EXPECT_EQ(DocOptionsToolCount(&list), 3);
  EXPECT_EQ(DocOptionsToolName(&list, 2), u"New");
  EXPECT_TRUE(DocOptionsCommitTools(&list, true));
  EXPECT_EQ(Names(d), (std::vector<std::u16string>{u"A", u"B", u"New"}));

  // After OK the new tool belongs to the document like the others. A later dialog does not see it
  // as added, so its cancel leaves the tool in place.
  ASSERT_TRUE(DocOptionsBeginTools(d, &list));
  EXPECT_FALSE(DocOptionsAppendTool(&list));
  EXPECT_FALSE(DocOptionsCommitTools(&list, false));
  EXPECT_EQ(Names(d), (std::vector<std::u16string>{u"A", u"B", u"New"}));
}

// A tool made or copied in while the dialog is open is a change of the
// document once OK keeps it (its commands are refreshed with the flag).
TEST_F(ToolWorkingListTest, OkWithAnAddedToolMarksTheDocumentModified) {
  SketchDocument* d = WithTools({u"A"});
  ToolWorkingList list;
  ASSERT_TRUE(DocOptionsBeginTools(d, &list));
  Sketch* copied = CreateSketch(nullptr, ProgramModules());
  SketchSetName(copied, u"Copied");
  // kToolEntryNew belongs to the tool and must survive the commit, unlike kToolEntryAdded, which
  // marks it just for the dialog.
  ASSERT_TRUE(ToolList::Append(d->tools, copied, kToolEntryNew));
  ASSERT_TRUE(DocOptionsAppendTool(&list));
  // Cleared after the tool has been appended, so the 1 found below must come from the commit.
  d->modified = 0;
  EXPECT_TRUE(DocOptionsCommitTools(&list, true));
  EXPECT_EQ(Names(d), (std::vector<std::u16string>{u"A", u"Copied"}));
  EXPECT_NE(d->tools->entries[1].flags & kToolEntryNew, 0);
  EXPECT_EQ(d->tools->entries[1].flags & kToolEntryAdded, 0);
  EXPECT_EQ(d->modified, 1);
}

// Cancel puts the tools back as the dialog found them: a tool copied in
// and taken away again leaves nothing to save.
TEST_F(ToolWorkingListTest, CancelWithAnAddedToolLeavesTheDocumentUnmodified) {
  SketchDocument* d = WithTools({u"A"});
  ToolWorkingList list;
  ASSERT_TRUE(DocOptionsBeginTools(d, &list));
  ASSERT_TRUE(ToolList::Append(d->tools, CreateSketch(nullptr, ProgramModules()), kToolEntryNew));
  ASSERT_TRUE(DocOptionsAppendTool(&list));
  d->modified = 0;
  EXPECT_FALSE(DocOptionsCommitTools(&list, false));
  EXPECT_EQ(Names(d), (std::vector<std::u16string>{u"A"}));
  EXPECT_EQ(d->modified, 0);
  // Asks the tool list as well as the document, since a mark left on an entry would also count as
  // something to save.
  EXPECT_FALSE(ToolList::IsModified(d->tools));
}

TEST_F(ToolWorkingListTest, OkKeepsAToolWithoutAnEntryAndTheCurrentToolFollowsItsEntry) {
  SketchDocument* d = WithTools({u"A", u"B", u"C"});
  SetCurrentCustomToolEntry(d->tools, 2);  // C
  ToolWorkingList list;
  ASSERT_TRUE(DocOptionsBeginTools(d, &list));
  // A tool that arrived without being appended to the working list.
  Sketch* made = CreateSketch(nullptr, ProgramModules());
  SketchSetName(made, u"Late");
  ASSERT_TRUE(ToolList::Append(d->tools, made, 0));
  // The working order goes from A B C to C A B and then to C B. Late has no entry in it, so OK
  // puts it after the listed tools instead of dropping it, and the current tool C moves from index
  // 2 to 0.
  EXPECT_TRUE(DocOptionsMoveTool(&list, 2, 0));  // C A B
  EXPECT_TRUE(DocOptionsDeleteTool(&list, 1));   // C B
  EXPECT_TRUE(DocOptionsCommitTools(&list, true));
  EXPECT_EQ(Names(d), (std::vector<std::u16string>{u"C", u"B", u"Late"}));
  EXPECT_EQ(CurrentCustomToolSketch(), d->tools->ToolAt(0));
  // The current tool is kept outside any document, so it is let go before the teardown frees the
  // list it came from.
  ReleaseCurrentCustomTool();
}

}  // namespace
}  // namespace vel
