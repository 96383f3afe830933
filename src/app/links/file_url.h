#pragma once
// "file:" links as local paths, and the rule that keeps a file link inside
// the folder tree it names.
#include <QString>

namespace vel {

// The local path of a "file:" URL (any case): the host must be empty or
// "localhost"; %XX escapes are decoded as UTF-8. False for anything else.
bool FileUrlToPath(const QString& url, QString* path);

// Walking the link's path from its root, a ".." segment would climb above
// it. A link that is not a local file URL counts as climbing: nothing tells
// where it leads.
bool FileLinkClimbsAboveRoot(const QString& link);

// True for a "file:" link, in any case.
bool IsFileLink(const QString& link);

}  // namespace vel
