#include "document/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "document/file_io.h"
#include "document/stream.h"

namespace vel {
namespace {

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

// The rename must itself reach the disk before the save counts as done.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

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
  if (made < 0) return kStatusAccessDenied;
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
  struct stat old {};
  errno = 0;
  const bool hasOld = ::stat(to.c_str(), &old) == 0;
  if (!hasOld && errno != ENOENT) return kStatusAccessDenied;
  if (hasOld && !S_ISREG(old.st_mode)) return kStatusAccessDenied;
  const int fd = ::open(from.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return kStatusAccessDenied;
  bool ok = ::fchmod(fd, hasOld ? (old.st_mode & 07777) : NewFileMode()) == 0;
  if (ok && hasOld && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Only a privileged user can hand the file to its old owner; others keep it.
    [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) return kStatusAccessDenied;
  // rename replaces the target in one step: there is never a moment without
  // either the old or the new file.
  if (RenameFile(from.c_str(), to.c_str()) != 0) return kStatusAccessDenied;
  SyncFolder(FolderOf(to));
  return kStatusOk;
}

Status SaveThroughTempFile(const char16_t* target, const StreamWriter& write) {
  std::u16string temp;
  StreamHandle handle = kNoStream;
  Status status = OpenTempFileStreamForWrite(target, &temp, &handle);
  if (status != kStatusOk) return status;
  const Status written = write ? write(handle) : kStatusOk;
  const Status closed = CloseFileStream(handle, nullptr);
  if (IsFailure(written) || closed != kStatusOk) {
    RemoveFile(temp.c_str());
    return IsFailure(written) ? written : closed;
  }
  status = ReplaceFileKeepAttributes(target, temp.c_str());
  if (status != kStatusOk) {
    RemoveFile(temp.c_str());
    return status;
  }
  return written;
}

}  // namespace vel
