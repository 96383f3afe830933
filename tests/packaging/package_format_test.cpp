/*
 * Builds packaged executables in memory and checks that they read back unchanged, or are refused
 * with the right status when damaged. A package is a stub, one byte per option, a zlib stream
 * holding the program followed by the document, and a trailer of eight bytes that records where
 * the options begin. Readers therefore work from the end: trailer first, then options, then
 * stream. The damage cases start from a sound package or build an ill-sized one, and both the
 * memory reader and the file reader must give the same verdict. The last tests drive the zlib
 * helpers without a package around them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "packaging/format/packaged_exe.h"
#include "packaging/format/zlib_stream.h"
#include "packaging_test_support.h"

namespace vel {
namespace {

using testing::AsVector;
using testing::PatternBytes;

// A small layout keeps the payloads of these tests tiny.
constexpr PayloadLayout kFormatSmall = testing::kSmallLayout;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If writing fails,
// the test is marked failed but still goes on with whatever bytes reached the sink.
std::vector<uint8_t> BuildPackage(const std::vector<uint8_t>& stub, const PackagingFlags& flags,
                                  uint16_t width, uint16_t height,
                                  const std::vector<uint8_t>& program,
                                  const std::vector<uint8_t>& document) {
  PackagedExeParts parts;
  parts.stub = stub;
  parts.flags = flags;
  parts.width = width;
  parts.height = height;
  parts.program = program;
  parts.document = document;
  VectorSink sink;
  EXPECT_TRUE(WritePackagedExe(parts, sink));
  return sink.bytes;
}

// Does no bounds check: from + n must not exceed the size of bytes.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t n) {
  return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(from),
                              bytes.begin() + static_cast<ptrdiff_t>(from + n));
}

// Rewrites only the options offset and keeps width and height, by decoding the last eight bytes
// and encoding them again. The file must hold at least kTrailerLength bytes, since taking a longer
// span from its end is undefined.
void SetTrailerOffset(std::vector<uint8_t>* file, uint32_t offset) {
  PackagedExeTrailer t = DecodeTrailer(std::span<const uint8_t>(*file).last<kTrailerLength>());
  t.FlagsOffset = offset;
  const auto bytes = EncodeTrailer(t);
  std::copy(bytes.begin(), bytes.end(), file->end() - kTrailerLength);
}

TEST(PackageFormat, DefaultPackRoundTripsByteForByte) {
  const std::vector<uint8_t> stub = PatternBytes(777, 1);
  const std::vector<uint8_t> program = PatternBytes(1000, 2);
  const std::vector<uint8_t> document = PatternBytes(5000, 3);
  const std::vector<uint8_t> file = BuildPackage(stub, PackagingFlags{}, 0, 0, program, document);

  EXPECT_EQ(Slice(file, 0, stub.size()), stub);
  // The options start right behind the 777 stub bytes. By default the title bar, menu and toolbox
  // are hidden and saving is off, which sets bytes 0, 2, 3 and 7.
  EXPECT_EQ(Slice(file, 777, 9), (std::vector<uint8_t>{1, 0, 1, 1, 0, 0, 0, 1, 0}));
  // A zlib header announcing the best compression level.
  EXPECT_EQ(file[786], 0x78);
  EXPECT_EQ(file[787], 0xDA);
  // Width and height are zero, two bytes each. The offset 777 is 0x0309, stored low byte first as
  // 09 03 00 00.
  EXPECT_EQ(Slice(file, file.size() - 8, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0x09, 0x03, 0, 0}));

  PackagedExe read;
  ASSERT_EQ(ReadPackagedExe(file, kFormatSmall, &read), UnpackStatus::kOk);
  EXPECT_EQ(read.flags, PackagingFlags{});
  EXPECT_EQ(read.trailer, (PackagedExeTrailer{0, 0, 777}));
  EXPECT_EQ(AsVector(read.program()), program);
  EXPECT_EQ(AsVector(read.document()), document);

  // The reader that seeks in a file agrees with the one over memory.
  testing::ScratchFolder folder;
  testing::WriteBytes(folder / "lesson.exe", file);
  PackagedExe fromDisk;
  ASSERT_EQ(ReadPackagedExeFile(folder / "lesson.exe", kFormatSmall, &fromDisk), UnpackStatus::kOk);
  EXPECT_EQ(fromDisk.payload, read.payload);
  EXPECT_EQ(fromDisk.flags, read.flags);
}

TEST(PackageFormat, ZeroByteDocumentPacks) {
  const std::vector<uint8_t> program = PatternBytes(1000, 4);
  const std::vector<uint8_t> file =
      BuildPackage(PatternBytes(10, 5), PackagingFlags{}, 0, 0, program, {});
  PackagedExe read;
  ASSERT_EQ(ReadPackagedExe(file, kFormatSmall, &read), UnpackStatus::kOk);
  EXPECT_EQ(AsVector(read.program()), program);
  EXPECT_TRUE(read.document().empty());
}

TEST(PackageFormat, StubLengthIsTakenFromTheTrailer) {
  const std::vector<uint8_t> program = PatternBytes(1000, 6);
  const std::vector<uint8_t> document = PatternBytes(300, 7);
  // 70001 is 0x11171, which does not fit in 16 bits, so this length fails if the offset loses its
  // upper half.
  for (size_t stubLength : {size_t{1}, size_t{4096}, size_t{70001}}) {
    SCOPED_TRACE(stubLength);
    const std::vector<uint8_t> file =
        BuildPackage(PatternBytes(stubLength, 8), PackagingFlags{}, 0, 0, program, document);
    PackagedExe read;
    ASSERT_EQ(ReadPackagedExe(file, kFormatSmall, &read), UnpackStatus::kOk);
    EXPECT_EQ(read.trailer.FlagsOffset, stubLength);
    EXPECT_EQ(AsVector(read.document()), document);
  }
}

TEST(PackageFormat, EachOptionHasItsOwnByte) {
  using Field = bool PackagingFlags::*;
  const Field fields[kPackagingFlagCount] = {
      &PackagingFlags::HideTitleBar, &PackagingFlags::HideTaskbar,
      &PackagingFlags::HideMenu,     &PackagingFlags::HideToolbox,
      &PackagingFlags::NoScrollBars, &PackagingFlags::HideContextMenu,
      &PackagingFlags::Windowed,     &PackagingFlags::NoSave,
      &PackagingFlags::SetResolution};
  for (size_t i = 0; i < kPackagingFlagCount; ++i) {
    SCOPED_TRACE(i);
    PackagingFlags flags;
    // Some options are on by default, so all are cleared first; otherwise more than byte i would
    // be set.
    for (Field f : fields) flags.*f = false;
    flags.*fields[i] = true;
    std::array<uint8_t, kPackagingFlagCount> expected{};
    expected[i] = 1;
    EXPECT_EQ(EncodePackagingFlags(flags), expected);
    EXPECT_EQ(DecodePackagingFlags(expected), flags);
  }
}

TEST(PackageFormat, AnyNonZeroOptionByteReadsAsOn) {
  // 0x02, 0x80 and 0x10 have their lowest bit clear, so a decoder that tested only that bit would
  // read them as off.
  const std::array<uint8_t, kPackagingFlagCount> bytes = {0x02, 0, 0xFF, 0, 0x80, 0, 1, 0, 0x10};
  const PackagingFlags flags = DecodePackagingFlags(bytes);
  EXPECT_TRUE(flags.HideTitleBar);
  EXPECT_FALSE(flags.HideTaskbar);
  EXPECT_TRUE(flags.HideMenu);
  EXPECT_FALSE(flags.HideToolbox);
  EXPECT_TRUE(flags.NoScrollBars);
  EXPECT_FALSE(flags.HideContextMenu);
  EXPECT_TRUE(flags.Windowed);
  EXPECT_FALSE(flags.NoSave);
  EXPECT_TRUE(flags.SetResolution);
}

TEST(PackageFormat, TrailerIsLittleEndian) {
  const PackagedExeTrailer trailer{0x1234, 0xABCD, 0x01020304};
  const std::array<uint8_t, 8> bytes = {0x34, 0x12, 0xCD, 0xAB, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(EncodeTrailer(trailer), bytes);
  EXPECT_EQ(DecodeTrailer(bytes), trailer);
}

// The bytes come from a function, not a stored vector, so each package is built while its own test
// runs and a failed EXPECT in BuildPackage is charged to that test. The name also becomes part of
// the test's name, so it must be unique and hold only letters and digits or underscores.
struct FormatDamageCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  UnpackStatus expected;
};

// Found by GoogleTest through argument-dependent lookup, so a failure shows the case's name
// instead of a dump of the struct's bytes.
void PrintTo(const FormatDamageCase& c, std::ostream* os) {
  *os << c.name;
}

class PackageFormatDamage : public ::testing::TestWithParam<FormatDamageCase> {};

constexpr size_t kFormatStubSize = 100;

// The 1000 program bytes are exactly the image length of the small layout; one fewer is refused in
// ShorterThanTheProgramImage. The patterns are fixed, so each call gives the same file.
std::vector<uint8_t> GoodPackage() {
  return BuildPackage(PatternBytes(kFormatStubSize, 9), PackagingFlags{}, 0, 0,
                      PatternBytes(1000, 10), PatternBytes(2000, 11));
}

// The stream's bytes, between the options and the trailer.
size_t StreamStart() {
  return kFormatStubSize + kPackagingFlagCount;
}

// The least room a file needs besides its stream is 9 option bytes plus 8 trailer bytes, 17 in
// all. That is why 16 bytes are too short, and why the offset cases below sit at 16 and 17 bytes
// from the end.
const FormatDamageCase kFormatDamageCases[] = {
    {"Empty", [] { return std::vector<uint8_t>(); }, UnpackStatus::kFileTooShort},
    {"SixteenBytes", [] { return std::vector<uint8_t>(16, 0); }, UnpackStatus::kFileTooShort},
    {"OffsetOnePastTheOptionsRoom",
     [] {
       auto f = GoodPackage();
       // Leaves 16 bytes from the offset to the end of the file, one too few for options and
       // trailer.
       SetTrailerOffset(&f, static_cast<uint32_t>(f.size() - 16));
       return f;
     },
     UnpackStatus::kFlagsOffsetOutOfRange},
    {"OffsetFarOutside",
     [] {
       auto f = GoodPackage();
       SetTrailerOffset(&f, 0xFFFFFFFFu);
       return f;
     },
     UnpackStatus::kFlagsOffsetOutOfRange},
    {"OffsetLeavesNoPayload",
     [] {
       auto f = GoodPackage();
       // Here the options and the trailer fit exactly, so the offset is in range, but no byte is
       // left between them for the stream.
       SetTrailerOffset(&f, static_cast<uint32_t>(f.size() - 17));
       return f;
     },
     UnpackStatus::kPayloadTruncated},
    {"StreamCutShort",
     [] {
       auto f = GoodPackage();
       // Removes 40 bytes just ahead of the trailer. The offset counts from the front of the file,
       // so it stays valid and only the stream is incomplete.
       f.erase(f.end() - 8 - 40, f.end() - 8);
       return f;
     },
     UnpackStatus::kPayloadTruncated},
    {"CheckValueFlipped",
     [] {
       auto f = GoodPackage();
       // The last byte before the trailer belongs to the Adler-32 check value that ends a zlib
       // stream. The data still inflates, but no longer matches its checksum.
       f[f.size() - 9] ^= 0x01;
       return f;
     },
     UnpackStatus::kPayloadDamaged},
    {"NotAZlibHeader",
     [] {
       auto f = GoodPackage();
       // The low four bits of a zlib header's first byte name the method and must be 8 for
       // deflate; here they are 15.
       f[StreamStart()] = 0x1F;
       return f;
     },
     UnpackStatus::kPayloadDamaged},
    {"ByteAfterTheStream",
     [] {
       auto f = GoodPackage();
       // The stream is whole and its check value is right, so the extra byte is the only thing to
       // object to.
       f.insert(f.end() - 8, 0x00);
       return f;
     },
     UnpackStatus::kTrailingBytes},
    {"DocumentPastTheCeiling",
     [] {
       // The package is well formed and the zeros compress to very little, so the excess of one
       // byte only shows once the stream is inflated.
       return BuildPackage(PatternBytes(kFormatStubSize, 9), PackagingFlags{}, 0, 0,
                           PatternBytes(1000, 10),
                           std::vector<uint8_t>(kFormatSmall.maxDocumentLength + 1, 0));
     },
     UnpackStatus::kPayloadTooLarge},
    {"StreamLongerThanAnyPayload",
     [] {
       auto f = GoodPackage();
       // These are trailing bytes too, but a stream area this long must be reported as too large,
       // so the size verdict comes before the one for trailing bytes.
       f.insert(f.end() - 8, 80000, 0x00);
       return f;
     },
     UnpackStatus::kPayloadTooLarge},
    {"ShorterThanTheProgramImage",
     [] {
       return BuildPackage(PatternBytes(kFormatStubSize, 9), PackagingFlags{}, 0, 0,
                           PatternBytes(999, 10), {});
     },
     UnpackStatus::kProgramImageMissing},
};

TEST_P(PackageFormatDamage, IsRefusedByBothReaders) {
  const std::vector<uint8_t> file = GetParam().make();
  PackagedExe read;
  // Filled beforehand, so the check for an empty payload proves that a refused read clears old
  // contents.
  read.payload = {1, 2, 3};
  EXPECT_EQ(ReadPackagedExe(file, kFormatSmall, &read), GetParam().expected);
  EXPECT_TRUE(read.payload.empty());

  testing::ScratchFolder folder;
  testing::WriteBytes(folder / "damaged.exe", file);
  EXPECT_EQ(ReadPackagedExeFile(folder / "damaged.exe", kFormatSmall, &read), GetParam().expected);
  EXPECT_TRUE(read.payload.empty());
}

INSTANTIATE_TEST_SUITE_P(Package, PackageFormatDamage, ::testing::ValuesIn(kFormatDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The accepted side of the boundary that DocumentPastTheCeiling exceeds by one byte.
TEST(PackageFormat, TheDocumentMayFillTheCeilingExactly) {
  const std::vector<uint8_t> document(kFormatSmall.maxDocumentLength, 0x41);
  const std::vector<uint8_t> file = BuildPackage(PatternBytes(kFormatStubSize, 9), PackagingFlags{},
                                                 0, 0, PatternBytes(1000, 10), document);
  PackagedExe read;
  ASSERT_EQ(ReadPackagedExe(file, kFormatSmall, &read), UnpackStatus::kOk);
  EXPECT_EQ(read.document().size(), document.size());
}

TEST(PackageFormat, MissingFileCannotBeOpened) {
  PackagedExe read;
  EXPECT_EQ(ReadPackagedExeFile("/nonexistent/velora/package.exe", kFormatSmall, &read),
            UnpackStatus::kCannotOpen);
}

TEST(PackageInflate, CeilingIsExact) {
  const std::vector<uint8_t> data(300000, 7);
  VectorSink sink;
  const std::span<const uint8_t> chunks[] = {data};
  ASSERT_TRUE(DeflateToSink(chunks, 9, sink));
  std::vector<uint8_t> out;
  // One byte under the true size, 299999 against 300000, must fail and leave no partial output
  // behind.
  EXPECT_EQ(InflateBounded(sink.bytes, data.size() - 1, &out), InflateStatus::kTooLarge);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(InflateBounded(sink.bytes, data.size(), &out), InflateStatus::kOk);
  EXPECT_EQ(out, data);
}

TEST(PackageInflate, ChunksFormOneStream) {
  const std::vector<uint8_t> a = PatternBytes(70000, 12);
  const std::vector<uint8_t> b = PatternBytes(3, 13);
  for (int level : {0, 1, 9}) {
    SCOPED_TRACE(level);
    VectorSink sink;
    // The empty chunk in the middle must neither end the stream nor add to it. At level 0 the
    // 70000 bytes also need more than one block, as a stored deflate block holds at most 65535.
    const std::span<const uint8_t> chunks[] = {a, {}, b};
    ASSERT_TRUE(DeflateToSink(chunks, level, sink));
    std::vector<uint8_t> out;
    ASSERT_EQ(InflateBounded(sink.bytes, 1 << 20, &out), InflateStatus::kOk);
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(out, expected);
  }
}

TEST(PackageInflate, PackagerLevelsMapToZlibLevels) {
  // Levels 1 to 4 mean stored, fastest, zlib's default (-1) and best. Values outside that range,
  // such as 0, 5 and -1, fall back to fastest.
  const std::pair<int, int> cases[] = {{1, 0}, {2, 1}, {3, -1}, {4, 9}, {0, 1}, {5, 1}, {-1, 1}};
  for (const auto& [level, zlib] : cases) EXPECT_EQ(ZlibLevelFor(level), zlib) << level;
}

}  // namespace
}  // namespace vel
