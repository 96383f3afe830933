// Custom transformations in documents (record 9009): written after the
// sketch's other trailer records, read back through the object table, and
// every record that names no fitting pair dropped while the rest of the
// document reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "constructions/point.h"
#include "constructions/transformation.h"
#include "document/custom_transform_records.h"
#include "document_test_support.h"
#include "engine/base/little_endian.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/custom_transforms.h"

namespace vel::testing {
namespace {

// Sets up a point, its image under a rotation and a segment, with the object table a reader would
// hold. Tests can then pass single records to ReadCustomTransform, or save and load a whole
// document when order and placement matter.
class CustomTransformRecordTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    services.command.strings.push_back({{StringList::ShortText, 64}, u"^B ^A"});
    centre = Pt(100, 100);
    pre = Pt(150, 120);
    // The block holds the sine, the cosine and then the angle itself, so all three have to be
    // changed together for the rotation to stay consistent.
    const AngleBlock angle{std::sin(0.5), std::cos(0.5), 0.5, 0, 0};
    HeapHandle params = 0;
    ASSERT_EQ(sketch->heap.AllocCounted(kAngleBlockWords, &params, kAngleBlockWords), 1);
    std::memcpy(sketch->heap.GetBlockData(params, nullptr), &angle, sizeof angle);
    image = Build(ConstraintRow::RotateFixed, {pre, centre}, params);
    ASSERT_NE(image, nullptr);
    seg = Build(ConstraintRow::Segment, {pre, centre});
    // The table a reader of this sketch would hold: 1 centre, 2 pre-image,
    // 3 image, 4 segment, 5 an object the reader dropped.
    table = {nullptr, centre, pre, image, seg, nullptr};
  }

  // The pair is not checked on this path: a later test appends two points that have no
  // construction between them. The checks on a pair belong to reading a record.
  CustomTransform* Define(GObj* from, GObj* to, const std::u16string& name) {
    CustomTransform* node = NewCustomTransform(*sketch, from, to, name);
    EXPECT_TRUE(AppendCustomTransform(*sketch, node));
    return node;
  }

  static std::vector<uint8_t> Payload(uint32_t from, uint32_t to, const std::string& name) {
    return CustomTransformPayload(from, to, name);
  }

  // The namer is the fixture's own, so what it remembers carries over from one read to the next. A
  // test that empties the list of transformations has to reset the namer too, or numbers from
  // before would still count as taken.
  Status Read(const std::vector<uint8_t>& payload) {
    return ReadCustomTransform(*sketch, payload.data(), static_cast<uint32_t>(payload.size()),
                               table, &namer);
  }

  DefaultTransformNamer namer;
  GObj* centre = nullptr;
  GObj* pre = nullptr;
  GObj* image = nullptr;
  GObj* seg = nullptr;
  std::vector<GObj*> table;
};

TEST_F(CustomTransformRecordTest, ComesBackAfterTheOtherTrailerRecordsWithItsPair) {
  Define(pre, image, u"A → A′ 变换");
  Define(pre, image, u"second");
  // The selection gives the sketch a selection record, without which the order check below would
  // have nothing to compare.
  SelectObject(*sketch, pre);
  const std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> records = Records(bytes);
  const std::vector<Record> transforms = WithTag(records, kTagCustomTransform);
  ASSERT_EQ(transforms.size(), 2u);
  // The last record of each earlier kind is compared with the first transformation, so one
  // misplaced record is enough to fail.
  for (uint32_t earlier : {kTagSelection, kTagPageId}) {
    const std::vector<Record> before = WithTag(records, earlier);
    ASSERT_FALSE(before.empty()) << earlier;
    EXPECT_LT(before.back().offset, transforms.front().offset) << earlier;
  }
  const std::vector<uint8_t> body = Body(bytes, transforms[0]);
  const std::string name = "A → A′ 变换";
  // The 19 fixed bytes are four 32-bit fields before the name and three zero bytes after it. The
  // name length is in UTF-8 bytes, not characters: this name has 9 characters but takes 17 bytes,
  // so the body is 36 long.
  ASSERT_EQ(body.size(), name.size() + 19);
  EXPECT_EQ(le::Get32(body.data() + 8), 0u);
  EXPECT_EQ(le::Get32(body.data() + 12), name.size());
  EXPECT_EQ(std::string(body.begin() + 16, body.begin() + 16 + name.size()), name);
  // The three bytes are joined with OR, so the result is zero exactly when each of them is.
  EXPECT_EQ(body[body.size() - 1] | body[body.size() - 2] | body[body.size() - 3], 0);

  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(bytes, loaded.get()).status, kStatusOk);
  Sketch* page = PageSketch(loaded, 0);
  ASSERT_EQ(CustomTransformCount(*page), 2);
  EXPECT_EQ(GetCustomTransformName(*page, 0), u"A → A′ 变换");
  EXPECT_EQ(GetCustomTransformName(*page, 1), u"second");
  const CustomTransform* back = CustomTransformAt(*page, 0);
  // Loading makes new objects, so the pair can't be compared by pointer. How each point is
  // constructed and where it lies identify it instead.
  EXPECT_EQ(RowOf(*back->image), ConstraintRow::RotateFixed);
  EXPECT_EQ(RowOf(*back->preImage), ConstraintRow::Free);
  EXPECT_DOUBLE_EQ(AsPoint(back->preImage)->x, 150.0);
}

TEST_F(CustomTransformRecordTest, PairsOutsideTheSketchOrUnnumberedAreNotWritten) {
  Define(pre, image, u"kept");
  GObj* other = Pt(300, 300);
  CustomTransform* gone = Define(pre, other, u"unrelated but listed");
  // Out of the sketch list, as an undone construction leaves it.
  GObj::UnlinkFromSketch(*sketch, other);
  const std::vector<uint8_t> bytes = SaveSketch();
  // The point goes back into the sketch's list once the bytes are saved, so the sketch is whole
  // again when the fixture takes it down.
  GObj::LinkIntoSketch(*sketch, other, kUnlinked);
  EXPECT_NE(gone, nullptr);
  EXPECT_EQ(WithTag(Records(bytes), kTagCustomTransform).size(), 1u);
}

TEST_F(CustomTransformRecordTest, BadRecordsAreDroppedAndGoodOnesRead) {
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    Status status;
    bool appended;
  };
  // The payload is 16 + 2 + 3 = 21 bytes. With a claimed length of 3 the name itself would still
  // end at 19, inside the payload, but the three closing bytes would then need 22. The check
  // therefore has to include them.
  std::vector<uint8_t> longName = Payload(2, 3, "ab");
  le::Put32(longName.data() + 12, 3);  // one byte more than the payload holds
  std::vector<uint8_t> huge = Payload(2, 3, "");
  // In 32-bit arithmetic this length plus 19 wraps round to 3, which would pass a check against
  // the 19 bytes present. The sum has to be made in a wider type or turned into a subtraction.
  le::Put32(huge.data() + 12, 0xFFFFFFF0u);
  // Only a payload below the 19-byte minimum reports a status of its own. Each other bad record is
  // dropped with kStatusOk, so that a document goes on reading. The table has entries 0 to 5,
  // which makes 6 the first number outside it, while 0 and 5 are inside but hold null.
  const Case cases[] = {
      {"a good pair", Payload(2, 3, "r"), kStatusOk, true},
      {"18 bytes", std::vector<uint8_t>(18, 0), kStatusShortRecord, false},
      {"19 bytes, empty name", Payload(2, 3, ""), kStatusOk, true},
      {"number past the table", Payload(2, 6, "r"), kStatusOk, false},
      {"number far past the table", Payload(0xFFFFFFFFu, 3, "r"), kStatusOk, false},
      {"object number 0", Payload(0, 3, "r"), kStatusOk, false},
      {"a dropped object", Payload(2, 5, "r"), kStatusOk, false},
      {"not points", Payload(4, 4, "r"), kStatusOk, false},
      {"point and segment", Payload(2, 4, "r"), kStatusOk, false},
      {"the pair reversed", Payload(3, 2, "r"), kStatusOk, false},
      {"unrelated points", Payload(1, 2, "r"), kStatusOk, false},
      {"name past the payload", longName, kStatusOk, false},
      {"length near 2^32", huge, kStatusOk, false},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty list and a fresh namer, so the count is 0 or 1 and no name is
    // left over from the case before.
    FreeAllCustomTransforms(*sketch);
    namer = DefaultTransformNamer();
    EXPECT_EQ(Read(c.payload), c.status) << c.what;
    EXPECT_EQ(CustomTransformCount(*sketch), c.appended ? 1 : 0) << c.what;
    if (c.appended) {
      EXPECT_EQ(CustomTransformAt(*sketch, 0)->preImage, pre) << c.what;
      EXPECT_EQ(CustomTransformAt(*sketch, 0)->image, image) << c.what;
    }
  }
}

TEST_F(CustomTransformRecordTest, NamesAreMadeReadable) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string name;
  };
  // How many replacement characters appear depends on the fault. A cut sequence gives one for its
  // two bytes and the encoded surrogate one for its three, while the overlong slash gives one for
  // each byte, since 0xC0 can't begin a valid sequence.
  const Case cases[] = {
      {"empty: the first free number", "", u"变换 2"},
      {"a stray continuation byte", "a\x80z", u"a\uFFFDz"},
      {"a sequence cut short", "a\xE5\x8F", u"a\uFFFD"},
      {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const Case& c : cases) {
    FreeAllCustomTransforms(*sketch);
    namer = DefaultTransformNamer();
    // This explicit name takes number 1, so the record with an empty name has to get 2. It also
    // puts the record that was read at index 1.
    Define(pre, image, u"变换 1");
    ASSERT_EQ(Read(Payload(2, 3, c.bytes)), kStatusOk) << c.what;
    ASSERT_EQ(CustomTransformCount(*sketch), 2) << c.what;
    EXPECT_EQ(GetCustomTransformName(*sketch, 1), c.name) << c.what;
  }
}

TEST_F(CustomTransformRecordTest, LongNamesAreCutAt255CharactersOnACharacterBoundary) {
  // The limit shortens the name and does not refuse the record: 300 letters still give a
  // transformation, with the first 255 kept.
  ASSERT_EQ(Read(Payload(2, 3, std::string(300, 'x'))), kStatusOk);
  EXPECT_EQ(GetCustomTransformName(*sketch, 0), std::u16string(255, u'x'));
  // 254 letters and then characters of two UTF-16 units: the pair that
  // would straddle the cut goes whole.
  std::string text(254, 'y');
  // Each of these characters is four bytes in UTF-8 and two units in UTF-16. The first would fill
  // units 255 and 256, so a plain cut at 255 would leave half a surrogate pair; the name ends at
  // 254 instead.
  for (int i = 0; i < 3; ++i) text += "\xF0\x9F\x98\x80";
  ASSERT_EQ(Read(Payload(2, 3, text)), kStatusOk);
  EXPECT_EQ(GetCustomTransformName(*sketch, 1), std::u16string(254, u'y'));
}

TEST_F(CustomTransformRecordTest, ABadRecordLeavesTheRestOfTheDocument) {
  Define(pre, image, u"first");
  Define(pre, image, u"second");
  const std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> transforms = WithTag(Records(bytes), kTagCustomTransform);
  ASSERT_EQ(transforms.size(), 2u);
  // The first names an object past the table; the second is the 19-byte
  // form with an empty name.
  std::vector<uint8_t> edited =
      ReplaceRecord(bytes, transforms[1], kTagCustomTransform, Payload(2, 3, ""));
  // The later record was replaced first because a replacement can change the length. Going from
  // back to front keeps the offset noted for transforms[0] valid in the edited bytes.
  edited = ReplaceRecord(edited, transforms[0], kTagCustomTransform, Payload(2, 999, "first"));
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(edited, loaded.get()).status, kStatusOk);
  Sketch* page = PageSketch(loaded, 0);
  EXPECT_EQ(ObjectCount(page), ObjectCount(sketch));
  ASSERT_EQ(CustomTransformCount(*page), 1);
  // The dropped record takes no number and its name "first" is not kept, so the unnamed record
  // that follows gets the first default name.
  EXPECT_EQ(GetCustomTransformName(*page, 0), u"变换 1");
}

TEST_F(CustomTransformRecordTest, ThousandsOfUnnamedRecordsReadInLinearTime) {
  // A hostile file: one record repeated thousands of times without a name,
  // with a named one in between that takes a default name early on. Each
  // search for a free name from 1 made the read cubic (minutes); the
  // test's time limit holds it.
  Define(pre, image, u"only");
  const std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> transforms = WithTag(Records(bytes), kTagCustomTransform);
  // The one real record marks where the run of copies goes; it is cut out and replaced by them.
  ASSERT_EQ(transforms.size(), 1u);
  constexpr int kCopies = 4000;
  std::vector<uint8_t> many;
  for (int i = 0; i < kCopies; ++i) {
    const std::vector<uint8_t> payload = Payload(2, 3, i == 10 ? "变换 20" : "");
    uint8_t head[8];
    // A record head is the payload length and then the tag, both little-endian.
    le::Put32(head, static_cast<uint32_t>(payload.size()));
    le::Put32(head + 4, kTagCustomTransform);
    many.insert(many.end(), head, head + 8);
    many.insert(many.end(), payload.begin(), payload.end());
    // Records are padded to an even length, and the padding byte is not counted in the length
    // field. An unnamed payload of 19 bytes gets one; the named one, 19 + 9 = 28 bytes, gets none.
    if (payload.size() % 2 != 0) many.push_back(0);
  }
  std::vector<uint8_t> edited(bytes.begin(),
                              bytes.begin() + static_cast<ptrdiff_t>(transforms[0].offset));
  edited.insert(edited.end(), many.begin(), many.end());
  edited.insert(edited.end(), bytes.begin() + static_cast<ptrdiff_t>(transforms[0].End()),
                bytes.end());
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(edited, loaded.get()).status, kStatusOk);
  Sketch* page = PageSketch(loaded, 0);
  ASSERT_EQ(CustomTransformCount(*page), kCopies);
  // Names as a search from 1 at each record gives them: unique, the
  // explicit one skipped.
  EXPECT_EQ(GetCustomTransformName(*page, 0), u"变换 1");
  // Records 0 to 9 take numbers 1 to 10 and record 10 brings its own name, so record 11 gets 11
  // and record 19 gets 19. Record 20 finds 20 taken and moves on to 21. From there each number is
  // the index plus one, up to 4000 for the last record.
  EXPECT_EQ(GetCustomTransformName(*page, 10), u"变换 20");
  EXPECT_EQ(GetCustomTransformName(*page, 19), u"变换 19");
  EXPECT_EQ(GetCustomTransformName(*page, 20), u"变换 21");
  EXPECT_EQ(GetCustomTransformName(*page, kCopies - 1), u"变换 4000");
}

TEST_F(CustomTransformRecordTest, DestroyingEitherPointRemovesTheTransformation) {
  // The first pass destroys the pre-image and the second the image, since losing either end must
  // remove the transformation.
  for (bool imageGoes : {false, true}) {
    FreeAllCustomTransforms(*sketch);
    namer = DefaultTransformNamer();
    GObj* from = Pt(10, 10);
    GObj* to = Pt(20, 20);
    Define(pre, image, u"stays");
    Define(from, to, u"goes");
    // Building the points and transformations may log too, so the log is emptied to make sure that
    // the entry found below comes from the destruction.
    services.log.clear();
    GObj::Destroy(*sketch, imageGoes ? to : from, true, true);
    // The count drops to one and the name shows which one is left: the transformation of the
    // untouched pair stays.
    ASSERT_EQ(CustomTransformCount(*sketch), 1) << imageGoes;
    EXPECT_EQ(GetCustomTransformName(*sketch, 0), u"stays");
    EXPECT_NE(std::find(services.log.begin(), services.log.end(), "MarkCommandClassDirty(16)"),
              services.log.end());
    // The survivor's listener went with the node: destroying it later
    // touches nothing freed.
    GObj::Destroy(*sketch, imageGoes ? from : to, true, true);
    EXPECT_EQ(CustomTransformCount(*sketch), 1);
  }
}

}  // namespace
}  // namespace vel::testing
