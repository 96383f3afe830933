/*
 * Turns "file:" links into decoded local paths and checks whether their \"..\" segments climb
 * above the root. The check works on the decoded path, so "%2E%2E" counts as "..".
 */
#include "app/links/file_url.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

namespace vel {
namespace {

constexpr QLatin1StringView kFileScheme("file:");
constexpr QLatin1StringView kLocalHost("localhost");

}  // namespace

bool IsFileLink(const QString& link) {
  return link.startsWith(kFileScheme, Qt::CaseInsensitive);
}

bool FileUrlToPath(const QString& url, QString* path) {
  if (!IsFileLink(url)) return false;
  QString rest = url.mid(kFileScheme.size());
  if (rest.startsWith(QLatin1String("//"))) {
    // The search starts after the two slashes: "//localhost/a" gives the host "localhost" and
    // leaves "/a", while "///a" gives an empty host.
    const qsizetype slash = rest.indexOf(u'/', 2);
    const QString host = rest.mid(2, slash < 0 ? -1 : slash - 2);
    if (!host.isEmpty() && host.compare(kLocalHost, Qt::CaseInsensitive) != 0) return false;
    if (slash < 0) return false;
    rest = rest.mid(slash);
  }
  if (!rest.startsWith(u'/')) return false;
  const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(rest.toUtf8()));
  // A decoded NUL would cut the path short of what was checked.
  if (decoded.contains(QChar(0))) return false;
  *path = decoded;
  return true;
}

bool FileLinkClimbsAboveRoot(const QString& link) {
  QString path;
  if (!FileUrlToPath(link, &path)) return true;
  // Depth counts the folders entered so far: "/a/../b" goes 1, 0, 1 and passes, while "/a/../.."
  // is back at 0 when the second ".." comes and climbs.
  int depth = 0;
  // Both separators count: the link may have been written on either system.
  for (const QString& segment : path.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
    if (segment.isEmpty() || segment == u".") continue;
    if (segment == u"..") {
      if (depth == 0) return true;
      --depth;
    } else {
      ++depth;
    }
  }
  return false;
}

}  // namespace vel
