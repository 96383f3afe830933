#pragma once
// The pending exit request that the application's idle handler acts on.
#include <cstdint>

namespace vel {

void RequestExit(int32_t saveFirst, int32_t unconditional);
// The pending flag; the two values are written only when it is set.
int32_t GetExitRequest(int32_t* saveFirst, int32_t* unconditional);
void CancelExitRequest();
// save-first keeps its value after the request was taken or cancelled.
int32_t ExitSaveFirst();

}  // namespace vel

namespace vel {
void ResetExitRequestForTesting();
}  // namespace vel
