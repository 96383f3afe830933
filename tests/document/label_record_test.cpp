// The label record of an object and the label counter records of a page,
// byte for byte as written, and read back from damaged files.
#include <gtest/gtest.h>

#include <functional>

#include "document_test_support.h"
#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/sketch/file_code_maps.h"
#include "engine/strings/wide_string.h"

namespace vel::testing {
namespace {

// Checks how labels and label counters are stored in a sketch file and what a load makes of them.
// The fixture builds one sketch, gives its first object a label and sets two counters with known
// values, then keeps the saved bytes and the list of records found in them. The tests either
// compare record bodies with literal bytes, or replace a record in a copy of the file and load
// that. Two formats are covered: the current one, with a counter record per class, and format 0,
// with a single block of thirteen entries. Tests that change the sketch must save it again,
// because the kept bytes are a snapshot from set-up.
constexpr int32_t kPointLabelClass = 1;

// The file code of a label class, as the writer finds it.
int32_t CodeOfLabelClass(int32_t labelClass) {
  // Inverts ClassFromFileCode by trying the codes 0 to 19 in order, so the lowest matching code is
  // returned, or -1 when none maps to the class.
  for (int32_t code = 0; code < 20; ++code) {
    if (ClassFromFileCode(code) == labelClass) return code;
  }
  return -1;
}

class LabelRecordTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // The second key number is the index used in labelCounters: 1 for points, 20 for placeholders.
    // The 26 letters give positions 0 to 25, and the clamping cases below expect 25 because of
    // this length.
    services.command.strings.push_back(
        {{StringList::LabelSequence, 1}, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"});
    services.command.strings.push_back({{StringList::LabelSequence, 20}, u"#%d"});
    BuildSketch();
    LabelBlock& label = a->label;
    // The label owns its text, so the old text is freed before the pointer is overwritten. A zero
    // textLength is taken to mean that there is nothing to free.
    if (label.textLength != 0) FreeMemory(label.text);
    label.text = WideStrDup(u"AB");
    label.textLength = 2;
    // Level 7 is above the limit of 3 below which a label is not stored, so the label of this
    // object gets a record of its own.
    label.level = 7;
    label.shown = 1;
    label.word = 0x1234;
    label.offsetX = -20;
    label.offsetY = 3;
    label.position = 0.25;
    sketch->labelCounters = {};
    // The values are position, cycle and number, in that order.
    sketch->labelCounters[kPointLabelClass] = LabelCounter{3, 2, 1};
    sketch->labelCounters[20] = LabelCounter{1, 0, 1};
    // Saving comes last so that the snapshot holds the label and counters set above. The offsets
    // in records are valid only for these bytes.
    bytes = SaveSketch();
    records = Records(bytes);
  }

 public:
  // The oldest format cannot hold the page's Chinese name: saved lossy.
  std::vector<uint8_t> SaveOldest() {
    Status status = 0;
    std::vector<uint8_t> out = Save(AsDocument(), 0, &status);
    // Only a failure is ruled out, not a warning, since the lossy page name may leave one in the
    // status.
    EXPECT_FALSE(IsFailure(status)) << status;
    return out;
  }
  // Takes the first label record that lies after the first object header. This gives the label of
  // a because a is the first object of the page and its label is stored.
  Record LabelOfA() const {
    const Record header = WithTag(records, kTagObjectHeader)[0];
    for (const Record& r : records) {
      if (r.offset > header.offset && r.tag == kTagLabelText) return r;
    }
    // ADD_FAILURE is used because the ASSERT macros cannot be used in a function that returns a
    // value. The caller then gets an empty record and the test goes on.
    ADD_FAILURE() << "no label record";
    return Record{};
  }
  // Placeholders have the fixed tag 2399, while other classes use the base tag plus their file
  // code. Exactly one record is expected; with none, an empty record is returned instead of
  // indexing an empty vector.
  Record CounterOf(int32_t labelClass) const {
    const uint32_t tag =
        labelClass == 20 ? 2399u
                         : kTagClassLabelBase + static_cast<uint32_t>(CodeOfLabelClass(labelClass));
    const std::vector<Record> found = WithTag(records, tag);
    EXPECT_EQ(found.size(), 1u) << tag;
    return found.empty() ? Record{} : found[0];
  }

  // These members are public because the damage functions reach them through a LabelRecordTest
  // reference, which protected access would not allow from a test class derived from the fixture.
  std::vector<uint8_t> bytes;
  std::vector<Record> records;
};

TEST_F(LabelRecordTest, LabelRecordIsLaidOutFieldByField) {
  // The fixed part takes 22 bytes, the byte count sits at 22 and 23, and the text starts at 24.
  // With four bytes from there on, the record is 28 bytes long; the damage cases rely on these
  // offsets.
  const Record r = LabelOfA();
  const std::vector<uint8_t> expected = {
      7,    0,                                 // level
      1,    0,                                 // shown
      0x34, 0x12,                              // match-by-label word
      0xEC, 0xFF,                              // offset x -20
      3,    0,                                 // offset y
      0,    0,    0,   0,                      // two zero words
      0,    0,    0,   0,   0, 0, 0xD0, 0x3F,  // position 0.25
      2,    0,    'A', 'B', 0, 0,              // the text as a file string
  };
  EXPECT_EQ(r.length, expected.size());
  EXPECT_EQ(Body(bytes, r), expected);
}

// Placeholders and derived names (levels 0 to 2) are made again when the
// object is read: only labels of level 3 and above are stored, whatever the
// kind of object.
TEST_F(LabelRecordTest, OnlyLabelsOfLevelThreeAndAboveAreStored) {
  struct Case {
    int32_t level;
    const char16_t* text;
    bool stored;
  };
  const Case cases[] = {{0, u"#", false}, {1, u"#1", false}, {0, u"%", false}, {2, u"d", false},
                        {3, u"d", true},  {6, u"m1", true},  {7, u"#1", true}};
  // Eleven objects, points as well as lines, a circle and values, so the stored count is 11 or 0
  // in each case.
  const std::vector<GObj*> objects = {a,        b,      c,        segment, line,  circle,
                                      crossing, length, distance, twice,   number};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << k.level);
    for (GObj* obj : objects) {
      LabelBlock& label = obj->label;
      if (label.textLength != 0) FreeMemory(label.text);
      const std::u16string text(k.text);
      // Each object gets its own copy, because the next case frees the text of each object
      // separately.
      label.text = WideStrDup(text.c_str());
      label.textLength = static_cast<uint16_t>(text.size());
      label.level = k.level;
    }
    // A new save is needed here, as the fixture's bytes still hold the labels from set-up.
    const std::vector<uint8_t> saved = SaveSketch();
    EXPECT_EQ(WithTag(Records(saved), kTagLabelText).size(), k.stored ? objects.size() : 0u);

    SketchDocumentPtr loaded = NewDocument();
    ASSERT_EQ(Load(saved, loaded.get()).status, kStatusOk);
    Sketch* page = PageSketch(loaded, 0);
    ASSERT_NE(page, nullptr);
    size_t count = 0;
    for (GObj* obj = page->At(page->firstObject); obj != nullptr; obj = page->At(obj->next)) {
      ++count;
      if (k.stored) {
        ASSERT_NE(obj->label.text, nullptr);
        EXPECT_EQ(std::u16string(obj->label.text), k.text);
        EXPECT_EQ(obj->label.level, k.level);
      } else {
        // Nothing was stored, so the label was made again on loading. Only its level is checked,
        // since the new text need not equal the one set here.
        EXPECT_LT(obj->label.level, 3);
      }
    }
    EXPECT_EQ(count, objects.size());
  }
}

TEST_F(LabelRecordTest, CounterRecordsHoldPositionAndCycleOfEachClass) {
  // One record per class with a file code, and 2399 for the placeholders.
  const Record points = CounterOf(kPointLabelClass);
  // Three little-endian words: position 3, cycle 2 and a zero. The counter's number is 1 in
  // memory, so the third word does not carry it.
  EXPECT_EQ(Body(bytes, points), (std::vector<uint8_t>{3, 0, 2, 0, 0, 0}));
  const Record placeholders = CounterOf(20);
  EXPECT_EQ(Body(bytes, placeholders), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(WithTag(records, kTagLabelSequences).empty());
  // Covers the placeholder tag and the twenty tags after it. A tag without a record adds no check,
  // so this tests the length of the records present, not that each exists.
  for (uint32_t tag = 2399; tag <= 2419; ++tag) {
    for (const Record& r : WithTag(records, tag)) EXPECT_EQ(r.length, 6u) << tag;
  }
}

TEST_F(LabelRecordTest, OldestFormatKeepsThirteenCountersInOneRecord) {
  // Sets a cycle in the last of the thirteen entries. The position stays 0, so only the cycle byte
  // of that entry is expected to differ from zero.
  sketch->labelCounters[12] = LabelCounter{0, 7, 1};
  const std::vector<uint8_t> old = SaveOldest();
  const std::vector<Record> found = WithTag(Records(old), kTagLabelSequences);
  ASSERT_EQ(found.size(), 1u);
  // Thirteen entries of six bytes make 78. Entry k starts at 6 * k, with its cycle two bytes
  // further on. Placeholders move from index 20 in memory to entry 11 here, while points and arcs
  // keep their index.
  std::vector<uint8_t> expected(78, 0);
  expected[6 * 1] = 3;       // points: position 3
  expected[6 * 1 + 2] = 2;   // cycle 2
  expected[6 * 11] = 1;      // the twelfth entry: the placeholders
  expected[6 * 12 + 2] = 7;  // arcs
  EXPECT_EQ(Body(old, found[0]), expected);
  for (uint32_t tag = 2399; tag <= 2490; ++tag) EXPECT_TRUE(WithTag(Records(old), tag).empty());
}

TEST_F(LabelRecordTest, LabelAndCountersComeBack) {
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(bytes, loaded.get()).status, kStatusOk);
  Sketch* page = PageSketch(loaded, 0);
  ASSERT_NE(page, nullptr);
  // The first object of the loaded page is the counterpart of a, whose label was set in the
  // fixture.
  const GObj* first = page->At(page->firstObject);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::u16string(first->label.text), u"AB");
  EXPECT_EQ(first->label.word, 0x1234);
  EXPECT_EQ(page->labelCounters[kPointLabelClass].position, 3);
  EXPECT_EQ(page->labelCounters[kPointLabelClass].cycle, 2);
  EXPECT_EQ(page->labelCounters[20].position, 1);
}

TEST_F(LabelRecordTest, DamagedLabelAndCounterRecords) {
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>(LabelRecordTest&)> damage;
    Status expected;
    size_t objects;                  // objects of the page, when one is read
    LabelCounter points{-1, -1, 0};  // the point counter read, when checked
  };
  // Edits a copy of the label body and returns a new file, so the fixture's bytes stay intact for
  // the next case. The edit may change the body's length as well as its contents.
  auto relabelled = [](LabelRecordTest& t, const std::function<void(std::vector<uint8_t>*)>& f) {
    const Record r = t.LabelOfA();
    std::vector<uint8_t> body = Body(t.bytes, r);
    f(&body);
    return ReplaceRecord(t.bytes, r, kTagLabelText, body);
  };
  auto counter = [](LabelRecordTest& t, const std::vector<uint8_t>& body) {
    const Record r = t.CounterOf(kPointLabelClass);
    return ReplaceRecord(t.bytes, r, r.tag, body);
  };
  const Case cases[] = {
      {"label record of 23 bytes",
       [relabelled](LabelRecordTest& t) {
         // 23 bytes hold the fixed part and only half of the two-byte text count.
         return relabelled(t, [](std::vector<uint8_t>* b) { b->resize(23); });
       },
       kStatusMalformed, 0},
      {"label record longer than its text",
       [relabelled](LabelRecordTest& t) {
         // The record grows from 28 to 32 bytes while the text count still says 2. Surplus bytes
         // give a warning status, and all 11 objects are kept.
         return relabelled(t, [](std::vector<uint8_t>* b) { b->resize(b->size() + 4, 0x55); });
       },
       kStatusLongRecord, 11},
      {"label level 9: the point and what depends on it are dropped",
       [relabelled](LabelRecordTest& t) {
         // Byte 0 is the low byte of the level. Level 9 costs 7 of the 11 objects, whereas level 8
         // in the next case is still accepted.
         return relabelled(t, [](std::vector<uint8_t>* b) { (*b)[0] = 9; });
       },
       kStatusObjectsDropped, 4},
      {"label level 8 is read",
       [relabelled](LabelRecordTest& t) {
         return relabelled(t, [](std::vector<uint8_t>* b) { (*b)[0] = 8; });
       },
       kStatusOk, 11},
      {"text byte count past the record",
       [relabelled](LabelRecordTest& t) {
         return relabelled(t, [](std::vector<uint8_t>* b) { (*b)[22] = 200; });
       },
       kStatusMalformed, 0},
      {"text byte count one past the record",
       [relabelled](LabelRecordTest& t) {
         // Text starts at 24, so 5 bytes would end at 29 in a record of 28. Together with the case
         // of 200 this pins the bound exactly.
         return relabelled(t, [](std::vector<uint8_t>* b) { (*b)[22] = 5; });
       },
       kStatusMalformed, 0},
      {"counter record of 4 bytes",
       [counter](LabelRecordTest& t) {
         return counter(t, {3, 0, 2, 0});
       },
       kStatusMalformed, 0},
      {"counter record of 8 bytes",
       [counter](LabelRecordTest& t) {
         // The first six bytes are used as they stand and the last two are ignored apart from the
         // warning status.
         return counter(t, {3, 0, 2, 0, 0, 0, 9, 9});
       },
       kStatusLongRecord, 11, LabelCounter{3, 2, 1}},
      {"counter position past the sequence's end stands on its last letter",
       [counter](LabelRecordTest& t) {
         // Position 40 becomes 25, the index of the last of 26 letters, and the cycle is left as
         // it was.
         return counter(t, {40, 0, 1, 0, 0, 0});
       },
       kStatusOk, 11, LabelCounter{25, 1, 1}},
      {"counter position at the sequence's end",
       [counter](LabelRecordTest& t) {
         // The boundary case: 26 is the first position without a letter, so it is clamped as well.
         return counter(t, {26, 0, 0, 0, 0, 0});
       },
       kStatusOk, 11, LabelCounter{25, 0, 1}},
      {"counter position 65535",
       [counter](LabelRecordTest& t) {
         // Both words are read as unsigned; a signed reading would give -1. The position is
         // clamped to 25 but the cycle is kept at 65535.
         return counter(t, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
       },
       kStatusOk, 11, LabelCounter{25, 65535, 1}},
      {"the one-record form in a current page",
       [](LabelRecordTest& t) {
         std::vector<uint8_t> out = t.bytes;
         const Record r = t.CounterOf(kPointLabelClass);
         const std::vector<uint8_t> old = RecordBytes(kTagLabelSequences, std::vector<uint8_t>(78));
         // The old block is inserted in front of the point counter record, not in its place, so
         // the page holds both forms at once.
         out.insert(out.begin() + static_cast<ptrdiff_t>(r.offset), old.begin(), old.end());
         return out;
       },
       kStatusMalformed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> damaged = c.damage(*this);
    SketchDocumentPtr loaded = NewDocument();
    const LoadResult result = Load(damaged, loaded.get());
    EXPECT_EQ(result.status, c.expected);
    // A status from kStatusFailure upwards leaves the document without pages, so the page checks
    // below apply only to successes and warnings.
    if (c.expected >= kStatusFailure) {
      EXPECT_TRUE(loaded->pages.empty());
      continue;
    }
    ASSERT_EQ(loaded->pages.size(), 1u);
    Sketch* page = PageSketch(loaded, 0);
    EXPECT_EQ(ObjectCount(page), c.objects);
    // Cases that name no counter keep the default position of -1 and skip these checks.
    if (c.points.position >= 0) {
      EXPECT_EQ(page->labelCounters[kPointLabelClass].position, c.points.position);
      EXPECT_EQ(page->labelCounters[kPointLabelClass].cycle, c.points.cycle);
      EXPECT_EQ(page->labelCounters[kPointLabelClass].number, c.points.number);
    }
  }
}

// The one-record form of the oldest format: a block with an entry out of
// range is passed over whole; positions within range are clamped to the
// sequence.
TEST_F(LabelRecordTest, OldestFormatCounterBlockDamage) {
  // The points values are compared only when the load does not fail, so the empty counter of the
  // last case is never looked at.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>*)> damage;
    Status expected;
    LabelCounter points;
  };
  // Offsets are 6 * entry, plus 2 for the cycle. Position 513 is damaged in entry 5, yet the
  // points in entry 1 fall back to {0, 0, 1}, which shows that one bad entry discards the block.
  // Cycle 32769 is refused here, although a current counter record accepts 65535.
  const Case cases[] = {
      {"as written", [](std::vector<uint8_t>*) {}, kStatusOldFormatFile, {3, 2, 1}},
      {"position 513 in another entry: the block is passed over",
       [](std::vector<uint8_t>* b) { le::Put16(b->data() + 6 * 5, 513); },
       kStatusOldFormatFile,
       {0, 0, 1}},
      {"cycle 32769: passed over",
       [](std::vector<uint8_t>* b) { le::Put16(b->data() + 6 * 1 + 2, 32769); },
       kStatusOldFormatFile,
       {0, 0, 1}},
      {"position 512: within the block's range, clamped to the letters",
       [](std::vector<uint8_t>* b) { le::Put16(b->data() + 6 * 1, 512); },
       kStatusOldFormatFile,
       {25, 2, 1}},
      {"two bytes more",
       [](std::vector<uint8_t>* b) { b->resize(80, 0); },
       kStatusOldFormatFile,
       {3, 2, 1}},
      {"two bytes short", [](std::vector<uint8_t>* b) { b->resize(76); }, kStatusMalformed, {}},
  };
  // One format 0 save serves all cases. Each case damages a fresh copy of the block's body, so no
  // damage carries over to the next.
  const std::vector<uint8_t> old = SaveOldest();
  const Record r = WithTag(Records(old), kTagLabelSequences)[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> body = Body(old, r);
    c.damage(&body);
    SketchDocumentPtr loaded = NewDocument();
    const LoadResult result = Load(ReplaceRecord(old, r, kTagLabelSequences, body), loaded.get());
    // Format 0 files open as copies of an older format (7), over warning 4.
    EXPECT_EQ(result.status, c.expected);
    if (c.expected >= kStatusFailure) continue;
    Sketch* page = PageSketch(loaded, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->labelCounters[kPointLabelClass].position, c.points.position);
    EXPECT_EQ(page->labelCounters[kPointLabelClass].cycle, c.points.cycle);
    EXPECT_EQ(page->labelCounters[kPointLabelClass].number, c.points.number);
  }
}

}  // namespace
}  // namespace vel::testing
