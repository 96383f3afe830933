/*
 * Writes and removes the two files that tie the program's documents to the desktop. Registering
 * builds both texts in memory and hands each to a helper that writes only on a difference;
 * unregistering deletes the same two paths. Both gather their outcome in one result, with a count
 * of the files that really changed. Neither refreshes the desktop's caches: that is a separate
 * call, useful once the files are on disk.
 */
#include "app/startup/shell_registration.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace vel {

namespace {

// One argument of an Exec line: always quoted, with the characters that the
// quoting reserves escaped, then the string-value escape of backslashes and
// the field-code escape of percent signs applied on top.
QString QuoteExecArgument(const QString& argument) {
  QString quoted;
  quoted.reserve(argument.size() + 2);
  quoted += QLatin1Char('"');
  for (QChar c : argument) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // Doubles the backslashes the loop added as well, so it must come after the loop: a $ in the
  // path becomes \$ there and \\$ here, and a single backslash ends up as four.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return quoted;
}

bool WriteIfChanged(const QString& path, const QByteArray& content, int* changed) {
  QFile current(path);
  // A missing or unreadable file fails to open and falls through to the write.
  if (current.open(QIODevice::ReadOnly) && current.readAll() == content) return true;
  current.close();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(content) != content.size()) {
    file.cancelWriting();
    return false;
  }
  // Until the commit the old file is untouched, so the count rises only once the new content is in
  // place.
  if (!file.commit()) return false;
  ++*changed;
  return true;
}

bool RemoveIfPresent(const QString& path, int* changed) {
  QFileInfo info(path);
  // exists() follows links, so a link whose target is gone counts as absent there; the second test
  // catches it, and the link itself is removed.
  if (!info.exists() && !info.isSymLink()) return true;
  if (!QFile::remove(path)) return false;
  ++*changed;
  return true;
}

QString Below(const QString& dataHome, const char* relative) {
  return QDir(dataHome).filePath(QString::fromLatin1(relative));
}

}  // namespace

QByteArray DesktopEntryContent(const QString& exePath) {
  // Both values go in through one arg() call, which does not scan inserted text. A path containing
  // %2, by now %%2, stays as it is, where a second chained arg() would fill it. The %f is no place
  // marker and is left for the launcher.
  QString text = QStringLiteral(
                     "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=维创绘图\n"
                     "Name[zh_CN]=维创绘图\n"
                     "Comment=Open Velora sketches\n"
                     "Comment[zh_CN]=维创绘图文档\n"
                     "Exec=%1 %f\n"
                     "Icon=velora-vel5\n"
                     "Terminal=false\n"
                     "MimeType=%2;\n"
                     "Categories=Education;Math;\n")
                     .arg(QuoteExecArgument(exePath), QString::fromLatin1(kDocumentMimeType));
  return text.toUtf8();
}

QByteArray MimePackageContent() {
  // The older documents (*.vl4) open as copies, so they share the type.
  QString text = QStringLiteral(
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                     "  <mime-type type=\"%1\">\n"
                     "    <comment>Velora sketch</comment>\n"
                     "    <comment xml:lang=\"zh_CN\">维创绘图文档</comment>\n"
                     "    <icon name=\"application-x-velora-sketch\"/>\n"
                     "    <glob pattern=\"*.vel\"/>\n"
                     "    <glob pattern=\"*.vl4\"/>\n"
                     "  </mime-type>\n"
                     "</mime-info>\n")
                     .arg(QString::fromLatin1(kDocumentMimeType));
  return text.toUtf8();
}

ShellRegistrationResult RegisterDocumentType(const QString& exePath, const QString& dataHome) {
  ShellRegistrationResult result;
  // A line break would end the Exec line early and corrupt the entry.
  if (dataHome.isEmpty() || exePath.isEmpty() || exePath.contains(QLatin1Char('\n')) ||
      exePath.contains(QLatin1Char('\r'))) {
    result.ok = false;
    return result;
  }
  // Each result has its own variable so that && cannot skip the second file when the first fails;
  // ok can then be false with filesChanged at 1.
  bool desktop = WriteIfChanged(Below(dataHome, kDesktopEntryPath), DesktopEntryContent(exePath),
                                &result.filesChanged);
  bool mime =
      WriteIfChanged(Below(dataHome, kMimePackagePath), MimePackageContent(), &result.filesChanged);
  result.ok = desktop && mime;
  return result;
}

ShellRegistrationResult UnregisterDocumentType(const QString& dataHome) {
  ShellRegistrationResult result;
  if (dataHome.isEmpty()) {
    result.ok = false;
    return result;
  }
  bool desktop = RemoveIfPresent(Below(dataHome, kDesktopEntryPath), &result.filesChanged);
  bool mime = RemoveIfPresent(Below(dataHome, kMimePackagePath), &result.filesChanged);
  result.ok = desktop && mime;
  return result;
}

bool IsInstalledProgram(const QString& exePath) {
  if (exePath.isEmpty()) return false;
  QDir folder = QFileInfo(exePath).absoluteDir();
  if (folder.exists(QStringLiteral("CMakeFiles"))) return false;
  // Starts in the program's own folder and climbs until cdUp() fails at the root. For
  // /home/u/build/bin/app with the cache file in /home/u/build, the second pass answers false.
  do {
    if (QFileInfo::exists(folder.filePath(QStringLiteral("CMakeCache.txt")))) return false;
  } while (folder.cdUp());
  return true;
}

QString UserDataHome() {
  // The generic location has no organisation or program name appended; with them the files would
  // land where the desktop does not look.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

void RefreshShellDatabases(const QString& dataHome) {
  QString desktopTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (!desktopTool.isEmpty()) {
    QProcess::startDetached(desktopTool, {QDir(dataHome).filePath(QStringLiteral("applications"))});
  }
  QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
  if (!mimeTool.isEmpty()) {
    // This tool takes the folder that holds "packages", not "packages" itself.
    QProcess::startDetached(mimeTool, {QDir(dataHome).filePath(QStringLiteral("mime"))});
  }
}

}  // namespace vel
