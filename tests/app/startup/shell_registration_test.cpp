/*
 * Registers and unregisters the document type in a temporary data folder and reads back the
 * desktop entry and the MIME package it leaves there. Results are judged in two parts: ok tells
 * whether the request succeeded, and filesChanged counts the files written or removed, so a
 * successful call may well report 0. The data folder is passed to each call, which keeps the tests
 * away from the user's own registration. The last test is separate and checks how a program's path
 * is classed as installed or not.
 */
#include "app/startup/shell_registration.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vel {
namespace {

// A file that can't be opened reads as empty, so a missing entry fails the content checks that
// follow.
QByteArray RegistrationReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Each test gets a fresh folder, deleted with the fixture. Creating it can fail, which is why the
// tests assert isValid before they use a path in it.
class ShellRegistration : public ::testing::Test {
 protected:
  QString DesktopPath() const { return dir_.filePath(QString::fromLatin1(kDesktopEntryPath)); }
  QString MimePath() const { return dir_.filePath(QString::fromLatin1(kMimePackagePath)); }
  QString DataHome() const { return dir_.path(); }

  QTemporaryDir dir_;
};

TEST_F(ShellRegistration, WritesEntryAndMimeTypeIntoAnEmptyDataFolder) {
  ASSERT_TRUE(dir_.isValid());
  ShellRegistrationResult result =
      RegisterDocumentType(QStringLiteral("/opt/velora/bin/vel5"), DataHome());
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.filesChanged, 2);

  QByteArray desktop = RegistrationReadAll(DesktopPath());
  EXPECT_TRUE(desktop.startsWith("[Desktop Entry]\n"));
  EXPECT_TRUE(desktop.contains("\nType=Application\n"));
  // The program path is quoted, while the %f field code that stands for the opened file stays
  // outside the quotes.
  EXPECT_TRUE(desktop.contains("\nExec=\"/opt/velora/bin/vel5\" %f\n"));
  EXPECT_TRUE(desktop.contains("\nMimeType=application/x-velora-sketch;\n"));

  QByteArray mime = RegistrationReadAll(MimePath());
  EXPECT_TRUE(mime.contains("<mime-type type=\"application/x-velora-sketch\">"));
  EXPECT_TRUE(mime.contains("<glob pattern=\"*.vel\"/>"));
  EXPECT_TRUE(mime.contains("<glob pattern=\"*.vl4\"/>"));
  EXPECT_EQ(mime, MimePackageContent());

  // No temporary file is left beside the entries.
  EXPECT_EQ(QDir(QFileInfo(DesktopPath()).absolutePath()).entryList(QDir::Files).size(), 1);
  EXPECT_EQ(QDir(QFileInfo(MimePath()).absolutePath()).entryList(QDir::Files).size(), 1);
}

TEST_F(ShellRegistration, SecondRegistrationWritesNothingButAMovedProgramRewritesTheEntry) {
  ASSERT_TRUE(dir_.isValid());
  const QString exe = QStringLiteral("/opt/velora/bin/vel5");
  ASSERT_EQ(RegisterDocumentType(exe, DataHome()).filesChanged, 2);
  // An old stamp on both files shows whether anything touched them.
  const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
  // Setting the time needs an open file, and ReadWrite opens it without truncating, so the
  // contents still match what a second registration would write.
  for (const QString& path : {DesktopPath(), MimePath()}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
  }

  ShellRegistrationResult again = RegisterDocumentType(exe, DataHome());
  EXPECT_TRUE(again.ok);
  // The count alone could hide a rewrite with the same bytes; the unchanged stamps below rule that
  // out.
  EXPECT_EQ(again.filesChanged, 0);
  EXPECT_EQ(QFileInfo(DesktopPath()).lastModified(), old);
  EXPECT_EQ(QFileInfo(MimePath()).lastModified(), old);

  // Only the entry names the program, so only it follows a move.
  ShellRegistrationResult moved =
      RegisterDocumentType(QStringLiteral("/home/u/My Apps/vel5"), DataHome());
  EXPECT_TRUE(moved.ok);
  EXPECT_EQ(moved.filesChanged, 1);
  EXPECT_TRUE(RegistrationReadAll(DesktopPath()).contains("\nExec=\"/home/u/My Apps/vel5\" %f\n"));
}

// The expected text, with the C++ escapes undone, is /a b/\\$x\\\\y%%z\\"q. The dollar sign and
// the quote each get two backslashes because two layers of escaping apply: one for the quoted
// argument, and one for the string value in the entry file, which doubles the first layer's
// backslash.
TEST_F(ShellRegistration, ExecLineEscapesReservedCharactersAndRejectsLineBreaks) {
  ASSERT_TRUE(dir_.isValid());
  // A literal backslash takes four in the file, and a percent sign two.
  EXPECT_TRUE(DesktopEntryContent(QStringLiteral("/a b/$x\\y%z\"q"))
                  .contains("\nExec=\"/a b/\\\\$x\\\\\\\\y%%z\\\\\"q\" %f\n"));
  // A path with a line break is refused before anything is written, so there is neither a broken
  // entry nor a changed file to count.
  ShellRegistrationResult result = RegisterDocumentType(QStringLiteral("/a\nb"), DataHome());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.filesChanged, 0);
  EXPECT_FALSE(QFileInfo::exists(DesktopPath()));
}

TEST_F(ShellRegistration, UnregisterRemovesBothFilesAndIsQuietWhenTheyAreGone) {
  ASSERT_TRUE(dir_.isValid());
  ASSERT_TRUE(RegisterDocumentType(QStringLiteral("/opt/vel5"), DataHome()).ok);
  ShellRegistrationResult removed = UnregisterDocumentType(DataHome());
  EXPECT_TRUE(removed.ok);
  EXPECT_EQ(removed.filesChanged, 2);
  EXPECT_FALSE(QFileInfo::exists(DesktopPath()));
  EXPECT_FALSE(QFileInfo::exists(MimePath()));

  ShellRegistrationResult again = UnregisterDocumentType(DataHome());
  EXPECT_TRUE(again.ok);
  // Having nothing to remove counts as success, so unregistering can be repeated.
  EXPECT_EQ(again.filesChanged, 0);
}

TEST_F(ShellRegistration, UnwritableDataFolderReportsFailure) {
  ASSERT_TRUE(dir_.isValid());
  // A plain file where the folder should be defeats even a privileged user.
  const QString blocked = dir_.filePath(QStringLiteral("blocked"));
  {
    // The inner scope closes the file before the registration tries to use its path as a folder.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ShellRegistrationResult result = RegisterDocumentType(QStringLiteral("/opt/vel5"), blocked);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.filesChanged, 0);
  // An empty data folder is an error for both calls, not a request to use some default place.
  EXPECT_FALSE(RegisterDocumentType(QStringLiteral("/opt/vel5"), QString()).ok);
  EXPECT_FALSE(UnregisterDocumentType(QString()).ok);
}

TEST_F(ShellRegistration, OnlyAProgramOutsideABuildTreeCountsAsInstalled) {
  ASSERT_TRUE(dir_.isValid());
  QDir root(dir_.path());
  ASSERT_TRUE(root.mkpath(QStringLiteral("build/src/app/CMakeFiles")));
  // No CMakeFiles folder is made here, so for build/tools/vel5 only the cache file one level up
  // can give the build tree away.
  ASSERT_TRUE(root.mkpath(QStringLiteral("build/tools")));
  ASSERT_TRUE(root.mkpath(QStringLiteral("prefix/libexec/velora")));
  // The cache file stays empty: its presence is enough, whatever it holds.
  QFile cache(root.filePath(QStringLiteral("build/CMakeCache.txt")));
  ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
  cache.close();
  struct Case {
    const char* program;
    bool installed;
  } cases[] = {
      {"build/src/app/vel5", false},  // CMakeFiles beside it
      {"build/tools/vel5", false},    // the cache in a folder above
      {"prefix/libexec/velora/vel5", true},
  };
  // None of these programs exists on disk; the answer comes from the folders around the path.
  for (const Case& c : cases) {
    EXPECT_EQ(IsInstalledProgram(root.filePath(QString::fromLatin1(c.program))), c.installed)
        << c.program;
  }
  EXPECT_FALSE(IsInstalledProgram(QString()));
}

}  // namespace
}  // namespace vel
