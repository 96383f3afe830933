#pragma once
// The code-page index of the texts of the document record being read or
// written, for class data that stores texts with the document's string
// encoder (an action button's web address). -1 while no record is moved.
#include <cstdint>

namespace vel {

int32_t FileTextEncoding();

class ScopedFileTextEncoding {
 public:
  explicit ScopedFileTextEncoding(int32_t codePage);
  ~ScopedFileTextEncoding();
  ScopedFileTextEncoding(const ScopedFileTextEncoding&) = delete;
  ScopedFileTextEncoding& operator=(const ScopedFileTextEncoding&) = delete;

 private:
  int32_t previous_;
};

}  // namespace vel
