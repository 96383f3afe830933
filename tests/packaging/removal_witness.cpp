// Loaded ahead of the C library into a program under test (LD_PRELOAD).
// Before the program removes a file, a hard link to it is made in the
// folder that VELORA_REMOVED_FILES names, so that a test can read, after
// the program has ended, what a file held that lived only while it ran.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int unlink(const char* path) {
  using Unlink = int (*)(const char*);
  static const Unlink real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
  const char* keep = std::getenv("VELORA_REMOVED_FILES");
  if (keep != nullptr) {
    const char* slash = std::strrchr(path, '/');
    const std::string target = std::string(keep) + "/" + (slash != nullptr ? slash + 1 : path);
    // A name seen before keeps its first file.
    static_cast<void>(link(path, target.c_str()));
  }
  return real(path);
}
