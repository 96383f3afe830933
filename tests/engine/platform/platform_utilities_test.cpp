// The platform utilities: where a packed bitmap's pixels start, the size a
// metafile measures at, file-name wildcards, the folder walk with its depth
// limit and link loops, path normalisation through shortcuts, and the
// operating-system text of help links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/little_endian.h"
#include "engine/platform/dib_bits.h"
#include "engine/platform/dir_walker.h"
#include "engine/platform/file_url.h"
#include "engine/platform/metafile_size.h"
#include "engine/platform/os_version.h"
#include "engine/platform/path_normalize.h"
#include "engine/strings/wildcard_match.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// --- packed bitmaps ---

struct DibCase {
  // Printed when a case fails, so it names the layout rule that the row pins down.
  const char* what;
  uint32_t headerSize;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t used;
  // Length of the block in bytes, which a row may make shorter than the header or the colour table
  // needs.
  size_t size;
  // Expected distance from the start of the block to the pixels, with -1 for a block that must be
  // refused.
  int64_t offset;
};

// Builds a zero-filled block with just the header fields that the offset depends on. The colour
// table and pixels stay zero, because only their position is tested.
std::vector<uint8_t> Dib(const DibCase& c) {
  // At least four bytes are allocated so that the header size can be written whatever the case
  // asks for; the resize at the end cuts the block to its real length.
  std::vector<uint8_t> bytes(std::max<size_t>(c.size, 4), 0);
  le::Put32(bytes.data(), c.headerSize);
  // The 12-byte header keeps planes and bit count at offsets 8 and 10, while the longer ones have
  // them at 12 and 14. A block under 40 bytes gets neither of the longer layout's fields, so the
  // 20-byte case carries its header size and nothing else.
  if (c.headerSize == 12 && bytes.size() >= 12) {
    le::Put16(bytes.data() + 8, c.planes);
    le::Put16(bytes.data() + 10, c.bitCount);
  } else if (bytes.size() >= 40) {
    le::Put16(bytes.data() + 12, c.planes);
    le::Put16(bytes.data() + 14, c.bitCount);
    le::Put32(bytes.data() + 16, c.compression);
    le::Put32(bytes.data() + 32, c.used);
  }
  bytes.resize(c.size);
  return bytes;
}

// The pixel offset is header size plus colour table plus masks. With 8 bits and no used count, the
// table has 256 entries of 3 bytes after a 12-byte header (12 + 768 = 780) or of 4 bytes after a
// 40-byte one (40 + 1024 = 1064). That 1064 is why the same header in a 500-byte block gives -1.
// Two planes of 8 bits count as 16 bits, which need no table.
TEST(DibBitsTest, BitsFollowHeaderTableAndMasks) {
  const DibCase cases[] = {
      {"core header, 8 bits: 256 three-byte entries", 12, 1, 8, 0, 0, 2000, 12 + 768},
      {"core header, 24 bits: no table", 12, 1, 24, 0, 0, 100, 12},
      {"info header, 8 bits, no count: 256 entries", 40, 1, 8, 0, 0, 2000, 40 + 1024},
      {"info header, used count wins", 40, 1, 8, 0, 2, 100, 40 + 8},
      {"info header, 24 bits: no table", 40, 1, 24, 0, 0, 100, 40},
      {"bit fields add three masks", 40, 1, 32, 3, 0, 100, 40 + 12},
      {"larger header counts its own size", 124, 1, 32, 3, 0, 200, 124 + 12},
      {"planes times bits above 8: no table", 40, 2, 8, 0, 0, 100, 40},
      {"table past the end of the block", 40, 1, 8, 0, 0, 500, -1},
      {"header shorter than any known", 8, 1, 8, 0, 0, 100, -1},
      {"block shorter than its header", 40, 1, 24, 0, 0, 20, -1},
  };
  for (const DibCase& c : cases) {
    const std::vector<uint8_t> dib = Dib(c);
    EXPECT_EQ(DibBitsOffset(dib.data(), dib.size()), c.offset) << c.what;
    // The pointer form is turned back into an offset, with null as -1, so that both functions are
    // held to the same expected value.
    const uint8_t* bits = GetDibBits(dib.data(), dib.size());
    EXPECT_EQ(bits == nullptr ? -1 : bits - dib.data(), c.offset) << c.what;
  }
  // A null block is refused even when its stated length would be large enough.
  EXPECT_EQ(DibBitsOffset(nullptr, 100), -1);
}

// --- metafiles ---

TEST(MetafileSizeTest, ReferenceDeviceOf320By240MillimetresIs96Dpi) {
  // By plain arithmetic 1024 pixels over 320 mm would be 1024 * 25.4 / 320, about 81 dpi. The
  // expected 96 shows that for a 320 x 240 mm device the pixel counts are set aside, which the
  // absurd 5000 x 5000 on the next line confirms.
  EXPECT_EQ(MetafileResolution(320, 240, 1024, 768).x, 96);
  EXPECT_EQ(MetafileResolution(320, 240, 5000, 5000).y, 96);
  // An A4 printer page at 300 dpi: 2480 x 3508 pixels on 210 x 297 mm.
  const MetafileDpi a4 = MetafileResolution(210, 297, 2480, 3508);
  // 2480 * 25.4 / 210 is 299.96 and 3508 * 25.4 / 297 is 300.01, so both axes must be rounded to
  // the nearest whole number; truncation would give 299 across.
  EXPECT_EQ(a4.x, 300);
  EXPECT_EQ(a4.y, 300);
}

// Builds the 88-byte enhanced metafile header. The frame's left and top stay zero, so right and
// bottom are its width and height in hundredths of a millimetre. The last four values describe the
// recording device in pixels and then in millimetres, from which its resolution is worked out.
std::vector<uint8_t> EmfHeader(int32_t frameRight, int32_t frameBottom, int32_t px, int32_t py,
                               int32_t mmx, int32_t mmy) {
  std::vector<uint8_t> bytes(88, 0);
  le::Put32(bytes.data(), 1);
  le::Put32(bytes.data() + 4, 88);
  le::Put32(bytes.data() + 32, static_cast<uint32_t>(frameRight));
  le::Put32(bytes.data() + 36, static_cast<uint32_t>(frameBottom));
  le::Put32(bytes.data() + 40, 0x464D4520);
  le::Put32(bytes.data() + 72, static_cast<uint32_t>(px));
  le::Put32(bytes.data() + 76, static_cast<uint32_t>(py));
  le::Put32(bytes.data() + 80, static_cast<uint32_t>(mmx));
  le::Put32(bytes.data() + 84, static_cast<uint32_t>(mmy));
  return bytes;
}

// A frame of 10000 x 5000 units is 100 x 50 mm. At 300 dpi that is 1181.1 x 590.6 pixels and at 96
// dpi 377.95 x 188.98, each rounded to the nearest pixel. The flag chooses between them: true
// keeps the recording device's resolution, false uses the 96 passed in.
TEST(MetafileSizeTest, FrameMeasuresOnItsDeviceAndRescalesToTheWorkingResolution) {
  // 100 x 50 mm recorded on a 300 dpi A4 printer.
  const std::vector<uint8_t> bytes = EmfHeader(10000, 5000, 2480, 3508, 210, 297);
  MetafileHeader header;
  ASSERT_TRUE(ReadMetafileHeader(bytes.data(), bytes.size(), &header));
  int32_t w = 0;
  int32_t h = 0;
  ASSERT_TRUE(MetafileFrameSize(header, 96, true, &w, &h));
  EXPECT_EQ(w, 1181);  // 100 mm at 300 dpi
  EXPECT_EQ(h, 591);
  ASSERT_TRUE(MetafileFrameSize(header, 96, false, &w, &h));
  EXPECT_EQ(w, 378);  // the same 100 mm at 96 dpi
  EXPECT_EQ(h, 189);

  // The same size on the 320 x 240 mm reference device, 96 dpi either way.
  const std::vector<uint8_t> screen = EmfHeader(10000, 5000, 1209, 907, 320, 240);
  ASSERT_TRUE(ReadMetafileHeader(screen.data(), screen.size(), &header));
  ASSERT_TRUE(MetafileFrameSize(header, 96, false, &w, &h));
  // The pixel counts were chosen to agree with the fixed resolution: 1209 * 25.4 / 320 is 95.97.
  // The result would therefore be 378 x 189 with or without the special treatment of this device.
  EXPECT_EQ(w, 378);
  EXPECT_EQ(h, 189);
}

TEST(MetafileSizeTest, HeadersThatCannotBeReadMeasureNothing) {
  std::vector<uint8_t> bytes = EmfHeader(10000, 5000, 2480, 3508, 210, 297);
  MetafileHeader header;
  // One byte short of the 88 that hold the device's millimetres.
  EXPECT_FALSE(ReadMetafileHeader(bytes.data(), 87, &header));
  // Offset 40 is the first byte of the signature, so the block keeps its full length and fails on
  // its content alone.
  bytes[40] = 'X';
  EXPECT_FALSE(ReadMetafileHeader(bytes.data(), bytes.size(), &header));
  // A device of zero millimetres still has a readable header. The failure comes one step later,
  // when no resolution can be derived from it.
  const std::vector<uint8_t> zero = EmfHeader(10000, 5000, 2480, 3508, 0, 0);
  ASSERT_TRUE(ReadMetafileHeader(zero.data(), zero.size(), &header));
  int32_t w = -1;
  int32_t h = -1;
  EXPECT_FALSE(MetafileFrameSize(header, 96, true, &w, &h));
  // On failure the width passed in keeps its old value, so a caller must look at the result before
  // using it.
  EXPECT_EQ(w, -1);
}

// --- wildcards ---

TEST(FileUrlTest, LocalPathsOfFileUrlsAndAbsolutePaths) {
  // An empty path stands for an address that names no local file.
  struct Case {
    const char* url;
    const char* path;
  };
  // The scheme and the host "localhost" are matched in any case, and an empty host means this
  // machine, but any other host is refused. Query and fragment are dropped, and an incomplete
  // escape such as the one in "100%" stays as written. An escaped zero byte is refused because it
  // would end the path early in a system call. What follows the scheme and host must be an
  // absolute path.
  const Case cases[] = {
      {"file:///tmp/two%20words.vel", "/tmp/two words.vel"},
      {"FILE://LocalHost/tmp/a.vel", "/tmp/a.vel"},
      {"file:/tmp/a.vel", "/tmp/a.vel"},
      {"/tmp/a.vel", "/tmp/a.vel"},
      {"file:///tmp/a.vel?x=1#page", "/tmp/a.vel"},
      {"file:///tmp/100%", "/tmp/100%"},
      {"file://server/share/a.vel", ""},
      {"file:///tmp/a%00b.vel", ""},
      {"file://localhost", ""},
      {"file:tmp/a.vel", ""},
      {"tmp/a.vel", ""},
      {"http://example.org/a.vel", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FileUrlLocalPath(c.url), c.path) << c.url;
}

// A semicolon parts the patterns and blanks around a pattern are ignored. An empty list, or one of
// separators alone, matches nothing, whereas "*" matches even an empty name. Folding of case
// reaches beyond ASCII to Latin, Greek and Cyrillic letters.
TEST(WildcardTest, PatternListsMatchWithoutRegardToCase) {
  struct Case {
    std::u16string name;
    std::u16string patterns;
    bool match;
  };
  // The last row guards the folding: × and ÷ are 0x20 apart in Unicode, just like Ä and ä, so a
  // rule that adds 0x20 across that whole range would wrongly make them equal.
  const Case cases[] = {
      {u"holiday.JPG", u"*.png;*.jpg", true},
      {u"holiday.gif", u"*.png;*.jpg", false},
      {u"a.png", u"*.png;*.jpg", true},
      {u"sketch.VEL", u"*.vel; *.vl4", true},
      {u"sketch.vl4", u"*.vel; *.vl4 ", true},
      {u"sketch.vel.bak", u"*.vel", false},
      {u"a1.txt", u"a?.txt", true},
      {u"a12.txt", u"a?.txt", false},
      {u"anything", u"*", true},
      {u"", u"*", true},
      {u"x.png", u"", false},
      {u"x.png", u";;", false},
      {u"ÄBC.png", u"äbc.*", true},
      {u"ŁÓDŹ.JPG", u"łódź.jpg", true},
      {u"ΓΡΑΦΗ.png", u"γραφη.png", true},
      {u"ЧЕРТЁЖ.png", u"чертёж.png", true},
      {u"×.png", u"÷.png", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesAnyPattern(c.name, c.patterns), c.match)
        << std::string(c.name.begin(), c.name.end());
  }
}

TEST(WildcardTest, OnlyTheFirst259CharactersOfTheListCount) {
  // The x characters fill positions 0 to 254 and the semicolon takes 255. A limit of 259 keeps
  // positions up to 258, which leaves three characters for the second pattern.
  std::u16string list(255, u'x');
  list += u";*.png";  // starts at 256 and is cut to "*.p"
  EXPECT_FALSE(MatchesAnyPattern(u"a.png", list));
  EXPECT_TRUE(MatchesAnyPattern(u"a.p", list));
}

// A matcher that tries every split for every star would need an astronomical number of steps here,
// since the final b is missing from the first name. Such a fault shows as a test that does not
// finish. The second name adds the b, to prove that the quick answer is not simply false.
TEST(WildcardTest, ManyStarsDoNotBlowUp) {
  const std::u16string name(5000, u'a');
  EXPECT_FALSE(MatchesWildcard(name, u"*a*a*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(MatchesWildcard(name + u'b', u"*a*a*a*a*a*a*a*a*a*a*b"));
}

// --- folders on disk ---

class PlatformFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/velora-platform-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The walker and the normaliser report resolved paths. If /tmp were itself a link, paths built
    // from the raw name would not compare equal to theirs.
    root = fs::canonical(pattern);
  }
  void TearDown() override {
    // With an error code, remove_all reports file-system errors without throwing out of the
    // clean-up. It deletes symbolic links themselves and does not follow them, so the loops built
    // by the tests do no harm here.
    std::error_code error;
    fs::remove_all(root, error);
  }
  static void Touch(const fs::path& path) { std::ofstream(path) << "x"; }
  static void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path root;
};

// Passed as user data to both callbacks, so that a walk leaves all its traces in one place.
struct WalkLog {
  std::vector<std::string> files;
  int completions = 0;
  std::string abandonIn;  // the folder whose first file stops its walk
};

// The walker's file callback: true goes on and false gives up the rest of the current folder. The
// path is logged before the decision, so the file that stops a folder is counted as well.
bool LogFile(const std::string& path, const std::string& name, uint32_t, void* user) {
  auto* log = static_cast<WalkLog*>(user);
  log->files.push_back(path);
  // rfind with position 0 tests for a prefix. An empty abandonIn has to be asked about first, as
  // every path starts with an empty string.
  return log->abandonIn.empty() || path.rfind(log->abandonIn, 0) != 0 || name.empty();
}

void Completed(void* user) {
  ++static_cast<WalkLog*>(user)->completions;
}

// Runs one walk to its end in the order the walker expects: Init, SetCompletion, Start, then Step
// until it returns false. The paths are sorted because a directory lists its entries in no fixed
// order.
std::vector<std::string> WalkTree(const fs::path& root, int32_t depth, WalkLog* log) {
  DirWalker walker;
  EXPECT_TRUE(walker.Init(depth, &LogFile, log));
  walker.SetCompletion(&Completed, log);
  walker.Start(root.string());
  // The step cap turns an endless walk through a link loop into a failed expectation where the
  // test would otherwise hang.
  int steps = 0;
  while (walker.Step() && steps < 100000) ++steps;
  EXPECT_LT(steps, 100000) << "the walk did not end";
  std::vector<std::string> files = log->files;
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(PlatformFilesTest, WalkStopsFiveFoldersBelowTheRoot) {
  fs::path at = root;
  Touch(at / "f0");
  // Makes a chain d1/d2/.../d7 with one file at each level, two levels more than the limit allows.
  for (int level = 1; level <= 7; ++level) {
    at /= "d" + std::to_string(level);
    fs::create_directory(at);
    Touch(at / ("f" + std::to_string(level)));
  }
  WalkLog log;
  // The root does not count towards the depth: with limit 5 the walk enters the root and d1 to d5,
  // which gives six files, and leaves d6 and d7 alone.
  const std::vector<std::string> files = WalkTree(root, 5, &log);
  ASSERT_EQ(files.size(), 6u);  // f0 .. f5
  for (const std::string& file : files) {
    EXPECT_EQ(file.find("/d6/"), std::string::npos) << file;
  }
  EXPECT_EQ(log.completions, 1);
}

// Each link adds a new spelling of a folder already seen, so comparing paths as written would
// never detect the loop. Folders have to be compared by their resolved path.
TEST_F(PlatformFilesTest, FolderThatReachesItselfThroughALinkIsWalkedOnce) {
  fs::create_directory(root / "a");
  Touch(root / "a" / "one");
  fs::create_directory_symlink(root, root / "a" / "back");   // a/back -> root
  fs::create_directory_symlink(root / "a", root / "again");  // again -> a
  WalkLog log;
  const std::vector<std::string> files = WalkTree(root, 5, &log);
  // "one" is reached through a and through "again", both the same folder;
  // whichever comes first is walked, the other refused while it is on the
  // stack, and root is never entered again.
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    // The file is reported under its real folder even if it was reached through "again".
    EXPECT_EQ(file, (root / "a" / "one").string());
  }
  EXPECT_LE(files.size(), 2u);
  EXPECT_EQ(log.completions, 1);
}

// One file of the five in skip is logged before its folder is dropped, and all three in keep
// follow, which makes 4. Only counts are checked, since the file that comes first in skip depends
// on directory order.
TEST_F(PlatformFilesTest, CallbackAbandonsTheRestOfItsFolder) {
  fs::create_directory(root / "skip");
  for (int i = 0; i < 5; ++i) Touch(root / "skip" / ("f" + std::to_string(i)));
  fs::create_directory(root / "keep");
  for (int i = 0; i < 3; ++i) Touch(root / "keep" / ("f" + std::to_string(i)));
  WalkLog log;
  log.abandonIn = (root / "skip").string();
  const std::vector<std::string> files = WalkTree(root, 5, &log);
  const auto inSkip = std::count_if(files.begin(), files.end(), [&](const std::string& f) {
    return f.rfind(log.abandonIn, 0) == 0;
  });
  EXPECT_EQ(inSkip, 1);
  EXPECT_EQ(files.size(), 4u);
}

TEST_F(PlatformFilesTest, AWalkEndsAfterItsEntryLimit) {
  for (int i = 0; i < 30; ++i) Touch(root / ("f" + std::to_string(i)));
  WalkLog log;
  DirWalker walker;
  // The fourth argument limits how many entries one walk may visit. WalkTree does not pass it, so
  // the walker is set up by hand here.
  ASSERT_TRUE(walker.Init(5, &LogFile, &log, 10));
  walker.SetCompletion(&Completed, &log);
  walker.Start(root.string());
  int steps = 0;
  while (walker.Step() && steps < 100) ++steps;
  EXPECT_EQ(log.files.size(), 10u);
  // Running into the limit still counts as an end, so completion is reported exactly once, as
  // after a full walk.
  EXPECT_EQ(log.completions, 1);
  // The walk must also stop soon after the limit: ten files may cost at most two further steps,
  // which rules out stepping silently through the other twenty.
  EXPECT_LE(steps, 12);
}

// Names under a folder whose path is already near the system's limit:
// what fits is visited, a file or folder whose path would pass PATH_MAX is
// passed over (made through the folder's descriptor, as no path reaches
// it), and the walk ends.
TEST_F(PlatformFilesTest, PathsPastTheSystemLimitArePassedOver) {
  fs::path deep = root;
  // Near the limit: room for a short name, not for a long one.
  const size_t length = PATH_MAX - 60;
  while (deep.string().size() + 1 < length) {
    // The path grows in parts of at most 200 characters because a single name has a limit of its
    // own, 255 bytes on Linux. The last part is shortened so that the path does not pass the
    // wanted length.
    deep /= std::string(std::min<size_t>(200, length - deep.string().size() - 1), 'd');
  }
  ASSERT_TRUE(fs::create_directories(deep));
  Touch(deep / "short.vel");
  // Names given to openat and mkdirat are relative to this descriptor, so only the short relative
  // part counts against PATH_MAX.
  const int folder = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  const std::string longFile = std::string(150, 'f') + ".vel";
  const std::string longFolder(150, 'g');
  const int file = ::openat(folder, longFile.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(file, 0);
  ::close(file);
  ASSERT_EQ(::mkdirat(folder, longFolder.c_str(), 0755), 0);
  const std::string inner = longFolder + "/inner.vel";
  const int innerFile = ::openat(folder, inner.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(innerFile, 0);
  ::close(innerFile);
  // Checks the set-up itself: if the long name fitted after all, the walk would rightly report it
  // and the expectation below would mean nothing.
  ASSERT_GT(deep.string().size() + 1 + longFile.size(), static_cast<size_t>(PATH_MAX));

  WalkLog log;
  const std::vector<std::string> files = WalkTree(deep, 5, &log);
  // inner.vel must be missing too, as the folder that holds it is passed over.
  EXPECT_EQ(files, std::vector<std::string>{(deep / "short.vel").string()});
  EXPECT_EQ(log.completions, 1);

  // The fixture's clean-up goes by paths: what none reaches goes here.
  EXPECT_EQ(::unlinkat(folder, inner.c_str(), 0), 0);
  // A directory can be removed only when it is empty, so inner.vel has to go first.
  EXPECT_EQ(::unlinkat(folder, longFolder.c_str(), AT_REMOVEDIR), 0);
  EXPECT_EQ(::unlinkat(folder, longFile.c_str(), 0), 0);
  ::close(folder);
}

// Both folders hang below the root and also link to each other. Refusing just the folders on the
// stack would not be enough: once a has been walked and left, b/to-a would lead into it again and
// report "one" twice. A folder has to stay known after it leaves the stack.
TEST_F(PlatformFilesTest, ARealFolderIsEnteredOnceWhateverLinksLeadToIt) {
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  Touch(root / "a" / "one");
  fs::create_directory_symlink(root / "a", root / "b" / "to-a");
  fs::create_directory_symlink(root / "b", root / "a" / "to-b");
  WalkLog log;
  const std::vector<std::string> files = WalkTree(root, 5, &log);
  EXPECT_EQ(files, std::vector<std::string>{(fs::canonical(root) / "a" / "one").string()});
  EXPECT_EQ(log.completions, 1);
}

TEST_F(PlatformFilesTest, RootThatCannotBeNormalisedNeverStarts) {
  WalkLog log;
  DirWalker walker;
  ASSERT_TRUE(walker.Init(5, &LogFile, &log));
  walker.SetCompletion(&Completed, &log);
  walker.Start((root / "missing" / "deeper" / "x").string());
  // Top is -1 while the stack is empty, so the failed start has pushed nothing.
  EXPECT_EQ(walker.Top(), -1);
  EXPECT_FALSE(walker.Step());
  // Completion is reported even though nothing was walked, so an owner that waits for it is not
  // left waiting.
  EXPECT_EQ(log.completions, 1);
  EXPECT_TRUE(log.files.empty());
}

// Drives the stack directly, without Start or callbacks. With limit 1 the first push sits at depth
// 0 and the second at depth 1, and a third would be too deep. A trailing slash does not make a
// different folder.
TEST_F(PlatformFilesTest, PushRefusesPastTheDepthLimitAndRepeatedFolders) {
  DirWalker walker;
  ASSERT_TRUE(walker.Init(1, nullptr, nullptr));
  EXPECT_TRUE(walker.Push("/a"));
  EXPECT_FALSE(walker.Push("/a/"));  // already on the stack
  EXPECT_TRUE(walker.Push("/a/b"));
  EXPECT_FALSE(walker.Push("/a/b/c"));  // limit 1: two entries
  walker.Free();
}

// The path says "link" where the folder holds "link.desktop", so a missing middle part is looked
// up as a shortcut. Its target replaces everything up to that part, and "inner/doc.vel" is
// appended. The file doc.vel is never created: the last part need not exist.
TEST_F(PlatformFilesTest, MiddleShortcutContinuesAtItsTarget) {
  fs::create_directories(root / "elsewhere" / "tools" / "inner");
  fs::create_directory(root / "folder");
  // The lines end in CR LF, so the CR must not become part of the target path.
  WriteText(root / "folder" / "link.desktop",
            "[Desktop Entry]\r\nType=Link\r\nName=x\r\nURL=file://" +
                (root / "elsewhere" / "tools").string() + "\r\n");
  std::string out;
  ASSERT_TRUE(NormalizePath(&out, (root / "folder" / "link" / "inner" / "doc.vel").string()));
  EXPECT_EQ(out, (root / "elsewhere" / "tools" / "inner" / "doc.vel").string());
  // Backslashes are separators too.
  std::string back = (root / "folder").string() + "\\link\\inner\\doc.vel";
  ASSERT_TRUE(NormalizePath(&out, back));
  EXPECT_EQ(out, (root / "elsewhere" / "tools" / "inner" / "doc.vel").string());
}

TEST_F(PlatformFilesTest, LinksResolveAndMissingFoldersFail) {
  fs::create_directories(root / "real" / "sub");
  fs::create_directory_symlink(root / "real", root / "alias");
  std::string out = "untouched";
  ASSERT_TRUE(NormalizePath(&out, (root / "alias" / "sub" / "f.txt").string()));
  EXPECT_EQ(out, (root / "real" / "sub" / "f.txt").string());

  // The marker shows that a failed call leaves the caller's string alone.
  out = "untouched";
  EXPECT_FALSE(NormalizePath(&out, (root / "nowhere" / "f.txt").string()));
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(NormalizePath(&out, ""));

  // A last part that is a link file gives its target (percent escapes
  // decoded).
  fs::create_directory(root / "with space");
  WriteText(root / "go.desktop",
            "[Desktop Entry]\nType=Link\nURL=file://" + root.string() + "/with%20space\n");
  // Here the path names the link file with its extension and as its last part, and the result is
  // the target folder itself.
  ASSERT_TRUE(NormalizePath(&out, (root / "go.desktop").string()));
  EXPECT_EQ(out, (root / "with space").string());

  // An application entry is no link.
  WriteText(root / "app.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
  EXPECT_FALSE(ResolveShortcut(&out, (root / "app.desktop").string()));
  // Web addresses are not paths.
  WriteText(root / "web.desktop", "[Desktop Entry]\nType=Link\nURL=http://example.org/\n");
  EXPECT_FALSE(ResolveShortcut(&out, (root / "web.desktop").string()));
}

// --- system text ---

TEST(OsVersionTest, WindowsVersionTable) {
  struct Case {
    OsVersionRecord record;
    const char* text;
  };
  // Fills the fields that most rows vary and fixes the build at 1234. Fields it does not take,
  // such as serverR2 and ntPlatform, keep their defaults and are set on the copy afterwards.
  auto record = [](int32_t major, int32_t minor, bool workstation, uint32_t suites,
                   OsArchitecture arch, const char* sp) {
    OsVersionRecord r;
    r.major = major;
    r.minor = minor;
    r.build = 1234;
    r.workstation = workstation;
    r.suites = suites;
    r.architecture = arch;
    r.servicePack = sp;
    return r;
  };
  OsVersionRecord r2 = record(5, 2, false, kSuiteEnterprise, OsArchitecture::kX86, "");
  r2.serverR2 = true;
  OsVersionRecord old = record(4, 0, true, 0, OsArchitecture::kX86, "");
  // Version 5.1 would be Windows XP; clearing ntPlatform alone must reduce the text to the bare
  // prefix.
  OsVersionRecord nine = record(5, 1, true, 0, OsArchitecture::kX86, "");
  nine.ntPlatform = false;
  // Texts are compared exactly, including the doubled space before a service pack and the space
  // before a comma. Version numbers alone do not decide the name: 5.2 is Windows XP x64 on a
  // workstation but Server 2003 on a server. If several suites are set, Compute Cluster is chosen
  // before Datacenter.
  const Case cases[] = {
      {record(6, 1, true, 0, OsArchitecture::kX64, "Service Pack 1"),
       "Microsoft Windows 7  Service Pack 1 (6.1 build 1234)"},
      {record(6, 0, false, 0, OsArchitecture::kX64, ""),
       "Microsoft Windows Server 2008 , 64-bit (6.0 build 1234)"},
      {record(6, 0, true, 0, OsArchitecture::kX86, ""),
       "Microsoft Windows Vista , 32-bit (6.0 build 1234)"},
      {r2, "Microsoft Windows Server 2003 R2, Enterprise Edition (5.2 build 1234)"},
      {record(5, 2, true, 0, OsArchitecture::kX64, ""),
       "Microsoft Windows XP Professional x64 Edition (5.2 build 1234)"},
      {record(5, 2, false, kSuiteDatacenter, OsArchitecture::kItanium, ""),
       "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (5.2 build "
       "1234)"},
      {record(5, 2, false, 0, OsArchitecture::kX64, ""),
       "Microsoft Windows Server 2003, Standard x64 Edition (5.2 build 1234)"},
      {record(5, 2, false, kSuiteComputeServer | kSuiteDatacenter, OsArchitecture::kX86, ""),
       "Microsoft Windows Server 2003, Compute Cluster Edition (5.2 build 1234)"},
      {record(5, 1, true, kSuitePersonal, OsArchitecture::kX86, "Service Pack 3"),
       "Microsoft Windows XP Home Edition Service Pack 3 (5.1 build 1234)"},
      {record(5, 0, false, kSuiteEnterprise, OsArchitecture::kX86, ""),
       "Microsoft Windows 2000 Advanced Server (5.0 build 1234)"},
      {record(5, 0, true, 0, OsArchitecture::kX86, ""),
       "Microsoft Windows 2000 Professional (5.0 build 1234)"},
      {old, "Microsoft "},
      {nine, "Microsoft "},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsVersionText(c.record), c.text);

  OsVersionRecord longPack = record(6, 1, true, 0, OsArchitecture::kX64, "");
  // A service pack of 400 characters is more than the text has room for, so the result must be cut
  // to exactly one less than kOsVersionTextRoom.
  longPack.servicePack = std::string(400, 'p');
  EXPECT_EQ(WindowsVersionText(longPack).size(), kOsVersionTextRoom - 1);
}

TEST(OsVersionTest, ThisSystemNamesItself) {
  // The result depends on the machine that runs the test, so only its bounds can be checked.
  const std::string text = GetOsVersionText();
  EXPECT_FALSE(text.empty());
  EXPECT_LT(text.size(), kOsVersionTextRoom);
}

}  // namespace
}  // namespace vel
