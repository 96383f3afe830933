/*
 * Keeps one exit request in plain globals: asking sets them, querying reads them without using the
 * request up, and cancelling lowers only the pending flag. A second request overwrites the values
 * of the first.
 */
#include "engine/runtime/exit_request.h"

namespace vel {
namespace {

int32_t g_pending = 0;
int32_t g_saveFirst = 0;
int32_t g_unconditional = 0;

}  // namespace

void RequestExit(int32_t saveFirst, int32_t unconditional) {
  g_pending = 1;
  g_saveFirst = saveFirst;
  g_unconditional = unconditional;
}

int32_t GetExitRequest(int32_t* saveFirst, int32_t* unconditional) {
  if (g_pending) {
    if (saveFirst) *saveFirst = g_saveFirst;
    if (unconditional) *unconditional = g_unconditional;
  }
  return g_pending;
}

void CancelExitRequest() {
  g_pending = 0;
}

int32_t ExitSaveFirst() {
  return g_saveFirst;
}

}  // namespace vel

namespace vel {
void ResetExitRequestForTesting() {
  g_pending = 0;
  g_saveFirst = 0;
  g_unconditional = 0;
}
}  // namespace vel
