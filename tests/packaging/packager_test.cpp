/*
 * Exercises Pack from start to finish on small made-up inputs, then checks the option, icon and
 * file-name helpers around it on their own. The fixture writes a stub, a program image and a
 * document into a scratch folder and fills in a request that names them; a test changes part of
 * that request, calls Pack, and judges the status, the output bytes and what is left in the
 * folders. Successful packages are read both as raw bytes at known offsets and through
 * ReadPackagedExeFile. Shell scripts play the executable packer, so its success, failure and
 * hanging can be staged at will.
 */
#include "packaging/packager/packager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "packaging/format/packaged_exe.h"
#include "packaging/packager/carrier.h"
#include "packaging/packager/packager_options.h"
#include "packaging_test_support.h"

namespace vel {
namespace {

using testing::AsVector;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::WriteBytes;

// Pack and ReadPackagedExeFile must be given the same layout, so both take it from this one
// constant: a program image of exactly 1000 bytes and a document of at most 65536.
constexpr PayloadLayout kPackagerSmall = testing::kSmallLayout;

// Members are public because the arrange functions in kFailureCases are plain lambdas that change
// the request from outside the class. GoogleTest builds a new fixture for each test, so a change
// to the request or the files never reaches another test.
class PackagerTest : public ::testing::Test {
 public:
  // The output goes to a folder of its own, apart from the inputs and the temporary root, so that
  // a stray file left by Pack shows up in a simple listing of "out" or "tmp".
  void SetUp() override {
    ASSERT_EQ(mkdir((folder / "tmp").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder / "out").c_str(), 0700), 0);
    WriteBytes(folder / "VelBootPro", stub);
    WriteBytes(folder / "program.img", program);
    WriteBytes(folder / "lesson.vel", document);
    request.inputPath = folder / "lesson.vel";
    request.outputPath = folder / "out/lesson.exe";
    request.stubPath = folder / "VelBootPro";
    request.programPath = folder / "program.img";
    request.tempRoot = folder / "tmp";
    request.layout = kPackagerSmall;
  }

  // Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void function.
  // After a failed read the test goes on with whatever the reader left in the result.
  PackagedExe ReadOutput() {
    PackagedExe read;
    EXPECT_EQ(ReadPackagedExeFile(request.outputPath, kPackagerSmall, &read), UnpackStatus::kOk);
    return read;
  }

  // A shell script standing in for the executable packer.
  std::string FakePacker(const std::string& body) {
    // The body runs under /bin/sh with Pack's arguments as $1, $2 and so on; the file to compress
    // arrives as $3. The script's exit status is what Pack sees as the packer's result.
    const std::string path = folder / "fake-upx";
    const std::string script = "#!/bin/sh\n" + body + "\n";
    WriteBytes(path, std::vector<uint8_t>(script.begin(), script.end()));
    testing::MakeExecutable(path);
    return path;
  }

  // Declared first, so it exists before the other members and is removed after them.
  testing::ScratchFolder folder;
  // The three inputs differ in seed and length, so a part that lands in the wrong place or is cut
  // short cannot match. The program has to be 1000 bytes long to fit the layout; lengths of 999
  // and 1001 are failure cases below.
  std::vector<uint8_t> stub = PatternBytes(3000, 1);
  std::vector<uint8_t> program = PatternBytes(1000, 2);
  std::vector<uint8_t> document = PatternBytes(4321, 3);
  PackRequest request;
};

// Pins the package format byte by byte: 3000 bytes of stub, then nine option bytes at 3000 to
// 3008, with the trailer holding no resolution (0, 0) and the offset 3000 at which the options
// start.
TEST_F(PackagerTest, PacksTheDefaultOptionsAndReadsBack) {
  const PackResult result = Pack(request);
  ASSERT_EQ(result.status, PackStatus::kOk) << result.detail;
  EXPECT_STREQ(PackStatusMessage(result.status), "恭喜你，维创绘图文件打包成功！");
  EXPECT_EQ(result.stubLength, stub.size());
  EXPECT_FALSE(result.stubPacked);

  const std::vector<uint8_t> file = ReadBytes(request.outputPath);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 3000), stub);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 3000, file.begin() + 3009),
            (std::vector<uint8_t>{1, 0, 1, 1, 0, 0, 0, 1, 0}));
  const PackagedExe read = ReadOutput();
  EXPECT_EQ(read.trailer, (PackagedExeTrailer{0, 0, 3000}));
  EXPECT_EQ(AsVector(read.program()), program);
  EXPECT_EQ(AsVector(read.document()), document);

  struct stat st {};
  ASSERT_EQ(stat(request.outputPath.c_str(), &st), 0);
  // The package is itself a program, so Pack has to give it the owner's execute bit.
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  // Neither the temporary folder nor the output's folder keeps anything else.
  EXPECT_TRUE(testing::FolderEntries(folder / "tmp").empty());
  EXPECT_EQ(testing::FolderEntries(folder / "out"), std::vector<std::string>{"lesson.exe"});
}

// An empty document is valid input and must come back empty rather than be reported as missing or
// unreadable.
TEST_F(PackagerTest, ZeroByteDocumentPacks) {
  WriteBytes(request.inputPath, {});
  ASSERT_EQ(Pack(request).status, PackStatus::kOk);
  EXPECT_TRUE(ReadOutput().document().empty());
}

TEST_F(PackagerTest, ReplacesAnEarlierOutput) {
  // The earlier file is far longer than the new package. Were it overwritten without being
  // shortened, its old tail would sit where the reader expects the trailer, and the read would
  // fail.
  WriteBytes(request.outputPath, PatternBytes(99999, 4));
  ASSERT_EQ(Pack(request).status, PackStatus::kOk);
  EXPECT_EQ(AsVector(ReadOutput().document()), document);
}

// The same file is reached by its own path, through a "/./" detour and through a symbolic link, so
// comparing the path texts would not be enough. The document is read again after each attempt,
// because a late check could report the right status after the file was already lost.
TEST_F(PackagerTest, RefusesAnOutputThatIsTheDocument) {
  ASSERT_EQ(symlink(request.inputPath.c_str(), (folder / "link.exe").c_str()), 0);
  const std::string spellings[] = {request.inputPath, folder.path() + "/./lesson.vel",
                                   folder / "link.exe"};
  for (const std::string& output : spellings) {
    SCOPED_TRACE(output);
    request.outputPath = output;
    const PackResult result = Pack(request);
    EXPECT_EQ(result.status, PackStatus::kOutputIsInput);
    EXPECT_EQ(ReadBytes(request.inputPath), document);
  }
  EXPECT_STREQ(PackStatusMessage(PackStatus::kOutputIsInput),
               "打包后的EXE文件不能覆盖Vel文件，请更换文件名。");
}

// An empty path has its own status and message, distinct from a path that is set but cannot be
// read.
TEST_F(PackagerTest, NoDocumentIsReported) {
  request.inputPath.clear();
  const PackResult result = Pack(request);
  EXPECT_EQ(result.status, PackStatus::kNoDocument);
  EXPECT_STREQ(PackStatusMessage(result.status), "你未导入Vel文件");
}

// An icon file of the given length with one image filling all after its
// directory.
std::vector<uint8_t> IconFile(size_t totalLength) {
  std::vector<uint8_t> bytes(totalLength, 0);
  const uint32_t imageLength = static_cast<uint32_t>(totalLength - 22);
  const uint8_t head[] = {0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 32, 0};
  std::copy(std::begin(head), std::end(head), bytes.begin());
  for (int i = 0; i < 4; ++i) {
    bytes[14 + i] = static_cast<uint8_t>(imageLength >> (8 * i));
    bytes[18 + i] = static_cast<uint8_t>(22 >> (8 * i));
  }
  return bytes;
}

// Each failure, wherever it happens, leaves the earlier output as it was
// and no temporary file beside it.
struct FailureCase {
  const char* name;
  // Runs after SetUp and after the earlier output is written, and spoils one thing in the request
  // or on disk.
  std::function<void(PackagerTest&)> arrange;
  PackStatus expected;
  // The exact text shown to the user. Several statuses have messages that differ only slightly, so
  // the text is compared in full.
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in reports instead
// of dumping the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class PackagerFailure : public PackagerTest, public ::testing::WithParamInterface<FailureCase> {};

// Limits the size of files this process writes, so writing fails part-way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    // Going over the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write fails with an error that Pack can report.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without special rights.
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

// Each row breaks a single input and leaves the rest of the request valid, so the expected status
// can only come from that input. Sizes sit one step past their limit where there is one: a
// document of 65537 bytes, program images of 999 and 1001, an icon of 1048577.
const FailureCase kFailureCases[] = {
    {"MissingDocument", [](PackagerTest& t) { unlink(t.request.inputPath.c_str()); },
     PackStatus::kDocumentUnreadable, "打包失败！请重新尝试。"},
    {"DocumentIsAFolder", [](PackagerTest& t) { t.request.inputPath = t.folder / "tmp"; },
     PackStatus::kDocumentUnreadable, "打包失败！请重新尝试。"},
    {"DocumentTooLarge",
     [](PackagerTest& t) {
       WriteBytes(t.request.inputPath,
                  std::vector<uint8_t>(kPackagerSmall.maxDocumentLength + 1, 0));
     },
     PackStatus::kDocumentTooLarge, "Vel文件过大，无法打包。"},
    {"ProgramImageTooShort",
     [](PackagerTest& t) { WriteBytes(t.request.programPath, PatternBytes(999, 5)); },
     PackStatus::kCarrierBroken, "打包失败！请再次尝试。"},
    {"ProgramImageTooLong",
     [](PackagerTest& t) { WriteBytes(t.request.programPath, PatternBytes(1001, 5)); },
     PackStatus::kCarrierBroken, "打包失败！请再次尝试。"},
    {"StubMissing", [](PackagerTest& t) { t.request.stubPath = t.folder / "nothing"; },
     PackStatus::kCarrierBroken, "打包失败！请再次尝试。"},
    {"TempFolderMissing",
     [](PackagerTest& t) {
       // This packer would succeed, so the missing temporary root is the only thing left to fail.
       t.request.packerPath = t.FakePacker("exit 0");
       t.request.tempRoot = t.folder / "nothing";
     },
     PackStatus::kTempFilesMissing, "打包失败！请重新尝试。"},
    {"PackerCannotStart", [](PackagerTest& t) { t.request.packerPath = t.folder / "no-upx"; },
     PackStatus::kPackerNotStarted, "打包失败，请重新尝试。"},
    {"CarrierMissing", [](PackagerTest& t) { t.request.carrierPath = t.folder / "nothing"; },
     PackStatus::kCarrierBroken, "打包失败！请再次尝试。"},
    {"CarrierDamaged",
     [](PackagerTest& t) {
       t.request.carrierPath = t.folder / "packager";
       // Plain pattern bytes, not the output of WriteCarrier, so there is no carrier to be found
       // in them. The stub and program files are still in place, which shows that Pack does not
       // fall back to them.
       WriteBytes(t.request.carrierPath, PatternBytes(4000, 7));
     },
     PackStatus::kCarrierBroken, "打包失败！请再次尝试。"},
    {"IconTooLarge",
     [](PackagerTest& t) {
       t.request.replaceIcon = true;
       t.request.iconPath = t.folder / "big.ico";
       WriteBytes(t.request.iconPath, IconFile(1048577));
     },
     PackStatus::kIconTooLarge, "图标文件过大！请更换图标后再尝试。"},
    {"IconIsAProgram",
     [](PackagerTest& t) {
       t.request.replaceIcon = true;
       t.request.iconPath = t.folder / "program.ico";
       std::vector<uint8_t> bytes = IconFile(100);
       // Everything after the first two bytes is still a well-formed icon.
       bytes[0] = 'M';
       bytes[1] = 'Z';
       WriteBytes(t.request.iconPath, bytes);
     },
     PackStatus::kIconInvalid, "非有效的图标文件！请更换图标后再尝试。"},
    {"IconUnreadable",
     [](PackagerTest& t) {
       t.request.replaceIcon = true;
       t.request.iconPath = t.folder / "missing.ico";
     },
     PackStatus::kIconUpdateFailed, "修改图标文件失败，请更换图标后再尝试。"},
    {"BadResolution",
     [](PackagerTest& t) {
       // The texts count only while this flag is set, so each resolution case has to set it.
       t.request.flags.SetResolution = true;
       // The middle character is the letter O, not a zero.
       t.request.widthText = "8O0";
       t.request.heightText = "600";
     },
     PackStatus::kBadResolution, "分辨率设置不正确，请重新设置！"},
    {"ZeroResolution",
     [](PackagerTest& t) {
       t.request.flags.SetResolution = true;
       t.request.widthText = "0";
       t.request.heightText = "0";
     },
     PackStatus::kBadResolution, "分辨率设置不正确，请重新设置！"},
    {"ResolutionTooLarge",
     [](PackagerTest& t) {
       t.request.flags.SetResolution = true;
       t.request.widthText = "70000";
       t.request.heightText = "600";
     },
     PackStatus::kBadResolution, "分辨率设置不正确，请重新设置！"},
    {"PackerRunsTooLong",
     [](PackagerTest& t) {
       // The script would sleep for 30 seconds, so the 300 ms limit is sure to run out first.
       t.request.packerPath = t.FakePacker("sleep 30");
       t.request.packerTimeoutMs = 300;
     },
     PackStatus::kPackerTimedOut, "打包失败，请重新尝试。"},
};

TEST_P(PackagerFailure, LeavesTheEarlierOutputIntact) {
  // Written before arrange runs. No case changes outputPath, so the bytes read back at the end
  // belong to this same file.
  const std::vector<uint8_t> earlier = PatternBytes(5555, 6);
  WriteBytes(request.outputPath, earlier);
  GetParam().arrange(*this);
  const PackResult result = Pack(request);
  EXPECT_EQ(result.status, GetParam().expected) << result.detail;
  EXPECT_STREQ(PackStatusMessage(result.status), GetParam().message);
  EXPECT_EQ(ReadBytes(request.outputPath), earlier);
  // An exact listing catches both a lost output and a half-written file left next to it.
  EXPECT_EQ(testing::FolderEntries(folder / "out"), std::vector<std::string>{"lesson.exe"});
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique,
// which binds the name column of the table.
INSTANTIATE_TEST_SUITE_P(Packager, PackagerFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackagerTest, FailedWriteLeavesTheEarlierOutputIntact) {
  const std::vector<uint8_t> earlier = PatternBytes(500, 6);
  WriteBytes(request.outputPath, earlier);
  // Declared outside the block so that the limit is lifted again before the checks run. The stub
  // and option bytes take 3009 bytes and fit under 3500; the 5321 payload bytes are close to
  // random and hardly shrink, so the write breaks off inside them.
  PackResult result;
  {
    // Room for the stub, not for the whole package: the disk "fills up".
    FileSizeLimit limit(3500);
    result = Pack(request);
  }
  EXPECT_EQ(result.status, PackStatus::kWriteFailed);
  EXPECT_STREQ(PackStatusMessage(result.status), "打包失败！请重新尝试。");
  EXPECT_EQ(ReadBytes(request.outputPath), earlier);
  EXPECT_EQ(testing::FolderEntries(folder / "out"), std::vector<std::string>{"lesson.exe"});
}

TEST_F(PackagerTest, OutputIntoAMissingFolderFails) {
  request.outputPath = folder / "missing/lesson.exe";
  EXPECT_EQ(Pack(request).status, PackStatus::kWriteFailed);
}

// The target is an existing empty folder, which a careless replace could remove. It must still be
// there and hold no leftover temporary file.
TEST_F(PackagerTest, OutputOntoAFolderFailsAndKeepsIt) {
  request.outputPath = folder / "out";
  EXPECT_EQ(Pack(request).status, PackStatus::kWriteFailed);
  EXPECT_TRUE(testing::FolderEntries(folder / "out").empty());
}

// With the flag off, even texts that are no numbers are ignored and the trailer carries 0 and 0.
// With it on, the pair goes into the trailer, up to the largest 16-bit value. The loop packs to
// the same path each time, so later rounds also replace an earlier package.
TEST_F(PackagerTest, ResolutionIsReadOnlyWhenAsked) {
  struct Case {
    bool setResolution;
    const char* x;
    const char* y;
    PackagedExeTrailer expected;
  };
  const Case cases[] = {
      {false, "abc", "", {0, 0, 3000}},
      {true, "1024", "768", {1024, 768, 3000}},
      {true, "65535", "1", {65535, 1, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + "x" + c.y);
    request.flags.SetResolution = c.setResolution;
    request.widthText = c.x;
    request.heightText = c.y;
    ASSERT_EQ(Pack(request).status, PackStatus::kOk);
    const PackagedExe read = ReadOutput();
    EXPECT_EQ(read.trailer, c.expected);
    EXPECT_EQ(read.flags.SetResolution, c.setResolution);
  }
}

// The packer changes its file in place, and Pack must read that file back. "PACKED" adds 6 bytes,
// so the stub grows from 3000 to 3006, and the option bytes and FlagsOffset have to move with it.
TEST_F(PackagerTest, PackerResultBecomesTheStub) {
  // The packer compresses in place; ours appends a mark and notes its arguments.
  request.packerPath = FakePacker("printf '%s %s' \"$1\" \"$2\" > \"" + (folder / "args") +
                                  "\"\nprintf PACKED >> \"$3\"\nexit 0");
  const PackResult result = Pack(request);
  ASSERT_EQ(result.status, PackStatus::kOk) << result.detail;
  EXPECT_TRUE(result.stubPacked);
  EXPECT_EQ(result.stubLength, stub.size() + 6);
  const std::vector<uint8_t> args = ReadBytes(folder / "args");
  // printf adds no newline, so the recorded arguments can be compared as they are.
  EXPECT_EQ(std::string(args.begin(), args.end()), "-qqq -9");

  const PackagedExe read = ReadOutput();
  EXPECT_EQ(read.trailer.FlagsOffset, stub.size() + 6);
  EXPECT_EQ(AsVector(read.document()), document);
  const std::vector<uint8_t> file = ReadBytes(request.outputPath);
  EXPECT_EQ(std::string(file.begin() + 3000, file.begin() + 3006), "PACKED");
  EXPECT_TRUE(testing::FolderEntries(folder / "tmp").empty());
}

// A process that is gone, or a zombie left for its new parent to reap.
bool ProcessEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The script starts a background process, records its pid and waits, as a packer with helpers
// would. Killing the shell alone would leave the sleep running for a minute, so Pack has to stop
// everything the packer started.
TEST_F(PackagerTest, APackerThatRunsTooLongIsStoppedWithWhatItStarted) {
  request.packerPath = FakePacker("sleep 60 &\necho $! > \"" + (folder / "child") + "\"\nwait");
  request.packerTimeoutMs = 300;
  const PackResult result = Pack(request);
  EXPECT_EQ(result.status, PackStatus::kPackerTimedOut);
  EXPECT_NE(result.detail.find("did not finish"), std::string::npos) << result.detail;
  EXPECT_FALSE(testing::Exists(request.outputPath));
  EXPECT_TRUE(testing::FolderEntries(folder / "tmp").empty());
  const std::vector<uint8_t> text = ReadBytes(folder / "child");
  const pid_t child = static_cast<pid_t>(std::stol(std::string(text.begin(), text.end())));
  // A pid of 0 or below would make the kill at the end address a whole group of processes.
  ASSERT_GT(child, 0);
  bool ended = false;
  // The child ends a little after Pack returns, so it is polled 100 times at 20 ms, about two
  // seconds in all.
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = ProcessEnded(child);
    if (!ended) usleep(20000);
  }
  EXPECT_TRUE(ended) << "the packer's own child still runs";
  // Clean-up for the failing case, so that the sleep does not outlive the test.
  if (!ended) kill(child, SIGKILL);
}

// The script ruins its file before it reports failure. Pack must go by the exit status and use the
// untouched stub, and still succeed, since compression is optional.
TEST_F(PackagerTest, FailingPackerLeavesTheStubUncompressed) {
  request.packerPath = FakePacker("printf BROKEN > \"$3\"\nexit 1");
  const PackResult result = Pack(request);
  ASSERT_EQ(result.status, PackStatus::kOk) << result.detail;
  EXPECT_FALSE(result.stubPacked);
  const std::vector<uint8_t> file = ReadBytes(request.outputPath);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 3000), stub);
  EXPECT_EQ(ReadOutput().trailer.FlagsOffset, 3000u);
  EXPECT_TRUE(testing::FolderEntries(folder / "tmp").empty());
}

TEST_F(PackagerTest, TakesStubAndProgramFromTheCarrier) {
  // The length differs from the 3000-byte stub in the folder and the seeds are new, so bytes taken
  // from the wrong source would show.
  const std::vector<uint8_t> carriedStub = PatternBytes(2500, 8);
  const std::vector<uint8_t> carriedProgram = PatternBytes(1000, 9);
  VectorSink carrier;
  // The 700 bytes stand ahead of the carried parts, so Pack has to locate the stub and program
  // inside the file instead of reading from its start.
  ASSERT_TRUE(WriteCarrier(PatternBytes(700, 10), carriedStub, carriedProgram, carrier));
  request.carrierPath = folder / "packager";
  WriteBytes(request.carrierPath, carrier.bytes);
  // With a carrier the separate files are not even looked at.
  request.stubPath = folder / "nothing";
  request.programPath = folder / "nothing";

  const PackResult result = Pack(request);
  ASSERT_EQ(result.status, PackStatus::kOk) << result.detail;
  EXPECT_EQ(result.stubLength, carriedStub.size());
  const std::vector<uint8_t> file = ReadBytes(request.outputPath);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 2500), carriedStub);
  const PackagedExe read = ReadOutput();
  EXPECT_EQ(AsVector(read.program()), carriedProgram);
  EXPECT_EQ(AsVector(read.document()), document);
}

// An icon of exactly 1 MiB is the largest one accepted. Acceptance changes nothing in the package:
// the stub bytes and the offset of 3000 are the same as without an icon.
TEST_F(PackagerTest, AcceptedIconLeavesTheStubAsItIs) {
  request.replaceIcon = true;
  request.iconPath = folder / "exactly1MiB.ico";
  WriteBytes(request.iconPath, IconFile(1048576));
  ASSERT_EQ(Pack(request).status, PackStatus::kOk);
  const std::vector<uint8_t> file = ReadBytes(request.outputPath);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 3000), stub);
  EXPECT_EQ(ReadOutput().trailer.FlagsOffset, 3000u);
}

// The marker file "ran" proves whether the packer was started. The first call must fail on the
// icon without creating it; the second, with the same missing icon path but the box cleared, must
// create it.
TEST_F(PackagerTest, IconIsCheckedBeforeThePackerRuns) {
  request.packerPath = FakePacker("touch \"" + (folder / "ran") + "\"");
  request.replaceIcon = true;
  request.iconPath = folder / "missing.ico";
  EXPECT_EQ(Pack(request).status, PackStatus::kIconUpdateFailed);
  EXPECT_FALSE(testing::Exists(folder / "ran"));
  // Without the box ticked the path is not looked at.
  request.replaceIcon = false;
  EXPECT_EQ(Pack(request).status, PackStatus::kOk);
  EXPECT_TRUE(testing::Exists(folder / "ran"));
}

TEST(PackagerIcon, ValidIcoImages) {
  // Head: reserved, type, count; each entry 16 bytes, image length at 8 and
  // offset at 12 within it.
  const auto ico = [](uint16_t count, uint32_t length, uint32_t offset, size_t total) {
    std::vector<uint8_t> bytes(total, 0);
    bytes[2] = 1;
    bytes[4] = static_cast<uint8_t>(count);
    bytes[5] = static_cast<uint8_t>(count >> 8);
    for (size_t e = 0; e < count && 6 + e * 16 + 16 <= total; ++e) {
      for (int i = 0; i < 4; ++i) {
        bytes[6 + e * 16 + 8 + i] = static_cast<uint8_t>(length >> (8 * i));
        bytes[6 + e * 16 + 12 + i] = static_cast<uint8_t>(offset >> (8 * i));
      }
    }
    return bytes;
  };
  // Apart from its first two letters this is the same as the valid HeadOnly case.
  std::vector<uint8_t> mz = ico(0, 0, 0, 6);
  mz[0] = 'M';
  mz[1] = 'Z';
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool valid;
  };
  // An image may end exactly at the file's end (22 + 10 = 32) but not one byte later. Two entries
  // need 6 + 2 x 16 = 38 bytes, so 37 is too short. 0xFFFFFFFF + 22 is 21 in 32 bits and would
  // pass as inside the file, so the sum needs a wider type. An offset of 33 in 32 bytes is refused
  // even with length 0.
  const Case cases[] = {
      {"HeadOnly", ico(0, 0, 0, 6), true},
      {"FiveBytes", std::vector<uint8_t>(5, 0), false},
      {"StartsWithMZ", mz, false},
      {"ImageEndsAtTheEnd", ico(1, 10, 22, 32), true},
      {"ImageOneBytePastTheEnd", ico(1, 11, 22, 32), false},
      {"DirectoryOneByteShort", ico(2, 0, 0, 37), false},
      {"TwoImagesSharingBytes", ico(2, 2, 38, 40), true},
      {"EndWrapsPast32Bits", ico(1, 0xFFFFFFFFu, 22, 32), false},
      {"OffsetAlonePastTheEnd", ico(1, 0, 33, 32), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidIcoImage(c.bytes), c.valid) << c.name;
}

// A path that cannot be read as a file, missing or a folder, gives kIconUpdateFailed, while
// readable but wrong content gives kIconInvalid. The stub stays the same in every case, kIconOk
// included.
TEST(PackagerIcon, ReplaceMainIconResults) {
  testing::ScratchFolder folder;
  std::vector<uint8_t> mz = IconFile(100);
  mz[0] = 'M';
  mz[1] = 'Z';
  WriteBytes(folder / "exactly1MiB.ico", IconFile(1048576));
  WriteBytes(folder / "tooLarge.ico", IconFile(1048577));
  WriteBytes(folder / "program.ico", mz);
  ASSERT_EQ(mkdir((folder / "folder.ico").c_str(), 0700), 0);
  const std::pair<const char*, int32_t> cases[] = {
      {"exactly1MiB.ico", kIconOk},      {"tooLarge.ico", kIconTooLarge},
      {"program.ico", kIconInvalid},     {"missing.ico", kIconUpdateFailed},
      {"folder.ico", kIconUpdateFailed},
  };
  const std::vector<uint8_t> original = PatternBytes(300, 11);
  for (const auto& [name, expected] : cases) {
    std::vector<uint8_t> stub = original;
    EXPECT_EQ(ReplaceMainIcon(folder / name, &stub), expected) << name;
    EXPECT_EQ(stub, original) << name;
  }
}

// The same nine bytes that PacksTheDefaultOptionsAndReadsBack finds in a package, so the form and
// a bare PackRequest agree on the defaults.
TEST(PackagerOptions, DefaultsGiveTheDefaultOptionBytes) {
  EXPECT_EQ(EncodePackagingFlags(PackagerOptions{}.Flags()),
            (std::array<uint8_t, 9>{1, 0, 1, 1, 0, 0, 0, 1, 0}));
}

// Flips one box at a time and expects exactly one byte to change. Byte 6 has no row, as no box in
// this table drives it; the Windowed flag is covered by the next test.
TEST(PackagerOptions, EachBoxSetsItsOwnByte) {
  struct Case {
    bool PackagerOptions::*box;
    size_t byte;
  };
  const Case cases[] = {
      {&PackagerOptions::chktitle, 0},  {&PackagerOptions::chkstatus, 1},
      {&PackagerOptions::chkmenu, 2},   {&PackagerOptions::chktool, 3},
      {&PackagerOptions::chkScroll, 4}, {&PackagerOptions::chksimple, 5},
      {&PackagerOptions::chkNoSave, 7}, {&PackagerOptions::chkScreen, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    PackagerOptions options;
    const auto before = EncodePackagingFlags(options.Flags());
    options.*c.box = !(options.*c.box);
    auto expected = before;
    // The encoded options are 0 or 1, so the exclusive or turns the expected byte over whatever
    // its default is.
    expected[c.byte] ^= 1;
    EXPECT_EQ(EncodePackagingFlags(options.Flags()), expected);
  }
}

TEST(PackagerOptions, ClearingFullScreenClearsAndDisablesTheResolution) {
  PackagerOptions options;
  options.chkScreen = true;
  options.SetFullScreen(false);
  EXPECT_FALSE(options.chkScreen);
  EXPECT_FALSE(options.chkScreenEnabled);
  EXPECT_TRUE(options.Flags().Windowed);
  EXPECT_FALSE(options.Flags().SetResolution);
  // Turning full screen back on makes the resolution box usable again but does not bring its tick
  // back.
  options.SetFullScreen(true);
  EXPECT_TRUE(options.chkScreenEnabled);
  EXPECT_FALSE(options.chkScreen);
  EXPECT_FALSE(options.Flags().Windowed);
}

TEST(PackagerOptions, ResolutionTexts) {
  struct Case {
    const char* x;
    const char* y;
    bool ok;
    uint16_t width;
    uint16_t height;
  };
  // No size is kept modulo 65536, and 0 is no size: both are refused.
  const Case cases[] = {
      {"800", "600", true, 800, 600}, {"65535", "0065535", true, 65535, 65535},
      {"1", "1", true, 1, 1},         {"0", "0", false, 0, 0},
      {"800", "000", false, 0, 0},    {"70000", "600", false, 0, 0},
      {"800", "65536", false, 0, 0},  {"99999999999999999999", "1", false, 0, 0},
      {"", "600", false, 0, 0},       {"800", "", false, 0, 0},
      {"-1", "600", false, 0, 0},     {"80 0", "600", false, 0, 0},
      {"８００", "600", false, 0, 0},
  };
  // Values are judged as whole numbers: 70000 would become 4464 and 65536 would become 0 if cut to
  // 16 bits, and the twenty nines do not even fit in 64. Leading zeros are harmless, so "0065535"
  // passes. Signs, spaces, empty texts and full-width digits are refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + "x" + c.y);
    // 7 marks the outputs as untouched: on refusal ParseResolution must leave both alone, even
    // when the first text was good, as with "800" and "65536".
    uint16_t width = 7;
    uint16_t height = 7;
    EXPECT_EQ(ParseResolution(c.x, c.y, &width, &height), c.ok);
    EXPECT_EQ(width, c.ok ? c.width : 7);
    EXPECT_EQ(height, c.ok ? c.height : 7);
  }
}

TEST(PackagerOptions, ResolutionEditsTakeDigitsOnly) {
  for (char32_t key : {U'0', U'5', U'9'}) EXPECT_TRUE(IsResolutionKey(key));
  // Control keys such as backspace and return give false too, as does the full-width digit, so
  // only ASCII 0 to 9 count.
  for (char32_t key : {U'\b', U'a', U'-', U' ', U'８', U'\r'}) EXPECT_FALSE(IsResolutionKey(key));
}

TEST(PackagerOptions, DroppedFilesByEnding) {
  testing::ScratchFolder folder;
  for (const char* name : {"a.vel", "b.VEL", "c.Vel", "d.ico", "e.ICO", "f.txt", "vel"}) {
    WriteBytes(folder / name, {1});
  }
  // Has the right ending but is a folder, so it must be ignored.
  ASSERT_EQ(mkdir((folder / "g.vel").c_str(), 0700), 0);
  const std::pair<const char*, DroppedFileKind> cases[] = {
      {"a.vel", DroppedFileKind::kDocument}, {"b.VEL", DroppedFileKind::kDocument},
      {"c.Vel", DroppedFileKind::kDocument}, {"d.ico", DroppedFileKind::kIcon},
      {"e.ICO", DroppedFileKind::kIcon},     {"f.txt", DroppedFileKind::kIgnored},
      {"g.vel", DroppedFileKind::kIgnored},
  };
  for (const auto& [name, kind] : cases)
    EXPECT_EQ(ClassifyDroppedFile(folder / name), kind) << name;
  // A bare name shorter than the four characters of ".vel", so the check must not reach before its
  // start.
  EXPECT_EQ(ClassifyDroppedFile("vel"), DroppedFileKind::kIgnored);
}

// Cuts three characters, whatever they are, and does not look for a dot. The last name has four
// characters and keeps only the first. They are characters and not bytes: each of these takes
// three bytes in UTF-8, so cutting three bytes would remove just one of them.
TEST(PackagerOptions, OutputNameReplacesTheLastThreeCharacters) {
  EXPECT_EQ(OutputPathFor("/home/u/lesson.vel"), "/home/u/lesson.exe");
  EXPECT_EQ(OutputPathFor("/home/u/几何.VEL"), "/home/u/几何.exe");
  EXPECT_EQ(OutputPathFor("/home/u/几何课件"), "/home/u/几exe");
}

TEST(PackagerOptions, IconFilesAreCheckedBeforeUse) {
  testing::ScratchFolder folder;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t expected;
  };
  // Each broken icon starts as a valid 100-byte file and gets one defect, so a refusal can be
  // traced to that defect.
  std::vector<uint8_t> mz = IconFile(100);
  mz[0] = 'M';
  mz[1] = 'Z';
  std::vector<uint8_t> manyEntries = IconFile(100);
  manyEntries[4] = 7;  // 7 x 16 + 6 bytes of directory do not fit
  std::vector<uint8_t> pastEnd = IconFile(100);
  pastEnd[14] = 79;  // offset 22 + 79 ends one byte past the file
  std::vector<uint8_t> wraps = IconFile(100);
  for (int i = 0; i < 4; ++i) wraps[14 + i] = 0xFF;  // offset + length overflows 32 bits
  const Case cases[] = {
      {"exactly1MiB.ico", IconFile(1048576), kIconOk},
      {"small.ico", IconFile(100), kIconOk},
      {"tooLarge.ico", IconFile(1048577), kIconTooLarge},
      {"program.ico", mz, kIconInvalid},
      {"short.ico", {0, 0, 1, 0, 0}, kIconInvalid},
      {"entries.ico", manyEntries, kIconInvalid},
      {"pastEnd.ico", pastEnd, kIconInvalid},
      {"wraps.ico", wraps, kIconInvalid},
  };
  for (const Case& c : cases) {
    WriteBytes(folder / c.name, c.bytes);
    EXPECT_EQ(CheckIconFile(folder / c.name), c.expected) << c.name;
  }
  // Here a missing file counts as invalid, whereas ReplaceMainIcon reports kIconUpdateFailed for
  // it.
  EXPECT_EQ(CheckIconFile(folder / "missing.ico"), kIconInvalid);
}

}  // namespace
}  // namespace vel
