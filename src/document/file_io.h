#pragma once
// The operating-system file layer under the stream layer: C runtime files
// opened by UTF-8 path, errno mapped to engine result codes, and a seam
// through which tests make writes, flushes and syncs fail.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/base/status.h"

namespace vel {

inline constexpr Status kStatusAccessDenied = 22;     // EACCES, EROFS, and failed replaces
inline constexpr Status kStatusFileNotFound = 24;     // ENOENT
inline constexpr Status kStatusEndOfData = 25;        // read or seek past the end
inline constexpr Status kStatusBadFileHandle = 26;    // EBADF
inline constexpr Status kStatusDiskFull = 27;         // ENOSPC, EDQUOT
inline constexpr Status kStatusTooManyFiles = 28;     // EMFILE
inline constexpr Status kStatusFileExists = 29;       // EEXIST
inline constexpr Status kStatusInvalidArgument = 30;  // EINVAL
inline constexpr Status kStatusOsFailure = 31;        // any other errno
inline constexpr Status kStatusBadFileName = 32;      // 30 where a name is involved

Status MapErrnoToError(int error);
// The code of the current errno.
Status MapErrnoToError();
// Operations that name a file report an invalid argument as a bad name.
inline constexpr Status NameStatus(Status s) {
  return s == kStatusInvalidArgument ? kStatusBadFileName : s;
}

// Strict UTF-16 to UTF-8; false for a null path or an unpaired surrogate.
bool WidePathToUtf8(const char16_t* path, std::string* out);
std::u16string Utf8PathToWide(const std::string& path);

// rename(2) through the modules' file calls (file_system_calls.h); 0 on
// success, else -1 with errno set.
int RenameFile(const char* from, const char* to);

// Binary mode is implied. Names that do not convert are 32.
Status OpenFile(const char16_t* path, const char* mode, FILE** out);
Status OpenFile(const std::string& path, const char* mode, FILE** out);
// Flushes and, for files written to, syncs to disk before closing; the file
// is closed even when an earlier step failed.
Status CloseFile(FILE* file, bool written);
// 25 when the file ends before n bytes.
Status ReadFile(FILE* file, void* data, size_t n);
// Starts putting what has reached the system of a file being written on the
// disk, without waiting: the sync at the close then has less left to wait
// for. Only a hint; nothing is reported.
void StartWriteBack(FILE* file);
Status WriteFile(FILE* file, const void* data, size_t n);
Status SeekFile(FILE* file, int64_t offset, int whence);
Status TellFile(FILE* file, int64_t* position);
// The size of an open file; the position is kept.
Status GetFileLength(FILE* file, int64_t* length);
Status RemoveFile(const char16_t* path);
Status RemoveFile(const std::string& path);

// The whole content of a file as one block (AllocWithReserve; the caller
// frees it), read in as few system calls as the system allows. A folder is
// refused like any file that cannot be read; *systemError, when given,
// receives the errno behind a failure (0 for none or a lack of memory).
Status ReadWholeFile(const char16_t* path, void** block, uint32_t* size, int* systemError);

}  // namespace vel
