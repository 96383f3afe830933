#pragma once
// Files dropped on the main frame: which of them are documents the program
// opens, by the document patterns ("*.vel;*.vl4").
#include <QString>
#include <QStringList>

class QMimeData;

namespace vel {

inline constexpr char16_t kDocumentPatterns[] = u"*.vel;*.vl4";

// Whether the file name (its last path part) matches one of the
// ";"-separated wildcard patterns, ignoring case as the patterns' home
// file systems do.
bool MatchesAnyPattern(const QString& fileName, const QString& patterns);
// The local files the data carries, in its order, that match the patterns.
QStringList DroppedDocumentFiles(const QMimeData* data, const QString& patterns);

}  // namespace vel
