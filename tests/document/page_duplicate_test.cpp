// A duplicated page: a copy of every object and the title through the
// document format, under a fresh page id, appended to the document.
#include <gtest/gtest.h>

#include "document/file_string.h"
#include "document/forwarding_document_hooks.h"
#include "document/page_management.h"
#include "document_test_support.h"
#include "engine/services/modules.h"
#include "interaction/action_button.h"
#include "interaction/action_button_codec.h"

namespace vel::testing {
namespace {

using PageDuplicateTest = DocumentFixture;

// Starts from one page, so the copy must land at index 1 as a page of its own: another record,
// another sketch pointing back to it, another id. The title and the dumped objects are what must
// stay equal.
TEST_F(PageDuplicateTest, TheCopyHoldsTheSameObjectsAndTitleUnderANewId) {
  BuildSketch();
  SketchDocument* document = AsDocument();
  document->modified = 0;
  PageRecord* original = PageAt(document, 0);
  PageRecord* copy = nullptr;
  // Statuses are compared with kStatusFailure rather than tested for kStatusOk, so a copy that
  // ends with a lower non-zero status still passes.
  ASSERT_LT(DuplicatePage(document, 0, &copy), kStatusFailure);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(SketchDocument::PageCount(document), 2);
  EXPECT_EQ(PageAt(document, 1), copy);
  EXPECT_EQ(copy->document, document);
  EXPECT_NE(copy->sketch, original->sketch);
  EXPECT_EQ(copy->sketch->page, copy);
  EXPECT_EQ(copy->sketch->name, u"第一页 page");
  EXPECT_TRUE(IsValidPageId(copy->id));
  EXPECT_NE(copy->id, original->id);
  EXPECT_EQ(Dump(copy->sketch), Dump(original->sketch));
  EXPECT_EQ(document->modified, 1);

  // Index 7 is past the two pages. copy still points to the first duplicate here, so finding
  // nullptr afterwards shows that a failed call resets its output instead of leaving the old
  // pointer.
  EXPECT_EQ(DuplicatePage(document, 7, &copy), kStatusFailure);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(SketchDocument::PageCount(document), 2);
}

// A page other than the first is copied from its own sketch: the copy
// holds its objects, and the first page's sketch gains nothing.
TEST_F(PageDuplicateTest, APageIsCopiedFromItsOwnSketch) {
  SketchDocument* document = AsDocument();
  PageRecord* second = AddPageWith(document, [](Sketch& page) {
    Build(page, ConstraintRow::Segment, {Pt(page, 5, 6), Pt(page, 70, 80)});
    SketchSetName(&page, u"第二页");
  });
  const size_t firstObjects = ObjectCount(sketch);
  PageRecord* copy = nullptr;
  ASSERT_LT(DuplicatePage(document, 1, &copy), kStatusFailure);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->sketch->name, u"第二页");
  // The segment and its two end points make the 3 objects.
  EXPECT_EQ(ObjectCount(copy->sketch), 3u);
  EXPECT_EQ(Dump(copy->sketch), Dump(second->sketch));
  EXPECT_EQ(ObjectCount(sketch), firstObjects);
}

// Page links as the program keeps them: ids in memory, indexes in files.
class PageLinkHooks : public ForwardingDocumentHooks {
 public:
  using ForwardingDocumentHooks::ForwardingDocumentHooks;
  // The target id is kept in state and is narrowed to 16 bits; the button id is in word2. When the
  // answer is false, neither output is written.
  bool PageLinkTarget(GObj* button, uint16_t* pageId, int32_t* buttonId) override {
    const ActionButton* b = AsButton(button);
    if (b == nullptr || b->type != kButtonPageLink) return false;
    *pageId = static_cast<uint16_t>(b->state);
    *buttonId = b->word2;
    return true;
  }
  // The lambdas capture nothing and receive the document through the void pointer. An id that no
  // page has becomes index -1, since index starts at -1, and an index without a page becomes id 0.
  void RemapButtonPageLinks(Sketch* target, SketchDocument* document, bool toIndexes) override {
    vel::RemapButtonPageLinks(
        target, toIndexes,
        [](uint16_t id, void* d) {
          int32_t index = -1;
          SketchDocument::FindPageById(static_cast<SketchDocument*>(d), id, &index);
          return index;
        },
        [](int32_t index, void* d) -> uint16_t {
          const PageRecord* page = PageAt(static_cast<SketchDocument*>(d), index);
          return page != nullptr ? page->id : 0;
        },
        document);
  }
};

// The link has to survive a round trip. Its target is the second page, so the id becomes index 1
// on the way out and must come back as the same id, not as that of the copy at index 2.
TEST_F(PageDuplicateTest, APageLinkOfTheCopyLeadsToTheSamePage) {
  InstallActionButtonClass(ProgramModules());
  ProgramModules().Hooks<ButtonStringCodec>().Install({&EncodeFileString, &DecodeFileString});
  // The layer takes the hooks now in force before it replaces them at the top, and links.Next()
  // gives them back at the end.
  PageLinkHooks links(&DocumentHooksIn(ProgramModules()));
  ProgramModules().Hooks<DocumentHooksChain>().Replace<EngineDocumentHooks*>(
      &DocumentHooksChain::top, &links);
  SketchDocument* document = AsDocument();
  PageRecord* target = nullptr;
  ASSERT_EQ(SketchDocument::AddPage(document, nullptr, false, &target), kStatusOk);
  ButtonCreateOptions options;
  options.recordUndo = false;
  options.singlePageDocument = false;
  options.linkedPageId = target->id;
  ActionButton* link = CreateActionButton(sketch, kButtonPageLink, {}, options);
  ASSERT_NE(link, nullptr);
  // PageLinkTarget reads state, so the id is put there before the link is resolved.
  link->state = target->id;
  ASSERT_EQ(ResolvePageLinkTarget(link, document), target);

  PageRecord* copy = nullptr;
  ASSERT_LT(DuplicatePage(document, 0, &copy), kStatusFailure);
  ASSERT_NE(copy, nullptr);
  ActionButton* copied = nullptr;
  // Follows the object chain by reference until a reference that is not positive or has no object.
  // The last button found is kept, which is enough because the test puts one link on the page.
  for (ObjRef ref = copy->sketch->firstObject; ref > 0;) {
    GObj* obj = copy->sketch->At(ref);
    if (obj == nullptr) break;
    if (AsButton(obj) != nullptr) copied = AsButton(obj);
    ref = obj->next;
  }
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->type, kButtonPageLink);
  EXPECT_EQ(copied->state, target->id);
  EXPECT_EQ(ResolvePageLinkTarget(copied, document), target);
  EXPECT_EQ(SelectBrokenPageLinks(copy->sketch, false, document), 0);
  // The layer goes before the test does; the fixture's teardown still asks the hooks.
  ProgramModules().Hooks<DocumentHooksChain>().Replace(&DocumentHooksChain::top, links.Next());
}

}  // namespace
}  // namespace vel::testing
