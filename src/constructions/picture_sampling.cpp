#include "constructions/picture_sampling.h"

#include "engine/services/modules.h"

namespace vel {

const PictureSamplerServices& PictureSampling() {
  return ProgramModules().Hooks<PictureSamplerServices>().Get();
}

}  // namespace vel
