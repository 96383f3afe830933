#include "app/shell/support_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <climits>

#include "commands/string_lists.h"

namespace vel {
namespace {

// StringList::SupportFile: pairs of a support file's source and destination names.
// The longest path the system takes.
constexpr qsizetype kMaxSupportPath = PATH_MAX;

QString g_supportFolder;

}  // namespace

int32_t CopySupportFile(int32_t index, const QString& folder) {
  const char16_t* source = ListStringText(StringList::SupportFile, 2 * index);
  const char16_t* target = ListStringText(StringList::SupportFile, 2 * index + 1);
  if (source == nullptr || target == nullptr) return kSupportNoPath;
  QString base = g_supportFolder;
  if (base.isEmpty()) {
    const QString program = QCoreApplication::applicationDirPath();
    if (program.isEmpty()) return kSupportNoPath;
    base = program + QStringLiteral("/支持文件");
  }
  const QString from = base + u'/' + QString::fromStdU16String(source);
  if (QFile::encodeName(from).size() >= kMaxSupportPath) return kSupportNoPath;
  if (!QFileInfo(from).isFile() || !QFileInfo(folder).isDir()) return kSupportMissing;
  const QString to = QDir(folder).filePath(QString::fromStdU16String(target));
  // The copy goes to a temporary file first and replaces a file of that
  // name only when complete, so a failed copy leaves the old one.
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return kSupportMissing;
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly)) return kSupportCopyFailed;
  char buffer[1 << 16];
  for (;;) {
    const qint64 n = in.read(buffer, sizeof buffer);
    if (n < 0) {
      out.cancelWriting();
      return kSupportCopyFailed;
    }
    if (n == 0) break;
    if (out.write(buffer, n) != n) {
      out.cancelWriting();
      return kSupportCopyFailed;
    }
  }
  return out.commit() ? 0 : kSupportCopyFailed;
}

void SetSupportFolder(const QString& folder) {
  g_supportFolder = folder;
}

}  // namespace vel
