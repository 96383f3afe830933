// `cmake --install` into a staging folder: the programs, the packager's
// link beside them, the bin link, and the desktop entry, document type and
// icons in the standard places, with the same contents the program writes
// when it registers itself for a user.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "app/startup/shell_registration.h"

namespace vel {
namespace {

QByteArray InstallReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Install, ProgramsDesktopEntryDocumentTypeAndIconsGoToTheStandardPlaces) {
  QTemporaryDir stage;
  ASSERT_TRUE(stage.isValid());
  QProcess install;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DESTDIR"), stage.path());
  install.setProcessEnvironment(environment);
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(QStringLiteral(VELORA_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(VELORA_BINARY_DIR),
                 QStringLiteral("--prefix"), QStringLiteral("/opt/velora")});
  ASSERT_TRUE(install.waitForFinished(300000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

  const QDir root(stage.filePath(QStringLiteral("opt/velora")));
  const QString programs = root.filePath(QStringLiteral("libexec/velora"));
  for (const char* program : {"vel5", "vel5cr5", "packager"}) {
    const QFileInfo info(QDir(programs).filePath(QString::fromLatin1(program)));
    EXPECT_TRUE(info.isFile() && info.isExecutable()) << program;
  }
  // The sound module the program opens on its first sound lies beside it.
  EXPECT_TRUE(QFileInfo(QDir(programs).filePath(QStringLiteral("libvelora_qt_audio.so"))).isFile());
  // The example tool document the tool-folder command copies.
  EXPECT_GT(QFileInfo(QDir(programs).filePath(QStringLiteral("支持文件/Example Tools.vel"))).size(),
            0);
  const QFileInfo link(QDir(programs).filePath(QStringLiteral("Vel2Exe.exe")));
  EXPECT_TRUE(link.isSymLink());
  EXPECT_EQ(link.symLinkTarget(), QDir(programs).filePath(QStringLiteral("packager")));
  const QFileInfo bin(root.filePath(QStringLiteral("bin/vel5")));
  EXPECT_TRUE(bin.isSymLink());
  EXPECT_EQ(bin.canonicalFilePath(),
            QFileInfo(QDir(programs).filePath(QStringLiteral("vel5"))).canonicalFilePath());

  // The entry names the program where it is installed, without the stage.
  EXPECT_EQ(InstallReadAll(root.filePath(QStringLiteral("share/applications/velora-vel5.desktop"))),
            DesktopEntryContent(QStringLiteral("/opt/velora/libexec/velora/vel5")));
  EXPECT_EQ(InstallReadAll(root.filePath(QStringLiteral("share/mime/packages/velora-sketch.xml"))),
            MimePackageContent());
  for (const char* icon :
       {"share/icons/hicolor/scalable/apps/velora-vel5.svg",
        "share/icons/hicolor/scalable/mimetypes/application-x-velora-sketch.svg"}) {
    EXPECT_TRUE(InstallReadAll(root.filePath(QString::fromLatin1(icon))).contains("<svg")) << icon;
  }

  // The installed program registers itself when it starts; the one in the
  // build tree does not.
  EXPECT_TRUE(IsInstalledProgram(QDir(programs).filePath(QStringLiteral("vel5"))));
  EXPECT_FALSE(IsInstalledProgram(QStringLiteral(VEL5_PATH)));
}

}  // namespace
}  // namespace vel
