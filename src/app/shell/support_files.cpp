#include "app/shell/support_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "commands/string_lists.h"

namespace vel {
namespace {

// StringList::SupportFile: pairs of a support file's source and destination names.
constexpr int kMaxSupportPath = 260;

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
  if (from.size() >= kMaxSupportPath) return kSupportNoPath;
  if (!QFileInfo(from).isFile() || !QFileInfo(folder).isDir()) return kSupportMissing;
  const QString to = QDir(folder).filePath(QString::fromStdU16String(target));
  // The copy replaces a file of that name.
  if (QFileInfo::exists(to) && !QFile::remove(to)) return kSupportCopyFailed;
  return QFile::copy(from, to) ? 0 : kSupportCopyFailed;
}

void SetSupportFolder(const QString& folder) {
  g_supportFolder = folder;
}

}  // namespace vel
