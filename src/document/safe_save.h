#pragma once
// Safe saving: every writer writes a new file beside its target and puts it
// in the target's place only after every byte is written, flushed and
// synced. A failure anywhere leaves the old file as it was, and a save that
// is killed leaves nothing behind: the new file has no name until it is
// complete (an unnamed file linked in at the end), or, where the file
// system cannot make unnamed files, a name that the next save recognises
// and removes.
#include <functional>
#include <string>

#include "document/stream_record.h"
#include "engine/base/status.h"

namespace vel {

// Named temporaries of a save begin so ("tmp" and the program's mark),
// followed by six random characters.
inline constexpr char kSaveTempPrefix[] = "tmpvel-";

// The file a save to target replaces: target itself, or, when target is a
// symbolic link (or a chain of them), the file the links lead to, which
// need not exist yet. A chain that does not end gives 31.
Status ResolveSaveTarget(const std::string& target, std::string* resolved);

// Creates a new empty file "tmpXXXXXX" of a unique name in the target's
// folder (mode 0600) and hands back its path and open descriptor. 22 when
// the target exists and is not writable; other failures are the system's
// error mapped (MapErrnoToError, 30 as 32).
Status CreateTempFileBeside(const std::string& target, std::string* tempPath, int* fd);
// The same, closing the file again: the empty file keeps the name reserved,
// so nobody else can take it before the caller opens it.
Status MakeTempFileNameBeside(const char16_t* target, std::u16string* tempPath);

// Gives the new file the old file's permissions (normal ones when there is
// no old file) and renames it over the target in one step. 22 when the
// target is not a regular file; the system's error mapped for other
// failures; the target is then unchanged.
Status ReplaceFileKeepAttributes(const char16_t* target, const char16_t* newFile);

// Removes the save temporaries (kSaveTempPrefix) in a folder that no
// running save holds: those of saves that were killed.
void RemoveStaleSaveTemps(const std::string& folder);

// Writes a file through a temporary file beside it (beside the file a
// symbolic link leads to): write(handle) fills an open file stream; the
// result is its failure, the close's or the replace's. On failure the
// temporary file is gone and the target as it was.
using StreamWriter = std::function<Status(StreamHandle)>;
Status SaveThroughTempFile(const char16_t* target, const StreamWriter& write);

}  // namespace vel
