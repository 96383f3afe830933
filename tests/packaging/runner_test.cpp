/*
 * Builds packaged executables in a scratch folder, runs them through StartRunner with a recording
 * host, and checks the status, what the host was given and what is left on disk. The fixture's
 * flags, size, program and document reach the runner only by way of WritePackage, so a test that
 * changes them has to write the package again before Start. Start fills the shared startup record,
 * which EndRun later uses to clean up the run. The remaining tests call the geometry, naming,
 * temp-folder and layout functions directly, mostly from tables of cases.
 */
#include "packaging/runner/runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "packaging/format/file_util.h"
#include "packaging/format/packaged_exe.h"
#include "packaging/runner/geometry_file.h"
#include "packaging/runner/runner_layout.h"
#include "packaging_test_support.h"

namespace vel {
namespace {

using testing::Exists;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::WriteBytes;

// Used both by the runner under test and to size the oversized package below, which allocates the
// program length plus the document limit plus one byte.
constexpr PayloadLayout kRunnerSmall = testing::kSmallLayout;

// Records what the runner asks of the display and the program; at start it
// reads the two copies, as the program would.
class FakeRunnerHost : public RunnerHost {
 public:
  // Records the request before answering, so a refused change can be told from one that was never
  // asked for.
  bool ChangeResolution(uint16_t width, uint16_t height) override {
    resolutions.push_back({width, height});
    return resolutionResult;
  }
  // The contents are captured during the call because the document copy may be gone once
  // StartRunner returns, as it is after a failed start.
  bool StartAndEmbedProgram(const std::string& programPath, const std::string& documentPath,
                            bool noContextMenu, bool noSave) override {
    ++starts;
    startedProgram = programPath;
    startedDocument = documentPath;
    programAtStart = ReadBytes(programPath);
    documentAtStart = ReadBytes(documentPath);
    // Kept apart from the bytes, since an empty byte list alone does not show that a zero-length
    // file was there.
    documentExistedAtStart = Exists(documentPath);
    startedNoContextMenu = noContextMenu;
    startedNoSave = noSave;
    return startResult;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  // The two results are set by a test before Start. Assigning a fresh FakeRunnerHost puts both
  // back to true, so any override has to come after that assignment.
  bool resolutionResult = true;
  bool startResult = true;
  std::vector<std::pair<uint16_t, uint16_t>> resolutions;
  int starts = 0;
  std::string startedProgram;
  std::string startedDocument;
  std::vector<uint8_t> programAtStart;
  std::vector<uint8_t> documentAtStart;
  bool documentExistedAtStart = false;
  bool startedNoContextMenu = false;
  bool startedNoSave = false;
  std::vector<std::string> messages;
};

class RunnerTest : public ::testing::Test {
 public:
  // The temp root must exist before a run, because the runner does not create a missing one. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(mkdir((folder / "tmp").c_str(), 0700), 0);
    env.executablePath = folder / "lesson.exe";
    env.tempRoot = folder / "tmp";
    env.layout = kRunnerSmall;
    WritePackage();
  }

  // Replaces the package at env.executablePath using the fixture's current fields. The ASSERT
  // leaves only this helper on failure; the calling test carries on and then fails at its own
  // checks.
  void WritePackage() {
    PackagedExeParts parts;
    const std::vector<uint8_t> stub = PatternBytes(2048, 1);
    parts.stub = stub;
    parts.flags = flags;
    parts.width = width;
    parts.height = height;
    parts.program = program;
    parts.document = document;
    VectorSink sink;
    ASSERT_TRUE(WritePackagedExe(parts, sink));
    WriteBytes(env.executablePath, sink.bytes);
  }

  // Every call hands over the same startup and detail members, so a test that starts twice also
  // checks that results of the earlier run do not linger in the record.
  RunnerStatus Start() { return StartRunner(env, host, &startup, &detail); }

  // Mirrors the name the runner builds from the effective user id: for id 1000 it is "velora-1000"
  // under the temp root.
  std::string PrivateFolder() const {
    return env.tempRoot + "/velora-" + std::to_string(geteuid());
  }

  testing::ScratchFolder folder;
  // Program and document differ in length, 1000 against 3333 bytes, so a split at the wrong place
  // or a swap of the two shows in the comparisons.
  std::vector<uint8_t> program = PatternBytes(1000, 2);
  std::vector<uint8_t> document = PatternBytes(3333, 3);
  PackagingFlags flags;
  uint16_t width = 0;
  uint16_t height = 0;
  RunnerEnvironment env;
  FakeRunnerHost host;
  RunnerStartup startup;
  std::string detail;
};

TEST_F(RunnerTest, UnpacksBothCopiesThenStartsTheProgram) {
  // The two flags get opposite values so that passing them to the host in the wrong order would
  // fail the checks below.
  flags.HideContextMenu = true;
  flags.NoSave = false;
  WritePackage();
  ASSERT_EQ(Start(), RunnerStatus::kStarted) << detail;
  EXPECT_EQ(RunnerExitCode(RunnerStatus::kStarted), 0);
  EXPECT_TRUE(host.messages.empty());

  EXPECT_EQ(host.starts, 1);
  // The program copy sits directly in the private folder under a fixed name, which is what lets
  // later runs find and reuse it.
  EXPECT_EQ(host.startedProgram, PrivateFolder() + "/Vel5cr5.exe");
  // The copy keeps the document's name, in a folder of this run alone.
  EXPECT_EQ(host.startedDocument, startup.runFolder + "/lesson");
  // rfind with position 0 can match only at the start, so a result of 0 means the path begins with
  // this prefix.
  EXPECT_EQ(startup.runFolder.rfind(PrivateFolder() + "/run-", 0), 0u) << startup.runFolder;
  EXPECT_EQ(host.programAtStart, program);
  EXPECT_EQ(host.documentAtStart, document);
  EXPECT_TRUE(host.startedNoContextMenu);
  EXPECT_FALSE(host.startedNoSave);

  EXPECT_TRUE(startup.embedded);
  EXPECT_EQ(startup.caption, "lesson");
  EXPECT_EQ(startup.flags, flags);
  EXPECT_FALSE(startup.menuShown);
  EXPECT_EQ(startup.windowStyle, RunnerWindowStyle::kNoCaption);

  struct stat st {};
  ASSERT_EQ(stat(PrivateFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(startup.programCopyPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // lstat does not follow links, so a link to a directory would fail the S_ISDIR check.
  ASSERT_EQ(lstat(startup.runFolder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The program may read its document again while the run lasts; when the
  // run ends the copy and its folder go, and the program copy stays.
  EXPECT_EQ(ReadBytes(startup.documentCopyPath), document);
  EndRun(&startup);
  EXPECT_FALSE(Exists(host.startedDocument));
  EXPECT_EQ(ReadBytes(startup.programCopyPath), program);
  // Comparing the whole listing also proves that the run folder is gone, not just the document
  // inside it.
  EXPECT_EQ(testing::FolderEntries(PrivateFolder()), std::vector<std::string>{"Vel5cr5.exe"});
}

TEST_F(RunnerTest, ZeroByteDocumentGivesAnEmptyCopy) {
  document.clear();
  WritePackage();
  ASSERT_EQ(Start(), RunnerStatus::kStarted) << detail;
  // The runner has to create the file even when there are no bytes to write, or the program would
  // be handed a path to nothing.
  EXPECT_TRUE(host.documentExistedAtStart);
  EXPECT_TRUE(host.documentAtStart.empty());
}

TEST_F(RunnerTest, RenamedPackageStillRuns) {
  // The upper-case extension must be stripped like the lower-case one, and the non-ASCII name must
  // come through unchanged in the caption and the copy's path.
  const std::string renamed = folder / "几何课件.EXE";
  // The file is renamed after it was written, so the caption can come only from the path and not
  // from anything stored in the package.
  ASSERT_EQ(rename(env.executablePath.c_str(), renamed.c_str()), 0);
  env.executablePath = renamed;
  ASSERT_EQ(Start(), RunnerStatus::kStarted) << detail;
  EXPECT_EQ(startup.caption, "几何课件");
  EXPECT_EQ(host.startedDocument, startup.runFolder + "/几何课件");
  EXPECT_EQ(host.documentAtStart, document);
}

TEST_F(RunnerTest, DamagedPackageStartsNothingAndWritesNothing) {
  // A resolution is requested so that the empty resolutions list below means something: the
  // package must be checked before the display is touched.
  flags.SetResolution = true;
  width = 640;
  height = 480;
  WritePackage();
  const std::vector<uint8_t> good = ReadBytes(env.executablePath);
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
  };
  const Case cases[] = {
      {"Truncated", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 3000); }},
      {"OffsetOutOfRange",
       [&] {
         auto f = good;
         // Changing this single last byte of an otherwise good package must be enough to have it
         // rejected.
         f[f.size() - 1] = 0x7F;
         return f;
       }},
      {"InflatesPastTheCeiling",
       [&] {
         PackagedExeParts parts;
         const std::vector<uint8_t> stub(10, 0);
         // One byte more than the program and the largest allowed document together. The writer
         // accepts it, so the limit has to be enforced when the package is read.
         const std::vector<uint8_t> big(kRunnerSmall.programImageLength +
                                        kRunnerSmall.maxDocumentLength + 1);
         parts.stub = stub;
         // This case builds its own parts, so the request has to be repeated here for the
         // resolutions check to count.
         parts.flags.SetResolution = true;
         parts.program = big;
         VectorSink sink;
         // EXPECT is needed because ASSERT returns without a value and cannot be used in a lambda
         // that returns bytes.
         EXPECT_TRUE(WritePackagedExe(parts, sink));
         return sink.bytes;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(env.executablePath, c.make());
    host = FakeRunnerHost{};
    EXPECT_EQ(Start(), RunnerStatus::kDamagedPackage);
    EXPECT_NE(RunnerExitCode(RunnerStatus::kDamagedPackage), 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{"本课件运行出错！！！"});
    EXPECT_FALSE(detail.empty());
    EXPECT_EQ(host.starts, 0);
    EXPECT_TRUE(host.resolutions.empty());
    // The temp root itself must be empty: not even the private folder may be created for a damaged
    // package.
    EXPECT_TRUE(testing::FolderEntries(env.tempRoot).empty());
  }
}

TEST_F(RunnerTest, StartFailureShowsTheMessageAndEndsWithAFailureCode) {
  host.startResult = false;
  EXPECT_EQ(Start(), RunnerStatus::kStartFailed);
  EXPECT_NE(RunnerExitCode(RunnerStatus::kStartFailed), 0);
  EXPECT_EQ(host.messages, std::vector<std::string>{"本课件运行出错！！！"});
  EXPECT_FALSE(startup.embedded);
  // The program had its document or never will: the run leaves nothing.
  EXPECT_TRUE(host.documentExistedAtStart);
  // EndRun is not called here, so the failed start has to remove the run folder itself while
  // leaving the program copy for later runs.
  EXPECT_EQ(testing::FolderEntries(PrivateFolder()), std::vector<std::string>{"Vel5cr5.exe"});
}

// Starts another package while the program of the first has not yet read
// its document.
class StartsAnotherFirst : public FakeRunnerHost {
 public:
  // Runs the hook before the base class reads the files. The second start therefore completes
  // after the first run has unpacked and before its document is read, which is when a shared path
  // would be overwritten.
  bool StartAndEmbedProgram(const std::string& programPath, const std::string& documentPath,
                            bool noContextMenu, bool noSave) override {
    if (other) other();
    return FakeRunnerHost::StartAndEmbedProgram(programPath, documentPath, noContextMenu, noSave);
  }
  std::function<void()> other;
};

TEST_F(RunnerTest, PackagesOfTheSameNameStartedTogetherEachGiveTheirOwnDocument) {
  const testing::ScratchFolder elsewhere;
  const std::vector<uint8_t> otherDocument = PatternBytes(2222, 9);
  {
    PackagedExeParts parts;
    const std::vector<uint8_t> stub = PatternBytes(2048, 1);
    parts.stub = stub;
    parts.program = program;
    parts.document = otherDocument;
    VectorSink sink;
    ASSERT_TRUE(WritePackagedExe(parts, sink));
    WriteBytes(elsewhere / "lesson.exe", sink.bytes);
  }
  // The copy keeps the temp root, so both runs share one private folder and one program copy; only
  // the package path differs.
  RunnerEnvironment otherEnv = env;
  otherEnv.executablePath = elsewhere / "lesson.exe";
  FakeRunnerHost otherHost;
  RunnerStartup otherStartup;
  std::string otherDetail;
  StartsAnotherFirst first;
  first.other = [&] {
    EXPECT_EQ(StartRunner(otherEnv, otherHost, &otherStartup, &otherDetail), RunnerStatus::kStarted)
        << otherDetail;
  };
  ASSERT_EQ(StartRunner(env, first, &startup, &detail), RunnerStatus::kStarted) << detail;
  EXPECT_EQ(first.documentAtStart, document);
  EXPECT_EQ(otherHost.documentAtStart, otherDocument);
  // Both copies are named "lesson", so the paths can differ only by their run folders.
  EXPECT_NE(first.startedDocument, otherHost.startedDocument);
  EXPECT_EQ(FileNameOf(otherHost.startedDocument), "lesson");

  // The later run ends first; the earlier one's copy is untouched by that.
  EndRun(&otherStartup);
  EXPECT_FALSE(Exists(otherHost.startedDocument));
  EXPECT_EQ(ReadBytes(first.startedDocument), document);
  EndRun(&startup);
  EXPECT_EQ(testing::FolderEntries(PrivateFolder()), std::vector<std::string>{"Vel5cr5.exe"});
}

TEST_F(RunnerTest, TheRunsEndKeepsWhatTheProgramSavedThere) {
  struct Case {
    const char* name;
    std::function<void(const std::string& copy)> program;
    // The copy and its folder are judged separately: in SavedBeside the unchanged copy goes, but
    // the folder stays because it holds another file.
    bool copyStays;
    bool folderStays;
  };
  const std::vector<uint8_t> saved = PatternBytes(500, 7);
  const Case cases[] = {
      {"Untouched", [](const std::string&) {}, false, false},
      // A save replaces the file through a temporary file: the user's work.
      {"SavedOverTheCopy",
       [&](const std::string& copy) {
         ASSERT_TRUE(ReplaceFileContents(copy, saved.data(), saved.size(), 0600));
       },
       true, true},
      {"SavedBeside",
       [&](const std::string& copy) { WriteBytes(DirectoryOf(copy) + "/other.vel", saved); }, false,
       true},
      {"CopyAlreadyGone", [](const std::string& copy) { ASSERT_EQ(unlink(copy.c_str()), 0); },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host = FakeRunnerHost{};
    ASSERT_EQ(Start(), RunnerStatus::kStarted) << detail;
    // Both paths are taken before EndRun, which receives the record by pointer and may change it.
    const std::string runFolder = startup.runFolder;
    const std::string copy = startup.documentCopyPath;
    c.program(copy);
    EndRun(&startup);
    EndRun(&startup);  // a second end finds nothing more to do
    EXPECT_EQ(Exists(copy), c.copyStays);
    if (c.copyStays) {
      EXPECT_EQ(ReadBytes(copy), saved);
    }
    EXPECT_EQ(Exists(runFolder), c.folderStays);
  }
}

TEST_F(RunnerTest, OnlyAProgramCopyOfTheSameContentIsReused) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> arrange;
    bool reused;
  };
  const std::string outside = folder / "outside";
  std::vector<uint8_t> lastByteChanged = program;
  // Same size and same bytes except the last, so a comparison by size or by a leading part would
  // wrongly reuse it.
  lastByteChanged.back() ^= 1;
  const Case cases[] = {
      {"Missing", [](const std::string&) {}, false},
      {"SameContent", [this](const std::string& path) { WriteBytes(path, program); }, true},
      {"SameContentReadOnly",
       [this](const std::string& path) {
         WriteBytes(path, program);
         // Matching content is reused although the mode is wrong, and the check for 0700 at the
         // end of the loop means the runner must also correct the mode.
         chmod(path.c_str(), 0400);
       },
       true},
      // An older build of the program that happens to have the same size.
      {"SameSizeOtherContent",
       [](const std::string& path) { WriteBytes(path, PatternBytes(1000, 99)); }, false},
      {"SameSizeLastByteDiffers",
       [&](const std::string& path) { WriteBytes(path, lastByteChanged); }, false},
      {"SameSizeReadOnly",
       [](const std::string& path) {
         WriteBytes(path, PatternBytes(1000, 98));
         chmod(path.c_str(), 0400);
       },
       false},
      {"SameContentAndMore",
       [this](const std::string& path) {
         // The first 1000 of these 1001 bytes match, so a comparison that stops at the program's
         // length would wrongly accept the file.
         std::vector<uint8_t> longer = program;
         longer.push_back(0);
         WriteBytes(path, longer);
       },
       false},
      {"OneByteShort", [](const std::string& path) { WriteBytes(path, PatternBytes(999, 97)); },
       false},
      {"OneByteLong", [](const std::string& path) { WriteBytes(path, PatternBytes(1001, 96)); },
       false},
      {"LinkElsewhere",
       [&](const std::string& path) {
         // The target has the program's size but other bytes. It is compared again after the loop
         // to show that writing the new copy did not go through the link.
         WriteBytes(outside, PatternBytes(1000, 95));
         ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
       },
       false},
      {"LinkToTheSameContent",
       [&](const std::string& path) {
         // Following this link would find matching content, so the case fails unless the link
         // itself rules out reuse.
         WriteBytes(folder / "same", program);
         ASSERT_EQ(symlink((folder / "same").c_str(), path.c_str()), 0);
       },
       false},
      {"Folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folderPath;
    std::string note;
    // Creates the private folder ahead of Start so that each case can put something at the program
    // copy's path first.
    ASSERT_TRUE(PreparePrivateTempFolder(env.tempRoot, &folderPath, &note)) << note;
    const std::string copy = folderPath + "/Vel5cr5.exe";
    std::error_code ignored;
    // Clears what the previous case left behind. A link is removed itself and its target stays,
    // which the check of the outside file relies on.
    std::filesystem::remove_all(copy, ignored);
    c.arrange(copy);
    const std::vector<uint8_t> before = ReadBytes(copy);
    host = FakeRunnerHost{};
    const RunnerStatus status = Start();
    if (std::string(c.name) == "Folder") {
      // Nothing can replace a folder; the runner says so and starts nothing.
      EXPECT_EQ(status, RunnerStatus::kUnpackFailed);
      EXPECT_EQ(host.starts, 0);
      EXPECT_EQ(host.messages, std::vector<std::string>{"本课件运行出错！！！"});
      continue;
    }
    ASSERT_EQ(status, RunnerStatus::kStarted) << detail;
    EXPECT_EQ(startup.programCopyReused, c.reused);
    EXPECT_EQ(ReadBytes(copy), program);
    EXPECT_EQ(host.programAtStart, program);
    if (c.reused) {
      EXPECT_EQ(before, program);
    }
    struct stat st {};
    // lstat looks at the entry itself, so a link that survived would fail the regular-file check
    // even with the right content behind it.
    ASSERT_EQ(lstat(copy.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  // The link was replaced, never written through.
  EXPECT_EQ(ReadBytes(outside), PatternBytes(1000, 95));
}

TEST_F(RunnerTest, ResolutionChangesOnlyWhenAsked) {
  ASSERT_EQ(Start(), RunnerStatus::kStarted);
  EXPECT_TRUE(host.resolutions.empty());
  EXPECT_FALSE(startup.resolutionChanged);

  flags.SetResolution = true;
  width = 1024;
  height = 768;
  WritePackage();
  // A refused change does not stop the run: the status is still kStarted, and resolutionChanged
  // alone carries the answer.
  for (bool answer : {true, false}) {
    host = FakeRunnerHost{};
    host.resolutionResult = answer;
    ASSERT_EQ(Start(), RunnerStatus::kStarted);
    EXPECT_EQ(host.resolutions, (std::vector<std::pair<uint16_t, uint16_t>>{{1024, 768}}));
    EXPECT_EQ(startup.resolutionChanged, answer);
  }
}

TEST_F(RunnerTest, GeometryFileIsReadOnlyForAWindowedRun) {
  const std::string ini = folder / "lesson.ini";
  const std::string text = "[位置大小]\n左边界=10\n上边界=20\n宽度=640\n高度=480\n有边框=1\n";
  WriteBytes(ini, std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_EQ(Start(), RunnerStatus::kStarted);
  // The file is already in place here, so the default geometry shows that a run without the
  // Windowed flag ignores it.
  EXPECT_FALSE(startup.haveGeometry);
  EXPECT_EQ(startup.geometry, WindowGeometry{});

  flags.Windowed = true;
  WritePackage();
  ASSERT_EQ(Start(), RunnerStatus::kStarted);
  EXPECT_TRUE(startup.haveGeometry);
  EXPECT_EQ(startup.geometry, (WindowGeometry{10, 20, 640, 480, true}));
  EXPECT_EQ(startup.windowStyle, RunnerWindowStyle::kNoCaption);

  // A missing file is no error for a windowed run; it starts with the default geometry, and the
  // values read by the previous start must be gone.
  unlink(ini.c_str());
  ASSERT_EQ(Start(), RunnerStatus::kStarted);
  EXPECT_FALSE(startup.haveGeometry);
  EXPECT_EQ(startup.geometry, WindowGeometry{});
}

TEST_F(RunnerTest, FirstWindowedRunWritesGeometryAndLaterRunsAreBorderless) {
  flags.Windowed = true;
  flags.HideTitleBar = true;
  WritePackage();
  const std::string ini = GeometryFilePathFor(env.executablePath);
  EXPECT_EQ(ini, folder / "lesson.ini");
  // What the first run leaves at close: its place, and no border.
  ASSERT_TRUE(WriteGeometryFileIfMissing(ini, {30, 40, 1000, 700, false}));
  const std::vector<uint8_t> written = ReadBytes(ini);
  // An existing file is never overwritten: the call returns false and the bytes stay, so the first
  // saved place wins.
  EXPECT_FALSE(WriteGeometryFileIfMissing(ini, {0, 0, 1, 1, true}));
  EXPECT_EQ(ReadBytes(ini), written);

  ASSERT_EQ(Start(), RunnerStatus::kStarted);
  EXPECT_EQ(startup.geometry, (WindowGeometry{30, 40, 1000, 700, false}));
  EXPECT_EQ(startup.windowStyle, RunnerWindowStyle::kBorderless);

  flags.HideTitleBar = false;
  WritePackage();
  ASSERT_EQ(Start(), RunnerStatus::kStarted);
  // The geometry file still says no border, yet the style is normal once the title bar is no
  // longer hidden.
  EXPECT_EQ(startup.windowStyle, RunnerWindowStyle::kNormal);
}

TEST(RunnerGeometry, ParsesTheSectionLikeAProfileFile) {
  struct Case {
    const char* name;
    const char* text;
    // A key that is missing or unusable keeps its default: 0, 0, 800, 600 and a border. An empty
    // initializer stands for all of these.
    WindowGeometry expected;
  };
  // Only keys inside the named section count: OtherSection takes height 2 and ignores the width
  // before it and the left edge after it. A value must be a number as a whole, so "12px" is
  // dropped and not read as 12, and 99999999999 falls back to the default width without being
  // clamped. Any nonzero border value, such as 2, means true.
  const Case cases[] = {
      {"Empty", "", {}},
      {"AllKeys",
       "[位置大小]\n左边界=-5\n上边界=+7\n宽度=1024\n高度=768\n有边框=0\n",
       {-5, 7, 1024, 768, false}},
      {"CrLfBomAndBlanks",
       "\xEF\xBB\xBF[ 位置大小 ]\r\n 宽度 = 900 \r\n有边框=2\r\n",
       {0, 0, 900, 600, true}},
      {"NotNumbers", "[位置大小]\n左边界=abc\n宽度=12px\n高度=\n有边框=yes\n", {}},
      {"OutOfRange", "[位置大小]\n宽度=99999999999\n", {}},
      {"OtherSection",
       "[其他]\n宽度=1\n[位置大小]\n高度=2\n[再一个]\n左边界=3\n",
       {0, 0, 800, 2, true}},
      {"CommentsAndStrayLines",
       "; 宽度=1\n[位置大小]\n;宽度=2\n宽度\n=3\n宽度=4\n",
       {0, 0, 4, 600, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseGeometry(c.text), c.expected) << c.name;
}

TEST(RunnerGeometry, FormattedFileParsesBack) {
  // All five fields differ from the defaults, so one lost in writing or parsing would show.
  const WindowGeometry g{-100, 50, 1280, 1024, false};
  EXPECT_EQ(ParseGeometry(FormatGeometry(g)), g);
}

TEST(RunnerNames, FromThePackagesFileName) {
  struct Case {
    const char* path;
    const char* document;
    const char* copy;
    const char* ini;
  };
  // One ".exe" is removed, in either case, unless nothing would remain: ".exe" stays whole.
  // "...exe" leaves "..", which as a file name would mean the parent folder, so the copy is called
  // "document" while the geometry path just appends ".ini". "Vel5cr5.exe.exe" leaves the program
  // copy's own name, so the document copy gets ".vel" added.
  const Case cases[] = {
      {"/a/lesson.exe", "lesson", "lesson", "/a/lesson.ini"},
      {"/a/LESSON.EXE", "LESSON", "LESSON", "/a/LESSON.ini"},
      {"/a/课件", "课件", "课件", "/a/课件.ini"},
      {"/a/.exe", ".exe", ".exe", "/a/.exe.ini"},
      {"/a/...exe", "..", "document", "/a/...ini"},
      {"/a/Vel5cr5.exe.exe", "Vel5cr5.exe", "Vel5cr5.exe.vel", "/a/Vel5cr5.exe.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DocumentNameFor(c.path), c.document);
    EXPECT_EQ(DocumentCopyNameFor(DocumentNameFor(c.path)), c.copy);
    EXPECT_EQ(GeometryFilePathFor(c.path), c.ini);
  }
  EXPECT_EQ(DocumentCopyNameFor(""), "document");
}

TEST(RunnerTempFolder, IsPrivateToTheUser) {
  testing::ScratchFolder root;
  const std::string own = root / ("velora-" + std::to_string(geteuid()));
  std::string folder;
  std::string note;

  ASSERT_EQ(mkdir(own.c_str(), 0777), 0);
  // mkdir's mode is reduced by the umask, so chmod is needed to really open the folder to
  // everyone. The runner must then tighten it to 0700 and not refuse it.
  chmod(own.c_str(), 0777);
  ASSERT_TRUE(PreparePrivateTempFolder(root.path(), &folder, &note)) << note;
  EXPECT_EQ(folder, own);
  struct stat st {};
  ASSERT_EQ(stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link planted in its place is refused, not followed.
  ASSERT_EQ(rmdir(own.c_str()), 0);
  // The link's target is a private folder of the same user, so the link is the only reason left to
  // refuse.
  ASSERT_EQ(mkdir((root / "elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(symlink((root / "elsewhere").c_str(), own.c_str()), 0);
  EXPECT_FALSE(PreparePrivateTempFolder(root.path(), &folder, &note));
  EXPECT_FALSE(note.empty());

  ASSERT_EQ(unlink(own.c_str()), 0);
  // A regular file at the folder's path is refused as well.
  WriteBytes(own, {1});
  EXPECT_FALSE(PreparePrivateTempFolder(root.path(), &folder, &note));

  // The root has to exist already; a missing one makes the call fail.
  EXPECT_FALSE(PreparePrivateTempFolder(root / "missing", &folder, &note));
}

TEST(RunnerButtonStrip, ShowsNearTheTopEdge) {
  // Form at (100, 50); the menu button's left edge at 479 in form coordinates.
  struct Case {
    int32_t x;
    int32_t y;
    bool menuShown;
    bool hideContextMenu;
    // No value means the strip is left as it is, whereas an empty strip means that no button is
    // shown.
    std::optional<ButtonStrip> expected;
  };
  const ButtonStrip all{true, true, true, true, true, true, 17};
  // Hiding the context menu takes away the first two buttons and leaves the other four.
  const ButtonStrip windowOnly{false, false, true, true, true, true, 17};
  const ButtonStrip none{};
  // The form's top is 50 and the reach 21, so y from 50 to 70 shows buttons and 71 does not. With
  // the menu attached, its button's edge is at 100 + 479 = 579 on the screen, and x has to be
  // greater: 579 gives nothing, 580 gives the strip.
  const Case cases[] = {
      {300, 49, false, false, std::nullopt},  // above the form: nothing changes
      {300, 50, false, false, all},
      {300, 70, false, false, all},
      {300, 71, false, false, none},  // past the 21-pixel reach
      {300, 60, false, true, windowOnly},
      {579, 60, true, false, none},  // on the menu button's edge, menu attached
      {580, 60, true, false, all},
      {580, 60, true, true, windowOnly},
      {10, 60, false, false, all},  // left of the form still counts with the menu gone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(DecideButtonStrip(c.x, c.y, 100, 50, 479, c.menuShown, c.hideContextMenu),
              c.expected);
  }
}

TEST(RunnerLayout, HostedWindowFillsTheForm) {
  EXPECT_EQ(HostedWindowRect(false, 0, 816, 639, 800, 600), (HostedRect{0, 0, 800, 600}));
  // The second argument moves the top edge down without shrinking the height, which stays 600.
  // With the first argument true, the size comes from the 816 by 639 pair, 55 added to each,
  // giving 871 by 694.
  EXPECT_EQ(HostedWindowRect(false, 17, 816, 639, 800, 600), (HostedRect{0, 17, 800, 600}));
  // Hidden bars are pushed out past the form's edges.
  EXPECT_EQ(HostedWindowRect(true, 17, 816, 639, 800, 600), (HostedRect{0, 17, 871, 694}));
}

}  // namespace
}  // namespace vel
