#pragma once
// A document library's file calls and bounds answered by the test, on the
// test's modules until the test ends: each answer it gives (a function, a
// bound above 0) stands in for the program's, the others stay the
// program's.
#include <cstdint>
#include <cstdio>

#include "document/document_limits.h"
#include "document/file_system_calls.h"
#include "engine/services/modules.h"
#include "fakes/scoped_service.h"
#include "fresh_modules.h"

namespace vel::fakes {

struct FileCallAnswers {
  size_t (*write)(const void* data, size_t size, size_t count, FILE* file) = nullptr;
  int (*flush)(FILE* file) = nullptr;
  int (*sync)(int fd) = nullptr;
  int (*rename)(const char* from, const char* to) = nullptr;
};

class StandInFiles : public FileSystemCalls, public DocumentLimits {
 public:
  FileCallAnswers answers;
  int (*openUnnamed)(const char* folder) = nullptr;
  uint32_t downloadBytes = 0;
  int64_t picturePixels = 0;

  size_t Write(const void* data, size_t size, size_t count, FILE* file) override {
    return answers.write ? answers.write(data, size, count, file)
                         : FileSystemCalls::Write(data, size, count, file);
  }
  int Flush(FILE* file) override {
    return answers.flush ? answers.flush(file) : FileSystemCalls::Flush(file);
  }
  int Sync(int fd) override { return answers.sync ? answers.sync(fd) : FileSystemCalls::Sync(fd); }
  int Rename(const char* from, const char* to) override {
    return answers.rename ? answers.rename(from, to) : FileSystemCalls::Rename(from, to);
  }
  int OpenUnnamed(const char* folder) override {
    return openUnnamed ? openUnnamed(folder) : FileSystemCalls::OpenUnnamed(folder);
  }
  uint32_t DownloadBytes() override {
    return downloadBytes > 0 ? downloadBytes : DocumentLimits::DownloadBytes();
  }
  int64_t PicturePixels() override {
    return picturePixels > 0 ? picturePixels : DocumentLimits::PicturePixels();
  }

 private:
  ScopedService<FileSystemCalls> calls_{this};
  ScopedService<DocumentLimits> limits_{this};
};

// The test's stand-in, made on first use.
inline StandInFiles& TestFiles() {
  if (auto* files = dynamic_cast<StandInFiles*>(&ProgramModules().Service<FileSystemCalls>().Get()))
    return *files;
  return testing_support::MakeForTest<StandInFiles>();
}

}  // namespace vel::fakes
