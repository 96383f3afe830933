#pragma once
// Safe saving: every writer writes a new file beside its target and puts it
// in the target's place only after every byte is written, flushed and
// synced. A failure anywhere leaves the old file as it was.
#include <functional>
#include <string>

#include "document/stream_record.h"
#include "engine/status.h"

namespace vel {

// Creates a new empty file "tmpXXXXXX" of a unique name in the target's
// folder (mode 0600) and hands back its path and open descriptor. 22 when
// the target exists and is not writable or the file cannot be made.
Status CreateTempFileBeside(const std::string& target, std::string* tempPath, int* fd);
// The same, closing the file again: the empty file keeps the name reserved,
// so nobody else can take it before the caller opens it.
Status MakeTempFileNameBeside(const char16_t* target, std::u16string* tempPath);

// Gives the new file the old file's permissions (normal ones when there is
// no old file) and renames it over the target in one step. 22 on failure;
// the target is then unchanged.
Status ReplaceFileKeepAttributes(const char16_t* target, const char16_t* newFile);

// Writes a file through a temporary file beside it: write(handle) fills an
// open file stream; the result is its failure, the close's or the
// replace's. On failure the temporary file is removed.
using StreamWriter = std::function<Status(StreamHandle)>;
Status SaveThroughTempFile(const char16_t* target, const StreamWriter& write);

}  // namespace vel
