/*
 * Checks how tagged records, an 8-byte header of payload length and tag followed by the payload,
 * are written, read and peeked at on memory, buffer and file streams. Expected bytes are built
 * with Record and Concat, independently of the writer under test, and compared with the stream's
 * content, while Position shows whether a call consumed a record or left it in place.
 * StreamRecords tests run on the fixture's engine stream table; the CopyRecordRange tests work on
 * plain byte blocks and need no fixture.
 */
#include "document/tagged_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "document/stream.h"
#include "engine/memory/reserve_alloc.h"
#include "fakes/failing_allocator.h"
#include "stream_test_support.h"

namespace vel {
namespace {

using testing_support::Bytes;
using testing_support::Concat;
using testing_support::Record;
using testing_support::ScratchFolder;
using StreamRecords = testing_support::StreamTest;

// Byte i is 0x10 + i, so Payload(3) is 0x10, 0x11, 0x12. The short payloads hold no zero, which
// keeps a zero pad byte distinct from data.
Bytes Payload(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(0x10 + i);
  return b;
}

uint32_t Position(StreamHandle h) {
  uint32_t at = 0;
  EXPECT_EQ(StreamTell(h, &at), kStatusOk);
  return at;
}

// Records the largest allocation the engine asks the system for.
struct LargestAllocation {
  // Members are built before this body runs, so the count starts at zero once the recording
  // allocator exists. The lambdas capture nothing, which is why the figure is static and must be
  // reset for each watch.
  LargestAllocation() { Largest() = 0; }
  static size_t& Largest() {
    static size_t largest = 0;
    return largest;
  }
  fakes::StandInAllocator recording{[](size_t n) {
                                      Largest() = std::max(Largest(), n);
                                      // malloc(0) may return null, which could pass for memory
                                      // running out, so an empty request asks for one byte.
                                      return std::malloc(n == 0 ? 1 : n);
                                    },
                                    [](void* p, size_t n) {
                                      Largest() = std::max(Largest(), n);
                                      return std::realloc(p, n == 0 ? 1 : n);
                                    }};
};

TEST_F(StreamRecords, AnOddRecordOnAPaddedStreamTakesOnePadByte) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
  ASSERT_EQ(WriteTaggedRecord(h, 0x01020304, 5, Payload(5).data()), kStatusOk);
  // 8 header bytes, 5 of payload and 1 pad byte make 14. The header still says 5; only the padded
  // length and the largest-record statistic count 6.
  Bytes expected = Concat({Record(0x01020304, Payload(5)), Bytes{0}});
  ASSERT_EQ(expected.size(), 14u);
  EXPECT_EQ(Content(h), expected);
  ASSERT_EQ(StreamSeek(h, 0, kSeekSet), kStatusOk);
  uint32_t tag = 0, length = 0, padded = 0;
  ASSERT_EQ(ReadRecordHeader(h, &tag, &length, &padded), kStatusOk);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(padded, 6u);
  StreamStatistics stats;
  ASSERT_EQ(GetStreamStatistics(h, &stats), kStatusOk);
  EXPECT_EQ(stats.largestRecord, 6u);
  CloseMemoryStream(h);
}

TEST_F(StreamRecords, UnpaddedStreamsKeepOddRecordsOdd) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(0, false, &h), kStatusOk);
  ASSERT_EQ(WriteTaggedRecord(h, 7, 5, Payload(5).data()), kStatusOk);
  // A record of length 0 may be written with a null payload; it is just its 8-byte header.
  ASSERT_EQ(WriteTaggedRecord(h, 8, 0, nullptr), kStatusOk);
  EXPECT_EQ(Content(h), Concat({Record(7, Payload(5)), Record(8, {})}));
  CloseMemoryStream(h);
}

TEST_F(StreamRecords, FileStreamsArePadded) {
  ScratchFolder folder;
  StreamHandle h = 0;
  ASSERT_EQ(OpenFileStreamForWrite(folder.WideFile("r.bin").c_str(), &h), kStatusOk);
  uint32_t padded = 0;
  // The length comes before the tag here, the reverse of WriteTaggedRecord: length 3 is padded to
  // 4, whereas 9 would give 10.
  ASSERT_EQ(WriteRecordHeader(h, 3, 9, &padded), kStatusOk);
  EXPECT_EQ(padded, 4u);
  ASSERT_EQ(CloseFileStream(h, nullptr), kStatusOk);
  ASSERT_EQ(WriteTaggedRecord(h, 9, 3, "abc"), kStatusBadFileHandle);
  ASSERT_EQ(OpenFileStreamForWrite(folder.WideFile("r.bin").c_str(), &h), kStatusOk);
  ASSERT_EQ(WriteTaggedRecord(h, 9, 3, "abc"), kStatusOk);
  ASSERT_EQ(CloseFileStream(h, nullptr), kStatusOk);
  EXPECT_EQ(testing_support::ReadBytes(folder.File("r.bin")),
            Concat({Record(9, {'a', 'b', 'c'}), Bytes{0}}));
}

// Capacity 100 does not make an empty record short, and capacity 0 goes with a null buffer. The
// length starts at 99 so that the 0 must have been written by the call.
TEST_F(StreamRecords, AnEmptyRecordIsConsumedWhateverTheBuffer) {
  for (uint32_t capacity : {0u, 4u, 100u}) {
    StreamHandle h = MemoryOver(Concat({Record(42, {}), Record(43, Payload(2))}));
    uint8_t buffer[100];
    uint32_t tag = 0, length = 99;
    EXPECT_EQ(ReadTaggedRecord(h, capacity ? buffer : nullptr, capacity, &tag, &length), kStatusOk);
    EXPECT_EQ(tag, 42u);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(Position(h), 8u) << capacity;
    CloseMemoryStream(h);
  }
}

// The capacity has to match the 24-byte payload: 28 is too much (short record) and 16 too little
// (long record). Either mismatch puts the stream back at the header, while success ends at 8 + 24
// = 32.
TEST_F(StreamRecords, ReadTaggedRecordTellsShortAndLongRecordsAndLeavesThemUnread) {
  const Bytes payload = Payload(24);
  struct Case {
    uint32_t capacity;
    Status result;
    uint32_t positionAfter;
  } cases[] = {
      {24, kStatusOk, 32},
      {28, kStatusShortRecord, 0},
      {16, kStatusLongRecord, 0},
  };
  for (const Case& c : cases) {
    StreamHandle h = MemoryOver(Concat({Record(5000, payload), Record(5001, {})}));
    Bytes buffer(c.capacity, 0xEE);
    uint32_t tag = 0, length = 0;
    EXPECT_EQ(ReadTaggedRecord(h, buffer.data(), c.capacity, &tag, &length), c.result)
        << c.capacity;
    EXPECT_EQ(Position(h), c.positionAfter) << c.capacity;
    // Even a refused read fills the buffer with what fits: 24 bytes for capacity 28, 16 for
    // capacity 16.
    const size_t copied = std::min<size_t>(c.capacity, 24);
    EXPECT_TRUE(
        std::equal(payload.begin(), payload.begin() + static_cast<long>(copied), buffer.begin()))
        << c.capacity;
    // Tag and length are only given for a record that was consumed.
    EXPECT_EQ(tag, c.result == kStatusOk ? 5000u : 0u);
    EXPECT_EQ(length, c.result == kStatusOk ? 24u : 0u);
    EXPECT_EQ(PeekRecordTag(h), c.result == kStatusOk ? 5001u : 5000u);
    CloseMemoryStream(h);
  }
}

TEST_F(StreamRecords, APaddedOddRecordNeedsRoomForItsPadByte) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
  ASSERT_EQ(WriteTaggedRecord(h, 77, 5, Payload(5).data()), kStatusOk);
  ASSERT_EQ(StreamSeek(h, 0, kSeekSet), kStatusOk);
  uint8_t buffer[6];
  uint32_t tag = 0, length = 0;
  // The 5 payload bytes would fit, but the padded record needs 6. The refusal leaves the position
  // at the header, so the next call can read the same record with more room.
  EXPECT_EQ(ReadTaggedRecord(h, buffer, 5, &tag, &length), kStatusLongRecord);
  EXPECT_EQ(ReadTaggedRecord(h, buffer, 6, &tag, &length), kStatusOk);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(buffer[5], 0);
  CloseMemoryStream(h);
}

TEST_F(StreamRecords, ATruncatedRecordFailsAndLeavesTheStreamUsableAtItsHeader) {
  const Bytes whole = Concat({Record(1, Payload(4)), Record(2, Payload(100))});
  // Keeps the whole first record (12 bytes), the second header (8) and 10 of its 100 payload
  // bytes. Both failing reads must therefore return to position 12.
  const Bytes cut(whole.begin(), whole.begin() + 12 + 8 + 10);
  StreamHandle h = MemoryOver(cut);
  uint8_t buffer[100];
  uint32_t tag = 0, length = 0;
  ASSERT_EQ(ReadTaggedRecord(h, buffer, 4, &tag, &length), kStatusOk);
  EXPECT_EQ(ReadTaggedRecord(h, buffer, 100, &tag, &length), kStatusEndOfData);
  EXPECT_EQ(Position(h), 12u);
  const uint8_t* body = nullptr;
  EXPECT_EQ(ReadRecord(h, &tag, &length, &body), kStatusEndOfData);
  EXPECT_EQ(body, nullptr);
  CloseMemoryStream(h);
}

TEST_F(StreamRecords, PeekAtTheEndOfAFileGivesZeroAndNoStickyError) {
  ScratchFolder folder;
  testing_support::WriteBytes(folder.File("p.bin"), Concat({Record(20001, {}), Bytes{1, 2, 3}}));
  StreamHandle h = 0;
  ASSERT_EQ(OpenFileStreamForRead(folder.WideFile("p.bin").c_str(), &h), kStatusOk);
  // Peeking twice gives the same tag because the first peek does not move the stream.
  EXPECT_EQ(PeekRecordTag(h), 20001u);
  EXPECT_EQ(PeekRecordTag(h), 20001u);
  uint32_t tag = 0, length = 0;
  const uint8_t* body = nullptr;
  ASSERT_EQ(ReadRecord(h, &tag, &length, &body), kStatusOk);
  EXPECT_EQ(PeekRecordTag(h), 0u);  // only three bytes of a header remain
  EXPECT_EQ(Position(h), 8u);
  StreamStatistics stats;
  ASSERT_EQ(GetStreamStatistics(h, &stats), kStatusOk);
  EXPECT_EQ(stats.stickyError, kStatusOk);
  // The three leftover bytes can still be read after the failed peek, and a peek at the exact end
  // gives 0 as well.
  uint8_t rest[3];
  EXPECT_EQ(StreamRead(h, 3, rest), kStatusOk);
  EXPECT_EQ(PeekRecordTag(h), 0u);
  EXPECT_EQ(CloseFileStream(h, nullptr), kStatusOk);
}

TEST_F(StreamRecords, BodiesLongerThanTheStreamFailBeforeAnythingIsAllocatedForThem) {
  ScratchFolder folder;
  for (uint32_t claimed : {70000u, 5000u}) {
    // Only the length field is altered; the file keeps its 992 payload bytes. 70000 is stored as
    // 0x70, 0x11, 0x01, and the fourth byte is already zero.
    Bytes file = Record(3, Payload(992));
    file[0] = static_cast<uint8_t>(claimed);
    file[1] = static_cast<uint8_t>(claimed >> 8);
    file[2] = static_cast<uint8_t>(claimed >> 16);
    ASSERT_EQ(file.size(), 1000u);
    testing_support::WriteBytes(folder.File("big.bin"), file);
    StreamHandle h = 0;
    ASSERT_EQ(OpenFileStreamForRead(folder.WideFile("big.bin").c_str(), &h), kStatusOk);
    uint32_t tag = 0, length = 0;
    const uint8_t* body = nullptr;
    {
      // Watching starts after the file is open, so only requests made while reading count. Space
      // for either claimed body would exceed the 2000-byte limit.
      LargestAllocation watch;
      EXPECT_EQ(ReadRecord(h, &tag, &length, &body), kStatusEndOfData) << claimed;
      EXPECT_LT(LargestAllocation::Largest(), 2000u) << claimed;
    }
    // ReadRecord gives the claimed length even when the body is missing, unlike ReadTaggedRecord,
    // which leaves its outputs alone on a refused record.
    EXPECT_EQ(length, claimed);
    CloseFileStream(h, nullptr);
  }
}

TEST_F(StreamRecords, AFailedRecordWriteLeavesNoPartOfTheRecord) {
  uint8_t buffer[20] = {};
  StreamHandle h = 0;
  ASSERT_EQ(OpenBufferStream(buffer, sizeof buffer, true, &h), kStatusOk);
  ASSERT_EQ(WriteTaggedRecord(h, 1, 4, Payload(4).data()), kStatusOk);
  // The first record takes 12 of the 20 bytes. The second needs 8 + 5 + 1 = 14 with 8 left, so its
  // header alone would fit and has to be taken back: position and length both return to 12.
  EXPECT_EQ(WriteTaggedRecord(h, 2, 5, Payload(5).data()), kStatusBufferFull);
  StreamRecord r;
  ASSERT_TRUE(LoadStream(h, &r));
  EXPECT_EQ(r.position, 12u);
  EXPECT_EQ(r.length, 12u);
  CloseMemoryStream(h);

  // Memory running out inside the payload of a record.
  ASSERT_EQ(OpenMemoryStream(16, true, &h), kStatusOk);
  ASSERT_EQ(WriteTaggedRecord(h, 1, 4, Payload(4).data()), kStatusOk);
  {
    fakes::FailingAllocator fail(0);
    EXPECT_EQ(WriteTaggedRecord(h, 2, 100, Payload(100).data()), kStatusOutOfMemory);
  }
  ASSERT_TRUE(LoadStream(h, &r));
  EXPECT_EQ(r.position, 12u);
  EXPECT_EQ(r.length, 12u);
  CloseMemoryStream(h);
}

TEST_F(StreamRecords, ARecordComesWholeIntoANewBlock) {
  StreamHandle h = MemoryOver(Concat({Record(9, Payload(3)), Bytes{0}}));
  void* block = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(ReadRecordIntoNewBlock(h, &block, &size), kStatusOk);
  // The block holds the header and the pad byte too, 8 + 3 + 1 = 12 bytes. The caller owns it and
  // releases it with FreeMemory.
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size),
            Concat({Record(9, Payload(3)), Bytes{0}}));
  FreeMemory(block);
  EXPECT_EQ(ReadRecordIntoNewBlock(h, &block, &size), kStatusEndOfData);
  CloseMemoryStream(h);
}

TEST_F(StreamRecords, PeekRecordLengthLeavesTheRecordInPlace) {
  StreamHandle h = MemoryOver(Record(9, Payload(6)));
  uint32_t length = 0;
  ASSERT_EQ(PeekRecordLength(h, &length), kStatusOk);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(Position(h), 0u);
  CloseMemoryStream(h);
}

TEST(StreamRecordRange, CopiesFromTheStartRecordThroughTheFirstEndRecord) {
  // Records in the block follow each other without pad bytes, even after odd payloads. The copy is
  // 11 + 9 + 8 = 28 of the 38 bytes: record 5 inside the range is kept and record 6 after the end
  // record is dropped.
  const Bytes block = Concat(
      {Record(100, Payload(3)), Record(5, Payload(1)), Record(201, {}), Record(6, Payload(2))});
  void* copy = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(CopyRecordRange(block.data(), static_cast<uint32_t>(block.size()), 99, 100, 200, 201,
                            &copy, &size),
            kStatusOk);
  const Bytes expected = Concat({Record(100, Payload(3)), Record(5, Payload(1)), Record(201, {})});
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(copy), static_cast<uint8_t*>(copy) + size), expected);
  FreeMemory(copy);
}

TEST(StreamRecordRange, RejectsBlocksThatDoNotHoldAWholeRange) {
  const Bytes good = Concat({Record(100, Payload(3)), Record(201, {})});
  Bytes overrun = good;
  overrun[0] = 200;  // the first record claims more than the block holds
  const struct {
    Bytes block;
  } cases[] = {{Concat({Record(7, {}), Record(201, {})})},  // wrong start
               {Record(100, Payload(3))},                   // no end record
               {overrun},
               {Bytes{1, 2, 3}}};
  for (const auto& c : cases) {
    // Both outputs start nonzero, so the checks below prove that a rejected block clears them.
    void* copy = reinterpret_cast<void*>(1);
    uint32_t size = 1;
    EXPECT_EQ(CopyRecordRange(c.block.data(), static_cast<uint32_t>(c.block.size()), 99, 100, 200,
                              201, &copy, &size),
              kStatusMalformed);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(size, 0u);
  }
}

}  // namespace
}  // namespace vel
