#pragma once
// The system calls that put a document's bytes on disk: a service of the
// modules, so that a test makes them fail on its own modules. The default
// is the C runtime's and POSIX's.
#include <cstddef>
#include <cstdio>

namespace vel {

class FileSystemCalls {
 public:
  virtual ~FileSystemCalls() = default;
  virtual size_t Write(const void* data, size_t size, size_t count, FILE* file);
  virtual int Flush(FILE* file);
  virtual int Sync(int fd);
  // 0 on success, else -1 with errno set.
  virtual int Rename(const char* from, const char* to);
  // Opens an unnamed file in the folder (O_TMPFILE) for writing: a
  // descriptor, or -1 with errno set.
  virtual int OpenUnnamed(const char* folder);
};

}  // namespace vel
