#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "document/document_environment.h"
#include "document/document_names.h"
#include "document/file_io.h"
#include "document/file_string.h"
#include "document/memory_check.h"
#include "document/ptr_array.h"
#include "document/safe_save.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/strings/charset.h"
#include "fakes/failing_allocator.h"
#include "fakes/scoped_service.h"
#include "fakes/stand_in_files.h"
#include "stream_test_support.h"

namespace vel {
namespace {

using testing_support::Bytes;
using testing_support::ScratchFolder;
using FileServiceSave = testing_support::StreamTest;

TEST(FileServiceErrors, ErrnoValuesMapToEngineCodes) {
  const struct {
    int error;
    Status code;
  } cases[] = {{ENOENT, 24}, {EBADF, 26}, {EACCES, 22}, {EEXIST, 29}, {EINVAL, 30}, {EMFILE, 28},
               {ENOSPC, 27}, {EIO, 31},   {EPERM, 31},  {EROFS, 22},  {EDQUOT, 27}};
  // Several system errors share one engine code: a full disk and an exceeded quota both give 27, a
  // refused access and a read-only file system both give 22.
  for (const auto& c : cases) EXPECT_EQ(MapErrnoToError(c.error), c.code) << c.error;
  // Where the argument is a file name, an invalid argument is reported as a bad name; other codes
  // pass through unchanged.
  EXPECT_EQ(NameStatus(kStatusInvalidArgument), kStatusBadFileName);
  EXPECT_EQ(NameStatus(kStatusFileNotFound), kStatusFileNotFound);
}

TEST(FileServiceErrors, RemovingReportsMissingFilesAndBadNames) {
  ScratchFolder folder;
  EXPECT_EQ(RemoveFile(folder.WideFile("none").c_str()), kStatusFileNotFound);
  // 0xDC00 is the second half of a surrogate pair without its first half, so the name has no UTF-8
  // form and is refused before any file is looked up.
  const char16_t unpaired[] = {0xDC00, 0};
  EXPECT_EQ(RemoveFile(unpaired), kStatusBadFileName);
  testing_support::WriteBytes(folder.File("here"), {1});
  EXPECT_EQ(RemoveFile(folder.WideFile("here").c_str()), kStatusOk);
  EXPECT_TRUE(folder.Names().empty());
}

TEST(FileServicePaths, Utf16PathsRoundTripThroughUtf8) {
  // The last character lies beyond 16 bits: it takes two UTF-16 units, D83D and DE00, but a single
  // four-byte UTF-8 sequence. Converting unit by unit would break it.
  const std::u16string wide = u"/tmp/几何/课\U0001F600.vel";
  std::string native;
  ASSERT_TRUE(WidePathToUtf8(wide.c_str(), &native));
  EXPECT_EQ(native, "/tmp/几何/课\U0001F600.vel");
  EXPECT_EQ(Utf8PathToWide(native), wide);
}

// A folder with one old file in it, and the writers the save helper runs.
class FileServiceSafeSave : public testing_support::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    testing_support::WriteBytes(folder.File("doc.vel"), old);
  }
  void TearDown() override { StreamTest::TearDown(); }
  Status Save(const StreamWriter& writer) {
    return SaveThroughTempFile(folder.WideFile("doc.vel").c_str(), writer);
  }
  // The length 4 leaves out the literal's terminating zero, so the record holds just the four
  // letters.
  static Status WriteNew(StreamHandle h) { return WriteTaggedRecord(h, 900, 4, "VEL4"); }
  void ExpectOldFileAlone() {
    // Unchanged contents are not enough: the listing also proves that no temporary file was left
    // beside the target.
    EXPECT_EQ(testing_support::ReadBytes(folder.File("doc.vel")), old);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"doc.vel"});
  }

  ScratchFolder folder;
  const Bytes old = {'o', 'l', 'd'};
};

TEST_F(FileServiceSafeSave, ASuccessfulSaveReplacesTheTargetAndLeavesNoTemporaryFile) {
  ASSERT_EQ(Save(&WriteNew), kStatusOk);
  EXPECT_EQ(testing_support::ReadBytes(folder.File("doc.vel")),
            testing_support::Record(900, {'V', 'E', 'L', '4'}));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"doc.vel"});
}

TEST_F(FileServiceSafeSave, AWriterFailureLeavesTheOldFile) {
  // The record is written in full before the failure is returned, so the writer's status alone has
  // to stop the replacement, and it reaches the caller unchanged.
  EXPECT_EQ(Save([](StreamHandle h) {
              WriteNew(h);
              return kStatusMalformed;
            }),
            kStatusMalformed);
  ExpectOldFileAlone();
}

TEST_F(FileServiceSafeSave, AFullDiskLeavesTheOldFile) {
  fakes::FileCallAnswers hooks;
  hooks.write = [](const void*, size_t, size_t, FILE*) -> size_t {
    errno = ENOSPC;
    return 0;
  };
  fakes::TestFiles().answers = hooks;
  EXPECT_EQ(Save(&WriteNew), kStatusDiskFull);
  ExpectOldFileAlone();
}

TEST_F(FileServiceSafeSave, AFullDiskFoundOnlyByTheFlushLeavesTheOldFile) {
  fakes::FileCallAnswers hooks;
  // The writes themselves succeed because they may only fill a buffer. The flush is the first step
  // to meet the full disk, so it must be checked before the target is replaced.
  hooks.flush = [](FILE*) {
    errno = ENOSPC;
    return EOF;
  };
  fakes::TestFiles().answers = hooks;
  EXPECT_EQ(Save(&WriteNew), kStatusDiskFull);
  ExpectOldFileAlone();
}

TEST_F(FileServiceSafeSave, AWriterThatIgnoresAStreamFailureIsStillCaughtByTheClose) {
  fakes::FileCallAnswers hooks;
  hooks.write = [](const void*, size_t, size_t, FILE*) -> size_t {
    errno = ENOSPC;
    return 0;
  };
  fakes::TestFiles().answers = hooks;
  // The writer drops the failed result and claims success. The stream has to remember its first
  // error and give it back on closing, or a truncated file would replace the old one.
  EXPECT_EQ(Save([](StreamHandle h) {
              WriteNew(h);
              return kStatusOk;
            }),
            kStatusDiskFull);
  ExpectOldFileAlone();
}

// The error a failed step reports is the system's, mapped: a full disk is
// not "access denied".
int g_failWith = 0;

TEST_F(FileServiceSafeSave, AFailedRenameLeavesTheOldFileAndSaysWhy) {
  const struct {
    int error;
    Status code;
  } cases[] = {{EXDEV, kStatusOsFailure},    {ENOSPC, kStatusDiskFull},
               {EIO, kStatusOsFailure},      {EACCES, kStatusAccessDenied},
               {EINVAL, kStatusBadFileName}, {ENOENT, kStatusFileNotFound}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    g_failWith = c.error;
    fakes::FileCallAnswers hooks;
    hooks.rename = [](const char*, const char*) {
      errno = g_failWith;
      return -1;
    };
    fakes::StandInFiles files;
    files.answers = hooks;
    // Renaming is the last step, when the new file is already complete; a failure here still has
    // to remove that file and keep the old one.
    EXPECT_EQ(Save(&WriteNew), c.code);
    ExpectOldFileAlone();
  }
}

TEST_F(FileServiceSafeSave, AFailureToMakeTheNewFileSaysWhy) {
  const struct {
    int error;
    Status code;
  } cases[] = {{ENOSPC, kStatusDiskFull},     {EDQUOT, kStatusDiskFull},
               {EIO, kStatusOsFailure},       {EROFS, kStatusAccessDenied},
               {EACCES, kStatusAccessDenied}, {EMFILE, kStatusTooManyFiles}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    g_failWith = c.error;
    fakes::StandInFiles files;
    files.openUnnamed = [](const char*) {
      errno = g_failWith;
      return -1;
    };
    // Shows that the save gives up before calling the writer when there is no file to write to.
    bool called = false;
    EXPECT_EQ(Save([&](StreamHandle) {
                called = true;
                return kStatusOk;
              }),
              c.code);
    EXPECT_FALSE(called);
    ExpectOldFileAlone();
  }
}

TEST_F(FileServiceSafeSave, WithoutUnnamedFilesANamedOneIsUsedAndNoneIsLeft) {
  // This error means that the file system has no unnamed files. It is the one that leads to the
  // named fallback, unlike the errors above, which end the save.
  fakes::TestFiles().openUnnamed = [](const char*) {
    errno = EOPNOTSUPP;
    return -1;
  };
  // Left by a save that was killed: removed. Another program's file and a
  // save temporary still held by a running save are not.
  testing_support::WriteBytes(folder.File("tmpvel-Ab3dE9"), {1});
  testing_support::WriteBytes(folder.File("tmpABCDEF"), {2});
  testing_support::WriteBytes(folder.File("tmpvel-Held01"), {3});
  // The lock belongs to this open file and not to the process, so an attempt to lock the same file
  // through another open is refused even inside this test.
  const int held = ::open(folder.File("tmpvel-Held01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::vector<std::string> during;
  ASSERT_EQ(Save([&](StreamHandle h) {
              // The listing is taken inside the writer, the only moment when the save's own
              // temporary file can be seen.
              during = folder.Names();
              return WriteNew(h);
            }),
            kStatusOk);
  ::close(held);
  // While it writes: the old file, the two that stay, and its own.
  std::vector<std::string> own;
  for (const std::string& name : during) {
    if (name != "doc.vel" && name != "tmpABCDEF" && name != "tmpvel-Held01") own.push_back(name);
  }
  // Four names means that the abandoned file was already gone when writing began; otherwise there
  // would be five.
  EXPECT_EQ(during.size(), 4u);
  ASSERT_EQ(own.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(own[0].rfind(kSaveTempPrefix, 0), 0u);
  std::vector<std::string> after = folder.Names();
  // Directory order is not defined, so the names are sorted before they are compared.
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, (std::vector<std::string>{"doc.vel", "tmpABCDEF", "tmpvel-Held01"}));
  EXPECT_EQ(testing_support::ReadBytes(folder.File("doc.vel")),
            testing_support::Record(900, {'V', 'E', 'L', '4'}));
}

TEST_F(FileServiceSafeSave, WithUnnamedFilesNothingIsNamedWhileTheSaveWrites) {
  std::vector<std::string> during;
  ASSERT_EQ(Save([&](StreamHandle h) {
              during = folder.Names();
              return WriteNew(h);
            }),
            kStatusOk);
  // An unnamed file has no directory entry, so the listing taken in the middle of the save shows
  // only the target.
  EXPECT_EQ(during, std::vector<std::string>{"doc.vel"});
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"doc.vel"});
}

TEST_F(FileServiceSafeSave, AMissingFolderFailsBeforeAnythingIsWritten) {
  bool called = false;
  EXPECT_EQ(SaveThroughTempFile(folder.WideFile("gone/doc.vel").c_str(),
                                [&](StreamHandle) {
                                  called = true;
                                  return kStatusOk;
                                }),
            kStatusFileNotFound);
  EXPECT_FALSE(called);
  ExpectOldFileAlone();
}

TEST_F(FileServiceSafeSave, AnUnwritableFolderFailsAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  // Mode 0500 lets the folder be listed but not changed, so no new file can be made in it.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0500), 0);
  EXPECT_EQ(Save(&WriteNew), kStatusAccessDenied);
  // Write permission comes back before the check so that the folder's contents can be deleted
  // again afterwards.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0700), 0);
  ExpectOldFileAlone();
}

TEST_F(FileServiceSafeSave, AReadOnlyTargetIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  // The folder stays writable, and on POSIX a rename asks only for rights to the folder. The
  // refusal must therefore come from a deliberate check of the target's own mode.
  ASSERT_EQ(::chmod(folder.File("doc.vel").c_str(), 0444), 0);
  std::u16string temp;
  EXPECT_EQ(MakeTempFileNameBeside(folder.WideFile("doc.vel").c_str(), &temp), kStatusAccessDenied);
  EXPECT_EQ(Save(&WriteNew), kStatusAccessDenied);
  ExpectOldFileAlone();
}

TEST(FileServiceReplace, TheNewFileTakesTheOldFilesPermissions) {
  ScratchFolder folder;
  testing_support::WriteBytes(folder.File("target"), {1});
  testing_support::WriteBytes(folder.File("new"), {2});
  ASSERT_EQ(::chmod(folder.File("target").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(folder.File("new").c_str(), 0600), 0);
  // Replacing works at this level even though the target is read-only; the refusal of such targets
  // belongs to the save that calls it.
  ASSERT_EQ(
      ReplaceFileKeepAttributes(folder.WideFile("target").c_str(), folder.WideFile("new").c_str()),
      kStatusOk);
  struct stat st {};
  ASSERT_EQ(::stat(folder.File("target").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission bits. The result is the old file's
  // 0444, not the 0600 of the new one.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(testing_support::ReadBytes(folder.File("target")), Bytes{2});
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"target"});
}

TEST(FileServiceReplace, WithoutAnOldFileTheNewOneGetsOrdinaryPermissions) {
  ScratchFolder folder;
  testing_support::WriteBytes(folder.File("new"), {2});
  ASSERT_EQ(::chmod(folder.File("new").c_str(), 0600), 0);
  // The expected mode depends on the process mask, so the test fixes it: 0666 without 022 is 0644.
  // The former mask is put back because it applies to the whole process.
  const mode_t mask = ::umask(022);
  ASSERT_EQ(
      ReplaceFileKeepAttributes(folder.WideFile("target").c_str(), folder.WideFile("new").c_str()),
      kStatusOk);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(folder.File("target").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(FileServiceReplace, ADirectoryIsNeverReplaced) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.Path() / "target");
  testing_support::WriteBytes(folder.File("new"), {2});
  // The target is a directory, so the call must fail and leave it standing.
  EXPECT_EQ(
      ReplaceFileKeepAttributes(folder.WideFile("target").c_str(), folder.WideFile("new").c_str()),
      kStatusAccessDenied);
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "target"));
}

TEST(FileServiceTempNames, NamesAreFreshReservedAndBesideTheTarget) {
  ScratchFolder folder;
  std::set<std::u16string> names;
  for (int i = 0; i < 3; ++i) {
    std::u16string temp;
    // Each call leaves an existing file behind its name. That reserves the name, so the next call
    // has to choose another.
    ASSERT_EQ(MakeTempFileNameBeside(folder.WideFile("doc.vel").c_str(), &temp), kStatusOk);
    names.insert(temp);
    std::string native;
    ASSERT_TRUE(WidePathToUtf8(temp.c_str(), &native));
    EXPECT_EQ(std::filesystem::path(native).parent_path(), folder.Path());
    EXPECT_EQ(std::filesystem::path(native).filename().string().rfind("tmp", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(native));  // kept until the caller uses it
  }
  EXPECT_EQ(names.size(), 3u);
}

// The layout is a two-byte length with the low byte first, the text, a terminating zero and, if
// needed, one byte to make the size even. The length counts bytes of text, not characters. For
// "ab" that is 2 + 2 + 1 = 5, padded to 6; "abc" gives 2 + 3 + 1 = 6 and needs no pad. In UTF-16
// the terminator is itself two bytes.
TEST(FileServiceStrings, FileStringsAreLengthTextZeroAndPad) {
  const struct {
    const char16_t* text;
    int32_t codePage;
    Bytes expected;
  } cases[] = {
      {u"", kUtf8CharsetIndex, {0, 0, 0, 0}},
      {u"a", kUtf8CharsetIndex, {1, 0, 'a', 0}},
      {u"abc", kUtf8CharsetIndex, {3, 0, 'a', 'b', 'c', 0}},
      {u"ab", 3, {2, 0, 'a', 'b', 0, 0}},
      {u"中", kUtf8CharsetIndex, {3, 0, 0xE4, 0xB8, 0xAD, 0}},
      {u"中", kUtf16CodePageIndex, {2, 0, 0x2D, 0x4E, 0, 0}},
  };
  for (const auto& c : cases) {
    // Without an output buffer the call only measures, and a text length of 0 makes it find the
    // end of the string itself.
    const uint32_t size = EncodeFileString(0, nullptr, c.codePage, c.text, nullptr);
    ASSERT_EQ(size, c.expected.size());
    // The filler 0xEE would show through if the terminator or the pad byte were left unwritten.
    Bytes out(size, 0xEE);
    EXPECT_EQ(EncodeFileString(0, nullptr, c.codePage, c.text, out.data()), size);
    EXPECT_EQ(out, c.expected);
    // Decoding measures in the same way. The count includes the terminating zero, so the last unit
    // is removed before comparing.
    const int32_t count = DecodeFileString(out.data(), size, c.codePage, nullptr, 0, nullptr);
    std::u16string back(static_cast<size_t>(count), u'?');
    EXPECT_EQ(DecodeFileString(out.data(), size, c.codePage, back.data(), count, nullptr), count);
    back.pop_back();
    EXPECT_EQ(back, c.text);
  }
}

TEST(FileServiceStrings, CharactersACodePageLacksAreReported) {
  int32_t lossy = 0;
  // An unencodable character does not make the call fail: the size is still positive and only the
  // flag tells of the loss. The second call must reset the flag to 0 by itself.
  EXPECT_GT(EncodeFileString(0, &lossy, 3, u"a中", nullptr), 0u);
  EXPECT_EQ(lossy, 1);
  EXPECT_GT(EncodeFileString(0, &lossy, kUtf8CharsetIndex, u"a中", nullptr), 0u);
  EXPECT_EQ(lossy, 0);
}

TEST(FileServiceStrings, ALengthPastTheRecordIsRefused) {
  const Bytes record = {10, 0, 'a', 'b', 0, 0};
  // The length field claims 10 bytes, but only 4 follow it. Trusting the field would read past the
  // record.
  EXPECT_EQ(DecodeFileString(record.data(), 6, kUtf8CharsetIndex, nullptr, 0, nullptr), 0);
  // A single byte cannot even hold the two-byte length.
  EXPECT_EQ(DecodeFileString(record.data(), 1, kUtf8CharsetIndex, nullptr, 0, nullptr), 0);
}

TEST(FileServiceStrings, TextsTooLongForTheLengthFieldAreRefused) {
  // The 40000 characters would fit a 16-bit length, whose limit is 65535, but their encoded bytes
  // do not. The limit has to be applied after encoding.
  const std::u16string text(40000, u'中');  // 120000 bytes in UTF-8
  EXPECT_EQ(EncodeFileString(static_cast<int32_t>(text.size()), nullptr, kUtf8CharsetIndex,
                             text.c_str(), nullptr),
            0u);
}

TEST(FileServiceStrings, NewlinesBecomeCrLf) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {{u"x\ry\nz\r\n", u"x\r\ny\r\nz\r\n"},
               {u"\r\r", u"\r\n\r\n"},
               {u"", u""},
               {u"\n\r", u"\r\n\r\n"}};
  for (const auto& c : cases) {
    char16_t* out = NormalizeNewlinesToCrLf(c.in);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::u16string(out), c.out);
    // The result is a new allocation that the caller has to free, even for an empty text.
    FreeMemory(out);
  }
}

TEST(FileServiceStrings, ConversionsBetweenCodePages) {
  const char16_t wide[] = u"ab中";
  char bytes[16] = {};
  EXPECT_EQ(
      ConvertTextEncoding(bytes, 16, nullptr, kUtf8CharsetIndex, wide, kUtf16CodePageIndex, 3), 5);
  char16_t back[8] = {};
  EXPECT_EQ(ConvertTextEncoding(back, 8, nullptr, kUtf16CodePageIndex, bytes, kUtf8CharsetIndex, 5),
            3);
  EXPECT_EQ(std::u16string(back, 3), u"ab中");
  char16_t copy[2] = {};
  EXPECT_EQ(
      ConvertTextEncoding(copy, 2, nullptr, kUtf16CodePageIndex, wide, kUtf16CodePageIndex, 3), 2);
}

TEST(FileServiceStrings, ABufferIsReplacedByItsWideText) {
  void* buffer = AllocWithReserve(4, 0);
  // Exactly four bytes are copied, so the buffer has no terminator and the conversion must rely on
  // the length it is given.
  std::memcpy(buffer, "h\xC3\xA9y", 4);
  int32_t length = 0;
  ASSERT_TRUE(ConvertBufferToWide(&buffer, 4, kUtf8CharsetIndex, true, nullptr, &length));
  // The two bytes C3 A9 become one unit, so the text has 3 units, and the added terminator makes
  // 4.
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::u16string(static_cast<char16_t*>(buffer)), u"héy");
  FreeMemory(buffer);

  buffer = AllocWithReserve(2, 0);
  std::memcpy(buffer, "ok", 2);
  {
    fakes::FailingAllocator fail(0);
    // On failure the caller keeps the old buffer with its bytes intact and still has to free it.
    // The length, 4 from the call before, is set to the byte count 2.
    EXPECT_FALSE(ConvertBufferToWide(&buffer, 2, kUtf8CharsetIndex, true, nullptr, &length));
  }
  EXPECT_EQ(length, 2);
  EXPECT_EQ(std::memcmp(buffer, "ok", 2), 0);
  FreeMemory(buffer);
}

TEST(FileServiceStrings, CodePagesAreAvailableOnlyWhereTheTableNamesOne) {
  EXPECT_TRUE(IsCodePageAvailable(3));
  EXPECT_TRUE(IsCodePageAvailable(kUtf8CharsetIndex));
  EXPECT_FALSE(IsCodePageAvailable(-1));
  EXPECT_FALSE(IsCodePageAvailable(135));
}

// Open documents as the shell would report them.
class OpenDocuments : public DocumentEnvironment {
 public:
  bool IsDocumentNameFree(const char16_t* name) override { return taken.count(name) == 0; }
  std::set<std::u16string> taken;

 private:
  // Puts this object in place as the program's document environment for as long as it lives, so
  // the naming functions ask it which names are free.
  fakes::ScopedService<DocumentEnvironment> inPlace_{this};
};

TEST(FileServiceNames, UntitledNamesCountUpAndSkipOpenOnes) {
  OpenDocuments open;
  EXPECT_EQ(MakeUntitledName(), u"未命名1");
  open.taken = {u"未命名2"};
  EXPECT_EQ(MakeUntitledName(), u"未命名3");
  // The counter runs on from the last name given out. Name 1 is not in the taken set, yet the next
  // result is 4, not 1.
  EXPECT_EQ(MakeUntitledName(), u"未命名4");
}

TEST(FileServiceNames, CopiesKeepTheExtensionAndNumberOnward) {
  OpenDocuments open;
  EXPECT_EQ(MakeCopyName(u"lesson.vel"), u"lesson的副本.vel");
  open.taken = {u"lesson的副本.vel", u"lesson的副本2.vel"};
  // The first copy carries no number and the second carries 2, so with both of them open the next
  // is 3.
  EXPECT_EQ(MakeCopyName(u"lesson.vel"), u"lesson的副本3.vel");
  EXPECT_EQ(MakeCopyName(u"abc"), u"abc的副本");
  // A name that consists only of a dot and letters has no stem, so it is treated as a whole and
  // the suffix goes at its end.
  EXPECT_EQ(MakeCopyName(u".vel"), u".vel的副本");
}

TEST(FileServiceNames, NamesFromAddresses) {
  OpenDocuments open;
  const struct {
    const char16_t* address;
    const char16_t* name;
  } cases[] = {
      {u"http://example.org/files/ab.vel?x=1", u"ab.vel"},
      {u"http://example.org/a.vel", u"未命名1"},
      {u"noslash.vel", u"未命名2"},
      {u"http://h/x/Le%20sson.VEL", u"Le%20sson.vel"},
      {u"http://h/dir.vel/a.vel#top", u"未命名3"},
      {u"http://h/q?f=my_doc.vel", u"my_doc.vel"},
  };
  for (const auto& c : cases) EXPECT_EQ(DocumentNameFromUrl(c.address), c.name);
  open.taken = {u"ab.vel"};
  // A usable name that is already open is turned into a copy name instead of an untitled one.
  EXPECT_EQ(DocumentNameFromUrl(u"http://x/ab.vel"), u"ab的副本.vel");
}

TEST(FileServiceNames, VeryLongAddressNamesAreCut) {
  OpenDocuments open;
  const std::u16string address = u"http://h/" + std::u16string(300, u'n') + u".vel";
  const std::u16string name = DocumentNameFromUrl(address.c_str());
  // The cut shortens the stem and not the extension: 123 letters and the 4 characters of .vel make
  // 127.
  EXPECT_EQ(name.size(), 127u);
  EXPECT_EQ(name.substr(123), u".vel");
}

TEST(FileServicePtrArray, GrowsByDoublingAndFailsWithoutChange) {
  PtrArray array;
  std::vector<int32_t> capacities;
  for (uintptr_t v = 1; v <= 5; ++v) {
    ASSERT_EQ(PtrArray::Push(&array, v), 1);
    capacities.push_back(array.capacity);
  }
  // Capacity doubles only when the array is full: the pushes of 1, 2, 3 and 5 grow it, while the
  // fourth still finds room.
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 8}));
  // Filling the array to 8 of 8 makes the next push need a larger block, which is the allocation
  // that must fail.
  for (uintptr_t v = 6; v <= 8; ++v) ASSERT_EQ(PtrArray::Push(&array, v), 1);
  {
    fakes::FailingAllocator fail(0);
    EXPECT_EQ(PtrArray::Push(&array, 9), 0);
  }
  EXPECT_EQ(array.count, 8);
  EXPECT_EQ(array.capacity, 8);
  // The old block must still be in place after the failed growth, with its last entry readable.
  EXPECT_EQ(array.items[7], 8u);
  PtrArray::Free(&array);
}

TEST(FileServiceMemory, TheReserveIsRestoredWhileMemoryLasts) {
  AllocateReserves();
  // With the reserves freshly allocated there is nothing to report, so the check returns false.
  // They are released afterwards because they belong to the whole program.
  EXPECT_FALSE(CheckMemoryReserve());
  FreeReserves();
}

}  // namespace
}  // namespace vel
