/*
 * Filters a drop down to the local files whose last path part matches the patterns, keeping their
 * order; the QString overload cuts the path to that part and leaves the matching to the UTF-16
 * one.
 */
#include "app/frame/document_drop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "engine/strings/wildcard_match.h"

namespace vel {

bool MatchesAnyPattern(const QString& fileName, const QString& patterns) {
  const QString name = QFileInfo(fileName).fileName();
  // A path that ends in a slash has no last part and matches nothing.
  if (name.isEmpty()) return false;
  return MatchesAnyPattern(name.toStdU16String(), patterns.toStdU16String());
}

QStringList DroppedDocumentFiles(const QMimeData* data, const QString& patterns) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (MatchesAnyPattern(path, patterns)) files << path;
  }
  return files;
}

}  // namespace vel
