#pragma once
// A folder walk taken one entry per step (the tool-folder scan runs it in
// idle time): depth first, to a depth limit, every folder once even when
// links lead back to it. Each file is handed to a callback, which may
// abandon the rest of its folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vel {

inline constexpr uint32_t kWalkAttributeDirectory = 0x10;
inline constexpr uint32_t kWalkAttributeNormal = 0x80;

class DirWalker {
 public:
  // (full path, file name, attributes, user data) -> false abandons the
  // folder the file is in.
  using FileCallback = bool (*)(const std::string& path, const std::string& name,
                                uint32_t attributes, void* user);
  using CompletionCallback = void (*)(void* user);

  // False when memory runs out.
  bool Init(int32_t depthLimit, FileCallback callback, void* user);
  void SetCompletion(CompletionCallback completion, void* user);
  // Normalises the root and pushes it; a root that cannot be normalised
  // leaves the walk empty (its first step ends it).
  void Start(const std::string& root);
  // True while the walk goes on; at the end the walker is freed and the
  // completion callback runs.
  bool Step();
  // False when the depth limit is reached or the folder is already on the
  // stack.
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
  std::vector<Entry> stack_;
  FileCallback callback_ = nullptr;
  void* user_ = nullptr;
  CompletionCallback completion_ = nullptr;
  void* completionUser_ = nullptr;
};

}  // namespace vel
