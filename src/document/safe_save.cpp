#include "document/safe_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "document/file_io.h"
#include "document/file_system_calls.h"
#include "document/stream.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

// Links of links are followed this deep, as the system does.
constexpr int kMaxLinkDepth = 40;
constexpr int kRandomNameLength = 6;
constexpr int kNameAttempts = 100;
constexpr size_t kSaveWriteBuffer = size_t{1} << 20;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The code of an errno from a step that names a file.
Status NamedFailure(int error) {
  return NameStatus(MapErrnoToError(error));
}

// The rename must itself reach the disk before the save counts as done.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string RandomSuffix() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  std::string out;
  for (int i = 0; i < kRandomNameLength; ++i) out.push_back(kLetters[pick(generator)]);
  return out;
}

bool IsSaveTempName(const char* name) {
  const size_t prefix = sizeof kSaveTempPrefix - 1;
  return std::strncmp(name, kSaveTempPrefix, prefix) == 0 &&
         std::strlen(name) == prefix + kRandomNameLength;
}

// Errors with which a system or file system says it has no unnamed files.
bool UnnamedFilesUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int OpenUnnamedFile(const std::string& folder) {
  return ProgramModules().Service<FileSystemCalls>().Get().OpenUnnamed(folder.c_str());
}

// An unnamed file is given its name through its entry in /proc.
std::string ProcPathOf(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The new file of one save. It is locked for as long as the save runs, so
// that another save's clean-up leaves it alone.
struct SaveTemp {
  int fd = -1;
  bool unnamed = false;
  std::string path;  // the named file's path; an unnamed one has none
};

Status OpenSaveTemp(const std::string& folder, SaveTemp* temp) {
  // Without /proc an unnamed file could not be given its name at the end.
  if (::access("/proc/self/fd", X_OK) == 0) {
    const int unnamed = OpenUnnamedFile(folder);
    if (unnamed >= 0) {
      ::flock(unnamed, LOCK_EX);
      temp->fd = unnamed;
      temp->unnamed = true;
      return kStatusOk;
    }
    if (!UnnamedFilesUnsupported(errno)) return NamedFailure(errno);
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string pattern = folder + "/" + kSaveTempPrefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return NamedFailure(errno);
    // Between the making and the lock another save's clean-up may have
    // taken the file for a stale one; it is then gone, and another is made.
    ::flock(fd, LOCK_EX);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      temp->fd = fd;
      temp->unnamed = false;
      temp->path.assign(name.data());
      return kStatusOk;
    }
    ::close(fd);
  }
  return kStatusFileExists;
}

void DiscardSaveTemp(SaveTemp* temp) {
  if (!temp->path.empty()) ::unlink(temp->path.c_str());
  if (temp->fd >= 0) ::close(temp->fd);
  temp->fd = -1;
  temp->path.clear();
}

// The old file's permissions (and owner, where the user may give it) for
// the new file; ordinary permissions when there is no old file. *hasOld
// tells whether the target exists.
Status TakeAttributes(int fd, const std::string& target, bool* hasOld) {
  struct stat old {};
  errno = 0;
  *hasOld = ::stat(target.c_str(), &old) == 0;
  if (!*hasOld && errno != ENOENT) return NamedFailure(errno);
  // A folder or a device is never replaced by a document.
  if (*hasOld && !S_ISREG(old.st_mode)) return kStatusAccessDenied;
  if (::fchmod(fd, *hasOld ? (old.st_mode & 07777) : NewFileMode()) != 0) {
    return MapErrnoToError();
  }
  if (*hasOld && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Only a privileged user can hand the file to its old owner; others keep it.
    [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
  }
  return kStatusOk;
}

// Puts the complete unnamed file in the target's place. Without an old
// file it takes the target's name directly; otherwise it is linked in
// under a save temporary's name and renamed over the target, so that
// there is never a moment without either the old or the new file.
Status LinkUnnamedFile(const SaveTemp& temp, const std::string& target, bool hasOld) {
  const std::string proc = ProcPathOf(temp.fd);
  if (!hasOld) {
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return kStatusOk;
    }
    // A file that appeared meanwhile is replaced like an old one.
    if (errno != EEXIST) return NamedFailure(errno);
  }
  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = folder + "/" + kSaveTempPrefix + RandomSuffix();
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return NamedFailure(errno);
    }
    if (RenameFile(name.c_str(), target.c_str()) != 0) {
      const int error = errno;
      ::unlink(name.c_str());
      return NamedFailure(error);
    }
    return kStatusOk;
  }
  return kStatusFileExists;
}

Status CommitSaveTemp(SaveTemp* temp, const std::string& target) {
  bool hasOld = false;
  Status status = TakeAttributes(temp->fd, target, &hasOld);
  if (status != kStatusOk) return status;
  if (temp->unnamed) {
    status = LinkUnnamedFile(*temp, target, hasOld);
  } else if (RenameFile(temp->path.c_str(), target.c_str()) != 0) {
    status = NamedFailure(errno);
  } else {
    temp->path.clear();
  }
  if (status == kStatusOk) SyncFolder(FolderOf(target));
  return status;
}

}  // namespace

Status ResolveSaveTarget(const std::string& target, std::string* resolved) {
  std::string path = target;
  for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
    struct stat st {};
    errno = 0;
    if (::lstat(path.c_str(), &st) != 0) {
      // A new file, or one that a link names but that does not exist yet:
      // the save makes it.
      if (errno == ENOENT) {
        *resolved = path;
        return kStatusOk;
      }
      return NamedFailure(errno);
    }
    if (!S_ISLNK(st.st_mode)) {
      *resolved = path;
      return kStatusOk;
    }
    std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return NamedFailure(errno);
    // A link that grew since the lstat: read it again with more room.
    if (static_cast<size_t>(n) >= link.size()) {
      link.resize(4096);
      const ssize_t again = ::readlink(path.c_str(), link.data(), link.size());
      if (again < 0 || static_cast<size_t>(again) >= link.size()) return NamedFailure(ENAMETOOLONG);
      path = FolderOf(path) + "/" + std::string(link.data(), static_cast<size_t>(again));
      continue;
    }
    const std::string to(link.data(), static_cast<size_t>(n));
    if (to.empty()) return NamedFailure(ENOENT);
    path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
  }
  return NamedFailure(ELOOP);
}

Status CreateTempFileBeside(const std::string& target, std::string* tempPath, int* fd) {
  *fd = -1;
  tempPath->clear();
  errno = 0;
  if (::access(target.c_str(), W_OK) != 0 && errno == EACCES) return kStatusAccessDenied;
  std::string pattern = FolderOf(target) + "/tmpXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // The name is made and the file created in one step: nobody can slip a
  // file or link in between.
  const int made = ::mkostemp(name.data(), O_CLOEXEC);
  if (made < 0) return NamedFailure(errno);
  *fd = made;
  tempPath->assign(name.data());
  return kStatusOk;
}

Status MakeTempFileNameBeside(const char16_t* target, std::u16string* tempPath) {
  tempPath->clear();
  std::string native;
  if (!WidePathToUtf8(target, &native)) return kStatusBadFileName;
  std::string temp;
  int fd = -1;
  Status status = CreateTempFileBeside(native, &temp, &fd);
  if (status != kStatusOk) return status;
  ::close(fd);
  *tempPath = Utf8PathToWide(temp);
  return kStatusOk;
}

Status ReplaceFileKeepAttributes(const char16_t* target, const char16_t* newFile) {
  std::string to;
  std::string from;
  if (!WidePathToUtf8(target, &to) || !WidePathToUtf8(newFile, &from)) return kStatusBadFileName;
  const int fd = ::open(from.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return NamedFailure(errno);
  bool hasOld = false;
  Status status = TakeAttributes(fd, to, &hasOld);
  if (::close(fd) != 0 && status == kStatusOk) status = MapErrnoToError();
  if (status != kStatusOk) return status;
  // rename replaces the target in one step: there is never a moment without
  // either the old or the new file.
  if (RenameFile(from.c_str(), to.c_str()) != 0) return NamedFailure(errno);
  SyncFolder(FolderOf(to));
  return kStatusOk;
}

void RemoveStaleSaveTemps(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsSaveTempName(entry->d_name)) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Only our own regular files, and only when no running save holds them.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

Status SaveThroughTempFile(const char16_t* target, const StreamWriter& write) {
  std::string native;
  if (!WidePathToUtf8(target, &native)) return kStatusBadFileName;
  std::string resolved;
  Status status = ResolveSaveTarget(native, &resolved);
  if (status != kStatusOk) return status;
  errno = 0;
  if (::access(resolved.c_str(), W_OK) != 0 && errno == EACCES) return kStatusAccessDenied;
  const std::string folder = FolderOf(resolved);
  RemoveStaleSaveTemps(folder);
  SaveTemp temp;
  status = OpenSaveTemp(folder, &temp);
  if (status != kStatusOk) return status;
  // The stream writes through a second descriptor of the file: closing the
  // stream flushes and syncs it, while the first stays open (and locked)
  // for the link or the rename.
  const int streamFd = ::fcntl(temp.fd, F_DUPFD_CLOEXEC, 0);
  FILE* file = streamFd >= 0 ? ::fdopen(streamFd, "wb") : nullptr;
  if (file == nullptr) {
    status = MapErrnoToError();
    if (streamFd >= 0) ::close(streamFd);
    DiscardSaveTemp(&temp);
    return status;
  }
  // A document is many small records: a large buffer makes them few system
  // calls. It outlives the stream, which is closed below on every path.
  const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kSaveWriteBuffer]);
  if (buffer != nullptr) std::setvbuf(file, buffer.get(), _IOFBF, kSaveWriteBuffer);
  StreamHandle handle = kNoStream;
  status = OpenFileStreamOnFile(file, true, &handle);
  if (status != kStatusOk) {
    DiscardSaveTemp(&temp);
    return status;
  }
  const Status written = write ? write(handle) : kStatusOk;
  const Status closed = CloseFileStream(handle, nullptr);
  if (IsFailure(written) || closed != kStatusOk) {
    DiscardSaveTemp(&temp);
    return IsFailure(written) ? written : closed;
  }
  status = CommitSaveTemp(&temp, resolved);
  DiscardSaveTemp(&temp);
  return status != kStatusOk ? status : written;
}

}  // namespace vel
