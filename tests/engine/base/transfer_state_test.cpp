// Free state, class data and the record helpers of the transfer protocol.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "transfer_fixture.h"

namespace vel {
namespace {

using testing_transfer::BufferEnd;
using testing_transfer::GetDouble;
using testing_transfer::ObjectEnd;
using testing_transfer::PutDouble;

// Objects of this fixture carry 16 bytes of state (two doubles) after the
// header, and a 12-byte class block after that.
constexpr int32_t kStateOffset = static_cast<int32_t>(sizeof(GObj));
// Class data starts right behind the two doubles. Tests that use the class block and those that
// use the state therefore touch different bytes of the same object.
constexpr int32_t kClassDataOffset = kStateOffset + 16;

class TransferStateTest : public testing_transfer::SketchFixture {
 protected:
  void SetUp() override {
    SketchFixture::SetUp();
    savedSize_ = ClassTable()[ToIndex(ObjectClass::Point)].instanceSize;
    // The class table outlives a single test, so the old size is kept for TearDown. The 32 extra
    // bytes hold 16 of state and leave 16 from kClassDataOffset on, enough for the largest layout
    // used here, the 14 bytes of CountedValues.
    MutableClass(ObjectClass::Point)->instanceSize = sizeof(GObj) + 32;
  }
  void TearDown() override {
    // The base fixture is torn down while the enlarged size is still in the table; the saved size
    // goes back after that.
    SketchFixture::TearDown();
    MutableClass(ObjectClass::Point)->instanceSize = savedSize_;
  }
  // Depends on SetUp having enlarged the Point size: the two doubles lie beyond sizeof(GObj).
  GObj* MakeState(double x, double y) {
    GObj* obj = Make(ToIndex(ObjectClass::Point));
    SetState(obj, x, y);
    return obj;
  }
  static void SetState(GObj* obj, double x, double y) {
    // The state has no declared struct, so it is reached as raw bytes. memcpy moves the doubles
    // without alignment or aliasing demands on that address.
    auto* base = reinterpret_cast<uint8_t*>(obj) + kStateOffset;
    std::memcpy(base, &x, 8);
    std::memcpy(base + 8, &y, 8);
  }
  static std::pair<double, double> State(const GObj* obj) {
    const auto* base = reinterpret_cast<const uint8_t*>(obj) + kStateOffset;
    double x = 0, y = 0;
    std::memcpy(&x, base, 8);
    std::memcpy(&y, base + 8, 8);
    return {x, y};
  }
  // The first 16 is the size in memory and the second the size in a file, as the size query test
  // shows with 16 and 12. Here both forms hold two doubles.
  static Status Move(TransferContext* ctx) {
    return TransferObjectState(ctx, kStateOffset, 16, 16, CopyDoublesConverter);
  }

 private:
  uint32_t savedSize_ = 0;
};

TEST_F(TransferStateTest, SizeQueryAnswersTheFormOfTheDestination) {
  GObj* obj = MakeState(1, 2);
  // Different sizes, 16 in memory and 12 in a file, reveal which one was picked. A file
  // destination must report 12, a memory or object destination 16. The destination has a kind but
  // no buffer, so a size query must answer without writing data.
  for (auto [kind, expected] : {std::pair{kEndpointFile, 12}, std::pair{kEndpointMemory, 16},
                                std::pair{kEndpointObject, 16}}) {
    TransferEndpoint dst;
    dst.kind = kind;
    TransferContext ctx = Context(kTransferSize, ObjectEnd(obj), dst);
    EXPECT_EQ(TransferObjectState(&ctx, kStateOffset, 16, 12, CopyBytesConverter), kStatusOk);
    EXPECT_EQ(ctx.destination.size, expected);
  }
}

TEST_F(TransferStateTest, ObjectToFileAndBackIsLittleEndian) {
  GObj* obj = MakeState(1.25, -3.5);
  std::vector<uint8_t> record(16, 0);
  TransferContext write = Context(kTransferCopy, ObjectEnd(obj), BufferEnd(kEndpointFile, record));
  ASSERT_EQ(Move(&write), kStatusOk);
  EXPECT_EQ(record[7], 0x3f);  // 1.25 = 0x3FF4000000000000, high byte last
  EXPECT_EQ(record[6], 0xf4);
  // The first value is checked byte by byte and the second through the fixture's reader, so both
  // the byte order and the place of the second field at offset 8 are pinned.
  EXPECT_EQ(GetDouble(record, 8), -3.5);

  // The target starts as zeros, so a read that moved nothing could not pass for a round trip.
  GObj* copy = MakeState(0, 0);
  TransferContext read = Context(kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(copy));
  ASSERT_EQ(Move(&read), kStatusOk);
  EXPECT_EQ(State(copy), State(obj));

  // Memory buffer and object to object.
  std::vector<uint8_t> memory(16, 0);
  TransferContext save = Context(kTransferCopy, ObjectEnd(obj), BufferEnd(kEndpointMemory, memory));
  ASSERT_EQ(Move(&save), kStatusOk);
  GObj* third = MakeState(0, 0);
  TransferContext restore =
      Context(kTransferCopy, BufferEnd(kEndpointMemory, memory), ObjectEnd(third));
  ASSERT_EQ(Move(&restore), kStatusOk);
  EXPECT_EQ(State(third), State(obj));
}

TEST_F(TransferStateTest, ShortFileRecordKeepsTheMissingFieldsDefault) {
  struct Case {
    size_t bytes;
    Status status;
    std::pair<double, double> expected;
  };
  // With 8 bytes the first double becomes 5.0 and the second stays 2.0. With 24 bytes both are
  // read and the surplus 8 merely raise the status. With 4 bytes not even one double is complete,
  // so both old values stay; half a field must not be applied.
  for (const Case& c :
       {Case{8, kStatusShortRecord, {5.0, 2.0}}, Case{24, kStatusLongRecord, {5.0, 6.0}},
        Case{4, kStatusShortRecord, {1.0, 2.0}}}) {
    std::vector<uint8_t> record(c.bytes, 0);
    // PutDouble fills eight bytes, so a field is written just when the record has room for it; the
    // 4-byte record stays zero.
    if (c.bytes >= 8) PutDouble(record, 0, 5.0);
    if (c.bytes >= 16) PutDouble(record, 8, 6.0);
    GObj* obj = MakeState(1.0, 2.0);
    TransferContext ctx = Context(kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(obj));
    EXPECT_EQ(Move(&ctx), c.status) << c.bytes;
    EXPECT_EQ(State(obj), c.expected) << c.bytes;
  }
}

TEST_F(TransferStateTest, SwapTwiceRestoresTheState) {
  GObj* obj = MakeState(1.0, 2.0);
  std::vector<uint8_t> saved(16, 0);
  const double other[2] = {7.0, 8.0};
  std::memcpy(saved.data(), other, 16);
  const std::vector<uint8_t> original = saved;
  // The same context serves both swaps. Its buffer end must still describe the full 16 bytes after
  // the first one, as the advance flag is not set here.
  TransferContext swap = Context(kTransferSwap, BufferEnd(kEndpointMemory, saved), ObjectEnd(obj));
  ASSERT_EQ(Move(&swap), kStatusOk);
  EXPECT_EQ(State(obj), std::make_pair(7.0, 8.0));
  ASSERT_EQ(Move(&swap), kStatusOk);
  EXPECT_EQ(State(obj), std::make_pair(1.0, 2.0));
  // Checking the object alone would miss a swap that copies one way; the buffer has to get its
  // first contents back as well.
  EXPECT_EQ(saved, original);

  // A buffer too small for the state is refused untouched.
  std::vector<uint8_t> small(8, 0x55);
  // The buffer has 8 bytes and the state needs 16. A swap that started before checking would leave
  // part of the object in the buffer, which the 0x55 pattern would show.
  TransferContext tight = Context(kTransferSwap, BufferEnd(kEndpointMemory, small), ObjectEnd(obj));
  EXPECT_EQ(Move(&tight), kStatusMalformed);
  EXPECT_EQ(small, std::vector<uint8_t>(8, 0x55));
}

TEST_F(TransferStateTest, FieldsOutsideTheRecordAndBadEndpointsAreRefused) {
  GObj* obj = MakeState(1.0, 2.0);
  std::vector<uint8_t> memory(64, 0);
  TransferContext ctx = Context(kTransferCopy, ObjectEnd(obj), BufferEnd(kEndpointMemory, memory));
  // Starting 8 bytes before the end of the allocation, a 16-byte field would run 8 bytes past it.
  // The object's own allocatedSize sets the limit, and the buffer of 64 bytes is large enough not
  // to be the cause of the refusal.
  EXPECT_EQ(TransferObjectState(&ctx, static_cast<int32_t>(obj->allocatedSize) - 8, 16, 16,
                                CopyBytesConverter),
            kStatusMissingBlock);
  // An offset of -4 would start in front of the object, so it is refused like one that runs past
  // the end.
  EXPECT_EQ(TransferObjectState(&ctx, -4, 8, 8, CopyBytesConverter), kStatusMissingBlock);
  TransferEndpoint stale;
  // An object number that leads to no object gives the missing block status instead of a pointer
  // to follow.
  stale.object = 9999;
  TransferContext gone = Context(kTransferCopy, stale, BufferEnd(kEndpointMemory, memory));
  EXPECT_EQ(Move(&gone), kStatusMissingBlock);
  std::vector<uint8_t> record(16, 0);
  TransferEndpoint negative = BufferEnd(kEndpointFile, record);
  // A negative size is malformed, not a short record: a short record would have kept the old
  // fields and reported kStatusShortRecord.
  negative.size = -8;
  TransferContext bad = Context(kTransferCopy, negative, ObjectEnd(obj));
  EXPECT_EQ(Move(&bad), kStatusMalformed);
  // The object was the destination of the malformed copy, so its state must be what it was at the
  // start.
  EXPECT_EQ(State(obj), std::make_pair(1.0, 2.0));
}

TEST_F(TransferStateTest, AdvanceReadsConsecutiveFields) {
  std::vector<uint8_t> memory(32, 0);
  const double values[4] = {1, 2, 3, 4};
  std::memcpy(memory.data(), values, 32);
  GObj* a = MakeState(0, 0);
  GObj* b = MakeState(0, 0);
  TransferContext ctx = Context(kTransferCopy, BufferEnd(kEndpointMemory, memory), ObjectEnd(a));
  // With this flag a successful move takes its bytes off the source end: 32 bytes become 16 after
  // the first state and 0 after the second. Without it both moves would read the values 1 and 2.
  ctx.advance = 1;
  ASSERT_EQ(Move(&ctx), kStatusOk);
  // The destination is replaced while the context stays, since the context carries the position
  // reached in the source.
  ctx.destination = ObjectEnd(b);
  ASSERT_EQ(Move(&ctx), kStatusOk);
  EXPECT_EQ(State(a), std::make_pair(1.0, 2.0));
  EXPECT_EQ(State(b), std::make_pair(3.0, 4.0));
  EXPECT_EQ(ctx.source.size, 0);
  EXPECT_EQ(Move(&ctx), kStatusMalformed);  // nothing left
}

TEST_F(TransferStateTest, PositionStateOfScreenPlacedObjects) {
  GObj* obj = Make(ToIndex(ObjectClass::Caption));
  // The negative and the larger values show sign and byte order: 300 is 0x012C and is stored as 2C
  // 01, and -20000 is 0xB1E0 and is stored as E0 B1.
  obj->screenRect = ShortRect{-3, 4, 300, -20000};
  std::vector<uint8_t> record(8, 0);
  TransferContext write = Context(kTransferCopy, ObjectEnd(obj), BufferEnd(kEndpointFile, record));
  ASSERT_EQ(TransferPositionState(&write), kStatusOk);
  EXPECT_EQ(record, (std::vector<uint8_t>{0xfd, 0xff, 4, 0, 0x2c, 1, 0xe0, 0xb1}));

  GObj* copy = Make(ToIndex(ObjectClass::Caption));
  TransferContext read = Context(kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(copy));
  ASSERT_EQ(TransferPositionState(&read), kStatusOk);
  EXPECT_EQ(copy->screenRect, obj->screenRect);

  std::vector<uint8_t> longer = record;
  // Two bytes beyond the eight needed raise the status to long record, yet the rectangle is still
  // taken from the first eight.
  longer.resize(10, 0x99);
  GObj* third = Make(ToIndex(ObjectClass::Caption));
  TransferContext readLong =
      Context(kTransferCopy, BufferEnd(kEndpointFile, longer), ObjectEnd(third));
  EXPECT_EQ(TransferPositionState(&readLong), kStatusLongRecord);
  EXPECT_EQ(third->screenRect, obj->screenRect);

  // Six bytes hold three of the four coordinates. Unlike the doubles above, a rectangle is not
  // filled in part: the record is malformed and the old rectangle stays whole.
  std::vector<uint8_t> shorter(record.begin(), record.begin() + 6);
  GObj* fourth = Make(ToIndex(ObjectClass::Caption));
  const ShortRect before = fourth->screenRect;
  TransferContext readShort =
      Context(kTransferCopy, BufferEnd(kEndpointFile, shorter), ObjectEnd(fourth));
  EXPECT_EQ(TransferPositionState(&readShort), kStatusMalformed);
  EXPECT_EQ(fourth->screenRect, before);

  std::vector<uint8_t> saved(8, 0);
  TransferContext save = Context(kTransferCopy, ObjectEnd(obj), BufferEnd(kEndpointMemory, saved));
  ASSERT_EQ(TransferPositionState(&save), kStatusOk);
  // The rectangle is made different first, since copy already equals obj from the read above and a
  // swap that did nothing would pass.
  copy->screenRect = ShortRect{1, 1, 2, 2};
  TransferContext swap = Context(kTransferSwap, BufferEnd(kEndpointMemory, saved), ObjectEnd(copy));
  ASSERT_EQ(TransferPositionState(&swap), kStatusOk);
  EXPECT_EQ(copy->screenRect, obj->screenRect);
}

// A class block of four 16-bit sizes in memory, four 32-bit values in files.
Status WidenSizes(uint8_t* destination, const uint8_t* source, int32_t toMemory, int32_t fromMemory,
                  TransferContext*) {
  // Work is done when exactly one side is in memory form. If both flags agree the loop writes
  // nothing and the status is still kStatusOk, so a plain memory copy has to be made by the caller
  // of this converter.
  for (int i = 0; i < 4; ++i) {
    if (fromMemory && !toMemory) {
      int16_t v = 0;
      std::memcpy(&v, source + 2 * i, 2);
      // Going through a signed 32-bit value extends the sign: -20 is 0xFFEC in memory and becomes
      // 0xFFFFFFEC, stored in the file as EC FF FF FF.
      const int32_t wide = v;
      for (int b = 0; b < 4; ++b) destination[4 * i + b] = static_cast<uint8_t>(wide >> (8 * b));
    } else if (toMemory && !fromMemory) {
      uint32_t wide = 0;
      // The byte is made unsigned 32-bit before the shift; as a promoted int, a high byte of 0x80
      // or more shifted by 24 would not fit in the positive range.
      for (int b = 0; b < 4; ++b) wide |= static_cast<uint32_t>(source[4 * i + b]) << (8 * b);
      // Keeps the low 16 bits, so 0xFFFFFFEC becomes -20 again. The values must fit 16 bits to
      // survive the trip.
      const int16_t v = static_cast<int16_t>(wide);
      std::memcpy(destination + 2 * i, &v, 2);
    }
  }
  return kStatusOk;
}

TEST_F(TransferStateTest, ClassBlockWidensInFilesAndCopiesInMemory) {
  GObj* obj = Make(ToIndex(ObjectClass::Point));
  const int16_t sizes[4] = {10, -20, 300, 4000};
  std::memcpy(reinterpret_cast<uint8_t*>(obj) + kClassDataOffset, sizes, 8);
  // Here the file size, 16, comes before the memory size, 8, the reverse of the order in
  // TransferObjectState. The size queries below pin this.
  auto classBlock = [](TransferContext* c) {
    return TransferClassBlock(c, WidenSizes, 16, 8, kClassDataOffset);
  };

  TransferEndpoint probe;
  probe.kind = kEndpointFile;
  TransferContext size = Context(kTransferSize, ObjectEnd(obj), probe);
  ASSERT_EQ(classBlock(&size), kStatusOk);
  EXPECT_EQ(size.destination.size, 16);
  probe.kind = kEndpointMemory;
  size = Context(kTransferSize, ObjectEnd(obj), probe);
  ASSERT_EQ(classBlock(&size), kStatusOk);
  EXPECT_EQ(size.destination.size, 8);

  std::vector<uint8_t> record(16, 0);
  TransferContext write = Context(kTransferCopy, ObjectEnd(obj), BufferEnd(kEndpointFile, record));
  ASSERT_EQ(classBlock(&write), kStatusOk);
  // The second value starts at byte 4 of the file form, and -20 must arrive with its sign
  // extended.
  EXPECT_EQ(testing_transfer::Word(record, 4), 0xffffffecu);

  GObj* copy = Make(ToIndex(ObjectClass::Point));
  auto sizesOf = [](GObj* o) {
    std::vector<int16_t> v(4);
    std::memcpy(v.data(), reinterpret_cast<uint8_t*>(o) + kClassDataOffset, 8);
    return v;
  };
  TransferContext read = Context(kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(copy));
  ASSERT_EQ(classBlock(&read), kStatusOk);
  EXPECT_EQ(sizesOf(copy), sizesOf(obj));

  // File record to memory buffer narrows; the buffer holds the memory form.
  std::vector<uint8_t> memory(8, 0);
  // No object takes part here. The kind of the two ends alone decides that the converter has to
  // narrow 16 bytes to 8.
  TransferContext narrow =
      Context(kTransferCopy, BufferEnd(kEndpointFile, record), BufferEnd(kEndpointMemory, memory));
  ASSERT_EQ(classBlock(&narrow), kStatusOk);
  EXPECT_EQ(0, std::memcmp(memory.data(), sizes, 8));
  GObj* third = Make(ToIndex(ObjectClass::Point));
  // Both ends are in memory form, for which WidenSizes writes nothing. The equal sizes below
  // therefore show that TransferClassBlock copies the block itself.
  TransferContext fromMemory =
      Context(kTransferCopy, BufferEnd(kEndpointMemory, memory), ObjectEnd(third));
  ASSERT_EQ(classBlock(&fromMemory), kStatusOk);
  EXPECT_EQ(sizesOf(third), sizesOf(obj));

  // Twelve bytes would fill three of the four sizes. The block is refused whole, and the new
  // object keeps the zeros it was made with.
  std::vector<uint8_t> shorter(record.begin(), record.begin() + 12);
  GObj* fourth = Make(ToIndex(ObjectClass::Point));
  TransferContext readShort =
      Context(kTransferCopy, BufferEnd(kEndpointFile, shorter), ObjectEnd(fourth));
  EXPECT_EQ(classBlock(&readShort), kStatusMalformed);
  EXPECT_EQ(sizesOf(fourth), std::vector<int16_t>(4, 0));
  std::vector<uint8_t> longer = record;
  // Four surplus bytes raise the status, but the first 16 are converted. The same object is used
  // again, so its zeros from the refused read must now be replaced.
  longer.resize(20, 0);
  TransferContext readLong =
      Context(kTransferCopy, BufferEnd(kEndpointFile, longer), ObjectEnd(fourth));
  EXPECT_EQ(classBlock(&readLong), kStatusLongRecord);
  EXPECT_EQ(sizesOf(fourth), sizesOf(obj));

  // Writing needs the full 16 bytes of file form; a destination with 12 is refused, not filled as
  // far as it goes.
  std::vector<uint8_t> tooSmall(12, 0);
  TransferContext tight =
      Context(kTransferCopy, ObjectEnd(obj), BufferEnd(kEndpointFile, tooSmall));
  EXPECT_EQ(classBlock(&tight), kStatusMalformed);

  // The buffer has exactly the 8 bytes of the memory form, so the refusal comes from the swap
  // itself and not from a wrong size.
  TransferContext swap = Context(kTransferSwap, BufferEnd(kEndpointMemory, memory), ObjectEnd(obj));
  EXPECT_EQ(classBlock(&swap), kStatusNoSwap);
}

// Variable-size class data: a count (at most 6) and that many 16-bit values
// kept after the header; externally a 16-bit count and the values.
Status CountedValues(int32_t mode, GObj* obj, uint8_t* external, int32_t bytes, int32_t* size) {
  auto* data = reinterpret_cast<uint8_t*>(obj) + kClassDataOffset;
  int16_t count = 0;
  std::memcpy(&count, data, 2);
  // Without external bytes the size comes from the count in the object; with them it comes from
  // the count the record claims. A count of 3 gives 2 + 2 * 3 = 8. A record under 2 bytes has no
  // readable count, so the bare count field is reported.
  if (mode == kBlockSize) {
    if (external == nullptr) {
      *size = 2 + 2 * count;
    } else {
      *size = bytes < 2 ? 2 : 2 + 2 * static_cast<int16_t>(external[0] | (external[1] << 8));
    }
    return kStatusOk;
  }
  int32_t remaining = bytes;
  // The field helpers lower remaining and move p together, so room is checked before each value
  // and a full buffer ends the write as malformed.
  if (mode == kBlockWrite) {
    uint8_t* p = external;
    if (!WriteShortField(&remaining, &p, count)) return kStatusMalformed;
    for (int i = 0; i < count; ++i) {
      int16_t v = 0;
      std::memcpy(&v, data + 2 + 2 * i, 2);
      if (!WriteShortField(&remaining, &p, v)) return kStatusMalformed;
    }
    return kStatusOk;
  }
  const uint8_t* p = external;
  int16_t n = 0;
  // The count comes from the record and decides how far the loop writes into the object, so it is
  // checked first. Six values need 2 + 2 * 6 = 14 bytes, which fits the 16 available there.
  if (!ReadShortField(&remaining, &p, &n) || n < 0 || n > 6) return kStatusMalformed;
  int16_t read = 0;
  for (; read < n; ++read) {
    int16_t v = 0;
    // Running out of bytes is no failure here. The values already stored are kept and the
    // shortfall is left to the caller, which compares sizes.
    if (!ReadShortField(&remaining, &p, &v)) break;
    std::memcpy(data + 2 + 2 * read, &v, 2);
  }
  // The count is stored last and is the number of values read, not the number claimed. For the
  // bytes 3, 0, 7, 0 the record claims three values but the object ends with a count of 1.
  std::memcpy(data, &read, 2);
  return kStatusOk;
}

TEST_F(TransferStateTest, BlockWithConverterAsksForTheExternalSize) {
  GObj* obj = Make(ToIndex(ObjectClass::Point));
  // The first entry is the count, so the external form takes 2 + 3 * 2 = 8 bytes, which the size
  // query below must report.
  const int16_t values[4] = {3, 7, -8, 9};
  std::memcpy(reinterpret_cast<uint8_t*>(obj) + kClassDataOffset, values, 8);

  TransferEndpoint probe;
  probe.kind = kEndpointFile;
  TransferContext size = Context(kTransferSize, ObjectEnd(obj), probe);
  // The 14 is the largest form CountedValues accepts: the count and six values.
  ASSERT_EQ(TransferBlockWithConverter(&size, CountedValues, 14), kStatusOk);
  EXPECT_EQ(size.destination.size, 8);

  std::vector<uint8_t> record(8, 0);
  TransferContext write = Context(kTransferCopy, ObjectEnd(obj), BufferEnd(kEndpointFile, record));
  ASSERT_EQ(TransferBlockWithConverter(&write, CountedValues, 14), kStatusOk);
  EXPECT_EQ(record, (std::vector<uint8_t>{3, 0, 7, 0, 0xf8, 0xff, 9, 0}));

  struct Case {
    std::vector<uint8_t> bytes;
    Status status;
    int16_t count;
  };
  // The second record claims 3 values, so 8 bytes, but has 4: short. The third claims 2, so 6
  // bytes, but has 8: long. CountedValues returns kStatusOk in both cases, so the differing status
  // comes from the comparison of sizes in TransferBlockWithConverter.
  for (const Case& c : {Case{record, kStatusOk, 3}, Case{{3, 0, 7, 0}, kStatusShortRecord, 1},
                        Case{{2, 0, 7, 0, 8, 0, 1, 1}, kStatusLongRecord, 2}}) {
    std::vector<uint8_t> bytes = c.bytes;
    GObj* copy = Make(ToIndex(ObjectClass::Point));
    TransferContext read = Context(kTransferCopy, BufferEnd(kEndpointFile, bytes), ObjectEnd(copy));
    EXPECT_EQ(TransferBlockWithConverter(&read, CountedValues, 14), c.status);
    int16_t count = 0;
    std::memcpy(&count, reinterpret_cast<uint8_t*>(copy) + kClassDataOffset, 2);
    EXPECT_EQ(count, c.count);
  }

  // The record buffer holds a complete block of 8 bytes, so the swap is refused for being a swap.
  TransferContext swap = Context(kTransferSwap, BufferEnd(kEndpointMemory, record), ObjectEnd(obj));
  EXPECT_EQ(TransferBlockWithConverter(&swap, CountedValues, 14), kStatusNoSwap);
}

TEST(TransferCursors, FieldsStopWhenTooFewBytesRemain) {
  const uint8_t bytes[7] = {0x34, 0x12, 0x05, 0x00, 0x11, 0x22, 0x33};
  const uint8_t* p = bytes;
  // The count of bytes left and the cursor must describe the same place. The steps go from 7 to 5
  // after the short, to 3 after the flag, and to 1 after the last short.
  int32_t remaining = 7;
  int16_t s = 0;
  ASSERT_EQ(ReadShortField(&remaining, &p, &s), 1);
  EXPECT_EQ(s, 0x1234);
  int32_t flag = -1;
  ASSERT_EQ(ReadBoolField(&remaining, &p, &flag), 1);
  // The stored flag is 5, and the reader turns any nonzero value into 1. A flag takes two bytes,
  // as the cursor position below confirms.
  EXPECT_EQ(flag, 1);
  uint32_t color = 0;
  EXPECT_EQ(ReadColorField(&remaining, &p, &color), 0);  // only 3 bytes left
  EXPECT_EQ(remaining, 3);
  EXPECT_EQ(p, bytes + 4);
  // The failed color read used up nothing, so a smaller field can still be read from the 3 bytes
  // left.
  ASSERT_EQ(ReadShortField(&remaining, &p, &s), 1);
  EXPECT_EQ(ReadShortField(&remaining, &p, &s), 0);
  EXPECT_EQ(remaining, 1);

  const uint8_t rgbx[4] = {0x10, 0x20, 0x30, 0xff};
  p = rgbx;
  remaining = 4;
  ASSERT_EQ(ReadColorField(&remaining, &p, &color), 1);
  // Red is the lowest byte of the result, and the fourth file byte, 0xff here, is dropped although
  // it counts towards the four bytes used.
  EXPECT_EQ(color, 0x00302010u);
  EXPECT_EQ(remaining, 0);

  uint8_t out[3] = {0, 0, 0xaa};
  uint8_t* w = out;
  remaining = 3;
  ASSERT_EQ(WriteShortField(&remaining, &w, -2), 1);
  // One byte is left and a short needs two. The write must fail before storing its low byte, so
  // the last byte keeps its 0xaa.
  EXPECT_EQ(WriteShortField(&remaining, &w, 5), 0);
  EXPECT_EQ(out[0], 0xfe);
  EXPECT_EQ(out[1], 0xff);
  EXPECT_EQ(out[2], 0xaa);
}

TEST(TransferRecords, CheckTransferSizeActsOnFileSourcesOnly) {
  struct Case {
    int32_t kind;
    int32_t size;
    int32_t maximum;
    int32_t result;
    Status status;
  };
  // The result 1 tells the caller to stop, 0 to go on even when the status is raised. The smallest
  // size is 16 in every case. A maximum of 0 means no upper limit, so 20 bytes pass; a memory
  // source passes with 2 bytes.
  const Case cases[] = {
      {kEndpointFile, 10, 16, 1, kStatusMalformed},  {kEndpointFile, 16, 16, 0, kStatusOk},
      {kEndpointFile, 20, 16, 0, kStatusLongRecord}, {kEndpointFile, 20, 0, 0, kStatusOk},
      {kEndpointFile, -5, 16, 1, kStatusMalformed},  {kEndpointMemory, 2, 16, 0, kStatusOk},
  };
  // The size check looks at the source only: a sketch without objects.
  Sketch sketch(ProgramModules());
  for (const Case& c : cases) {
    TransferContext ctx(sketch);
    ctx.source.kind = c.kind;
    ctx.source.size = c.size;
    Status status = kStatusOk;
    EXPECT_EQ(CheckTransferSize(&ctx, c.maximum, 16, &status), c.result) << c.size;
    EXPECT_EQ(status, c.status) << c.size;
  }
  // The status only ever rises.
  TransferContext ctx(sketch);
  ctx.source.kind = kEndpointFile;
  ctx.source.size = 20;
  // Twenty bytes against a maximum of 16 would report a long record, but the more serious status
  // already present must not be replaced.
  Status status = kStatusOutOfMemory;
  CheckTransferSize(&ctx, 16, 16, &status);
  EXPECT_EQ(status, kStatusOutOfMemory);
}

TEST(TransferRecords, SplitSizedHeader) {
  const uint8_t block[32] = {};
  const uint8_t* end = nullptr;
  const uint8_t* payload = nullptr;
  const uint8_t* rest = nullptr;
  int32_t restSize = -1;
  // The payload starts after 12 bytes of header, and the 8 payload bytes end at 20, leaving 32 -
  // 20 = 12 for the rest.
  ASSERT_EQ(SplitSizedHeader(32, 8, &end, &restSize, block, &payload, &rest), kStatusOk);
  EXPECT_EQ(end, block + 32);
  EXPECT_EQ(payload, block + 12);
  EXPECT_EQ(rest, block + 20);
  EXPECT_EQ(restSize, 12);
  // Header and payload need 20 bytes, so 19 is one too few.
  EXPECT_EQ(SplitSizedHeader(19, 8, &end, &restSize, block, &payload, &rest), kStatusMalformed);
  EXPECT_EQ(SplitSizedHeader(32, -4, &end, &restSize, block, &payload, &rest), kStatusMalformed);
  // Adding the 12 header bytes to this payload size exceeds the largest int32_t, so a plain 32-bit
  // sum could wrap to a negative number and pass the size check.
  EXPECT_EQ(SplitSizedHeader(32, 0x7ffffff8, &end, &restSize, block, &payload, &rest),
            kStatusMalformed);
}

TEST(TransferRecords, SkipPackedString) {
  // Two leading bytes come before the characters. The NUL is at 4, so the string ends at 5 and one
  // pad byte brings the result to 6. The alignment makes even offsets even addresses too.
  alignas(4) uint8_t text[12] = {9, 9, 'a', 'b', 0, 0, 'x', 'y', 0, 0, 0, 0};
  EXPECT_EQ(SkipPackedString(text, text + 12), text + 6);
  // Odd length after the NUL needs no pad.
  alignas(4) uint8_t odd[8] = {9, 9, 'a', 0, 'z', 0, 0, 0};
  EXPECT_EQ(SkipPackedString(odd, odd + 8), odd + 4);
  // The end comes before the NUL, or is exactly reached.
  EXPECT_EQ(SkipPackedString(text, text + 4), nullptr);
  // After the pad the next item would start exactly at the end, which counts as failure: a result
  // has to point at something before the end.
  EXPECT_EQ(SkipPackedString(text, text + 6), nullptr);
  EXPECT_EQ(SkipPackedString(text, text + 2), nullptr);
  // The range ends inside the two leading bytes, so even skipping them would pass the end.
  EXPECT_EQ(SkipPackedString(text, text + 1), nullptr);
}

}  // namespace
}  // namespace vel
