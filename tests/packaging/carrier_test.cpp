/*
 * Checks that a carrier file survives writing and reading, and that damaged ones are refused with
 * the right status. A carrier is the packager's bytes, then a zlib stream holding stub and
 * program, then an 8-byte little-endian length of that stream. The tests build a good file in
 * memory, most damage cases alter it, and the result goes through both ReadCarrier and
 * ReadCarrierFile. The program's size is fixed by the layout, so the stub is whatever else the
 * stream inflates to.
 */
#include "packaging/packager/carrier.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "packaging_test_support.h"

namespace vel {
namespace {

using testing::AsVector;
using testing::PatternBytes;

// A small program image and stub ceiling keep these carriers tiny.
constexpr CarrierLayout kCarrierSmall{1000, 4096};

// Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function with a
// result. After a failed write the test goes on with the bytes the sink has.
std::vector<uint8_t> BuildCarrier(const std::vector<uint8_t>& packager,
                                  const std::vector<uint8_t>& stub,
                                  const std::vector<uint8_t>& program) {
  VectorSink sink;
  EXPECT_TRUE(WriteCarrier(packager, stub, program, sink));
  return sink.bytes;
}

// The 500 bytes here put the start of the zlib stream at offset 500, which the round-trip test
// relies on. kProgram must be 1000 bytes long to match kCarrierSmall.
const std::vector<uint8_t> kCarrierPackager = PatternBytes(500, 1);
const std::vector<uint8_t> kCarrierStub = PatternBytes(700, 2);
const std::vector<uint8_t> kProgram = PatternBytes(1000, 3);

std::vector<uint8_t> GoodCarrier() {
  return BuildCarrier(kCarrierPackager, kCarrierStub, kProgram);
}

// Overwrites the last eight bytes in place, lowest byte first, so 256 becomes 00 01 00 00 00 00 00
// 00. The file must already be at least that long, or the index wraps below zero.
void SetLengthField(std::vector<uint8_t>* file, uint64_t length) {
  for (size_t i = 0; i < kCarrierLengthFieldLength; ++i) {
    (*file)[file->size() - kCarrierLengthFieldLength + i] = static_cast<uint8_t>(length >> (8 * i));
  }
}

TEST(Carrier, RoundTripsAfterThePackager) {
  const std::vector<uint8_t> file = GoodCarrier();
  // The packager comes first, unchanged; the length field closes the file
  // and covers exactly the bytes between the two.
  ASSERT_GT(file.size(), kCarrierPackager.size() + kCarrierLengthFieldLength);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 500), kCarrierPackager);
  uint64_t length = 0;
  // The byte is widened before the shift: as a plain int it could not be shifted by 32 or more.
  for (size_t i = 0; i < 8; ++i) length |= uint64_t{file[file.size() - 8 + i]} << (8 * i);
  EXPECT_EQ(length, file.size() - kCarrierPackager.size() - 8);
  // Level 9: zlib's header says "maximum compression".
  EXPECT_EQ(file[500], 0x78);
  // The two header bytes must form a multiple of 31: 0x78DA is 30938, or 31 * 998.
  EXPECT_EQ(file[501], 0xDA);

  Carrier read;
  ASSERT_EQ(ReadCarrier(file, kCarrierSmall, &read), CarrierStatus::kOk);
  EXPECT_EQ(AsVector(read.stub()), kCarrierStub);
  EXPECT_EQ(AsVector(read.program()), kProgram);

  testing::ScratchFolder folder;
  testing::WriteBytes(folder / "packager", file);
  Carrier fromFile;
  ASSERT_EQ(ReadCarrierFile(folder / "packager", kCarrierSmall, &fromFile), CarrierStatus::kOk);
  EXPECT_EQ(AsVector(fromFile.stub()), kCarrierStub);
  EXPECT_EQ(AsVector(fromFile.program()), kProgram);
}

// The ceiling is inclusive: 4096 bytes of stub are accepted here, while StubPastItsCeiling has
// 4097 refused.
TEST(Carrier, StubMayFillItsCeilingExactly) {
  const std::vector<uint8_t> stub(kCarrierSmall.maxStubLength, 0x41);
  Carrier read;
  ASSERT_EQ(ReadCarrier(BuildCarrier(kCarrierPackager, stub, kProgram), kCarrierSmall, &read),
            CarrierStatus::kOk);
  EXPECT_EQ(read.stub().size(), kCarrierSmall.maxStubLength);
  EXPECT_EQ(AsVector(read.program()), kProgram);
}

struct CarrierDamageCase {
  const char* name;
  // A function rather than ready bytes, so the file is built when its case runs and not while the
  // table is initialized.
  std::function<std::vector<uint8_t>()> make;
  CarrierStatus expected;
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of a
// dump of the struct's bytes.
void PrintTo(const CarrierDamageCase& c, std::ostream* os) {
  *os << c.name;
}

class CarrierDamage : public ::testing::TestWithParam<CarrierDamageCase> {};

const CarrierDamageCase kCarrierDamageCases[] = {
    {"Empty", [] { return std::vector<uint8_t>(); }, CarrierStatus::kFileTooShort},
    {"SevenBytes", [] { return std::vector<uint8_t>(7, 0); }, CarrierStatus::kFileTooShort},
    // The linked packager alone: its last bytes are no length field.
    {"NoCarrier", [] { return kCarrierPackager; }, CarrierStatus::kLengthOutOfRange},
    {"LengthZero",
     [] {
       auto f = GoodCarrier();
       SetLengthField(&f, 0);
       return f;
     },
     CarrierStatus::kLengthOutOfRange},
    {"LengthOnePastTheFile",
     [] {
       auto f = GoodCarrier();
       // The largest length that fits is the size less the 8-byte field, so size - 7 is one too
       // many.
       SetLengthField(&f, f.size() - 7);
       return f;
     },
     CarrierStatus::kLengthOutOfRange},
    {"LengthWrapsAround",
     [] {
       auto f = GoodCarrier();
       // Adding the field's 8 bytes to this value wraps around to 7, so a range check made by such
       // an addition would let it through.
       SetLengthField(&f, ~uint64_t{0});
       return f;
     },
     CarrierStatus::kLengthOutOfRange},
    {"LengthReachesIntoThePackager",
     [] {
       auto f = GoodCarrier();
       // The length is just in range, but the stream would then start at offset 0, in the
       // packager's bytes. The failure comes from inflating, not from the range check.
       SetLengthField(&f, f.size() - 8);
       return f;
     },
     CarrierStatus::kDamaged},
    {"TruncatedStream",
     [] {
       auto f = GoodCarrier();
       // Takes 40 bytes off the end of the stream and keeps the length field, which is then
       // rewritten to match. The length is consistent, so the missing end shows only on inflating.
       f.erase(f.end() - 8 - 40, f.end() - 8);
       SetLengthField(&f, f.size() - kCarrierPackager.size() - 8);
       return f;
     },
     CarrierStatus::kDamaged},
    {"FileCutBeforeTheLengthField",
     [] {
       auto f = GoodCarrier();
       // The last eight bytes are now three bytes of stream followed by five of the old length.
       // The old length moves up by 24 bits, giving at least 16777216, far more than the file
       // holds.
       f.resize(f.size() - 3);
       return f;
     },
     CarrierStatus::kLengthOutOfRange},
    {"CheckValueFlipped",
     [] {
       auto f = GoodCarrier();
       // The byte just before the length field is the last of zlib's Adler-32 check value, so the
       // data itself is intact and only the check disagrees.
       f[f.size() - 9] ^= 0x01;
       return f;
     },
     CarrierStatus::kDamaged},
    {"OnlyTheProgramImage", [] { return BuildCarrier(kCarrierPackager, {}, kProgram); },
     CarrierStatus::kTooSmall},
    {"ShorterThanTheProgramImage",
     [] { return BuildCarrier(kCarrierPackager, {}, PatternBytes(999, 3)); },
     CarrierStatus::kTooSmall},
    {"StubPastItsCeiling",
     [] {
       return BuildCarrier(kCarrierPackager,
                           std::vector<uint8_t>(kCarrierSmall.maxStubLength + 1, 0), kProgram);
     },
     CarrierStatus::kTooLarge},
    {"StreamLongerThanAnyCarrier",
     [] {
       auto f = GoodCarrier();
       // The stream's own length now exceeds 80000, while the layout allows at most 1000 + 4096
       // bytes inflated. The expected status is kTooLarge, not kDamaged, although the padding is
       // no part of the zlib data.
       f.insert(f.end() - 8, 80000, 0x00);
       SetLengthField(&f, f.size() - kCarrierPackager.size() - 8);
       return f;
     },
     CarrierStatus::kTooLarge},
};

TEST_P(CarrierDamage, IsRefusedByBothReaders) {
  const std::vector<uint8_t> file = GetParam().make();
  Carrier read;
  // Stale bytes are put in first, so the checks below prove that a refused read clears the result.
  read.inflated = {1, 2, 3};
  EXPECT_EQ(ReadCarrier(file, kCarrierSmall, &read), GetParam().expected);
  EXPECT_TRUE(read.inflated.empty());
  EXPECT_TRUE(read.stub().empty());
  EXPECT_TRUE(read.program().empty());

  testing::ScratchFolder folder;
  testing::WriteBytes(folder / "packager", file);
  // Filled again because the first reader has just emptied it.
  read.inflated = {1, 2, 3};
  EXPECT_EQ(ReadCarrierFile(folder / "packager", kCarrierSmall, &read), GetParam().expected);
  EXPECT_TRUE(read.inflated.empty());
}

INSTANTIATE_TEST_SUITE_P(Carrier, CarrierDamage, ::testing::ValuesIn(kCarrierDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Carrier, MissingOrSpecialFilesAreRefused) {
  testing::ScratchFolder folder;
  Carrier read;
  EXPECT_EQ(ReadCarrierFile(folder / "missing", kCarrierSmall, &read), CarrierStatus::kCannotOpen);
  ASSERT_EQ(mkdir((folder / "folder").c_str(), 0700), 0);
  // On POSIX systems a folder can be opened for reading but not read, hence kReadFailed and not
  // kCannotOpen.
  EXPECT_EQ(ReadCarrierFile(folder / "folder", kCarrierSmall, &read), CarrierStatus::kReadFailed);
}

}  // namespace
}  // namespace vel
