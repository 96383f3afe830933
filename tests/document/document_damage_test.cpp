// Whole documents that are damaged, cut short or from newer programs: each
// damage gives its result, and what can still be read opens as a copy.
#include <gtest/gtest.h>

#include <functional>

#include "document_test_support.h"

namespace vel::testing {
namespace {

// A document of two pages, the fixture's construction (eleven objects) and
// three free points, and a custom tool.
class DocumentDamageTest : public DocumentFixture {
 protected:
  // Builds and saves the file once for a test, then indexes its records. The damage functions rely
  // on the order found here: sections[0] is the extras, [1] and [2] are the pages and [3] is the
  // tool. Adding a section in between would move their cuts to other places.
  void SetUp() override {
    DocumentFixture::SetUp();
    BuildSketch();
    SketchDocument* document = AsDocument();
    AddPageWith(document, [](Sketch& page) {
      Pt(page, 1, 2);
      Pt(page, 3, 4);
      Pt(page, 5, 6);
    });
    AddToolWith(document, [](Sketch& tool) {
      Build(tool, ConstraintRow::Segment, {Pt(tool, 1, 2), Pt(tool, 3, 4)});
    });
    Status status = 0;
    bytes = Save(document, 2, &status);
    EXPECT_EQ(status, kStatusOk);
    records = Records(bytes);
    sections = WithTag(records, kTagSectionHeader);
    EXPECT_EQ(sections.size(), 4u);  // extras, page, page, tool
  }

 public:
  // Keeps the first bytes up to the given offset, which must not lie past the end. These members
  // are public because the lambdas in the case table reach them through a reference to this class,
  // which protected access would not allow from the derived test class.
  std::vector<uint8_t> CutAt(size_t at) const {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(at));
  }
  // The first record of a tag after a given offset.
  Record After(size_t offset, uint32_t tag) const {
    // The comparison is strict, so a record that starts at the offset itself is not found. The
    // search does not stop at the end of a section: if the tag is missing there, a later section's
    // record is returned.
    for (const Record& r : records) {
      if (r.offset > offset && r.tag == tag) return r;
    }
    ADD_FAILURE() << "no record " << tag;
    return Record{};
  }
  // Cuts the file header's body to the given length or fills it up with zeros. At 26 bytes it
  // still takes in the section count, which sits in bytes 24 and 25.
  std::vector<uint8_t> WithHeaderOf(size_t length) const {
    std::vector<uint8_t> body = Body(bytes, records[0]);
    body.resize(length, 0);
    return ReplaceRecord(bytes, records[0], kTagFileHeader, body);
  }

  std::vector<uint8_t> bytes;
  std::vector<Record> records;
  std::vector<Record> sections;
};

TEST_F(DocumentDamageTest, EachDamageGivesItsResultAndKeepsThePagesRead) {
  // One row of the table: a way to damage the saved bytes and what loading them must give.
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>(const DocumentDamageTest&)> damage;
    Status expected;
    size_t pages;                      // pages opened
    std::vector<size_t> objects = {};  // objects of each page opened
    bool toolKept = false;             // the tool read though the file is cut later
  };
  // The cut's place decides the result. Inside the header or the extras the data has ended too
  // early, and with no page begun the version is reported as wrong. Once a page can be opened, the
  // loss becomes a warning and the pages read are kept. A missing end-of-file record alone is no
  // damage at all.
  const Case cases[] = {
      {"header record of 26 bytes (an older one)",
       [](const DocumentDamageTest& t) { return t.WithHeaderOf(26); },
       kStatusOk,
       2,
       {11, 3}},
      {"header record of 32 bytes (a newer one)",
       [](const DocumentDamageTest& t) { return t.WithHeaderOf(32); },
       kStatusLongRecord,
       2,
       {11, 3}},
      {"empty", [](const DocumentDamageTest& t) { return t.CutAt(0); }, kStatusEndOfData, 0},
      {"ends inside the magic", [](const DocumentDamageTest& t) { return t.CutAt(2); },
       kStatusEndOfData, 0},
      {"ends inside the file header",
       [](const DocumentDamageTest& t) { return t.CutAt(t.records[0].offset + 20); },
       kStatusEndOfData, 0},
      {"ends inside the extras section",
       [](const DocumentDamageTest& t) {
         // Cuts just before the end record, so the extras lack only their closing.
         return t.CutAt(t.After(t.sections[0].offset, kTagExtrasEnd).offset);
       },
       kStatusEndOfData, 0},
      {"ends inside the extras section's end record",
       [](const DocumentDamageTest& t) {
         // Four bytes are half of the record's 8-byte header, so not even its tag and length can
         // be read whole.
         return t.CutAt(t.After(t.sections[0].offset, kTagExtrasEnd).offset + 4);
       },
       kStatusEndOfData, 0},
      {"ends after the file header",
       [](const DocumentDamageTest& t) { return t.CutAt(t.records[0].End()); }, kStatusWrongVersion,
       0},
      {"ends after the extras section",
       [](const DocumentDamageTest& t) { return t.CutAt(t.sections[1].offset); },
       kStatusWrongVersion, 0},
      {"ends inside the first page's section header",
       [](const DocumentDamageTest& t) { return t.CutAt(t.sections[1].offset + 10); },
       kStatusWrongVersion, 0},
      {"ends inside the second page's section header",
       [](const DocumentDamageTest& t) { return t.CutAt(t.sections[2].offset + 10); },
       kStatusSectionsSkipped,
       1,
       {11}},
      {"second page ends before its start record",
       [](const DocumentDamageTest& t) { return t.CutAt(t.sections[2].End()); },
       kStatusSectionsSkipped,
       2,
       {11, 0}},
      {"first page ends after its first object: the second page is missing",
       [](const DocumentDamageTest& t) {
         // The first of the eleven objects is complete and stays; the other ten and the second
         // page are lost.
         return t.CutAt(t.After(t.sections[1].offset, kTagObjectEnd).End());
       },
       kStatusSectionsSkipped,
       1,
       {1}},
      {"second page ends inside its first object",
       [](const DocumentDamageTest& t) {
         // The object's header record is whole but the record after it stops at 3 bytes, so the
         // object is not kept and the page opens empty.
         return t.CutAt(t.After(t.sections[2].offset, kTagObjectHeader).End() + 3);
       },
       kStatusSectionsSkipped,
       2,
       {11, 0}},
      {"second page ends after its first object: the tool is missing",
       [](const DocumentDamageTest& t) {
         // One of the three points is complete, hence the count of 1.
         return t.CutAt(t.After(t.sections[2].offset, kTagObjectEnd).End());
       },
       kStatusSectionsSkipped,
       2,
       {11, 1}},
      {"second page ends before its end-of-section record",
       [](const DocumentDamageTest& t) {
         // The three points are there, but the section does not close and the tool after it is
         // gone, so the load still warns.
         return t.CutAt(t.After(t.sections[2].offset, kTagPageEnd).End());
       },
       kStatusSectionsSkipped,
       2,
       {11, 3}},
      {"the tool ends inside its construction",
       [](const DocumentDamageTest& t) { return t.CutAt(t.sections[3].End() + 60); },
       kStatusSectionsSkipped,
       2,
       {11, 3}},
      {"the tool ends before its givens",
       [](const DocumentDamageTest& t) {
         // The tool's objects are present, but without its givens the tool is not kept.
         return t.CutAt(t.After(t.sections[3].offset, kTagToolGivens).offset);
       },
       kStatusSectionsSkipped,
       2,
       {11, 3}},
      {"ends inside the last end-of-section record",
       [](const DocumentDamageTest& t) {
         // The last section end belongs to the tool. Its content is complete by then, so the tool
         // is kept although the status still reports a loss.
         return t.CutAt(WithTag(t.records, kTagSectionEnd).back().offset + 4);
       },
       kStatusSectionsSkipped,
       2,
       {11, 3},
       true},
      {"a page id of one byte",
       [](const DocumentDamageTest& t) {
         // The record is well formed and only its content is too short. That counts as damage, not
         // as a cut, so no page is kept.
         return ReplaceRecord(t.bytes, WithTag(t.records, kTagPageId)[0], kTagPageId, {0x34});
       },
       kStatusDocumentDamaged, 0},
      {"ends before the end-of-file record",
       [](const DocumentDamageTest& t) { return t.CutAt(t.records.back().offset); },
       kStatusOk,
       2,
       {11, 3}},
      {"second page says it holds far more objects than follow",
       [](const DocumentDamageTest& t) {
         std::vector<uint8_t> out = t.bytes;
         // Byte 24 of the page start record holds the object count. The objects and end records
         // are left as they were, so the count contradicts a file that is otherwise whole.
         le::Put32(out.data() + t.After(t.sections[2].offset, kTagPageStart).Body() + 24,
                   0x7fffffff);
         return out;
       },
       kStatusDocumentDamaged, 0},
      {"second page says so and is cut short",
       [](const DocumentDamageTest& t) {
         // The cut comes first, and the page start record lies before it, so its offset still
         // holds in the shortened copy. With the same false count, a file that really ends early
         // keeps the one object it has.
         std::vector<uint8_t> out = t.CutAt(t.After(t.sections[2].offset, kTagObjectEnd).End());
         le::Put32(out.data() + t.After(t.sections[2].offset, kTagPageStart).Body() + 24,
                   0x7fffffff);
         return out;
       },
       kStatusSectionsSkipped,
       2,
       {11, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SketchDocumentPtr loaded = NewDocument();
    // Damage functions return a new byte vector and leave the fixture's bytes alone, so the cases
    // do not affect one another.
    const LoadResult result = Load(c.damage(*this), loaded.get());
    EXPECT_EQ(result.status, c.expected);
    // ASSERT, because the loop below indexes the pages.
    ASSERT_EQ(loaded->pages.size(), c.pages);
    for (size_t i = 0; i < c.objects.size(); ++i) {
      EXPECT_EQ(ObjectCount(PageSketch(loaded, static_cast<int32_t>(i))), c.objects[i]) << i;
    }
    // The tool is read only when its section is whole.
    EXPECT_EQ(FakeToolHooks::Count(loaded.get()),
              c.toolKept || (!IsFailure(c.expected) && c.expected != kStatusSectionsSkipped &&
                             c.expected != kStatusObjectsDropped)
                  ? 1u
                  : 0u);
    if (IsFailure(c.expected)) {
      // A failed load must not leave a current page behind or mark the document as changed.
      EXPECT_EQ(loaded->currentPage, nullptr);
      EXPECT_FALSE(SketchDocument::IsModified(loaded.get()));
    } else {
      // Anything but a clean read is a copy that must be saved under a new
      // name to keep what was read.
      EXPECT_EQ(result.openedAsCopy, c.expected != kStatusOk);
      EXPECT_EQ(SketchDocument::IsModified(loaded.get()), c.expected != kStatusOk);
    }
  }
}

// The first page is marked as newer than the reader, and the action stored with it decides what
// happens. Opening as a copy and being modified are separate effects: dropping the name gives a
// copy that is not marked modified. An action value the reader does not know refuses the whole
// document, even though the second page is unchanged.
TEST_F(DocumentDamageTest, ActionsForANewerSectionAreFollowedAndUnknownOnesRefuse) {
  struct Case {
    uint16_t action;
    Status expected;
    bool copy;
    bool modified;
    bool nameKept;
    bool message;
  };
  const Case cases[] = {
      {kActionReadSilently, kStatusOk, false, false, true, false},
      {kActionCopyDropName, kStatusOk, true, false, false, true},
      {kActionCopyModified, kStatusOk, true, true, true, true},
      {kActionShowText, kStatusOk, false, false, true, true},
      {5, kStatusWrongVersion, false, false, false, false},
      {6, kStatusWrongVersion, false, false, false, false},
      {0x7fff, kStatusWrongVersion, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    std::vector<uint8_t> newer = bytes;
    // sections[1] is the first page, since the extras come before it.
    const Record& page = sections[1];
    le::Put16(newer.data() + page.Body() + 2, 9);  // section version above the reader's
    // Bytes 10 and 11 hold the action for a newer section. The lowest reader version at byte 4
    // stays as saved; raising that instead brings in the action at byte 8.
    le::Put16(newer.data() + page.Body() + 10, c.action);
    SketchDocumentPtr loaded = NewDocument();
    const LoadResult result = Load(newer, loaded.get());
    EXPECT_EQ(result.status, c.expected);
    EXPECT_EQ(result.openedAsCopy, c.copy);
    EXPECT_EQ(!result.message.empty(), c.message);
    EXPECT_EQ(SketchDocument::IsModified(loaded.get()), c.modified);
    if (IsFailure(c.expected)) {
      EXPECT_TRUE(loaded->pages.empty());
      // A refused document has no pages whose names could be checked.
      continue;
    }
    ASSERT_EQ(loaded->pages.size(), 2u);
    EXPECT_EQ(PageSketch(loaded, 0)->name, c.nameKept ? u"第一页 page" : u"");
  }
}

}  // namespace
}  // namespace vel::testing
