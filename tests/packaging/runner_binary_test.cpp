// The real programs, run as a user would: `packager` builds a package from
// the real `velbootpro`, and the package unpacks itself; damaged packages
// end with the runner's message and a failure code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "packaging/format/packaged_exe.h"
#include "packaging/format/zlib_stream.h"
#include "packaging_test_support.h"

namespace vel {
namespace {

using testing::Exists;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RunProcess;
using testing::WriteBytes;

constexpr char kRunner[] = VELBOOTPRO_PATH;
constexpr char kPackagerPath[] = PACKAGER_PATH;
// The linked packager, without a carrier.
constexpr char kLinkedPackager[] = PACKAGER_LINKED_PATH;
constexpr char kRemovalWitness[] = REMOVAL_WITNESS_PATH;

class RunnerBinaryTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(mkdir((folder / "tmp").c_str(), 0700), 0);
    // A program image of the build's length; patterned at both ends so a
    // shifted or shortened copy shows.
    program.assign(kProgramImageLength, 0);
    const std::vector<uint8_t> head = PatternBytes(4096, 1);
    const std::vector<uint8_t> tail = PatternBytes(4096, 2);
    std::copy(head.begin(), head.end(), program.begin());
    std::copy(tail.begin(), tail.end(), program.end() - 4096);
    WriteBytes(folder / "program.img", program);
    WriteBytes(folder / "lesson.vel", document);
  }

  testing::ProcessResult Pack(const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {kPackagerPath, "--no-packer", "--stub",
                                     kRunner,       "--program",   folder / "program.img"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProcess(argv);
  }

  // No display: the runner reports on its error stream, not in a box. What
  // it removes is kept for Removed (each run starts with none kept).
  testing::ProcessResult Run(const std::string& package) {
    std::error_code ignored;
    std::filesystem::remove_all(folder / "removed", ignored);
    EXPECT_EQ(mkdir((folder / "removed").c_str(), 0700), 0);
    // The witness comes before a dynamic sanitizer runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return RunProcess({package}, {"TMPDIR=" + (folder / "tmp"), "QT_QPA_PLATFORM=offscreen",
                                  std::string("LD_PRELOAD=") + kRemovalWitness,
                                  "VELORA_REMOVED_FILES=" + (folder / "removed"),
                                  std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                      ":verify_asan_link_order=0"});
  }
  // A file of that name as the last run removed it.
  std::string Removed(const std::string& name) { return folder / ("removed/" + name); }

  std::string PrivateFolder() { return folder / ("tmp/velora-" + std::to_string(geteuid())); }

  testing::ScratchFolder folder;
  std::vector<uint8_t> program;
  std::vector<uint8_t> document = PatternBytes(12345, 3);
};

TEST_F(RunnerBinaryTest, PackageUnpacksItsOwnPayload) {
  const testing::ProcessResult packed = Pack({folder / "lesson.vel"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_NE(packed.out.find("恭喜你，维创绘图文件打包成功！"), std::string::npos);
  const std::string package = folder / "lesson.exe";
  ASSERT_TRUE(Exists(package));

  // Without a display the program cannot be taken in: the runner unpacks,
  // then reports that it cannot start it, and says so in its exit status.
  const testing::ProcessResult run = Run(package);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("本课件运行出错！！！"), std::string::npos);
  EXPECT_EQ(ReadBytes(PrivateFolder() + "/Vel5cr5.exe"), program);
  // The document copy lived in the run's own folder until the run ended;
  // only the program copy is left for later runs.
  EXPECT_EQ(ReadBytes(Removed("lesson")), document);
  EXPECT_EQ(testing::FolderEntries(PrivateFolder()), std::vector<std::string>{"Vel5cr5.exe"});

  // Under another name the document copy follows the name.
  const std::string renamed = folder / "renamed.exe";
  ASSERT_EQ(rename(package.c_str(), renamed.c_str()), 0);
  EXPECT_EQ(Run(renamed).exitCode, 1);
  EXPECT_EQ(ReadBytes(Removed("renamed")), document);
  EXPECT_EQ(testing::FolderEntries(PrivateFolder()), std::vector<std::string>{"Vel5cr5.exe"});

  // A copy of another build of the same size is not taken for ours.
  std::vector<uint8_t> older = program;
  older[older.size() / 2] ^= 0xFF;
  WriteBytes(PrivateFolder() + "/Vel5cr5.exe", older);
  EXPECT_EQ(Run(renamed).exitCode, 1);
  EXPECT_EQ(ReadBytes(PrivateFolder() + "/Vel5cr5.exe"), program);
}

TEST_F(RunnerBinaryTest, ZeroByteDocumentUnpacksEmpty) {
  WriteBytes(folder / "empty.vel", {});
  ASSERT_EQ(Pack({folder / "empty.vel"}).exitCode, 0);
  EXPECT_EQ(Run(folder / "empty.exe").exitCode, 1);  // unpacked, but no display to start on
  EXPECT_TRUE(Exists(Removed("empty")));
  EXPECT_TRUE(ReadBytes(Removed("empty")).empty());
  EXPECT_EQ(testing::FolderEntries(PrivateFolder()), std::vector<std::string>{"Vel5cr5.exe"});
}

// Builds a package around the real runner with any payload bytes and trailer offset.
std::vector<uint8_t> Craft(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& stream,
                           uint32_t flagsOffset) {
  std::vector<uint8_t> file = stub;
  const auto flags = EncodePackagingFlags(PackagingFlags{});
  file.insert(file.end(), flags.begin(), flags.end());
  file.insert(file.end(), stream.begin(), stream.end());
  const auto trailer = EncodeTrailer({0, 0, flagsOffset});
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

TEST_F(RunnerBinaryTest, DamagedPackagesAreRefused) {
  ASSERT_EQ(Pack({folder / "lesson.vel", folder / "good.exe"}).exitCode, 0);
  const std::vector<uint8_t> good = ReadBytes(folder / "good.exe");
  const std::vector<uint8_t> stub = ReadBytes(kRunner);
  ASSERT_FALSE(stub.empty());
  const uint32_t s = static_cast<uint32_t>(stub.size());

  // One zero byte more than the program image and the largest document,
  // deflated from a small buffer used over and over.
  const std::vector<uint8_t> zeros(1 << 20, 0);
  std::vector<std::span<const uint8_t>> chunks(
      (kProgramImageLength + kMaxDocumentLength) / zeros.size(), zeros);
  const std::vector<uint8_t> one(1, 0);
  chunks.push_back(one);
  VectorSink tooLarge;
  ASSERT_TRUE(DeflateToSink(chunks, 1, tooLarge));

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"Truncated", std::vector<uint8_t>(good.begin(), good.end() - 100)},
      {"OffsetOutOfRange", Craft(stub, std::vector<uint8_t>(good.begin() + s + 9, good.end() - 8),
                                 static_cast<uint32_t>(good.size()))},
      {"InflatesPastTheExpectedSize", Craft(stub, tooLarge.bytes, s)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / (std::string(c.name) + ".exe");
    WriteBytes(path, c.bytes);
    testing::MakeExecutable(path);
    const testing::ProcessResult run = Run(path);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("本课件运行出错！！！"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(PrivateFolder()));
  }
}

TEST_F(RunnerBinaryTest, BothProgramsAgreeOnTheProgramImageLength) {
  const std::string expected = std::to_string(kProgramImageLength) + "\n";
  EXPECT_EQ(RunProcess({kRunner, "--program-image-length"}).out, expected);
  EXPECT_EQ(RunProcess({kPackagerPath, "--program-image-length"}).out, expected);
}

TEST_F(RunnerBinaryTest, PackagerRefusesToWriteOverTheDocument) {
  const std::string input = folder / "lesson.vel";
  const testing::ProcessResult run = Pack({input, input});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("打包后的EXE文件不能覆盖Vel文件"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(input), document);
}

TEST_F(RunnerBinaryTest, PackagerWritesTheChosenOptions) {
  ASSERT_EQ(Pack({"--flags", "011010100", "--resolution", "1024x768", folder / "lesson.vel",
                  folder / "options.exe"})
                .exitCode,
            0);
  const std::vector<uint8_t> file = ReadBytes(folder / "options.exe");
  PackagedExe read;
  ASSERT_EQ(ReadPackagedExe(file, PayloadLayout{}, &read), UnpackStatus::kOk);
  // Windowed wins over the resolution, as on the form.
  const std::array<uint8_t, 9> expected = {0, 1, 1, 0, 1, 0, 1, 0, 0};
  EXPECT_EQ(EncodePackagingFlags(read.flags), expected);
  EXPECT_EQ(read.trailer.FlagsOffset, ReadBytes(kRunner).size());

  ASSERT_EQ(Pack({"--flags", "011010000", "--resolution", "1280x1024", folder / "lesson.vel",
                  folder / "options.exe"})
                .exitCode,
            0);
  ASSERT_EQ(ReadPackagedExe(ReadBytes(folder / "options.exe"), PayloadLayout{}, &read),
            UnpackStatus::kOk);
  EXPECT_TRUE(read.flags.SetResolution);
  EXPECT_EQ(read.trailer, (PackagedExeTrailer{1280, 1024, read.trailer.FlagsOffset}));
  EXPECT_EQ(std::vector<uint8_t>(read.document().begin(), read.document().end()), document);

  // A size the trailer cannot hold is refused, and the earlier package stays.
  const std::vector<uint8_t> earlier = ReadBytes(folder / "options.exe");
  const testing::ProcessResult refused = Pack({"--flags", "011010000", "--resolution", "70000x768",
                                               folder / "lesson.vel", folder / "options.exe"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("分辨率设置不正确，请重新设置！"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(folder / "options.exe"), earlier);
}

TEST_F(RunnerBinaryTest, WithoutACarrierThePackagerNeedsItsFiles) {
  const testing::ProcessResult run =
      RunProcess({kLinkedPackager, "--no-packer", folder / "lesson.vel"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("打包失败！请再次尝试。"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists(folder / "lesson.exe"));
}

#ifdef PACKAGER_HAS_CARRIER
TEST_F(RunnerBinaryTest, PackagerCarriesTheRunnerAndTheProgram) {
  const testing::ProcessResult packed =
      RunProcess({kPackagerPath, "--no-packer", folder / "lesson.vel", folder / "carried.exe"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  PackagedExe read;
  ASSERT_EQ(ReadPackagedExeFile(folder / "carried.exe", PayloadLayout{}, &read), UnpackStatus::kOk);
  const std::vector<uint8_t> runner = ReadBytes(kRunner);
  const std::vector<uint8_t> file = ReadBytes(folder / "carried.exe");
  ASSERT_EQ(read.trailer.FlagsOffset, runner.size());
  EXPECT_TRUE(std::equal(runner.begin(), runner.end(), file.begin()));
  // The control edition, an ELF file, padded with zero bytes to the length.
  ASSERT_EQ(read.program().size(), kProgramImageLength);
  const uint8_t elf[] = {0x7F, 'E', 'L', 'F'};
  EXPECT_TRUE(std::equal(std::begin(elf), std::end(elf), read.program().begin()));
  EXPECT_EQ(read.program().back(), 0);
  EXPECT_EQ(std::vector<uint8_t>(read.document().begin(), read.document().end()), document);
}
#endif

}  // namespace
}  // namespace vel
