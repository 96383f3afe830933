#include "engine/platform/dir_walker.h"

#include <limits.h>
#include <sys/stat.h>

#include <new>
#include <system_error>

#include "engine/platform/path_normalize.h"

namespace vel {

namespace fs = std::filesystem;

bool DirWalker::Init(int32_t depthLimit, FileCallback callback, void* user, int64_t entryLimit) {
  Free();
  if (depthLimit < 0) return false;
  entryLimit_ = entryLimit;
  entries_ = 0;
  try {
    stack_.resize(static_cast<size_t>(depthLimit) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  depthLimit_ = depthLimit;
  top_ = -1;
  callback_ = callback;
  user_ = user;
  return true;
}

void DirWalker::SetCompletion(CompletionCallback completion, void* user) {
  completion_ = completion;
  completionUser_ = user;
}

void DirWalker::Start(const std::string& root) {
  std::string normal;
  if (NormalizePath(&normal, root)) Push(normal);
}

bool DirWalker::Push(const std::string& directory) {
  if (stack_.empty() || top_ + 1 > depthLimit_ || directory.empty()) return false;
  std::string path = directory;
  if (path.back() != '/') path += '/';
  // Folders are told apart exactly: the file systems here know case.
  for (int32_t i = 0; i <= top_; ++i) {
    if (stack_[static_cast<size_t>(i)].path == path) return false;
  }
  // Folders that link to each other would otherwise be walked once per
  // path that leads to them.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    try {
      if (!entered_.emplace(st.st_dev, st.st_ino).second) return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  Entry& entry = stack_[static_cast<size_t>(top_ + 1)];
  entry = Entry{};
  entry.path = path;
  ++top_;
  return true;
}

void DirWalker::Pop() {
  if (top_ < 0) return;
  stack_[static_cast<size_t>(top_)] = Entry{};
  --top_;
}

bool DirWalker::Finish() {
  const CompletionCallback completion = completion_;
  void* user = completionUser_;
  Free();
  if (completion != nullptr) completion(user);
  return false;
}

bool DirWalker::Step() {
  if (top_ < 0) return Finish();
  Entry& entry = stack_[static_cast<size_t>(top_)];
  std::error_code error;
  if (!entry.started) {
    entry.started = true;
    entry.iterator = fs::directory_iterator(entry.path, error);
  } else if (entry.iterator != fs::directory_iterator()) {
    entry.iterator.increment(error);
  }
  if (error || entry.iterator == fs::directory_iterator()) {
    Pop();
    return top_ >= 0 ? true : Finish();
  }
  if (++entries_ > entryLimit_) return Finish();
  const std::string name = entry.iterator->path().filename().string();
  const std::string full = entry.path + name;
  std::string normal;
  // Paths the system could not take are passed over.
  if (full.size() >= PATH_MAX || full.size() > kMaxNormalPath || !NormalizePath(&normal, full)) {
    return true;
  }
  const fs::file_status status = fs::status(normal, error);
  if (error || status.type() == fs::file_type::not_found) return true;
  if (fs::is_directory(status)) {
    // A folder reached through a link is pushed at its real place, so a
    // link back to a folder on the stack is not entered again.
    const fs::path real = fs::canonical(normal, error);
    if (name != "." && name != "..") Push(error ? normal : real.string());
    return true;
  }
  if (callback_ != nullptr && !callback_(normal, name, kWalkAttributeNormal, user_)) {
    Pop();
    if (top_ < 0) return Finish();
  }
  return true;
}

void DirWalker::Free() {
  while (top_ >= 0) Pop();
  stack_.clear();
  stack_.shrink_to_fit();
  entered_.clear();
  entries_ = 0;
}

}  // namespace vel
