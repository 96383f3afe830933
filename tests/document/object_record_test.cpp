// Object records read from damaged, shortened or foreign files: each fault
// gives its status, and a load that can go on keeps what it read.
#include <gtest/gtest.h>

#include <functional>

#include "document_test_support.h"
#include "engine/base/object_class.h"
#include "engine/sketch/file_code_maps.h"

namespace vel::testing {
namespace {

class ObjectRecordTest : public DocumentFixture {
 protected:
  // The order matters: the name has to be set before the save, and the save has to come before the
  // scan, because records and headers hold offsets into bytes.
  void SetUp() override {
    DocumentFixture::SetUp();
    BuildSketch();
    SketchSetName(sketch, u"abcd");  // 5 bytes with its zero: padded
    bytes = SaveSketch();
    records = Records(bytes);
    headers = WithTag(records, kTagObjectHeader);
  }

 public:
  // The first record of a tag after object i's header.
  Record After(size_t object, uint32_t tag) {
    // The search runs past the end of the object, so ask only for a tag the object has; otherwise
    // a later object's record is returned.
    for (const Record& r : records) {
      if (r.offset > headers[object].offset && r.tag == tag) return r;
    }
    // Marks the test as failed but does not stop it; the caller goes on with an empty record.
    ADD_FAILURE() << "no record " << tag;
    return Record{};
  }

  // Public because the damage functions reach these through an ObjectRecordTest reference, which a
  // derived test class may not do with protected members.
  std::vector<uint8_t> bytes;
  std::vector<Record> records;
  // Indexes here count from 0, so headers[3] is the segment, headers[5] the circle and headers[7]
  // the length. The indexes stored in the file count from 1.
  std::vector<Record> headers;  // a b c segment line circle crossing length distance twice number
};

// Damages the same saved sketch in one way per case and compares the load's status and the number
// of objects kept. A dropped object takes its dependents with it, so the expected count is 11 less
// the object and all that is built on it.
TEST_F(ObjectRecordTest, DamageGivesItsStatusAndKeepsWhatCanBeKept) {
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>(ObjectRecordTest&)> damage;
    Status expected;
    size_t objects;  // objects of the page, when one is read
  };
  // Overwrites four bytes in a copy. No size changes, so the offsets in records and headers hold
  // for the result too.
  auto patched = [](ObjectRecordTest& t, size_t at, uint32_t value) {
    std::vector<uint8_t> out = t.bytes;
    le::Put32(out.data() + at, value);
    return out;
  };
  const Case cases[] = {
      {"header of 11 bytes",
       [](ObjectRecordTest& t) {
         // A 16-byte header still opens as a copy, as a later test shows; one of 11 bytes fails
         // the whole load.
         std::vector<uint8_t> body = Body(t.bytes, t.headers[3]);
         body.resize(11);
         return ReplaceRecord(t.bytes, t.headers[3], kTagObjectHeader, body);
       },
       kStatusDocumentDamaged, 0},
      {"header of 32 bytes",
       [](ObjectRecordTest& t) {
         // Four bytes more than the 28 the reader knows. The surplus is passed over and all 11
         // objects stay.
         std::vector<uint8_t> body = Body(t.bytes, t.headers[3]);
         body.resize(32);
         return ReplaceRecord(t.bytes, t.headers[3], kTagObjectHeader, body);
       },
       kStatusLongRecord, 11},
      {"parent that points forward",
       [patched](ObjectRecordTest& t) { return patched(t, t.After(3, kTagParents).Body() + 4, 5); },
       kStatusDocumentDamaged, 0},
      {"parent out of range",
       [patched](ObjectRecordTest& t) {
         // A parents record is a 32-bit count followed by 32-bit indexes: the count at byte 0, the
         // first parent at byte 4, the second at byte 8. The segment is object 4, so parent 5 lies
         // after it, and 999 lies past the last of the 11 objects. Because objects are numbered
         // from 1, index 0 is no parent either.
         return patched(t, t.After(3, kTagParents).Body() + 8, 999);
       },
       kStatusDocumentDamaged, 0},
      {"parent index 0",
       [patched](ObjectRecordTest& t) { return patched(t, t.After(3, kTagParents).Body() + 4, 0); },
       kStatusDocumentDamaged, 0},
      {"parent count larger than the record",
       [patched](ObjectRecordTest& t) { return patched(t, t.After(3, kTagParents).Body(), 100); },
       kStatusDocumentDamaged, 0},
      {"class data of another class",
       [](ObjectRecordTest& t) {
         // Only the tag changes; the body remains that of a measurement.
         const Record r = t.After(7, kTagClassDataBase + ToIndex(ObjectClass::Measurement));
         return ReplaceRecord(t.bytes, r, kTagClassDataBase + ToIndex(ObjectClass::Calculation),
                              Body(t.bytes, r));
       },
       kStatusObjectsDropped, 9},  // the length and the calculation on it
      {"unknown construction code",
       [](ObjectRecordTest& t) {
         std::vector<uint8_t> out = t.bytes;
         // The construction code is the first 16-bit field of the header.
         le::Put16(out.data() + t.headers[3].Body(), 103);
         return out;
       },
       kStatusObjectsDropped, 8},  // the segment, its length and the calculation
      {"picture on a row of another class",
       [](ObjectRecordTest& t) {
         std::vector<uint8_t> out = t.bytes;
         // The class is stored at byte 6, apart from the construction code at byte 0. Here the
         // code still names a circle while the class says picture, and the object is dropped for
         // the mismatch.
         le::Put16(out.data() + t.headers[5].Body() + 6, ToIndex(ObjectClass::Picture));
         return out;
       },
       kStatusObjectsDropped, 9},  // the circle and the intersection
      // The row decides the class built: the measurement's class data
      // must not be handed to a circle to own.
      {"measurement on a circle's row",
       [](ObjectRecordTest& t) {
         std::vector<uint8_t> out = t.bytes;
         // Copies the circle's construction code over that of the length and leaves its class
         // field alone, so the two disagree the other way round.
         le::Put16(out.data() + t.headers[7].Body(), le::Get16(out.data() + t.headers[5].Body()));
         return out;
       },
       kStatusObjectsDropped, 9},  // the length and the calculation on it
      {"object count beyond the data",
       [patched](ObjectRecordTest& t) {
         // The object count stands at byte 24 of the page start. A count this large fails the load
         // outright, whereas the true count of 11 with its data cut off, as in the next case,
         // keeps the objects that were read.
         return patched(t, WithTag(t.records, kTagPageStart)[0].Body() + 24, 0x7fffffff);
       },
       kStatusDocumentDamaged, 0},
      {"cut after the sixth object",
       [](ObjectRecordTest& t) {
         // The cut falls exactly after the circle's end record, so three points, segment, line and
         // circle are whole.
         const Record end = t.After(5, kTagObjectEnd);
         return std::vector<uint8_t>(t.bytes.begin(),
                                     t.bytes.begin() + static_cast<ptrdiff_t>(end.End()));
       },
       kStatusObjectsDropped, 6},
      {"cut inside the first object",
       [](ObjectRecordTest& t) {
         // Leaves the first header and three bytes of what follows it, so not even one object is
         // complete.
         return std::vector<uint8_t>(
             t.bytes.begin(), t.bytes.begin() + static_cast<ptrdiff_t>(t.headers[0].End()) + 3);
       },
       kStatusSectionsSkipped, 0},
      {"font record after the first object",
       [](ObjectRecordTest& t) {
         std::vector<uint8_t> out = t.bytes;
         // The place is taken from the undamaged offsets, so it has to be worked out before the
         // insertion moves the later records. The stray record is skipped, and all 11 objects
         // around it are read.
         const Record end = t.After(0, kTagObjectEnd);
         const std::vector<uint8_t> font =
             RecordBytes(kTagFontName, {0, 0, 'F', 'a', 'c', 'e', '9', 0});
         out.insert(out.begin() + static_cast<ptrdiff_t>(end.End()), font.begin(), font.end());
         return out;
       },
       kStatusLongRecord, 11},
      {"ends after the second object",
       [](ObjectRecordTest& t) {
         const Record end = t.After(1, kTagObjectEnd);
         return std::vector<uint8_t>(t.bytes.begin(),
                                     t.bytes.begin() + static_cast<ptrdiff_t>(end.End()));
       },
       // The page, the document's last section, opens with what was read.
       kStatusObjectsDropped, 2},
      {"pad byte of an odd record missing",
       [](ObjectRecordTest& t) {
         const Record name = WithTag(t.records, kTagSketchName)[0];
         std::vector<uint8_t> out = t.bytes;
         // End() counts the pad byte, so the byte before it is the pad and not the name's closing
         // zero.
         out.erase(out.begin() + static_cast<ptrdiff_t>(name.End()) - 1);
         return out;
       },
       // Every record after it is read one byte off: the label counter
       // records that follow the name are misread, the page cannot be read
       // and the data seems to end inside it: nothing is left to open.
       kStatusEndOfData, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A damage function has to leave the fixture's bytes alone, since the next case starts from
    // them again.
    const std::vector<uint8_t> damaged = c.damage(*this);
    SketchDocumentPtr loaded = NewDocument();
    const LoadResult result = Load(damaged, loaded.get());
    EXPECT_EQ(result.status, c.expected);
    // A status from kStatusFailure up has to leave the document empty. Below it, a damaged file
    // opens as a modified copy. A case below it with 0 objects has only its status checked.
    if (c.expected >= kStatusFailure) {
      EXPECT_TRUE(loaded->pages.empty());
      EXPECT_EQ(loaded->currentPage, nullptr);
    } else if (c.objects > 0) {
      ASSERT_EQ(loaded->pages.size(), 1u);
      EXPECT_EQ(ObjectCount(PageSketch(loaded, 0)), c.objects);
      EXPECT_TRUE(result.openedAsCopy);
      EXPECT_TRUE(SketchDocument::IsModified(loaded.get()));
    }
  }
}

TEST_F(ObjectRecordTest, OddPayloadsArePaddedToEven) {
  const Record name = WithTag(records, kTagSketchName)[0];
  // The stored length is 5, four letters and the zero, and does not count the pad. A reader has to
  // step over a sixth byte to reach the next record.
  EXPECT_EQ(name.length, 5u);
  EXPECT_EQ(bytes[name.Body() + 5], 0);
  EXPECT_EQ(bytes.size() % 2, 0u);
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(bytes, loaded.get()).status, kStatusOk);
  EXPECT_EQ(PageSketch(loaded, 0)->name, u"abcd");
}

TEST_F(ObjectRecordTest, HeaderFieldsReadAsStored) {
  std::vector<uint8_t> changed = bytes;
  // A stored opacity of 0 has to read as 0, not as the 1.0 used when the field is absent.
  le::Put16(changed.data() + headers[3].Body() + 16, 0);  // opacity
  le::Put16(changed.data() + WithTag(records, kTagPageId)[0].Body(), 0x1234);
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(changed, loaded.get()).status, kStatusOk);
  // The top bit is set on reading: 0x1234 with 0x8000 added is 0x9234.
  EXPECT_EQ(loaded->pages[0]->id, 0x9234);
  Sketch* page = PageSketch(loaded, 0);
  const GObj* first = page->At(page->firstObject);
  // Three steps along the next links from the first object lead to the segment, whose header was
  // changed above.
  const GObj* fourth = page->At(page->At(page->At(first->next)->next)->next);
  EXPECT_EQ(fourth->opacity, 0.0f);
}

TEST_F(ObjectRecordTest, EachHeaderFieldIsTakenWhenTheRecordHoldsItWhole) {
  // The segment: opacity 0.25 (16383 / 65535), label number 7, flags 5.
  std::vector<uint8_t> full = bytes;
  le::Put16(full.data() + headers[3].Body() + 16, 16383);
  le::Put32(full.data() + headers[3].Body() + 20, 7);
  le::Put32(full.data() + headers[3].Body() + 24, 5);
  struct Case {
    uint32_t length;
    bool opacity;
    bool label;
    bool flags;
  };
  // Opacity takes bytes 16 and 17, the label number 20 to 23 and the flags 24 to 27. The lengths
  // 17, 23 and 27 stop one byte before a field is whole, and 18, 24 and 28 just complete it. A
  // field that is cut counts as absent.
  const Case cases[] = {{16, false, false, false}, {17, false, false, false},
                        {18, true, false, false},  {23, true, false, false},
                        {24, true, true, false},   {27, true, true, false},
                        {28, true, true, true}};
  const Record segmentHeader = WithTag(Records(full), kTagObjectHeader)[3];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<uint8_t> body = Body(full, segmentHeader);
    body.resize(c.length);
    SketchDocumentPtr loaded = NewDocument();
    const LoadResult result =
        Load(ReplaceRecord(full, segmentHeader, kTagObjectHeader, body), loaded.get());
    // Shorter than its reader expects: a copy with the fields that are there.
    EXPECT_EQ(result.status, c.length < 28 ? kStatusShortRecord : kStatusOk);
    ASSERT_EQ(loaded->pages.size(), 1u);
    Sketch* page = PageSketch(loaded, 0);
    const GObj* first = page->At(page->firstObject);
    const GObj* fourth = page->At(page->At(page->At(first->next)->next)->next);
    // Absent fields keep their defaults: opacity 1, no label number assigned and no flags.
    EXPECT_EQ(fourth->opacity, c.opacity ? static_cast<float>(16383 / 65535.0) : 1.0f);
    EXPECT_EQ(fourth->labelNumber, c.label ? 7 : kLabelNumberUnassigned);
    EXPECT_EQ(fourth->styleFlags, c.flags ? 5 : 0);
  }
}

TEST_F(ObjectRecordTest, APointOnAPathWhoseBlockNamesNoPathIsDroppedAlone) {
  SketchDocumentPtr document = NewDocument();
  AddPageWith(document.get(), [](Sketch& page) {
    GObj* s = Build(page, ConstraintRow::Segment, {Pt(page, 0, 0), Pt(page, 10, 0)});
    Build(page, ConstraintRow::PointOnPath, {s}, Params(page, {0.25}));
    // The free point is saved after the point that will be dropped, so finding it shows that
    // reading went on. The page has five objects before the damage.
    Pt(page, 7, 7);
  });
  Status status = 0;
  std::vector<uint8_t> saved = Save(document.get(), 2, &status);
  ASSERT_EQ(status, kStatusOk);
  const std::vector<Record> params = WithTag(Records(saved), kTagParams);
  ASSERT_EQ(params.size(), 1u);
  // The block's path genus becomes that of a point, which has no points on it.
  const uint16_t pointGenus = le::Get16(saved.data() + headers[0].Body() + 8);
  le::Put16(saved.data() + params[0].Body() + 2, pointGenus);
  SketchDocumentPtr loaded = NewDocument();
  EXPECT_EQ(Load(saved, loaded.get()).status, kStatusObjectsDropped);
  ASSERT_EQ(loaded->pages.size(), 1u);
  EXPECT_EQ(ObjectCount(PageSketch(loaded, 0)), 4u);  // the two ends, the segment, the free point
}

TEST_F(ObjectRecordTest, StyleIndexWithoutStyleTableGivesTheDefaultStyle) {
  std::vector<uint8_t> changed;
  size_t at = 0;
  // Copies the stretches between the style records and leaves those records out whole, so that
  // what remains is still a proper run of records. The objects keep their style indexes, which now
  // refer to nothing.
  for (const Record& r : WithTag(records, kTagFileStyle)) {
    changed.insert(changed.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
                   bytes.begin() + static_cast<ptrdiff_t>(r.offset));
    at = r.End();
  }
  changed.insert(changed.end(), bytes.begin() + static_cast<ptrdiff_t>(at), bytes.end());
  SketchDocumentPtr loaded = NewDocument();
  // A missing style table is no error: the load is not even marked as a copy with faults.
  ASSERT_EQ(Load(changed, loaded.get()).status, kStatusOk);
  Sketch* page = PageSketch(loaded, 0);
  EXPECT_EQ(page->At(page->firstObject)->textStyle, TextStyle{});
}

TEST_F(ObjectRecordTest, ObjectsTheOldestFormatCannotHoldAreLeftOutWithTheirDependents) {
  SketchDocumentPtr document = NewDocument();
  AddPageWith(document.get(), [](Sketch& page) {
    GObj* held = Pt(page, 1, 1);
    held->genus = GenusFromFileCode(64);  // a genus the oldest format lacks
    GObj* other = Pt(page, 2, 2);
    // The segment has one parent that cannot be saved, so it has to go as well. Of the three
    // objects only the second point is written.
    Build(page, ConstraintRow::Segment, {held, other});
  });
  Status status = 0;
  // Format 0 is the oldest one; the other tests save with 2. The file is still written, and the
  // status tells of the loss.
  const std::vector<uint8_t> old = Save(document.get(), 0, &status);
  EXPECT_EQ(status, kStatusObjectsLeftOut);
  const std::vector<Record> run = Records(old);
  // The page's count has to match the headers written. A count of 3 would make a reader look for
  // objects that are not there.
  EXPECT_EQ(le::Get32(old.data() + WithTag(run, kTagPageStart)[0].Body() + 24), 1u);
  EXPECT_EQ(WithTag(run, kTagObjectHeader).size(), 1u);
  SketchDocumentPtr loaded = NewDocument();
  EXPECT_EQ(Load(old, loaded.get()).status, kStatusOldFormatFile);
  ASSERT_EQ(loaded->pages.size(), 1u);
  EXPECT_EQ(ObjectCount(PageSketch(loaded, 0)), 1u);
}

TEST_F(ObjectRecordTest, EveryShortenedFileLoadsOrFailsCleanly) {
  // Records have even sizes, so steps of 3 land on odd and even offsets alike, and the cuts fall
  // within records as well as between them. The first cut leaves an empty file.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
    SketchDocumentPtr loaded = NewDocument();
    const LoadResult result = Load(part, loaded.get());
    // The end-of-file record is not needed once every section is read.
    if (cut < bytes.size() - kRecordHeaderSize) {
      EXPECT_NE(result.status, kStatusOk) << cut;
    }
    if (result.status >= kStatusFailure) {
      EXPECT_TRUE(loaded->pages.empty()) << cut;
      // A failed load does not mark the document as modified, unlike one that opens as a damaged
      // copy.
      EXPECT_FALSE(SketchDocument::IsModified(loaded.get())) << cut;
    }
  }
}

}  // namespace
}  // namespace vel::testing
