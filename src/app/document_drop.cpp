/*
 * Picks from a drop the local files whose names fit a semicolon-separated list of wildcards,
 * keeping their order.
 */
#include "app/document_drop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

namespace vel {

bool MatchesAnySpec(const QString& fileName, const QString& patterns) {
  const QString name = QFileInfo(fileName).fileName();
  if (name.isEmpty()) return false;
  for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
    // The expression is anchored to the whole name: "*.txt" takes "A.TXT" but not "a.txt.bak".
    // Trimming allows blanks after the semicolons.
    const QRegularExpression expression(
        QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
        QRegularExpression::CaseInsensitiveOption);
    if (expression.match(name).hasMatch()) return true;
  }
  return false;
}

QStringList DroppedDocumentFiles(const QMimeData* data, const QString& patterns) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (MatchesAnySpec(path, patterns)) files << path;
  }
  return files;
}

}  // namespace vel
