#pragma once
// The picture alpha scan on the worker pool: one band per job, the
// findings ORed together on the calling thread.
#include <cstdint>

#include "constructions/picture_pixels.h"

namespace vel {

class Modules;

// What AnalyzePictureAlpha runs once installed; false when no worker slot
// could be had (the caller then scans on its own thread).
bool ScanAlphaOnWorkers(const PixelBlock& block, int32_t wanted, int32_t* opaque,
                        int32_t* transparent);
void InstallPictureAlphaScan(Modules& modules);

}  // namespace vel
