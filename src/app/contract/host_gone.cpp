/*
 * Checks a host folder's name, type and owner before deleting it, then ends the process whether or
 * not that succeeded.
 */
#include "app/contract/host_gone.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace vel {

bool RemoveHostFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QFileInfo info(folder);
  // A trailing slash leaves fileName() empty, so "/tmp/velhost-1/" is refused.
  if (!info.isAbsolute() || !info.fileName().startsWith(QStringLiteral("velhost-"))) return false;
  // Not through a link, and only our own.
  struct stat status;
  if (::lstat(QFile::encodeName(folder).constData(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return false;
  return QDir(folder).removeRecursively();
}

void EndForGoneHost(const QString& folder) {
  RemoveHostFolder(folder);
  // _exit skips stdio's own flush and the exit handlers, so buffered output must go out here.
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace vel
