#include "packaging/format/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <random>

namespace vel {

namespace {

void SetError(int* error, int value) {
  if (error != nullptr) *error = value;
}

std::string RandomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix += kAlphabet[generator() % (sizeof(kAlphabet) - 1)];
  return suffix;
}

}  // namespace

ReadFileStatus ReadWholeFile(const std::string& path, uint64_t maxLength, std::vector<uint8_t>* out,
                             int* error) {
  out->clear();
  SetError(error, 0);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    SetError(error, errno);
    return ReadFileStatus::kCannotOpen;
  }
  struct stat st {};
  ReadFileStatus status = ReadFileStatus::kOk;
  if (fstat(fd, &st) != 0) {
    SetError(error, errno);
    status = ReadFileStatus::kReadFailed;
  } else if (!S_ISREG(st.st_mode)) {
    status = ReadFileStatus::kNotRegular;
  } else if (static_cast<uint64_t>(st.st_size) > maxLength) {
    status = ReadFileStatus::kTooLarge;
  } else {
    try {
      out->resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
      status = ReadFileStatus::kNoMemory;
    }
  }
  size_t done = 0;
  while (status == ReadFileStatus::kOk && done < out->size()) {
    const ssize_t n = read(fd, out->data() + done, out->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The file shrank or the read failed: what we have is not the file.
      SetError(error, n < 0 ? errno : 0);
      status = ReadFileStatus::kReadFailed;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (status == ReadFileStatus::kOk) {
    // A file that grew since fstat must not be taken in part.
    uint8_t extra = 0;
    ssize_t n;
    do {
      n = read(fd, &extra, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 0) status = ReadFileStatus::kReadFailed;
  }
  close(fd);
  if (status != ReadFileStatus::kOk) out->clear();
  return status;
}

ReplacingFileWriter::~ReplacingFileWriter() {
  Abandon();
}

bool ReplacingFileWriter::Fail() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  return false;
}

bool ReplacingFileWriter::Open(const std::string& target, mode_t mode) {
  Abandon();
  error_ = 0;
  if (target.empty()) {
    error_ = ENOENT;
    return false;
  }
  target_ = target;
  const std::string folder = DirectoryOf(target);
  // O_EXCL on a fresh name: never a file or link planted in advance.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folder + "/tmp" + RandomSuffix();
    fd_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd_ >= 0) {
      temp_ = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return Fail();
  }
  return Fail();
}

bool ReplacingFileWriter::Write(const uint8_t* data, size_t size) {
  if (fd_ < 0 || error_ != 0) return false;
  while (size > 0) {
    const ssize_t n = write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail();
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReplacingFileWriter::Commit() {
  if (fd_ < 0 || error_ != 0) {
    Abandon();
    return false;
  }
  bool ok = fsync(fd_) == 0 || Fail();
  if (close(fd_) != 0 && ok) ok = Fail();
  fd_ = -1;
  if (ok && rename(temp_.c_str(), target_.c_str()) != 0) ok = Fail();
  if (!ok) {
    unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  // The rename itself reaches the disk with the folder's entry.
  const int dir = open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void ReplacingFileWriter::Abandon() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

bool ReplaceFileContents(const std::string& path, const uint8_t* bytes, size_t size, mode_t mode,
                         int* error) {
  ReplacingFileWriter writer;
  const bool ok = writer.Open(path, mode) && writer.Write(bytes, size) && writer.Commit();
  SetError(error, ok ? 0 : writer.error());
  return ok;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string SystemTempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = env != nullptr && env[0] == '/' ? env : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string OwnExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

}  // namespace vel
