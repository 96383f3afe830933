// Showing pages, following page links and choosing the menus of a
// document.
#include <gtest/gtest.h>

#include "document/document_menus.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "document/page_links.h"
#include "engine/base/object_class.h"
#include "engine/runtime/listener_list.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/sketch.h"
#include "engine_document_fixture.h"

namespace vel {
namespace {

using testing_support::EngineDocumentFixture;
using testing_support::SketchEvents;

using PageSwitch = EngineDocumentFixture;

// Switching stores the old page's rectangle, tells its listeners, stops sounds and motions, and
// reports the owner and the new index to the hooks. Listeners of the new page hear nothing.
TEST_F(PageSwitch, HidesTheOldPageAndDisplaysTheNewOne) {
  SketchDocument* document = MakeDocument(3, Owner(1));
  PageRecord* first = PageAt(document, 0);
  PageRecord* third = PageAt(document, 2);
  Display(first);
  SketchEvents* oldEvents = Watch(first);
  SketchEvents* newEvents = Watch(third);
  // Cleared so that the service calls checked below can only come from ShowPage.
  services.log.clear();

  EXPECT_EQ(SketchDocument::ShowPage(document, 2), kStatusOk);

  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 2);
  EXPECT_EQ(DisplayedSketch(), third->sketch);
  EXPECT_EQ(DisplayedPage(), third);
  // The old page stored its visible rectangle, and its listeners heard of
  // the switch once.
  ASSERT_EQ(view.stored, std::vector<Sketch*>{first->sketch});
  EXPECT_EQ(first->sketch->visibleRect, view.rect);
  // Only the page being hidden stores a rectangle; the one being shown keeps its empty one.
  EXPECT_EQ(third->sketch->visibleRect, ShortRect{});
  EXPECT_EQ(oldEvents->Count(kSketchEventPageSwitch), 1);
  ASSERT_EQ(oldEvents->senders.size(), 1u);
  EXPECT_EQ(oldEvents->senders[0], first->sketch);
  EXPECT_TRUE(newEvents->events.empty());
  EXPECT_TRUE(services.Called("StopButtonSounds"));
  EXPECT_TRUE(services.Called("StopAllMotions"));
  EXPECT_TRUE(services.Called("RemoveHotSpotPopups"));
  ASSERT_EQ(hooks.shown.size(), 1u);
  EXPECT_EQ(hooks.shown[0], std::make_pair(Owner(1), 2));
}

TEST_F(PageSwitch, ShowingTheCurrentPageDoesNothing) {
  SketchDocument* document = MakeDocument(2);
  Display(PageAt(document, 0));
  SketchEvents* events = Watch(PageAt(document, 0));
  // The activation count is compared before and after, so that showing the same page again would
  // be noticed even if it left the display looking unchanged.
  const uint32_t activations = ActivationCount();
  services.log.clear();

  SketchDocument::ShowPage(document, 0);
  EXPECT_TRUE(events->events.empty());
  EXPECT_TRUE(view.stored.empty());
  EXPECT_TRUE(hooks.shown.empty());
  EXPECT_EQ(ActivationCount(), activations);
  EXPECT_TRUE(services.log.empty());
}

// A document that is not on display still changes its own current page and reports it to the
// hooks, but the displayed sketch stays with the other document.
TEST_F(PageSwitch, BackgroundDocumentDoesNotTakeTheDisplay) {
  SketchDocument* shown = MakeDocument(1);
  SketchDocument* background = MakeDocument(2, Owner(2));
  Display(PageAt(shown, 0));

  SketchDocument::ShowPage(background, 1);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(background), 1);
  EXPECT_EQ(DisplayedSketch(), PageAt(shown, 0)->sketch);
  ASSERT_EQ(hooks.shown.size(), 1u);
  EXPECT_EQ(hooks.shown[0], std::make_pair(Owner(2), 1));
}

TEST_F(PageSwitch, WithNoActiveDocumentTheDisplayFollows) {
  SketchDocument* document = MakeDocument(2);
  ASSERT_EQ(DisplayedSketch(), nullptr);
  SketchDocument::ShowPage(document, 1);
  EXPECT_EQ(DisplayedSketch(), PageAt(document, 1)->sketch);
}

// Any negative index means no page and is stored as -1, so -5 reads back as -1. The display is
// emptied and the hooks are told -1 too.
TEST_F(PageSwitch, NegativeIndexShowsNoPageAndAPageCanBeShownAgain) {
  SketchDocument* document = MakeDocument(2);
  Display(PageAt(document, 0));
  SketchDocument::ShowPage(document, -5);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), -1);
  EXPECT_EQ(DisplayedSketch(), nullptr);
  ASSERT_EQ(hooks.shown.size(), 1u);
  EXPECT_EQ(hooks.shown[0].second, -1);

  // Nothing is hidden now, so nothing stores a rectangle.
  view.stored.clear();
  SketchDocument::ShowPage(document, 1);
  EXPECT_TRUE(view.stored.empty());
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 1);
}

// Index 2 equals the page count and is refused, unlike a negative index. A null document is
// accepted and ignored.
TEST_F(PageSwitch, IndexPastTheLastPageChangesNothing) {
  SketchDocument* document = MakeDocument(2);
  Display(PageAt(document, 0));
  SketchDocument::ShowPage(document, 2);
  SketchDocument::ShowPage(nullptr, 0);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 0);
  EXPECT_EQ(DisplayedSketch(), PageAt(document, 0)->sketch);
  EXPECT_TRUE(hooks.shown.empty());
}

// SetCurrentPage just records the index: nothing is displayed and no hook is called. An index past
// the end leaves the earlier choice of 2 standing.
TEST_F(PageSwitch, ReaderSetsTheCurrentPageWithoutSwitching) {
  SketchDocument* document = MakeDocument(3);
  SketchDocument::SetCurrentPage(document, 2);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 2);
  SketchDocument::SetCurrentPage(document, 5);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 2);
  EXPECT_TRUE(hooks.shown.empty());
  EXPECT_EQ(DisplayedSketch(), nullptr);
}

// Page links.

using PageLink = EngineDocumentFixture;

// A document exists, but the null argument is not replaced by it.
TEST_F(PageLink, NeedsADocument) {
  MakeDocument(2);
  EXPECT_EQ(FollowPageLink(nullptr, 0, 0), kStatusPageLinkLost);
}

// Unlike ShowPage, a link does not take -1 as "no page": both ends of the range give the same
// lost-link status, and the current page stays.
TEST_F(PageLink, IndexOutsideThePagesChangesNothing) {
  SketchDocument* document = MakeDocument(2);
  Display(PageAt(document, 0));
  SketchEvents* events = Watch(PageAt(document, 0));
  EXPECT_EQ(FollowPageLink(document, 2, 0), kStatusPageLinkLost);
  EXPECT_EQ(FollowPageLink(document, -1, 0), kStatusPageLinkLost);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 0);
  EXPECT_TRUE(events->events.empty());
  EXPECT_TRUE(hooks.shown.empty());
}

// The button is found by its id among the objects of the target page. Id 7 belongs to the second
// button, so taking the first one would press the wrong one.
TEST_F(PageLink, ShowsThePageAndPressesTheButtonThere) {
  SketchDocument* document = MakeDocument(2);
  PageRecord* target = PageAt(document, 1);
  AddObject(target, ToIndex(ObjectClass::Point));
  GObj* other = AddObject(target, ToIndex(ObjectClass::ActionButton));
  GObj* button = AddObject(target, ToIndex(ObjectClass::ActionButton));
  hooks.buttonIds[other] = 3;
  hooks.buttonIds[button] = 7;
  Display(PageAt(document, 0));

  EXPECT_EQ(FollowPageLink(document, 1, 7), kStatusOk);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 1);
  EXPECT_EQ(DisplayedSketch(), target->sketch);
  ASSERT_EQ(hooks.performed, std::vector<GObj*>{button});
  EXPECT_EQ(hooks.performedIn, std::vector<Sketch*>{target->sketch});
}

// The page is switched before the button is looked for, so a missing button gives its own status
// but does not undo the switch. The id on a point is not accepted.
TEST_F(PageLink, MissingButtonStillShowsThePage) {
  SketchDocument* document = MakeDocument(2);
  GObj* point = AddObject(PageAt(document, 1), ToIndex(ObjectClass::Point));
  hooks.buttonIds[point] = 7;  // only action buttons count
  Display(PageAt(document, 0));
  EXPECT_EQ(FollowPageLink(document, 1, 7), kStatusButtonLinkLost);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 1);
  EXPECT_TRUE(hooks.performed.empty());
}

// Button id 0 stands for no button, so the link succeeds once the page is shown.
TEST_F(PageLink, NoButtonIdShowsThePage) {
  SketchDocument* document = MakeDocument(2);
  Display(PageAt(document, 1));
  EXPECT_EQ(FollowPageLink(document, 0, 0), kStatusOk);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document), 0);
  EXPECT_EQ(DisplayedSketch(), PageAt(document, 0)->sketch);
}

// Menus.

class EngineDocumentMenus : public EngineDocumentFixture {
 protected:
  // The blocks are single letters, so the list of built menus reads as the order in which they
  // were tried: D for the document, A for the application, B for the built-in ones.
  void SetUp() override {
    EngineDocumentFixture::SetUp();
    hooks.builtInBlock = {'B'};
  }
  void TearDown() override { EngineDocumentFixture::TearDown(); }
  // The block holds the bytes of the text without its closing zero.
  SketchDocument* WithMenu(const char* text) {
    SketchDocument* document = MakeDocument(1);
    const std::string block(text);
    SketchDocument::AddMenu(document, std::vector<uint8_t>(block.begin(), block.end()));
    return document;
  }
};

// One choice of menus: what building the document's and the application's block returns, whether
// the latter is loaded, the expected attempts in order, and whether the document's menus end up
// installed.
struct MenuCase {
  const char* name;
  Status documentResult;
  bool appLoaded;
  Status appResult;
  std::vector<std::string> built;
  bool fromDocument;
};

class EngineDocumentMenuChoice : public EngineDocumentMenus,
                                 public ::testing::WithParamInterface<MenuCase> {};

// A result of 2 still counts as built, while 3 and 4 send the choice on. If the document gives 4
// and the application 3, the attempts are D, A, B; without an application block they are D, B.
TEST_P(EngineDocumentMenuChoice, FallsBackInOrder) {
  const MenuCase& c = GetParam();
  SketchDocument* document = WithMenu("D");
  hooks.buildResults["D"] = c.documentResult;
  hooks.buildResults["A"] = c.appResult;
  if (c.appLoaded) hooks.appBlock = {'A'};
  InstallDocumentMenus(document);
  EXPECT_EQ(hooks.built, c.built);
  EXPECT_EQ(DocumentMenusInstalled(), c.fromDocument);
}

INSTANTIATE_TEST_SUITE_P(
    EngineDocument, EngineDocumentMenuChoice,
    ::testing::Values(MenuCase{"DocumentBuilds", 2, true, 0, {"D"}, true},
                      MenuCase{"DocumentFailsAppBuilds", 3, true, 0, {"D", "A"}, false},
                      MenuCase{"BothFail", 4, true, 3, {"D", "A", "B"}, false},
                      MenuCase{"NoAppMenus", 3, false, 0, {"D", "B"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Menus are rebuilt only when there is something to undo. The first two calls find no document
// menus in place and build nothing; after D has been installed, the same plain document brings
// back B.
TEST_F(EngineDocumentMenus, DocumentWithoutMenusRebuildsOnlyAfterADocumentsMenus) {
  SketchDocument* plain = MakeDocument(1);
  InstallDocumentMenus(plain);
  InstallDocumentMenus(nullptr);
  EXPECT_TRUE(hooks.built.empty());

  InstallDocumentMenus(WithMenu("D"));
  hooks.built.clear();
  InstallDocumentMenus(plain);
  EXPECT_EQ(hooks.built, std::vector<std::string>{"B"});
  EXPECT_FALSE(DocumentMenusInstalled());
}

TEST_F(EngineDocumentMenus, FreedMenuBlockFallsBack) {
  SketchDocument* document = WithMenu("D");
  // The freed block is still tried first, as an empty one, and its failure leads on to the
  // built-in menus.
  RemoveDocumentEntry(kDocumentMenus, document, 0, true);
  hooks.buildResults[""] = 4;  // an empty block does not build
  InstallDocumentMenus(document);
  EXPECT_EQ(hooks.built, (std::vector<std::string>{"", "B"}));
}

}  // namespace
}  // namespace vel
