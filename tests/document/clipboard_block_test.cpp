// The private clipboard block: its header round trip, the blocks it
// refuses, and its sketch read back in the encoding of the format it came
// under.
#include "document/clipboard_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/sketch_records.h"
#include "document_test_support.h"
#include "engine/base/little_endian.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/tool_record.h"
#include "text/labels.h"

namespace vel::testing {
namespace {

TEST(ClipboardBlockTest, FormatNamesAreTheRegisteredOnes) {
  const auto& formats = ClipboardFormats();
  const char* names[] = {"Vel400ScriptFormat",       "Vel500ScriptFormat",
                         "Vel400MfsFormat",          "Vel500PNGImageFormat",
                         "Vel500PictureGenusFormat", "Vel500DrawingGenusFormat"};
  // The names array has six entries, so a larger kClipboardFormatCount needs a new name here or
  // the loop reads past its end. The inner loop compares each format with the earlier ones, which
  // covers each pair once.
  for (int i = 0; i < kClipboardFormatCount; ++i) {
    EXPECT_STREQ(formats[static_cast<size_t>(i)].name, names[i]);
    for (int j = 0; j < i; ++j) {
      EXPECT_STRNE(ClipboardMimeType(i), ClipboardMimeType(j)) << "formats must not share a type";
    }
  }
  // The nearest indices outside 0 to 5 on either side must give null rather than an entry from
  // beyond the table.
  EXPECT_EQ(ClipboardMimeType(6), nullptr);
  EXPECT_EQ(ClipboardMimeType(-1), nullptr);
  EXPECT_EQ(GenusTagBytes(kDrawingGenusCode), (std::array<uint8_t, 3>{98, 0, 0}));
  EXPECT_EQ(GenusTagBytes(kPictureGenusCode), (std::array<uint8_t, 3>{78, 0, 0}));
}

TEST(ClipboardBlockTest, HeaderCarriesTheRectangleAndEveryByteAfterIt) {
  const std::vector<uint8_t> sketchBytes = {1, 2, 3, 4, 5};
  const ShortRect rect{-5, 7, 300, -2};
  const std::vector<uint8_t> block =
      EncodeClipboardBlock(rect, sketchBytes.data(), sketchBytes.size());
  // The 17 bytes are a 4-byte length, four 16-bit coordinates (8 bytes) and the 5 sketch bytes.
  // The length field counts the rectangle alone, hence 8 and not 13 or 17.
  ASSERT_EQ(block.size(), 17u);
  EXPECT_EQ(le::Get32(block.data()), 8u);
  EXPECT_EQ(le::GetI16(block.data() + 4), -5);
  EXPECT_EQ(le::GetI16(block.data() + 10), -2);
  ShortRect back;
  std::vector<uint8_t> tail;
  ASSERT_TRUE(DecodeClipboardBlock(block.data(), block.size(), &back, &tail));
  EXPECT_EQ(back, rect);
  EXPECT_EQ(tail, sketchBytes);

  // A block larger than its content hands the extra bytes on; the reader
  // stops at the sketch's end record.
  std::vector<uint8_t> padded = block;
  padded.resize(block.size() + 9, 0);
  ASSERT_TRUE(DecodeClipboardBlock(padded.data(), padded.size(), &back, &tail));
  // The nine bytes of padding count as sketch bytes here, so the tail is 5 + 9 = 14 long: the
  // block itself stores no sketch length that could cut them off.
  EXPECT_EQ(tail.size(), sketchBytes.size() + 9);
}

TEST(ClipboardBlockTest, BlocksThatAreNoneAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Encoding without a sketch gives the smallest whole block, 12 bytes, so these two cases can
  // fail on nothing but the length field. The eleven-byte case below is one byte short of that
  // size.
  std::vector<uint8_t> wrongLength = EncodeClipboardBlock(ShortRect{0, 0, 1, 1}, nullptr, 0);
  le::Put32(wrongLength.data(), 9);
  std::vector<uint8_t> zeroLength = wrongLength;
  le::Put32(zeroLength.data(), 0);
  const Case cases[] = {
      {"empty", {}},
      {"eleven bytes", std::vector<uint8_t>(11, 0)},
      {"rectangle length 9", wrongLength},
      {"rectangle length 0", zeroLength},
  };
  for (const Case& c : cases) {
    ShortRect rect{1, 2, 3, 4};
    // The output starts with a byte in it, so finding it empty afterwards shows that a refused
    // block clears it and leaves no stale sketch for the caller.
    std::vector<uint8_t> sketchBytes = {9};
    EXPECT_FALSE(DecodeClipboardBlock(c.bytes.data(), c.bytes.size(), &rect, &sketchBytes))
        << c.what;
    EXPECT_TRUE(sketchBytes.empty()) << c.what;
  }
}

class ClipboardSketchTest : public DocumentFixture {
 protected:
  void TearDown() override {
    // Every sketch a test builds or reads is put in this list, and goes before the base fixture
    // takes down what it set up.
    for (Sketch* s : made) DestroySketch(s);
    DocumentFixture::TearDown();
  }
  // References count from 1: zero, a negative number or one past the object list gives null
  // instead of indexing the vector.
  static GObj* ToolObj(Sketch* tool, ObjRef ref) {
    return ref > 0 && static_cast<size_t>(ref) < tool->objects.size()
               ? tool->objects[static_cast<size_t>(ref)]
               : nullptr;
  }
  // A tool-shaped copy: two given points (one labelled with a letter
  // outside ASCII) and their segment.
  Sketch* SegmentCopy() {
    // The sketch joins the list before anything is built in it, so it is destroyed even if a later
    // step fails.
    Sketch* tool = CreateSketch(nullptr, ProgramModules());
    made.push_back(tool);
    GObj* a = Pt(*tool, 10, 20);
    GObj* b = Pt(*tool, 110, 20);
    GObj* ab = Build(*tool, ConstraintRow::Segment, {a, b});
    SetLabelByUser(tool, a, u"é", false);
    tool->tool.givens = {ToolGiven{a->self, 4, false}, ToolGiven{b->self, 4, false}};
    // The points come before the segment built from them. The loop below then stores each step's
    // position in its object: 0 and 1 for the points, 2 for the segment.
    tool->tool.steps = {a->self, b->self, ab->self};
    for (size_t i = 0; i < tool->tool.steps.size(); ++i) {
      ToolObj(tool, tool->tool.steps[i])->givenIndex = static_cast<int32_t>(i);
    }
    return tool;
  }
  // Reads the object of step 0, which SegmentCopy makes the labelled point. The sketch must have
  // at least one step.
  static std::u16string FirstLabel(Sketch* tool) {
    return LabelTextOf(ToolObj(tool, tool->tool.steps[0]));
  }
  std::vector<Sketch*> made;
};

TEST_F(ClipboardSketchTest, CopyReadsBackWithItsStepsAndGivens) {
  Sketch* copy = SegmentCopy();
  std::vector<uint8_t> sketchBytes;
  ASSERT_EQ(WriteClipboardSketch(copy, &sketchBytes), kStatusOk);
  ASSERT_FALSE(sketchBytes.empty());
  Sketch* back = nullptr;
  // Any status below kStatusFailure counts as a successful read, not kStatusOk alone, so the
  // pointer is checked separately.
  ASSERT_LT(
      ReadClipboardSketch(ProgramModules(), sketchBytes.data(), sketchBytes.size(), false, &back),
      kStatusFailure);
  ASSERT_NE(back, nullptr);
  made.push_back(back);
  EXPECT_EQ(back->tool.GivenCount(), 2);
  EXPECT_EQ(back->tool.StepCount(), 3);
  EXPECT_EQ(FirstLabel(back), u"é");

  // Extra bytes after the end record change nothing.
  sketchBytes.resize(sketchBytes.size() + 64, 0xAB);
  Sketch* padded = nullptr;
  ASSERT_LT(
      ReadClipboardSketch(ProgramModules(), sketchBytes.data(), sketchBytes.size(), false, &padded),
      kStatusFailure);
  ASSERT_NE(padded, nullptr);
  made.push_back(padded);
  EXPECT_EQ(padded->tool.StepCount(), 3);
}

TEST_F(ClipboardSketchTest, OlderFormatBlockIsReadInItsOwnEncoding) {
  Sketch* copy = SegmentCopy();
  void* block = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(WriteSketchToMemory(copy, false, ClipboardFormatContext(true), &block, &size),
            kStatusOk);
  // The writer hands back a block that the caller has to release, so the bytes are copied out
  // before FreeMemory.
  const std::vector<uint8_t> sketchBytes(static_cast<uint8_t*>(block),
                                         static_cast<uint8_t*>(block) + size);
  FreeMemory(block);
  Sketch* older = nullptr;
  ASSERT_LT(
      ReadClipboardSketch(ProgramModules(), sketchBytes.data(), sketchBytes.size(), true, &older),
      kStatusFailure);
  ASSERT_NE(older, nullptr);
  made.push_back(older);
  EXPECT_EQ(FirstLabel(older), u"é");
  // Read as the current format's text, the same byte is no "é".
  Sketch* misread = nullptr;
  // The status is ignored on purpose: reading with the wrong encoding may fail or may give a
  // sketch with another label. Both are accepted, as long as the label does not come out right.
  ReadClipboardSketch(ProgramModules(), sketchBytes.data(), sketchBytes.size(), false, &misread);
  if (misread != nullptr) {
    made.push_back(misread);
    EXPECT_NE(FirstLabel(misread), u"é");
  }
}

TEST_F(ClipboardSketchTest, DamagedSketchesAreRefusedWithNothingLeft) {
  Sketch* copy = SegmentCopy();
  std::vector<uint8_t> sketchBytes;
  ASSERT_EQ(WriteClipboardSketch(copy, &sketchBytes), kStatusOk);
  // The third case keeps the first half of a valid sketch, so its beginning reads well and the
  // failure comes after objects may already have been made. The others are wrong from the first
  // byte.
  const std::vector<std::vector<uint8_t>> damaged = {
      {},
      {0xFF, 0xFF, 0xFF, 0xFF},
      std::vector<uint8_t>(sketchBytes.begin(),
                           sketchBytes.begin() + static_cast<long>(sketchBytes.size() / 2)),
      std::vector<uint8_t>(300, 0xFF),
  };
  for (const std::vector<uint8_t>& bytes : damaged) {
    Sketch* out = nullptr;
    const Status status =
        ReadClipboardSketch(ProgramModules(), bytes.data(), bytes.size(), false, &out);
    EXPECT_GE(status, kStatusFailure) << bytes.size();
    // A refused read must leave the pointer null. Nothing is added to the list of sketches to
    // destroy here, so a sketch handed back with a failure would leak.
    EXPECT_EQ(out, nullptr);
  }
}

}  // namespace
}  // namespace vel::testing
