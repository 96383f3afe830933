/*
 * Checks that a bitmap block survives a trip through a tagged record in a memory stream, and where
 * the stream and the output block are left when a write or read does not succeed. The fixture
 * starts the engine before a test and holds one stream handle, which the test opens and teardown
 * closes before the engine goes down. Hand-written bytes are compared as well as round trips, so
 * the layout itself is pinned, not just agreement between writer and reader.
 */
#include "document/dib_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/dib_chunk.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"
#include "fakes/fake_services.h"

namespace vel {
namespace {

class DibRecord : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(InitEngine(ProgramModules()), 0); }
  void TearDown() override {
    if (handle != kNoStream) CloseMemoryStream(handle);
    ShutdownEngine(ProgramModules());
  }

  static DibBlock SmallDib() {
    BITMAPINFOHEADER h;
    h.biWidth = 2;
    h.biHeight = -1;
    h.biBitCount = 24;
    // Two pixels of 24 bits take 6 bytes, and DIB rows are padded to a multiple of 4, so the
    // single row needs 8 bytes.
    DibBlock block(kDibHeaderSize + 8, 0);
    WriteDibHeader(h, block.data());
    for (size_t i = kDibHeaderSize; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
    return block;
  }

  std::vector<uint8_t> Contents() {
    uint32_t length = 0;
    // EXPECT is used because ASSERT can only return from a void function.
    EXPECT_EQ(GetStreamLength(handle, &length), kStatusOk);
    std::vector<uint8_t> bytes(length);
    EXPECT_EQ(ReadWholeStream(handle, bytes.data(), length), kStatusOk);
    return bytes;
  }

  fakes::FakeServices services;
  StreamHandle handle = kNoStream;
};

TEST_F(DibRecord, WritesRecord8002AndReadsItBack) {
  ASSERT_EQ(OpenMemoryStream(0, true, &handle), kStatusOk);
  DibBlock dib = SmallDib();
  ASSERT_EQ(WriteDibToStream(handle, dib), kStatusOk);

  std::vector<uint8_t> bytes = Contents();
  // 8 bytes of record header, 12 of chunk header, then the DIB of 40 + 8 bytes. The record length
  // in the first four bytes is therefore 12 + 48 = 60.
  ASSERT_EQ(bytes.size(), 8u + 12u + 48u);
  // The record header is little-endian, the chunk header big-endian.
  const uint8_t head[] = {60,   0,    0, 0, 0x42, 0x1F, 0, 0, 0x20, 0x44,
                          0x49, 0x42, 0, 0, 0,    2,    0, 0, 0,    48};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20),
            std::vector<uint8_t>(head, head + 20));

  ASSERT_EQ(StreamSeek(handle, 0, kSeekSet), kStatusOk);
  uint32_t tag = 0, length = 0, padded = 0;
  ASSERT_EQ(ReadRecordHeader(handle, &tag, &length, &padded), kStatusOk);
  EXPECT_EQ(tag, kDibRecordTag);
  // 60 is already even, so no padding is added.
  EXPECT_EQ(padded, length);
  DibBlock back;
  EXPECT_EQ(ReadDibFromStream(handle, &back), kStatusOk);
  EXPECT_EQ(back, dib);
}

TEST_F(DibRecord, AFailedWriteLeavesTheStreamAtTheRecordStart) {
  ASSERT_EQ(OpenMemoryStream(0, true, &handle), kStatusOk);
  ASSERT_EQ(WriteDibToStream(handle, SmallDib()), kStatusOk);
  DibBlock broken = SmallDib();
  broken.resize(broken.size() - 1);  // shorter than its header claims
  EXPECT_EQ(WriteDibToStream(handle, broken), kStatusDibWriteFailed);
  uint32_t position = 0;
  ASSERT_EQ(StreamTell(handle, &position), kStatusOk);
  // The good record took 8 + 12 + 48 = 68 bytes.
  EXPECT_EQ(position, 68u);
  // The next record continues where the good one ended.
  ASSERT_EQ(WriteDibToStream(handle, DibBlock{}), kStatusOk);
  // An empty block still gets its record and chunk headers, 8 + 12 = 20 bytes.
  EXPECT_EQ(Contents().size(), 68u + 20u);
}

TEST_F(DibRecord, ReadsSkipAndFailOnTheEngineStream) {
  DibBlock dib = SmallDib();
  // The chunk says 3 where a written one says 2, so its data is passed over.
  std::vector<uint8_t> skipped = {0x20, 0x44, 0x49, 0x42, 0, 0, 0, 3, 0, 0, 0, 48};
  skipped.insert(skipped.end(), dib.begin(), dib.end());
  skipped.push_back(0x77);
  ASSERT_EQ(OpenMemoryStreamCopy(static_cast<uint32_t>(skipped.size()), skipped.data(), &handle),
            kStatusOk);
  DibBlock back{1};
  EXPECT_EQ(ReadDibFromStream(handle, &back), kStatusOk);
  EXPECT_TRUE(back.empty());
  uint32_t position = 0;
  ASSERT_EQ(StreamTell(handle, &position), kStatusOk);
  // 12 + 48 bytes are consumed, which leaves the trailing 0x77 unread.
  EXPECT_EQ(position, 60u);
  CloseMemoryStream(handle);

  // A length past the end of the stream: refused before anything is read.
  std::vector<uint8_t> truncated = {0x20, 0x44, 0x49, 0x42, 0, 0, 0, 2, 0, 0x10, 0, 0};
  truncated.insert(truncated.end(), dib.begin(), dib.end());
  ASSERT_EQ(
      OpenMemoryStreamCopy(static_cast<uint32_t>(truncated.size()), truncated.data(), &handle),
      kStatusOk);
  back = DibBlock{5};
  EXPECT_EQ(ReadDibFromStream(handle, &back), kStatusDibReadFailed);
  // The old content shows that a refused read does not touch the output block.
  EXPECT_EQ(back, DibBlock{5});
}

}  // namespace
}  // namespace vel
