/*
 * Binds libcurl at run time and hands out one shared table of its functions. The first call to
 * OpenCurlLibrary loads the library, resolves each entry and runs the global initialisation; later
 * calls return the stored outcome.
 */
#include "document/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace vel {
namespace {

#ifndef VELORA_CURL_LIBRARY
// The build can define another library name before this default applies.
#define VELORA_CURL_LIBRARY "libcurl.so.4"
#endif

// Fills one entry; false when the library lacks it.
template <typename Function>
bool Find(void* library, const char* name, Function* entry) {
  void* found = dlsym(library, name);
  if (found == nullptr) return false;
  *entry = reinterpret_cast<Function>(found);
  return true;
}

bool Load(CurlLibrary* api) {
  // Opened for good: the handles of a download may outlive any caller.
  void* library = dlopen(VELORA_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  // The chain stops at the first missing name and leaves the later entries null, so a partly
  // filled table must not reach a caller.
  const bool complete = Find(library, "curl_global_init", &api->globalInit) &&
                        Find(library, "curl_easy_init", &api->easyInit) &&
                        Find(library, "curl_easy_setopt", &api->easySetopt) &&
                        Find(library, "curl_easy_getinfo", &api->easyGetinfo) &&
                        Find(library, "curl_easy_cleanup", &api->easyCleanup) &&
                        Find(library, "curl_multi_init", &api->multiInit) &&
                        Find(library, "curl_multi_add_handle", &api->multiAddHandle) &&
                        Find(library, "curl_multi_remove_handle", &api->multiRemoveHandle) &&
                        Find(library, "curl_multi_perform", &api->multiPerform) &&
                        Find(library, "curl_multi_poll", &api->multiPoll) &&
                        Find(library, "curl_multi_wakeup", &api->multiWakeup) &&
                        Find(library, "curl_multi_info_read", &api->multiInfoRead) &&
                        Find(library, "curl_multi_cleanup", &api->multiCleanup);
  // Global initialisation runs only with a complete table, and before any caller can get at the
  // other entries.
  return complete && api->globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

}  // namespace

const CurlLibrary* OpenCurlLibrary() {
  static std::once_flag opened;
  static CurlLibrary api{};
  static bool ready = false;
  // Threads arriving during the first load wait here until it ends, so reading ready and api
  // afterwards needs no lock.
  std::call_once(opened, [] { ready = Load(&api); });
  return ready ? &api : nullptr;
}

}  // namespace vel
