/*
 * Looks up the sampler table in the given sketch's own modules.
 */
#include "constructions/picture_sampling.h"

#include "engine/sketch/sketch.h"

namespace vel {

const PictureSamplerServices& PictureSampling(const Sketch& sketch) {
  return sketch.modules.Hooks<PictureSamplerServices>().Get();
}

}  // namespace vel
