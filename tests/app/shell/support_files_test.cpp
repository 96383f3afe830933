// Copying a support file beside a document: the results for a missing
// source or folder, a path the system cannot take and a failed write, and
// a failed copy that leaves the file it would have replaced.
#include "app/shell/support_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <climits>

namespace vel {
namespace {

class SupportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work.isValid());
    support = work.filePath(QStringLiteral("support"));
    target = work.filePath(QStringLiteral("page"));
    ASSERT_TRUE(QDir().mkpath(support));
    ASSERT_TRUE(QDir().mkpath(target));
    Write(support + QStringLiteral("/jvr5.jar"), "new applet");
    SetSupportFolder(support);
  }
  void TearDown() override { SetSupportFolder(QString()); }

  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
  }
  QString Copied() const { return target + QStringLiteral("/jvr5.jar"); }

  QTemporaryDir work;
  QString support;
  QString target;
};

TEST_F(SupportFiles, TheCopyReplacesAnOldFile) {
  Write(Copied(), "old applet");
  EXPECT_EQ(CopySupportFile(0, target), 0);
  EXPECT_EQ(Read(Copied()), QByteArray("new applet"));
  // Nothing else is left in the folder.
  EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{QStringLiteral("jvr5.jar")});
}

TEST_F(SupportFiles, FailuresKeepTheOldFile) {
  Write(Copied(), "old applet");
  // No source.
  ASSERT_TRUE(QFile::remove(support + QStringLiteral("/jvr5.jar")));
  EXPECT_EQ(CopySupportFile(0, target), kSupportMissing);
  EXPECT_EQ(Read(Copied()), QByteArray("old applet"));
  // No folder to copy into.
  Write(support + QStringLiteral("/jvr5.jar"), "new applet");
  EXPECT_EQ(CopySupportFile(0, work.filePath(QStringLiteral("nowhere"))), kSupportMissing);
  // A support folder path longer than the system takes.
  SetSupportFolder(support + QStringLiteral("/") + QString(PATH_MAX, u'a'));
  EXPECT_EQ(CopySupportFile(0, target), kSupportNoPath);
  EXPECT_EQ(Read(Copied()), QByteArray("old applet"));
}

TEST_F(SupportFiles, AWriteThatCannotHappenIsAFailedCopy) {
  // A folder where the file would go cannot be replaced by it.
  ASSERT_TRUE(QDir().mkpath(Copied()));
  EXPECT_EQ(CopySupportFile(0, target), kSupportCopyFailed);
  EXPECT_TRUE(QFileInfo(Copied()).isDir());
  // An index without names.
  EXPECT_EQ(CopySupportFile(99, target), kSupportNoPath);
}

}  // namespace
}  // namespace vel
