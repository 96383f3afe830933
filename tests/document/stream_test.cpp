/*
 * Checks byte streams that are reached by handle and backed by growable memory, a fixed buffer, a
 * bare byte count or a file. The suite names are aliases of one fixture, so they differ only in
 * how the tests are grouped in a report. Tests drive the public calls and use LoadStream to look
 * at the record behind a handle. A failed read or write leaves a sticky status that later calls
 * return. CloseFileStream releases a file stream but only marks a memory stream closed, so that
 * one still needs TakeMemoryStreamBlock or CloseMemoryStream.
 */
#include "document/stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <numeric>
#include <random>

#include "document/file_io.h"
#include "document/stream_record.h"
#include "engine/services/modules.h"
#include "fakes/failing_allocator.h"
#include "fakes/stand_in_files.h"
#include "stream_test_support.h"

namespace vel {
namespace {

using testing_support::Bytes;
using testing_support::ScratchFolder;
using StreamHandles = testing_support::StreamTest;
using StreamMemory = testing_support::StreamTest;
using StreamBuffer = testing_support::StreamTest;
using StreamCountOnly = testing_support::StreamTest;
using StreamFile = testing_support::StreamTest;

// The i / 251 term keeps the bytes from repeating every 256 positions: byte 0 is 0, while byte 256
// is 1792 + 1, which wraps to 1. Data that lands a whole 256 bytes off is therefore noticed.
Bytes Sequence(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns a Status. Reading the statistics works on a stream that has already failed.
Status StickyOf(StreamHandle h) {
  StreamStatistics stats;
  EXPECT_EQ(GetStreamStatistics(h, &stats), kStatusOk);
  return stats.stickyError;
}

// All kinds of stream draw from one sequence of handles. Closing b frees 2, so d gets 2, and only
// then does e move on to the unused 4. The exact numbers hold only if no other stream is open when
// the test starts.
TEST_F(StreamHandles, FirstHandleIsOneAndAFreedHandleComesBackFirst) {
  StreamHandle a = 0, b = 0, c = 0, d = 0, e = 0;
  ASSERT_EQ(OpenMemoryStream(0, true, &a), kStatusOk);
  ASSERT_EQ(OpenCountOnlyStream(&b), kStatusOk);
  ASSERT_EQ(OpenMemoryStream(16, false, &c), kStatusOk);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  CloseMemoryStream(b);
  ASSERT_EQ(OpenCountOnlyStream(&d), kStatusOk);
  EXPECT_EQ(d, 2);
  ASSERT_EQ(OpenCountOnlyStream(&e), kStatusOk);
  EXPECT_EQ(e, 4);
  for (StreamHandle h : {a, c, d, e}) CloseMemoryStream(h);
}

TEST_F(StreamHandles, NoStreamAndFreedHandlesAreRefused) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenCountOnlyStream(&h), kStatusOk);
  CloseMemoryStream(h);
  uint8_t byte = 0;
  // The four cases are the value for no stream, a handle that was valid until it was closed, a
  // negative one, and one far beyond those handed out here.
  for (StreamHandle bad : {StreamHandle{0}, h, StreamHandle{-1}, StreamHandle{999}}) {
    EXPECT_NE(StreamWrite(bad, 1, &byte), kStatusOk) << bad;
    EXPECT_NE(StreamRead(bad, 1, &byte), kStatusOk) << bad;
  }
}

TEST_F(StreamHandles, WithoutAStreamTableNothingOpens) {
  ShutdownEngine(ProgramModules());
  // Starts at a nonzero value to show that a failed open overwrites the caller's handle with
  // kNoStream.
  StreamHandle h = 5;
  EXPECT_EQ(OpenMemoryStream(0, true, &h), kStatusOutOfMemory);
  EXPECT_EQ(h, kNoStream);
  // The engine is started again so that whatever runs after this test does not find it shut down.
  ASSERT_NE(InitEngine(ProgramModules()), 0);
}

TEST_F(StreamMemory, GrowingPastTheFirstBlockAddsOneChunkAndTakesAsOneBlock) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
  const Bytes data = Sequence(3000);
  ASSERT_EQ(StreamWrite(h, 3000, data.data()), kStatusOk);
  StreamRecord r;
  ASSERT_TRUE(LoadStream(h, &r));
  EXPECT_EQ(r.capacity, 2048u);
  ASSERT_NE(r.chunks, nullptr);
  EXPECT_EQ(r.chunks->next, nullptr);
  // The first block holds 2048 of the 3000 bytes, so the single chunk must have room for at least
  // the other 952.
  EXPECT_GE(r.chunks->size, 952u);
  // On a memory stream this keeps the record and the content, which is why the block can still be
  // taken below.
  EXPECT_EQ(CloseFileStream(h, nullptr), kStatusOk);
  uint32_t size = 0;
  void* block = TakeMemoryStreamBlock(h, &size);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(size, 3000u);
  EXPECT_EQ(std::memcmp(block, data.data(), 3000), 0);
  // The block taken from a stream belongs to the caller, who must free it.
  FreeMemory(block);
  EXPECT_FALSE(LoadStream(h, &r));  // taking frees the stream
}

TEST_F(StreamMemory, ManySmallWritesKeepTheirOrderAndGrowByAFractionOfTheLength) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(100, true, &h), kStatusOk);
  const Bytes data = Sequence(100 * 1024);
  for (size_t at = 0; at < data.size(); at += 1000) {
    // The last write is shorter: 102400 bytes make 102 writes of 1000 and one of 400.
    const auto n = static_cast<uint32_t>(std::min<size_t>(1000, data.size() - at));
    ASSERT_EQ(StreamWrite(h, n, data.data() + at), kStatusOk);
  }
  StreamRecord r;
  ASSERT_TRUE(LoadStream(h, &r));
  int chunks = 0;
  for (MemoryChunk* c = r.chunks; c != nullptr; c = c->next) ++chunks;
  // Chunks grow with the stream: far fewer than one per write.
  EXPECT_LT(chunks, 40);
  EXPECT_EQ(Content(h), data);
  CloseMemoryStream(h);
}

TEST_F(StreamMemory, AStreamLikeAClosedOneReusesItsChunks) {
  const Bytes first = Sequence(300 * 1024);
  // The same bytes in reverse order, so content left over in a reused chunk would not pass for the
  // new data.
  const Bytes second(first.rbegin(), first.rend());
  // Returns the stream open; the caller has to close it. The checks are EXPECT because ASSERT
  // cannot be used in a lambda that returns a value.
  auto fill = [](const Bytes& data) {
    StreamHandle h = 0;
    EXPECT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
    for (size_t at = 0; at < data.size(); at += 700) {
      const auto n = static_cast<uint32_t>(std::min<size_t>(700, data.size() - at));
      EXPECT_EQ(StreamWrite(h, n, data.data() + at), kStatusOk);
    }
    return h;
  };
  // Empties the store of spare chunks first, so the ones found later can only come from the stream
  // closed on the next line.
  FreeSpareMemoryChunks();
  CloseMemoryStream(fill(first));
  {
    // Only the first block is new: every chunk comes from the closed stream.
    fakes::FailingAllocator fail(1);
    const StreamHandle h = fill(second);
    ASSERT_NE(h, kNoStream);
    EXPECT_EQ(Content(h), second);
    CloseMemoryStream(h);
  }
  // Gives back the chunks that closing the second stream left as spares, so later tests do not
  // start with them.
  FreeSpareMemoryChunks();
}

TEST_F(StreamMemory, WritesAndReadsAnywhereAgreeWithAFlatCopy) {
  // Forward, backward and overlapping accesses across many chunks: the
  // chunk of the last access is where the next search starts.
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(64, true, &h), kStatusOk);
  Bytes flat;
  std::mt19937 random(7);
  for (int step = 0; step < 3000; ++step) {
    // The + 1 lets a write start exactly at the end and so append, but never beyond it, which
    // would leave a gap. On the first step flat is empty and the result is always 0.
    const auto at = static_cast<uint32_t>(random() % (flat.size() + 1));
    // Every fiftieth step may write up to 5000 bytes, the others up to 300, so both long spans and
    // small patches occur. The fixed seed makes a failing step repeatable.
    const uint32_t n = 1 + random() % (step % 50 == 0 ? 5000 : 300);
    Bytes data(n);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    ASSERT_EQ(StreamSeek(h, at, kSeekSet), kStatusOk);
    ASSERT_EQ(StreamWrite(h, n, data.data()), kStatusOk);
    if (flat.size() < at + n) flat.resize(at + n);
    std::copy(data.begin(), data.end(), flat.begin() + at);
    const auto from = static_cast<uint32_t>(random() % flat.size());
    // At most the bytes between from and the end, so the read never hits the end of data and
    // leaves no sticky status for the next step.
    const auto count = static_cast<uint32_t>(1 + random() % (flat.size() - from));
    Bytes back(count);
    ASSERT_EQ(StreamSeek(h, from, kSeekSet), kStatusOk);
    ASSERT_EQ(StreamRead(h, count, back.data()), kStatusOk);
    ASSERT_TRUE(std::equal(back.begin(), back.end(), flat.begin() + from)) << step;
  }
  EXPECT_EQ(Content(h), flat);
  CloseMemoryStream(h);
}

TEST_F(StreamMemory, OverwritesInPlaceAcrossTheEndOfTheFirstBlock) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
  Bytes data = Sequence(3000);
  ASSERT_EQ(StreamWrite(h, 3000, data.data()), kStatusOk);
  // The first block ends at 2048, so a 16 byte write at 2040 puts 8 bytes there and 8 in the
  // chunk. It stays inside the written data, so the length must remain 3000.
  ASSERT_EQ(StreamSeek(h, 2040, kSeekSet), kStatusOk);
  const Bytes patch(16, 0xAB);
  ASSERT_EQ(StreamWrite(h, 16, patch.data()), kStatusOk);
  std::copy(patch.begin(), patch.end(), data.begin() + 2040);
  uint32_t length = 0;
  ASSERT_EQ(GetStreamLength(h, &length), kStatusOk);
  EXPECT_EQ(length, 3000u);
  EXPECT_EQ(Content(h), data);
  CloseMemoryStream(h);
}

// One read too long blocks everything after it, even a write or a relative seek by 0. Seeking with
// kSeekSet clears the status, and the 6 bytes from position 4 to 10 can then be read.
TEST_F(StreamMemory, ReadingPastTheWrittenDataIsStickyUntilAnAbsoluteSeek) {
  StreamHandle h = MemoryOver(Sequence(10));
  Bytes out(11);
  EXPECT_EQ(StreamRead(h, 11, out.data()), kStatusEndOfData);
  EXPECT_EQ(StreamRead(h, 1, out.data()), kStatusEndOfData);
  EXPECT_EQ(StreamWrite(h, 1, out.data()), kStatusEndOfData);
  EXPECT_EQ(StreamSeek(h, 0, kSeekCurrent), kStatusEndOfData);
  EXPECT_EQ(StreamSeek(h, 4, kSeekSet), kStatusOk);
  ASSERT_EQ(StreamRead(h, 6, out.data()), kStatusOk);
  EXPECT_EQ(out[0], Sequence(10)[4]);
  CloseMemoryStream(h);
}

// Position 100, just after the last byte, is allowed, while 101 counts as past the end. From 100,
// moving by -101 would give -1, which is an invalid argument rather than end of data.
TEST_F(StreamMemory, SeeksFromTheEndAndRefusesPositionsPastIt) {
  StreamHandle h = MemoryOver(Sequence(100));
  uint32_t at = 0;
  ASSERT_EQ(StreamSeek(h, -10, kSeekEnd), kStatusOk);
  ASSERT_EQ(StreamTell(h, &at), kStatusOk);
  EXPECT_EQ(at, 90u);
  EXPECT_EQ(StreamSeek(h, 101, kSeekSet), kStatusEndOfData);
  EXPECT_EQ(StreamSeek(h, 100, kSeekSet), kStatusOk);
  EXPECT_EQ(StreamSeek(h, -101, kSeekCurrent), kStatusInvalidArgument);
  CloseMemoryStream(h);
}

TEST_F(StreamMemory, RunningOutOfMemoryIsStickyAndKeepsTheContent) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
  // Exactly fills the first block, so the next byte needs a chunk.
  const Bytes data = Sequence(2048);
  ASSERT_EQ(StreamWrite(h, 2048, data.data()), kStatusOk);
  FreeSpareMemoryChunks();  // the chunk must be a new allocation
  {
    fakes::FailingAllocator fail(0);
    EXPECT_EQ(StreamWrite(h, 10, data.data()), kStatusOutOfMemory);
  }
  // The allocator works again here, so this failure comes from the status kept in the stream.
  EXPECT_EQ(StreamWrite(h, 1, data.data()), kStatusOutOfMemory);
  StreamStatistics stats;
  ASSERT_EQ(GetStreamStatistics(h, &stats), kStatusOk);
  EXPECT_EQ(stats.length, 2048u);
  EXPECT_EQ(stats.stickyError, kStatusOutOfMemory);
  // A failed stream gives nothing away, even after it was closed.
  EXPECT_EQ(CloseFileStream(h, nullptr), kStatusOutOfMemory);
  uint32_t size = 99;
  EXPECT_EQ(TakeMemoryStreamBlock(h, &size), nullptr);
  EXPECT_EQ(size, 0u);
  // Taking returned no block and did not release the failed stream, so it still has to be closed.
  CloseMemoryStream(h);
}

TEST_F(StreamMemory, ClosingMarksTheStreamSoWritesFailButTheContentCanBeTaken) {
  StreamHandle h = MemoryOver(Sequence(5));
  StreamStatistics stats;
  EXPECT_EQ(CloseFileStream(h, &stats), kStatusOk);
  EXPECT_EQ(stats.length, 5u);
  EXPECT_EQ(stats.reserved, 0u);
  uint8_t b = 0;
  EXPECT_EQ(StreamWrite(h, 1, &b), kStatusStreamClosed);
  // A closed mark alone is not reported as a failure here, unlike the write just above.
  EXPECT_EQ(ClearStreamClosedError(h), kStatusOk);
  uint32_t size = 0;
  void* block = TakeMemoryStreamBlock(h, &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size), Sequence(5));
  FreeMemory(block);
}

TEST_F(StreamMemory, OnABlockReadsItAndCopyLeavesTheCallersDataAlone) {
  const Bytes data = Sequence(40);
  // The stream takes ownership of this block, so it comes from the engine's allocator and the test
  // does not free it itself.
  void* block = AllocWithReserve(40, 0);
  std::memcpy(block, data.data(), 40);
  StreamHandle owned = 0;
  ASSERT_EQ(OpenMemoryStreamOnBlock(block, 40, &owned), kStatusOk);
  StreamRecord r;
  ASSERT_TRUE(LoadStream(owned, &r));
  EXPECT_EQ(r.padded, 1u);
  EXPECT_EQ(Content(owned), data);
  CloseMemoryStream(owned);  // frees the block

  StreamHandle copy = 0;
  ASSERT_EQ(OpenMemoryStreamCopy(40, data.data(), &copy), kStatusOk);
  ASSERT_TRUE(LoadStream(copy, &r));
  EXPECT_EQ(r.padded, 0u);
  const Bytes patch(4, 0);
  ASSERT_EQ(StreamWrite(copy, 4, patch.data()), kStatusOk);
  EXPECT_EQ(data, Sequence(40));
  CloseMemoryStream(copy);
}

// The buffer must hold all 30 bytes, not just the 23 after position 7. The read starts at the
// beginning of the stream wherever the position is, and leaves the position at 7.
TEST_F(StreamMemory, ReadsOfTheWholeStreamNeedRoomForAllOfIt) {
  StreamHandle h = MemoryOver(Sequence(30));
  ASSERT_EQ(StreamSeek(h, 7, kSeekSet), kStatusOk);
  Bytes out(29);
  EXPECT_EQ(ReadWholeStream(h, out.data(), 29), kStatusBufferTooSmall);
  out.resize(30);
  EXPECT_EQ(ReadWholeStream(h, out.data(), 30), kStatusOk);
  EXPECT_EQ(out, Sequence(30));
  uint32_t at = 0;
  ASSERT_EQ(StreamTell(h, &at), kStatusOk);
  EXPECT_EQ(at, 7u);
  CloseMemoryStream(h);
}

TEST_F(StreamMemory, NewBlocksAreNeverLargerThanWhatRemains) {
  StreamHandle h = MemoryOver(Sequence(100));
  void* block = nullptr;
  // Asking for far more than the 100 bytes present gives end of data, not out of memory, and the
  // pointer stays null.
  EXPECT_EQ(ReadStreamToNewBlock(h, 0x7FFFFFFF, &block), kStatusEndOfData);
  EXPECT_EQ(block, nullptr);
  // Clears the sticky end of data; without this the valid read below would fail too.
  ASSERT_EQ(StreamSeek(h, 0, kSeekSet), kStatusOk);
  ASSERT_EQ(ReadStreamToNewBlock(h, 100, &block), kStatusOk);
  EXPECT_EQ(std::memcmp(block, Sequence(100).data(), 100), 0);
  FreeMemory(block);
  CloseMemoryStream(h);
}

TEST_F(StreamBuffer, AFullBufferGives35AndTheStreamStaysWhereItWas) {
  uint8_t buffer[10] = {};
  StreamHandle h = 0;
  ASSERT_EQ(OpenBufferStream(buffer, sizeof buffer, true, &h), kStatusOk);
  const Bytes data = Sequence(8);
  ASSERT_EQ(StreamWrite(h, 8, data.data()), kStatusOk);
  // 8 + 4 would need 12 bytes and the buffer has 10, so the write is refused as a whole instead of
  // storing the 2 that fit. Position and length both stay 8.
  EXPECT_EQ(StreamWrite(h, 4, data.data()), kStatusBufferFull);
  EXPECT_EQ(buffer[8], 0);
  EXPECT_EQ(StickyOf(h), kStatusBufferFull);
  StreamRecord r;
  ASSERT_TRUE(LoadStream(h, &r));
  EXPECT_EQ(r.position, 8u);
  EXPECT_EQ(r.length, 8u);
  CloseMemoryStream(h);
}

TEST_F(StreamBuffer, ReadsStopAtTheWrittenLength) {
  uint8_t buffer[10] = {};
  StreamHandle h = 0;
  ASSERT_EQ(OpenBufferStream(buffer, sizeof buffer, false, &h), kStatusOk);
  const Bytes data = Sequence(6);
  ASSERT_EQ(StreamWrite(h, 6, data.data()), kStatusOk);
  ASSERT_EQ(StreamSeek(h, 0, kSeekSet), kStatusOk);
  Bytes out(7);
  // The buffer has 10 bytes but only 6 were written, and the written length is the limit.
  EXPECT_EQ(StreamRead(h, 7, out.data()), kStatusEndOfData);
  ASSERT_EQ(StreamSeek(h, 0, kSeekSet), kStatusOk);
  ASSERT_EQ(StreamRead(h, 6, out.data()), kStatusOk);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
  CloseMemoryStream(h);
}

TEST_F(StreamCountOnly, CountsWhatIsWrittenAndKeepsNothing) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenCountOnlyStream(&h), kStatusOk);
  const Bytes data = Sequence(12);
  ASSERT_EQ(StreamWrite(h, 5, data.data()), kStatusOk);
  ASSERT_EQ(StreamWrite(h, 7, data.data()), kStatusOk);
  uint32_t length = 0;
  ASSERT_EQ(GetStreamLength(h, &length), kStatusOk);
  EXPECT_EQ(length, 12u);
  // Filled with 0x55 so the check shows that the read really stores zeros and does not just leave
  // the output alone.
  Bytes out(3, 0x55);
  ASSERT_EQ(StreamSeek(h, 0, kSeekSet), kStatusOk);
  EXPECT_EQ(StreamRead(h, 3, out.data()), kStatusOk);
  EXPECT_EQ(out, Bytes(3, 0));
  CloseMemoryStream(h);
}

TEST_F(StreamFile, WrittenBytesReadBackAndTheEndIsReported) {
  ScratchFolder folder;
  const std::u16string path = folder.WideFile("data.bin");
  StreamHandle h = 0;
  ASSERT_EQ(OpenFileStreamForWrite(path.c_str(), &h), kStatusOk);
  const Bytes data = Sequence(500);
  ASSERT_EQ(StreamWrite(h, 500, data.data()), kStatusOk);
  EXPECT_EQ(CloseFileStream(h, nullptr), kStatusOk);
  // Reads the file without going through a stream, so a mistake shared by stream writing and
  // reading cannot hide.
  EXPECT_EQ(testing_support::ReadBytes(folder.File("data.bin")), data);

  ASSERT_EQ(OpenFileStreamForRead(path.c_str(), &h), kStatusOk);
  StreamRecord r;
  ASSERT_TRUE(LoadStream(h, &r));
  EXPECT_EQ(r.length, 500u);
  EXPECT_EQ(r.padded, 1u);
  Bytes out(500);
  ASSERT_EQ(StreamRead(h, 500, out.data()), kStatusOk);
  EXPECT_EQ(out, data);
  EXPECT_EQ(StreamRead(h, 1, out.data()), kStatusEndOfData);
  // A relative seek does not clear the end of data, on files as in memory; the absolute one below
  // does.
  EXPECT_EQ(StreamSeek(h, 1, kSeekCurrent), kStatusEndOfData);
  EXPECT_EQ(StreamSeek(h, 499, kSeekSet), kStatusOk);
  ASSERT_EQ(StreamRead(h, 1, out.data()), kStatusOk);
  EXPECT_EQ(out[0], data[499]);
  // The end of the data does not make the close fail.
  EXPECT_EQ(StreamRead(h, 1, out.data()), kStatusEndOfData);
  EXPECT_EQ(CloseFileStream(h, nullptr), kStatusOk);
}

TEST_F(StreamFile, OpenFailuresAreMapped) {
  ScratchFolder folder;
  StreamHandle h = 7;
  EXPECT_EQ(OpenFileStreamForRead(folder.WideFile("missing").c_str(), &h), kStatusFileNotFound);
  EXPECT_EQ(h, kNoStream);
  // 0xD800 is the first half of a surrogate pair and has no second half after it, so the name has
  // no valid UTF-8 form.
  const char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(OpenFileStreamForWrite(unpaired, &h), kStatusBadFileName);
  EXPECT_EQ(OpenFileStreamForWrite(folder.WideFile("no/such/folder").c_str(), &h),
            kStatusFileNotFound);
}

TEST_F(StreamFile, ADiskFullWriteIsStickyAndReportedByTheClose) {
  ScratchFolder folder;
  StreamHandle h = 0;
  ASSERT_EQ(OpenFileStreamForWrite(folder.WideFile("full.bin").c_str(), &h), kStatusOk);
  const Bytes data = Sequence(64);
  ASSERT_EQ(StreamWrite(h, 64, data.data()), kStatusOk);
  fakes::FileCallAnswers hooks;
  // Stands in for fwrite: no items written, with errno giving the reason that the stream maps to
  // kStatusDiskFull.
  hooks.write = [](const void*, size_t, size_t, FILE*) -> size_t {
    errno = ENOSPC;
    return 0;
  };
  {
    fakes::StandInFiles full;
    full.answers = hooks;
    EXPECT_EQ(StreamWrite(h, 10, data.data()), kStatusDiskFull);
  }
  // The real file calls are back, so only the sticky status can make this write fail. The failed
  // bytes are not counted and the length stays 64.
  EXPECT_EQ(StreamWrite(h, 10, data.data()), kStatusDiskFull);
  StreamStatistics stats;
  ASSERT_EQ(GetStreamStatistics(h, &stats), kStatusOk);
  EXPECT_EQ(stats.length, 64u);
  // Unlike end of data, a write error is passed on by the close, so a caller that checks only the
  // close still learns that the file is incomplete.
  EXPECT_EQ(CloseFileStream(h, nullptr), kStatusDiskFull);
}

// The write succeeds and only the sync fails, so the close is the one place where the caller can
// see it. The handle is gone even then and must not be closed again.
TEST_F(StreamFile, AFailedSyncMakesTheCloseFail) {
  ScratchFolder folder;
  StreamHandle h = 0;
  ASSERT_EQ(OpenFileStreamForWrite(folder.WideFile("sync.bin").c_str(), &h), kStatusOk);
  ASSERT_EQ(StreamWrite(h, 3, "abc"), kStatusOk);
  fakes::FileCallAnswers hooks;
  hooks.sync = [](int) {
    errno = EIO;
    return -1;
  };
  {
    fakes::StandInFiles failing;
    failing.answers = hooks;
    EXPECT_EQ(CloseFileStream(h, nullptr), kStatusOsFailure);
  }
  StreamRecord r;
  EXPECT_FALSE(LoadStream(h, &r));  // the slot is free all the same
}

TEST_F(StreamFile, TemporaryStreamsGetAFreshNameBesideTheTarget) {
  ScratchFolder folder;
  std::u16string temp;
  StreamHandle h = 0;
  ASSERT_EQ(OpenTempFileStreamForWrite(folder.WideFile("doc.vel").c_str(), &temp, &h), kStatusOk);
  ASSERT_EQ(StreamWrite(h, 2, "ok"), kStatusOk);
  ASSERT_EQ(CloseFileStream(h, nullptr), kStatusOk);
  std::string native;
  // The stream reports the chosen name in UTF-16, while std::filesystem is given the UTF-8 form
  // here.
  ASSERT_TRUE(WidePathToUtf8(temp.c_str(), &native));
  EXPECT_EQ(std::filesystem::path(native).parent_path(), folder.Path());
  // rfind with position 0 matches only at the start, so this checks that the name begins with tmp.
  EXPECT_EQ(std::filesystem::path(native).filename().string().rfind("tmp", 0), 0u);
  // Closing leaves the temporary file in place under its own name; what happens to it next is up
  // to the caller.
  EXPECT_EQ(testing_support::ReadBytes(native), (Bytes{'o', 'k'}));
}

}  // namespace
}  // namespace vel
