// Older single-sketch files of both byte orders, written by the test
// generator: the objects they open with, the warnings, and damaged
// records, lengths and chunks.
#include "document/legacy_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>

#include "constructions/mark_slot_ops.h"
#include "document/legacy_hooks.h"
#include "document/legacy_layout.h"
#include "document_test_support.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/objects/caption_record.h"
#include "engine/objects/table_object.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/services/text_record_services.h"
#include "fakes/scoped_service.h"
#include "interaction/action_button.h"
#include "legacy_file_builder.h"
#include "text/caption_records.h"
#include "text/captions.h"
#include "values/expression_token.h"

namespace vel::testing {
namespace {

// Old kinds and constructions used below.
constexpr uint16_t kKindPoint = 3;       // Genus::Point
constexpr uint16_t kKindMidpoint = 7;    // Genus::Midpoint
constexpr uint16_t kKindSegment = 10;    // Genus::Segment
constexpr uint16_t kKindCircle = 24;     // Genus::Circle
constexpr uint16_t kKindCaption = 15;    // Genus::Caption
constexpr uint16_t kKindValueText = 29;  // Genus::MeasurementText
// Codes of the old object classes, one byte each and separate from the kind: a midpoint has kind 7
// but class kOldPoint, and a segment has kind 10 but class kOldStraight. An object built here
// needs both, because the reader checks each of them.
constexpr uint8_t kOldText = 0, kOldPoint = 1, kOldStraight = 2, kOldCircle = 3, kOldPolygon = 5,
                  kOldNone = 6;

// A free point carries its position as class data too.
LegacyObject LegacyPoint(const LegacyFileBuilder& file, float x, float y,
                         const std::string& label = "") {
  // The floats go through the file builder because their bytes depend on its byte order; an object
  // made with one builder does not fit a file of the other order. The two floats make eight bytes
  // of class data.
  LegacyObject o;
  o.data = file.Float(x);
  LegacyFileBuilder::Append(&o.data, file.Float(y));
  o.kind = kKindPoint;
  o.oldClass = kOldPoint;
  o.x = x;
  o.y = y;
  o.label = label;
  return o;
}

// Makes an object that is defined by others. Parents are indexes into the file's object list
// counted from 1, so {1, 2} means the first two objects passed to Build. The class data stays
// empty, and a caller whose class reads some has to fill it in, such as the 30 bytes given to a
// straight.
LegacyObject Built(uint16_t kind, uint8_t oldClass, uint8_t construction,
                   std::vector<uint16_t> parents) {
  LegacyObject o;
  o.kind = kind;
  o.oldClass = oldClass;
  o.construction = construction;
  o.parents = std::move(parents);
  return o;
}

// Fixture for tests that build a file in memory, load it into a new document and look at the first
// page. It installs no table or button hooks; LegacyHookedReaderTest adds those.
class LegacyReaderTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // Comes after the base set-up. The tests that read text objects back as captions run on this
    // installation.
    InstallCaptions(ProgramModules());
  }
  void TearDown() override { DocumentFixture::TearDown(); }
  // A loaded document and the objects of its first page in list order.
  struct Opened {
    // The pointers in objects and page lead into the document, so they are good only while this
    // Opened, or another holder of the document, is alive.
    LoadResult result;
    SketchDocumentPtr document;
    std::vector<GObj*> objects;
    Sketch* page = nullptr;  // the first page's sketch, which holds the objects
  };
  // Loads without asserting anything, so that a test of a damaged file can check the status
  // itself. When the load leaves no first page, objects stays empty and page stays null; tests
  // must check one of them, or the status, before indexing.
  Opened Open(const std::vector<uint8_t>& bytes) {
    Opened o;
    o.document = NewDocument();
    o.result = Load(bytes, o.document.get());
    Sketch* page = PageSketch(o.document, 0);
    o.page = page;
    if (page != nullptr) {
      // Follows the next links from firstObject, and a reference of 0 or less ends the walk.
      // References index page->objects, so the result is in list order, which need not be the
      // order of the slots in that array.
      for (ObjRef ref = page->firstObject; ref > 0;) {
        GObj* obj = page->objects[static_cast<size_t>(ref)];
        o.objects.push_back(obj);
        ref = obj->next;
      }
    }
    return o;
  }
};

// One combination of byte order and file version. The same sketch has to open alike in each
// combination given to the suite below.
struct FormCase {
  bool bigEndian;
  uint16_t version;
};

class LegacyFormTest : public LegacyReaderTest, public ::testing::WithParamInterface<FormCase> {};

// Objects are numbered 1 to 5 in the order passed to Build: A, B, segment, circle, midpoint. The
// segment and the circle both stand on A and B, while the midpoint's one parent, 3, is the
// segment.
TEST_P(LegacyFormTest, PointsSegmentCircleAndMidpointOpenAsACopy) {
  LegacyFileBuilder file(GetParam().bigEndian);
  file.version = GetParam().version;
  LegacyObject b = LegacyPoint(file, 200, 50, "B");
  b.display = 1;  // hidden
  b.color = 13;   // red
  LegacyObject segment = Built(kKindSegment, kOldStraight, 2, {1, 2});
  segment.lineStyle = 1;  // thick
  segment.color = 5;
  segment.data.assign(30, 0);
  LegacyObject circle = Built(kKindCircle, kOldCircle, 8, {1, 2});
  circle.traced = 1;
  // The first two floats place the circle's label; they do not hold a radius. With the 12 zero
  // bytes below they make up the 20 bytes of class data that a circle gets in these tests.
  circle.data = file.Float(1.0f);
  LegacyFileBuilder::Append(&circle.data, file.Float(0.5f));
  circle.data.resize(circle.data.size() + 12, 0);
  const auto bytes = file.Build({LegacyPoint(file, 10, 20, "A"), b, segment, circle,
                                 Built(kKindMidpoint, kOldPoint, 1, {3})});
  Opened o = Open(bytes);
  ASSERT_EQ(o.result.status, kStatusImportedLegacy);
  EXPECT_TRUE(o.result.openedAsCopy);
  ASSERT_EQ(o.objects.size(), 5u);

  const Point* a = AsPoint(o.objects[0]);
  EXPECT_EQ(o.objects[0]->row, ToIndex(ConstraintRow::Free));
  EXPECT_DOUBLE_EQ(a->x, 10.0);
  EXPECT_DOUBLE_EQ(a->y, 20.0);
  // A colour index of 0 does not mean black here. The point was given no colour, so this checks
  // what a record left at its defaults opens as.
  EXPECT_EQ(o.objects[0]->color, 0xFFFFFFu);  // index 0 untraced: white
  ASSERT_NE(o.objects[0]->label.text, nullptr);
  EXPECT_EQ(std::u16string(o.objects[0]->label.text), u"A");
  EXPECT_EQ(o.objects[1]->hidden, 1);
  EXPECT_EQ(o.objects[1]->color, 0x0000FFu);  // sketch colours: 0x00BBGGRR

  EXPECT_EQ(o.objects[2]->row, ToIndex(ConstraintRow::Segment));
  EXPECT_EQ(o.objects[2]->classIndex, ToIndex(ObjectClass::Straight));
  // The record has one style number, and the loaded object has two: the old 1, thick, becomes
  // width 2 together with style 2.
  EXPECT_EQ(o.objects[2]->lineWidth, 2);
  EXPECT_EQ(o.objects[2]->lineStyle, 2);
  EXPECT_EQ(o.objects[2]->color, 0xFF0000u);  // index 5: blue
  EXPECT_EQ(ParentAt(*o.page, o.objects[2], 0), o.objects[0]);
  EXPECT_EQ(ParentAt(*o.page, o.objects[2], 1), o.objects[1]);

  EXPECT_EQ(o.objects[3]->row, ToIndex(ConstraintRow::CircleCenterPoint));
  EXPECT_EQ(o.objects[3]->traced, 1);
  // The radius is computed from the parents and not read from the file. A at (10, 20) and B at
  // (200, 50) are 190 and 30 apart, which gives about 192.35.
  EXPECT_NEAR(AsCircle(o.objects[3])->radius, std::hypot(190.0, 30.0), 1e-9);

  EXPECT_EQ(o.objects[4]->row, ToIndex(ConstraintRow::Midpoint));
  // Halfway between A and B: (10 + 200) / 2 = 105 and (20 + 50) / 2 = 35. B is hidden, which has
  // no effect on the objects built on it.
  EXPECT_DOUBLE_EQ(AsPoint(o.objects[4])->x, 105.0);
  EXPECT_DOUBLE_EQ(AsPoint(o.objects[4])->y, 35.0);
  // An imported file counts as modified straight after loading, before any edit.
  EXPECT_EQ(SketchDocument::IsModified(o.document.get()), 1);
}

// Both byte orders with each of the versions 10, 11 and 12, which makes six runs. Versions 9 and
// 13 lie just outside and are refused; see the header test further down.
INSTANTIATE_TEST_SUITE_P(Forms, LegacyFormTest,
                         ::testing::Values(FormCase{true, 10}, FormCase{true, 11},
                                           FormCase{true, 12}, FormCase{false, 10},
                                           FormCase{false, 11}, FormCase{false, 12}));

// File indexes: points 1 to 3, polygon 4, circle 5, disc 6, last point 7. The disc is built on the
// circle, hence its parent 5, and the final point shows that the records after the interiors are
// still found.
TEST_F(LegacyReaderTest, InteriorsTakeTheLegacyOpacity) {
  for (uint16_t version : {10, 11}) {
    LegacyFileBuilder file(false);
    file.version = version;
    // The vertex count: two bytes in version 10, a block of ten after.
    LegacyObject polygon = Built(11, kOldPolygon, 18, {1, 2, 3});
    polygon.data = file.Words({3});
    if (version >= 11) polygon.data.resize(10, 0);
    // Eight bytes for each of the three vertices. The data is 2 + 24 = 26 bytes in version 10 and
    // 10 + 24 = 34 in version 11.
    polygon.data.resize(polygon.data.size() + 3 * 8, 0);
    LegacyObject circle = Built(kKindCircle, kOldCircle, 8, {1, 2});
    circle.data.assign(20, 0);
    LegacyObject disc = Built(12, kOldPolygon, 21, {5});
    // Both interiors have the old class kOldPolygon and so get data of the same form. Their kind
    // and construction tell them apart: 11 and 18 for the polygon, 12 and 21 for the disc.
    disc.data = polygon.data;
    Opened o = Open(
        file.Build({LegacyPoint(file, 0, 0), LegacyPoint(file, 100, 0), LegacyPoint(file, 0, 100),
                    polygon, circle, disc, LegacyPoint(file, 7, 7)}));
    ASSERT_EQ(o.result.status, kStatusImportedLegacy) << version;
    ASSERT_EQ(o.objects.size(), 7u) << version;
    EXPECT_EQ(o.objects[3]->classIndex, ToIndex(ObjectClass::Polygon));
    EXPECT_EQ(o.objects[3]->row, ToIndex(ConstraintRow::Polygon));
    EXPECT_FLOAT_EQ(o.objects[3]->opacity, AppPreferences().legacyInteriorOpacity);
    EXPECT_EQ(ClassOf(o.objects[5]), ObjectClass::CircleInterior);
    EXPECT_FLOAT_EQ(o.objects[5]->opacity, AppPreferences().legacyInteriorOpacity);
    EXPECT_DOUBLE_EQ(AsPoint(o.objects[6])->x, 7.0);
  }
}

// A stored older document (data/legacy_palette.vel): three points, a
// segment and a polygon coloured from the old palette. The colours open as
// the palette names them, only the interior is see-through, and a save and
// a reload keep both.
TEST_F(LegacyReaderTest, StoredDocumentKeepsItsPaletteAndOpacityThroughASave) {
  const std::vector<uint8_t> bytes = ReadDataFile("legacy_palette.vel");
  ASSERT_FALSE(bytes.empty());
  const float interior = AppPreferences().legacyInteriorOpacity;
  // With an interior opacity of 1 the checks below could not tell the interior from the opaque
  // objects, so the test insists on a lower value first.
  ASSERT_LT(interior, 1.0f);
  struct Expected {
    int32_t classIndex;
    uint32_t color;  // 0x00BBGGRR
    float opacity;
  };
  // One entry for each object in list order. The comment after each entry gives the colour as
  // RRGGBB, while the value has red in the low byte: C0C000 is written 0x00C0C0.
  const Expected expected[] = {{ToIndex(ObjectClass::Point), 0xC00000u, 1.0f},         // 0000C0
                               {ToIndex(ObjectClass::Point), 0x0000FFu, 1.0f},         // FF0000
                               {ToIndex(ObjectClass::Point), 0x00C000u, 1.0f},         // 00C000
                               {ToIndex(ObjectClass::Straight), 0xC00000u, 1.0f},      // 0000C0
                               {ToIndex(ObjectClass::Polygon), 0x00C0C0u, interior}};  // C0C000
  // Used for the first load and again after the reload. An ASSERT inside the lambda leaves only
  // the lambda, so a wrong count stops this check before it indexes past either list, and the test
  // itself goes on.
  auto check = [&](const std::vector<GObj*>& objects, const char* when) {
    ASSERT_EQ(objects.size(), std::size(expected)) << when;
    for (size_t i = 0; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i]->classIndex, expected[i].classIndex) << when << " " << i;
      EXPECT_EQ(objects[i]->color, expected[i].color) << when << " " << i;
      // Stored in 16 bits.
      EXPECT_NEAR(objects[i]->opacity, expected[i].opacity, 1.0 / 65535) << when << " " << i;
    }
  };
  Opened o = Open(bytes);
  ASSERT_EQ(o.result.status, kStatusImportedLegacy);
  check(o.objects, "opened");

  Status status = 0;
  const std::vector<uint8_t> saved = Save(o.document.get(), 2, &status);
  ASSERT_EQ(status, kStatusOk);
  Opened again = Open(saved);
  // The saved bytes are in the current format, so they load with the plain kStatusOk and not as an
  // import.
  ASSERT_EQ(again.result.status, kStatusOk);
  check(again.objects, "saved and reopened");
}

TEST_F(LegacyReaderTest, BigEndianCountAndVersionLeadTheFile) {
  LegacyFileBuilder file(true);
  file.version = 11;
  std::vector<LegacyObject> points;
  for (int i = 0; i < 5; ++i) points.push_back(LegacyPoint(file, float(10 * i), 5));
  const auto bytes = file.Build(points);
  ASSERT_GE(bytes.size(), 6u);
  // The count comes first as four bytes, 0 0 0 5, and then the version as two, 0 0x0B for 11.
  // Little-endian files start differently, with a header size that the reader checks.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6),
            (std::vector<uint8_t>{0, 0, 0, 5, 0, 0x0B}));
  Opened o = Open(bytes);
  EXPECT_EQ(o.result.status, kStatusImportedLegacy);
  EXPECT_EQ(o.objects.size(), 5u);
}

// A record written byte by byte in the older layout, not through the
// generator: position first, kind at 14, flags and construction at 39 and
// 40, class at 43, label at 58.
TEST_F(LegacyReaderTest, BigEndianRecordFieldsComeFromTheirRawPlaces) {
  LegacyFileBuilder file(true);
  // Writes a header for one object. The record and its class data are then appended by hand, so
  // the offsets checked here do not rest on the builder's own idea of a record.
  std::vector<uint8_t> bytes = file.Header(1);
  std::vector<uint8_t> raw(kLegacyRecordRawSize, 0);
  const uint8_t x[] = {0x42, 0x48, 0, 0};  // 50.0f
  const uint8_t y[] = {0x42, 0xC8, 0, 0};  // 100.0f
  std::memcpy(raw.data(), x, 4);
  std::memcpy(raw.data() + 4, y, 4);
  // The kind is a two-byte field at 14. In big-endian order its low byte comes second, so a small
  // value such as 3 goes to 15.
  raw[15] = kKindPoint;
  raw[40] = 0;  // free
  raw[43] = kOldPoint;
  raw[46 + 4] = 13;  // colour index (byte 35)
  // The label is a length byte followed by its characters: 2, then P and Q. The rest of its room
  // stays zero.
  raw[58] = 2;
  raw[59] = 'P';
  raw[60] = 'Q';
  LegacyFileBuilder::Append(&bytes, raw);
  // The class data of a free point follows the raw record directly and repeats the position, in
  // the same byte order.
  LegacyFileBuilder::Append(&bytes, file.Float(50));
  LegacyFileBuilder::Append(&bytes, file.Float(100));
  Opened o = Open(bytes);
  ASSERT_EQ(o.result.status, kStatusImportedLegacy);
  ASSERT_EQ(o.objects.size(), 1u);
  EXPECT_DOUBLE_EQ(AsPoint(o.objects[0])->x, 50.0);
  EXPECT_DOUBLE_EQ(AsPoint(o.objects[0])->y, 100.0);
  EXPECT_EQ(o.objects[0]->color, 0x0000FFu);
  EXPECT_EQ(std::u16string(o.objects[0]->label.text), u"PQ");
}

// Each case spoils one thing. The little-endian rows with a wrong version or count keep the
// correct header size, so the refusal can only come from the field under test. Version 9 has a
// status of its own in big-endian files, but in little-endian ones it is just a wrong version.
TEST_F(LegacyReaderTest, HeadersThatAreNotOfAKnownVersionAreRefused) {
  struct Case {
    bool bigEndian;
    uint16_t version;
    uint16_t headerSize;
    uint32_t count;
    Status expected;
  } cases[] = {
      {false, 11, 325, 1, kStatusWrongVersion},
      {false, 13, kLegacyHeaderFileSize, 1, kStatusWrongVersion},
      {false, 9, kLegacyHeaderFileSize, 1, kStatusWrongVersion},
      {false, 11, kLegacyHeaderFileSize, kLegacyMaxObjects, kStatusWrongVersion},
      {true, 13, 0, 1, kStatusWrongVersion},
      {true, 9, 0, 1, kStatusVeryOldBinary},
  };
  for (const Case& c : cases) {
    LegacyFileBuilder file(c.bigEndian);
    file.version = c.version;
    file.headerSize = c.headerSize;
    // Sets the count written in the header regardless of how many objects Build is given, which is
    // how a count can disagree with the list.
    file.count = c.count;
    Opened o = Open(file.Build({LegacyPoint(file, 1, 2)}));
    EXPECT_EQ(o.result.status, c.expected) << c.bigEndian << " " << c.version;
    // A refused header leaves the document without pages, while the document object itself stays
    // usable for the check.
    EXPECT_TRUE(o.document->pages.empty());
  }
}

TEST_F(LegacyReaderTest, TheEndOfListRecordEndsThePageWithoutAWarning) {
  for (bool bigEndian : {true, false}) {
    LegacyFileBuilder file(bigEndian);
    // The header promises six objects, but only three come before the end record. The end record
    // wins, and the difference is no reason for a warning.
    file.count = 6;
    std::vector<uint8_t> bytes =
        file.Build({LegacyPoint(file, 1, 1), LegacyPoint(file, 2, 2), LegacyPoint(file, 3, 3)});
    LegacyFileBuilder::Append(&bytes, file.EndRecord());
    // What follows the end of a little-endian list is read as its chunks.
    if (bigEndian) LegacyFileBuilder::Append(&bytes, file.Record(LegacyPoint(file, 4, 4)));
    Opened o = Open(bytes);
    EXPECT_EQ(o.result.status, kStatusImportedLegacy) << bigEndian;
    EXPECT_EQ(o.objects.size(), 3u) << bigEndian;
  }
}

// Each bad object is a valid point with a single code changed. The list stops at such a record
// even though its length would lead to the next one, so the good point after it is lost too and
// two objects remain.
TEST_F(LegacyReaderTest, OutOfRangeCodesEndTheListWithAWarning) {
  LegacyFileBuilder file(false);
  LegacyObject badClass = LegacyPoint(file, 3, 3);
  badClass.oldClass = 16;
  LegacyObject badConstruction = LegacyPoint(file, 3, 3);
  badConstruction.construction = 68;
  LegacyObject badKind = LegacyPoint(file, 3, 3);
  badKind.kind = 41;
  LegacyObject badDisplay = LegacyPoint(file, 3, 3);
  badDisplay.display = 4;
  for (const LegacyObject& bad : {badClass, badConstruction, badKind, badDisplay}) {
    Opened o = Open(file.Build(
        {LegacyPoint(file, 1, 1), LegacyPoint(file, 2, 2), bad, LegacyPoint(file, 4, 4)}));
    EXPECT_EQ(o.result.status, kStatusObjectsDropped);
    EXPECT_EQ(o.objects.size(), 2u);
  }
}

// Unlike a code out of range, the faults here cost only the object itself and whatever is built on
// it. Of the five records the first and the last survive, and the last becomes the second object
// on the page.
TEST_F(LegacyReaderTest, DroppedObjectsLeaveTheRestInPlace) {
  for (bool bigEndian : {true, false}) {
    LegacyFileBuilder file(bigEndian);
    // An object of a class without a row, its data passed over by the two
    // counts; a segment on it is dropped too; the point after stays.
    LegacyObject none = Built(kKindPoint, kOldNone, 0, {});
    // With a length of 0 the two counts have to carry the reader over the data: 5 and 0 stand for
    // the five bytes inserted after them.
    none.length = 0;
    none.data = file.Words({5, 0});
    none.data.insert(none.data.end(), {1, 2, 3, 4, 5});
    // Parent 2 is the object dropped just before. A dropped object keeps its place in the file's
    // numbering, so later records still refer to the right objects.
    LegacyObject onNone = Built(kKindSegment, kOldStraight, 2, {1, 2});
    onNone.data.assign(30, 0);
    // A free straight cannot be: only texts, points and calculations are.
    LegacyObject freeStraight = Built(kKindSegment, kOldStraight, 0, {});
    freeStraight.data.assign(30, 0);
    Opened o = Open(
        file.Build({LegacyPoint(file, 1, 1), none, onNone, freeStraight, LegacyPoint(file, 7, 8)}));
    EXPECT_EQ(o.result.status, kStatusObjectsDropped) << bigEndian;
    ASSERT_EQ(o.objects.size(), 2u) << bigEndian;
    EXPECT_DOUBLE_EQ(AsPoint(o.objects[1])->x, 7.0);
  }
}

TEST_F(LegacyReaderTest, LittleEndianLengthsAreFollowedWhateverTheDataHolds) {
  LegacyFileBuilder file(false);
  // Longer than its class reads: the rest is passed over.
  LegacyObject padded = LegacyPoint(file, 1, 1);
  padded.data.resize(padded.data.size() + 9, 0xEE);
  // A class without a known layout: its length alone says how far to go.
  LegacyObject unknown = Built(kKindPoint, kOldNone, 0, {});
  unknown.data.assign(21, 0xAB);
  // Shorter than its class wants: dropped, the next record still found.
  LegacyObject shortCircle = Built(kKindCircle, kOldCircle, 8, {1, 1});
  shortCircle.data.assign(6, 0);
  Opened o = Open(file.Build({padded, unknown, shortCircle, LegacyPoint(file, 5, 6)}));
  // Two of the four records are lost, the unknown class and the short circle, so the status
  // reports dropped objects even though the last point was reached.
  EXPECT_EQ(o.result.status, kStatusObjectsDropped);
  ASSERT_EQ(o.objects.size(), 2u);
  EXPECT_DOUBLE_EQ(AsPoint(o.objects[1])->y, 6.0);
}

TEST_F(LegacyReaderTest, ALengthShortOfTheRecordEndsTheListAndKeepsWhatCameBefore) {
  // 16 is less than the record itself, and kLegacyRecordSize + 1 leaves one byte for two parents.
  // Neither length can be followed to the next record, so the list ends there and the last point
  // is not read.
  for (uint32_t length : {0x10u, kLegacyRecordSize + 1}) {
    LegacyFileBuilder file(false);
    LegacyObject bad = Built(kKindSegment, kOldStraight, 2, {1, 2});
    bad.data.assign(30, 0);
    bad.length = length;  // less than the record and its two parents
    Opened o = Open(file.Build(
        {LegacyPoint(file, 1, 1), LegacyPoint(file, 2, 2), bad, LegacyPoint(file, 3, 3)}));
    EXPECT_EQ(o.result.status, kStatusObjectsDropped) << length;
    EXPECT_EQ(o.objects.size(), 2u) << length;
  }
}

TEST_F(LegacyReaderTest, DamagedCountsAndStringsStayWithinTheirRecords) {
  LegacyFileBuilder file(true);
  // A polygon whose vertex count runs far past the data: the list ends at
  // the data's end without asking for the room.
  LegacyObject polygon = Built(11, kOldPolygon, 18, {1, 2});
  // At eight bytes a vertex, 65535 vertices would need 524,280 bytes, while the data holds ten in
  // all. The reader has to compare the count with what is left before it reserves memory.
  polygon.data = file.Words({0xFFFF});
  polygon.data.resize(polygon.data.size() + 8, 0);
  Opened o = Open(file.Build({LegacyPoint(file, 1, 1), LegacyPoint(file, 2, 2), polygon}));
  EXPECT_EQ(o.result.status, kStatusObjectsDropped);
  EXPECT_EQ(o.objects.size(), 2u);

  // A label whose length byte passes its room keeps 32 characters and the
  // fields after it.
  LegacyObject named = LegacyPoint(file, 9, 9, std::string(32, 'n'));
  named.labelLengthByte = 200;
  named.color = 13;
  Opened n = Open(file.Build({named, LegacyPoint(file, 4, 4)}));
  // Cutting the label to its room is no reason for a warning: nothing is dropped, and the second
  // point is read from its proper place.
  EXPECT_EQ(n.result.status, kStatusImportedLegacy);
  ASSERT_EQ(n.objects.size(), 2u);
  EXPECT_EQ(std::u16string(n.objects[0]->label.text), std::u16string(32, u'n'));
  EXPECT_EQ(n.objects[0]->color, 0x0000FFu);
}

// Parent 9 does not exist in a file of two objects. That is treated as damage to the whole file,
// with no page at all, and not as one object to drop; compare a parent that exists but was itself
// dropped.
TEST_F(LegacyReaderTest, ParentsOutsideTheTableDamageTheFile) {
  LegacyFileBuilder file(false);
  LegacyObject segment = Built(kKindSegment, kOldStraight, 2, {1, 9});
  segment.data.assign(30, 0);
  Opened o = Open(file.Build({LegacyPoint(file, 1, 1), segment}));
  EXPECT_EQ(o.result.status, kStatusDocumentDamaged);
  EXPECT_TRUE(o.document->pages.empty());
}

TEST_F(LegacyReaderTest, ColoursTextSizesAndUnitsComeFromTheOldTables) {
  // The palette is addressed by index, and its results have blue in the high byte and red in the
  // low one. That is why dark blue, 0000C0 in the usual notation, comes back as 0xC00000.
  EXPECT_EQ(LegacyColor(30), 0u);
  EXPECT_EQ(LegacyColor(28), 0xFFFFFFu);
  EXPECT_EQ(LegacyColor(4), 0xC00000u);   // 0000C0, dark blue
  EXPECT_EQ(LegacyColor(16), 0x00C0C0u);  // C0C000

  struct Case {
    bool bigEndian;
    uint16_t size;
    int16_t expected;
  } sizes[] = {{false, 9, 12}, {false, 150, 12}, {false, 30, 40}, {true, 30, 30}, {true, 7, 12}};
  for (const Case& c : sizes) {
    LegacyFileBuilder file(c.bigEndian);
    LegacyObject text;
    text.kind = kKindCaption;
    text.oldClass = kOldText;
    text.textSize = c.size;
    // The style is a set of bits, and 5 is 1 + 4.
    text.textStyle = 5;  // bold and underlined
    text.data = file.Text("Hi");
    Opened o = Open(file.Build({text}));
    ASSERT_EQ(o.objects.size(), 1u) << c.size;
    EXPECT_EQ(ClassOf(o.objects[0]), ObjectClass::Caption);
    EXPECT_EQ(o.objects[0]->textStyle.size, c.expected) << c.bigEndian << " " << c.size;
    EXPECT_EQ(o.objects[0]->textStyle.weight, 2);
    // The style asks for bold and underline only, so slant keeps its plain value 1 while the other
    // two become 2.
    EXPECT_EQ(o.objects[0]->textStyle.slant, 1);
    EXPECT_EQ(o.objects[0]->textStyle.underline, 2);
  }

  struct Units {
    uint8_t oldAngle, oldDistance;
    // The old unit codes are renumbered and not copied. Old distance 0, inches, becomes 2, and old
    // 2, pixels, becomes 0; only centimetres keep their 1. For angles the old 1, degrees, becomes
    // 2.
    int32_t angle, length;
  } units[] = {{0, 0, 1, 2}, {1, 1, 2, 1}, {2, 2, 0, 0}};
  for (const Units& u : units) {
    LegacyFileBuilder file(false);
    file.angleUnit = u.oldAngle;
    file.distanceUnit = u.oldDistance;
    Opened o = Open(file.Build({LegacyPoint(file, 1, 1)}));
    Sketch* page = PageSketch(o.document, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->defaults.angleUnit, u.angle);
    EXPECT_EQ(page->defaults.lengthUnit, u.length);
  }
}

// Each header field gets a different number, so that a mix-up of two fields changes the result.
TEST_F(LegacyReaderTest, TheBigEndianWindowLosesTheOldFrame) {
  LegacyFileBuilder file(true);
  file.left = 5;
  file.top = 7;
  file.width = 500;
  file.height = 400;
  file.frameTop = 40;
  file.frameLeft = 4;
  file.frameFlag = 0;
  Opened o = Open(file.Build({LegacyPoint(file, 1, 1)}));
  Sketch* page = PageSketch(o.document, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->canvas.left, 5);
  EXPECT_EQ(page->canvas.top, 7);
  // The left and top edges are taken as they stand; the far edges lose the frame. Here right is
  // 485 and bottom is 351.
  EXPECT_EQ(page->canvas.right, 5 + 500 + 32 - 4 - 48);
  EXPECT_EQ(page->canvas.bottom, 7 + 400 - 40 - 16);
}

// A text stores the file's own font number, here 7. The font chunk after the object list gives
// that number a name, Face3, which the program knows as font 3. Number 8 with another name shows
// that the entry is looked up and not just the last or only one taken.
TEST_F(LegacyReaderTest, TheFontChunkNamesTheFacesOfTexts) {
  LegacyFileBuilder file(false);
  LegacyObject text;
  text.kind = kKindCaption;
  text.oldClass = kOldText;
  text.font = 7;
  text.data = file.Text("abc");
  std::vector<uint8_t> table = LegacyFileBuilder::FontEntry(7, "Face3");
  LegacyFileBuilder::Append(&table, LegacyFileBuilder::FontEntry(8, "Face2"));
  // A chunk of a type the reader does not use comes first and must be stepped over by its length;
  // the chunk of type 0 closes the trailer.
  std::vector<uint8_t> trailer = LegacyFileBuilder::Chunk(1999, {1, 2, 3});
  LegacyFileBuilder::Append(&trailer, LegacyFileBuilder::Chunk(kLegacyFontChunk, table));
  LegacyFileBuilder::Append(&trailer, LegacyFileBuilder::Chunk(0, {}));
  Opened o = Open(file.Build({text}, trailer));
  ASSERT_EQ(o.result.status, kStatusImportedLegacy);
  ASSERT_EQ(o.objects.size(), 1u);
  EXPECT_EQ(o.objects[0]->textStyle.font, 3);

  // A chunk longer than the data: every text goes back to the default style.
  Opened cut = Open(file.Build({text}, LegacyFileBuilder::Chunk(kLegacyFontChunk, table, 5000)));
  ASSERT_EQ(cut.objects.size(), 1u);
  EXPECT_EQ(cut.objects[0]->textStyle, TextStyle{});
}

// One record yields two objects. The calculation is 2 * 2, where the second 2 is stored as a
// referenced value; a calculation can only refer to an object, so the reader makes a parameter to
// hold it.
TEST_F(LegacyReaderTest, AFreeValueTextBecomesACalculationOfItsCode) {
  for (bool bigEndian : {true, false}) {
    LegacyFileBuilder file(bigEndian);
    LegacyObject calc;
    calc.kind = kKindValueText;
    calc.oldClass = kOldText;
    const float two = 2.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &two, 4);
    // A number follows its code as the bits of a float in two words, the high one first in both
    // byte orders. For 2.0f these are 0x4000 and 0.
    calc.data = file.Codes({legacy_code::kNumber, uint16_t(bits >> 16), uint16_t(bits),
                            legacy_code::kAdd + 2, legacy_code::kValueRef, uint16_t(bits >> 16),
                            uint16_t(bits)});
    Opened o = Open(file.Build({calc}));
    ASSERT_EQ(o.result.status, kStatusImportedLegacy) << bigEndian;
    // The value reference became a parameter, which comes first.
    ASSERT_EQ(o.objects.size(), 2u);
    GObj* k = o.objects[1];
    EXPECT_EQ(ClassOf(k), ObjectClass::Calculation);
    EXPECT_EQ(ParentAt(*o.page, k, 0), o.objects[0]);
    const Calculation* c = AsCalculation(k);
    ASSERT_EQ(c->source.count, 3);
    // Digits are tokens equal to their own value, and 2.0 is spelled as a plain 2 without a
    // decimal point. The reference token holds the position in the parent list, here 0.
    EXPECT_EQ(c->source.tokens[0], 2);
    EXPECT_EQ(c->source.tokens[1], kTokenMultiply);
    EXPECT_EQ(c->source.tokens[2], kTokenValueRef | 0);
    // The value is already worked out when the file has loaded: 2 * 2 = 4.
    EXPECT_DOUBLE_EQ(AsValueObject(k)->value, 4.0);
  }
}

// Calls the translator directly, with no file around it. The codes spell sqrt(0.25) - (-1.5e10 in
// degrees) + object 2 in inches, then pi; the translator turns them into tokens and does not check
// whether they make sense as a formula.
TEST_F(LegacyReaderTest, OldCalculationCodesBecomeTokens) {
  LegacyContext context;
  // The table is indexed by file index, so slot 0 is unused. Slot 1 stays null, as for an object
  // that was not made, and one of the bad cases below refers to it.
  context.objects.assign(3, nullptr);
  context.objects[2] = Pt(1, 1);
  auto words = [](float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return std::pair<uint16_t, uint16_t>(uint16_t(bits >> 16), uint16_t(bits));
  };
  // The nearest float to -1.5e10 is -15000000512, yet the tokens spell 1.5 * 10 ^ 10. The number
  // is written with only the digits a float can vouch for.
  const auto [hi, lo] = words(-1.5e10f);
  const auto [shi, slo] = words(0.25f);
  const std::vector<uint16_t> codes = {legacy_code::kFirstFunction + 7,  // sqrt(
                                       legacy_code::kNumber,
                                       shi,
                                       slo,
                                       legacy_code::kClose,
                                       legacy_code::kAdd + 1,
                                       legacy_code::kNumber,
                                       hi,
                                       lo,
                                       legacy_code::kAngleUnit,
                                       0,
                                       legacy_code::kAdd,
                                       legacy_code::kObjectRef,
                                       2,
                                       legacy_code::kDistanceUnit,
                                       0,
                                       legacy_code::kPi};
  std::vector<GObj*> parents;
  std::vector<uint16_t> tokens;
  ASSERT_EQ(
      TranslateLegacyCalculation(*sketch, codes.data(), codes.size(), &context, &parents, &tokens),
      kStatusOk);
  // The sqrt token includes its opening parenthesis, so none follows it. A minus sign in front of
  // a number is kTokenNegate and not kTokenMinus. The unit code 0 gives a degree mark here,
  // whereas the file header uses 1 for degrees. File index 2 turns into reference 0, the first
  // entry of parents.
  const std::vector<uint16_t> expected = {FunctionToken(kFnSqrt),
                                          0,
                                          kTokenDecimalPoint,
                                          2,
                                          5,
                                          kTokenCloseParen,
                                          kTokenMinus,
                                          kTokenNegate,
                                          1,
                                          kTokenDecimalPoint,
                                          5,
                                          kTokenMultiply,
                                          1,
                                          0,
                                          kTokenPower,
                                          1,
                                          0,
                                          kTokenDegreeMark,
                                          kTokenAdd,
                                          kTokenValueRef | 0,
                                          kTokenInchMark,
                                          kTokenPi};
  EXPECT_EQ(tokens, expected);
  ASSERT_EQ(parents.size(), 1u);
  EXPECT_EQ(parents[0], context.objects[2]);

  // A code that is not known, a reference to the null slot 1, and a number cut off after its first
  // word. All three end in the same status.
  for (const std::vector<uint16_t>& bad :
       {std::vector<uint16_t>{0xABCD}, std::vector<uint16_t>{legacy_code::kObjectRef, 1},
        std::vector<uint16_t>{legacy_code::kNumber, 1}}) {
    // parents keeps its entry from the good run; only the status is looked at here.
    tokens.clear();
    EXPECT_EQ(
        TranslateLegacyCalculation(*sketch, bad.data(), bad.size(), &context, &parents, &tokens),
        kStatusUnknownCode);
  }
}

// Old constructions with fixed amounts of the transformations.
constexpr uint8_t kOldTranslateFixed = 13, kOldRotateFixed = 14, kOldDilateFixed = 5;
// Construction codes, a numbering separate from the class codes on the next line. The record needs
// both: a button, for one, is construction 28 and class 7.
constexpr uint8_t kOldPointOnObject = 9, kOldLocusConstruction = 63, kOldButtonConstruction = 28,
                  kOldTableConstruction = 27, kOldArcThreePoints = 32;
constexpr uint8_t kOldButton = 7, kOldTable = 4, kOldArc = 10, kOldLocus = 14;

// One old transformation whose amount is a constant in the record. A translation uses both values
// as its two distances; a rotation uses the first as an angle and a dilation uses it as a factor.
struct FixedAmountCase {
  const char* name;
  uint8_t construction;
  std::vector<uint16_t> parents;  // after the pre-image, file indexes
  float value;
  float secondValue;
  uint8_t oldDistanceUnit;  // 0 inch, 1 centimetre, 2 pixel
  double x, y;              // the image of (100, 0); NaN x: old scale in inches
};

TEST_F(LegacyReaderTest, FixedTransformationsTakeTheirAmountsFromTheRecord) {
  // Marks a case whose result depends on the byte order. The comparison further down is exact,
  // which works because the same constant is stored in the case.
  const double kScale = -1.0;  // stands for the file's pixels per inch
  const FixedAmountCase cases[] = {
      {"translate by pixels", kOldTranslateFixed, {}, 30, 20, 2, 130, 20},
      {"translate by an inch", kOldTranslateFixed, {}, 1, 0, 0, kScale, 0},
      {"rotate a quarter turn", kOldRotateFixed, {2}, 90, 0, 2, 0, -100},
      {"dilate by a half", kOldDilateFixed, {2}, 0.5f, 0, 2, 50, 0},
  };
  for (bool bigEndian : {true, false}) {
    for (const FixedAmountCase& c : cases) {
      LegacyFileBuilder file(bigEndian);
      file.distanceUnit = c.oldDistanceUnit;
      file.angleUnit = 1;  // degrees
      // The pre-image comes first as file index 1. A rotation or dilation adds its centre, index 2
      // at the origin; a translation has no further parent.
      std::vector<uint16_t> parents = {1};
      parents.insert(parents.end(), c.parents.begin(), c.parents.end());
      LegacyObject image = Built(kKindPoint, kOldPoint, c.construction, parents);
      image.value = c.value;
      image.secondValue = c.secondValue;
      Opened o = Open(file.Build({LegacyPoint(file, 100, 0), LegacyPoint(file, 0, 0), image}));
      ASSERT_EQ(o.result.status, kStatusImportedLegacy) << c.name << " " << bigEndian;
      ASSERT_EQ(o.objects.size(), 3u) << c.name;
      GObj* made = o.objects[2];
      EXPECT_EQ(made->defined, 1) << c.name;
      // An inch is 72 pixels in a big-endian file and 96 in a little-endian one, so the point at
      // 100 moves to 172 or 196.
      const double x = c.x == kScale ? 100.0 + (bigEndian ? 72.0 : 96.0) : c.x;
      EXPECT_NEAR(AsPoint(made)->x, x, 1e-9) << c.name << " " << bigEndian;
      EXPECT_NEAR(AsPoint(made)->y, c.y, 1e-9) << c.name << " " << bigEndian;
    }
  }
}

// File indexes: points 1 and 2, path segment 3, driver point 4 on it, point 5, traced segment 6
// from the driver to point 5, locus 7. The locus names its parents in the order traced object,
// path, driver, and the loaded object has to keep that order.
TEST_F(LegacyReaderTest, ALocusIsBuiltOnItsTracedObjectPathAndDriver) {
  for (bool bigEndian : {true, false}) {
    LegacyFileBuilder file(bigEndian);
    LegacyObject segment = Built(kKindSegment, kOldStraight, 2, {1, 2});
    segment.data.assign(30, 0);
    LegacyObject driver = Built(kKindPoint, kOldPoint, kOldPointOnObject, {3});
    driver.data = file.Float(50);
    LegacyFileBuilder::Append(&driver.data, file.Float(0));
    LegacyObject traced = Built(kKindSegment, kOldStraight, 2, {4, 5});
    traced.data.assign(30, 0);
    LegacyObject locus = Built(0, kOldLocus, kOldLocusConstruction, {6, 3, 4});
    // The last of the three words is the number of chain indexes, 1, and the word 6 after them is
    // that index.
    locus.data = file.Words({0, 0, 1});  // six bytes, one chain index
    LegacyFileBuilder::Append(&locus.data, file.Word(6));
    locus.color = 13;
    Opened o = Open(file.Build({LegacyPoint(file, 0, 0), LegacyPoint(file, 100, 0), segment, driver,
                                LegacyPoint(file, 0, 100), traced, locus}));
    ASSERT_EQ(o.objects.size(), 7u) << bigEndian;
    ASSERT_EQ(o.result.status, kStatusImportedLegacy) << bigEndian;
    GObj* made = o.objects[6];
    EXPECT_EQ(made->classIndex, ToIndex(ObjectClass::Locus));
    EXPECT_EQ(made->row, ToIndex(ConstraintRow::Locus));
    EXPECT_EQ(made->color, 0x0000FFu);
    EXPECT_EQ(ParentAt(*o.page, made, 0), o.objects[5]);
    EXPECT_EQ(ParentAt(*o.page, made, 1), o.objects[2]);
    EXPECT_EQ(ParentAt(*o.page, made, 2), o.objects[3]);
    EXPECT_EQ(made->defined, 1);
  }
}

// The record is well formed and has a chain count of 0; just the driver is left out of its
// parents. The object is dropped, and the two points before it stay.
TEST_F(LegacyReaderTest, ALocusWithoutItsThreeParentsIsDropped) {
  LegacyFileBuilder file(false);
  LegacyObject locus = Built(0, kOldLocus, kOldLocusConstruction, {1, 2});
  locus.data = file.Words({0, 0, 0});
  Opened o = Open(file.Build({LegacyPoint(file, 0, 0), LegacyPoint(file, 9, 9), locus}));
  EXPECT_EQ(o.result.status, kStatusObjectsDropped);
  EXPECT_EQ(o.objects.size(), 2u);
}

// An x axis through O and U, the coordinate system on it, a circle about O
// through U, and the circle's crossings with the axis and with a segment.
TEST_F(LegacyReaderTest, TheFilesCoordinateSystemIsMarkedAndItsAxisCrossingsExchanged) {
  constexpr uint16_t kKindAxis = 34, kKindCoordSystem = 35;
  constexpr uint8_t kOldCoordSystem = 12, kOldAxis = 13;
  constexpr uint8_t kOldAxisConstruction = 52, kOldCoordSystemConstruction = 50,
                    kOldLineCircleFirst = 11, kOldCircleThroughPoint = 8;
  for (bool bigEndian : {true, false}) {
    LegacyFileBuilder file(bigEndian);
    // With this header flag set, the file's coordinate system is expected to be the marked one and
    // snapping to the grid to be on after loading.
    file.coordFlag = 1;
    LegacyObject axis = Built(kKindAxis, kOldAxis, kOldAxisConstruction, {1, 2});
    axis.data.assign(4, 0);
    LegacyObject system =
        Built(kKindCoordSystem, kOldCoordSystem, kOldCoordSystemConstruction, {3});
    system.data.assign(18, 0);
    LegacyObject circle = Built(kKindCircle, kOldCircle, kOldCircleThroughPoint, {1, 2});
    circle.data.assign(20, 0);
    LegacyObject segment = Built(kKindSegment, kOldStraight, 2, {1, 6});
    segment.data.assign(30, 0);
    // Both crossings use circle 5 and the same old construction code, and differ only in the
    // straight: 3 is the axis and 7 the segment. The different rows below can therefore only come
    // from the class of the straight.
    const auto crossing = [](uint16_t straight) {
      return Built(kKindPoint, kOldPoint, kOldLineCircleFirst, {straight, 5});
    };
    Opened o =
        Open(file.Build({LegacyPoint(file, 0, 0), LegacyPoint(file, 100, 0), axis, system, circle,
                         LegacyPoint(file, 0, 300), segment, crossing(3), crossing(7)}));
    ASSERT_EQ(o.result.status, kStatusImportedLegacy) << bigEndian;
    ASSERT_EQ(o.objects.size(), 9u) << bigEndian;
    GObj* read = o.objects[3];
    EXPECT_EQ(ClassOf(read), ObjectClass::CoordSystem);
    EXPECT_EQ(MarkedSlotObject(*PageSketch(o.document, 0), kSlotCoordSystem), read) << bigEndian;
    EXPECT_EQ(PageSketch(o.document, 0)->snapToGrid, 1);
    EXPECT_EQ(RowOf(*o.objects[7]), ConstraintRow::IntersectLineCircle2)
        << "the axis crossing counts the other way";
    EXPECT_EQ(RowOf(*o.objects[8]), ConstraintRow::IntersectLineCircle1)
        << "a segment's crossing keeps its row";
  }
}

TEST_F(LegacyReaderTest, ArcsOfOldCodesOpen) {
  for (bool bigEndian : {true, false}) {
    LegacyFileBuilder file(bigEndian);
    // The arc has no class data; its three points define it. They must not lie on one line, or the
    // arc would be undefined: these lie on the circle about (50, 0) with radius 50.
    LegacyObject arc = Built(26, kOldArc, kOldArcThreePoints, {1, 2, 3});
    Opened o = Open(file.Build(
        {LegacyPoint(file, 0, 0), LegacyPoint(file, 50, -50), LegacyPoint(file, 100, 0), arc}));
    ASSERT_EQ(o.result.status, kStatusImportedLegacy) << bigEndian;
    ASSERT_EQ(o.objects.size(), 4u);
    EXPECT_EQ(o.objects[3]->classIndex, ToIndex(ObjectClass::Arc));
    EXPECT_EQ(RowOf(*o.objects[3]), ConstraintRow::ArcThreePoints);
    EXPECT_EQ(o.objects[3]->defined, 1);
  }
}

// Number tables and buttons come from the libraries above the reader.
class LegacyHookedReaderTest : public LegacyReaderTest {
 protected:
  // Installs the hooks through which the reader builds objects from other libraries. Without them
  // such records are dropped, as the test after this fixture's tests shows.
  void SetUp() override {
    LegacyReaderTest::SetUp();
    InstallActionButtonClass(ProgramModules());
    LegacyReaderHooks hooks;
    // Turns the table library's own record into the plain cells that the reader takes. The output
    // is filled in even when the status is an error, so the reader must go by the status; the
    // number of bytes consumed is not passed on.
    hooks.readTable = [](const uint8_t* data, int32_t size, bool bigEndian, LegacyTableCells* out) {
      LegacyTable table;
      int32_t consumed = 0;
      const Status s = ReadLegacyTableRecord(data, size, bigEndian, &table, &consumed);
      out->columns = table.columns;
      out->rows = table.rows;
      out->cellsRead = table.cellsRead;
      out->cells = table.cells;
      return s;
    };
    // The reader sees the record as a plain void pointer and hands it back to freeButtonRecord
    // when it has to be released. Both hooks must agree on ButtonCreation, because the delete
    // relies on that cast.
    hooks.newButtonRecord = [](int32_t type, int32_t left, int32_t top) -> void* {
      auto* record = new ButtonCreation;
      record->type = type;
      record->left = left;
      record->top = top;
      return record;
    };
    hooks.freeButtonRecord = [](void* record) { delete static_cast<ButtonCreation*>(record); };
    ProgramModules().Hooks<LegacyReaderHooks>().Install(hooks);
  }
  // A calculation of the number 2, the value a table shows.
  static LegacyObject Two(const LegacyFileBuilder& file) {
    LegacyObject calc;
    calc.kind = kKindValueText;
    calc.oldClass = kOldText;
    // A digit is its own code, so the number needs neither kNumber nor the two words of a float.
    calc.data = file.Codes({2});
    return calc;
  }
  // An old number table: length, counts, numbered column records, cells.
  static std::vector<uint8_t> TableBlock(const LegacyFileBuilder& file, uint16_t columns,
                                         const std::vector<float>& cells) {
    // The second word is the number of rows, found by dividing, so cells has to hold full rows and
    // columns must not be 0.
    std::vector<uint8_t> body = file.Words({columns, uint16_t(cells.size() / columns)});
    for (uint16_t c = 1; c <= columns; ++c) {
      LegacyFileBuilder::Append(&body, file.Word(c));
      // The padding after each column number differs by byte order, which makes a column record
      // six bytes in big-endian files and five in little-endian ones.
      body.resize(body.size() + (file.bigEndian_ ? 4 : 3), 0);
    }
    for (float v : cells) LegacyFileBuilder::Append(&body, file.Float(v));
    // The length counts the body without itself. One column with two cells gives 4 + 6 + 8 = 18
    // big-endian and 4 + 5 + 8 = 17 little-endian.
    const auto n = uint32_t(body.size());
    // The 32-bit length is put together from two words: high word first for big-endian, low word
    // first for little-endian.
    std::vector<uint8_t> out =
        file.bigEndian_ ? file.Word(uint16_t(n >> 16)) : file.Word(uint16_t(n));
    LegacyFileBuilder::Append(
        &out, file.bigEndian_ ? file.Word(uint16_t(n)) : file.Word(uint16_t(n >> 16)));
    LegacyFileBuilder::Append(&out, body);
    return out;
  }
};

// The one parent is a calculation worth 2, while the stored cells are 1.50 and 2.50. The stored
// numbers have to be shown, not the parent's present value.
TEST_F(LegacyHookedReaderTest, NumberTablesKeepTheirCellsUnderTheHeaderRow) {
  for (bool bigEndian : {true, false}) {
    LegacyFileBuilder file(bigEndian);
    LegacyObject table = Built(0, kOldTable, kOldTableConstruction, {1});
    table.data = TableBlock(file, 1, {1.5f, 2.5f});
    table.x = 40;
    table.y = 60;
    Opened o = Open(file.Build({Two(file), table}));
    ASSERT_EQ(o.result.status, kStatusImportedLegacy) << bigEndian;
    ASSERT_EQ(o.objects.size(), 2u) << bigEndian;
    GObj* made = o.objects[1];
    ASSERT_EQ(ClassOf(made), ObjectClass::Table);
    const Table* t = AsTable(made);
    // One stored column becomes two in the loaded table, and two stored cells become four shown
    // rows.
    ASSERT_EQ(t->columns, 2);
    ASSERT_EQ(t->shownRows, 4);
    EXPECT_EQ(made->screenRect.left, 40);
    EXPECT_EQ(made->screenRect.top, 60);
    EXPECT_EQ(t->followsValues, 0);
    for (int row : {2, 3}) {
      // Cells lie row by row. With two columns the stored numbers are in the second one, at 2 * 2
      // + 1 = 5 and 3 * 2 + 1 = 7.
      TextNode* cell = t->cells[row * t->columns + 1].text;
      ASSERT_NE(cell, nullptr) << row;
      char16_t text[16] = {};
      const int32_t n = TextNodeSvc().WritePlainText(cell, text, 16);
      // The count is held at 0 or above before the cast, since a negative one would turn into a
      // huge string length.
      EXPECT_EQ(std::u16string(text, size_t(std::max(n, 0))), row == 2 ? u"1.50" : u"2.50") << row;
    }
  }
}

// The data describes two columns, but the table has one parent, and each column needs a parent of
// its own. The block can be read in full, so the point after it is still found.
TEST_F(LegacyHookedReaderTest, ATableWhoseColumnsMissTheParentsIsDroppedAndTheRestRead) {
  LegacyFileBuilder file(false);
  LegacyObject table = Built(0, kOldTable, kOldTableConstruction, {1});
  table.data = TableBlock(file, 2, {1, 2});
  Opened o = Open(file.Build({Two(file), table, LegacyPoint(file, 5, 6)}));
  EXPECT_EQ(o.result.status, kStatusObjectsDropped);
  ASSERT_EQ(o.objects.size(), 2u);
  EXPECT_DOUBLE_EQ(AsPoint(o.objects[1])->x, 5.0);
}

// The record's value selects the type of button and its position gives the stored corner. The text
// in the class data becomes the object's label.
TEST_F(LegacyHookedReaderTest, ButtonsTakeTheirKindFromTheValueAndTheirCaptionFromTheData) {
  for (bool bigEndian : {true, false}) {
    LegacyFileBuilder file(bigEndian);
    LegacyObject button = Built(0, kOldButton, kOldButtonConstruction, {1});
    button.value = 1;  // show
    button.x = 30;
    button.y = 40;
    button.data = file.Text("Show A");
    Opened o = Open(file.Build({LegacyPoint(file, 0, 0), button}));
    ASSERT_EQ(o.result.status, kStatusImportedLegacy) << bigEndian;
    ASSERT_EQ(o.objects.size(), 2u) << bigEndian;
    const ActionButton* b = AsButton(o.objects[1]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, 1);
    EXPECT_EQ(b->storedLeft, 30);
    EXPECT_EQ(b->storedTop, 40);
    ASSERT_NE(o.objects[1]->label.text, nullptr);
    EXPECT_EQ(std::u16string(o.objects[1]->label.text), u"Show A");
    EXPECT_EQ(ParentAt(*o.page, o.objects[1], 0), o.objects[0]);
  }
}

// Runs on the plain fixture on purpose: it holds only while no LegacyReaderHooks are installed.
// The parent is valid, so the absent hook is the reason for the drop, and the reader still gets to
// the point behind it.
TEST_F(LegacyReaderTest, TablesAndButtonsWithoutTheirLibrariesAreDropped) {
  LegacyFileBuilder file(false);
  LegacyObject button = Built(0, kOldButton, kOldButtonConstruction, {1});
  button.data = file.Text("Hide");
  Opened o = Open(file.Build({LegacyPoint(file, 0, 0), button, LegacyPoint(file, 3, 4)}));
  EXPECT_EQ(o.result.status, kStatusObjectsDropped);
  ASSERT_EQ(o.objects.size(), 2u);
  EXPECT_DOUBLE_EQ(AsPoint(o.objects[1])->x, 3.0);
}

// Records which objects had their labels placed and what progress was told.
class RecordingLabels : public LabelServices {
 public:
  void RefreshLabel(Sketch*, GObj* obj) override { placed.push_back(obj); }
  std::vector<GObj*> placed;
};
// Gives out its own address as the operation handle. The handle is only compared and never used as
// a LongOperation, so calls made with some other handle leave the records unchanged.
class RecordingShell : public ShellServices {
 public:
  void BeginLongOperation(int32_t message, int32_t range, int32_t cancellable,
                          LongOperation** out) override {
    begun.push_back({message, range, cancellable});
    *out = reinterpret_cast<LongOperation*>(this);
  }
  bool PollLongOperation(LongOperation* operation, int32_t position) override {
    if (operation == reinterpret_cast<LongOperation*>(this)) positions.push_back(position);
    return true;
  }
  void EndLongOperation(LongOperation* operation) override {
    if (operation == reinterpret_cast<LongOperation*>(this)) ++ended;
  }
  std::vector<std::array<int32_t, 3>> begun;
  std::vector<int32_t> positions;
  int ended = 0;
};

TEST_F(LegacyReaderTest, LabelsWithoutAStoredPlaceArePlacedByTheirClass) {
  for (bool bigEndian : {true, false}) {
    RecordingLabels labels;
    // The fake takes the place of the label service only during the load. It is declared after the
    // recorder it points to and is released before the checks.
    auto scoped = std::make_unique<fakes::ScopedService<LabelServices>>(&labels);
    LegacyFileBuilder file(bigEndian);
    LegacyObject circle = Built(kKindCircle, kOldCircle, 8, {1, 2});
    // The two floats are a direction, (0, -2). Its angle is 1.5 pi, and the offsets are 0 * 16 = 0
    // and -2 * 10 = -20.
    circle.data = file.Float(0.0f);
    LegacyFileBuilder::Append(&circle.data, file.Float(-2.0f));
    circle.data.resize(circle.data.size() + 12, 0);
    Opened o = Open(file.Build({LegacyPoint(file, 0, 0), LegacyPoint(file, 10, 0), circle}));
    scoped.reset();
    ASSERT_EQ(o.objects.size(), 3u) << bigEndian;
    // The circle's numbers place its label: pointing down, offsets 16 and 10 times.
    GObj* c = o.objects[2];
    EXPECT_NEAR(c->label.position, 1.5 * kPi, 1e-12);
    EXPECT_EQ(c->label.offsetX, 0);
    EXPECT_EQ(c->label.offsetY, -20);
    // The circle is not in the list because its record already gave its label a place. The points
    // have none stored, so the label service is asked once for each, in list order.
    EXPECT_EQ(labels.placed, (std::vector<GObj*>{o.objects[0], o.objects[1]})) << bigEndian;
  }
}

TEST_F(LegacyReaderTest, ReadingAnOlderFileReportsItsProgress) {
  RecordingShell shell;
  auto scoped = std::make_unique<fakes::ScopedService<ShellServices>>(&shell);
  LegacyFileBuilder file(false);
  const auto bytes = file.Build({LegacyPoint(file, 0, 0), LegacyPoint(file, 1, 1)});
  Opened o = Open(bytes);
  scoped.reset();
  ASSERT_EQ(o.objects.size(), 2u);
  ASSERT_EQ(shell.begun.size(), 1u);
  // The range is the file size in units of 16 bytes, the same unit as the positions, so the two
  // can be compared. The last number says that the operation cannot be cancelled.
  EXPECT_EQ(shell.begun[0], (std::array<int32_t, 3>{1, int32_t(bytes.size() / 16), 0}));
  // Before each object, the position of its record in units of 16 bytes.
  const int32_t first = int32_t(4 + kLegacyHeaderSize) / 16;
  // The first point takes up its record and eight bytes of class data, the two floats of its
  // position.
  const int32_t second = int32_t(4 + kLegacyHeaderSize + kLegacyRecordSize + 8) / 16;
  EXPECT_EQ(shell.positions, (std::vector<int32_t>{first, second}));
  // The operation is ended once for its one beginning; an operation left open would show up here
  // as 0.
  EXPECT_EQ(shell.ended, 1);
}

TEST(LegacyLayoutTest, SwapTemplatesReverseFieldsAndSkipBytes) {
  uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // The template is a list of pairs, a count and a field size, closed by 0: one field of 2 bytes,
  // two single bytes that stay, one field of 4 bytes, two fields of 2. That asks for 12 bytes, and
  // the data has 11.
  const uint8_t swap[] = {1, 2, 2, 1, 1, 4, 2, 2, 0};
  SwapBytesByTemplate(data, sizeof data, swap);
  // The last u16 pair runs past the end: only the whole field is swapped.
  EXPECT_EQ(std::vector<uint8_t>(data, data + sizeof data),
            (std::vector<uint8_t>{2, 1, 3, 4, 8, 7, 6, 5, 10, 9, 11}));

  uint8_t record[kLegacyRecordSize] = {};
  // Written in little-endian order, the bytes are 44 33 22 11 and 66 55. After the swap the high
  // byte has to come first in both fields, which shows that the template's places agree with the
  // record's offsets.
  le::Put32(record + legacy_record::kPosition, 0x11223344);
  le::Put16(record + legacy_record::kTextSize, 0x5566);
  SwapBytesByTemplate(record, sizeof record, kLegacyRecordSwap);
  EXPECT_EQ(record[legacy_record::kPosition], 0x11);
  EXPECT_EQ(record[legacy_record::kTextSize], 0x55);
}

TEST(LegacyLayoutTest, FieldMapsCutStringsAndLeaveOutFieldsPastTheEnd) {
  const uint8_t raw[] = {9, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0x77};
  // Each entry is source offset, target offset and size. A negative size means a string with a
  // length byte and that much room: the length 9 is cut to 3, and a zero follows the characters.
  // The third entry would need two bytes from offset 10, where only one is left, so its target
  // stays 0xEE. A target of -1 sends the bytes to the scratch area.
  const LegacyField map[] = {{0, 0, -4}, {10, 6, 1}, {10, 7, 2}, {0, -1, 2}};
  uint8_t target[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  LegacyScratch scratch;
  ScatterFields(raw, sizeof raw, target, sizeof target, map, 4, &scratch);
  EXPECT_EQ(std::vector<uint8_t>(target, target + 8),
            (std::vector<uint8_t>{3, 'a', 'b', 'c', 0, 0xEE, 0x77, 0xEE}));
  EXPECT_EQ(scratch.used, 2u);
  EXPECT_EQ(scratch.bytes[1], 'a');
}

}  // namespace
}  // namespace vel::testing
