#pragma once
// A program started hidden for a host lives for that host alone: when the
// host's connections are gone (it quit or was killed) the program has no
// one to show its window or take its document, and ends without asking.
#include <QString>

namespace vel {

// Removes the host's private folder, when `folder` is one: a directory of
// this user named as hosts name them. False when it was not removed.
bool RemoveHostFolder(const QString& folder);

// Removes the folder (if given) and ends the process at once: a save
// question would only ask for a folder that is gone.
[[noreturn]] void EndForGoneHost(const QString& folder);

}  // namespace vel
