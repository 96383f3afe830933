// Parameter blocks between objects, memory buffers and file records.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/path_class.h"
#include "fakes/failing_allocator.h"
#include "transfer_fixture.h"

namespace vel {
namespace {

using testing_transfer::BufferEnd;
using testing_transfer::ContextIn;
using testing_transfer::GetDouble;
using testing_transfer::ObjectEnd;
using testing_transfer::PutDouble;
using testing_transfer::PutWord;
using testing_transfer::Word;
// Passed to Make as the genus of the circles below. The upper half of a memory code word carries
// this number, while a file record carries kCircleCode in the same place.
constexpr int32_t kCircleRow = 22;  // file code 28
constexpr int32_t kCircleCode = 28;

class TransferParamsTest : public testing_transfer::SketchFixture {};

// A size query leaves its answer in destination.size and needs only the destination's kind, not a
// buffer. Three doubles take 24 bytes. Memory and file forms put a 4-byte code word in front,
// giving 28, while an object keeps the bare 24.
TEST_F(TransferParamsTest, SizeQueryAddsTheCodeWordForBuffersOnly) {
  GObj* obj = Make(ToIndex(ObjectClass::Picture), ConstraintRow::PictureAtPoint);
  SetDoubles(obj, {1, 2, 3});
  struct Case {
    int32_t kind;
    int32_t expected;
  };
  for (const Case& c :
       {Case{kEndpointMemory, 28}, Case{kEndpointFile, 28}, Case{kEndpointObject, 24}}) {
    TransferEndpoint dst;
    dst.kind = c.kind;
    TransferContext ctx = Context(kTransferSize, ObjectEnd(obj), dst);
    EXPECT_EQ(TransferParams24(&ctx), kStatusOk);
    EXPECT_EQ(ctx.destination.size, c.expected) << "kind " << c.kind;
  }
  // The file size governs file records even when the memory form differs.
  TransferEndpoint file;
  file.kind = kEndpointFile;
  TransferContext ctx = Context(kTransferSize, ObjectEnd(obj), file);
  // The first argument is the payload size in a file and the third the size in memory. For a file
  // destination the answer is 10 + 4 = 14, although the object's own block holds 24 bytes.
  EXPECT_EQ(TransferParamBlock(10, &ctx, 24, false, CopyBytesConverter), kStatusOk);
  EXPECT_EQ(ctx.destination.size, 14);
  // Blocks of any size answer from the source's own size.
  std::vector<uint8_t> record(4 + 40, 0);
  TransferEndpoint mem;
  mem.kind = kEndpointMemory;
  ctx = Context(kTransferSize, BufferEnd(kEndpointFile, record), mem);
  EXPECT_EQ(CopyParamBlock(&ctx), kStatusOk);
  EXPECT_EQ(ctx.destination.size, 44);
}

// An unknown code does not stop the copy. The status reports it, the row half of the code word
// becomes Invalid, and the payload is still delivered, so a caller that sees this status has a
// filled buffer.
TEST_F(TransferParamsTest, UnknownRowFileCodeMapsToTheInvalidRow) {
  std::vector<uint8_t> record(4 + 8, 0);
  PutWord(record, 0, 105);
  PutDouble(record, 4, 7.5);
  // The 0xee filling makes sure that the row and the double checked below were really written by
  // the transfer.
  std::vector<uint8_t> memory(12, 0xee);
  TransferContext ctx =
      Context(kTransferCopy, BufferEnd(kEndpointFile, record), BufferEnd(kEndpointMemory, memory));
  EXPECT_EQ(TransferParams8(&ctx), kStatusUnknownCode);
  // Only the low half, which holds the row, is compared. The upper half is the place of the genus
  // and is left out of this check.
  EXPECT_EQ(Word(memory, 0) & 0xffff, static_cast<uint32_t>(ConstraintRow::Invalid));
  EXPECT_EQ(GetDouble(memory, 4), 7.5);
}

// Follows one point block from object to file, file to memory, memory to file and file to a second
// object. The code word is translated on the way, while the two doubles must pass unchanged.
TEST_F(TransferParamsTest, PointParamsRoundTripThroughAFileRecordWithTheGenus) {
  GObj* circle = Make(ToIndex(ObjectClass::Circle), ConstraintRow::CircleCenterPoint, kCircleRow);
  GObj* point = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, circle);
  SetDoubles(point, {0.375, -2.5});

  TransferEndpoint probe;
  probe.kind = kEndpointFile;
  // The size query comes first because the record is allocated from its answer. A copy into a
  // buffer that is too small is refused.
  TransferContext size = Context(kTransferSize, ObjectEnd(point), probe);
  ASSERT_EQ(TransferPointParams(&size), kStatusOk);
  std::vector<uint8_t> record(static_cast<size_t>(size.destination.size), 0);
  TransferContext write =
      Context(kTransferCopy, ObjectEnd(point), BufferEnd(kEndpointFile, record));
  ASSERT_EQ(TransferPointParams(&write), kStatusOk);
  // The low half is the file code of the point's own row, 15, and the upper half the file code for
  // the parent's genus, 28. Together they make 0x1c000f.
  EXPECT_EQ(Word(record, 0), (static_cast<uint32_t>(kCircleCode) << 16) | 15u);
  EXPECT_EQ(GetDouble(record, 4), 0.375);
  EXPECT_EQ(GetDouble(record, 12), -2.5);

  // Into a memory buffer the codes become the row and the genus.
  std::vector<uint8_t> memory(20, 0);
  TransferContext toMemory =
      Context(kTransferCopy, BufferEnd(kEndpointFile, record), BufferEnd(kEndpointMemory, memory));
  ASSERT_EQ(TransferPointParams(&toMemory), kStatusOk);
  EXPECT_EQ(Word(memory, 0),
            (static_cast<uint32_t>(kCircleRow) << 16) | ToIndex(ConstraintRow::PointOnPath));

  // And back to a file record from memory: the file codes again.
  std::vector<uint8_t> again(20, 0);
  TransferContext toFile =
      Context(kTransferCopy, BufferEnd(kEndpointMemory, memory), BufferEnd(kEndpointFile, again));
  ASSERT_EQ(TransferPointParams(&toFile), kStatusOk);
  // The whole buffers are compared, so the code word must translate back exactly as well as the
  // doubles.
  EXPECT_EQ(again, record);

  GObj* copy = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, circle);
  TransferContext read = Context(kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(copy));
  ASSERT_EQ(TransferPointParams(&read), kStatusOk);
  // An object's block holds the doubles alone. The code word is used up by the read and does not
  // become part of the parameters.
  EXPECT_EQ(Doubles(copy), (std::vector<double>{0.375, -2.5}));
}

// A context names its sketch: its object endpoints and blocks are read and
// written there. The fixture's sketch holds other objects under the same
// handles.
TEST_F(TransferParamsTest, AContextWorksInItsOwnSketchBesideAnother) {
  // This parent is a point of genus 4, whereas the other sketch has a circle of genus 22 in its
  // place. A parent looked up in the wrong sketch would therefore spoil the upper half of the code
  // word checked below.
  GObj* hereParent = Make(ToIndex(ObjectClass::Point), ConstraintRow::Free, 4);
  GObj* herePoint = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, hereParent);
  SetDoubles(herePoint, {7.0, 8.0});
  GObj* hereCopy = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, hereParent);
  // The snapshot must be taken after the last change to the fixture's heap. From here on, a
  // difference in the arena means that a transfer wrote into the wrong sketch.
  const std::vector<uint8_t> heapBefore(sketch->heap.Arena(),
                                        sketch->heap.Arena() + sketch->heap.ArenaSize());

  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* circle = Make(*other, ToIndex(ObjectClass::Circle), ConstraintRow::CircleCenterPoint,
                      kCircleRow, nullptr);
  GObj* point = Make(*other, ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, circle);
  SetDoubles(*other, point, {0.375, -2.5});
  GObj* copy = Make(*other, ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, circle);
  // The test proves something only if the handles collide. Both sketches therefore create parent,
  // point and copy in the same order, and these asserts stop the test if the handles differ.
  ASSERT_EQ(point->self, herePoint->self);
  ASSERT_EQ(copy->self, hereCopy->self);

  TransferEndpoint probe;
  probe.kind = kEndpointFile;
  TransferContext size = ContextIn(*other, kTransferSize, ObjectEnd(point), probe);
  ASSERT_EQ(TransferPointParams(&size), kStatusOk);
  ASSERT_EQ(size.destination.size, 20);
  std::vector<uint8_t> record(20, 0);
  TransferContext write =
      ContextIn(*other, kTransferCopy, ObjectEnd(point), BufferEnd(kEndpointFile, record));
  ASSERT_EQ(TransferPointParams(&write), kStatusOk);
  EXPECT_EQ(Word(record, 0), (static_cast<uint32_t>(kCircleCode) << 16) | 15u);
  EXPECT_EQ(GetDouble(record, 4), 0.375);
  EXPECT_EQ(GetDouble(record, 12), -2.5);

  TransferContext read =
      ContextIn(*other, kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(copy));
  ASSERT_EQ(TransferPointParams(&read), kStatusOk);
  uint32_t count = 0;
  // The count is in 4-byte words, so two doubles give 4. The 16 bytes are then copied out with
  // memcpy, since the block is exposed as integers and not as doubles.
  const uint32_t* items = other->heap.GetBlockData(copy->params, &count);
  ASSERT_EQ(count, 4u);
  double values[2] = {};
  std::memcpy(values, items, 16);
  EXPECT_EQ(values[0], 0.375);
  EXPECT_EQ(values[1], -2.5);

  // This object shares its handle with the copy that was just read. A block here would mean the
  // read had resolved the handle in the fixture's sketch.
  EXPECT_EQ(hereCopy->params, 0u);
  EXPECT_EQ(Doubles(herePoint), (std::vector<double>{7.0, 8.0}));
  EXPECT_EQ(
      std::vector<uint8_t>(sketch->heap.Arena(), sketch->heap.Arena() + sketch->heap.ArenaSize()),
      heapBefore);
  DestroySketch(other);
}

// A plain block writes its row code alone, even when the object has a parent whose genus could be
// recorded.
TEST_F(TransferParamsTest, PlainBlocksCarryNoGenus) {
  GObj* parent = Make(ToIndex(ObjectClass::Circle), ConstraintRow::CircleCenterPoint, kCircleRow);
  GObj* obj = Make(ToIndex(ObjectClass::Calculation), ConstraintRow::HeightFunction, 60, parent);
  SetWords(obj, {0x11223344, 0x55667788, 0x99aabbcc});
  std::vector<uint8_t> record(16, 0);
  TransferContext write = Context(kTransferCopy, ObjectEnd(obj), BufferEnd(kEndpointFile, record));
  ASSERT_EQ(TransferParams12(&write), kStatusOk);
  // The full word is compared, so the upper half must be zero. With the genus included, the circle
  // parent would have put 28 there.
  EXPECT_EQ(Word(record, 0), 122u);
  EXPECT_EQ(Word(record, 4), 0x11223344u);
  EXPECT_EQ(Word(record, 12), 0x99aabbccu);

  // Made without a parent, because reading a plain block does not depend on one.
  GObj* copy = Make(ToIndex(ObjectClass::Calculation), ConstraintRow::HeightFunction, 60);
  TransferContext read = Context(kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(copy));
  ASSERT_EQ(TransferParams12(&read), kStatusOk);
  EXPECT_EQ(Words(copy), Words(obj));
}

// With formatFlag set on the file end, the low half of the code word holds two separate bytes. The
// same flag must be given when reading, or the row code is misread.
TEST_F(TransferParamsTest, ShortCodeWordAndOneByteCodes) {
  GObj* circle = Make(ToIndex(ObjectClass::Circle), ConstraintRow::CircleCenterPoint, kCircleRow);
  GObj* point = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, circle);
  SetDoubles(point, {0.25});
  std::vector<uint8_t> record(12, 0);
  TransferEndpoint dst = BufferEnd(kEndpointFile, record);
  dst.formatFlag = 1;
  TransferContext write = Context(kTransferCopy, ObjectEnd(point), dst);
  ASSERT_EQ(TransferPointParams(&write), kStatusOk);
  // The low byte is the row code 15 and the byte above it is 8, equal to the length in bytes of
  // the single double. The low half is thus 8 * 256 + 15 = 2063.
  EXPECT_EQ(Word(record, 0), (static_cast<uint32_t>(kCircleCode) << 16) | (8u << 8) | 15u);

  // The older format is read with only the low byte of each half counting.
  std::vector<uint8_t> memory(12, 0);
  TransferContext read = Context(kTransferCopy, BufferEnd(kEndpointFile, record, 1),
                                 BufferEnd(kEndpointMemory, memory));
  ASSERT_EQ(TransferPointParams(&read), kStatusOk);
  EXPECT_EQ(Word(memory, 0),
            (static_cast<uint32_t>(kCircleRow) << 16) | ToIndex(ConstraintRow::PointOnPath));
  EXPECT_EQ(GetDouble(memory, 4), 0.25);

  // Without the flag the same word names codes that do not exist.
  TransferContext strict =
      Context(kTransferCopy, BufferEnd(kEndpointFile, record), BufferEnd(kEndpointMemory, memory));
  EXPECT_EQ(TransferPointParams(&strict), kStatusUnknownCode);
  EXPECT_EQ(Word(memory, 0) & 0xffff, static_cast<uint32_t>(ConstraintRow::Invalid));
}

// Short and long records are still stored. Their statuses tell the caller that the length was
// wrong, not that the object was left alone.
TEST_F(TransferParamsTest, ShortAndLongRecordsIntoAnObject) {
  struct Case {
    size_t payload;
    Status status;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {16, kStatusOk, {1.5, 2.5}},
      {8, kStatusShortRecord, {1.5, 0.0}},   // the missing field keeps its default
      {24, kStatusLongRecord, {1.5, 2.5}},   // the rest is ignored
      {12, kStatusShortRecord, {1.5, 0.0}},  // a partial double is not taken
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record(4 + c.payload, 0);
    PutWord(record, 0, 67);
    PutDouble(record, 4, 1.5);
    // A double is put only where it fits completely. With a payload of 12, four bytes are left
    // after the first value, which is not enough for the second.
    if (c.payload >= 16) PutDouble(record, 12, 2.5);
    // The value 99.0 marks the surplus. The expected list has two entries, so the surplus must
    // neither be stored nor lengthen the block.
    if (c.payload >= 24) PutDouble(record, 20, 99.0);
    // A new object for every case keeps values from an earlier record from passing as the default.
    GObj* obj = Make(ToIndex(ObjectClass::Point), ConstraintRow::PlotFixedXY, 53);
    TransferContext ctx = Context(kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(obj));
    EXPECT_EQ(TransferParams16(&ctx), c.status) << "payload " << c.payload;
    EXPECT_EQ(Doubles(obj), c.expected) << "payload " << c.payload;
  }
}

TEST_F(TransferParamsTest, MalformedRecordsNeverReadPastTheirEnd) {
  GObj* obj = Make(ToIndex(ObjectClass::Point), ConstraintRow::PlotFixedXY, 53);
  // Known values are stored first, so that the check after the loop can show that the refused
  // records left the block untouched.
  SetDoubles(obj, {4.0, 5.0});
  // Too short for a code word, or with a size that is not a size.
  for (int32_t size : {0, 1, 3, -2, -100}) {
    std::vector<uint8_t> record(3, 0x7f);
    TransferEndpoint src = BufferEnd(kEndpointFile, record);
    // The claimed size is set by hand, apart from the buffer's real 3 bytes. None of the sizes
    // tried reaches the 4 bytes of a code word, and the negative ones must not be taken as large
    // unsigned lengths.
    src.size = size;
    TransferContext ctx = Context(kTransferCopy, src, ObjectEnd(obj));
    EXPECT_EQ(TransferParams16(&ctx), kStatusMalformed) << size;
    TransferContext any = Context(kTransferCopy, src, ObjectEnd(obj));
    EXPECT_EQ(CopyParamBlock(&any), kStatusMalformed) << size;
  }
  EXPECT_EQ(Doubles(obj), (std::vector<double>{4.0, 5.0}));

  // A destination smaller than the block is refused before anything is written.
  std::vector<uint8_t> small(10, 0xaa);
  // The block needs 4 + 16 = 20 bytes and only 10 are offered. The filling must survive whole, so
  // not even the code word may be written before the room is checked.
  TransferContext tight = Context(kTransferCopy, ObjectEnd(obj), BufferEnd(kEndpointFile, small));
  EXPECT_EQ(TransferParams16(&tight), kStatusMalformed);
  EXPECT_EQ(small, std::vector<uint8_t>(10, 0xaa));

  // A block larger than any heap block could be is refused, not allocated.
  std::vector<uint8_t> huge(4 + 0x40000, 0);
  TransferContext big = Context(kTransferCopy, BufferEnd(kEndpointFile, huge), ObjectEnd(obj));
  // The payload is 0x40000, or 262144 bytes. The status must be kStatusMalformed and not
  // kStatusOutOfMemory, which tells a refusal by size from a failed allocation.
  EXPECT_EQ(CopyParamBlock(&big), kStatusMalformed);
}

// A swap writes to both ends, so the buffer given as source ends up holding the object's old
// values. Repeating it with the same two ends must undo it.
TEST_F(TransferParamsTest, SwapTwiceRestoresTheBlock) {
  GObj* obj = Make(ToIndex(ObjectClass::Point), ConstraintRow::PlotFixedXY, 53);
  SetDoubles(obj, {1.0, 2.0});
  std::vector<uint8_t> saved(20, 0);
  // A memory buffer carries the row index itself. The file code for this row, 67, would be wrong
  // here.
  PutWord(saved, 0, ToIndex(ConstraintRow::PlotFixedXY));
  PutDouble(saved, 4, 8.0);
  PutDouble(saved, 12, 9.0);
  const std::vector<uint8_t> original = saved;
  TransferContext swap = Context(kTransferSwap, BufferEnd(kEndpointMemory, saved), ObjectEnd(obj));
  ASSERT_EQ(TransferParams16(&swap), kStatusOk);
  EXPECT_EQ(Doubles(obj), (std::vector<double>{8.0, 9.0}));
  EXPECT_EQ(GetDouble(saved, 4), 1.0);
  swap = Context(kTransferSwap, BufferEnd(kEndpointMemory, saved), ObjectEnd(obj));
  ASSERT_EQ(TransferParams16(&swap), kStatusOk);
  EXPECT_EQ(Doubles(obj), (std::vector<double>{1.0, 2.0}));
  // The comparison includes the code word, so the swap must also have written the object's row
  // back in memory form.
  EXPECT_EQ(saved, original);
}

TEST_F(TransferParamsTest, MissingBlockAndOutOfMemory) {
  // No parameters are set, so the object has no block to copy from. This has its own status and is
  // not treated as a block of zeros.
  GObj* bare = Make(ToIndex(ObjectClass::Point), ConstraintRow::PlotFixedXY, 53);
  std::vector<uint8_t> out(20, 0);
  TransferContext ctx = Context(kTransferCopy, ObjectEnd(bare), BufferEnd(kEndpointMemory, out));
  EXPECT_EQ(TransferParams16(&ctx), kStatusMissingBlock);

  // A block that needs the arena to grow while memory is exhausted.
  GObj* obj = Make(ToIndex(ObjectClass::Point), ConstraintRow::PlotFixedXY, 53);
  SetDoubles(obj, {3.0});
  std::vector<uint8_t> record(4 + 9000, 0);
  PutWord(record, 0, 67);
  TransferContext big = Context(kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(obj));
  {
    // The failing allocator lives only for the call under test. The record is built before it and
    // the vectors of the last check after it, since they need memory themselves.
    fakes::FailingAllocator fail(0);
    EXPECT_EQ(CopyParamBlock(&big), kStatusOutOfMemory);
  }
  // The old block must not be given up until its replacement has been obtained, or a failed read
  // would lose the object's parameters.
  EXPECT_EQ(Doubles(obj), (std::vector<double>{3.0}));  // the old block is kept
}

// With advance set, one context can write several blocks in a row. The buffer has 40 bytes,
// exactly two blocks of 4 + 16.
TEST_F(TransferParamsTest, AdvanceMovesBothExternalPositions) {
  GObj* a = Make(ToIndex(ObjectClass::Point), ConstraintRow::PlotFixedXY, 53);
  GObj* b = Make(ToIndex(ObjectClass::Point), ConstraintRow::PlotFixedXY, 53);
  SetDoubles(a, {1.0, 2.0});
  SetDoubles(b, {3.0, 4.0});
  std::vector<uint8_t> record(40, 0);
  TransferContext ctx = Context(kTransferCopy, ObjectEnd(a), BufferEnd(kEndpointFile, record));
  ctx.advance = 1;
  ASSERT_EQ(TransferParams16(&ctx), kStatusOk);
  // The size of an advancing end is the room still left, not the bytes written: 40, then 20, then
  // 0.
  EXPECT_EQ(ctx.destination.size, 20);
  // Only the source is replaced. The destination must stay as the first transfer left it, since it
  // now carries the position for the second block.
  ctx.source = testing_transfer::ObjectEnd(b);
  ASSERT_EQ(TransferParams16(&ctx), kStatusOk);
  EXPECT_EQ(ctx.destination.size, 0);
  EXPECT_EQ(GetDouble(record, 4), 1.0);
  // The second block starts at byte 20, so its doubles lie at 20 + 4 = 24 and 24 + 8 = 32.
  EXPECT_EQ(GetDouble(record, 24), 3.0);
  EXPECT_EQ(GetDouble(record, 32), 4.0);
  // The next block finds no room.
  ctx.source = testing_transfer::ObjectEnd(a);
  EXPECT_EQ(TransferParams16(&ctx), kStatusMalformed);
}

// The constraint table is shared by the whole process, so the test saves the routines of its rows,
// installs, checks and puts them back.
TEST(TransferInstall, PlainAndPathRowsGetTheirRoutines) {
  std::array<TransferParamsFn, kConstraintCount> saved{};
  for (int32_t r = 0; r < kConstraintCount; ++r) saved[r] = ConstraintTable()[r].TransferParams;
  InstallParamTransfers();
  EXPECT_EQ(GetConstraint(ConstraintRow::PointOnPath)->TransferParams,
            TransferPointOnPathParameter);
  EXPECT_EQ(GetConstraint(ConstraintRow::PictureAtPoint)->TransferParams, TransferParams24);
  EXPECT_EQ(GetConstraint(ConstraintRow::PlotFixedXY)->TransferParams, TransferParams16);
  EXPECT_EQ(GetConstraint(ConstraintRow::HeightFunction)->TransferParams, TransferParams12);
  EXPECT_EQ(GetConstraint(ConstraintRow::IntersectGeneral)->TransferParams, TransferParams4);
  EXPECT_EQ(GetConstraint(ConstraintRow::UnitPointX)->TransferParams, TransferParams8);
  for (int32_t r = 0; r < kConstraintCount; ++r) {
    const ConstraintDesc* d = GetConstraint(r);
    // Rows of these three kinds must keep the routine they had before the install, which may be
    // null. The remaining rows must have one afterwards.
    if (d->paramTransferKind == kParamsTransform || d->paramTransferKind == kParamsOwn ||
        d->paramTransferKind == kParamsNone) {
      EXPECT_EQ(d->TransferParams, saved[r]) << "row " << r;
    } else {
      EXPECT_NE(d->TransferParams, nullptr) << "row " << r;
    }
  }
  // The checks above are EXPECT and not ASSERT, so a failed one still reaches this loop. An early
  // return would leave the installed routines in place for later tests.
  for (int32_t r = 0; r < kConstraintCount; ++r) ConstraintTable()[r].TransferParams = saved[r];
}

}  // namespace
}  // namespace vel
