#pragma once
// File helpers shared by the packager and the runner: bounded whole-file
// reads, and replacement of a file through a temporary file beside it, so a
// failed write never damages what was there before.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "packaging/format/zlib_stream.h"

namespace vel {

enum class ReadFileStatus { kOk, kCannotOpen, kNotRegular, kTooLarge, kReadFailed, kNoMemory };

// Reads a regular file whole; a file longer than `maxLength` is refused
// before anything is allocated for it. *error gets errno where one applies.
ReadFileStatus ReadWholeFile(const std::string& path, uint64_t maxLength, std::vector<uint8_t>* out,
                             int* error = nullptr);

// Writes go to a fresh file named "tmp…" in the target's folder; Commit
// flushes it and renames it over the target. Without a commit the
// temporary file is removed and the target stays as it was.
class ReplacingFileWriter : public ByteSink {
 public:
  ReplacingFileWriter() = default;
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;
  ~ReplacingFileWriter() override;

  // `mode` is given to the new file before the umask applies.
  bool Open(const std::string& target, mode_t mode);
  bool Write(const uint8_t* data, size_t size) override;
  bool Commit();
  void Abandon();

  // errno of the first failure, 0 when none.
  int error() const { return error_; }

 private:
  bool Fail();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
};

// Writes `bytes` to `path` through a ReplacingFileWriter.
bool ReplaceFileContents(const std::string& path, const uint8_t* bytes, size_t size, mode_t mode,
                         int* error = nullptr);

// The folder part of a path ("." when there is none) and the last component.
std::string DirectoryOf(const std::string& path);
std::string FileNameOf(const std::string& path);

// True when both paths name one existing file (links and spellings alike).
bool IsSameFile(const std::string& a, const std::string& b);

// $TMPDIR when it is an absolute path, otherwise "/tmp"; no trailing slash.
std::string SystemTempFolder();

// The path of the running executable; empty when it cannot be found.
std::string OwnExecutablePath();

}  // namespace vel
