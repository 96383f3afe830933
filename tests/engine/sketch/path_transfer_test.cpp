// The point-on-path parameter transfer finds its path row from the object,
// the memory record or the file record, and forwards to that row.
#include <gtest/gtest.h>

#include <array>

#include "engine/base/object_class.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/path_class.h"
#include "transfer_fixture.h"

namespace vel {
namespace {

using testing_transfer::BufferEnd;
using testing_transfer::GetDouble;
using testing_transfer::ObjectEnd;
using testing_transfer::PutWord;
using testing_transfer::Word;

constexpr int32_t kSegmentGenus = 14;  // file code 14
constexpr int32_t kCircleGenus = 22;   // file code 28

// Holds -1 while no recorder has run. The fixture resets it before each test, so a leftover row
// cannot pass for a new forward.
int32_t g_forwardedRow = -1;
// Each row gets its own instantiation, so the function's identity alone tells which table entry
// was called. The 7 is a marker: seeing it come back shows that the row's status is returned
// unchanged.
template <int32_t Row>
Status Recording(TransferContext*) {
  g_forwardedRow = Row;
  return 7;
}

class PathTransferTest : public testing_transfer::SketchFixture {
 protected:
  void SetUp() override {
    SketchFixture::SetUp();
    // The path table outlives a single test, so every row is copied by value here and written back
    // in TearDown. Without that, recorders or a nulled routine would still be in place for the
    // round-trip test, which needs the real ones.
    for (int32_t r = 0; r < kPathRowCount; ++r) saved_[r] = *GetPathClass(r);
    g_forwardedRow = -1;
  }
  void TearDown() override {
    SketchFixture::TearDown();
    for (int32_t r = 0; r < kPathRowCount; ++r) *MutablePathClass(r) = saved_[r];
  }
  void InstallRecorders() {
    MutablePathClass(kPathSegment)->TransferPointParams = Recording<kPathSegment>;
    MutablePathClass(kPathCircle)->TransferPointParams = Recording<kPathCircle>;
    MutablePathClass(kPathPolygon)->TransferPointParams = Recording<kPathPolygon>;
  }
  // Puts the word at offset 0 of a 12-byte record and asks for a size transfer into a memory
  // endpoint. The buffer stays 12 bytes long whatever size is claimed, so a test can declare a
  // short or negative length.
  Status FromRecord(int32_t kind, uint32_t word, uint32_t flag = 0, int32_t size = 12) {
    record_.assign(12, 0);
    PutWord(record_, 0, word);
    TransferEndpoint src = BufferEnd(kind, record_, flag);
    src.size = size;
    TransferEndpoint dst;
    dst.kind = kEndpointMemory;
    TransferContext ctx = Context(kTransferSize, src, dst);
    return TransferPointOnPathParameter(&ctx);
  }

 private:
  std::array<PathClass, kPathRowCount> saved_{};
  std::vector<uint8_t> record_;
};

TEST_F(PathTransferTest, FileGenusCodesThatAreNoPathReportNotInVersion) {
  InstallRecorders();
  struct Case {
    uint32_t genusCode;
    Status status;
    int32_t row;
  };
  // The code sits in the upper 16 bits: 28 gives (28 << 16) | 15 = 0x001c000f. File codes are not
  // genus numbers, as 28 selects the circle, whose genus is 22.
  for (const Case& c :
       {Case{28, 7, kPathCircle}, Case{14, 7, kPathSegment}, Case{100, kStatusNotInVersion, -1},
        Case{250, kStatusNotInVersion, -1}, Case{20, kStatusNotInVersion, -1},  // no genus (91)
        Case{4, kStatusNotInVersion, -1},                                       // a point
        Case{5, kStatusNotInVersion, -1}}) {  // the abstract path genus
    // A rejected case leaves the variable alone, so without this reset it would still show the row
    // of an earlier case.
    g_forwardedRow = -1;
    EXPECT_EQ(FromRecord(kEndpointFile, (c.genusCode << 16) | 15u), c.status) << c.genusCode;
    EXPECT_EQ(g_forwardedRow, c.row) << c.genusCode;
  }
  // Older records: only the low byte of the genus half counts.
  EXPECT_EQ(FromRecord(kEndpointFile, (0x011cu << 16) | 15u, 1), 7);
  // The low byte of 0x011c is 0x1c, which is 28, the circle's file code.
  EXPECT_EQ(g_forwardedRow, kPathCircle);
  // With flag 0 the whole half counts, and 0x011c is 284, which matches no path.
  EXPECT_EQ(FromRecord(kEndpointFile, (0x011cu << 16) | 15u, 0), kStatusNotInVersion);
}

TEST_F(PathTransferTest, MemoryRecordsHoldTheGenusItself) {
  InstallRecorders();
  EXPECT_EQ(FromRecord(kEndpointMemory, (static_cast<uint32_t>(kSegmentGenus) << 16) | 15u), 7);
  EXPECT_EQ(g_forwardedRow, kPathSegment);
  EXPECT_EQ(FromRecord(kEndpointMemory, (4u << 16) | 15u), kStatusNotInVersion);
  // 0xffff is 65535, or -1 when read as a signed 16-bit value; neither may select a row.
  EXPECT_EQ(FromRecord(kEndpointMemory, (0xffffu << 16) | 15u), kStatusNotInVersion);
  // A polygon row without its own routine cannot transfer.
  MutablePathClass(kPathPolygon)->TransferPointParams = nullptr;
  EXPECT_EQ(FromRecord(kEndpointMemory, (15u << 16) | 15u), kStatusNotInVersion);
}

TEST_F(PathTransferTest, TruncatedRecordsAreMalformed) {
  InstallRecorders();
  // The code itself is a valid circle, so only the size can cause the failure. Sizes 0 and 3
  // cannot hold the 4-byte word, and the negative ones would look huge if compared as unsigned.
  for (int32_t size : {0, 3, -2, -1000}) {
    EXPECT_EQ(FromRecord(kEndpointFile, (28u << 16) | 15u, 0, size), kStatusMalformed) << size;
  }
  EXPECT_EQ(g_forwardedRow, -1);
}

TEST_F(PathTransferTest, ObjectsUseTheirFirstParent) {
  InstallRecorders();
  GObj* circle = Make(ToIndex(ObjectClass::Circle), ConstraintRow::CircleCenterPoint, kCircleGenus);
  GObj* point = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, circle);
  std::vector<uint8_t> out(12, 0);
  TransferContext ctx = Context(kTransferCopy, ObjectEnd(point), BufferEnd(kEndpointFile, out));
  EXPECT_EQ(TransferPointOnPathParameter(&ctx), 7);
  EXPECT_EQ(g_forwardedRow, kPathCircle);

  GObj* orphan = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10);
  ctx = Context(kTransferCopy, ObjectEnd(orphan), BufferEnd(kEndpointFile, out));
  EXPECT_EQ(TransferPointOnPathParameter(&ctx), kStatusNotInVersion);
  // Here a first parent exists but is itself a point, so it has no path row.
  GObj* other = Make(ToIndex(ObjectClass::Point), ConstraintRow::Free, 4);
  GObj* onPoint = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, other);
  ctx = Context(kTransferCopy, ObjectEnd(onPoint), BufferEnd(kEndpointFile, out));
  EXPECT_EQ(TransferPointOnPathParameter(&ctx), kStatusNotInVersion);
}

TEST_F(PathTransferTest, RoundTripThroughTheSharedPointTransfer) {
  GObj* segment = Make(ToIndex(ObjectClass::Straight), ConstraintRow::Segment, kSegmentGenus);
  GObj* point = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, segment);
  // 0.8125 is 13/16, exact in binary, so the comparisons below can be for equality.
  SetDoubles(point, {0.8125});
  TransferEndpoint probe;
  probe.kind = kEndpointFile;
  TransferContext size = Context(kTransferSize, ObjectEnd(point), probe);
  ASSERT_EQ(TransferPointOnPathParameter(&size), kStatusOk);
  // Four bytes for the leading word plus eight for one double.
  ASSERT_EQ(size.destination.size, 12);
  std::vector<uint8_t> record(12, 0);
  TransferContext write =
      Context(kTransferCopy, ObjectEnd(point), BufferEnd(kEndpointFile, record));
  ASSERT_EQ(TransferPointOnPathParameter(&write), kStatusOk);
  EXPECT_EQ(Word(record, 0), (14u << 16) | 15u);
  EXPECT_EQ(GetDouble(record, 4), 0.8125);

  // The copy needs its own path parent before the read, because the record carries only the path's
  // code and the parameter, not which segment it was.
  GObj* copy = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, segment);
  TransferContext read = Context(kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(copy));
  ASSERT_EQ(TransferPointOnPathParameter(&read), kStatusOk);
  EXPECT_EQ(Doubles(copy), (std::vector<double>{0.8125}));
}

}  // namespace
}  // namespace vel
