// A duplicated page: a copy of every object and the title through the
// document format, under a fresh page id, appended to the document.
#include <gtest/gtest.h>

#include "document/page_management.h"
#include "document_test_support.h"

namespace vel::testing {
namespace {

using PageDuplicateTest = DocumentFixture;

TEST_F(PageDuplicateTest, TheCopyHoldsTheSameObjectsAndTitleUnderANewId) {
  BuildSketch();
  SketchDocument* document = AsDocument();
  document->modified = 0;
  PageRecord* original = PageAt(document, 0);
  PageRecord* copy = nullptr;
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
  // The original is still the current sketch and unchanged.
  EXPECT_EQ(CurrentSketch(), sketch);

  EXPECT_EQ(DuplicatePage(document, 7, &copy), kStatusFailure);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(SketchDocument::PageCount(document), 2);
}

}  // namespace
}  // namespace vel::testing
