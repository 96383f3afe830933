#pragma once
// A folder walk taken one entry per step (the tool-folder scan runs it in
// idle time): depth first, to a depth limit, every real folder (told by
// device and inode) once however many links lead to it, and no more than
// a bounded number of entries in all. Each file is handed to a callback,
// which may abandon the rest of its folder.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vel {

inline constexpr uint32_t kWalkAttributeDirectory = 0x10;
inline constexpr uint32_t kWalkAttributeNormal = 0x80;
// Entries one walk reads at most: past them the walk ends as if done.
inline constexpr int64_t kMaxWalkEntries = 100000;

class DirWalker {
 public:
  // (full path, file name, attributes, user data) -> false abandons the
  // folder the file is in.
  using FileCallback = bool (*)(const std::string& path, const std::string& name,
                                uint32_t attributes, void* user);
  using CompletionCallback = void (*)(void* user);

  // False when memory runs out.
  bool Init(int32_t depthLimit, FileCallback callback, void* user,
            int64_t entryLimit = kMaxWalkEntries);
  void SetCompletion(CompletionCallback completion, void* user);
  // Normalises the root and pushes it; a root that cannot be normalised
  // leaves the walk empty (its first step ends it).
  void Start(const std::string& root);
  // True while the walk goes on; at the end the walker is freed and the
  // completion callback runs.
  bool Step();
  // False when the depth limit is reached, the folder is already on the
  // stack, or this walk has entered the same real folder before.
  bool Push(const std::string& directory);
  void Free();

  int32_t Top() const { return top_; }

 private:
  struct Entry {
    std::string path;  // ends in "/"
    bool started = false;
    std::filesystem::directory_iterator iterator;
  };
  void Pop();
  bool Finish();

  int32_t depthLimit_ = 0;
  int32_t top_ = -1;
  int64_t entryLimit_ = 0;
  int64_t entries_ = 0;
  std::set<std::pair<dev_t, ino_t>> entered_;
  std::vector<Entry> stack_;
  FileCallback callback_ = nullptr;
  void* user_ = nullptr;
  CompletionCallback completion_ = nullptr;
  void* completionUser_ = nullptr;
};

}  // namespace vel
