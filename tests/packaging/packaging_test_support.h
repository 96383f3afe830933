#pragma once
// Scratch folders, file helpers and a process runner for the packaging tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "packaging/format/packaged_exe.h"

namespace vel::testing {

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
bool Exists(const std::string& path);
std::vector<std::string> FolderEntries(const std::string& folder);
void MakeExecutable(const std::string& path);

// A payload layout small enough for tests: a 1000-byte program image.
inline constexpr PayloadLayout kSmallLayout{1000, 1 << 16};

// Bytes that differ from position to position, so a shifted or truncated
// copy never compares equal by accident.
std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed);

inline std::vector<uint8_t> AsVector(std::span<const uint8_t> bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs a program with extra environment entries ("NAME=value").
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment = {});

}  // namespace vel::testing
