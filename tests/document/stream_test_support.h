#pragma once
// The engine's stream table for stream tests, a scratch folder removed after
// each test, and small helpers to build and inspect stream bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/stream.h"
#include "engine/objects/engine_init.h"
#include "engine/runtime/exit_request.h"
#include "engine/services/modules.h"

namespace vel::testing_support {

using Bytes = std::vector<uint8_t>;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vel-stream-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    path_ = ::mkdtemp(name.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::u16string WideFile(const std::string& name) const { return Utf8PathToWide(File(name)); }
  const std::filesystem::path& Path() const { return path_; }
  // Names of the files in the folder, for checking that no temporary is left.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A record's header and payload as they stand on an unpadded stream.
inline Bytes Record(uint32_t tag, const Bytes& payload) {
  Bytes out;
  const auto n = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag >> (8 * i)));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each test gets a fresh engine stream table.
class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(InitEngine(ProgramModules()), 0); }
  void TearDown() override {
    ShutdownEngine(ProgramModules());
    ResetExitRequestForTesting();
  }

  // The whole content of a stream, read from position 0.
  static Bytes Content(StreamHandle h) {
    uint32_t length = 0;
    EXPECT_EQ(GetStreamLength(h, &length), kStatusOk);
    Bytes out(length);
    EXPECT_EQ(ReadWholeStream(h, out.data(), length), kStatusOk);
    return out;
  }

  static StreamHandle MemoryOver(const Bytes& bytes, bool padded = true) {
    StreamHandle h = kNoStream;
    EXPECT_EQ(OpenMemoryStream(0, padded, &h), kStatusOk);
    if (!bytes.empty()) {
      EXPECT_EQ(StreamWrite(h, static_cast<uint32_t>(bytes.size()), bytes.data()), kStatusOk);
    }
    EXPECT_EQ(StreamSeek(h, 0, kSeekSet), kStatusOk);
    return h;
  }
};

}  // namespace vel::testing_support
