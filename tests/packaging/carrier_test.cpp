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

using testing::PatternBytes;

// A small program image and stub ceiling keep these carriers tiny.
constexpr CarrierLayout kSmall{1000, 4096};

std::vector<uint8_t> AsVector(std::span<const uint8_t> bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Build(const std::vector<uint8_t>& packager, const std::vector<uint8_t>& stub,
                           const std::vector<uint8_t>& program) {
  VectorSink sink;
  EXPECT_TRUE(WriteCarrier(packager, stub, program, sink));
  return sink.bytes;
}

const std::vector<uint8_t> kPackager = PatternBytes(500, 1);
const std::vector<uint8_t> kStub = PatternBytes(700, 2);
const std::vector<uint8_t> kProgram = PatternBytes(1000, 3);

std::vector<uint8_t> Good() {
  return Build(kPackager, kStub, kProgram);
}

void SetLengthField(std::vector<uint8_t>* file, uint64_t length) {
  for (size_t i = 0; i < kCarrierLengthFieldLength; ++i) {
    (*file)[file->size() - kCarrierLengthFieldLength + i] = static_cast<uint8_t>(length >> (8 * i));
  }
}

TEST(Carrier, RoundTripsAfterThePackager) {
  const std::vector<uint8_t> file = Good();
  // The packager comes first, unchanged; the length field closes the file
  // and covers exactly the bytes between the two.
  ASSERT_GT(file.size(), kPackager.size() + kCarrierLengthFieldLength);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 500), kPackager);
  uint64_t length = 0;
  for (size_t i = 0; i < 8; ++i) length |= uint64_t{file[file.size() - 8 + i]} << (8 * i);
  EXPECT_EQ(length, file.size() - kPackager.size() - 8);
  // Level 9: zlib's header says "maximum compression".
  EXPECT_EQ(file[500], 0x78);
  EXPECT_EQ(file[501], 0xDA);

  Carrier read;
  ASSERT_EQ(ReadCarrier(file, kSmall, &read), CarrierStatus::kOk);
  EXPECT_EQ(AsVector(read.stub()), kStub);
  EXPECT_EQ(AsVector(read.program()), kProgram);

  testing::ScratchFolder folder;
  testing::WriteBytes(folder / "packager", file);
  Carrier fromFile;
  ASSERT_EQ(ReadCarrierFile(folder / "packager", kSmall, &fromFile), CarrierStatus::kOk);
  EXPECT_EQ(AsVector(fromFile.stub()), kStub);
  EXPECT_EQ(AsVector(fromFile.program()), kProgram);
}

TEST(Carrier, StubMayFillItsCeilingExactly) {
  const std::vector<uint8_t> stub(kSmall.maxStubLength, 0x41);
  Carrier read;
  ASSERT_EQ(ReadCarrier(Build(kPackager, stub, kProgram), kSmall, &read), CarrierStatus::kOk);
  EXPECT_EQ(read.stub().size(), kSmall.maxStubLength);
  EXPECT_EQ(AsVector(read.program()), kProgram);
}

struct DamageCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  CarrierStatus expected;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class CarrierDamage : public ::testing::TestWithParam<DamageCase> {};

const DamageCase kDamageCases[] = {
    {"Empty", [] { return std::vector<uint8_t>(); }, CarrierStatus::kFileTooShort},
    {"SevenBytes", [] { return std::vector<uint8_t>(7, 0); }, CarrierStatus::kFileTooShort},
    // The linked packager alone: its last bytes are no length field.
    {"NoCarrier", [] { return kPackager; }, CarrierStatus::kLengthOutOfRange},
    {"LengthZero",
     [] {
       auto f = Good();
       SetLengthField(&f, 0);
       return f;
     },
     CarrierStatus::kLengthOutOfRange},
    {"LengthOnePastTheFile",
     [] {
       auto f = Good();
       SetLengthField(&f, f.size() - 7);
       return f;
     },
     CarrierStatus::kLengthOutOfRange},
    {"LengthWrapsAround",
     [] {
       auto f = Good();
       SetLengthField(&f, ~uint64_t{0});
       return f;
     },
     CarrierStatus::kLengthOutOfRange},
    {"LengthReachesIntoThePackager",
     [] {
       auto f = Good();
       SetLengthField(&f, f.size() - 8);
       return f;
     },
     CarrierStatus::kDamaged},
    {"TruncatedStream",
     [] {
       auto f = Good();
       f.erase(f.end() - 8 - 40, f.end() - 8);
       SetLengthField(&f, f.size() - kPackager.size() - 8);
       return f;
     },
     CarrierStatus::kDamaged},
    {"FileCutBeforeTheLengthField",
     [] {
       auto f = Good();
       f.resize(f.size() - 3);
       return f;
     },
     CarrierStatus::kLengthOutOfRange},
    {"CheckValueFlipped",
     [] {
       auto f = Good();
       f[f.size() - 9] ^= 0x01;
       return f;
     },
     CarrierStatus::kDamaged},
    {"OnlyTheProgramImage", [] { return Build(kPackager, {}, kProgram); },
     CarrierStatus::kTooSmall},
    {"ShorterThanTheProgramImage", [] { return Build(kPackager, {}, PatternBytes(999, 3)); },
     CarrierStatus::kTooSmall},
    {"StubPastItsCeiling",
     [] { return Build(kPackager, std::vector<uint8_t>(kSmall.maxStubLength + 1, 0), kProgram); },
     CarrierStatus::kTooLarge},
    {"StreamLongerThanAnyCarrier",
     [] {
       auto f = Good();
       f.insert(f.end() - 8, 80000, 0x00);
       SetLengthField(&f, f.size() - kPackager.size() - 8);
       return f;
     },
     CarrierStatus::kTooLarge},
};

TEST_P(CarrierDamage, IsRefusedByBothReaders) {
  const std::vector<uint8_t> file = GetParam().make();
  Carrier read;
  read.inflated = {1, 2, 3};
  EXPECT_EQ(ReadCarrier(file, kSmall, &read), GetParam().expected);
  EXPECT_TRUE(read.inflated.empty());
  EXPECT_TRUE(read.stub().empty());
  EXPECT_TRUE(read.program().empty());

  testing::ScratchFolder folder;
  testing::WriteBytes(folder / "packager", file);
  read.inflated = {1, 2, 3};
  EXPECT_EQ(ReadCarrierFile(folder / "packager", kSmall, &read), GetParam().expected);
  EXPECT_TRUE(read.inflated.empty());
}

INSTANTIATE_TEST_SUITE_P(Carrier, CarrierDamage, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Carrier, MissingOrSpecialFilesAreRefused) {
  testing::ScratchFolder folder;
  Carrier read;
  EXPECT_EQ(ReadCarrierFile(folder / "missing", kSmall, &read), CarrierStatus::kCannotOpen);
  ASSERT_EQ(mkdir((folder / "folder").c_str(), 0700), 0);
  EXPECT_EQ(ReadCarrierFile(folder / "folder", kSmall, &read), CarrierStatus::kReadFailed);
}

}  // namespace
}  // namespace vel
