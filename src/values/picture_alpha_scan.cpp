/*
 * Reserves a batch of workers, splits the pixel block over its job records and merges what they
 * found.
 */
#include "values/picture_alpha_scan.h"

#include "engine/services/modules.h"
#include "values/worker_pool.h"

namespace vel {

bool ScanAlphaOnWorkers(const PixelBlock& block, int32_t wanted, int32_t* opaque,
                        int32_t* transparent) {
  WorkerBatch batch;
  const int32_t g = WorkerPool::Reserve(wanted, static_cast<int32_t>(sizeof(AlphaScanJob)), &batch);
  if (g == 0) return false;
  SplitAlphaBands(&block, g, batch.JobAs<AlphaScanJob>(0));
  WorkerPool::Run(&ScanAlphaRows, &batch);
  // The findings are added to what the caller passed in, so both flags must be initialised; the
  // jobs live in the batch, which is therefore released last.
  for (int32_t i = 0; i < g; ++i) {
    *opaque |= batch.JobAs<AlphaScanJob>(i)->opaque;
    *transparent |= batch.JobAs<AlphaScanJob>(i)->transparent;
  }
  WorkerPool::ReleaseBatch(&batch);
  return true;
}

void InstallPictureAlphaScan(Modules& modules) {
  modules.Hooks<AlphaScanRunnerHook>().Install({&ScanAlphaOnWorkers});
}

}  // namespace vel
