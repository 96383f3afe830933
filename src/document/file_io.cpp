/*
 * Opens, reads, writes, measures and removes files through the C runtime and POSIX calls, turning
 * failures into engine status codes. UTF-16 paths become UTF-8 first, and the overloads taking
 * them then share the native-path code. Writes, flushes, syncs and renames pass through the
 * FileSystemCalls service of the program's modules, so a substitute can make them fail; reads and
 * seeks go straight to the system. errno carries the cause of a failure, so stdio calls start with
 * it cleared.
 */
#include "document/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "document/file_system_calls.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/strings/utf8.h"

namespace vel {
namespace {

FileSystemCalls& Calls() {
  return ProgramModules().Service<FileSystemCalls>().Get();
}

size_t DoWrite(const void* data, size_t size, size_t count, FILE* file) {
  return Calls().Write(data, size, count, file);
}
int DoFlush(FILE* file) {
  return Calls().Flush(file);
}
int DoSync(int fd) {
  return Calls().Sync(fd);
}

}  // namespace

size_t FileSystemCalls::Write(const void* data, size_t size, size_t count, FILE* file) {
  return std::fwrite(data, size, count, file);
}
int FileSystemCalls::Flush(FILE* file) {
  return std::fflush(file);
}
int FileSystemCalls::Sync(int fd) {
  return ::fsync(fd);
}
int FileSystemCalls::Rename(const char* from, const char* to) {
  return std::rename(from, to);
}
// O_TMPFILE makes a file with no name in the folder: it vanishes when its last descriptor closes
// unless it was linked to a name first.
int FileSystemCalls::OpenUnnamed(const char* folder) {
  return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

int RenameFile(const char* from, const char* to) {
  return Calls().Rename(from, to);
}

Status MapErrnoToError(int error) {
  switch (error) {
    case ENOENT:
      return kStatusFileNotFound;
    case EBADF:
      return kStatusBadFileHandle;
    case EACCES:
    // A read-only mount refuses writes as a locked disk does.
    case EROFS:
      return kStatusAccessDenied;
    case EEXIST:
      return kStatusFileExists;
    case EINVAL:
      return kStatusInvalidArgument;
    case EMFILE:
      return kStatusTooManyFiles;
    case ENOSPC:
    // Over the user's quota is a full disk for this user.
    case EDQUOT:
      return kStatusDiskFull;
    default:
      return kStatusOsFailure;
  }
}

Status MapErrnoToError() {
  return MapErrnoToError(errno);
}

bool WidePathToUtf8(const char16_t* path, std::string* out) {
  if (path == nullptr) return false;
  out->clear();
  return AppendUtf8(path, out, LoneSurrogate::kRefuse);
}

// Has no failure result: a stray or truncated sequence, a surrogate code point or a value above
// 0x10FFFF becomes U+FFFD, so such a path does not convert back to the same bytes.
std::u16string Utf8PathToWide(const std::string& path) {
  std::u16string out;
  size_t i = 0;
  while (i < path.size()) {
    const auto b = static_cast<unsigned char>(path[i]);
    uint32_t c = 0xFFFD;
    size_t extra = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    }
    ++i;
    bool ok = b < 0x80 || extra > 0;
    // A byte that is not a continuation stops the loop unconsumed and starts the next character:
    // C3 41 gives U+FFFD, then 'A'.
    for (size_t k = 0; ok && k < extra; ++k, ++i) {
      if (i >= path.size() || (static_cast<unsigned char>(path[i]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(path[i]) & 0x3F);
    }
    if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      // Values beyond 16 bits need a surrogate pair: F0 9F 98 80 decodes to 0x1F600; less 0x10000
      // that is 0xF600, whose upper bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

Status OpenFile(const std::string& path, const char* mode, FILE** out) {
  *out = nullptr;
  if (path.empty()) return kStatusFileNotFound;
  errno = 0;
  FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) return NameStatus(MapErrnoToError());
  // Streams must not leak into programs this one starts.
  ::fcntl(::fileno(file), F_SETFD, FD_CLOEXEC);
  *out = file;
  return kStatusOk;
}

Status OpenFile(const char16_t* path, const char* mode, FILE** out) {
  std::string native;
  if (!WidePathToUtf8(path, &native)) {
    *out = nullptr;
    return kStatusBadFileName;
  }
  return OpenFile(native, mode, out);
}

// Except for a null file, the stream is gone afterwards whatever the result, so the caller must
// not use or close it again. The first failure is the one reported.
Status CloseFile(FILE* file, bool written) {
  if (file == nullptr) return kStatusBadFileHandle;
  Status status = kStatusOk;
  if (written) {
    errno = 0;
    // The flush must come first: fsync covers only what the C runtime has already handed to the
    // system. When it fails, the sync is skipped.
    if (DoFlush(file) != 0) {
      status = MapErrnoToError();
    } else if (DoSync(::fileno(file)) != 0) {
      status = MapErrnoToError();
    }
  }
  errno = 0;
  if (std::fclose(file) != 0 && status == kStatusOk) status = MapErrnoToError();
  return status;
}

Status ReadFile(FILE* file, void* data, size_t n) {
  if (n == 0) return kStatusOk;
  errno = 0;
  size_t got = std::fread(data, 1, n, file);
  if (got == n) return kStatusOk;
  // Bytes before the end are already in data, although the result is 25. Clearing the end mark
  // leaves the stream usable for a later read.
  if (std::feof(file)) {
    std::clearerr(file);
    return kStatusEndOfData;
  }
  Status status = MapErrnoToError();
  std::clearerr(file);
  return status;
}

void StartWriteBack(FILE* file) {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(::fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
#endif
}

Status WriteFile(FILE* file, const void* data, size_t n) {
  if (n == 0) return kStatusOk;
  errno = 0;
  if (DoWrite(data, 1, n, file) == n) return kStatusOk;
  Status status = errno == 0 ? kStatusOsFailure : MapErrnoToError();
  std::clearerr(file);
  return status;
}

Status SeekFile(FILE* file, int64_t offset, int whence) {
  errno = 0;
  if (::fseeko(file, static_cast<off_t>(offset), whence) != 0) return MapErrnoToError();
  return kStatusOk;
}

Status TellFile(FILE* file, int64_t* position) {
  errno = 0;
  off_t at = ::ftello(file);
  if (at < 0) return MapErrnoToError();
  *position = static_cast<int64_t>(at);
  return kStatusOk;
}

Status GetFileLength(FILE* file, int64_t* length) {
  int64_t at = 0;
  Status status = TellFile(file, &at);
  if (status != kStatusOk) return status;
  status = SeekFile(file, 0, SEEK_END);
  if (status == kStatusOk) status = TellFile(file, length);
  // The old position is restored even when measuring failed; a failure to measure outranks a
  // failure to restore.
  Status back = SeekFile(file, at, SEEK_SET);
  return status != kStatusOk ? status : back;
}

Status RemoveFile(const std::string& path) {
  errno = 0;
  if (::unlink(path.c_str()) != 0) return NameStatus(MapErrnoToError());
  return kStatusOk;
}

Status RemoveFile(const char16_t* path) {
  std::string native;
  if (!WidePathToUtf8(path, &native)) return kStatusBadFileName;
  return RemoveFile(native);
}

Status ReadWholeFile(const char16_t* path, void** block, uint32_t* size, int* systemError) {
  *block = nullptr;
  *size = 0;
  if (systemError != nullptr) *systemError = 0;
  // With named set, EINVAL becomes 32 instead of 30, because the path itself was refused.
  auto failed = [systemError](int error, bool named) {
    if (systemError != nullptr) *systemError = error;
    const Status status = MapErrnoToError(error);
    return named ? NameStatus(status) : status;
  };
  std::string native;
  if (!WidePathToUtf8(path, &native)) return kStatusBadFileName;
  if (native.empty()) return failed(ENOENT, true);
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno, true);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    return failed(error, false);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return failed(EISDIR, false);
  }
  // The size is returned as uint32_t, so 4 GiB or more is refused; EFBIG has no case in the
  // mapping and gives 31.
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > std::numeric_limits<uint32_t>::max()) {
    ::close(fd);
    return failed(EFBIG, false);
  }
  const auto expected = static_cast<uint32_t>(st.st_size);
  // An empty file still gets a one-byte block, so success returns a non-null block to free even
  // with size 0.
  auto* bytes = static_cast<uint8_t*>(AllocWithReserve(expected == 0 ? 1 : expected, 0));
  if (bytes == nullptr) {
    ::close(fd);
    return kStatusOutOfMemory;
  }
  uint32_t got = 0;
  // read may deliver less than asked, so it repeats up to the size fstat gave; bytes appended
  // since then are left out.
  while (got < expected) {
    const ssize_t n = ::read(fd, bytes + got, expected - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      FreeMemory(bytes);
      return failed(error, false);
    }
    if (n == 0) break;  // the file became shorter: what is there is its content
    got += static_cast<uint32_t>(n);
  }
  ::close(fd);
  *block = bytes;
  *size = got;
  return kStatusOk;
}

}  // namespace vel
